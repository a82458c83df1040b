// Write-back when workstations share a database: each case runs on the
// embedded engine and, when the test script started one, on a Firebird
// server, with two connections standing for two workstations.

#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/db/MensagemErro.h"
#include "testing/TempDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ibase.h>

#include <functional>

using namespace vestra;
using db::CachedView;
using db::FieldType;

namespace {

// Each test runs once for each value. The Server run is skipped in SetUp unless the environment
// names a server.
enum class Engine { Embedded, Server };

// Builds a stored column definition that defaults to a 30-character text column. For the other
// types the size is passed through as given, so field("ID", FieldType::Integer) still passes 30.
db::FieldDef field(const char *name, FieldType type = FieldType::Text, int size = 30)
{
    return db::storedField(QString::fromLatin1(name), type, size);
}

// Gives every test one database with four tables and two open connections to it. A change made
// through other reaches c only through the database, as a second workstation's change would.
class SharedTest : public ::testing::TestWithParam<Engine> {
protected:
    // Created only for the embedded engine, and params are then taken from it.
    std::unique_ptr<fixtures::TempDatabase> embedded;
    // Its path names the file the server is asked to create, so each server run gets a database of
    // its own.
    QTemporaryDir serverDir;
    db::ConnectionParams params;
    db::Connection c;     // this workstation
    db::Connection other; // another one
    // Shared by every tree the fixture builds, so each parent post in a test writes a different
    // stamp until the count wraps at 100.
    int stamp = 0;

    void SetUp() override
    {
        // GTEST_SKIP inside SetUp ends the test before its body runs. With the variable set to
        // "srv", the database is "srv:" followed by the temporary directory's path and
        // "/shared.fdb".
        if (GetParam() == Engine::Server) {
            const QString server = qEnvironmentVariable("VESTRA_TEST_FB_SERVER");
            if (server.isEmpty())
                GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
            params = fixtures::testAccount(server + QLatin1Char(':') + serverDir.path() + QStringLiteral("/shared.fdb"));
            // The server database does not exist yet, so it is created before either connection
            // opens it.
            db::Connection::createDatabase(params);
        } else {
            // An empty schema, so the tables created below meet no existing ones.
            embedded = std::make_unique<fixtures::TempDatabase>(fixtures::TempDatabase::Schema::Empty);
            params = embedded->params();
        }
        // Both connections are open before the tables exist. The tables are created through c, and
        // other is already open when they appear.
        c.open(params);
        other.open(params);
        // ITEM's unique REF lets a test repeat a value that is not the key. FILHO cascades deletes
        // and key changes from PAI, which the parent key change and the renumbering case rely on.
        // DOC's CHECK gives the engine a refusal of its own.
        for (const char *sql : {
                 "CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, COD INTEGER, NOME VARCHAR(30), "
                 "REF VARCHAR(10) UNIQUE)",
                 "CREATE TABLE PAI (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(30), ALTERACAO VARCHAR(14))",
                 "CREATE TABLE FILHO (PAI INTEGER NOT NULL, ID INTEGER NOT NULL, TXT VARCHAR(30), "
                 "PRIMARY KEY (PAI, ID), FOREIGN KEY (PAI) REFERENCES PAI (ID) ON DELETE CASCADE ON UPDATE CASCADE)",
                 // No row stamp, a memo: as the configuration table.
                 "CREATE TABLE DOC (ID INTEGER NOT NULL PRIMARY KEY, DATA DATE, PATH BLOB SUB_TYPE TEXT, "
                 "QTD INTEGER CONSTRAINT CK_DOC_QTD CHECK (QTD >= 0))",
             })
            c.executeDirect(QString::fromLatin1(sql));
    }

    // Always reads through c, this workstation's connection.
    QVariant scalar(const QString &sql, const QVariantList &p = {}) { return c.queryValue(sql, p); }

