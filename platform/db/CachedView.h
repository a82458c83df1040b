#pragma once

// A cached table view: the rows of one statement held in memory, a cursor, an
// editing state, a local filter and a log of pending changes that write-back
// sends to the database. Views nest: a nested view holds the child rows of its
// master's current row and keeps its pending changes in the log of the tree's
// top-level view.
//
// Write-back finds a row by its primary key plus a version: the table's
// ALTERACAO column when the view has one, else the columns changed, as read.
// Rows are written one by one in one transaction, parents first; a row the
// database refuses stays pending with its reason while the others are saved.

#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Filter.h"
#include "platform/db/KeyRule.h"
#include "platform/db/NamedParameters.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace vestra::db {

class Connection;
class CachedView;
struct RowSet;

struct Row {
    QVector<QVariant> values;   // one slot per field; only stored fields hold data
    // The values as read from the database, kept at the row's first change
    // until it is written back; empty while the row is unchanged, when the
    // values themselves are the values as read.
    QVector<QVariant> original;
    bool inDatabase = false;
    bool deleted = false;
    bool logged = false; // has an entry in the tree's change log
    bool dropped = false; // cancelled or discarded: never written
    bool treeLoaded = false; // a top-level row whose subtree was read at once
    // Why the database refused the row's last write-back; empty otherwise.
    // Cleared when the row is posted again.
    QString refusal;
    // The key the key rule gave the row; a typed key differs from it.
    QVariant generatedKey;
    std::weak_ptr<Row> master;
    QHash<const CachedView *, std::shared_ptr<RowSet>> details;
};
using RowPtr = std::shared_ptr<Row>;

struct RowSet {
    QVector<RowPtr> rows;
};

// The handlers of one event of a view, run in the order they were added, so
// that each rule adds its own step instead of wrapping the one before it.
// Assigning a single handler replaces the list (nullptr empties it).
class Handlers {
public:
    using Handler = std::function<void(CachedView &)>;

    void add(Handler handler)
    {
        if (handler)
            m_handlers.push_back(std::move(handler));
    }
    Handlers &operator=(Handler handler)
    {
        m_handlers.clear();
        add(std::move(handler));
        return *this;
    }
    void clear() { m_handlers.clear(); }
    bool isEmpty() const { return m_handlers.empty(); }
    explicit operator bool() const { return !m_handlers.empty(); }
    // A handler added while the list runs runs too, after the others.
    void operator()(CachedView &view) const
    {
        for (std::size_t i = 0; i < m_handlers.size(); ++i)
            m_handlers[i](view);
    }

private:
    std::vector<Handler> m_handlers;
};

// A change waiting to be written back.
struct PendingChange {
    enum class Kind { Insert, Update, Delete };
    CachedView *view = nullptr;
    RowPtr row;
    Kind kind = Kind::Update;
    QString reason; // why it was refused; empty when not tried or not refused
};

// A write-back the database refused, in whole or for some rows. Refused rows
// stay pending with their reasons; the message holds every reason.
class WriteBackError : public DbError {
public:
    WriteBackError(const QString &viewName, const QString &message, QList<long> codes = {},
                   QList<PendingChange> refused = {}, QString engineText = {})
        : DbError(message, std::move(codes)), m_view(viewName), m_refused(std::move(refused)),
          m_engineText(std::move(engineText)) {}
    const QString &viewName() const { return m_view; }
    const QList<PendingChange> &refused() const { return m_refused; }
    // The engine's own words for the refusals it made (message() holds them
    // in Portuguese); empty when the write-back itself found the conflict.
    const QString &engineText() const { return m_engineText; }
private:
    QString m_view;
    QList<PendingChange> m_refused;
    QString m_engineText;
};

