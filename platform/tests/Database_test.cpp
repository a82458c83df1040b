/*
 * Tests the database layer against a temporary database. The first test covers rewriting named
 * parameters into positional ones. The rest go through a fixture that creates table T with one
 * column per type. They write values through Connection::executeDirect and read them back, either
 * through a Transaction and Statement or through queryValue. They check typed round trips, NULLs,
 * row counts, unique-key errors, length limits and timestamp precision, and they check that
 * failures arrive as a DbError.
 */
#include "platform/db/Database.h"
#include "platform/db/NamedParameters.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSet>

using namespace vestra;
using vestra::db::Connection;
using vestra::db::DbError;

// Names come back upper-cased (:y gives Y) in order of appearance, and a repeated name is listed
// once per use. Colons inside quoted literals, including doubled quotes, and inside -- comments
// are left alone, and $ is ordinary text.
TEST(NamedParameters, TurnsNamesIntoPositionsLeavingLiteralsAlone)
{
    struct Case {
        const char *in;
        const char *sql;
        QStringList names;
    } cases[] = {
        {"select * from T where A = :X or B = :y", "select * from T where A = ? or B = ?", {"X", "Y"}},
        {"where A = ':NOT' and B = :P", "where A = ':NOT' and B = ?", {"P"}},
        {"where A = 'it''s :NO' and B=:P1", "where A = 'it''s :NO' and B=?", {"P1"}},
        {"-- :C\nwhere A = :X", "-- :C\nwhere A = ?", {"X"}},
        {"where A = :X or B = :X", "where A = ? or B = ?", {"X", "X"}},
        {"select 1 from RDB$DATABASE", "select 1 from RDB$DATABASE", {}},
    };
    for (const Case &c : cases) {
        const auto parsed = db::parseNamedParameters(QString::fromUtf8(c.in));
        EXPECT_EQ(parsed.sql, QString::fromUtf8(c.sql)) << c.in;
        EXPECT_EQ(parsed.names, c.names) << c.in;
    }
}

// Each test gets a fresh empty database and table T, so rows never carry over between tests.
class DatabaseTest : public ::testing::Test {
protected:
    // Declared before c so that, with members destroyed in reverse order, the connection goes
    // before the temporary database.
    fixtures::TempDatabase temp{fixtures::TempDatabase::Schema::Empty};
    Connection c;
    void SetUp() override
    {
        c.open(temp.params());
        c.executeDirect(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(10), FIX CHAR(2), "
                                       "D DATE, TS TIMESTAMP, DBL DOUBLE PRECISION, MEMO BLOB SUB_TYPE TEXT, "
                                       "NUM NUMERIC(15,2))"));
    }
};

TEST_F(DatabaseTest, ValuesRoundTripWithTheirTypes)
{
    const QDate d(2026, 12, 13);
    const QDateTime ts(d, QTime(8, 30, 15, 250));
    // 40000 characters with a non-ASCII tail is far past any VARCHAR in T, so it goes through the
    // text blob path with multibyte content.
    const QString memo = QString(40000, QLatin1Char('x')) + QStringLiteral("ção");
    c.executeDirect(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {1, QStringLiteral("Ação'é"), QStringLiteral("S"), d, ts, 32.75, memo, 12.34});
    c.executeDirect(QStringLiteral("INSERT INTO T (ID) VALUES (?)"), {2});

    db::Transaction tx(c);
    db::Statement st(tx, QStringLiteral("SELECT TXT, FIX, D, TS, DBL, MEMO, NUM FROM T ORDER BY ID"));
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toString(), QStringLiteral("Ação'é"));
    EXPECT_EQ(st.value(1).toString(), QStringLiteral("S")); // fixed text comes without its padding
    EXPECT_EQ(st.value(2).toDate(), d);
    // The 250 ms part survives the round trip.
    EXPECT_EQ(st.value(3).toDateTime(), ts);
    EXPECT_DOUBLE_EQ(st.value(4).toDouble(), 32.75);
    EXPECT_EQ(st.value(5).toString(), memo);
    EXPECT_DOUBLE_EQ(st.value(6).toDouble(), 12.34);
    ASSERT_TRUE(st.fetch());
    // Row 2 set only ID, so every selected column is NULL and must read as an invalid QVariant.
    for (int i = 0; i < st.columnCount(); ++i)
        EXPECT_FALSE(st.value(i).isValid()) << i;
    EXPECT_FALSE(st.fetch());
}

