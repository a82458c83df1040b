// The public code tables a new database starts with: the recintos and the
// enquadramentos a broker needs before any import.

#include "schema/DadosReferencia.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;

TEST(DadosReferencia, ANewDatabaseHasTheRecintosAndEveryEnquadramento)
{
    fixtures::TempDatabase temp;
    db::Connection c;
    c.open(temp.params());
    const QMap<QString, int> linhas = schema::carregarDadosReferencia(c);
    EXPECT_EQ(linhas.value(QStringLiteral("TB_RECINTO")), 950);
    EXPECT_EQ(linhas.value(QStringLiteral("TB_ENQUADRAMENTO")), 101);
    auto valor = [&](const char *sql) { return c.queryValue(QString::fromUtf8(sql)).toString(); };
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TB_RECINTO"), QStringLiteral("950"));
    // A Santos terminal, with no unit linked (no public source has one).
    EXPECT_EQ(valor("SELECT DESCRICAO || '|' || COALESCE(ORGAO_RF, '-') FROM TB_RECINTO WHERE CODIGO = '8931356'")
                  .section(u'|', 1)
                  .trimmed(),
              QStringLiteral("-"));
    EXPECT_EQ(valor("SELECT DESCRICAO FROM TB_ENQUADRAMENTO WHERE CODIGO = '80000'"), QStringLiteral("Exportação normal"));
    // Closed codes stay, saying when they closed; "#" was the source's quote.
    EXPECT_EQ(valor("SELECT DESCRICAO FROM TB_ENQUADRAMENTO WHERE CODIGO = '81101'"),
              QStringLiteral("Drawback suspensão (Notícia Siscomex n.003, de 20/02/2013) (encerrado em 26/11/2020)"));
    EXPECT_TRUE(valor("SELECT DESCRICAO FROM TB_ENQUADRAMENTO WHERE CODIGO = '80113'")
                    .startsWith(QStringLiteral("Exportação de carne bovina \"in natura\" (cota Hilton)")));
}
