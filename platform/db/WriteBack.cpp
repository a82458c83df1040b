#include "platform/db/WriteBack.h"

#include "platform/db/Database.h"
#include "platform/db/KeyRule.h"
#include "platform/db/MensagemErro.h"
#include "platform/db/RowValues.h"

#include <algorithm>

namespace vestra::db {

using detail::fieldText;
using detail::sameValue;
using detail::storedValue;

namespace {

QString refusalText(const CachedView &v, const DbError &e)
{
    // The engine's refusal in Portuguese where it is a known one.
    // The engine reports a wait that ran out as an update conflict, as it
    // does a row committed by the other while we waited: one message.
    if (e.isLockTimeout() || e.isUpdateConflict())
        return QStringLiteral("Outra estação de trabalho está com este registro de %1 em uso ou acabou de alterá-lo; "
                              "a espera (até %2 segundos) terminou e a alteração não foi gravada. "
                              "Tente gravar novamente em instantes.")
            .arg(v.table())
            .arg(v.connection().lockTimeoutSeconds());
    const MensagemErro m = mensagemErro(e);
    return QStringLiteral("Não foi possível gravar as alterações em %1: %2").arg(v.table(), m.texto);
}

QString changedElsewhere(const QString &table)
{
    return QStringLiteral("O registro de %1 foi alterado por outra estação de trabalho depois de "
                          "lido; a alteração não foi gravada.")
        .arg(table);
}

QString deletedElsewhere(const QString &table)
{
    return QStringLiteral("O registro de %1 foi excluído por outra estação de trabalho; "
                          "a alteração não foi gravada.")
        .arg(table);
}

} // namespace

WriteBack::WriteBack(CachedView &top, bool reportAll)
    : m_top(top), m_connection(top.m_connection), m_reportAll(reportAll), m_allOrNothing(bool(top.duranteGravacao))
{
}

void WriteBack::run()
{
    if (m_top.m_writing || m_top.m_batch > 0)
        return;
    if (!dropUnwritable())
        return;
    m_top.m_writing = true;
    struct Guard {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{m_top.m_writing};

    const QVector<LogEntry> order = orderedLog();
    // Refusals already known and not retried by the user are reported again
    // only when asked; a new refusal always is.
    for (const LogEntry &e : order)
        if (!e.row->refusal.isEmpty())
            m_knownRefusals.insert(e.row.get());

    m_tx = std::make_unique<Transaction>(m_connection);
    for (const LogEntry &e : order) {
        writeEntry(e);
        if (m_allOrNothing && !m_refused.isEmpty())
            break;
    }
    commitOrUndo();
    settle();
    report();
}

// ------------------------------------------------------ 1. order the log

bool WriteBack::dropUnwritable()
{
    // Rows dropped with a cancelled or discarded parent are never written.
    auto &log = m_top.m_log;
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const LogEntry &e) {
                                 const RowPtr m = e.row->master.lock();
                                 const bool orphan = !e.row->inDatabase && e.view->m_master && (!m || m->dropped);
                                 if (orphan || e.row->dropped) {
                                     e.row->logged = false;
                                     return true;
                                 }
                                 return false;
                             }),
              log.end());
    return !log.isEmpty();
}

QVector<WriteBack::LogEntry> WriteBack::orderedLog() const
{
    // Deletes first, deepest first; then inserts and updates, masters before
    // their details; the log's order within each level.
    QVector<LogEntry> order = m_top.m_log;
    std::stable_sort(order.begin(), order.end(), [](const LogEntry &a, const LogEntry &b) {
        const bool ad = a.row->deleted, bd = b.row->deleted;
        if (ad != bd)
            return ad;
        const int da = a.view->depth(), db = b.view->depth();
        return ad ? da > db : da < db;
    });
    return order;
}

// ------------------------------------------ 2. one row's statement and guard