TEST_F(DatabaseTest, TextOfConsecutiveRowsReadsBackExactly)
{
    // Neighbouring rows that repeat, nearly repeat, empty or null a column's
    // text; null is an invalid QVariant.
    const QVariant null;
    // Neighbouring rows share prefixes or differ in one accented character, so any buffer reused
    // between fetches would show up as a wrong value.
    const QVariantList txt = {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("ba"),
                              QStringLiteral("ação"), QStringLiteral("açãx"), null, QStringLiteral(""), null,
                              QStringLiteral("ação")};
    const QVariantList fix = {QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("SN"), QStringLiteral("NS"),
                              QStringLiteral("é"), QStringLiteral("è"), null, QStringLiteral(""), QStringLiteral(""),
                              QStringLiteral("é")};
    for (int i = 0; i < txt.size(); ++i)
        c.executeDirect(QStringLiteral("INSERT INTO T (ID, TXT, FIX) VALUES (?, ?, ?)"), {i, txt[i], fix[i]});

    db::Transaction tx(c);
    db::Statement st(tx, QStringLiteral("SELECT TXT, FIX FROM T ORDER BY ID"));
    // The second pass runs the same prepared statement again, and it must return the same rows.
    for (int pass = 0; pass < 2; ++pass) { // the statement run again reads the same
        st.execute();
        QVariantList gotTxt, gotFix;
        while (st.fetch()) {
            gotTxt << st.value(0);
            gotFix << st.value(1);
        }
        // Compared once all are read: a later row must not change an earlier one.
        ASSERT_EQ(gotTxt.size(), txt.size());
        for (int i = 0; i < txt.size(); ++i) {
            EXPECT_EQ(gotTxt[i].isValid(), txt[i].isValid()) << "row " << i;
            EXPECT_EQ(gotTxt[i].toString(), txt[i].toString()) << "row " << i;
            EXPECT_EQ(gotFix[i].isValid(), fix[i].isValid()) << "row " << i;
            EXPECT_EQ(gotFix[i].toString(), fix[i].toString()) << "row " << i;
        }
    }
}

TEST_F(DatabaseTest, ReportsRowsAffectedAndTellsDuplicateKeys)
{
    c.executeDirect(QStringLiteral("INSERT INTO T (ID, TXT) VALUES (1, 'a')"));
    c.executeDirect(QStringLiteral("INSERT INTO T (ID, TXT) VALUES (2, 'a')"));
    {
        db::Transaction tx(c);
        db::Statement st(tx, QStringLiteral("UPDATE T SET TXT = 'b' WHERE TXT = ?"));
        st.bind(0, QStringLiteral("a"));
        st.execute();
        // Both rows held 'a'; the rebind to "zz" then matches none and must report 0.
        EXPECT_EQ(st.rowsAffected(), 2);
        st.bind(0, QStringLiteral("zz"));
        st.execute();
        EXPECT_EQ(st.rowsAffected(), 0);
        tx.commit();
    }
    try {
        c.executeDirect(QStringLiteral("INSERT INTO T (ID) VALUES (?)"), {1});
        FAIL() << "duplicate key accepted";
    } catch (const DbError &e) {
        // isUniqueViolation lets callers tell a duplicate key from other database errors.
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
    }
    // A value too long for its column is refused, never cut.
    EXPECT_THROW(c.executeDirect(QStringLiteral("INSERT INTO T (ID, TXT) VALUES (3, ?)"), {QString(11, QLatin1Char('a'))}),
                 DbError);
}

