// "&Duplicar" of the RE menu: a process with two covers of three and two
// items copied under a new reference, with and without the items; the
// refusals that write nothing; two workstations taking the same reference.

#include "re/core/DuplicacaoRe.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "re/core/VisoesRe.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;

namespace {

// The fixed instant every TDM here runs on, so the ALTERACAO stamp a copy receives can be
// predicted as relogio.stamp().
const QDateTime kAgora(QDate(2026, 3, 5), QTime(14, 7, 9));

// Every value column of an item, for comparing a copy with its source.
const char *const kValoresItem =
    "ADICAO || '|' || REFERENCIA || '|' || DESCRICAO || '|' || NCM || '|' || PT_VALOR_CV || '|' || PT_VALOR_LE || "
    "'|' || ME_COM_QUANTIDADE || '|' || ME_QUANTIDADE || '|' || PL_QUANTIDADE || '|' || FABRICANTE || '|' || "
    "SEPARA_ADICAO || '|' || DRAWBACK_ATO || '|' || PT_VALOR_FRETE || '|' || CFOP || '|' || "
    "PT_VALOR_COM_COBERTURA_CV || '|' || PT_VALOR_COM_COBERTURA_LE || '|' || PT_VALOR_SEM_COBERTURA_CV || '|' || "
    "PT_VALOR_SEM_COBERTURA_LE || '|' || PT_RATEIO_COM_COBERTURA_CV";

// Seeds two processes. Process 1 is the source: two covers with 3 and 2 items, plus one addition
// and one drawback on cover 1. Process 3 exists only to own EX0003/26, which is a reference a copy
// must refuse. Item values grow with i, so each of the five items differs from the others; for
// item 2, PT_VALOR_CV is 200 and PT_RATEIO is 0.25.
void linhasOrigem(db::Connection &c)
{
    // Cover 1 holds the RE registration (NUM_RE, lots, DATA_REGISTRO), the remarks and an old
    // ALTERACAO stamp, which the copy is expected to drop. Cover 2 holds DESPACHO_COD, which the
    // copy is expected to keep.
    const char *const sql[] = {
        "insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE, CLIENTE, CLIENTE_DESC, OPERACAO, DATA, "
        "SDA_EMITIDO) values (1, 'EX0001/26', 'PO-1', 7, 'ACME', '0', '2026-01-10', 'SIM')",
        "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (3, 'EX0003/26')",
        "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, REFERENCIA, NUM_RE, NUM_LOTE, NUM_LOTE_INTERNO, "
        "DATA_REGISTRO, EXP_EXPORTADOR, EXP_CNPJ, PAGTOTAL_COM_COB_CAMBIAL, PAGTOTAL_FRETE_TOTAL, "
        "PAGTOTAL_FRETE_OPCAO, OBS_EXP, ALTERACAO) values (1, 1, 'EX0001/2-001', '260012345001', '4711', 'L-1', "
        "'2026-02-01', 'ACME LTDA', '12345678000195', 1000, null, 'Sim', 'sacas', '20260101000000')",
        "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, REFERENCIA, NUM_RE, EXP_EXPORTADOR, DESPACHO_COD) "
        "values (1, 2, 'EX0001/2-002', '260012345002', 'ACME LTDA', '0817600')",
        "insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, NCM) values (1, 1, 1, '09011110')",
        "insert into PROCESSO_CAPA_DRAWBACK (COD_PROCESSO, COD_CAPA, COD_DRAWBACK, CNPJ) values (1, 1, 1, '1')",
    };
    for (const char *s : sql)
        c.executeDirect(QString::fromUtf8(s));
    // Items 1..3 of the first cover, 1..2 of the second, every value column set.
    for (int capa : {1, 2})
        for (int i = 1; i <= (capa == 1 ? 3 : 2); ++i)
            c.executeDirect(
                QStringLiteral(
                    "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, REFERENCIA, DESCRICAO, "
                    "NCM, PT_VALOR_CV, PT_VALOR_LE, ME_COM_QUANTIDADE, ME_QUANTIDADE, PL_QUANTIDADE, FABRICANTE, "
                    "SEPARA_ADICAO, DRAWBACK_ATO, PT_VALOR_FRETE, CFOP, PT_VALOR_COM_COBERTURA_CV, "
                    "PT_VALOR_COM_COBERTURA_LE, PT_VALOR_SEM_COBERTURA_CV, PT_VALOR_SEM_COBERTURA_LE, "
                    "PT_RATEIO_COM_COBERTURA_CV) values (1, ?, ?, 1, ?, 'Café', '09011110', ?, ?, 3, 4, 5, 9, 'S', "
                    "'20260001234', 1.5, '7101', ?, ?, ?, ?, 0.25)"),
                {capa, i, QStringLiteral("C%1-%2").arg(capa).arg(i), 100.0 * i, 90.0 * i, 60.0 * i, 50.0 * i,
                 40.0 * i, 40.0 * i + 0.01});
}

// Each test gets a fresh temporary database seeded with linhasOrigem, a script of dialog answers
// and a TDM on the fixed clock.
class DuplicacaoReTest : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{kAgora};
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        {
            // The seeding connection lives only inside this block, so it is destroyed before the
            // TDM is built and opens its initial views on the seeded rows.
            db::Connection k;
            k.open(base.params());
            linhasOrigem(k);
        }
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
    }
    // Reads through the TDM's own connection, so assertions see exactly what the duplication wrote
    // there.
    QVariant valor(const QString &sql) { return dm->conexao().queryValue(sql); }
    QString lista(const QString &expr, const QString &de)
    {
        // Joins one expression per row into a ';'-separated string. Two covers read as "1;2", so a
        // whole table slice can be compared as a single value.
        return valor(QStringLiteral("select list(v, ';') from (select %1 as v from %2)").arg(expr, de)).toString();
    }
    // Runs the menu action with a search callback standing in for the user's pick. The callback
    // checks that the search returns the "referencia" column and hands back origem. The result is
    // duplicarRe's true or false.
    bool duplicar(const QString &origem)
    {
        return duplicarRe(*dm, prompts, [&](const PedidoPesquisa &p) {
            EXPECT_EQ(p.resultado, QStringLiteral("referencia"));
            return origem;
        });
    }
    // Counts every row in the table, across all processes.
    int linhas(const char *tabela) { return valor(QStringLiteral("select count(*) from ") + QLatin1String(tabela)).toInt(); }
};

