// The follow-up rules without the window: the reference mask, a new row from
// the process's client and booking, the count, the cover's total copied into
// its exchange-cover column on "Salvar", typing kept when the reference is
// entered again, no empty RE cover or DE row left behind, and the DE's
// "BL"/"RV" reading the follow-up.

#include "app/core/TDM.h"
#include "de/core/ControladorDe.h"
#include "platform/db/CachedView.h"
#include "processes/core/ControladorFollowUp.h"
#include "processes/core/VisoesProcessos.h"
#include "testing/QtPrint.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;
using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// Checks the follow-up controller against a temporary database holding one process, EXP0007/24,
// under the mask EXP%SEQ%/%ANO% and a clock fixed in 2024. SetUp writes the configuration and
// process rows on its own connection and closes it before the data module opens its initial views
// and the controller is built on them. Each test then drives carregar, the row views, salvar and
// descarregar in that order and reads the stored result back through the data module's connection.
// Every prompt a call is expected to show is queued on the scripted prompts before that call.
class FollowUpTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    // The year 2024 is what turns %ANO% into 24 in the references the tests expect.
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    fixtures::ScriptedPrompts prompts;
    std::unique_ptr<ControladorFollowUp> c;

    void SetUp() override
    {
        db::Connection con;
        con.open(temp.params());
        for (const char *s : {
                 "update or insert into CONFIGURACOES (NR_SERIE, PROCESSO_MASCARA) values (1, 'EXP%SEQ%/%ANO%') "
                 "matching (NR_SERIE)",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE, CLIENTE_DESC) values (1, "
                 "'EXP0007/24', 'PO-77', 'METALURGICA XYZ LTDA')",
             })
            con.executeDirect(QString::fromUtf8(s));
        // The setup connection is finished before TDM opens its own connection on the same
        // parameters.
        con.close();
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        // The searcher answers every search request with an empty string, so nothing here is
        // picked from a search.
        c = std::make_unique<ControladorFollowUp>(*dm, prompts, [](const PedidoPesquisa &) { return QString(); });
    }
    // Releases the controller while the data module and prompts it was built on still exist.
    void TearDown() override { c.reset(); }

    // Both helpers go through the data module's connection, the same one the controller writes
    // through.
    void sql(const char *text) { dm->conexao().executeDirect(QString::fromUtf8(text)); }
    QVariant banco(const char *text) { return dm->conexao().queryValue(QString::fromUtf8(text)); }
};

} // namespace

TEST_F(FollowUpTest, MaskFindsTheProcessAndANewRowTakesClientAndBooking)
{
    // With this mask and clock, "7" is padded to four digits in %SEQ% and the year's last two
    // digits fill %ANO%, giving EXP0007/24. A full reference comes back unchanged.
    EXPECT_EQ(c->expandirReferencia(u"7"_s), u"EXP0007/24"_s);
    EXPECT_EQ(c->expandirReferencia(u"EXP0007/24"_s), u"EXP0007/24"_s);

    // Queued before the look-up, since carregar of an unknown reference shows this warning.
    prompts.mensagem(u"Atenção|Processo não encontrado"_s);
    // "8" expands to EXP0008/24, which no process has, so the load fails and nothing is loaded.
    EXPECT_FALSE(c->carregar(c->expandirReferencia(u"8"_s)));
    EXPECT_FALSE(c->carregado());
    EXPECT_EQ(c->textoQuantidade(), QString());

    ASSERT_TRUE(c->carregar(c->expandirReferencia(u"7"_s)));
    CachedView &f = c->followUp();
    // The process has no follow-up row yet, so loading opens a new one in insert.
    EXPECT_EQ(f.state(), State::Inserting);
    // CONTROLE gets the client description METALURGICA XYZ LTDA cut to its first ten characters,
    // and RESERVA gets the process's REF_CLIENTE.
    EXPECT_EQ(f.text(u"CONTROLE"_s), u"METALURGIC"_s);
    EXPECT_EQ(f.text(u"RESERVA"_s), u"PO-77"_s);
    EXPECT_EQ(c->textoQuantidade(), u"Há 1 FollowUps cadastrados."_s);
    f.setValue(u"ARMAZEM"_s, u"Terminal 2"_s);
    c->salvar();
    EXPECT_EQ(banco("select count(*) from PROCESSO_FOLLOWUP").toInt(), 1);
    // The saved row belongs to process 1 and is numbered 1 as its first follow-up.
    EXPECT_EQ(banco("select COD_FOLLOWUP from PROCESSO_FOLLOWUP where COD_PROCESSO = 1").toInt(), 1);
    EXPECT_EQ(banco("select CONTROLE from PROCESSO_FOLLOWUP").toString(), u"METALURGIC"_s);

    // A second look-up edits the row it has.
    ASSERT_TRUE(c->carregar(u"EXP0007/24"_s));
    // The stored row is loaded in edit with the typed warehouse, instead of a second new row being
    // opened.
    EXPECT_EQ(f.state(), State::Editing);
    EXPECT_EQ(f.text(u"ARMAZEM"_s), u"Terminal 2"_s);
}

