/*
 * Table-driven checks of the text routines: access-key and CNPJ/CPF check digits, zero padding,
 * trimming of ends, and removal or replacement of characters. Each table row pairs an input with
 * the expected result, and the input is printed when a case fails.
 */
#include "app/core/Texto.h"

#include <gtest/gtest.h>

using namespace vestra;

TEST(ChaveAcesso, CheckDigitModulus11)
{
    // Only 44 digits pass, and spaces between the groups are ignored; a letter, a wrong length or
    // a changed last digit fails.
    const struct {
        const char *chave;
        bool valida;
    } casos[] = {
        {"52060433009911002506550120000007800267301615", true}, // the example of the NF-e manual
        {"35261112345678000195550010000000231001821370", true}, // r = 0, digit 0
        {"35261112345678000195550010000000001000000000", true}, // r = 1, digit 0
        {"3526 1112 3456 7800 0195 5500 1000 0000 0410 0031 6766", true},
        {"3526111234567800019555001000000004100031676", false},   // 43 digits
        {"352611123456780001955500100000000410003167660", false}, // 45 digits
        {"00000000000000000000000000000000000000000000", false},
        {"3526111234567800019555001000000004100031676A", false},
        {"35261112345678000195550010000000041000316767", false}, // last digit changed
        {"52060433009911002506550120000007800267301614", false},
        {"", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ValidarChaveAcesso(QString::fromLatin1(c.chave)), c.valida) << c.chave;
}

TEST(RotinasTexto, EdgeCases)
{
    // Padding never shortens: a 7-character input with width 6 comes back unchanged, and an empty
    // string becomes all zeros.
    EXPECT_EQ(ZerosEsquerda(QStringLiteral("123"), 6), QStringLiteral("000123"));
    EXPECT_EQ(ZerosEsquerda(QStringLiteral("1234567"), 6), QStringLiteral("1234567"));
    EXPECT_EQ(ZerosEsquerda(QString(), 2), QStringLiteral("00"));

    // Non-ASCII letters at either end are stripped like spaces and control characters: São keeps
    // its inner ã, but Ângulo loses its Â.
    const struct {
        const char *entrada;
        const char *saida;
    } extremos[] = {
        {" São ", "São"}, {"Ângulo", "ngulo"}, {"café", "caf"}, {"\t\r\nA B\x01", "A B"}, {"   ", ""}, {"", ""},
    };
    for (const auto &c : extremos)
        EXPECT_EQ(LimparExtremos(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida)) << c.entrada;
    // At most 255 characters are kept after the leading ones.
    EXPECT_EQ(LimparExtremos(QStringLiteral("  ") + QString(300, QLatin1Char('x'))).size(), 255);
    // 254 x, a space and y are cut to 255 characters, which end in the space, and that trailing
    // space is then trimmed.
    EXPECT_EQ(LimparExtremos(QString(254, QLatin1Char('x')) + QStringLiteral(" y")), QString(254, QLatin1Char('x')));

    EXPECT_EQ(RemoverCaractere(QLatin1Char('.'), QStringLiteral("1..2")), QStringLiteral("12"));
    // Only the given character goes; the closing quote U+201D differs from U+201C and stays.
    EXPECT_EQ(RemoverCaractere(QChar(0x201C), QStringLiteral("“aspas”")), QStringLiteral("aspas”"));
    EXPECT_EQ(RemoverEspacos(QStringLiteral(" 12 345 678 ")), QStringLiteral("12345678"));
    // Only ASCII digits are kept; ½ and the Arabic-Indic digit are dropped.
    EXPECT_EQ(SomenteNumeros(QStringLiteral("12.345.678/0001-95 ½ ٣")), QStringLiteral("12345678000195"));
    EXPECT_EQ(SubstituirCaractere(QLatin1Char('-'), QStringLiteral("/"), QStringLiteral("01-02-2026")),
              QStringLiteral("01/02/2026"));
}

// Numeric and alphanumeric CNPJ (letters weigh their code minus 48), CPF.
TEST(Identificadores, CheckDigitsOfCnpjAndCpf)
{
    // A CNPJ body accepts letters in either case and ignores punctuation, but a letter in a
    // check-digit place fails; for CPF a run of equal digits fails.
    const struct {
        const char *valor;
        bool cnpj;
        bool valido;
    } casos[] = {
        {"11222333000181", true, true},      {"11.222.333/0001-81", true, true},
        {"11222333000182", true, false},     {"12ABC34501DE35", true, true},
        {"12.abc.345/01de-35", true, true},  {"12ABC34501DE36", true, false},
        {"12ABC34501DE3A", true, false},     {"00000000000000", true, false},
        {"1122233300018", true, false},      {"", true, false},
        {"52998224725", false, true},        {"529.982.247-25", false, true},
        {"52998224724", false, false},       {"11111111111", false, false},
        {"5299822472", false, false},
    };
    for (const auto &c : casos) {
        const QString v = QString::fromLatin1(c.valor);
        EXPECT_EQ(c.cnpj ? ValidarCnpj(v) : ValidarCpf(v), c.valido) << c.valor;
    }
    // Punctuation is dropped and letters come back upper case.
    EXPECT_EQ(SomenteAlfanumericos(QStringLiteral("12.abc.345/01de-35")), QStringLiteral("12ABC34501DE35"));
}