    // Items: key by the key rule at new row, COD derived from it, written
    // on post and delete.
    std::unique_ptr<CachedView> items(db::Connection &conn, const QString &name = QStringLiteral("cdsItem"))
    {
        // The name is the caller's, so two views of ITEM on one connection can be told apart.
        auto v = std::make_unique<CachedView>(conn, name, QStringLiteral("ITEM"),
                                              QStringLiteral("select * from ITEM order by ID"),
                                              QVector<db::FieldDef>{field("ID", FieldType::Integer), field("COD", FieldType::Integer),
                                                                    field("NOME"), field("REF", FieldType::Text, 10)});
        // The empty list gives the key no scope, so the next key is counted over the whole table.
        // COD is listed so that it follows the key: the tests expect COD to equal ID, even after a
        // collision moves a key at write-back.
        v->setKeyRule(QStringLiteral("ID"), {}, {QStringLiteral("COD")});
        v->onNewRecord = [](CachedView &view) { view.assignKey(); };
        // Writing from afterPost is what makes a refused row surface as a WriteBackError thrown
        // out of post().
        v->afterPost = [](CachedView &view) {
            if (view.hasPendingChanges())
                view.applyUpdates();
        };
        // Deletes are written at once, so a refused delete throws out of remove().
        v->afterDelete = [](CachedView &view) { view.applyUpdates(); };
        return v;
    }

    // filho is declared after pai, so it is destroyed first, while the master it points to still
    // exists.
    struct Tree {
        std::unique_ptr<CachedView> pai, filho;
    };

    // A parent stamped at each post and its children, whose posts post the
    // parent; the parent's post writes the tree unless it is being inserted
    // by hand (then the children wait for it).
    // Without the stamp the parent view is one of a table that has none.
    Tree tree(db::Connection &conn, bool carimbo = true)
    {
        Tree t;
        QVector<db::FieldDef> campos{field("ID", FieldType::Integer), field("NOME")};
        // Without carimbo the view has no ALTERACAO column at all, though the table still has one.
        if (carimbo)
            campos << field("ALTERACAO", FieldType::Text, 14);
        t.pai = std::make_unique<CachedView>(conn, QStringLiteral("cdsPai"), QStringLiteral("PAI"),
                                             QStringLiteral("select * from PAI order by ID"), campos);
        t.filho = std::make_unique<CachedView>(conn, QStringLiteral("cdsPai_Filho"), QStringLiteral("FILHO"),
                                               QStringLiteral("select * from FILHO where PAI = :ID order by ID"),
                                               QVector<db::FieldDef>{field("PAI", FieldType::Integer),
                                                                     field("ID", FieldType::Integer), field("TXT")});
        // The child's PAI column takes the master's ID, so a new child under parent 2 gets PAI 2.
        t.filho->setMaster(t.pai.get(), QStringLiteral("sqlFilho"), {{QStringLiteral("PAI"), QStringLiteral("ID")}});
        t.pai->setKeyRule(QStringLiteral("ID"));
        t.pai->onNewRecord = [](CachedView &v) { v.assignKey(); };
        // The handler captures the fixture for its shared counter. The third post anywhere in a
        // test stamps the two-digit suffix "03", and the hundredth stamps "00".
        if (carimbo)
            t.pai->beforePost = [this](CachedView &v) {
                v.setValue(QStringLiteral("ALTERACAO"),
                           QStringLiteral("202612130800%1").arg(++stamp % 100, 2, 10, QLatin1Char('0')));
            };
        // The parent's write-back carries its children's pending rows as well, as the tests count
        // FILHO rows right after a child's post.
        t.pai->afterPost = [](CachedView &v) {
            if (v.hasPendingChanges())
                v.applyUpdates();
        };
        t.pai->afterDelete = [](CachedView &v) { v.applyUpdates(); };
        // Scoped by PAI, so child keys are counted per parent and restart at 1 under each.
        t.filho->setKeyRule(QStringLiteral("ID"), {QStringLiteral("PAI")});
        t.filho->onNewRecord = [](CachedView &v) { v.assignKey(); };
        t.filho->afterPost = [](CachedView &v) {
            // While the parent is Inserting, its post is left to the user. Children posted under a
            // new parent stay pending with it; they go when the parent is posted and are dropped
            // if it is cancelled.
            if (v.master()->state() != CachedView::State::Inserting && v.hasPendingChanges())
                v.master()->post();
        };
        t.filho->afterDelete = [](CachedView &v) { v.applyUpdates(); };
        return t;
    }

