/*
 * Tests schema::migrar on databases built from nothing or stopped at an older version. An upgrade
 * that failed halfway must resume once the obstacle is gone. The unique index on
 * PROCESSO.REFERENCIA must come only when no references repeat. Integer drawback NCMs must become
 * eight-digit text. Each test inspects the catalog or the data directly and compares versaoEsquema
 * with ultimaVersao.
 */
#include "schema/GatilhosLog.h"
#include "schema/Migracoes.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;

namespace {

int contar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    return c.queryValue(sql, params).toInt();
}

bool indiceReferencia(db::Connection &c)
{
    // Looks the index up by name in the RDB$INDICES catalog table; any count above 0 means it
    // exists.
    return contar(c, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UQ_PROCESSO_REFERENCIA'"))
           > 0;
}

} // namespace

TEST(Migracoes, AnUpgradeStoppedHalfWayGoesOnOnceTheCauseIsGone)
{
    fixtures::TempDatabase temp(fixtures::TempDatabase::Schema::Empty);
    db::Connection c;
    c.open(temp.params());
    // A table in the way of the first script's second statement: PROCESSO
    // is made, then CLIENTES fails.
    c.executeDirect(QStringLiteral("CREATE TABLE CLIENTES (X INTEGER)"));
    // migrar must throw db::DbError here; reaching FAIL means the pre-made CLIENTES table did not
    // stop it.
    try {
        schema::migrar(c);
        FAIL() << "migrou com a tabela no caminho";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CLIENTES"))) << e.message().toStdString();
    }
    // The failed script leaves the version at 0, while PROCESSO, created before the failing
    // statement, remains. The rerun below has to succeed with that table already there.
    EXPECT_EQ(schema::versaoEsquema(c), 0);
    EXPECT_EQ(contar(c, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PROCESSO'")), 1);

    c.executeDirect(QStringLiteral("DROP TABLE CLIENTES"));
    schema::migrar(c);
    EXPECT_EQ(schema::versaoEsquema(c), schema::ultimaVersao());
    EXPECT_TRUE(schema::gatilhosLogCompletos(c));
    // A finished upgrade leaves no rows in SCHEMA_PASSO.
    EXPECT_EQ(contar(c, QStringLiteral("SELECT COUNT(*) FROM SCHEMA_PASSO")), 0);
    c.executeDirect(QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES (1, 'A')"));
    EXPECT_EQ(contar(c, QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), 1);

    // A second connection finds it finished.
    db::Connection outra;
    outra.open(temp.params());
    // Running migrar again on an up-to-date database must not throw, and must leave the latest
    // version.
    schema::migrar(outra);
    EXPECT_EQ(schema::versaoEsquema(outra), schema::ultimaVersao());
}

TEST(Migracoes, TheUniqueReferenceIndexComesAtTheFirstStartWithoutRepeats)
{
    fixtures::TempDatabase temp;
    db::Connection c;
    c.open(temp.params());
    ASSERT_TRUE(indiceReferencia(c));
    // A database whose upgrade met repeated references and left the index out.
    c.executeDirect(QStringLiteral("DROP INDEX UQ_PROCESSO_REFERENCIA"));
    c.executeDirect(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (1, 'EXP-1')"));
    c.executeDirect(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (2, 'EXP-1')"));

    // With two rows both 'EXP-1', migrar must finish without throwing and still leave the index
    // out.
    schema::migrar(c); // a start: still repeats, no index, no failure
    EXPECT_FALSE(indiceReferencia(c));

    c.executeDirect(QStringLiteral("UPDATE PROCESSO SET REFERENCIA = 'EXP-2' WHERE COD_PROCESSO = 2"));
    schema::migrar(c); // the next start
    EXPECT_TRUE(indiceReferencia(c));
    // The index created on this run now rejects a second 'EXP-2'.
    EXPECT_THROW(c.executeDirect(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (3, 'EXP-2')")),
                 db::DbError);
}

TEST(Migracoes, DrawbackNcmsStoredAsIntegersBecomeEightDigits)
{
    // A database of the version before: the drawback NCM an integer, the
    // coffee's leading zero lost.
    fixtures::TempDatabase temp(fixtures::TempDatabase::Schema::Empty);
    db::Connection c;
    c.open(temp.params());
    // Stopping at version 9 gives the drawback table its older integer NCM column, which the
    // inserts below fill in that shape.
    schema::migrar(c, 9);
    c.executeDirect(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (1, 'P')"));
    c.executeDirect(QStringLiteral("INSERT INTO PROCESSO_DUE (COD_PROCESSO, COD_DUE) VALUES (1, 1)"));
    c.executeDirect(QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM) "
                                   "VALUES (1, 1, 1)"));
    // The cases work out as follows: 9011110 (leading zero lost) becomes "09011110", 84879000
    // stays, 812 is padded to "00000812", and the nine-digit 123456789 becomes NULL. Row 5 gets no
    // NCM at all.
    const int ncms[] = {9011110, 84879000, 812, 123456789};
    for (int i = 0; i < 4; ++i)
        c.executeDirect(QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_DRAWBACK (COD_PROCESSO, COD_PROCESSO_DUE, "
                                       "COD_PROCESSO_DUE_ITEM, COD_DRAWBACK, NCM) VALUES (1, 1, 1, ?, ?)"),
                        {i + 1, ncms[i]});
    c.executeDirect(QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_DRAWBACK (COD_PROCESSO, COD_PROCESSO_DUE, "
                                   "COD_PROCESSO_DUE_ITEM, COD_DRAWBACK) VALUES (1, 1, 1, 5)"));

    schema::migrar(c);
    EXPECT_EQ(schema::versaoEsquema(c), schema::ultimaVersao());
    EXPECT_TRUE(schema::gatilhosLogCompletos(c));
    QStringList lidos;
    for (int i = 1; i <= 5; ++i)
        lidos << c.queryValue(QStringLiteral("SELECT COALESCE(NCM, '-') FROM PROCESSO_DUE_ITEM_DRAWBACK "
                                             "WHERE COD_DRAWBACK = ?"),
                              {i})
                     .toString();
    // Eight digits; a number that cannot be an NCM is left for the check.
    EXPECT_EQ(lidos, (QStringList{"09011110", "84879000", "00000812", "-", "-"}));
    // After the upgrade the column takes eight-digit text with its leading zero and reads it back
    // unchanged.
    c.executeDirect(QStringLiteral("UPDATE PROCESSO_DUE_ITEM_DRAWBACK SET NCM = '01022190' WHERE COD_DRAWBACK = 5"));
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT NCM FROM PROCESSO_DUE_ITEM_DRAWBACK WHERE COD_DRAWBACK = 5")).toString(),
              QStringLiteral("01022190"));
}