TEST_F(DatabaseTest, TextsOfEveryLengthAreStoredWholeOrRefused)
{
    // VARCHAR(8191) is the longest a UTF8 column may be (32765 bytes); longer
    // texts go to blobs. A text is stored as it was or refused with a reason:
    // never cut, never another length, never a crash in the client library.
    c.executeDirect(QStringLiteral("CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, CURTO VARCHAR(100), "
                                   "LONGO VARCHAR(8191), FIXO CHAR(100), MEMO BLOB SUB_TYPE TEXT, "
                                   "BIN BLOB SUB_TYPE BINARY, INTEIRO INTEGER, NUMERO NUMERIC(15,2), DIA DATE)"));
    const QStringList colunas{"CURTO", "LONGO", "FIXO", "MEMO", "BIN", "INTEIRO", "NUMERO", "DIA"};
    // guardam also decides the 8191 limit below; semLimite columns accept every length tried.
    const QSet<QString> guardam{"LONGO", "MEMO", "BIN"}; // the columns that take up to 8001 characters
    const QSet<QString> semLimite{"MEMO", "BIN"};
    int id = 0;
    // The sizes straddle the 8191-character limit. 8000 and 8001 fit LONGO, while 32768 and above
    // must be refused there.
    for (const qsizetype tamanho : {8000, 8001, 32768, 65536, 65637}) {
        const QString texto(tamanho, QLatin1Char('7'));
        for (const QString &coluna : colunas) {
            ++id;
            // For example, LONGO with 8001 fits (8001 <= 8191), LONGO with 32768 does not, and
            // CURTO, FIXO, INTEIRO, NUMERO and DIA are refused at every size tried.
            const bool cabe = semLimite.contains(coluna) || (guardam.contains(coluna) && tamanho <= 8191);
            // BIN receives bytes, and since '7' is one Latin-1 byte each, the byte length equals
            // the character count.
            const QVariant valor = coluna == QLatin1String("BIN") ? QVariant(texto.toLatin1()) : QVariant(texto);
            const QString insercao = QStringLiteral("INSERT INTO L (ID, %1) VALUES (?, ?)").arg(coluna);
            SCOPED_TRACE(QStringLiteral("%1 com %2").arg(coluna).arg(tamanho).toStdString());
            if (!cabe) {
                try {
                    c.executeDirect(insercao, {id, valor});
                    ADD_FAILURE() << "aceito";
                } catch (const DbError &e) {
                    EXPECT_FALSE(e.message().isEmpty());
                }
                // A refused insert must leave no row behind, not even a shortened one.
                EXPECT_EQ(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM L WHERE ID = ?"), {id}).toInt(), 0);
                continue;
            }
            c.executeDirect(insercao, {id, valor});
            const QVariant lido = c.queryValue(QStringLiteral("SELECT %1 FROM L WHERE ID = ?").arg(coluna), {id});
            // Every character is the one-byte '7', so the byte size must equal the length written.
            EXPECT_EQ(lido.toByteArray().size(), tamanho);
            EXPECT_EQ(lido.toString(), texto);
        }
    }
}

TEST_F(DatabaseTest, NullDatesBindAsNullAndTimestampsKeepTheEnginesPrecision)
{
    // An invalid QDate or QDateTime binds as NULL and reads back as an invalid QVariant.
    c.executeDirect(QStringLiteral("INSERT INTO T (ID, D, TS) VALUES (?, ?, ?)"), {1, QDate(), QDateTime()});
    EXPECT_FALSE(c.queryValue(QStringLiteral("SELECT D FROM T WHERE ID = 1")).isValid());
    EXPECT_FALSE(c.queryValue(QStringLiteral("SELECT TS FROM T WHERE ID = 1")).isValid());

    // A stamp with tenths of a millisecond reads back exactly, finds its row
    // when bound again, and still reads as a QDateTime for those who want one.
    c.executeDirect(QStringLiteral("INSERT INTO T (ID, TS) VALUES (2, '2026-03-04 05:06:07.8912')"));
    const QVariant lido = c.queryValue(QStringLiteral("SELECT TS FROM T WHERE ID = 2"));
    const auto ts = lido.value<db::Timestamp>();
    EXPECT_EQ(ts.date, QDate(2026, 3, 4));
    // Time counts units of 1/10000 s since midnight: (5*60+6)*60+7 = 18367 s, times 10000 plus
    // 8912, gives 183678912.
    EXPECT_EQ(ts.time, quint32(((5 * 60 + 6) * 60 + 7) * 10000 + 8912));
    // Converted to a QDateTime, the value keeps only 891 ms.
    EXPECT_EQ(lido.toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 891)));
    // The db::Timestamp that was read is bound again with its fourth decimal intact, so the
    // equality finds row 2.
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT ID FROM T WHERE TS = ?"), {lido}).toInt(), 2);
}

TEST(Database, OpeningAMissingFileOrNoDatabaseFailsWithAReason)
{
    Connection c;
    EXPECT_THROW(c.open(fixtures::testAccount(QStringLiteral("/nonexistent/folder/x.fdb"))), DbError);
    EXPECT_THROW(c.open(fixtures::testAccount(QString())), DbError);
    // A failed open leaves the connection closed.
    EXPECT_FALSE(c.isOpen());
}