    // There is no key rule or new-record handler, because DOC rows are only read and edited here.
    // With no afterDelete, a delete would wait for an explicit applyUpdates.
    std::unique_ptr<CachedView> docs(db::Connection &conn)
    {
        auto v = std::make_unique<CachedView>(conn, QStringLiteral("cdsDoc"), QStringLiteral("DOC"),
                                              QStringLiteral("select * from DOC order by ID"),
                                              QVector<db::FieldDef>{field("ID", FieldType::Integer),
                                                                    field("DATA", FieldType::Date),
                                                                    field("PATH", FieldType::Memo),
                                                                    field("QTD", FieldType::Integer)});
        v->afterPost = [](CachedView &view) {
            if (view.hasPendingChanges())
                view.applyUpdates();
        };
        return v;
    }

    // Posting the child runs the child's afterPost, which posts the parent unless the parent is
    // being inserted.
    static void addChild(CachedView &filho, const QString &txt)
    {
        filho.append();
        filho.setValue(QStringLiteral("TXT"), txt);
        filho.post();
    }
};

} // namespace

// The runs get the suffixes Embedded and Server instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Engines, SharedTest, ::testing::Values(Engine::Embedded, Engine::Server),
                         [](const auto &info) { return info.param == Engine::Embedded ? "Embedded" : "Server"; });

TEST_P(SharedTest, OneRefusedRowLeavesTheOtherRowsWritable)
{
    // Inserted directly, so the view reads rows 1 and 2 as data already in the table.
    for (int id : {1, 2})
        c.executeDirect(QStringLiteral("INSERT INTO ITEM (ID, COD, NOME) VALUES (?, ?, ?)"), {id, id, QStringLiteral("n%1").arg(id)});
    auto v = items(c);
    v->open();

    // Another workstation edits row 1; our delete of it is refused.
    other.executeDirect(QStringLiteral("UPDATE ITEM SET NOME = 'deles' WHERE ID = 1"));
    ASSERT_TRUE(v->locate(QStringLiteral("ID"), 1));
    // afterDelete writes the delete at once. Row 1 no longer holds what the view read, so the
    // delete is refused and stays as the single pending change.
    EXPECT_THROW(v->remove(), db::WriteBackError);
    ASSERT_EQ(v->pendingChanges().size(), 1);
    EXPECT_TRUE(v->pendingChanges().first().reason.contains(QStringLiteral("outra estação")));

    // An unrelated edit and a new row of the same view are written, with no
    // error of the refused row; it stays pending with its reason.
    ASSERT_TRUE(v->locate(QStringLiteral("ID"), 2));
    v->edit();
    v->setValue(QStringLiteral("NOME"), QStringLiteral("dois"));
    EXPECT_NO_THROW(v->post());
    // The new row takes key 3, the next after the two rows read, as the query on ID 3 below
    // confirms.
    v->append();
    v->setValue(QStringLiteral("NOME"), QStringLiteral("novo"));
    EXPECT_NO_THROW(v->post());
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM ITEM WHERE ID = 2")).toString(), QStringLiteral("dois"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM ITEM WHERE ID = 3")).toString(), QStringLiteral("novo"));
    // The one change left pending is still the refused delete of row 1.
    EXPECT_EQ(v->pendingCount(), 1);

    // Asked for everything (as at exit), the refusal is reported again.
    try {
        // Passing true includes rows already refused, so the delete is tried again and reported as
        // the only refused change.
        v->applyUpdates(true);
        FAIL() << "the refused delete was not reported";
    } catch (const db::WriteBackError &e) {
        ASSERT_EQ(e.refused().size(), 1);
        EXPECT_EQ(e.refused().first().kind, db::PendingChange::Kind::Delete);
    }

    // Discarded, the row comes back as the view read it; nothing is pending.
    v->discardChange(v->pendingChanges().first().row);
    // Discarding through the row handle of its pending change leaves nothing pending and row 1
    // back in the view.
    EXPECT_FALSE(v->hasPendingChanges());
    EXPECT_TRUE(v->locate(QStringLiteral("ID"), 1));
    // Rows 1, 2 and 3 remain, so the delete never reached the database.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ITEM")).toInt(), 3);
}

