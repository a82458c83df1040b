/*
 * Checks the log triggers. After each insert, update or delete on USUARIOS or PROCESSO, the newest
 * LOG record's LOG_PRE and LOG_POS rows must hold the row's key plus the changed fields, before
 * and after. The lista helper reads one of those lists as sorted "CAMPO=valor" strings, so each
 * case can compare it with a fixed expected list.
 */
#include "schema/GatilhosLog.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;

namespace {

// "CAMPO=valor" of one list of the last log record.
QStringList lista(db::Connection &c, const char *tabela)
{
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    // Ordering by the whole "CAMPO=valor" text makes the comparison independent of insert order.
    // NULL shows as "<null>", so a field that was null before, like REF_CLIENTE here, still
    // appears.
    db::Statement st(tx, QStringLiteral("SELECT CAMPO || '=' || COALESCE(VALOR, '<null>') FROM %1 "
                                        "WHERE LOG = (SELECT MAX(COD_LOG) FROM LOG) ORDER BY 1")
                             .arg(QString::fromLatin1(tabela)));
    st.execute();
    QStringList r;
    while (st.fetch())
        r << st.value(0).toString();
    tx.commit();
    return r;
}

} // namespace

TEST(GatilhosLog, EveryRecordHoldsTheKeyOfTheRowThatChanged)
{
    fixtures::TempDatabase temp;
    db::Connection c;
    c.open(temp.params());
    c.executeDirect(QStringLiteral("INSERT INTO USUARIOS (CODIGO, USUARIO) VALUES (7, 'ana')"));
    c.executeDirect(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (3, 'EXP-3')"));
    const struct {
        const char *sql;
        QStringList antes, depois;
    } casos[] = {
        // The key is in both lists even when it did not change.
        {"UPDATE USUARIOS SET USUARIO = 'bia' WHERE CODIGO = 7", {"CODIGO=7", "USUARIO=ana"}, {"CODIGO=7", "USUARIO=bia"}},
        {"UPDATE PROCESSO SET REF_CLIENTE = 'P1' WHERE COD_PROCESSO = 3",
         {"COD_PROCESSO=3", "REF_CLIENTE=<null>"}, {"COD_PROCESSO=3", "REF_CLIENTE=P1"}},
        {"UPDATE PROCESSO SET COD_PROCESSO = 4 WHERE COD_PROCESSO = 3", {"COD_PROCESSO=3"}, {"COD_PROCESSO=4"}},
        {"DELETE FROM USUARIOS WHERE CODIGO = 7", {"CODIGO=7", "USUARIO=bia"}, {}},
        {"INSERT INTO USUARIOS (CODIGO) VALUES (8)", {}, {"CODIGO=8"}},
    };
    for (const auto &caso : casos) {
        c.executeDirect(QString::fromLatin1(caso.sql));
        // Only the newest LOG record is read, so each list must be checked right after the write
        // that made it and before the next case runs.
        EXPECT_EQ(lista(c, "LOG_PRE"), caso.antes) << caso.sql;
        EXPECT_EQ(lista(c, "LOG_POS"), caso.depois) << caso.sql;
    }
    // A write that changes nothing still leaves no record.
    const int registros = c.queryValue(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt();
    c.executeDirect(QStringLiteral("UPDATE USUARIOS SET USUARIO = USUARIO"));
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt(), registros);
}
