/*
 * Exercises CachedView on an embedded temporary database, with a second connection standing for
 * another workstation. It covers filtering, immediate and held write-back, refusals and key
 * collisions, checks before writing, and master-detail trees. It also covers the ViewModel over a
 * view, statements joined to the write-back transaction, views without a table, the prompt about
 * pending changes, and batches with their key counting. The ViewTest fixture creates ITEM, PAI and
 * FILHO and opens both connections. items() builds an ITEM view that writes on each post and
 * delete, and makeTree builds a parent and child pair whose child posts post the parent.
 */
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/db/ViewModel.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;
using db::CachedView;
using db::FieldType;
using db::Filter;

namespace {

// ID alone is given true as the fourth argument, while QTD and OBS take the default size.
QVector<db::FieldDef> itemFields()
{
    return {db::storedField(QStringLiteral("ID"), FieldType::Integer, 0, true),
            db::storedField(QStringLiteral("NOME"), FieldType::Text, 30),
            db::storedField(QStringLiteral("QTD"), FieldType::Integer),
            db::storedField(QStringLiteral("OBS"), FieldType::Memo)};
}

// Opens two connections on one empty temporary database and creates the tables through c. FILHO
// cascades PAI's deletes and key changes.
class ViewTest : public ::testing::Test {
protected:
    // Declared before c and other, so it is built before them and destroyed after them.
    fixtures::TempDatabase temp{fixtures::TempDatabase::Schema::Empty};
    db::Connection c;
    db::Connection other; // a second workstation

    void SetUp() override
    {
        c.open(temp.params());
        other.open(temp.params());
        c.executeDirect(QStringLiteral("CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(30), "
                                       "QTD INTEGER, OBS BLOB SUB_TYPE TEXT)"));
        c.executeDirect(QStringLiteral("CREATE TABLE PAI (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(30), ALT VARCHAR(14))"));
        c.executeDirect(QStringLiteral("CREATE TABLE FILHO (PAI INTEGER NOT NULL, ID INTEGER NOT NULL, TXT VARCHAR(30), "
                                       "PRIMARY KEY (PAI, ID), FOREIGN KEY (PAI) REFERENCES PAI (ID) "
                                       "ON DELETE CASCADE ON UPDATE CASCADE)"));
    }

    // With no scope on the key rule, new keys are counted over the whole ITEM table.
    std::unique_ptr<CachedView> items(db::Connection &conn)
    {
        auto v = std::make_unique<CachedView>(conn, QStringLiteral("cdsItem"), QStringLiteral("ITEM"),
                                              QStringLiteral("select * from ITEM order by ID"), itemFields());
        v->setKeyRule(QStringLiteral("ID"));
        v->onNewRecord = [](CachedView &view) { view.assignKey(); };
        // Writing in afterPost turns a refused row into a WriteBackError thrown from post().
        v->afterPost = [](CachedView &view) {
            if (view.hasPendingChanges())
                view.applyUpdates();
        };
        v->afterDelete = [](CachedView &view) { view.applyUpdates(); };
        return v;
    }

    // Reads through this workstation's connection.
    int count(const QString &sql, const QVariantList &params = {})
    {
        return c.queryValue(sql, params).toInt();
    }

    // QTD defaults to 0. Each call is one post, and so one write while afterPost is set.
    void addItem(CachedView &v, const QString &nome, int qtd = 0)
    {
        v.append();
        v.setValue(QStringLiteral("NOME"), nome);
        v.setValue(QStringLiteral("QTD"), qtd);
        v.post();
    }
};

} // namespace