WriteBack::Turn WriteBack::turnOf(const LogEntry &e) const
{
    const Row &row = *e.row;
    // The database's cascade takes care of the details of a deleted row, and
    // a new row deleted again leaves nothing to do.
    if (hasDeletedMaster(row) || (row.deleted && !row.inDatabase))
        return Turn::Done;
    // A new parent that is not written yet: the row waits for it.
    for (RowPtr m = row.master.lock(); m; m = m->master.lock())
        if (!m->inDatabase && !m_written.contains(m.get()))
            return Turn::Wait;
    return Turn::Write;
}

QString WriteBack::guardFor(const RowWrite &w, bool deleting, QVariantList &params) const
{
    const CachedView &v = w.view;
    const Row &row = w.row;
    QStringList where;
    auto guard = [&](int f, const QVariant &value) {
        where << v.m_fields[f].name + QStringLiteral(" IS NOT DISTINCT FROM ?");
        params << value;
    };
    if (w.key.isEmpty()) {
        // No primary key: the row is found by its values as read.
        for (int f : std::as_const(v.m_storedFields))
            if (v.m_fields[f].type != FieldType::Memo)
                guard(f, storedValue(row, f));
        return where.join(QStringLiteral(" AND "));
    }
    for (const QString &k : w.key)
        guard(v.fieldIndex(k), storedValue(row, v.fieldIndex(k)));
    if (w.stampOnly)
        return where.join(QStringLiteral(" AND "));
    if (w.versionIdx >= 0)
        guard(w.versionIdx, w.versionAsRead);
    // The stamp has a resolution of a second: the changed columns as read
    // are compared too. Without a stamp, a delete compares every column as
    // read.
    const bool everyColumn = deleting && w.versionIdx < 0;
    for (int f : std::as_const(v.m_storedFields)) {
        if (f == w.versionIdx || w.key.contains(v.m_fields[f].name) || v.m_fields[f].type == FieldType::Memo)
            continue;
        if (everyColumn || w.changed.contains(f))
            guard(f, storedValue(row, f));
    }
    return where.join(QStringLiteral(" AND "));
}