class CachedView : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Browsing, Editing, Inserting };
    // What to do with pending changes before close(), refresh() or a reopen.
    enum class PendingAction { Write, Discard, Stay };
    using PendingPrompt = std::function<PendingAction(CachedView &view, const QList<PendingChange> &changes)>;
    using Handler = Handlers::Handler;
    using Calculation = std::function<QVariant(const CachedView &, const Row &)>;

    // table may be empty for a read-only view over a statement.
    CachedView(Connection &connection, QString name, QString table, QString selectSql,
               QVector<FieldDef> fields, QObject *parent = nullptr);
    ~CachedView() override;

    const QString &name() const { return m_name; }
    const QString &table() const { return m_table; }
    Connection &connection() const { return m_connection; }

    // ------------------------------------------------------------ structure
    const QVector<FieldDef> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString &name) const; // -1 when unknown
    const FieldDef &field(const QString &name) const;

    // Nests this view in master under master's nested field masterField. link
    // pairs (child column, master column) say which columns repeat the
    // master's; the statement's parameters are read from the master row's
    // columns of the same names.
    void setMaster(CachedView *master, const QString &masterField, QList<QPair<QString, QString>> link);
    CachedView *master() const { return m_master; }
    CachedView *root();
    const QList<CachedView *> &details() const { return m_details; }

    void setLookupSource(const QString &field, CachedView *source);
    void setCalculation(const QString &field, Calculation calc);

    // The key rule of the table: keyField is the highest stored value plus
    // one, within the rows sharing scopeFields' values when any are given.
    // derivedFields hold the key's value too and follow it when the row is
    // given a fresh key.
    void setKeyRule(const QString &keyField, QStringList scopeFields = {}, QStringList derivedFields = {});
    bool hasKeyRule() const { return !m_keyField.isEmpty(); }
    const QString &keyField() const { return m_keyField; }
    // Sets the current row's key (and its derived fields) by the key rule. A
    // key set so is taken again when another workstation wrote it first; a
    // key typed over it is the user's and is never changed.
    void assignKey();
    int nextKeyValue() const;

    // Run on these events, each list in order: a new row (inserted or
    // appended, before anything is typed), before and after a post, after a
    // delete.
    Handlers onNewRecord;
    Handlers beforePost;
    Handlers afterPost;
    Handlers afterDelete;

    // The column compared on update and delete to tell that nobody changed
    // the row since it was read; "ALTERACAO" when the view has it. Empty:
    // the changed columns as read are compared instead.
    void setVersionField(const QString &field);
    const QString &versionField() const { return m_versionField; }

    // ------------------------------------------------------------ statement
    void setSelectSql(const QString &sql);
    // For a nested view: the statement that reads this table's rows of a
    // whole tree at once, its parameters named after columns of the
    // top-level row. The rows go to their master rows by the link columns,
    // in the statement's order. Without it, rows are read per master row.
    void setTreeSql(const QString &sql);
    const QString &selectSql() const { return m_selectSql; }
    void setParam(const QString &name, const QVariant &value);
    void clearParams();
    QVariant param(const QString &name) const { return m_params.value(name.toUpper()); }

    // ------------------------------------------------------------ lifecycle
    // With pending changes, open() of an open view, close() and refresh()
    // first ask the pending prompt: write them (a refusal throws
    // WriteBackError and the view stays as it is), discard them, or stay
    // (the call does nothing and returns false). Without a prompt they are
    // written.
    bool open();
    bool close();
    bool refresh(); // close and open again with the same parameters
    void setPendingPrompt(PendingPrompt prompt) { m_pendingPrompt = std::move(prompt); }
    bool isOpen() const { return m_state != State::Closed; }
    State state() const { return m_state; }

    // --------------------------------------------------------------- cursor
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.isEmpty(); }
    int currentIndex() const { return m_cursor; }
    void setCurrentIndex(int index);
    void first();
    void last();
    bool next(); // false at the end
    bool prior();
    bool locate(const QString &field, const QVariant &value); // whole value, ignoring case

    // --------------------------------------------------------------- filter
    void setFilter(const Filter &filter); // applies at once
    void clearFilter();
    const Filter &filter() const { return m_filter; }

    // ----------------------------------------------------------------- data
    QVariant value(const QString &field) const;        // current row
    QVariant value(int row, int fieldIndex) const;     // visible row
    bool isNull(const QString &field) const;
    QString text(const QString &field) const;          // value as text, empty for null
    void setValue(const QString &field, const QVariant &value);
    RowPtr currentRow() const;
    // False for a new row not yet written to the database.
    bool currentInDatabase() const;
    RowPtr rowAt(int row) const;
    // Every row held (the filter ignored) of the current row set.
    const QVector<RowPtr> &allRows() const;
    QVariant rowValue(const Row &row, int fieldIndex) const;

    // -------------------------------------------------------------- editing
    // A view without a table is read-only: editing, inserting and deleting
    // throw DbError.
    bool isReadOnly() const { return m_table.isEmpty(); }
    void edit();
    void insert(); // before the current row
    void append(); // at the end
    void post();
    void cancel();
    void remove(); // deletes the current row
    bool isModified() const { return m_modified; }

    // ----------------------------------------------------------- write-back
    // Posts this view's edit when changed (cancels it otherwise), then sends
    // the pending changes of the whole tree in one transaction, row by row,
    // parents first. Rows the database refuses stay pending with their
    // reasons and WriteBackError reports them; the other rows are saved. A
    // row refused before and not posted since is not sent again (its reason
    // stands) unless retryRefused is set.
    void applyUpdates(bool retryRefused = false);
    // Statements the next write-back runs in its own transaction, after the
    // rows and before the commit (e.g. advancing a counter together with the
    // row that uses it). While it is set the write-back is all or nothing: a
    // refused row or an exception thrown there rolls everything back and
    // leaves the changes pending. Set on the view whose tree is written.
    std::function<void(Transaction &)> duranteGravacao;
    bool hasPendingChanges() const; // of the whole tree
    int pendingCount() const;
    // The pending changes of the whole tree, each with its refusal reason.
    QList<PendingChange> pendingChanges() const;
    // Why the write-back of a visible row was refused; empty when it was not.
    QString refusalReason(int row) const;
    QString currentRefusal() const { return refusalReason(m_cursor); }
    // Drops the pending change of a row (and of the rows under it): an
    // update gets its values as read back, a new row leaves the view, a
    // deleted row comes back.
    void discardChange(const RowPtr &row);
    void discardPendingChanges(); // of the whole tree
    // Drops the pending change of a row and reads it again from the
    // database; a row that is no longer there leaves the view.
    void reloadRow(const RowPtr &row);

    // Bulk work: between beginBatch() and endBatch() the tree's write-backs
    // wait, and endBatch() sends them all in one transaction (refused rows
    // are reported as by applyUpdates()).
    void beginBatch();
    void endBatch();
    bool inBatch() const;