TEST_P(SharedTest, TwoWorkstationsAddChildrenToOneParentAndBothAreStored)
{
    // The parent starts with a stamp that neither view writes, so both views read the same
    // ALTERACAO.
    c.executeDirect(QStringLiteral("INSERT INTO PAI (ID, NOME, ALTERACAO) VALUES (1, 'processo', '20261201000000')"));
    Tree a = tree(c);
    Tree b = tree(other);
    a.pai->open();
    b.pai->open();
    // Both take child key 1 before either writes; each post also stamps the parent.
    a.filho->append();
    b.filho->append();
    a.filho->setValue(QStringLiteral("TXT"), QStringLiteral("de A"));
    b.filho->setValue(QStringLiteral("TXT"), QStringLiteral("de B"));
    // A writes child 1 first and stamps the parent.
    a.filho->post();
    // B's child also took key 1, so the collision moves its generated key. The parent row that A
    // has just stamped does not refuse B's own stamp.
    EXPECT_NO_THROW(b.filho->post());
    addChild(*b.filho, QStringLiteral("de B, outro"));
    addChild(*a.filho, QStringLiteral("de A, outro"));
    EXPECT_FALSE(a.pai->hasPendingChanges());
    EXPECT_FALSE(b.pai->hasPendingChanges());
    // Two children from each workstation.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FILHO WHERE PAI = 1")).toInt(), 4);
    // B's first child ends at key 2 because A's key 1 was written first.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM FILHO WHERE TXT = 'de B'")).toInt(), 2);

    // The other's stamps were no user change: B's edit of the parent goes in.
    b.pai->edit();
    b.pai->setValue(QStringLiteral("NOME"), QStringLiteral("de B"));
    EXPECT_NO_THROW(b.pai->post());
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM PAI")).toString(), QStringLiteral("de B"));
    // A real change of the same column by A after that is refused.
    a.pai->edit();
    // A still holds the NOME it read before B's edit, so changing that column is a real conflict.
    a.pai->setValue(QStringLiteral("NOME"), QStringLiteral("de A"));
    EXPECT_THROW(a.pai->post(), db::WriteBackError);
    // The refusal leaves B's value in place.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM PAI")).toString(), QStringLiteral("de B"));
}

TEST_P(SharedTest, ParentKeyChangeCarriesItsCachedChildren)
{
    // The cascade on FILHO's foreign key moves child rows in the database when PAI's key changes.
    c.executeDirect(QStringLiteral("INSERT INTO PAI (ID, NOME) VALUES (1, 'p')"));
    c.executeDirect(QStringLiteral("INSERT INTO FILHO (PAI, ID, TXT) VALUES (1, 1, 'a')"));
    Tree t = tree(c);
    t.pai->open();
    ASSERT_EQ(t.filho->recordCount(), 1);
    t.pai->edit();
    // Only the parent's key is edited, yet the cached child row shows the new key after the post.
    t.pai->setValue(QStringLiteral("ID"), 10);
    t.pai->post();
    EXPECT_EQ(t.filho->value(QStringLiteral("PAI")).toInt(), 10);
    t.filho->edit();
    t.filho->setValue(QStringLiteral("TXT"), QStringLiteral("a2"));
    // The child's write finds its row under PAI 10, where the cascade moved it.
    EXPECT_NO_THROW(t.filho->post());
    EXPECT_EQ(scalar(QStringLiteral("SELECT TXT FROM FILHO WHERE PAI = 10")).toString(), QStringLiteral("a2"));
}

