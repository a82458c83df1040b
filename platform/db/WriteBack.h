#pragma once

// The write-back of one view tree: its pending changes sent to the database
// in one transaction, row by row, in short steps:
//
//   1. order the log (deletes first, deepest first; then masters before their
//      details, the log's order within each level);
//   2. per row, build its statement and its guard (the key, plus the version
//      or the changed columns as read);
//   3. write the row, taking a fresh key or a newer stamp and trying again
//      where that is all that stood in the way;
//   4. commit, or roll back and undo what the rows' writing changed in memory;
//   5. bring the log and the other views of the same tables up to date;
//   6. report the rows the database refused.
//
// A refused row stays pending with its reason; the others are saved, unless
// the tree's duranteGravacao makes the write-back all or nothing.
//
// A new row goes in only under the parent row it was made under: a parent
// read earlier is read again in the transaction and must still hold its
// version (its stamp, else every column). Keys freed by deletes are handed
// out again and renumbering moves keys between rows, so a key alone does not
// name the row the user saw. A memo, which no guard can compare, is compared
// in memory against the row as it stands when the table has no stamp.

#include "platform/db/CachedView.h"

#include <QHash>
#include <QSet>
#include <QVector>

namespace vestra::db {

class WriteBack {
public:
    // reportAll: report every row left pending, not only the new refusals.
    WriteBack(CachedView &top, bool reportAll);
    void run();

private:
    using LogEntry = CachedView::LogEntry;

    // A column value changed in memory while the rows were written (a key
    // the database's cascade carried), put back when the transaction is not
    // committed.
    struct Undo {
        CachedView *view;
        RowPtr row;
        int field;
        QVariant value;
        QVariant original;
    };

    // One row to write, with what its guard needs.
    struct RowWrite {
        const LogEntry &entry;
        CachedView &view;
        Row &row;
        QStringList key;
        int versionIdx = -1;
        QVector<int> changed;  // stored fields changed since read (updates)
        bool stampOnly = false; // only the stamp changed: the program's own, unguarded
        QVariant versionAsRead;
        QVector<int> memos; // memo columns compared in memory (the guard cannot hold them)
    };

    struct RowStatement {
        QString sql;
        QVariantList params;
    };

    struct WrittenRow {
        LogEntry entry;
        QVector<QVariant> keyAsRead;
        bool inserted;
        bool deleted;
    };

    // Step 1.
    bool dropUnwritable();
    QVector<LogEntry> orderedLog() const;
    // Step 2.
    enum class Turn { Write, Done, Wait };
    Turn turnOf(const LogEntry &e) const;
    RowStatement statementFor(const RowWrite &w);
    QString guardFor(const RowWrite &w, bool deleting, QVariantList &params) const;
    // Step 3.
    void writeEntry(const LogEntry &e);
    QString writeRow(RowWrite &w);
    QString refusalFor(const RowWrite &w, const DbError &err);
    QString memoRefusal(const RowWrite &w);
    QString parentRefusal(const CachedView &view, const RowPtr &parent);
    // Step 4.
    void commitOrUndo();
    void undoAll();
    // Step 5.
    void settle();
    // Step 6.
    void report();
    QList<PendingChange> changesOf(const QList<const Row *> &rows) const;

    // Keys that change in memory.
    void rekey(CachedView &view, const RowPtr &row);
    static void giveKey(CachedView &view, const RowPtr &row, int key);
    static void propagate(CachedView &view, const RowPtr &row, const QString &column, const QVariant &value);
    static void followKeyChange(CachedView &view, const RowPtr &row, const QString &column, const QVariant &value,
                                QVector<Undo> &undo);
    static bool hasDeletedMaster(const Row &row);

    CachedView &m_top;
    Connection &m_connection;
    const bool m_reportAll;
    const bool m_allOrNothing;
    std::unique_ptr<Transaction> m_tx;
    QSet<const Row *> m_knownRefusals;
    QSet<const Row *> m_written;
    QHash<const Row *, QString> m_refused;
    QVector<Undo> m_undo;
    QVector<WrittenRow> m_writtenRows; // for the other views of each table
    QHash<const CachedView *, QString> m_insertSql;
    QSet<const Row *> m_proven;           // rows this write-back found as read or wrote itself
    QHash<const Row *, QString> m_parents; // parents checked, with why they were not the ones read
    QList<long> m_codes;                   // the engine's codes of its first refusal
    QStringList m_engineTexts;
};

} // namespace vestra::db