TEST_F(ViewTest, FiltersCompareLiterallyIgnoringCase)
{
    auto v = items(c);
    v->open();
    for (const char *n : {"D'AGUA-01", "Agua mole", "50% off", "50 pct", "A_B", "AXB"})
        addItem(*v, QString::fromUtf8(n), 7);
    // The six names above hold a quote, % and _, and the last two are wildcards in a LIKE pattern.
    // All six get QTD 7, and "outro" gets 17.
    addItem(*v, QStringLiteral("outro"), 17);

    struct Case {
        Filter filter;
        QStringList expected;
    } cases[] = {
        {Filter::equals(QStringLiteral("NOME"), QStringLiteral("d'agua-01")), {"D'AGUA-01"}},
        {Filter::equals(QStringLiteral("NOME"), QStringLiteral("agua")), {}},
        {Filter::contains(QStringLiteral("NOME"), QStringLiteral("AGUA")), {"D'AGUA-01", "Agua mole"}},
        {Filter::contains(QStringLiteral("NOME"), QStringLiteral("50%")), {"50% off"}},
        {Filter::contains(QStringLiteral("NOME"), QStringLiteral("A_B")), {"A_B"}},
        {Filter::equals(QStringLiteral("QTD"), QStringLiteral("17")), {"outro"}},
        {Filter::contains(QStringLiteral("QTD"), QStringLiteral("7")), {"D'AGUA-01", "Agua mole", "50% off", "50 pct", "A_B", "AXB", "outro"}},
        {Filter::equals(QStringLiteral("NOME"), QStringLiteral("axb")).orElse(Filter::equals(QStringLiteral("NOME"), QStringLiteral("OUTRO"))),
         {"AXB", "outro"}},
    };
    // Trace: contains "50%" keeps "50% off" but not "50 pct", and contains "A_B" skips "AXB".
    // equals "agua" matches nothing because the whole value must match. contains "7" on QTD
    // compares the text, so 17 matches as well as 7.
    for (const Case &k : cases) {
        v->setFilter(k.filter);
        QStringList got;
        // recordCount and the row index both count only the rows the filter lets through.
        for (int i = 0; i < v->recordCount(); ++i)
            got << v->value(i, v->fieldIndex(QStringLiteral("NOME"))).toString();
        EXPECT_EQ(got, k.expected);
    }
    v->clearFilter();
    // All 7 rows are back: the six names and "outro".
    EXPECT_EQ(v->recordCount(), 7);
}

TEST_F(ViewTest, WritesInsertsUpdatesAndDeletesAtOnce)
{
    auto v = items(c);
    v->open();
    // Each add is written by afterPost, so nothing stays pending.
    addItem(*v, QStringLiteral("um"), 1);
    addItem(*v, QStringLiteral("dois"), 2);
    EXPECT_FALSE(v->hasPendingChanges());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 2);
    // The current row is the last one added, which took key 2.
    EXPECT_EQ(v->value(QStringLiteral("ID")).toInt(), 2);

    // locate ignores case, so "UM" finds "um".
    ASSERT_TRUE(v->locate(QStringLiteral("NOME"), QStringLiteral("UM")));
    v->edit();
    v->setValue(QStringLiteral("QTD"), 10);
    // OBS is a memo, and both columns go out in the one post.
    v->setValue(QStringLiteral("OBS"), QStringLiteral("observação longa"));
    v->post();
    EXPECT_EQ(count(QStringLiteral("SELECT QTD FROM ITEM WHERE ID = 1")), 10);
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT OBS FROM ITEM WHERE ID = 1")).toString(), QStringLiteral("observação longa"));

    // The update found its row by the values as read, memo aside.
    v->edit();
    v->setValue(QStringLiteral("NOME"), QStringLiteral("um!"));
    v->post();
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT NOME FROM ITEM WHERE ID = 1")).toString(), QStringLiteral("um!"));

    // remove writes the delete through afterDelete.
    v->remove();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 1);
    // Read again, one row is left.
    v->refresh();
    EXPECT_EQ(v->recordCount(), 1);
}

TEST_F(ViewTest, HeldChangesFindTheirRowsByTheValuesAsRead)
{
    for (int id = 1; id <= 4; ++id)
        c.executeDirect(QStringLiteral("INSERT INTO ITEM (ID, NOME, QTD) VALUES (?, ?, ?)"),
                        {id, QStringLiteral("n%1").arg(id), id});
    auto v = items(c);
    v->afterPost = nullptr; // changes wait for applyUpdates
    v->afterDelete = nullptr;
    v->open();
    // Locates by key, edits one column and posts, which now only records the change.
    auto change = [&](int id, const char *field, const QVariant &value) {
        ASSERT_TRUE(v->locate(QStringLiteral("ID"), id));
        v->edit();
        v->setValue(QString::fromLatin1(field), value);
        v->post();
    };
    change(1, "NOME", QStringLiteral("um")); // two posts of one row
    change(1, "QTD", 10);
    change(2, "NOME", QStringLiteral("x")); // changed and changed back
    change(2, "NOME", QStringLiteral("n2"));
    change(3, "QTD", 30);
    ASSERT_TRUE(v->locate(QStringLiteral("ID"), 3)); // a cancelled edit on top
    v->edit();
    v->setValue(QStringLiteral("NOME"), QStringLiteral("nada"));
    // The cancel drops the NOME edit, so row 3 keeps only its posted QTD change.
    v->cancel();
    change(4, "NOME", QStringLiteral("quatro")); // changed, then deleted
    v->remove();
    // Four pending changes across the four rows touched.
    EXPECT_EQ(v->pendingCount(), 4);
    v->applyUpdates();
    EXPECT_FALSE(v->hasPendingChanges());

    // Returns NOME and QTD as one text, such as "um/10".
    auto row = [&](int id) {
        return c.queryValue(QStringLiteral("SELECT NOME || '/' || QTD FROM ITEM WHERE ID = ?"), {id}).toString();
    };
    EXPECT_EQ(row(1), QStringLiteral("um/10"));
    // Row 2, changed and changed back, still holds its original values.
    EXPECT_EQ(row(2), QStringLiteral("n2/2"));
    // n3, because the cancelled NOME edit never reached the write.
    EXPECT_EQ(row(3), QStringLiteral("n3/30"));
    // Row 4's edit did not outlive its delete.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE ID = 4")), 0);

    // Once written, a row is found by the values written.
    change(1, "NOME", QStringLiteral("uno"));
    change(3, "QTD", 33);
    v->applyUpdates();
    EXPECT_EQ(row(1), QStringLiteral("uno/10"));
    EXPECT_EQ(row(3), QStringLiteral("n3/33"));
}

