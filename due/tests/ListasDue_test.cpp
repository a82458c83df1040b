#include "due/core/ListasDue.h"

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;

TEST(ListasDue, DrawbackCaptionsAndCodesGoBothWays)
{
    const struct {
        const char *legenda;
        const char *codigo;
    } casos[] = {
        {"Suspensão Comum", "AC"},
        {"Suspensão Intermediário", "DBSI"},
        {"Suspensão Intermediário Genérico", "DSIG"},
        {"Suspensão Fornecimento no Mercado Interno Genérico", "DSMG"},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(codigoDrawback(QString::fromUtf8(c.legenda)), QString::fromUtf8(c.codigo)) << c.legenda;
        EXPECT_EQ(legendaDrawback(QString::fromUtf8(c.codigo)), QString::fromUtf8(c.legenda)) << c.codigo;
    }
    EXPECT_EQ(tiposDrawback().size(), 8);
    // Captions are matched exactly: a caption without its accent is no kind.
    EXPECT_TRUE(codigoDrawback(QStringLiteral("Suspensao Comum")).isEmpty());
    EXPECT_TRUE(legendaDrawback(QStringLiteral("XX")).isEmpty());

    EXPECT_EQ(tiposDocumentoExportacao(), QStringList({"RE", "DSE", "DE", "DDE", "DUE"}));
    EXPECT_EQ(tiposDocumentoImportacao(), QStringList({"DI", "DSI", "DSIF", "EDBV"}));
}

TEST(ListasDue, RegDueStoresWhatItsMaskKeeps)
{
    const struct {
        const char *digitado;
        const char *gravado;
    } casos[] = {
        {"21br0001234567", "21BR0001234567"},
        {"21BR000123456-7", "21BR0001234567"},   // the dash is shown, not stored
        {"21 br 000123456_7", "21BR0001234567"}, // blanks are refused
        {"21b.r0001234567", "21BR0001234567"},   // and what fits no position
        {"21br00012345678999", "21BR0001234567"}, // the mask is full after 14
        {"2xy", "2"},                             // no letter where a digit goes
        {"", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(regDueGravado(QString::fromUtf8(c.digitado)), QString::fromUtf8(c.gravado)) << c.digitado;

    EXPECT_EQ(regDueExibido(QStringLiteral("21BR0001234567")), QStringLiteral("21BR000123456-7"));
    EXPECT_EQ(regDueExibido(QStringLiteral("21BR")), QStringLiteral("21BR"));
}
