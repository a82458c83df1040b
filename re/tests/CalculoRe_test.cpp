// The additions' check: totals and their differences, one item's correction
// carried into its addition and single lines, and the CSV lists.

#include "re/core/CalculoRe.h"

#include "testing/ScriptedPrompts.h"

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;
using fixtures::ScriptedPrompts;

namespace {

double n(const Linha &l, const char *c)
{
    return l.value(QString::fromLatin1(c)).toDouble();
}

// Looks a total up by its label, spaces included; a missing label throws out_of_range, so the test
// fails instead of checking the wrong total.
const TotalCalculo &total(const QVector<TotalCalculo> &ts, const char *rotulo)
{
    for (const TotalCalculo &t : ts)
        if (t.somaRotulo == QString::fromUtf8(rotulo))
            return t;
    throw std::out_of_range(rotulo);
}

// An item of CV 420.00 with freight 10.00 in an addition of 1000.00 with
// freight 50.00, one manufacturer line and one drawback line.
ItemCalculo caso()
{
    ItemCalculo c;
    c.capa = {{"PAGTOTAL_VALOR_TOTAL", 1000.0}, {"CONDICAO_VENDA_COD", "FCA"}};
    c.item = {{"COD_ITEM", 1},
              {"ADICAO", 1},
              {"PT_VALOR_CV", 420.0},
              {"PT_VALOR_LE", 410.0},
              {"PT_VALOR_COM_COBERTURA_CV", 420.0},
              {"PT_VALOR_COM_COBERTURA_LE", 410.0},
              {"PT_VALOR_FRETE", 10.0},
              {"ME_COMERCIALIZACAO", 10},
              {"NCM_UNIDADE_MEDIDA", 10},
              {"ME_COM_QUANTIDADE", 5.0},
              {"ME_QUANTIDADE", 5.0},
              {"PL_QUANTIDADE", 5.0},
              {"DRAWBACK_ATO", "20230001234"}};
    // The second item copies the first and changes only its values, CV 580 and freight 40, so the
    // two items add up to the addition's CV 1000 and freight 50.
    Linha outro = c.item;
    outro["COD_ITEM"] = 2;
    outro["PT_VALOR_CV"] = outro["PT_VALOR_COM_COBERTURA_CV"] = 580.0;
    outro["PT_VALOR_LE"] = outro["PT_VALOR_COM_COBERTURA_LE"] = 540.0;
    outro["PT_VALOR_FRETE"] = 40.0;
    c.outrosItens = {outro};
    // The addition's quantities of 10 are the two items' 5 each, and its single manufacturer line
    // repeats 1000 and 10.
    c.adicao = Linha{{"COD_ADICAO", 1},
                     {"PT_VALOR_CV", 1000.0},
                     {"PT_VALOR_COM_COBERTURA_CV", 1000.0},
                     {"PT_VALOR_FRETE", 50.0},
                     {"ME_COM_QUANTIDADE", 10.0},
                     {"ME_QUANTIDADE", 10.0},
                     {"PL_QUANTIDADE", 10.0}};
    c.fabricantes = {Linha{{"VALOR", 1000.0}, {"PESO", 10.0}, {"QTDE", 10.0}}};
    c.drawbacks = {Linha{{"ATO_CONCESSORIO", "20230001234"}, {"VALOR_RE_COM_COBERTURA", 950.0}}};
    return c;
}

} // namespace