TEST_P(SharedTest, TwoViewsOfOneTableSeeEachOthersWrites)
{
    c.executeDirect(QStringLiteral("INSERT INTO ITEM (ID, COD, NOME) VALUES (1, 1, 'um')"));
    // Two views of ITEM on the same connection, told apart only by name.
    auto a = items(c, QStringLiteral("cdsA"));
    auto b = items(c, QStringLiteral("cdsB"));
    a->open();
    b->open();
    a->edit();
    a->setValue(QStringLiteral("NOME"), QStringLiteral("de A"));
    a->post();
    // B's cached row shows A's write without being read again.
    EXPECT_EQ(b->value(QStringLiteral("NOME")).toString(), QStringLiteral("de A"));
    b->edit();
    b->setValue(QStringLiteral("NOME"), QStringLiteral("de B"));
    // B's copy was updated, so its edit is not taken as a clash with A's.
    EXPECT_NO_THROW(b->post());
    EXPECT_EQ(a->value(QStringLiteral("NOME")).toString(), QStringLiteral("de B"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM ITEM")).toString(), QStringLiteral("de B"));

    a->append();
    a->setValue(QStringLiteral("NOME"), QStringLiteral("novo"));
    a->post();
    // A's new row appears in B as well.
    EXPECT_EQ(b->recordCount(), 2);
    a->first();
    a->remove();
    // A's delete of the first row removes it from B too, leaving 'novo' current.
    EXPECT_EQ(b->recordCount(), 1);
    EXPECT_EQ(b->value(QStringLiteral("NOME")).toString(), QStringLiteral("novo"));
    // The other workstation's view is not this one's: it learns on reading.
    auto theirs = items(other);
    theirs->open();
    // Of the two rows written, row 1 was deleted, leaving only 'novo'.
    EXPECT_EQ(theirs->recordCount(), 1);
}

TEST_P(SharedTest, RowHeldByAnotherWorkstationEndsInTheTimeOutMessage)
{
    c.executeDirect(QStringLiteral("INSERT INTO ITEM (ID, COD, NOME) VALUES (1, 1, 'um')"));
    // One second keeps the wait on the held row short.
    c.setLockTimeoutSeconds(1);
    auto v = items(c);
    v->open();
    // The uncommitted update holds row 1 until this transaction ends.
    db::Transaction holding(other);
    db::Statement st(holding, QStringLiteral("UPDATE ITEM SET NOME = 'deles' WHERE ID = 1"));
    st.execute();
    v->edit();
    // The view changes COD while other's NOME change is never committed. The write waits on the
    // held row and gives up after the timeout.
    v->setValue(QStringLiteral("COD"), 5);
    try {
        v->post();
        FAIL() << "the write did not wait and give up";
    } catch (const db::WriteBackError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Outra estação de trabalho está com este registro")))
            << e.message().toStdString();
    }
    // The rollback frees the row and discards 'deles', so the retried write goes through with COD
    // 5.
    holding.rollback();
    // Once the other lets go, writing again goes through.
    EXPECT_NO_THROW(v->applyUpdates(true));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COD FROM ITEM")).toInt(), 5);
}

TEST_P(SharedTest, OnlyGeneratedKeysAreTakenAgainAndDerivedColumnsFollow)
{
    auto mine = items(c);
    auto theirs = items(other);
    mine->open();
    theirs->open();
    // Without afterPost this view holds its new row, so both views take key 1 before either
    // writes.
    mine->afterPost = nullptr;
    mine->append(); // key 1, as the other's
    mine->setValue(QStringLiteral("NOME"), QStringLiteral("meu"));
    mine->post();
    theirs->append();
    theirs->setValue(QStringLiteral("NOME"), QStringLiteral("deles"));
    // theirs writes ID 1 first.
    theirs->post();
    // Trace: mine's generated key 1 meets theirs, moves to 2, and COD follows it, giving "2/2".
    mine->applyUpdates();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID || '/' || COD FROM ITEM WHERE NOME = 'meu'")).toString(), QStringLiteral("2/2"));

    // A typed code that exists is refused as such and kept as typed.
    mine->append();
    // A typed key is never moved. The write is refused with a message naming the code, and the row
    // keeps ID 1.
    mine->setValue(QStringLiteral("ID"), 1);
    mine->setValue(QStringLiteral("NOME"), QStringLiteral("digitado"));
    try {
        mine->applyUpdates();
        FAIL() << "a typed code was changed or written over";
    } catch (const db::WriteBackError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("O código 1 já está cadastrado em ITEM. Informe outro código."));
    }
    EXPECT_EQ(mine->value(QStringLiteral("ID")).toInt(), 1);
    // The typed row is dropped so it is not tried again below.
    mine->discardChange(mine->currentRow());

    // A repeated value of another unique column is no key collision.
    other.executeDirect(QStringLiteral("UPDATE ITEM SET REF = 'R1' WHERE ID = 1"));
    // The new row takes a generated key. Its REF repeats the value that other has just written on
    // row 1.
    mine->append();
    const int key = mine->value(QStringLiteral("ID")).toInt();
    mine->setValue(QStringLiteral("REF"), QStringLiteral("R1"));
    // The refusal comes from REF's unique constraint. The key is left as generated rather than
    // moved, and nothing is written.
    try {
        mine->applyUpdates();
        FAIL() << "a repeated reference was written";
    } catch (const db::WriteBackError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("REF igual a R1"))) << e.message().toStdString();
    }
    EXPECT_EQ(mine->value(QStringLiteral("ID")).toInt(), key);
    // Only the two rows written at the start remain.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ITEM")).toInt(), 2);
}

