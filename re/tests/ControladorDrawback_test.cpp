// The "Drawback" window's rules: the "Drawback Integral" proposal, new and
// changed lines (numbers read before anything is written), invoices with
// decimal quantities, deleting a line with its invoices.

#include "re/core/ControladorDrawback.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "re/core/VisoesRe.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;
using State = db::CachedView::State;
using Gravacao = ControladorDrawback::Gravacao;

namespace {

// Each test starts from a fresh temporary database holding process 1 with one cover and one
// addition, so the "Drawback Integral" proposal has cover totals, a CNPJ, an NCM and a quantity to
// offer.
class ControladorDrawbackTest : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    // The fixed clock makes any time the controller stamps the same on every run.
    FixedClock relogio{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<ControladorDrawback> c;

    void SetUp() override
    {
        {
            // This connection lives only in the enclosing block, so the seed rows are written
            // before TDM opens the database on its own.
            db::Connection k;
            k.open(base.params());
            for (const char *s : {
                     "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EX0001/26')",
                     "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_CNPJ, PAGTOTAL_COM_COB_CAMBIAL, "
                     "PAGTOTAL_SEM_COB_CAMBIAL) values (1, 1, '12345678000195', 160000.5, 8500)",
                     "insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, NCM, ME_QUANTIDADE) "
                     "values (1, 1, 1, '09011110', 2000.25)",
                 })
                k.executeDirect(QString::fromLatin1(s));
        }
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        // NUM_CODIGO selects process 1, the only one seeded; the controller is built only after
        // the process view is open.
        dm->cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
        dm->cdsProcesso->open();
        c = std::make_unique<ControladorDrawback>(*dm, prompts);
    }
    QString banco(const QString &sql) { return dm->conexao().queryValue(sql).toString(); }
    // Reads every drawback line back as one string: the fields are joined by '|', lines by ';' in
    // key order, and nulls show as '-'. Money and quantity are multiplied by 100 and cast to
    // integer, so "1234,56" reads 123456 and the comparison never meets a floating value.
    QString linhas()
    {
        return banco(QStringLiteral(
            "select list(v, ';') from (select COD_DRAWBACK || '|' || coalesce(CNPJ, '-') || '|' || "
            "coalesce(NCM, '-') || '|' || coalesce(ATO_CONCESSORIO, '-') || '|' || coalesce(ITEM_ATO_CONCESSORIO, "
            "'-') || '|' || coalesce(cast(VALOR_RE_COM_COBERTURA * 100 as integer), '-') || '|' || "
            "coalesce(cast(VALOR_RE_SEM_COBERTURA * 100 as integer), '-') || '|' || "
            "coalesce(cast(QUANTIDADE * 100 as integer), '-') as v from PROCESSO_CAPA_DRAWBACK order by COD_DRAWBACK)"));
    }
    // Builds the seven entries the window would hand over, keyed by column name and holding text
    // as typed, with a comma as the decimal mark.
    static ControladorDrawback::Entradas linha(const char *cnpj, const char *ncm, const char *ato, const char *item,
                                               const char *com, const char *sem, const char *qtde)
    {
        return {{QStringLiteral("CNPJ"), QString::fromUtf8(cnpj)},
                {QStringLiteral("NCM"), QString::fromUtf8(ncm)},
                {QStringLiteral("ATO_CONCESSORIO"), QString::fromUtf8(ato)},
                {QStringLiteral("ITEM_ATO_CONCESSORIO"), QString::fromUtf8(item)},
                {QStringLiteral("VALOR_RE_COM_COBERTURA"), QString::fromUtf8(com)},
                {QStringLiteral("VALOR_RE_SEM_COBERTURA"), QString::fromUtf8(sem)},
                {QStringLiteral("QUANTIDADE"), QString::fromUtf8(qtde)}};
    }
};

TEST_F(ControladorDrawbackTest, DrawbackIntegralProposesTheCoverAndAdditionValues)
{
    // Answering No to the import question makes drawbackIntegral return an empty result.
    prompts.mensagem(QStringLiteral("Atenção|Deseja importar os dados para Drawback Integral?"), BotaoNao);
    EXPECT_FALSE(c->drawbackIntegral());
    prompts.mensagem(QStringLiteral("Drawback Integral"), BotaoSim);
    const auto e = c->drawbackIntegral();
    ASSERT_TRUE(e);
    // The proposal copies the cover's CNPJ and both totals and the addition's NCM and quantity,
    // sets the item to "1" and leaves the act empty. Numbers come back in comma form: 160000.5
    // becomes "160000,5".
    EXPECT_EQ(*e, linha("12345678000195", "09011110", "", "1", "160000,5", "8500", "2000,25"));
    // Proposing only fills the entries; no row is written until salvarLinha.
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO_CAPA_DRAWBACK")), QStringLiteral("0"));

    // Saved as proposed (with the act typed), the next opening asks nothing.
    auto completo = *e;
    completo[QStringLiteral("ATO_CONCESSORIO")] = QStringLiteral("20260001234");
    EXPECT_EQ(c->salvarLinha(completo), Gravacao::Gravada);
    // Traced through the ×100 cast: 160000,5 gives 16000050, 8500 gives 850000 and 2000,25 gives
    // 200025. The NCM reads 9011110 in this output.
    EXPECT_EQ(linhas(), QStringLiteral("1|12345678000195|9011110|20260001234|1|16000050|850000|200025"));
    EXPECT_FALSE(c->drawbackIntegral());
}

TEST_F(ControladorDrawbackTest, NewAndChangedLinesReadEveryNumberFirst)
{
    // Empty entries leave their columns empty; the entries stay for the next line.
    EXPECT_EQ(c->salvarLinha(linha("", "", "", "", "1234,56", "", "10")), Gravacao::Gravada);
    // Only the two filled numbers reach the row: 1234,56 ×100 = 123456 and 10 ×100 = 1000. Every
    // empty entry stays null and reads '-'.
    EXPECT_EQ(linhas(), QStringLiteral("1|-|-|-|-|123456|-|1000"));

    // A number that cannot be read: told, nothing posted, the view browsing.
    prompts.mensagem(QStringLiteral("12x"));
    // "12x" cannot be read as a number, so the save is refused and the scripted message naming
    // that text is expected.
    EXPECT_EQ(c->salvarLinha(linha("", "", "", "", "1", "", "12x")), Gravacao::Recusada);
    EXPECT_EQ(c->linha().state(), State::Browsing);
    // A refused new line leaves no extra row; the first line is still the only one.
    EXPECT_EQ(c->linha().recordCount(), 1);

    // "&Alterar": the line's values for the entries; every filled entry is
    // written, also where the column was empty, an emptied one empties it.
    const auto e = c->alterarLinha();
    ASSERT_TRUE(e);
    // alterarLinha hands back the stored values in the same comma form salvarLinha reads, and it
    // puts the view into editing.
    EXPECT_EQ(*e, linha("", "", "", "", "1234,56", "", "10"));
    EXPECT_EQ(c->linha().state(), State::Editing);
    prompts.mensagem(QStringLiteral("1,2,3"));
    EXPECT_EQ(c->salvarLinha(linha("", "", "AC1", "", "1,2,3", "", "")), Gravacao::Recusada);
    // A refused change leaves the view in editing, so the user can correct the entry and save
    // again.
    EXPECT_EQ(c->linha().state(), State::Editing);
    // A saved change returns Limpar, whereas saving the new line returned Gravada.
    EXPECT_EQ(c->salvarLinha(linha("", "", "AC1", "", "99", "", "")), Gravacao::Limpar);
    // 99 ×100 = 9900. The act AC1 fills a column that was null, and the emptied quantity turns the
    // column back to null ('-').
    EXPECT_EQ(linhas(), QStringLiteral("1|-|-|AC1|-|9900|-|-"));

    // "&Excluir" asks first.
    prompts.mensagem(QStringLiteral("Deseja apagar o registro selecionado?"), BotaoNao);
    // Answering No leaves the line exactly as it was.
    EXPECT_FALSE(c->excluirLinha());
    EXPECT_EQ(linhas(), QStringLiteral("1|-|-|AC1|-|9900|-|-"));
}

TEST_F(ControladorDrawbackTest, InvoicesOfALineAndDeletingTheLineWithThem)
{
    // A line whose only entry is CNPJ "1" gives the invoices a parent row.
    ASSERT_EQ(c->salvarLinha(linha("1", "", "", "", "", "", "")), Gravacao::Gravada);
    // Every invoice carries the same date, so only the number, quantity and value vary between
    // cases.
    const auto nota = [](const char *numero, const char *qtde, const char *valor) {
        return ControladorDrawback::Entradas{{QStringLiteral("NUMERO"), QString::fromLatin1(numero)},
                                             {QStringLiteral("DATA"), QStringLiteral("05/02/2026")},
                                             {QStringLiteral("QUANTIDADE"), QString::fromLatin1(qtde)},
                                             {QStringLiteral("VALOR"), QString::fromLatin1(valor)}};
    };
    // "2,5" is read as 2.5, and "1.234,56" is read with the dot as a thousands mark.
    EXPECT_EQ(c->salvarNota(nota("123", "2,5", "1.234,56")), Gravacao::Limpar);
    prompts.mensagem(QStringLiteral("abc"));
    EXPECT_EQ(c->salvarNota(nota("124", "abc", "1")), Gravacao::Recusada);
    // The same invoice number is accepted again after the refusal, and an empty value is stored as
    // null.
    EXPECT_EQ(c->salvarNota(nota("124", "3", "")), Gravacao::Limpar);
    // Quantity is ×10 and value ×100 before the cast, so 2,5 reads 25 and 1.234,56 reads 123456.
    const QString notas = QStringLiteral(
        "select list(v, ';') from (select COD_DRAWBACK_NOTA || '|' || NUMERO || '|' || DATA || '|' || "
        "cast(QUANTIDADE * 10 as integer) || '|' || coalesce(cast(VALOR * 100 as integer), '-') as v "
        "from PROCESSO_CAPA_DRAWBACK_NOTA order by COD_DRAWBACK_NOTA)");
    EXPECT_EQ(banco(notas), QStringLiteral("1|123|05/02/2026|25|123456;2|124|05/02/2026|30|-"));

    // alterarNota works on the current invoice, which here is the last one saved.
    ASSERT_TRUE(c->alterarNota()); // the second invoice is current
    EXPECT_EQ(c->salvarNota(nota("124", "4,7", "10")), Gravacao::Limpar);
    // The edit rewrites invoice 2 in place: 4,7 ×10 = 47 and 10 ×100 = 1000, while invoice 1 is
    // unchanged.
    EXPECT_EQ(banco(notas), QStringLiteral("1|123|05/02/2026|25|123456;2|124|05/02/2026|47|1000"));

    prompts.mensagem(QStringLiteral("Deseja apagar o registro selecionado?"), BotaoSim);
    // Answering Yes removes the line together with its invoices, as the two counts below check.
    EXPECT_TRUE(c->excluirLinha());
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO_CAPA_DRAWBACK")), QStringLiteral("0"));
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO_CAPA_DRAWBACK_NOTA")), QStringLiteral("0"));
    // After the deletion no unsaved change is left on the process view.
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
}

} // namespace