// The reference typed in lower case, ex0002/26, is expected stored as EX0002/26 under process code
// 4. The client data is copied; SDA_EMITIDO is not, so it reads as '-'.
TEST_F(DuplicacaoReTest, YesCopiesCoversAndTheirItemsInOrderUnderTheNewReference)
{
    // The answers are consumed in order: the typing dialog titled Duplicar gets the new reference,
    // the question about items gets Yes, and then the success message is expected.
    prompts.digitar(QStringLiteral("Duplicar"), QStringLiteral("ex0002/26"))
        .mensagem(QStringLiteral("Atenção|Deseja duplicar os itens?"), BotaoSim)
        .mensagem(QStringLiteral("Duplicação de RE|Registro duplicado !"));
    ASSERT_TRUE(duplicar(QStringLiteral("EX0001/26")));

    EXPECT_EQ(valor(QStringLiteral("select COD_PROCESSO || '|' || REF_CLIENTE || '|' || CLIENTE || '|' || CLIENTE_DESC "
                                   "|| '|' || OPERACAO || '|' || DATA || '|' || coalesce(SDA_EMITIDO, '-') from "
                                   "PROCESSO where REFERENCIA = 'EX0002/26'"))
                  .toString(),
              QStringLiteral("4|PO-1|7|ACME|0|2026-01-10|-"));
    // The covers: their data but not the RE's registration, the remarks or the old stamp.
    EXPECT_EQ(lista(QStringLiteral("COD_CAPA || '|' || REFERENCIA || '|' || EXP_EXPORTADOR || '|' || "
                                   "cast(coalesce(PAGTOTAL_COM_COB_CAMBIAL, 0) as integer) || '|' || "
                                   "cast(coalesce(PAGTOTAL_FRETE_TOTAL, -1) as integer) || '|' || coalesce(DESPACHO_COD, '') || '|' || coalesce(NUM_RE, '') || "
                                   "coalesce(NUM_LOTE, '') || coalesce(NUM_LOTE_INTERNO, '') || "
                                   "coalesce(DATA_REGISTRO, '') || coalesce(OBS_EXP, '') || '|' || ALTERACAO"),
                    QStringLiteral("PROCESSO_CAPA where COD_PROCESSO = 4 order by COD_CAPA")),
              QStringLiteral("1|EX0001/2-001|ACME LTDA|1000|-1|||%1;2|EX0001/2-002|ACME LTDA|0|-1|0817600||%1")
                  .arg(relogio.stamp()));
    // The k-th cover's items under the k-th copy, in order, every value kept.
    for (int capa : {1, 2})
        EXPECT_EQ(lista(QStringLiteral("COD_ITEM || '|' || ") + QLatin1String(kValoresItem),
                        QStringLiteral("PROCESSO_CAPA_ITEM where COD_PROCESSO = 4 and COD_CAPA = %1 order by COD_ITEM")
                            .arg(capa)),
                  lista(QStringLiteral("COD_ITEM || '|' || ") + QLatin1String(kValoresItem),
                        QStringLiteral("PROCESSO_CAPA_ITEM where COD_PROCESSO = 1 and COD_CAPA = %1 order by COD_ITEM")
                            .arg(capa)))
            << capa;
    // Five copied items, the 3 of cover 1 plus the 2 of cover 2.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from PROCESSO_CAPA_ITEM where COD_PROCESSO = 4")).toInt(), 5);
    // The source's addition and drawback rows on cover 1 are not carried over, even with items
    // copied.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from PROCESSO_CAPA_ADICAO where COD_PROCESSO = 4")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from PROCESSO_CAPA_DRAWBACK where COD_PROCESSO = 4")).toInt(), 0);
    // The source stays as it was.
    EXPECT_EQ(valor(QStringLiteral("select NUM_RE from PROCESSO_CAPA where COD_PROCESSO = 1 and COD_CAPA = 1")),
              QStringLiteral("260012345001"));

    ASSERT_EQ(prompts.progressos().size(), 1u);
    const auto &progresso = *prompts.progressos()[0];
    // Eight steps read as 1 for the process, 2 for the covers and 5 for the items. The no-items
    // test expects 3, which is 1 + 2.
    EXPECT_EQ(progresso.maximo, 1 + 2 + 5);
    EXPECT_EQ(progresso.passos, progresso.maximo);
    EXPECT_EQ(progresso.texto, QStringLiteral("Duplicando os itens"));
    EXPECT_TRUE(progresso.fechado);
    // After the copy, the process view sits on the new reference and holds no unsaved edit.
    EXPECT_EQ(dm->cdsProcesso->text(QStringLiteral("REFERENCIA")), QStringLiteral("EX0002/26"));
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
}

