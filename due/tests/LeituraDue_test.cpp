// The DU-E snapshot read from the database gives the same documents as the
// golden files: every column reaches its element.

#include "due/core/LeituraDue.h"
#include "due/tests/DueCompleta.h"
#include "due/tests/LeituraXml.h"
#include "testing/TempDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;

namespace {

// Reads a reference document from the test data folder. A file that cannot be opened yields an
// empty array, which arvoreXml renders as its not-well-formed marker, so the comparison below
// fails instead of the test aborting.
QByteArray golden(const char *nome)
{
    QFile f(QStringLiteral(DUE_TESTS_DATA "/") + QString::fromLatin1(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary database with a connection opened on it in SetUp. sql runs one
// statement directly, with optional positional parameters.
class LeituraDue : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    db::Connection c;

    void SetUp() override { c.open(temp.params()); }
    void sql(const char *texto, const QVariantList &p = {}) { c.executeDirect(QString::fromUtf8(texto), p); }

    void gravarDueCompleta() { testes::gravarDueCompleta(c); }
};

} // namespace

TEST_F(LeituraDue, ReadDueBuildsTheGoldenDocuments)
{
    gravarDueCompleta();
    RetratoDoProcesso r = lerRetratoDue(c, QStringLiteral("EXP-1"));
    ASSERT_TRUE(r.processoEncontrado);
    ASSERT_TRUE(r.due);
    XmlDue x = montarXmlDue(*r.due);
    EXPECT_TRUE(x.ok()) << x.problemas.join(u'|').toStdString();
    // Both sides go through arvoreXml, so only names, namespaces, attributes and texts are
    // compared, not indentation. The joined problem list is printed when ok() is false.
    EXPECT_EQ(testes::arvoreXml(x.documento).toStdString(), testes::arvoreXml(golden("due_nfe.xml")).toStdString());

    // Fiscal document type 2 with a dispensation reason must yield the second golden document. The
    // snapshot is read again because r still holds the values read before the update.
    sql("update PROCESSO_DUE set TIPO_DOCUMENTO_FISCAL = 2, MOTIVO_DISPENSA_NF = '3001'");
    r = lerRetratoDue(c, QStringLiteral("EXP-1"));
    ASSERT_TRUE(r.due);
    x = montarXmlDue(*r.due);
    EXPECT_TRUE(x.ok()) << x.problemas.join(u'|').toStdString();
    EXPECT_EQ(testes::arvoreXml(x.documento).toStdString(), testes::arvoreXml(golden("due_nff.xml")).toStdString());

    // Codes not found in their tables leave their look-ups unset.
    sql("update EXPORTADOR set COD_PAIS = '999'");
    sql("update PROCESSO_DUE_ITEM set ME_COMERCIALIZACAO = 9999");
    sql("update PROCESSO_DUE set IMPORTADOR = 8");
    r = lerRetratoDue(c, QStringLiteral("EXP-1"));
    ASSERT_TRUE(r.due);
    // The country, sales unit and importer codes now match no row. The first two come back as
    // empty optionals, and the importer is absent altogether.
    EXPECT_EQ(r.due->exportador->paisSigla, std::nullopt);
    EXPECT_EQ(r.due->itens[0].unidadeComercializacao, std::nullopt);
    EXPECT_FALSE(r.due->importador);
}

TEST_F(LeituraDue, FirstDueOfTheProcessAndUnknownReference)
{
    gravarDueCompleta();
    // DU-E 3 of process 2 is its first; its items are its own.
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, TIPO_DOCUMENTO_FISCAL) values (2, 4, 3)");
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, TIPO_DOCUMENTO_FISCAL) values (2, 3, 2)");
    sql("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, VALOR_LE) values (2, 3, 1, 5)");
    sql("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, VALOR_LE) values (2, 4, 1, 6)");
    RetratoDoProcesso r = lerRetratoDue(c, QStringLiteral("EXP-2"));
    ASSERT_TRUE(r.due);
    EXPECT_EQ(r.due->capa.tipoDocumentoFiscal, 2);
    ASSERT_EQ(r.due->itens.size(), 1u);
    EXPECT_EQ(r.due->itens[0].valorLe, 5.0);
    EXPECT_TRUE(r.due->itens[0].drawbacks.empty());
    // Process 2 reaches no exporter, so the optional stays empty.
    EXPECT_FALSE(r.due->exportador);

    // An unknown reference finds neither a process nor a DU-E. A process that has no PROCESSO_DUE
    // row is found but still has no DU-E.
    r = lerRetratoDue(c, QStringLiteral("EXP-9"));
    EXPECT_FALSE(r.processoEncontrado);
    EXPECT_FALSE(r.due);
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (3, 'EXP-3')");
    r = lerRetratoDue(c, QStringLiteral("EXP-3"));
    EXPECT_TRUE(r.processoEncontrado);
    EXPECT_FALSE(r.due);
}