WriteBack::RowStatement WriteBack::statementFor(const RowWrite &w)
{
    const CachedView &v = w.view;
    const Row &row = w.row;
    RowStatement st;
    if (row.deleted) {
        st.sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(v.m_table);
        st.sql += guardFor(w, true, st.params);
    } else if (!row.inDatabase) {
        // Every new row of a view has the same insert.
        auto ins = m_insertSql.constFind(&v);
        if (ins == m_insertSql.constEnd()) {
            QStringList cols, marks;
            for (int f : std::as_const(v.m_storedFields)) {
                cols << v.m_fields[f].name;
                marks << QStringLiteral("?");
            }
            ins = m_insertSql.insert(&v, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(v.m_table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        }
        st.sql = ins.value();
        st.params.reserve(v.m_storedFields.size());
        for (int f : std::as_const(v.m_storedFields))
            st.params << std::as_const(row.values)[f];
    } else {
        QStringList sets;
        for (int f : std::as_const(w.changed)) {
            sets << v.m_fields[f].name + QStringLiteral(" = ?");
            st.params << std::as_const(row.values)[f];
        }
        st.sql = QStringLiteral("UPDATE %1 SET %2 WHERE ").arg(v.m_table, sets.join(QStringLiteral(", ")));
        st.sql += guardFor(w, false, st.params);
    }
    return st;
}

// ------------------------------------------- 3. one row with its retries

void WriteBack::writeEntry(const LogEntry &e)
{
    CachedView &v = *e.view;
    Row &row = *e.row;
    switch (turnOf(e)) {
    case Turn::Done:
        m_written.insert(&row);
        return;
    case Turn::Wait:
        return;
    case Turn::Write:
        break;
    }
    // A new row goes under the parent it was made for, as it now stands.
    if (!row.inDatabase && v.m_master) {
        const RowPtr m = row.master.lock();
        for (const auto &[child, parent] : std::as_const(v.m_link))
            row.values[v.fieldIndex(child)] = v.m_master->rowValue(*m, v.m_master->fieldIndex(parent));
    }

    if (!row.inDatabase && !row.deleted) {
        if (const QString p = parentRefusal(v, row.master.lock()); !p.isEmpty()) {
            m_refused.insert(&row, p);
            return;
        }
    }

    RowWrite w{e, v, row, v.keyColumns()};
    w.versionIdx = v.m_versionField.isEmpty() ? -1 : v.fieldIndex(v.m_versionField);
    if (row.inDatabase && !row.deleted)
        for (int f : std::as_const(v.m_storedFields))
            if (!sameValue(std::as_const(row.values)[f], storedValue(row, f)))
                w.changed << f;
    if (row.inDatabase && !row.deleted && w.changed.isEmpty()) {
        m_written.insert(&row);
        return;
    }
    // A change of the stamp alone is the program's, made because a detail
    // was posted: written without guarding against others.
    w.stampOnly = w.changed.size() == 1 && w.changed[0] == w.versionIdx;
    w.versionAsRead = w.versionIdx >= 0 ? storedValue(row, w.versionIdx) : QVariant();
    // Without a stamp, a memo is compared as the other columns are: when it
    // changed, and on a delete.
    if (row.inDatabase && w.versionIdx < 0 && !w.key.isEmpty())
        for (int f : std::as_const(v.m_storedFields))
            if (v.m_fields[f].type == FieldType::Memo && (row.deleted || w.changed.contains(f)))
                w.memos << f;

    const QString reason = writeRow(w);
    if (!reason.isEmpty()) {
        m_refused.insert(&row, reason);
        return;
    }
    m_written.insert(&row);
    if (!w.stampOnly)
        m_proven.insert(&row);
    QVector<QVariant> asRead;
    for (const QString &k : std::as_const(w.key))
        asRead << storedValue(row, v.fieldIndex(k));
    m_writtenRows.append({e, asRead, !row.inDatabase, row.deleted});
    // The database's cascade carried a changed parent key to the details;
    // their cached rows follow it.
    if (row.inDatabase && !row.deleted)
        for (int f : std::as_const(w.changed))
            followKeyChange(v, e.row, v.m_fields[f].name, row.values[f], m_undo);
}

QString WriteBack::writeRow(RowWrite &w)
{
    CachedView &v = w.view;
    Row &row = w.row;
    if (const QString memo = memoRefusal(w); !memo.isEmpty())
        return memo;
    for (int attempt = 0;; ++attempt) {
        const RowStatement rs = statementFor(w);
        // Each row is one statement, which the engine undoes by itself when
        // it fails: the transaction goes on with the other rows.
        try {
            Statement &st = m_connection.cachedStatement(rs.sql);
            st.setTransaction(*m_tx);
            st.bindAll(rs.params);
            st.execute();
            if ((!row.deleted && !row.inDatabase) || st.rowsAffected() > 0)
                return {};
            const RowPtr now = v.readRow(*m_tx, row);
            if (now && w.versionIdx >= 0 && attempt == 0 && !row.deleted) {
                // Nothing but the stamp differs: another workstation only
                // stamped the row (a detail of it was posted).
                bool onlyStamp = true;
                for (int f : std::as_const(v.m_storedFields))
                    if (f != w.versionIdx && !sameValue(now->values[f], storedValue(row, f)))
                        onlyStamp = false;
                if (onlyStamp) {
                    w.versionAsRead = now->values[w.versionIdx];
                    continue;
                }
            }
            return now ? changedElsewhere(v.m_table) : deletedElsewhere(v.m_table);
        } catch (const DbError &err) {
            const QStringList unique =
                err.isUniqueViolation() ? m_connection.indexColumns(err.violatedConstraint()) : QStringList();
            const int k = v.fieldIndex(v.m_keyField);
            const bool generated = !row.inDatabase && !row.deleted && k >= 0 && unique.contains(v.m_keyField)
                                   && !row.generatedKey.isNull() && sameValue(row.values.value(k), row.generatedKey);
            if (generated && attempt < 5) {
                // Another workstation wrote the key we generated first: the
                // row takes the next one.
                rekey(v, w.entry.row);
                continue;
            }
            if (!unique.isEmpty()) {
                QStringList values;
                for (const QString &c : unique) {
                    const int f = v.fieldIndex(c);
                    values << (f < 0 ? QString() : fieldText(row.values.value(f)));
                }
                if (unique == w.key)
                    return QStringLiteral("O código %1 já está cadastrado em %2. Informe outro código.")
                        .arg(values.join(QLatin1Char('/')), v.m_table);
                return QStringLiteral("Já existe um registro em %1 com %2 igual a %3.")
                    .arg(v.m_table, unique.join(QLatin1Char('/')), values.join(QLatin1Char('/')));
            }
            return refusalFor(w, err);
        }
    }
}

QString WriteBack::refusalFor(const RowWrite &w, const DbError &err)
{
    // The codes and the engine's words go with the report: the user reads
    // the reason in Portuguese, the event log keeps what the engine said.
    if (m_codes.isEmpty())
        m_codes = err.codes();
    m_engineTexts << err.message();
    return refusalText(w.view, err);
}

QString WriteBack::memoRefusal(const RowWrite &w)
{
    // A memo cannot be compared in the statement's guard: the row as it now
    // stands is read in the same transaction and its memos compared here.
    if (w.memos.isEmpty())
        return {};
    const RowPtr now = w.view.readRow(*m_tx, w.row);
    if (!now)
        return deletedElsewhere(w.view.m_table);
    for (int f : std::as_const(w.memos))
        if (!sameValue(now->values[f], storedValue(w.row, f)))
            return changedElsewhere(w.view.m_table);
    return {};
}

QString WriteBack::parentRefusal(const CachedView &view, const RowPtr &parent)
{
    // A new row goes in only under the very parent row it was made under.
    // Keys freed by a delete are given again, and renumbering moves keys
    // between rows: the parent's key alone does not say it is that row. It
    // is when its version (the stamp, else every column) is still as read; a
    // newer stamp alone is another workstation's post of a detail.
    if (!parent || !parent->inDatabase || parent->deleted || !view.m_master || m_proven.contains(parent.get()))
        return {};
    const auto known = m_parents.constFind(parent.get());
    if (known != m_parents.constEnd())
        return known.value();
    CachedView &pv = *view.m_master;
    QString reason;
    if (!pv.keyColumns().isEmpty()) {
        const RowPtr now = pv.readRow(*m_tx, *parent);
        const int version = pv.m_versionField.isEmpty() ? -1 : pv.fieldIndex(pv.m_versionField);
        if (!now) {
            reason = QStringLiteral("O registro pai em %1 foi excluído por outra estação de trabalho; o registro de %2 "
                                    "não foi gravado.")
                         .arg(pv.m_table, view.m_table);
        } else if (version < 0 || !sameValue(now->values[version], storedValue(*parent, version))) {
            for (int f : std::as_const(pv.m_storedFields)) {
                if (f == version || sameValue(now->values[f], storedValue(*parent, f)))
                    continue;
                reason = QStringLiteral("O registro pai em %1 foi alterado ou substituído por outra estação de "
                                        "trabalho depois de lido; o registro de %2 não foi gravado. Atualize os dados "
                                        "e tente de novo.")
                             .arg(pv.m_table, view.m_table);
                break;
            }
        }
    }
    if (reason.isEmpty())
        m_proven.insert(parent.get());
    else
        m_parents.insert(parent.get(), reason);
    return reason;
}

// --------------------------------------- 4. commit, or roll back and undo

void WriteBack::undoAll()
{
    for (auto it = m_undo.crbegin(); it != m_undo.crend(); ++it) {
        it->row->values[it->field] = it->value;
        if (!it->row->original.isEmpty())
            it->row->original[it->field] = it->original;
    }
}

void WriteBack::commitOrUndo()
{
    Transaction &tx = *m_tx;
    try {
        if (m_allOrNothing && !m_refused.isEmpty()) {
            tx.rollback();
            undoAll();
            for (auto it = m_refused.cbegin(); it != m_refused.cend(); ++it)
                const_cast<Row *>(it.key())->refusal = it.value();
            const QList<PendingChange> list = changesOf(m_refused.keys());
            throw WriteBackError(list.isEmpty() ? m_top.m_name : list.first().view->m_name, m_refused.cbegin().value(),
                                 m_codes, list, m_engineTexts.join(QLatin1Char('\n')));
        }
        if (m_top.duranteGravacao)
            m_top.duranteGravacao(tx);
        tx.commit();
    } catch (const WriteBackError &) {
        throw;
    } catch (const DbError &e) {
        if (tx.isActive())
            tx.rollback();
        undoAll();
        throw WriteBackError(m_top.m_name,
                             QStringLiteral("Não foi possível gravar as alterações em %1: %2")
                                 .arg(m_top.m_table, mensagemErro(e).texto),
                             e.codes(), {}, e.message());
    } catch (...) {
        if (tx.isActive())
            tx.rollback();
        undoAll();
        throw;
    }
}

// ------------------------------- 5. the log and the other views up to date

void WriteBack::settle()
{
    // Written rows leave the log; refused ones stay with their reasons.
    QVector<LogEntry> remaining;
    for (const LogEntry &e : std::as_const(m_top.m_log)) {
        Row &row = *e.row;
        if (!m_written.contains(&row)) {
            const auto r = m_refused.constFind(&row);
            if (r != m_refused.constEnd())
                row.refusal = r.value();
            remaining.append(e);
            continue;
        }
        row.logged = false;
        row.refusal.clear();
        if (row.deleted)
            continue;
        row.original.clear(); // the values are now what the database holds
        row.inDatabase = true;
    }
    m_top.m_log = remaining;
    QSet<CachedView *> touched;
    for (const Undo &u : std::as_const(m_undo))
        touched.insert(u.view);
    for (const WrittenRow &w : std::as_const(m_writtenRows))
        w.entry.view->syncSiblings(w.entry.row, w.deleted, w.inserted, w.keyAsRead);
    for (CachedView *d : std::as_const(touched)) {
        ++d->m_version;
        emit d->reset();
    }
}

// ------------------------------------------------------------- 6. report

QList<PendingChange> WriteBack::changesOf(const QList<const Row *> &rows) const
{
    QList<PendingChange> list;
    for (const PendingChange &c : m_top.pendingChanges())
        if (rows.contains(c.row.get()))
            list.append(c);
    return list;
}

void WriteBack::report()
{
    QList<const Row *> rows;
    for (auto it = m_refused.cbegin(); it != m_refused.cend(); ++it)
        if (m_reportAll || !m_knownRefusals.contains(it.key()))
            rows.append(it.key());
    if (m_reportAll)
        for (const LogEntry &e : std::as_const(m_top.m_log))
            if (!rows.contains(e.row.get()))
                rows.append(e.row.get());
    if (rows.isEmpty())
        return;
    const QList<PendingChange> list = changesOf(rows);
    QStringList reasons;
    for (const PendingChange &c : list)
        reasons << (c.reason.isEmpty() ? QStringLiteral("%1: o registro principal não foi gravado.").arg(c.view->m_table)
                                       : c.reason);
    reasons.removeDuplicates();
    throw WriteBackError(list.isEmpty() ? m_top.m_name : list.first().view->m_name, reasons.join(QLatin1Char('\n')),
                         m_codes, list, m_engineTexts.join(QLatin1Char('\n')));
}

// ------------------------------------------------- keys changed in memory

bool WriteBack::hasDeletedMaster(const Row &row)
{
    for (RowPtr m = row.master.lock(); m; m = m->master.lock())
        if (m->deleted)
            return true;
    return false;
}

void WriteBack::rekey(CachedView &view, const RowPtr &row)
{
    const QVector<LogEntry> &log = m_top.m_log;
    int key = nextKey(view.m_connection, view.m_table, view.m_keyField, view.scopeOf(*row));
    // Keys held by other new rows of the same scope are taken too.
    const KeyScope scope = view.scopeOf(*row);
    auto sameScope = [&](const LogEntry &e) {
        return e.view->m_table == view.m_table && !e.row->inDatabase && !e.row->deleted
               && e.view->scopeOf(*e.row) == scope;
    };
    for (const LogEntry &e : log)
        if (e.row != row && sameScope(e))
            key = qMax(key, e.row->values.value(e.view->fieldIndex(view.m_keyField)).toInt() + 1);
    giveKey(view, row, key);
    // The generated keys made after it and not written yet follow it, so
    // that a batch's rows keep the order they were made in (an invoice's
    // items, say) whichever of them met another workstation's keys.
    bool after = false;
    for (const LogEntry &e : log) {
        if (e.row == row) {
            after = true;
            continue;
        }
        if (!after || !sameScope(e) || m_written.contains(e.row.get()) || e.row->generatedKey.isNull())
            continue;
        const int k = e.view->fieldIndex(view.m_keyField);
        if (k >= 0 && sameValue(e.row->values.value(k), e.row->generatedKey))
            giveKey(*e.view, e.row, ++key);
    }
}

void WriteBack::giveKey(CachedView &view, const RowPtr &row, int key)
{
    const int keyIdx = view.fieldIndex(view.m_keyField);
    const QVariant old = row->values[keyIdx];
    row->values[keyIdx] = key;
    row->generatedKey = key;
    propagate(view, row, view.m_keyField, key);
    for (const QString &d : std::as_const(view.m_derivedKeyFields)) {
        const int f = view.fieldIndex(d);
        if (sameValue(row->values[f], old)) {
            row->values[f] = key;
            propagate(view, row, d, key);
        }
    }
    ++view.m_version;
    for (int i = 0; i < view.m_visible.size(); ++i)
        if (view.m_rows->rows[view.m_visible[i]] == row)
            emit view.rowChanged(i);
}

void WriteBack::propagate(CachedView &view, const RowPtr &row, const QString &column, const QVariant &value)
{
    for (CachedView *d : std::as_const(view.m_details)) {
        const auto it = row->details.constFind(d);
        if (it == row->details.constEnd())
            continue;
        for (const auto &[child, parent] : std::as_const(d->m_link)) {
            if (parent != column)
                continue;
            const int ci = d->fieldIndex(child);
            for (const RowPtr &c : std::as_const(it.value()->rows)) {
                if (c->inDatabase)
                    continue;
                c->values[ci] = value;
                propagate(*d, c, child, value);
            }
            ++d->m_version;
            emit d->reset();
        }
    }
}

void WriteBack::followKeyChange(CachedView &view, const RowPtr &row, const QString &column, const QVariant &value,
                                QVector<Undo> &undo)
{
    for (CachedView *d : std::as_const(view.m_details)) {
        const auto it = row->details.constFind(d);
        if (it == row->details.constEnd())
            continue;
        for (const auto &[child, parent] : std::as_const(d->m_link)) {
            if (parent != column)
                continue;
            const int ci = d->fieldIndex(child);
            for (const RowPtr &c : std::as_const(it.value()->rows)) {
                undo.append(Undo{d, c, ci, c->values[ci], c->original.isEmpty() ? QVariant() : c->original[ci]});
                c->values[ci] = value;
                if (!c->original.isEmpty())
                    c->original[ci] = value;
                followKeyChange(*d, c, child, value, undo);
            }
        }
    }
}

} // namespace vestra::db