// Answering No still copies both covers but no items, and the progress shrinks to 3 steps.
TEST_F(DuplicacaoReTest, NoCopiesTheCoversWithoutItems)
{
    prompts.digitar(QStringLiteral("Duplicar"), QStringLiteral("EX0002/26"))
        .mensagem(QStringLiteral("Deseja duplicar os itens?"), BotaoNao)
        .mensagem(QStringLiteral("Registro duplicado !"));
    ASSERT_TRUE(duplicar(QStringLiteral("EX0001/26")));
    EXPECT_EQ(lista(QStringLiteral("COD_CAPA"), QStringLiteral("PROCESSO_CAPA where COD_PROCESSO = 4 order by 1")),
              QStringLiteral("1;2"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from PROCESSO_CAPA_ITEM where COD_PROCESSO = 4")).toInt(), 0);
    EXPECT_EQ(prompts.progressos()[0]->maximo, 3);
}

// Each refusal shows the same error message. The seeded counts of 2 processes, 2 covers and 5
// items must stay intact.
TEST_F(DuplicacaoReTest, RefusedReferencesWriteNothing)
{
    // origem is what the search returns, nova is what is typed, and caso labels the failing case.
    const struct {
        const char *origem, *nova, *caso;
    } casos[] = {
        {"EX0001/26", "", "nothing typed"},
        {"EX0001/26", "ex0001/26", "the source's own reference"},
        {"EX0001/26", "ex0003/26", "another process's reference"},
        {"", "EX0009/26", "no source chosen"},
        {"EX9999/26", "EX0009/26", "a source that does not exist"},
    };
    // Only the typing dialog and the error are scripted for each case, so the items question is
    // never reached before a refusal.
    for (const auto &c : casos) {
        prompts.digitar(QStringLiteral("Duplicar"), QString::fromLatin1(c.nova))
            .mensagem(QStringLiteral("Duplicação de RE|Registro não foi duplicado, tente novamente !"));
        EXPECT_FALSE(duplicar(QString::fromLatin1(c.origem))) << c.caso;
        EXPECT_EQ(prompts.ultimoIcone(), Icone::Erro) << c.caso;
        EXPECT_EQ(linhas("PROCESSO"), 2) << c.caso;
        EXPECT_EQ(linhas("PROCESSO_CAPA"), 2) << c.caso;
        EXPECT_EQ(linhas("PROCESSO_CAPA_ITEM"), 5) << c.caso;
    }
    // No case opens a progress dialog, so every refusal happens before any copying starts.
    EXPECT_TRUE(prompts.progressos().empty());
}

// Another workstation takes the new reference between the check and the
// copy: the database refuses the process row and nothing of the copy stays,
// in the database or pending in the views.
void outraEstacaoTomaAReferencia(const db::ConnectionParams &params, db::Connection &outra)
{
    // The function builds its own clock and TDM so that the embedded and server tests share the
    // same steps.
    FixedClock relogio{kAgora};
    TDM dm(params, relogio);
    dm.abrirVisoesIniciais();
    // The check passes because EX0002/26 is still free at this moment.
    ASSERT_EQ(verificarDuplicacao(dm, QStringLiteral("EX0001/26"), QStringLiteral("EX0002/26")),
              RecusaDuplicacao::Nenhuma);
    // The second connection takes the reference directly, after the check and before the copy.
    outra.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (50, 'EX0002/26')"));
    fixtures::ScriptedPrompts prompts;
    // The progress is made here because copiarRe is called on its own, without duplicarRe. It uses
    // the same 8 steps as a full copy with items.
    auto progresso = prompts.progresso(QStringLiteral("Duplicando o processo"), 8);
    // The true argument asks for the items too. The database refuses the duplicate reference and
    // the error reaches the caller as db::DbError.
    EXPECT_THROW(copiarRe(dm, QStringLiteral("EX0001/26"), QStringLiteral("EX0002/26"), true, *progresso),
                 db::DbError);
    EXPECT_FALSE(dm.cdsProcesso->hasPendingChanges());
    // Three processes are the seed's 2 plus the other station's row; covers and items stay at the
    // source's 2 and 5.
    EXPECT_EQ(outra.queryValue(QStringLiteral("select count(*) from PROCESSO")).toInt(), 3);
    EXPECT_EQ(outra.queryValue(QStringLiteral("select count(*) from PROCESSO_CAPA")).toInt(), 2);
    EXPECT_EQ(outra.queryValue(QStringLiteral("select count(*) from PROCESSO_CAPA_ITEM")).toInt(), 5);
}

// One connection seeds the data and stays open as the second station while the TDM works.
TEST(DuplicacaoReEstacoes, ReferenceTakenMeanwhileLeavesNothingEmbedded)
{
    fixtures::TempDatabase base;
    db::Connection outra;
    outra.open(base.params());
    linhasOrigem(outra);
    outraEstacaoTomaAReferencia(base.params(), outra);
}

// Same scenario against a server. It is skipped when create() yields nothing.
TEST(DuplicacaoReEstacoes, ReferenceTakenMeanwhileLeavesNothingServer)
{
    auto base = fixtures::ServerDatabase::create();
    if (!base)
        GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
    db::Connection outra;
    outra.open(base->params());
    linhasOrigem(outra);
    outraEstacaoTomaAReferencia(base->params(), outra);
}

} // namespace