TEST_F(ViewTest, RefusedWriteBackIsReportedAndStaysPending)
{
    auto v = items(c);
    v->open();
    addItem(*v, QStringLiteral("um"), 1);

    // Another workstation changes another column after we read the row:
    // both changes are kept.
    other.executeDirect(QStringLiteral("UPDATE ITEM SET QTD = 5 WHERE ID = 1"));
    // The other change touched only QTD, a column this edit leaves alone.
    v->edit();
    v->setValue(QStringLiteral("NOME"), QStringLiteral("meu"));
    v->post();
    // "meu/5": this workstation's NOME is written and the other's QTD is kept.
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT NOME || '/' || QTD FROM ITEM WHERE ID = 1")).toString(),
              QStringLiteral("meu/5"));

    // It changes the column we change: ours is refused, not written over theirs.
    other.executeDirect(QStringLiteral("UPDATE ITEM SET NOME = 'deles' WHERE ID = 1"));
    v->edit();
    v->setValue(QStringLiteral("NOME"), QStringLiteral("meu de novo"));
    try {
        // NOME now differs from what the view read, in the very column it writes, so post throws.
        v->post();
        FAIL() << "a lost update was accepted";
    } catch (const db::WriteBackError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("outra estação"))) << e.message().toStdString();
    }
    EXPECT_TRUE(v->hasPendingChanges());
    // The row keeps the reason, which currentRefusal returns.
    EXPECT_TRUE(v->currentRefusal().contains(QStringLiteral("outra estação")));
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT NOME FROM ITEM WHERE ID = 1")).toString(), QStringLiteral("deles"));

    // Reloaded from the database, the row drops our change and shows theirs.
    v->reloadRow(v->currentRow());
    // reloadRow replaced the cached row with the database's, dropping both the pending change and
    // its reason.
    EXPECT_FALSE(v->hasPendingChanges());
    EXPECT_EQ(v->value(QStringLiteral("NOME")).toString(), QStringLiteral("deles"));
    EXPECT_TRUE(v->currentRefusal().isEmpty());

    // Deleting a row someone else removed is refused too.
    other.executeDirect(QStringLiteral("DELETE FROM ITEM"));
    // Every row was deleted elsewhere, so the delete finds nothing and stays pending.
    EXPECT_THROW(v->remove(), db::WriteBackError);
    EXPECT_TRUE(v->hasPendingChanges());
}

TEST_F(ViewTest, KeyCollisionGetsAFreshKeyAndNothingIsLost)
{
    auto mine = items(c);
    auto theirs = items(other);
    mine->open();
    theirs->open();
    // Both take key 1 before either writes; the keys meet.
    mine->afterPost = nullptr;
    // mine holds its new row while theirs writes at once.
    addItem(*mine, QStringLiteral("meu"));
    addItem(*theirs, QStringLiteral("deles"));
    EXPECT_EQ(mine->value(QStringLiteral("ID")).toInt(), 1);
    // Key 1 now exists, so the write moves mine's row to 2 in the view as well as in the table.
    mine->applyUpdates();
    EXPECT_EQ(mine->value(QStringLiteral("ID")).toInt(), 2);
    // Both rows are kept: 'deles' at 1 and 'meu' at 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 2);
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT NOME FROM ITEM WHERE ID = 2")).toString(), QStringLiteral("meu"));
}

