// The RE editor's rules that need no database: enquadramento entries, cover
// totals, one-addition-per-item codes, unit conversion and the extract
// program's arguments.

#include "re/core/RegrasRe.h"

#include <gtest/gtest.h>

using namespace vestra::re;
using namespace Qt::StringLiterals;

// Empty codes are skipped and a padded " 99103 " still counts. Each case maps a list of codes to
// the exact set of entry fields it enables, so an extra field fails the comparison too.
TEST(RegrasRe, EnquadramentoEnablesOnlyItsEntries)
{
    const struct {
        QStringList codigos;
        QSet<QString> habilitadas;
    } casos[] = {
        {{u"80000"_s, u""_s, u"81301"_s, u""_s}, {u"ENQ_NUM_RV"_s}},
        {{u"99108"_s}, {u"ENQ_DI_RI"_s, u"ENQ_DSI"_s}},
        {{u"99124"_s}, {u"ENQ_DI_RI"_s}},
        {{u"81101"_s, u"81102"_s}, {}}, // the margin codes tie no entry
        {{u"80102"_s, u"81502"_s, u" 99103 "_s}, {u"ENQ_DATA_LIMITE"_s, u"ENQ_NUM_RC"_s, u"ENQ_GE_DE_RE"_s}},
        {{}, {}},
    };
    for (const auto &k : casos)
        EXPECT_EQ(enquadramentoHabilitado(k.codigos), k.habilitadas) << k.codigos.join(u',').toStdString();
}

TEST(RegrasRe, CoverTotals)
{
    const struct {
        double acrescimo, total, fob;
    } casos[] = {{-30, 1170, 1110}, {30, 1230, 1170}, {0, 1200, 1140}};
    for (const auto &k : casos) {
        // With these arguments the total is 1200 plus the addition and fob is 60 below the total.
        // For example, -30 gives 1170 and 1110.
        const TotaisCapa t = totaisCapa(1000, 200, 50, 10, k.acrescimo);
        EXPECT_DOUBLE_EQ(t.total, k.total) << k.acrescimo;
        EXPECT_DOUBLE_EQ(t.fob, k.fob) << k.acrescimo;
    }
}

TEST(RegrasRe, OneAdditionPerItemCodes)
{
    const struct {
        int item; // from 1
        const char *codigo;
    } casos[] = {{1, "A0"},  {10, "A9"},  {11, "B0"},  {260, "Z9"},  {261, "0A"},
                 {270, "9A"}, {520, "9Z"}, {521, "AA"}, {522, "AB"}, {1196, "ZZ"}};
    for (const auto &k : casos)
        EXPECT_EQ(codigoItemUnico(k.item - 1).value_or(u"-"_s), QString::fromLatin1(k.codigo)) << k.item;
    EXPECT_FALSE(codigoItemUnico(1196));
    QSet<QString> todos;
    for (int i = 0; i < kMaximoItemUnico; ++i)
        todos.insert(*codigoItemUnico(i));
    EXPECT_EQ(todos.size(), kMaximoItemUnico) << "every item its own code";
}

TEST(RegrasRe, StatisticalQuantity)
{
    // 2500 kg net in a unit of 1000 kg; 10 dozens of 12; no conversion.
    EXPECT_DOUBLE_EQ(*quantidadeEstatistica({u"Sim"_s, 1, 1, 1000}, 7, 2500), 2.5);
    EXPECT_DOUBLE_EQ(*quantidadeEstatistica({u"Sim"_s, 0, 0, 12}, 10, 999), 120);
    EXPECT_FALSE(quantidadeEstatistica({u"Não"_s, 0, 0, 12}, 10, 0));
    EXPECT_FALSE(quantidadeEstatistica({u"Sim"_s, 1, 0, 0}, 10, 0)) << "no division by a missing factor";
}

TEST(RegrasRe, TextsAndExtractArguments)
{
    EXPECT_EQ(textoResCadastradas(2), u"Há 2 RE\\s cadastradas."_s);
    EXPECT_EQ(textoTotalCaracteres(0), u"Total de caracteres: 0"_s);
    // The reference is cut to eight characters before the dash and the three-digit number.
    // "EX12/26" is shorter, so it stays whole.
    EXPECT_EQ(referenciaCapa(u"ABCDEFGHIJ"_s, 2), u"ABCDEFGH-002"_s);
    EXPECT_EQ(referenciaCapa(u"EX12/26"_s, 12), u"EX12/26-012"_s);

    // The masks are stripped from both arguments. The RE must keep twelve digits and the CNPJ its
    // valid check digits, or no arguments are returned.
    EXPECT_EQ(argumentosExtratoRe(u"26/0001234-001"_s, u"11.222.333/0001-81"_s),
              QStringList({u"260001234001"_s, u"11222333000181"_s}));
    EXPECT_FALSE(argumentosExtratoRe(u"26/0001234"_s, u"11222333000181"_s)) << "RE short of 12 digits";
    EXPECT_FALSE(argumentosExtratoRe(u"260001234001"_s, u"11222333000182"_s)) << "CNPJ check digit";
}