signals:
    void reset();                  // rows, filter or row set changed
    void rowChanged(int row);      // values of a visible row changed
    void currentChanged(int row);
    void stateChanged();

private:
    struct LogEntry {
        CachedView *view;
        RowPtr row;
    };

    void requireOpen() const;
    void requireEditing(const char *what) const;
    void requireWritable() const;
    std::shared_ptr<RowSet> fetch(const QHash<QString, QVariant> &params);
    std::shared_ptr<RowSet> fetchWith(Transaction &tx, const NamedStatement &stmt,
                                      const QHash<QString, QVariant> &params);
    bool resolvePending();
    bool loadTree(const RowPtr &rootRow);
    void dropLogged(const RowPtr &row);
    void removeFromSet(const RowPtr &row);
    void restoreDeleted(const RowPtr &row);
    RowPtr readRow(Transaction &tx, const Row &row);
    QStringList keyColumns();
    void syncSiblings(const RowPtr &row, bool deleted, bool inserted, const QVector<QVariant> &keyAsRead);
    void afterRowsChanged(const RowPtr &current);
    void setRowSet(std::shared_ptr<RowSet> rows);
    void rebuildVisible();
    bool rowMatches(const Row &row) const;
    void syncDetails();
    void followMaster();
    std::shared_ptr<RowSet> detailRowsOf(const RowPtr &masterRow);
    void ensureMasterEditing();
    void checkBrowse(); // posts a pending edit before the cursor moves
    void newRow(bool atEnd);
    void logChange(const RowPtr &row);
    void emitReset();
    int depth() const;
    QVariant coerce(const FieldDef &f, const QVariant &value) const;
    QVariant lookupValue(const Row &row, int fieldIndex) const;
    KeyScope scopeOf(const Row &row) const;
    // The key memo of a batch (top-level views only): per table, per key
    // rule (key column and scope columns), the next key of each scope, by
    // the scope's values.
    struct KeyMemo {
        QString keyField;
        QStringList scope;
        QHash<QString, int> next;
    };
    bool scopeKey(const Row &row, const QStringList &scope, QString &key) const;
    KeyMemo &keyMemo(const QString &table, const QString &keyField, const QStringList &scope);
    void noteNewKey(const CachedView &view, const Row &row);
    void forgetKeys(const QString &table = {});
    void forgetKeysOf(const CachedView &view, int field);
    // Sends the tree's log (top-level views only); see WriteBack.
    void writeTree(bool reportAll);
    friend class WriteBack;

    Connection &m_connection;
    QString m_name;
    QString m_table;
    QString m_selectSql;
    NamedStatement m_parsed;
    QVector<FieldDef> m_fields;
    QHash<QString, int> m_fieldIndex;
    QVector<int> m_storedFields;
    QHash<QString, QVariant> m_params;

    CachedView *m_master = nullptr;
    QString m_masterField;
    QList<QPair<QString, QString>> m_link;
    QList<CachedView *> m_details;

    struct Lookup {
        CachedView *source;
        int keyField;     // this view's column holding the key
        int sourceKey;    // the source's key column
        int sourceResult; // the source's column shown
    };
    QHash<int, Lookup> m_lookups; // by looked-up field
    QHash<int, Calculation> m_calculations;
    mutable QHash<int, QHash<QString, int>> m_lookupIndex; // kept by the source view
    mutable quint64 m_lookupVersion = ~quint64(0);
    quint64 m_version = 0;

    QString m_keyField;
    QStringList m_keyScope;
    QStringList m_derivedKeyFields;
    QString m_versionField;
    NamedStatement m_treeSql;
    PendingPrompt m_pendingPrompt;

    std::shared_ptr<RowSet> m_rows;
    QVector<int> m_visible;
    int m_cursor = -1;
    State m_state = State::Closed;
    Filter m_filter;

    RowPtr m_editRow;
    QVector<QVariant> m_backup;
    bool m_modified = false;

    QVector<LogEntry> m_log; // top-level views only
    bool m_writing = false;
    int m_batch = 0; // top-level views only
    QHash<QString, QVector<KeyMemo>> m_keyMemo; // by table; top-level views, inside a batch only
};

} // namespace vestra::db