TEST_F(ViewTest, RequiredAndOversizedValuesAreRefusedBeforeWriting)
{
    auto v = items(c);
    v->open();
    v->append();
    // 31 characters for a 30-character column, and text for an integer, both throw as the value is
    // set.
    EXPECT_THROW(v->setValue(QStringLiteral("NOME"), QString(31, QLatin1Char('x'))), db::DbError);
    EXPECT_THROW(v->setValue(QStringLiteral("QTD"), QStringLiteral("abc")), db::DbError);
    v->setValue(QStringLiteral("ID"), QVariant());
    // ID was cleared after assignKey set it, and post refuses the null key.
    EXPECT_THROW(v->post(), db::DbError);
    // The failed post leaves the row in insert state. The cancel below then drops it.
    EXPECT_EQ(v->state(), CachedView::State::Inserting);
    v->cancel();
    // Nothing was written or kept.
    EXPECT_EQ(v->recordCount(), 0);
}

namespace {

// filho is declared after pai, so it is destroyed first, while its master still exists.
struct Tree {
    std::unique_ptr<CachedView> pai;
    std::unique_ptr<CachedView> filho;
};

// The child's key is scoped by PAI, and the parent stamps ALT on each post.
Tree makeTree(db::Connection &c)
{
    Tree t;
    t.pai = std::make_unique<CachedView>(
        c, QStringLiteral("cdsPai"), QStringLiteral("PAI"), QStringLiteral("select * from PAI order by ID"),
        QVector<db::FieldDef>{db::storedField(QStringLiteral("ID"), FieldType::Integer, 0, true),
                              db::storedField(QStringLiteral("NOME"), FieldType::Text, 30),
                              db::storedField(QStringLiteral("ALT"), FieldType::Text, 14)});
    t.filho = std::make_unique<CachedView>(
        c, QStringLiteral("cdsPai_Filho"), QStringLiteral("FILHO"),
        QStringLiteral("select * from FILHO where PAI = :ID order by ID"),
        QVector<db::FieldDef>{db::storedField(QStringLiteral("PAI"), FieldType::Integer, 0, true),
                              db::storedField(QStringLiteral("ID"), FieldType::Integer, 0, true),
                              db::storedField(QStringLiteral("TXT"), FieldType::Text, 30)});
    t.filho->setMaster(t.pai.get(), QStringLiteral("sqlFilho"), {{QStringLiteral("PAI"), QStringLiteral("ID")}});
    t.pai->setKeyRule(QStringLiteral("ID"));
    t.pai->onNewRecord = [](CachedView &v) { v.assignKey(); };
    // Every post writes the same fixed stamp, so a parent posted only because a child changed
    // still gets ALT written.
    t.pai->beforePost = [](CachedView &v) { v.setValue(QStringLiteral("ALT"), QStringLiteral("20261213080000")); };
    t.pai->afterPost = [](CachedView &v) {
        if (v.hasPendingChanges())
            v.applyUpdates();
    };
    t.pai->afterDelete = [](CachedView &v) { v.applyUpdates(); };
    t.filho->setKeyRule(QStringLiteral("ID"), {QStringLiteral("PAI")});
    t.filho->onNewRecord = [](CachedView &v) { v.assignKey(); };
    // Unlike the shared tests' tree, this posts the parent even while it is being inserted.
    // Posting a child therefore writes a new parent and its children together.
    t.filho->afterPost = [](CachedView &v) {
        if (v.hasPendingChanges())
            v.master()->post();
    };
    t.filho->afterDelete = [](CachedView &v) { v.applyUpdates(); };
    return t;
}

} // namespace