TEST_P(SharedTest, CancelledNewParentTakesItsPostedChildrenWithIt)
{
    Tree t = tree(c);
    t.pai->open();
    // The parent stays Inserting, so the child's afterPost does not post it and the child waits
    // among the parent's pending changes.
    t.pai->append();
    t.pai->setValue(QStringLiteral("NOME"), QStringLiteral("cancelado"));
    addChild(*t.filho, QStringLiteral("órfão"));
    EXPECT_TRUE(t.pai->hasPendingChanges());
    // Cancelling the new parent also drops the child posted under it.
    t.pai->cancel();
    EXPECT_FALSE(t.pai->hasPendingChanges());

    // The next parent takes the same key and gets none of those children.
    t.pai->append();
    // Nothing was written, so key 1 is free again.
    EXPECT_EQ(t.pai->value(QStringLiteral("ID")).toInt(), 1);
    t.pai->setValue(QStringLiteral("NOME"), QStringLiteral("outro"));
    EXPECT_EQ(t.filho->recordCount(), 0);
    // Only the parent is written, and FILHO stays empty.
    t.pai->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PAI")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FILHO")).toInt(), 0);
}

TEST_P(SharedTest, ChildNeverLandsUnderAParentTheUserDidNotSee)
{
    // Finds a parent by its NOME, the way the user picks it on screen.
    auto locate = [](CachedView &v, const char *nome) { return v.locate(QStringLiteral("NOME"), QString::fromUtf8(nome)); };
    // What workstation B does while A's screen still shows the parents as read.
    const struct {
        // caso names the case in the failure trace, and carimbo builds both trees with or without
        // ALTERACAO.
        const char *caso;
        bool carimbo;
        const char *paiDeA;   // the parent A adds a child under
        const char *paiAgora; // the row A then picks, after reading again
        std::function<void(Tree &)> mudanca;
    } casos[] = {
        {"usuário excluído, outro com a mesma chave", false, "produto 2", "gerente",
         [&](Tree &b) {
             // Without a stamp, B removes "produto 2" and adds "gerente", which takes the freed
             // key 2. By key alone, the row A saw still looks present.
             ASSERT_TRUE(locate(*b.pai, "produto 2"));
             b.pai->remove();
             b.pai->append(); // takes the freed key 2
             b.pai->setValue(QStringLiteral("NOME"), QStringLiteral("gerente"));
             b.pai->post();
         }},
        {"item excluído e adicionado de novo", true, "produto 2", "novo 2",
         [&](Tree &b) {
             // The same delete and re-add, now with a stamp written on each post.
             ASSERT_TRUE(locate(*b.pai, "produto 2"));
             b.pai->remove();
             b.pai->append();
             b.pai->setValue(QStringLiteral("NOME"), QStringLiteral("novo 2"));
             b.pai->post();
         }},
        {"itens trocados por renumeração", true, "produto 1", "produto 1",
         [&](Tree &b) {
             // Swaps the two parents' keys through 99: 1→99, 2→1, 99→2. This leaves "produto 1" at
             // key 2 and "produto 2" at key 1, and the cascade moves their children.
             for (const auto &[de, para] : {std::pair{1, 99}, std::pair{2, 1}, std::pair{99, 2}}) {
                 ASSERT_TRUE(b.pai->locate(QStringLiteral("ID"), de));
                 b.pai->edit();
                 b.pai->setValue(QStringLiteral("ID"), para);
                 b.pai->post();
             }
         }},
    };
    // Each case starts from the same two parents. Deleting PAI also cascades to FILHO.
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        c.executeDirect(QStringLiteral("DELETE FROM PAI"));
        for (int id : {1, 2})
            c.executeDirect(QStringLiteral("INSERT INTO PAI (ID, NOME, ALTERACAO) VALUES (?, ?, '20261201000000')"),
                            {id, QStringLiteral("produto %1").arg(id)});
        // The trees are built per case and opened before B changes anything, so A's view holds the
        // rows as they were.
        Tree a = tree(c, caso.carimbo);
        Tree b = tree(other, caso.carimbo);
        a.pai->open();
        b.pai->open();
        caso.mudanca(b);
        // B's change keeps two parents, so A's view does not look short of rows.
        ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PAI")).toInt(), 2);

        ASSERT_TRUE(locate(*a.pai, caso.paiDeA));
        try {
            // The child's post posts the parent, which writes the tree. The write finds the parent
            // A saw gone or changed and refuses.
            addChild(*a.filho, QStringLiteral("de A"));
            FAIL() << "a child went under a parent A did not see";
        } catch (const db::WriteBackError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("O registro pai em PAI foi"))) << e.message().toStdString();
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FILHO")).toInt(), 0);
        // The refused child remains as the parent view's single pending change.
        EXPECT_EQ(a.pai->pendingCount(), 1);

        // Read again, the child goes under the row A picks.
        a.pai->discardPendingChanges();
        // The refused change was dropped just before, so this reads B's rows afresh.
        a.pai->refresh();
        ASSERT_TRUE(locate(*a.pai, caso.paiAgora));
        EXPECT_NO_THROW(addChild(*a.filho, QStringLiteral("de A")));
        // The join shows the child under the parent A picked after reading again, matched by name.
        EXPECT_EQ(scalar(QStringLiteral("SELECT p.NOME FROM FILHO f JOIN PAI p ON p.ID = f.PAI")).toString(),
                  QString::fromUtf8(caso.paiAgora));
        // Children are cleared for the next case, and the parents are cleared at the top of the
        // loop.
        c.executeDirect(QStringLiteral("DELETE FROM FILHO"));
    }
}