TEST(CalculoRe, DiferencasSoZeroQuandoOTextoEZero)
{
    // The cover total is 1000, so two additions of 600 and 400 give a difference of zero.
    const Linha capa{{"PAGTOTAL_VALOR_TOTAL", 1000.0}, {"PAGTOTAL_PESO_TOTAL", 300.0}};
    const auto cv = [&](double a, double b) {
        return total(totaisCalculo(capa, {Linha{{"PT_VALOR_CV", a}}, Linha{{"PT_VALOR_CV", b}}}), " Valor Total (CV) ");
    };
    EXPECT_EQ(cv(600.0, 400.0).diferencaTexto, QStringLiteral("0,00"));
    EXPECT_TRUE(cv(600.0, 400.0).zero());
    // 599.99 + 400 leaves 0.01, shown with a decimal comma and no longer zero.
    EXPECT_EQ(cv(599.99, 400.0).diferencaTexto, QStringLiteral("0,01"));
    EXPECT_FALSE(cv(599.99, 400.0).zero());
    // 0.1 + 0.2 style noise, and a tiny negative, are still zero.
    EXPECT_TRUE(cv(999.995 - 0.005, 0.01).zero());
    // A difference of 0.004 rounds to 0,00 in the two-decimal text.
    EXPECT_EQ(cv(1000.004, 0.0).diferencaTexto, QStringLiteral("0,00"));

    // The weight total uses five decimals: 300 - 299.999995 is expected to render as 0,00000.
    const QVector<TotalCalculo> ts = totaisCalculo(capa, {Linha{{"PL_QUANTIDADE", 299.999995}}});
    EXPECT_EQ(total(ts, " Peso total - Adição ").diferencaTexto, QStringLiteral("0,00000"));
    EXPECT_FALSE(total(ts, " Acre - Adição ").colorida);
    // This cover yields eight totals.
    EXPECT_EQ(ts.size(), 8);
}

TEST(CalculoRe, FreteDoItemVaiParaAAdicaoEASuaLinha)
{
    ItemCalculo c = caso();
    ScriptedPrompts p;
    p.digitar(QStringLiteral("Valor Frete"), QStringLiteral("12,50"));
    // The prompt proposes the current freight 10,00; typing 12,50 raises it by 2.50.
    ASSERT_TRUE(alterarItem(AlteracaoCalculo::Frete, c, p));
    EXPECT_EQ(p.propostos(), QStringList{QStringLiteral("10,00")});
    EXPECT_EQ(n(c.item, "PT_VALOR_FRETE"), 12.5);
    // The 2.50 increase is added to the item's CV and covered CV: 420 becomes 422.5.
    EXPECT_EQ(n(c.item, "PT_VALOR_CV"), 422.5);
    EXPECT_EQ(n(c.item, "PT_VALOR_COM_COBERTURA_CV"), 422.5);
    // The same increase reaches the addition, freight 50 to 52.5 and CV 1000 to 1002.5, and its
    // single manufacturer line's VALOR.
    EXPECT_EQ(n(*c.adicao, "PT_VALOR_FRETE"), 52.5);
    EXPECT_EQ(n(*c.adicao, "PT_VALOR_CV"), 1002.5);
    EXPECT_EQ(n(c.fabricantes[0], "VALOR"), 1002.5);
    const TotalCalculo t = total(totaisCalculo(c.capa, {*c.adicao}), " Valor Total (CV) ");
    // The cover still says 1000, so the addition now exceeds it by 2.50, shown as -2,50.
    EXPECT_EQ(t.diferencaTexto, QStringLiteral("-2,50"));
    EXPECT_FALSE(t.zero());
}

TEST(CalculoRe, RespostaQueNaoENumeroNaoMudaNada)
{
    for (const AlteracaoCalculo a : {AlteracaoCalculo::ValorCv, AlteracaoCalculo::Frete, AlteracaoCalculo::Peso}) {
        ItemCalculo c = caso();
        const ItemCalculo antes = c;
        ScriptedPrompts p;
        // The typed answer is abc and a message mentioning it is expected; each kind of change
        // must then leave the item, the addition and the manufacturer lines unchanged.
        p.digitar(QStringLiteral("|"), QStringLiteral("abc")).mensagem(QStringLiteral("abc"));
        EXPECT_FALSE(alterarItem(a, c, p));
        EXPECT_EQ(c.item, antes.item);
        EXPECT_EQ(*c.adicao, *antes.adicao);
        EXPECT_EQ(c.fabricantes, antes.fabricantes);
    }
}