TEST_F(ViewTest, NestedRowsFollowTheirParentAndAreWrittenWithItsBatch)
{
    c.executeDirect(QStringLiteral("INSERT INTO PAI (ID, NOME) VALUES (1, 'existente')"));
    c.executeDirect(QStringLiteral("INSERT INTO FILHO VALUES (1, 1, 'a')"));
    c.executeDirect(QStringLiteral("INSERT INTO FILHO VALUES (1, 2, 'b')"));
    Tree t = makeTree(c);
    t.pai->open();
    // Opening the parent opens the child on the current parent, parent 1 with its two children.
    EXPECT_TRUE(t.filho->isOpen());
    EXPECT_EQ(t.filho->recordCount(), 2);

    // A new parent and its children, posted child first, go out as one batch
    // with the parent's insert ahead of its children's.
    t.pai->append();
    // A new parent has no children yet.
    EXPECT_EQ(t.filho->recordCount(), 0);
    t.pai->setValue(QStringLiteral("NOME"), QStringLiteral("novo"));
    t.filho->append();
    // The child's PAI comes from the new parent's key, 2, the next after the existing 1.
    EXPECT_EQ(t.filho->value(QStringLiteral("PAI")).toInt(), 2);
    t.filho->setValue(QStringLiteral("TXT"), QStringLiteral("x"));
    t.filho->post(); // posts the parent, whose after-post writes the tree
    EXPECT_FALSE(t.pai->hasPendingChanges());
    // One child under parent 2, and its key is 1 even though parent 1 holds keys 1 and 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FILHO WHERE PAI = 2")), 1);
    // Keys within a parent restart at 1.
    EXPECT_EQ(count(QStringLiteral("SELECT ID FROM FILHO WHERE PAI = 2")), 1);

    // Editing a child puts the parent into editing.
    t.pai->first();
    // Back on parent 1, the child view shows its two children again.
    EXPECT_EQ(t.filho->recordCount(), 2);
    t.filho->edit();
    // With the parent in editing, the child's post posts and stamps the parent.
    EXPECT_EQ(t.pai->state(), CachedView::State::Editing);
    t.filho->setValue(QStringLiteral("TXT"), QStringLiteral("a2"));
    t.filho->post();
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT TXT FROM FILHO WHERE PAI = 1 AND ID = 1")).toString(), QStringLiteral("a2"));
    // The parent's stamp was written together with the child's change.
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT ALT FROM PAI WHERE ID = 1")).toString(), QStringLiteral("20261213080000"));

    // Deleting a parent sends its delete only; the cascade takes the children.
    t.pai->remove();
    // Only the parent's delete was sent, and the table's cascade removed its children.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAI WHERE ID = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FILHO WHERE PAI = 1")), 0);
    // With parent 1 gone, the current parent is 2, and the view shows its one child.
    EXPECT_EQ(t.filho->recordCount(), 1); // now following parent 2
}