TEST_F(FollowUpTest, SaveCopiesTheCoverTotalIntoItsExchangeColumn)
{
    // Each case gives the stored exchange-cover value and what both columns hold after salvar with
    // a cover total of 250.
    const struct {
        const char *com; // PAGTOTAL_COM_COB_CAMBIAL as stored
        double com_, sem; // afterwards
        bool semNulo;
    } casos[] = {
        {"100", 250, 0, true},
        {"0", 0, 250, false},
        {"null", 0, 250, false},
    };
    // A process with its follow-up row opens with the row and the cover in edit.
    sql("insert into PROCESSO_FOLLOWUP (COD_PROCESSO, COD_FOLLOWUP) values (1, 1)");
    // For example, a non-zero COM (100) receives the whole 250 and SEM stays null. A COM of 0 or
    // null leaves COM at 0 (read through coalesce) and puts 250 into SEM.
    for (const auto &k : casos) {
        // Each case starts from a single fresh cover row.
        sql("delete from PROCESSO_CAPA");
        dm->conexao().executeDirect(
            u"insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, PAGTOTAL_VALOR_TOTAL, PAGTOTAL_COM_COB_CAMBIAL) "
            "values (1, 1, 250, %1)"_s.arg(QString::fromLatin1(k.com)));
        ASSERT_TRUE(c->carregar(u"EXP0007/24"_s));
        EXPECT_EQ(c->capa().state(), State::Editing) << k.com;
        c->salvar();
        EXPECT_DOUBLE_EQ(banco("select coalesce(PAGTOTAL_COM_COB_CAMBIAL, 0) from PROCESSO_CAPA").toDouble(), k.com_)
            << k.com;
        EXPECT_EQ(banco("select PAGTOTAL_SEM_COB_CAMBIAL from PROCESSO_CAPA").isNull(), k.semNulo) << k.com;
        if (!k.semNulo)
            EXPECT_DOUBLE_EQ(banco("select PAGTOTAL_SEM_COB_CAMBIAL from PROCESSO_CAPA").toDouble(), k.sem) << k.com;
        // Leaving the process releases the loaded rows, so the next case's carregar reads the new
        // cover from the database.
        ASSERT_TRUE(c->descarregar());
    }
}

TEST_F(FollowUpTest, NoEmptyCoverOrDeIsLeftBehindButTypingMakesThem)
{
    // Process 2 has a DU-E row but no client, cover, DE or follow-up.
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP0008/24')");
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (2, 1)");
    ASSERT_TRUE(c->carregar(u"EXP0008/24"_s));
    c->editar();
    // Entering edit without typing writes no cover, DE or follow-up row on leaving.
    ASSERT_TRUE(c->descarregar());
    EXPECT_EQ(banco("select count(*) from PROCESSO_CAPA").toInt(), 0);
    EXPECT_EQ(banco("select count(*) from PROCESSO_DDE").toInt(), 0);
    // The follow-up row the window opened with held nothing typed either.
    EXPECT_EQ(banco("select count(*) from PROCESSO_FOLLOWUP").toInt(), 0);

    ASSERT_TRUE(c->carregar(u"EXP0008/24"_s));
    // prepararLinha readies the DE view before the number is typed. The typed value then makes a
    // DE row that salvar stores, while the untouched cover still makes none.
    c->prepararLinha(c->dde());
    c->dde().setValue(u"NUMERO_DDE"_s, u"2240012345"_s);
    c->salvar();
    EXPECT_EQ(banco("select NUMERO_DDE from PROCESSO_DDE where COD_PROCESSO = 2").toString(), u"2240012345"_s);
    EXPECT_EQ(banco("select count(*) from PROCESSO_CAPA").toInt(), 0);
}

TEST_F(FollowUpTest, EnteringTheReferenceAgainKeepsWhatWasTyped)
{
    // Existing follow-up and DE rows, so both load in edit and the typing below changes them.
    sql("insert into PROCESSO_FOLLOWUP (COD_PROCESSO, COD_FOLLOWUP, ARMAZEM) values (1, 1, 'antigo')");
    sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (1, 1)");
    ASSERT_TRUE(c->carregar(u"EXP0007/24"_s));
    c->followUp().setValue(u"ARMAZEM"_s, u"novo"_s);
    c->dde().setValue(u"DATA_DDE_REGISTRO"_s, QDate(2024, 3, 1));
    // Leaving writes the pending typing of both views instead of dropping it.
    ASSERT_TRUE(c->descarregar());
    EXPECT_EQ(banco("select ARMAZEM from PROCESSO_FOLLOWUP").toString(), u"novo"_s);
    EXPECT_EQ(banco("select DATA_DDE_REGISTRO from PROCESSO_DDE").toDate(), QDate(2024, 3, 1));
    // After leaving, the data module's process view is closed.
    EXPECT_FALSE(dm->cdsProcesso->isOpen());
}

TEST_F(FollowUpTest, TheDeInsertsTheFollowUpsBillOfLadingAndBooking)
{
    sql("insert into PROCESSO_FOLLOWUP (COD_PROCESSO, COD_FOLLOWUP, RESERVA, BL_NUMERO) values (1, 1, 'BK-9', "
        "'MSCU77')");
    sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (1, 1)");
    de::ControladorDe d(*dm, prompts, [](const PedidoPesquisa &) { return QString(); });
    ASSERT_TRUE(d.carregar(u"EXP0007/24"_s));
    // The DE row goes into edit before anything is inserted into its text.
    d.dde().edit();
    // Each position given equals the text's length (4 for "BL: ", 15 for the second text). So the
    // follow-up's BL_NUMERO and RESERVA values land at the end of each text.
    EXPECT_EQ(d.inserirAcompanhamento(u"BL_NUMERO"_s, u"BL: "_s, 4).value_or(QString()), u"BL: MSCU77"_s);
    EXPECT_EQ(d.inserirAcompanhamento(u"RESERVA"_s, u"BL: MSCU77 RV: "_s, 15).value_or(QString()),
              u"BL: MSCU77 RV: BK-9"_s);
}