TEST(CalculoRe, PesoEmQuilogramaMudaAsQuantidades)
{
    ItemCalculo c = caso();
    ScriptedPrompts p;
    // A weight of 7 replaces the item's 5 in all three quantity columns, and the addition goes to
    // 10 - 5 + 7 = 12.
    p.digitar(QStringLiteral("Peso total"), QStringLiteral("7"));
    ASSERT_TRUE(alterarItem(AlteracaoCalculo::Peso, c, p));
    for (const char *col : {"PL_QUANTIDADE", "ME_QUANTIDADE", "ME_COM_QUANTIDADE"}) {
        EXPECT_EQ(n(c.item, col), 7.0) << col;
        EXPECT_EQ(n(*c.adicao, col), 12.0) << col;
    }
    // The single manufacturer line follows the addition's new weight and quantity.
    EXPECT_EQ(n(c.fabricantes[0], "PESO"), 12.0);
    EXPECT_EQ(n(c.fabricantes[0], "QTDE"), 12.0);
}

TEST(CalculoRe, ValorLeRefazLinhasUnicasEMantemAsDuplas)
{
    ItemCalculo c = caso();
    // A second manufacturer line means the lines are no longer single, so they must stay as they
    // were.
    c.fabricantes << Linha{{"VALOR", 1.0}};
    const QVector<Linha> fabricantes = c.fabricantes;
    ScriptedPrompts p;
    p.digitar(QStringLiteral("Valor LE"), QStringLiteral("400"))
        .digitar(QStringLiteral("Valor C/ Cob LE"), QStringLiteral("400"))
        .digitar(QStringLiteral("Valor S/ Cob LE"), QStringLiteral("0"));
    ASSERT_TRUE(alterarItem(AlteracaoCalculo::ValorLe, c, p));
    EXPECT_EQ(c.fabricantes, fabricantes);
    EXPECT_EQ(n(c.drawbacks[0], "VALOR_RE_COM_COBERTURA"), 940.0);

    // An item without addition changes only itself.
    ItemCalculo sem = caso();
    // With no addition, the UMC change stops at the item, and the manufacturer QTDE stays 10.
    sem.adicao.reset();
    ScriptedPrompts q;
    q.digitar(QStringLiteral("Valor UMC"), QStringLiteral("3"));
    ASSERT_TRUE(alterarItem(AlteracaoCalculo::Umc, sem, q));
    EXPECT_EQ(n(sem.item, "ME_COM_QUANTIDADE"), 3.0);
    EXPECT_EQ(n(sem.fabricantes[0], "QTDE"), 10.0);
}

TEST(CalculoRe, ListasCsv)
{
    const Linha a{{"COD_ADICAO", 1},
                  {"QTDE_ITEM", 2},
                  {"NCM", "73181500"},
                  {"NALADI", "73181500"},
                  {"CONDICAO_VENDA_COD", "FOB"},
                  {"PT_VALOR_COM_COBERTURA_CV", 1000.0},
                  {"PT_VALOR_SEM_COBERTURA_CV", 0.0},
                  {"PT_VALOR_CV", 1000.0},
                  {"PT_VALOR_LE", 940.0},
                  {"PT_VALOR_FRETE", 50.0},
                  {"PT_VALOR_SEGURO", 10.0},
                  {"ME_COM_QUANTIDADE", 200.0},
                  {"ME_QUANTIDADE", 300.0},
                  {"PL_QUANTIDADE", 300.0}};
    const QStringList linhas = csvAdicoes({a});
    ASSERT_EQ(linhas.size(), 2);
    // Whole numbers are written without decimals, such as 1000, and one column absent from the
    // line gives the empty fourth field.
    EXPECT_EQ(linhas[1], QStringLiteral("1;2;73181500;;73181500;FOB;1000;0;1000;940;50;10;200;300;300"));
    EXPECT_TRUE(csvItens({}).first().contains(QStringLiteral("VALOR SEGURO; UMC QTDE; ME QTDE; PESO")));
    const QStringList itens = csvItens({Linha{{"COD_ITEM", 3}, {"PT_VALOR_CV", 12.5}, {"CHAVE_NFE", "ção"}}});
    // The item list writes 12.5 as 12,5 and leaves absent columns empty.
    EXPECT_EQ(itens[1], QStringLiteral("3;;ção;12,5;;;;;;;;;;"));
    const QByteArray bytes = arquivoCsv(itens);
    // arquivoCsv ends lines with CRLF and writes "ção" as the Latin-1 bytes in the expected
    // string.
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_TRUE(bytes.contains("3;;\xe7\xe3o;12,5"));
}