TEST_F(ViewTest, ModelShowsAndEditsTheView)
{
    auto v = items(c);
    v->open();
    addItem(*v, QStringLiteral("um"), 1);
    // The model reads the view's rows directly.
    db::ViewModel model(*v);
    ASSERT_EQ(model.rowCount(), 1);
    const int nome = model.columnOf(QStringLiteral("NOME"));
    EXPECT_EQ(model.data(model.index(0, nome)).toString(), QStringLiteral("um"));
    // setData edits the view and leaves the post to the caller.
    EXPECT_TRUE(model.setData(model.index(0, nome), QStringLiteral("uno")));
    EXPECT_EQ(v->state(), CachedView::State::Editing);
    v->post();
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT NOME FROM ITEM WHERE ID = 1")).toString(), QStringLiteral("uno"));
    addItem(*v, QStringLiteral("dois"), 2);
    // The model's row count follows rows added to the view.
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(ViewTest, StatementsRunInTheWriteBackTransactionOrRollItBack)
{
    c.executeDirect(QStringLiteral("CREATE TABLE CONTADOR (N INTEGER)"));
    c.executeDirect(QStringLiteral("INSERT INTO CONTADOR VALUES (41)"));
    auto v = items(c);
    v->open();
    // Advances the counter only from the expected value. Finding no such row throws.
    auto avancar = [](db::Transaction &tx, int de) {
        db::Statement st(tx, QStringLiteral("UPDATE CONTADOR SET N = N + 1 WHERE N = ?"));
        st.bindAll({de});
        st.execute();
        if (st.rowsAffected() == 0)
            throw std::runtime_error("contador mudou");
    };

    // The extra statement fails: the row is not written either, and stays pending.
    v->duranteGravacao = [&](db::Transaction &tx) { avancar(tx, 40); };
    v->append();
    v->setValue(QStringLiteral("NOME"), QStringLiteral("um"));
    // The hook's own exception comes out of post, and the row's write is rolled back with it.
    EXPECT_THROW(v->post(), std::runtime_error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 0);
    EXPECT_TRUE(v->hasPendingChanges());
    // The row exists only in the view.
    EXPECT_FALSE(v->currentInDatabase());

    // It succeeds: row and counter are committed together.
    v->duranteGravacao = [&](db::Transaction &tx) { avancar(tx, 41); };
    v->applyUpdates();
    // Cleared so that later writes do not run it again.
    v->duranteGravacao = {};
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT N FROM CONTADOR")), 42);
    EXPECT_TRUE(v->currentInDatabase());
}

TEST_F(ViewTest, ViewWithoutATableRefusesEditing)
{
    c.executeDirect(QStringLiteral("INSERT INTO ITEM (ID, NOME) VALUES (1, 'um')"));
    // An empty table name leaves the view with no table to write to.
    CachedView busca(c, QStringLiteral("cdsPesquisa"), QString(), QStringLiteral("select ID, NOME from ITEM"),
                     {db::storedField(QStringLiteral("ID"), FieldType::Integer), db::storedField(QStringLiteral("NOME"), FieldType::Text, 30)});
    busca.open();
    EXPECT_TRUE(busca.isReadOnly());
    EXPECT_THROW(busca.edit(), db::DbError);
    EXPECT_THROW(busca.append(), db::DbError);
    EXPECT_THROW(busca.remove(), db::DbError);
    // The refused calls leave the view browsing with nothing pending.
    EXPECT_EQ(busca.state(), CachedView::State::Browsing);
    EXPECT_FALSE(busca.hasPendingChanges());
}

TEST_F(ViewTest, ClosingOrReadingAgainAsksWhatToDoWithPendingChanges)
{
    auto v = items(c);
    v->afterPost = nullptr; // changes wait
    v->open();
    QList<CachedView::PendingAction> answers;
    int asked = 0;
    // Called with the pending changes. Each call takes the next queued answer, and asked counts
    // the calls.
    v->setPendingPrompt([&](CachedView &, const QList<db::PendingChange> &changes) {
        ++asked;
        EXPECT_EQ(changes.size(), 1);
        return answers.takeFirst();
    });
    addItem(*v, QStringLiteral("um"));

    answers = {CachedView::PendingAction::Stay};
    // Stay keeps the view open with its change, and close returns false.
    EXPECT_FALSE(v->close());
    EXPECT_TRUE(v->isOpen());
    EXPECT_TRUE(v->hasPendingChanges());

    answers = {CachedView::PendingAction::Discard};
    // Discard drops the pending row before reading again, so neither the view nor the table has
    // it.
    EXPECT_TRUE(v->refresh());
    EXPECT_EQ(v->recordCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 0);

    addItem(*v, QStringLiteral("dois"));
    answers = {CachedView::PendingAction::Write};
    // Write writes the pending row first, and open then reads it back.
    EXPECT_TRUE(v->open());
    EXPECT_EQ(v->recordCount(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 1);
    // Three prompts, one for each call made with a change pending.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(v->close()); // nothing pending: nothing asked
    EXPECT_EQ(asked, 3);
}

TEST_F(ViewTest, BatchWritesOnceAtTheEndAndReportsEachRefusedRow)
{
    c.executeDirect(QStringLiteral("INSERT INTO ITEM (ID, NOME) VALUES (1, 'existente')"));
    auto v = items(c);
    v->open();
    // From here on, posts only collect changes, and nothing is written until endBatch.
    v->beginBatch();
    // The generated keys are 2, 3 and 4, after the existing row 1.
    for (const char *n : {"a", "b", "c"})
        addItem(*v, QString::fromLatin1(n));
    v->append();
    // The typed key repeats row 1's key.
    v->setValue(QStringLiteral("ID"), 1); // typed, and taken
    v->setValue(QStringLiteral("NOME"), QStringLiteral("repetido"));
    v->post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 1);
    // The three new rows and the typed one.
    EXPECT_EQ(v->pendingCount(), 4);
    try {
        v->endBatch();
        FAIL() << "the refused row was not reported";
    } catch (const db::WriteBackError &e) {
        ASSERT_EQ(e.refused().size(), 1);
        // The refused change points at its row, which rowValue reads.
        EXPECT_EQ(v->rowValue(*e.refused().first().row, v->fieldIndex(QStringLiteral("NOME"))).toString(), QStringLiteral("repetido"));
    }
    // The three generated rows went in despite the refusal: 1 + 3 = 4.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 4);
    // Only the typed row is left pending.
    EXPECT_EQ(v->pendingCount(), 1);
    // The batch has ended even though endBatch threw.
    EXPECT_FALSE(v->inBatch());
}

TEST_F(ViewTest, ChildTablesOfATreeAreReadOnceForTheTopLevelRow)
{
    // Three children under parent 1, each with two grandchildren.
    c.executeDirect(QStringLiteral("CREATE TABLE NETO (PAI INTEGER NOT NULL, FILHO INTEGER NOT NULL, ID INTEGER NOT NULL, "
                                   "TXT VARCHAR(30), PRIMARY KEY (PAI, FILHO, ID))"));
    c.executeDirect(QStringLiteral("INSERT INTO PAI (ID, NOME) VALUES (1, 'p')"));
    for (int f = 1; f <= 3; ++f) {
        c.executeDirect(QStringLiteral("INSERT INTO FILHO (PAI, ID, TXT) VALUES (1, ?, ?)"), {f, QStringLiteral("f%1").arg(f)});
        for (int n = 1; n <= 2; ++n)
            c.executeDirect(QStringLiteral("INSERT INTO NETO (PAI, FILHO, ID, TXT) VALUES (1, ?, ?, ?)"),
                            {f, n, QStringLiteral("n%1.%2").arg(f).arg(n)});
    }
    Tree t = makeTree(c);
    CachedView neto(c, QStringLiteral("cdsPai_Filho_Neto"), QStringLiteral("NETO"),
                    QStringLiteral("select * from NETO where PAI = :PAI and FILHO = :ID order by ID"),
                    {db::storedField(QStringLiteral("PAI"), FieldType::Integer), db::storedField(QStringLiteral("FILHO"), FieldType::Integer),
                     db::storedField(QStringLiteral("ID"), FieldType::Integer), db::storedField(QStringLiteral("TXT"), FieldType::Text, 30)});
    // A grandchild follows its child by both PAI and the child's ID.
    neto.setMaster(t.filho.get(), QStringLiteral("sqlNeto"), {{QStringLiteral("PAI"), QStringLiteral("PAI")}, {QStringLiteral("FILHO"), QStringLiteral("ID")}});
    // These queries bind only the top-level :ID, so each reads every row under the parent in one
    // go.
    t.filho->setTreeSql(QStringLiteral("select * from FILHO where PAI = :ID order by ID"));
    neto.setTreeSql(QStringLiteral("select * from NETO where PAI = :ID order by FILHO, ID"));
    t.pai->open();

    // Everything under the process was read when it was first shown: rows
    // deleted afterwards are still there for every child.
    c.executeDirect(QStringLiteral("DELETE FROM NETO"));
    ASSERT_EQ(t.filho->recordCount(), 3);
    QStringList lidos;
    for (int f = 0; f < 3; ++f) {
        // Switching the current child picks its grandchildren from what was read at open.
        t.filho->setCurrentIndex(f);
        for (int n = 0; n < neto.recordCount(); ++n)
            lidos << neto.value(n, neto.fieldIndex(QStringLiteral("TXT"))).toString();
    }
    EXPECT_EQ(lidos, (QStringList{"n1.1", "n1.2", "n2.1", "n2.2", "n3.1", "n3.2"}));
    // A new child row under a read child goes where it belongs.
    t.filho->setCurrentIndex(1);
    neto.append();
    // Index 1 is the child with ID 2, so the new grandchild takes FILHO 2.
    EXPECT_EQ(neto.value(QStringLiteral("FILHO")).toInt(), 2);
    // Cancelled, so nothing is kept.
    neto.cancel();
}

TEST_F(ViewTest, ModelShowsWhyARowWasRefused)
{
    auto v = items(c);
    v->open();
    addItem(*v, QStringLiteral("um"));
    db::ViewModel model(*v);
    const QModelIndex nome = model.index(0, model.columnOf(QStringLiteral("NOME")));
    // No tooltip while nothing is refused.
    EXPECT_FALSE(model.data(nome, Qt::ToolTipRole).isValid());
    other.executeDirect(QStringLiteral("UPDATE ITEM SET NOME = 'deles'"));
    v->edit();
    v->setValue(QStringLiteral("NOME"), QStringLiteral("meu"));
    // The other workstation changed NOME, so the post is refused.
    EXPECT_THROW(v->post(), db::WriteBackError);
    // The model gives the refusal's reason as the refused row's tooltip.
    EXPECT_TRUE(model.data(nome, Qt::ToolTipRole).toString().contains(QStringLiteral("outra estação")));
}

// Inside a batch the key rule remembers the next key of each scope; every
// way a pending row's key comes or goes must still be counted.
TEST_F(ViewTest, BatchKeysPassTypedEditedAndForeignKeysAndFreeDroppedOnes)
{
    auto v = items(c);
    v->open();
    v->beginBatch();
    auto id = [&] { return v->value(QStringLiteral("ID")).toInt(); };
    addItem(*v, QStringLiteral("a"));
    addItem(*v, QStringLiteral("b"));
    // a and b take keys 1 and 2.
    EXPECT_EQ(id(), 2);
    // A key typed over the generated one, above it.
    v->append();
    v->setValue(QStringLiteral("ID"), 10);
    v->setValue(QStringLiteral("NOME"), QStringLiteral("digitado"));
    v->post();
    addItem(*v, QStringLiteral("c"));
    // The count moves past the typed 10, so c takes 11.
    EXPECT_EQ(id(), 11);
    // A pending row's key edited in place, upwards.
    ASSERT_TRUE(v->locate(QStringLiteral("NOME"), QStringLiteral("b")));
    v->edit();
    v->setValue(QStringLiteral("ID"), 20);
    v->post();
    addItem(*v, QStringLiteral("d"));
    // b, edited from 2 to 20, raises the count, so d takes 21.
    EXPECT_EQ(id(), 21);
    // A dropped pending row gives its key back, as outside a batch.
    v->remove();
    addItem(*v, QStringLiteral("e"));
    // d's key 21 came back when d was removed, so e takes it.
    EXPECT_EQ(id(), 21);
    // Another workstation takes the next key meanwhile: the generated key
    // meets it at the write-back and moves on; the typed one stays.
    other.executeDirect(QStringLiteral("INSERT INTO ITEM (ID, NOME) VALUES (22, 'deles')"));
    // The batch's count does not know of 22, so f takes it and meets the other's row at endBatch.
    addItem(*v, QStringLiteral("f"));
    v->endBatch();
    EXPECT_FALSE(v->hasPendingChanges());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEM")), 7);
    // Trace: a 1, typed 10, c 11, b 20, e 21, the other's 22, and f moved to 23.
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM ITEM ORDER BY ID)")).toString(),
              QStringLiteral("1,10,11,20,21,22,23"));
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT NOME FROM ITEM WHERE ID = 23")).toString(), QStringLiteral("f"));

    // The next batch asks the database again.
    v->beginBatch();
    addItem(*v, QStringLiteral("g"));
    // A new batch reads the table, whose highest key is 23.
    EXPECT_EQ(id(), 24);
    v->endBatch();
}