TEST_P(SharedTest, ParentDeletedElsewhereRefusesItsNewChildInPortugueseAndKeepsTheOtherEdits)
{
    for (int id : {1, 2})
        c.executeDirect(QStringLiteral("INSERT INTO PAI (ID, NOME) VALUES (?, ?)"), {id, QStringLiteral("due %1").arg(id)});
    Tree a = tree(c);
    a.pai->open();
    // In a batch, posts only collect changes, and everything is written at endBatch.
    a.pai->beginBatch();
    ASSERT_TRUE(a.pai->locate(QStringLiteral("ID"), 1));
    // The child is posted under parent 1 and waits in the batch.
    addChild(*a.filho, QStringLiteral("item de A"));
    ASSERT_TRUE(a.pai->locate(QStringLiteral("ID"), 2));
    a.pai->edit();
    a.pai->setValue(QStringLiteral("NOME"), QStringLiteral("due 2 de A"));
    a.pai->post();
    // Parent 1 is deleted elsewhere after A's view read it, while A's child is still unwritten.
    other.executeDirect(QStringLiteral("DELETE FROM PAI WHERE ID = 1"));
    try {
        // Writes the batch. The child and parent 1's stamp are refused, and parent 2's edit is
        // written all the same.
        a.pai->endBatch();
        FAIL() << "the child of a deleted parent was not refused";
    } catch (const db::WriteBackError &e) {
        // The parent's own stamp is refused too, for the same reason.
        const QString texto = db::textoParaUsuario(e);
        EXPECT_TRUE(texto.startsWith(QStringLiteral("O registro pai em PAI foi excluído por outra estação de trabalho; "
                                                    "o registro de FILHO não foi gravado.")))
            << texto.toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FILHO")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM PAI WHERE ID = 2")).toString(), QStringLiteral("due 2 de A"));

    // A refusal of the engine's own reaches the user in Portuguese, its
    // codes and words kept for the event log.
    c.executeDirect(QStringLiteral("INSERT INTO DOC (ID, QTD) VALUES (1, 1)"));
    // The row's QTD of 1 meets the CHECK.
    auto d = docs(c);
    d->open();
    d->edit();
    // -1 breaks QTD >= 0. setValue accepts it, and the engine refuses it at write time.
    d->setValue(QStringLiteral("QTD"), -1);
    try {
        d->post();
        FAIL() << "a value against the table's rule was written";
    } catch (const db::WriteBackError &e) {
        // The engine's error code stays on the exception, here the check-constraint code from
        // ibase.h.
        EXPECT_TRUE(e.hasCode(isc_check_constraint));
        const QString texto = db::textoParaUsuario(e);
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Não foi possível gravar as alterações em DOC: Um valor não atende à "
                                                    "regra CK_DOC_QTD na tabela DOC.")))
            << texto.toStdString();
        // The text ends with a details part that carries the engine's own wording.
        EXPECT_TRUE(texto.contains(QStringLiteral("Detalhes: ")) && texto.contains(QStringLiteral("CK_DOC_QTD on view")))
            << texto.toStdString();
    }
}

