#pragma once

// A cached table view: the rows of one statement held in memory, a cursor, an
// editing state, a local filter and a log of pending changes that write-back
// sends to the database in one transaction. Views nest: a nested view holds
// the child rows of its master's current row and keeps its pending changes in
// the log of the tree's top-level view.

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
    std::weak_ptr<Row> master;
    QHash<const CachedView *, std::shared_ptr<RowSet>> details;
};
using RowPtr = std::shared_ptr<Row>;

struct RowSet {
    QVector<RowPtr> rows;
};

// A write-back the database refused. The change stays pending.
class WriteBackError : public DbError {
public:
    WriteBackError(const QString &viewName, const QString &message, QList<long> codes = {})
        : DbError(message, std::move(codes)), m_view(viewName) {}
    const QString &viewName() const { return m_view; }
private:
    QString m_view;
};

class CachedView : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Browsing, Editing, Inserting };
    using Handler = std::function<void(CachedView &)>;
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
    void setKeyRule(const QString &keyField, QStringList scopeFields = {});
    bool hasKeyRule() const { return !m_keyField.isEmpty(); }
    // Sets the current row's key by the key rule.
    void assignKey();
    int nextKeyValue() const;

    Handler onNewRecord;
    Handler beforePost;
    Handler afterPost;
    Handler afterDelete;

    // ------------------------------------------------------------ statement
    void setSelectSql(const QString &sql);
    const QString &selectSql() const { return m_selectSql; }
    void setParam(const QString &name, const QVariant &value);
    void clearParams();
    QVariant param(const QString &name) const { return m_params.value(name.toUpper()); }

    // ------------------------------------------------------------ lifecycle
    void open();
    void close(); // discards what was not written back
    void refresh(); // close and open again with the same parameters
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
    void edit();
    void insert(); // before the current row
    void append(); // at the end
    void post();
    void cancel();
    void remove(); // deletes the current row
    bool isModified() const { return m_modified; }

    // ----------------------------------------------------------- write-back
    // Posts this view's edit when changed (cancels it otherwise), then sends
    // the pending changes of the whole tree in one transaction. Throws
    // WriteBackError when the database refuses; the changes stay pending.
    void applyUpdates();
    // Statements the next write-back runs in its own transaction, after the
    // rows and before the commit (e.g. advancing a counter together with the
    // row that uses it). An exception thrown there rolls everything back and
    // leaves the changes pending. Set on the view whose tree is written.
    std::function<void(Transaction &)> duranteGravacao;
    bool hasPendingChanges() const; // of the whole tree
    int pendingCount() const;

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
    std::shared_ptr<RowSet> fetch(const QHash<QString, QVariant> &params);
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
    void writeTree();
    void rekey(const RowPtr &row, const QVector<LogEntry> &log);
    void propagate(const RowPtr &row, const QString &column, const QVariant &value);
    bool hasDeletedMaster(const Row &row) const;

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

    QHash<int, CachedView *> m_lookupSources;
    QHash<int, Calculation> m_calculations;
    mutable QHash<int, QHash<QString, int>> m_lookupIndex; // kept by the source view
    mutable quint64 m_lookupVersion = ~quint64(0);
    quint64 m_version = 0;

    QString m_keyField;
    QStringList m_keyScope;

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
};

} // namespace vestra::db