// Two views of one table in one tree count each other's pending rows, per
// parent, whichever asks first.
TEST_F(ViewTest, BatchKeysOfTwoViewsOfOneTableNeverMeet)
{
    // Parent 1 has one child and parent 2 has none.
    c.executeDirect(QStringLiteral("INSERT INTO PAI (ID, NOME) VALUES (1, 'um')"));
    c.executeDirect(QStringLiteral("INSERT INTO PAI (ID, NOME) VALUES (2, 'dois')"));
    c.executeDirect(QStringLiteral("INSERT INTO FILHO VALUES (1, 1, 'a')"));
    Tree t = makeTree(c);
    // A second view of FILHO under the same parent, with its own name and the same key scope.
    CachedView outra(c, QStringLiteral("cdsPai_Filho2"), QStringLiteral("FILHO"),
                     QStringLiteral("select * from FILHO where PAI = :ID order by ID"),
                     QVector<db::FieldDef>{db::storedField(QStringLiteral("PAI"), FieldType::Integer, 0, true),
                                           db::storedField(QStringLiteral("ID"), FieldType::Integer, 0, true),
                                           db::storedField(QStringLiteral("TXT"), FieldType::Text, 30)});
    outra.setMaster(t.pai.get(), QStringLiteral("sqlFilho2"), {{QStringLiteral("PAI"), QStringLiteral("ID")}});
    outra.setKeyRule(QStringLiteral("ID"), {QStringLiteral("PAI")});
    // outra has no afterPost, so its rows wait for the parent's endBatch.
    outra.onNewRecord = [](CachedView &v) { v.assignKey(); };
    t.pai->open();
    t.pai->beginBatch();
    auto add = [](CachedView &v, const char *txt) {
        v.append();
        v.setValue(QStringLiteral("TXT"), QString::fromLatin1(txt));
        v.post();
        return v.value(QStringLiteral("ID")).toInt();
    };
    // Trace under parent 1: existing 1, then b 2, c 3, d 4 and e 5. The two views alternate
    // without repeating a key.
    EXPECT_EQ(add(*t.filho, "b"), 2);
    EXPECT_EQ(add(outra, "c"), 3);
    EXPECT_EQ(add(*t.filho, "d"), 4);
    EXPECT_EQ(add(outra, "e"), 5);
    t.pai->next(); // parent 2: its own count
    // Parent 2 starts its own count at 1, taken by whichever view asks first.
    EXPECT_EQ(add(outra, "f"), 1);
    EXPECT_EQ(add(*t.filho, "g"), 2);
    t.pai->endBatch();
    EXPECT_FALSE(t.pai->hasPendingChanges());
    // Five rows under parent 1, outra's included, so the parent's endBatch also wrote the second
    // view's rows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FILHO WHERE PAI = 1")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FILHO WHERE PAI = 2")), 2);
}