TEST_P(SharedTest, MemoChangedOnBothWorkstationsRefusesTheSecondAndANullDateIsStored)
{
    // Both views read the same date and memo.
    c.executeDirect(QStringLiteral("INSERT INTO DOC (ID, DATA, PATH) VALUES (1, '2026-12-01', 'C:\\XML')"));
    auto a = docs(c);
    auto b = docs(other);
    a->open();
    b->open();
    a->edit();
    a->setValue(QStringLiteral("PATH"), QStringLiteral("/srv/xml-a"));
    // A's write changes the memo that B read.
    a->post();
    b->edit();
    b->setValue(QStringLiteral("PATH"), QStringLiteral("/srv/xml-b"));
    try {
        // B's memo change meets A's and is refused rather than written over it.
        b->post();
        FAIL() << "the second memo change was written over the first";
    } catch (const db::WriteBackError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("alterado por outra estação"))) << e.message().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT PATH FROM DOC")).toString(), QStringLiteral("/srv/xml-a"));

    a->edit();
    // An invalid QDate is taken as null.
    a->setValue(QStringLiteral("DATA"), QDate());
    EXPECT_TRUE(a->isNull(QStringLiteral("DATA")));
    a->post();
    // Exactly one row, stored with a NULL date.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE DATA IS NULL")).toInt(), 1);
}

TEST_P(SharedTest, ReKeyedBatchKeepsTheOrderItsRowsWereMadeIn)
{
    auto mine = items(c);
    mine->open();
    // In a batch the three posts only take keys 1, 2 and 3 and wait.
    mine->beginBatch();
    for (const char *nome : {"r1", "r2", "r3"}) {
        mine->append();
        mine->setValue(QStringLiteral("NOME"), QString::fromLatin1(nome));
        mine->post();
    }
    // Another workstation takes the first two of the batch's keys.
    for (int id : {1, 2})
        other.executeDirect(QStringLiteral("INSERT INTO ITEM (ID, COD, NOME) VALUES (?, ?, 'deles')"), {id, id});
    // r1 and r2 meet the other's keys and must move above 2, so r1 is at least 3 and r2 at least
    // 4. To stay last in key order, r3 must then move as well, to at least 5.
    EXPECT_NO_THROW(mine->endBatch());
    QStringList ordem;
    // A read-only transaction on c reads back what was written.
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, QStringLiteral("SELECT NOME, COD - ID FROM ITEM WHERE NOME <> 'deles' ORDER BY ID"));
    st.execute();
    while (st.fetch()) {
        ordem << st.value(0).toString();
        EXPECT_EQ(st.value(1).toInt(), 0); // the derived code followed its key
    }
    // Ordered by ID, the batch's rows keep the order they were made in.
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}));
}
