/*
 * Keeps a table's rows in memory as shared Row objects that views browse, filter, edit and write
 * back, with detail views forming master/detail trees. A top-level view reads through a statement
 * with named parameters; a detail view keeps one RowSet per master row, stored on that row and
 * read on first use, for the whole tree below a top-level row when tree statements are set. Posted
 * rows enter the log of the tree's root, which writeTree hands to WriteBack; syncSiblings carries
 * written rows to other open views of the table through a registry per connection. New keys go
 * past pending rows and are memorised per scope during a batch.
 */
#include "platform/db/CachedView.h"

#include "platform/db/Database.h"
#include "platform/db/RowValues.h"
#include "platform/db/WriteBack.h"
#include "platform/io/Numero.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <map>

namespace vestra::db {

using detail::sameValue;
using detail::fieldText;
using detail::storedValue;

namespace {

// sameValue without QVariant's generic comparison for the usual key types:
// a tree read compares the link columns of every row it hands out.
bool sameKeyValue(const QVariant &a, const QVariant &b)
{
    // The fast path needs equal types and two non-null values; an Int against a LongLong, or any
    // null, goes to sameValue.
    if (a.metaType() == b.metaType() && !a.isNull() && !b.isNull()) {
        switch (a.typeId()) {
        case QMetaType::Int:
            return *static_cast<const int *>(a.constData()) == *static_cast<const int *>(b.constData());
        case QMetaType::LongLong:
            return *static_cast<const qlonglong *>(a.constData()) == *static_cast<const qlonglong *>(b.constData());
        case QMetaType::QString:
            return *static_cast<const QString *>(a.constData()) == *static_cast<const QString *>(b.constData());
        default:
            break;
        }
    }
    return sameValue(a, b);
}

// Keeps a database row's values as read before its first change; the copy
// shares the values' data until they are written to.
void keepOriginal(Row &row)
{
    // Only rows read from the database keep an original, and only the first change fills it; later
    // changes leave it as read.
    if (row.inDatabase && row.original.isEmpty())
        row.original = row.values;
}

// Every view of each connection, so that a write-back reaches the other
// views of the same table.
QHash<const Connection *, QList<CachedView *>> &registry()
{
    // Function-local static, created on first use; each constructor adds its view under its
    // connection and each destructor takes it out.
    static QHash<const Connection *, QList<CachedView *>> views;
    return views;
}

// True when ancestor is any master above row, following the weak links upward; an expired link
// ends the walk.
bool descendsFrom(const Row &row, const Row *ancestor)
{
    for (RowPtr m = row.master.lock(); m; m = m->master.lock())
        if (m.get() == ancestor)
            return true;
    return false;
}

// A key scope's values as one hash key, for the key memo of a batch: numbers
// by value whatever their integer type (as QVariant compares them), texts by
// their characters. False for a value that cannot be keyed so (a null, a
// fraction, another type): such a scope is not memorised.
bool appendScopeValue(QString &key, const QVariant &v)
{
    // Invalid and null values end the key, and the caller then skips the memo for that row.
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        // Every integer type is written the same way, so Int 5 and LongLong 5 both give "n5;".
        key += QLatin1Char('n') + QString::number(v.toLongLong()) + QLatin1Char(';');
        return true;
    case QMetaType::QString: {
        const QString &t = *static_cast<const QString *>(v.constData());
        // The length prefix keeps texts apart: scope values "ab","c" give "s2:abs1:c" while
        // "a","bc" give "s1:as2:bc".
        key += QLatin1Char('s') + QString::number(t.size()) + QLatin1Char(':') + t;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

CachedView::CachedView(Connection &connection, QString name, QString table, QString selectSql,
                       QVector<FieldDef> fields, QObject *parent)
    : QObject(parent), m_connection(connection), m_name(std::move(name)), m_table(std::move(table)),
      m_fields(std::move(fields)), m_rows(std::make_shared<RowSet>())
{
    setObjectName(m_name);
    // An empty table name makes the view read-only (see requireWritable); a table name is checked
    // before it can reach SQL text.
    if (!m_table.isEmpty())
        requireIdentifier(m_table);
    for (int i = 0; i < m_fields.size(); ++i) {
        FieldDef &f = m_fields[i];
        // Names are upper-cased here, which fieldIndex relies on; only stored names are checked as
        // identifiers, since only they are written into statements such as readRow's.
        f.name = f.name.toUpper();
        if (f.isStored())
            requireIdentifier(f.name);
        // For a repeated name the later field wins the index.
        m_fieldIndex.insert(f.name, i);
        if (f.isStored())
            m_storedFields.append(i);
    }
    // A stored ALTERACAO column becomes the version field unless setVersionField changes it.
    const int alteracao = fieldIndex(QStringLiteral("ALTERACAO"));
    if (alteracao >= 0 && m_fields[alteracao].isStored())
        m_versionField = QStringLiteral("ALTERACAO");
    // The statement is parsed once here; each fetch binds its names again.
    setSelectSql(selectSql);
    // Registered so that syncSiblings of other views on this connection can reach this one.
    registry()[&m_connection].append(this);
}

CachedView::~CachedView()
{
    auto it = registry().find(&m_connection);
    if (it != registry().end()) {
        it->removeOne(this);
        // A connection with no views left is dropped from the registry.
        if (it->isEmpty())
            registry().erase(it);
    }
}

int CachedView::fieldIndex(const QString &name) const
{
    // Names mostly come as stored, in upper case: no copy for them.
    const auto it = m_fieldIndex.constFind(name);
    if (it != m_fieldIndex.cend())
        return it.value();
    // The upper-cased copy is made only when the exact name is not found; -1 means no such field.
    return m_fieldIndex.value(name.toUpper(), -1);
}

const FieldDef &CachedView::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, name));
    return m_fields[i];
}

// master must be non-null; link pairs are (detail column, master column), upper-cased like field
// names, and newRow and loadTree match by them.
void CachedView::setMaster(CachedView *master, const QString &masterField, QList<QPair<QString, QString>> link)
{
    m_master = master;
    m_masterField = masterField;
    for (auto &pair : link) {
        pair.first = pair.first.toUpper();
        pair.second = pair.second.toUpper();
    }
    m_link = std::move(link);
    master->m_details.append(this);
}

CachedView *CachedView::root()
{
    CachedView *v = this;
    while (v->m_master)
        v = v->m_master;
    return v;
}

int CachedView::depth() const
{
    int d = 0;
    for (const CachedView *v = m_master; v; v = v->m_master)
        ++d;
    return d;
}

void CachedView::setLookupSource(const QString &fieldName, CachedView *source)
{
    const int i = fieldIndex(fieldName);
    if (i < 0 || m_fields[i].kind != FieldKind::Lookup)
        throw DbError(QStringLiteral("%1: '%2' não é um campo de consulta.").arg(m_name, fieldName));
    const FieldDef &def = m_fields[i];
    // Any of the indices may be -1 when a named column is absent, and lookupValue then yields
    // null.
    m_lookups.insert(i, Lookup{source, fieldIndex(def.keyField), source->fieldIndex(def.lookupKeyField),
                               source->fieldIndex(def.lookupResultField)});
    // A reset of the source resets this view too and bumps its version, so its lookup values are
    // read again.
    connect(source, &CachedView::reset, this, [this] { emitReset(); });
}

void CachedView::setCalculation(const QString &fieldName, Calculation calc)
{
    const int i = fieldIndex(fieldName);
    if (i < 0)
        throw DbError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, fieldName));
    m_calculations.insert(i, std::move(calc));
}

void CachedView::setKeyRule(const QString &keyField, QStringList scopeFields, QStringList derivedFields)
{
    // Scope names are not checked here: a scope column the view lacks makes scopeKey fail and
    // reads as an invalid value in scopeOf. Derived fields must exist; assignKey gives them the
    // same key.
    requireIdentifier(keyField.toUpper());
    m_keyField = keyField.toUpper();
    for (QString &s : scopeFields)
        s = s.toUpper();
    m_keyScope = std::move(scopeFields);
    for (QString &d : derivedFields) {
        d = d.toUpper();
        field(d); // throws for an unknown field
    }
    m_derivedKeyFields = std::move(derivedFields);
}

void CachedView::setVersionField(const QString &fieldName)
{
    // An empty name clears the version field.
    if (!fieldName.isEmpty() && !field(fieldName).isStored())
        throw DbError(QStringLiteral("%1: '%2' não é uma coluna da tabela.").arg(m_name, fieldName));
    m_versionField = fieldName.toUpper();
}

KeyScope CachedView::scopeOf(const Row &row) const
{
    KeyScope scope;
    for (const QString &f : m_keyScope)
        scope.append({f, row.values.value(fieldIndex(f))});
    return scope;
}

bool CachedView::scopeKey(const Row &row, const QStringList &scope, QString &key) const
{
    // The key is rebuilt from scratch in scope order; false at the first column the view lacks or
    // value appendScopeValue refuses.
    key.clear();
    for (const QString &f : scope) {
        const int i = fieldIndex(f);
        if (i < 0 || i >= row.values.size() || !appendScopeValue(key, row.values[i]))
            return false;
    }
    return true;
}

CachedView::KeyMemo &CachedView::keyMemo(const QString &table, const QString &keyField, const QStringList &scope)
{
    // Rules are kept per table and found by key field and scope; operator[] adds the table on
    // first use.
    QVector<KeyMemo> &rules = m_keyMemo[table];
    for (KeyMemo &m : rules)
        if (m.keyField == keyField && m.scope == scope)
            return m;
    rules.append(KeyMemo{keyField, scope, {}});
    return rules.last();
}

// Raises the memorised next key of the new row's scope so the next ask in the batch goes past it;
// a scope never asked is left alone, since its first ask counts the log itself. Example: memo 5,
// new key 7 gives 8; new key 3 leaves 5.
void CachedView::noteNewKey(const CachedView &view, const Row &row)
{
    const auto it = m_keyMemo.find(view.m_table);
    if (it == m_keyMemo.end())
        return;
    QString key;
    for (KeyMemo &m : it.value()) {
        const int k = view.fieldIndex(m.keyField);
        if (k < 0)
            continue; // holds no key of this rule: counted by nobody
        if (!view.scopeKey(row, m.scope, key)) {
            // A scope column the view lacks never matches; a value the
            // memo cannot name might still equal a memorised one: ask again.
            bool all = true;
            for (const QString &f : std::as_const(m.scope))
                all = all && view.fieldIndex(f) >= 0;
            // Every scope column exists, so the value was null or not keyable and may still equal
            // a memorised scope: the rule's memo is emptied.
            if (all)
                m.next.clear();
            continue;
        }
        const auto n = m.next.find(key);
        if (n != m.next.end())
            n.value() = std::max(n.value(), row.values.value(k).toInt() + 1);
    }
}

void CachedView::forgetKeys(const QString &table)
{
    if (table.isEmpty())
        m_keyMemo.clear();
    else
        m_keyMemo.remove(table);
}

// A pending new row changed its key or a scope column: the memo of each rule using that column is
// emptied, since it counted the old value.
void CachedView::forgetKeysOf(const CachedView &view, int field)
{
    const auto it = m_keyMemo.find(view.m_table);
    if (it == m_keyMemo.end())
        return;
    const QString &name = view.m_fields[field].name;
    for (KeyMemo &m : it.value())
        if (m.keyField == name || m.scope.contains(name))
            m.next.clear();
}

int CachedView::nextKeyValue() const
{
    const RowPtr row = currentRow();
    if (!row)
        throw DbError(QStringLiteral("%1: nenhum registro atual.").arg(m_name));
    // The memo and the log live at the root, reached here from a const method.
    CachedView *top = const_cast<CachedView *>(this)->root();
    // Inside a batch the next key of each scope is remembered: asked of the
    // database and counted over the pending rows once, then raised by every
    // new row posted in the tree (see noteNewKey). A pending row asking
    // again leaves itself out of the count, so it is counted afresh.
    KeyMemo *memo = nullptr;
    QString memoKey;
    // The memo is used only in a batch, only for a row not already pending as new, and only when
    // every scope value can be keyed.
    if (top->m_batch > 0 && !(row->logged && !row->inDatabase && !row->deleted)
        && scopeKey(*row, m_keyScope, memoKey)) {
        memo = &top->keyMemo(m_table, m_keyField, m_keyScope);
        const auto it = memo->next.constFind(memoKey);
        if (it != memo->next.constEnd())
            return it.value();
    }
    const KeyScope scope = scopeOf(*row);
    // Starts from the database's answer for this scope.
    int key = nextKey(m_connection, m_table, m_keyField, scope);
    // New rows waiting in the change log hold keys the database does not
    // know yet; the next key goes past them too. A batch may hold thousands
    // of them, so the scope is compared column by column, without copies.
    const CachedView *vistaAnterior = nullptr;
    QVector<int> indices;
    int k = -1;
    for (const LogEntry &e : std::as_const(top->m_log)) {
        // Rows already in the database are known to nextKey, deleted rows and other tables do not
        // count, and the asking row leaves itself out.
        if (e.row == row || e.row->inDatabase || e.row->deleted || e.view->m_table != m_table)
            continue;
        // Column positions are looked up again only when the log moves on to another view.
        if (e.view != vistaAnterior) {
            vistaAnterior = e.view;
            indices.clear();
            for (const QString &f : std::as_const(m_keyScope))
                indices << e.view->fieldIndex(f);
            k = e.view->fieldIndex(m_keyField);
        }
        bool mesmoEscopo = true;
        for (qsizetype i = 0; mesmoEscopo && i < indices.size(); ++i)
            mesmoEscopo = e.row->values.value(indices[i]) == scope[i].second;
        if (mesmoEscopo && k >= 0)
            key = std::max(key, e.row->values.value(k).toInt() + 1);
    }
    // The count is kept for this scope until noteNewKey raises it or a forget clears it.
    if (memo)
        memo->next.insert(memoKey, key);
    return key;
}

bool CachedView::currentInDatabase() const
{
    const RowPtr row = currentRow();
    return row && row->inDatabase;
}

void CachedView::assignKey()
{
    if (m_keyField.isEmpty())
        throw DbError(QStringLiteral("%1 não tem regra de chave.").arg(m_name));
    // Needs a row in edit or insert; the key also goes to every derived field and is kept as the
    // row's generatedKey.
    requireEditing("gerar chave");
    const int key = nextKeyValue();
    setValue(m_keyField, key);
    for (const QString &d : std::as_const(m_derivedKeyFields))
        setValue(d, key);
    m_editRow->generatedKey = key;
}

QStringList CachedView::keyColumns()
{
    if (m_table.isEmpty())
        return {};
    QStringList key;
    // Every primary key column must be a stored field of the view; otherwise the list is empty and
    // readRow and syncSiblings do nothing.
    for (const QString &c : m_connection.primaryKey(m_table)) {
        const int f = fieldIndex(c);
        if (f < 0 || !m_fields[f].isStored())
            return {}; // a key the view does not hold cannot find its rows
        key << c;
    }
    return key;
}

// ------------------------------------------------------------------ statement

void CachedView::setSelectSql(const QString &sql)
{
    m_selectSql = sql;
    m_parsed = parseNamedParameters(sql);
}

void CachedView::setTreeSql(const QString &sql)
{
    m_treeSql = parseNamedParameters(sql);
}

void CachedView::setParam(const QString &name, const QVariant &value)
{
    // Parameter names are kept upper-cased; open passes m_params to fetch.
    m_params.insert(name.toUpper(), value);
}

void CachedView::clearParams()
{
    m_params.clear();
}

std::shared_ptr<RowSet> CachedView::fetch(const QHash<QString, QVariant> &params)
{
    // Reads run in the connection's kept read-only transaction with
    // statements prepared once: a nested view reads often.
    return fetchWith(m_connection.readTransaction(), m_parsed, params);
}

std::shared_ptr<RowSet> CachedView::fetchWith(Transaction &tx, const NamedStatement &stmt,
                                              const QHash<QString, QVariant> &params)
{
    auto set = std::make_shared<RowSet>();
    Statement &st = m_connection.cachedStatement(stmt.sql);
    st.setTransaction(tx);
    // Parameters bind by position in the order of names, so a name used twice is bound twice.
    for (int i = 0; i < stmt.names.size(); ++i)
        st.bind(i, params.value(stmt.names[i])); // an unset parameter is null
    st.execute();

    QVector<QPair<int, int>> map; // statement column -> field
    QVector<bool> seen(m_fields.size(), false);
    // Each stored field takes the first statement column of its name; unknown and non-stored
    // columns are ignored.
    for (int c = 0; c < st.columnCount(); ++c) {
        const int f = fieldIndex(st.column(c).name);
        if (f >= 0 && m_fields[f].isStored() && !seen[f]) {
            map.append({c, f});
            seen[f] = true;
        }
    }
    // Every stored field must come from the statement; the rest of the result is read to its end
    // before the error is thrown.
    for (int f : std::as_const(m_storedFields))
        if (!seen[f]) {
            while (st.fetch()) {
            }
            throw DbError(QStringLiteral("%1: a coluna %2 não veio do banco de dados.").arg(m_name, m_fields[f].name));
        }

    // n counts every field, so lookup, calculated and nested slots stay invalid QVariants in the
    // row.
    const int n = int(m_fields.size());
    set->rows.reserve(64);
    while (st.fetch()) {
        auto row = std::make_shared<Row>();
        // Sized at once: growing from empty would round the block up to a
        // power of two, 63 slots for 39 fields.
        row->values = QVector<QVariant>(n);
        QVariant *values = row->values.data();
        for (const auto &[c, f] : std::as_const(map))
            values[f] = st.value(c);
        row->inDatabase = true; // original stays empty until the row changes
        set->rows.append(std::move(row));
    }
    return set;
}

bool CachedView::resolvePending()
{
    CachedView *top = root();
    if (top->m_writing || !top->hasPendingChanges())
        return true;
    // The view's own prompt comes before the root's; without any prompt the changes are written.
    // Stay returns false and the caller gives up its open, close or refresh.
    const PendingPrompt &prompt = m_pendingPrompt ? m_pendingPrompt : top->m_pendingPrompt;
    const PendingAction action = prompt ? prompt(*this, top->pendingChanges()) : PendingAction::Write;
    switch (action) {
    case PendingAction::Write:
        top->writeTree(true); // throws while anything is refused
        return true;
    case PendingAction::Discard:
        top->discardPendingChanges();
        return true;
    case PendingAction::Stay:
        return false;
    }
    return false;
}

// A detail never reads on its own: it opens its master first, then follows the master's current
// row.
bool CachedView::open()
{
    if (m_master) {
        if (!m_master->isOpen() && !m_master->open())
            return false;
        followMaster();
        return true;
    }
    // Reopening a top-level view first settles pending changes and drops an edit in progress.
    if (isOpen()) {
        if (!resolvePending())
            return false;
        if (m_state == State::Editing || m_state == State::Inserting)
            cancel();
    }
    // Read before anything is cleared, so a read that throws leaves the view as it was.
    auto rows = fetch(m_params);
    // Details close because their rows hang on the master rows being replaced; the log goes with
    // them.
    for (CachedView *d : std::as_const(m_details))
        d->close();
    m_log.clear();
    m_state = State::Browsing;
    setRowSet(std::move(rows));
    emit stateChanged();
    return true;
}

bool CachedView::close()
{
    if (m_state == State::Closed)
        return true;
    // Only a top-level view asks about pending changes; a detail's changes sit in the root's log.
    if (!m_master && !resolvePending())
        return false;
    for (CachedView *d : std::as_const(m_details))
        d->close();
    m_rows = std::make_shared<RowSet>();
    m_visible.clear();
    m_cursor = -1;
    m_editRow.reset();
    m_modified = false;
    // A closing detail keeps the root's log, whose entries still belong to the tree.
    if (!m_master)
        m_log.clear();
    m_state = State::Closed;
    ++m_version;
    emit reset();
    emit stateChanged();
    return true;
}

bool CachedView::refresh()
{
    if (m_master) {
        if (!resolvePending())
            return false;
        // Dropping the cached RowSet from the master row makes detailRowsOf read it again.
        const RowPtr masterRow = m_master->currentRow();
        if (masterRow)
            masterRow->details.remove(this);
        followMaster();
        return true;
    }
    return open();
}

void CachedView::setRowSet(std::shared_ptr<RowSet> rows)
{
    m_rows = std::move(rows);
    m_editRow.reset();
    m_modified = false;
    rebuildVisible();
    // The cursor goes to the first visible row, or -1 on an empty set.
    m_cursor = m_visible.isEmpty() ? -1 : 0;
    emitReset();
    emit currentChanged(m_cursor);
    syncDetails();
}

void CachedView::emitReset()
{
    // The bumped version makes lookupValue rebuild the lookup index of any view reading from this
    // one.
    ++m_version;
    emit reset();
}

void CachedView::rebuildVisible()
{
    m_visible.clear();
    m_visible.reserve(m_rows->rows.size());
    for (int i = 0; i < m_rows->rows.size(); ++i)
        if (m_filter.isEmpty() || rowMatches(*m_rows->rows[i]))
            m_visible.append(i);
}

// Keeps the cursor on current while it is still visible, else clamps the old position: was 5 with
// three rows visible gives 2.
void CachedView::afterRowsChanged(const RowPtr &current)
{
    const int was = m_cursor;
    rebuildVisible();
    m_cursor = -1;
    for (int i = 0; current && i < m_visible.size(); ++i)
        if (m_rows->rows[m_visible[i]] == current)
            m_cursor = i;
    if (m_cursor < 0 && !m_visible.isEmpty())
        m_cursor = std::clamp(was, 0, int(m_visible.size()) - 1);
    emitReset();
    emit currentChanged(m_cursor);
    // Details follow only when the current row changed.
    if (currentRow() != current)
        syncDetails();
}

bool CachedView::rowMatches(const Row &row) const
{
    // Groups are alternatives and every term within a group must match; a field the view lacks
    // reads as empty text.
    for (const auto &group : m_filter.groups()) {
        bool all = true;
        for (const FilterTerm &term : group) {
            const int f = fieldIndex(term.field);
            const QString text = f < 0 ? QString() : fieldText(rowValue(row, f));
            if (!Filter::termMatches(term, text)) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

void CachedView::followMaster()
{
    const RowPtr masterRow = m_master ? m_master->currentRow() : RowPtr();
    // A detail whose master is closed closes too; an open master without a current row gives an
    // empty set.
    if (!m_master || !m_master->isOpen()) {
        close();
        return;
    }
    const bool wasClosed = m_state == State::Closed;
    m_state = State::Browsing;
    setRowSet(masterRow ? detailRowsOf(masterRow) : std::make_shared<RowSet>());
    // stateChanged is emitted here only when the view leaves Closed.
    if (wasClosed)
        emit stateChanged();
}

std::shared_ptr<RowSet> CachedView::detailRowsOf(const RowPtr &masterRow)
{
    // Each master row keeps its details' RowSets, so a detail is read at most once per master row
    // until refresh drops it.
    auto it = masterRow->details.find(this);
    if (it != masterRow->details.end())
        return it.value();
    std::shared_ptr<RowSet> set;
    // A master row not yet in the database has no rows below it: an empty set, no query.
    if (masterRow->inDatabase) {
        // The first detail asked for under a top-level row reads the whole
        // tree below it, one statement per table.
        RowPtr top = masterRow;
        while (RowPtr m = top->master.lock())
            top = m;
        // treeLoaded is set when loadTree starts, so the tree read happens once per top row; when
        // it brought nothing for this view the single read below runs.
        if (!top->treeLoaded && root()->loadTree(top)) {
            it = masterRow->details.find(this);
            if (it != masterRow->details.end())
                return it.value();
        }
        QHash<QString, QVariant> params;
        // Values are taken by name from the master row; a name the master lacks gives an invalid
        // value.
        for (const QString &name : std::as_const(m_parsed.names))
            params.insert(name, m_master->rowValue(*masterRow, m_master->fieldIndex(name)));
        set = fetch(params);
    } else {
        set = std::make_shared<RowSet>();
    }
    // The weak back link lets removeFromSet, descendsFrom and newer reads find a row's master.
    for (const RowPtr &r : std::as_const(set->rows))
        r->master = masterRow;
    masterRow->details.insert(this, set);
    return set;
}

bool CachedView::loadTree(const RowPtr &top)
{
    // Set before any read, so a read that throws is not tried again for this row.
    top->treeLoaded = true;
    QList<CachedView *> order; // every level, masters before their details
    // Breadth-first: i = -1 takes this view's details, each later i the details of order[i], so
    // masters come before their details.
    for (int i = -1; i < order.size(); ++i)
        for (CachedView *d : std::as_const(i < 0 ? m_details : order[i]->m_details))
            order.append(d);
    QHash<QString, QVariant> params;
    bool loaded = false;
    QHash<const CachedView *, QVector<RowPtr>> rowsOf; // rows read per view
    rowsOf.insert(this, {top});
    // A view without a tree statement is skipped, and so is every view below it, since rowsOf
    // never gets its rows.
    for (CachedView *d : std::as_const(order)) {
        if (d->m_treeSql.sql.isEmpty())
            continue;
        const auto read = rowsOf.constFind(d->m_master);
        if (read == rowsOf.constEnd())
            continue; // its master's rows were not read here
        const CachedView &mv = *d->m_master;
        // One parameter set serves the whole tree, each name read from the top row of this view
        // the first time a statement needs it.
        for (const QString &name : std::as_const(d->m_treeSql.names))
            if (!params.contains(name))
                params.insert(name, rowValue(*top, fieldIndex(name)));
        QVector<int> childCols, masterCols; // the link columns on either side
        bool stored = true;                 // all of them columns of the rows
        for (const auto &[c, p] : std::as_const(d->m_link)) {
            childCols.append(d->fieldIndex(c));
            masterCols.append(mv.fieldIndex(p));
            // The fast comparison needs every link column stored on both sides; otherwise values
            // go through rowValue.
            stored = stored && childCols.last() >= 0 && d->m_fields[childCols.last()].isStored()
                     && masterCols.last() >= 0 && mv.m_fields[masterCols.last()].isStored();
        }
        struct Target {
            RowPtr master;
            RowSet *set;
        };
        QVector<Target> targets;
        targets.reserve(read->size());
        for (const RowPtr &m : read.value()) {
            // Masters whose set was read earlier, or not in the database, get no target; their
            // fetched rows are left out below.
            if (m->details.contains(d) || !m->inDatabase)
                continue; // read before, possibly with changes of its own
            auto set = std::make_shared<RowSet>();
            targets.append({m, set.get()});
            m->details.insert(d, std::move(set));
        }
        // One statement reads the level for every master at once.
        const auto fetched = d->fetchWith(m_connection.readTransaction(), d->m_treeSql, params);

        // The rows come in their masters' order when the statement orders
        // by the link columns: each row is compared with the last master
        // hit and the one after it. Rows in another order are found by the
        // link columns' text, as a master's detail statement would find them.
        auto sameMaster = [&](const Row &r, const Target &t) {
            for (int i = 0; i < childCols.size(); ++i) {
                const bool same =
                    stored ? sameKeyValue(r.values[childCols[i]], std::as_const(t.master->values)[masterCols[i]])
                           : sameValue(d->rowValue(r, childCols[i]), mv.rowValue(*t.master, masterCols[i]));
                if (!same)
                    return false;
            }
            return true;
        };
        QHash<QString, int> byKey;
        auto keyOf = [](const CachedView &v, const Row &r, const QVector<int> &cols) {
            QString key;
            for (int f : cols) {
                key += fieldText(v.rowValue(r, f));
                key += QChar(0x1f);
            }
            return key;
        };
        int at = -1;
        QVector<RowPtr> mine;
        mine.reserve(fetched->rows.size());
        for (RowPtr &r : fetched->rows) {
            // Example: masters A, B, C and rows a1, a2, b1, c1: a1 matches A as the one after
            // none, a2 stays on A, b1 moves to B, c1 to C, with no hashing.
            if (at < 0 || !sameMaster(*r, targets[at])) {
                if (at + 1 < targets.size() && sameMaster(*r, targets[at + 1])) {
                    ++at;
                } else {
                    if (targets.isEmpty())
                        break; // every master had its rows already
                    // The text index is built only at the first row out of order; 0x1f after each
                    // column keeps "1","23" apart from "12","3".
                    if (byKey.isEmpty())
                        for (int i = 0; i < targets.size(); ++i)
                            byKey.insert(keyOf(mv, *targets[i].master, masterCols), i);
                    const int hit = byKey.value(keyOf(*d, *r, childCols), -1);
                    // A row of a skipped master, or of no master, is left out.
                    if (hit < 0)
                        continue;
                    at = hit;
                }
            }
            r->master = targets[at].master;
            targets[at].set->rows.append(r);
            mine.append(std::move(r));
        }
        rowsOf.insert(d, std::move(mine));
        // True once any statement ran, even with no rows; detailRowsOf then looks in the master
        // row again.
        loaded = true;
    }
    return loaded;
}

void CachedView::syncDetails()
{
    for (CachedView *d : std::as_const(m_details))
        if (d->isOpen() || isOpen())
            d->followMaster();
}

// --------------------------------------------------------------------- cursor

void CachedView::requireOpen() const
{
    if (m_state == State::Closed)
        throw DbError(QStringLiteral("%1: a tabela não está aberta.").arg(m_name));
}

void CachedView::checkBrowse()
{
    // Moving off a row posts its edit first; a post that throws leaves the cursor where it was.
    if (m_state == State::Editing || m_state == State::Inserting)
        post();
}

void CachedView::setCurrentIndex(int index)
{
    requireOpen();
    // Out of range and the current index are ignored without an error.
    if (index < 0 || index >= m_visible.size() || index == m_cursor)
        return;
    checkBrowse();
    m_cursor = index;
    emit currentChanged(m_cursor);
    syncDetails();
}

void CachedView::first()
{
    setCurrentIndex(0);
}

void CachedView::last()
{
    setCurrentIndex(int(m_visible.size()) - 1);
}

bool CachedView::next()
{
    // false at the last row, with the cursor unchanged.
    if (m_cursor + 1 >= m_visible.size())
        return false;
    setCurrentIndex(m_cursor + 1);
    return true;
}

bool CachedView::prior()
{
    if (m_cursor <= 0)
        return false;
    setCurrentIndex(m_cursor - 1);
    return true;
}

bool CachedView::locate(const QString &fieldName, const QVariant &value)
{
    requireOpen();
    const int f = fieldIndex(fieldName);
    if (f < 0)
        throw DbError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, fieldName));
    // Values compare as text, the way an Equals filter term does; only visible rows are searched
    // and the first match wins.
    const FilterTerm term{fieldName, fieldText(value), FilterTerm::Match::Equals};
    for (int i = 0; i < m_visible.size(); ++i) {
        if (Filter::termMatches(term, fieldText(rowValue(*m_rows->rows[m_visible[i]], f)))) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// --------------------------------------------------------------------- filter

void CachedView::setFilter(const Filter &filter)
{
    // An edit is posted first; the current row keeps the cursor when the new filter still shows
    // it, else the first visible row takes it.
    checkBrowse();
    m_filter = filter;
    const RowPtr current = currentRow();
    rebuildVisible();
    m_cursor = m_visible.isEmpty() ? -1 : 0;
    for (int i = 0; current && i < m_visible.size(); ++i)
        if (m_rows->rows[m_visible[i]] == current)
            m_cursor = i;
    emitReset();
    emit currentChanged(m_cursor);
    syncDetails();
}

void CachedView::clearFilter()
{
    setFilter(Filter());
}

// ----------------------------------------------------------------------- data

RowPtr CachedView::currentRow() const
{
    if (m_cursor < 0 || m_cursor >= m_visible.size())
        return {};
    return m_rows->rows[m_visible[m_cursor]];
}

RowPtr CachedView::rowAt(int row) const
{
    if (row < 0 || row >= m_visible.size())
        return {};
    return m_rows->rows[m_visible[row]];
}

const QVector<RowPtr> &CachedView::allRows() const
{
    return m_rows->rows;
}

QVariant CachedView::rowValue(const Row &row, int f) const
{
    // An index out of range reads null, as do a nested field and a calculated field with no
    // calculation.
    if (f < 0 || f >= m_fields.size())
        return {};
    switch (m_fields[f].kind) {
    case FieldKind::Stored:
        return row.values.value(f);
    case FieldKind::Lookup:
        return lookupValue(row, f);
    case FieldKind::Calculated: {
        const auto it = m_calculations.find(f);
        return it == m_calculations.end() ? QVariant() : it.value()(*this, row);
    }
    case FieldKind::Nested:
        return {};
    }
    return {};
}

QVariant CachedView::lookupValue(const Row &row, int f) const
{
    const auto lookup = m_lookups.constFind(f);
    if (lookup == m_lookups.cend())
        return {};
    CachedView *source = lookup->source;
    const QVariant key = row.values.value(lookup->keyField);
    // A null key matches nothing.
    if (!key.isValid() || key.isNull())
        return {};
    const int keyIdx = lookup->sourceKey;
    const int resultIdx = lookup->sourceResult;
    if (keyIdx < 0 || resultIdx < 0)
        return {};
    // The source keeps an index of its key column, rebuilt after it changes.
    if (source->m_lookupVersion != source->m_version) {
        source->m_lookupIndex.clear();
        source->m_lookupVersion = source->m_version;
    }
    auto it = source->m_lookupIndex.find(keyIdx);
    if (it == source->m_lookupIndex.end()) {
        QHash<QString, int> index;
        const auto &rows = source->m_rows->rows;
        // Filled from the last row to the first, so with duplicate keys the first row wins: rows 0
        // and 3 both keyed "7" leave 0. Keys compare as text, so Int 7 matches "7".
        for (int i = int(rows.size()) - 1; i >= 0; --i)
            index.insert(rows[i]->values.value(keyIdx).toString(), i);
        it = source->m_lookupIndex.insert(keyIdx, index);
    }
    const int at = it.value().value(key.toString(), -1);
    if (at < 0)
        return {};
    return source->m_rows->rows[at]->values.value(resultIdx);
}

QVariant CachedView::value(const QString &fieldName) const
{
    const int f = fieldIndex(fieldName);
    if (f < 0)
        throw DbError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, fieldName));
    const RowPtr row = currentRow();
    return row ? rowValue(*row, f) : QVariant();
}

QVariant CachedView::value(int row, int f) const
{
    // Out of range reads null instead of throwing.
    if (row < 0 || row >= m_visible.size() || f < 0 || f >= m_fields.size())
        return {};
    const Row &r = *std::as_const(m_rows->rows)[m_visible[row]];
    if (m_fields[f].kind == FieldKind::Stored) // the common case, read straight from the row
        return r.values[f];
    return rowValue(r, f);
}

bool CachedView::isNull(const QString &fieldName) const
{
    const QVariant v = value(fieldName);
    return !v.isValid() || v.isNull();
}

QString CachedView::text(const QString &fieldName) const
{
    return fieldText(value(fieldName));
}

QVariant CachedView::coerce(const FieldDef &f, const QVariant &value) const
{
    // Null and invalid inputs clear the field.
    if (!value.isValid() || value.isNull())
        return {};
    // A null date or time (QDate(), QDateTime()) clears the field, as a
    // null does: Qt 6's QVariant does not count it as null.
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (value.toDate().isNull())
            return {};
        break;
    case QMetaType::QDateTime:
        if (value.toDateTime().isNull())
            return {};
        break;
    case QMetaType::QTime:
        if (value.toTime().isNull())
            return {};
        break;
    default:
        break;
    }
    // Empty text clears every non-text field, so an emptied number field holds null rather than
    // failing.
    const bool isText = value.typeId() == QMetaType::QString;
    if (isText && value.toString().isEmpty() && f.type != FieldType::Text && f.type != FieldType::FixedText
        && f.type != FieldType::Memo)
        return {};
    switch (f.type) {
    case FieldType::Integer: {
        bool ok = false;
        // Text is trimmed first: " 42 " gives 42, while a value beyond the int range, such as
        // 3000000000, throws.
        const qlonglong v = isText ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok || v < INT_MIN || v > INT_MAX)
            throw DbError(QStringLiteral("'%1' não é um valor inteiro válido para o campo %2.")
                              .arg(value.toString(), f.name));
        return int(v);
    }
    case FieldType::Double: {
        bool ok = false;
        double v = 0;
        if (isText) {
            // One rule for typed, pasted and imported text (io::lerNumero):
            // a "." that could be either separator is refused, never read
            // as thousands.
            const io::LeituraNumero lido = io::lerNumero(value.toString());
            if (lido.ambiguo)
                throw DbError(QStringLiteral("'%1' é ambíguo para o campo %2: use a vírgula como separador decimal.")
                                  .arg(value.toString().trimmed(), f.name));
            ok = lido.valor.has_value();
            v = lido.valor.value_or(0);
        } else {
            v = value.toDouble(&ok);
        }
        if (!ok)
            throw DbError(QStringLiteral("'%1' não é um número válido para o campo %2.").arg(value.toString(), f.name));
        return v;
    }
    case FieldType::Date: {
        // A date-time gives its date; text must follow dd/MM/yyyy.
        QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (isText)
            d = QDate::fromString(value.toString().trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            throw DbError(QStringLiteral("'%1' não é uma data válida para o campo %2.").arg(value.toString(), f.name));
        return d;
    }
    case FieldType::Timestamp: {
        QDateTime dt = value.toDateTime();
        if (isText)
            dt = QDateTime::fromString(value.toString().trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!dt.isValid())
            throw DbError(QStringLiteral("'%1' não é uma data e hora válida para o campo %2.").arg(value.toString(), f.name));
        return dt;
    }
    case FieldType::Text:
    case FieldType::FixedText: {
        const QString s = value.typeId() == QMetaType::QDate ? fieldText(value) : value.toString();
        // A size of 0 or less sets no limit; a date in a text field is written as fieldText
        // formats it.
        if (f.size > 0 && s.size() > f.size)
            throw DbError(QStringLiteral("O valor do campo %1 tem mais de %2 caracteres.").arg(f.name).arg(f.size));
        return s;
    }
    case FieldType::Memo:
        return value.toString();
    case FieldType::Nested:
        break;
    }
    // Nested fields take no values.
    throw DbError(QStringLiteral("O campo %1 não recebe valores.").arg(f.name));
}

void CachedView::requireEditing(const char *what) const
{
    if (m_state != State::Editing && m_state != State::Inserting)
        throw DbError(QStringLiteral("%1: a tabela não está em edição (%2).").arg(m_name, QString::fromLatin1(what)));
}

void CachedView::setValue(const QString &fieldName, const QVariant &value)
{
    requireEditing("alterar campo");
    const int f = fieldIndex(fieldName);
    if (f < 0)
        throw DbError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, fieldName));
    const FieldDef &def = m_fields[f];
    // Lookup, calculated and nested fields are read-only.
    if (!def.isStored())
        throw DbError(QStringLiteral("O campo %1 não pode ser alterado.").arg(def.name));
    const QVariant v = coerce(def, value);
    Row &row = *m_editRow;
    const QVariant &current = std::as_const(row.values)[f];
    // The same value of the same type changes nothing, so the row is neither marked modified nor
    // versioned; an Int 5 over a LongLong 5 is still written.
    if (sameValue(current, v) && current.typeId() == v.typeId())
        return;
    if (row.logged && !row.inDatabase && !row.deleted)
        root()->forgetKeysOf(*this, f); // the key memo counted the value it had
    // The original is kept before the first write so discardChange can restore it.
    keepOriginal(row);
    row.values[f] = v;
    m_modified = true;
    ++m_version;
    emit rowChanged(m_cursor);
}

// -------------------------------------------------------------------- editing

void CachedView::requireWritable() const
{
    if (m_table.isEmpty())
        throw DbError(QStringLiteral("%1 é somente para consulta: não pode ser alterada.").arg(m_name));
}

void CachedView::ensureMasterEditing()
{
    // A detail change needs a current master row; a browsing master is put into edit as well.
    if (!m_master)
        return;
    if (!m_master->currentRow())
        throw DbError(QStringLiteral("%1: não há registro principal para este detalhe.").arg(m_name));
    if (m_master->state() == State::Browsing)
        m_master->edit();
}

void CachedView::edit()
{
    requireOpen();
    requireWritable();
    if (m_state == State::Editing || m_state == State::Inserting)
        return;
    const RowPtr row = currentRow();
    if (!row)
        throw DbError(QStringLiteral("%1: não há registro para editar.").arg(m_name));
    ensureMasterEditing();
    m_editRow = row;
    // The backup is what cancel restores.
    m_backup = row->values;
    m_modified = false;
    m_state = State::Editing;
    emit stateChanged();
}

void CachedView::newRow(bool atEnd)
{
    requireOpen();
    requireWritable();
    checkBrowse();
    ensureMasterEditing();
    auto row = std::make_shared<Row>();
    row->values = QVector<QVariant>(m_fields.size());
    if (m_master) {
        const RowPtr masterRow = m_master->currentRow();
        // The new row hangs on the master's current row and copies its link columns from it.
        row->master = masterRow;
        for (const auto &[child, parent] : std::as_const(m_link))
            row->values[fieldIndex(child)] = m_master->rowValue(*masterRow, m_master->fieldIndex(parent));
    }
    int at = int(m_rows->rows.size());
    // insert places the row before the current one in the set; append, or no current row, places
    // it at the end.
    if (!atEnd && m_cursor >= 0)
        at = m_visible[m_cursor];
    m_rows->rows.insert(at, row);
    const qsizetype held = m_rows->rows.size();
    // With no filter and a visible list of 0..held-2 before the row came in, its index is
    // appended; otherwise the list is rebuilt.
    if (m_filter.isEmpty() && m_visible.size() == held - 1 && (held == 1 || m_visible.last() == held - 2))
        m_visible.append(int(held) - 1); // every row was visible and still is: no need to go over them
    else
        rebuildVisible();
    // A new row stays visible while it is edited, whatever the filter says.
    const auto where = std::lower_bound(m_visible.begin(), m_visible.end(), at);
    const int pos = int(where - m_visible.begin());
    // The new row is put into the visible list even when the filter would hide it.
    if (where == m_visible.end() || *where != at)
        m_visible.insert(pos, at);
    m_cursor = pos;
    m_editRow = row;
    m_backup.clear();
    m_modified = false;
    m_state = State::Inserting;
    emitReset();
    emit currentChanged(m_cursor);
    emit stateChanged();
    syncDetails();
    // onNewRecord runs in the Inserting state, so it may call setValue or assignKey.
    if (onNewRecord)
        onNewRecord(*this);
}

void CachedView::insert()
{
    newRow(false);
}

void CachedView::append()
{
    newRow(true);
}

void CachedView::post()
{
    requireEditing("gravar");
    // beforePost may throw, leaving the row in edit; required stored fields are checked after it.
    if (beforePost)
        beforePost(*this);
    for (int f : std::as_const(m_storedFields)) {
        const FieldDef &def = m_fields[f];
        const QVariant &v = m_editRow->values[f];
        if (def.required && (!v.isValid() || v.isNull()))
            throw DbError(QStringLiteral("O campo %1 é obrigatório.").arg(def.name));
    }
    const RowPtr row = m_editRow;
    const bool inserting = m_state == State::Inserting;
    bool changed = inserting;
    // An edit counts only when a stored value differs from its backup; an unchanged edit goes back
    // to Browsing without a log entry.
    if (!inserting)
        for (int f : std::as_const(m_storedFields))
            if (!sameValue(row->values[f], m_backup.value(f)))
                changed = true;
    m_state = State::Browsing;
    m_editRow.reset();
    m_backup.clear();
    m_modified = false;
    // Posting a refused row again is the user's retry: its old reason goes.
    if (row->logged)
        row->refusal.clear();
    if (changed)
        logChange(row);
    ++m_version;
    emit stateChanged();
    // With a filter the posted row may no longer match; the cursor stays on it when it still
    // shows, else goes to the first visible row.
    if (m_filter.isEmpty() == false) {
        const RowPtr keep = row;
        rebuildVisible();
        m_cursor = -1;
        for (int i = 0; i < m_visible.size(); ++i)
            if (m_rows->rows[m_visible[i]] == keep)
                m_cursor = i;
        if (m_cursor < 0 && !m_visible.isEmpty())
            m_cursor = 0;
        emitReset();
        emit currentChanged(m_cursor);
    }
    if (afterPost)
        afterPost(*this);
}

void CachedView::cancel()
{
    if (m_state == State::Editing) {
        // The row's values come back from the backup; its original stays as it was.
        m_editRow->values = m_backup;
        m_editRow.reset();
        m_state = State::Browsing;
        m_modified = false;
        emit rowChanged(m_cursor);
        ++m_version;
        emit stateChanged();
        return;
    }
    if (m_state == State::Inserting) {
        const RowPtr row = m_editRow;
        m_editRow.reset();
        // What was posted under the cancelled row goes with it: no child is
        // ever written under a parent it was not made for.
        dropLogged(row);
        m_rows->rows.removeOne(row);
        m_state = State::Browsing;
        m_modified = false;
        const int was = m_cursor;
        rebuildVisible();
        // The cursor keeps its position, clamped to the last visible row.
        m_cursor = m_visible.isEmpty() ? -1 : qMin(was, int(m_visible.size()) - 1);
        emitReset();
        emit currentChanged(m_cursor);
        emit stateChanged();
        syncDetails();
    }
}

void CachedView::remove()
{
    requireOpen();
    requireWritable();
    if (m_state == State::Inserting) {
        cancel();
        return;
    }
    if (m_state == State::Editing)
        cancel();
    const RowPtr row = currentRow();
    if (!row)
        throw DbError(QStringLiteral("%1: não há registro para excluir.").arg(m_name));
    ensureMasterEditing();
    // A database row stays in the log as deleted; a never-written row is dropped with everything
    // posted under it.
    if (row->inDatabase) {
        row->deleted = true;
        logChange(row);
    } else {
        dropLogged(row); // a row never written leaves nothing to delete
    }
    const int was = m_cursor;
    m_rows->rows.removeOne(row);
    rebuildVisible();
    m_cursor = m_visible.isEmpty() ? -1 : qMin(was, int(m_visible.size()) - 1);
    emitReset();
    emit currentChanged(m_cursor);
    syncDetails();
    if (afterDelete)
        afterDelete(*this);
}

void CachedView::logChange(const RowPtr &row)
{
    // A row enters the log once; later posts change it in place.
    if (row->logged)
        return;
    row->logged = true;
    CachedView *top = root();
    top->m_log.append(LogEntry{this, row});
    // A new row raises the batch's key memo at once.
    if (!row->inDatabase && !row->deleted)
        top->noteNewKey(*this, *row);
}

void CachedView::dropLogged(const RowPtr &row)
{
    // Marked dropped even when not logged; every logged row below it leaves the log too.
    row->dropped = true;
    CachedView *top = root();
    auto &log = top->m_log;
    const auto gone = std::remove_if(log.begin(), log.end(), [&](const LogEntry &e) {
        if (e.row != row && !descendsFrom(*e.row, row.get()))
            return false;
        e.row->logged = false;
        e.row->dropped = true;
        return true;
    });
    // The whole memo is cleared, since it may have counted a dropped row.
    if (gone != log.end())
        top->forgetKeys(); // the key memo may have counted a dropped row
    log.erase(gone, log.end());
}

bool CachedView::hasPendingChanges() const
{
    const CachedView *v = this;
    while (v->m_master)
        v = v->m_master;
    return !v->m_log.isEmpty();
}

int CachedView::pendingCount() const
{
    const CachedView *v = this;
    while (v->m_master)
        v = v->m_master;
    return int(v->m_log.size());
}

QList<PendingChange> CachedView::pendingChanges() const
{
    const CachedView *v = this;
    while (v->m_master)
        v = v->m_master;
    QList<PendingChange> list;
    for (const LogEntry &e : v->m_log) {
        PendingChange c;
        c.view = e.view;
        c.row = e.row;
        // deleted is tested first, so a deleted database row reads as Delete, not Update.
        c.kind = e.row->deleted ? PendingChange::Kind::Delete
                 : e.row->inDatabase ? PendingChange::Kind::Update
                                     : PendingChange::Kind::Insert;
        c.reason = e.row->refusal;
        list.append(c);
    }
    return list;
}

QString CachedView::refusalReason(int row) const
{
    const RowPtr r = rowAt(row);
    return r ? r->refusal : QString();
}

void CachedView::removeFromSet(const RowPtr &row)
{
    // A detail's rows live in the master row's set, which may not be the one shown; the view is
    // refreshed only when it is.
    std::shared_ptr<RowSet> set = m_rows;
    if (m_master) {
        const RowPtr m = row->master.lock();
        set = m ? m->details.value(this) : nullptr;
    }
    const RowPtr current = currentRow();
    if (set && set->rows.removeOne(row) && set == m_rows)
        afterRowsChanged(current);
}

void CachedView::restoreDeleted(const RowPtr &row)
{
    std::shared_ptr<RowSet> set = m_rows;
    if (m_master) {
        const RowPtr m = row->master.lock();
        set = m ? m->details.value(this) : nullptr;
    }
    // A row already in its set, or whose master is gone, is left alone.
    if (!set || set->rows.contains(row))
        return;
    const RowPtr current = currentRow();
    set->rows.append(row);
    if (set == m_rows)
        afterRowsChanged(current);
}

void CachedView::discardChange(const RowPtr &row)
{
    CachedView *top = root();
    const auto it = std::find_if(top->m_log.cbegin(), top->m_log.cend(), [&](const LogEntry &e) { return e.row == row; });
    // A row not in the log has nothing to discard.
    if (it == top->m_log.cend())
        return;
    CachedView *view = it->view;
    top->forgetKeys(); // the key memo may have counted the row's key
    // An edit in progress on the row is cancelled first.
    if (view->m_editRow == row)
        view->cancel();
    // A new row leaves the log with its descendants, then leaves its set.
    if (!row->inDatabase) {
        top->dropLogged(row);
        view->removeFromSet(row);
        return;
    }
    top->m_log.removeAt(it - top->m_log.cbegin());
    row->logged = false;
    row->refusal.clear();
    // Values return to those read before the first change, and a deleted row comes back to its
    // set.
    if (!row->original.isEmpty()) {
        row->values = row->original;
        row->original.clear();
    }
    if (row->deleted) {
        row->deleted = false;
        view->restoreDeleted(row);
    }
    ++view->m_version;
    emit view->reset();
}

void CachedView::discardPendingChanges()
{
    CachedView *top = root();
    // Copied, since discardChange changes the log; rows already dropped with a discarded master
    // are no longer logged and are skipped.
    const QVector<LogEntry> entries = top->m_log;
    for (const LogEntry &e : entries)
        if (e.row->logged)
            top->discardChange(e.row);
}

RowPtr CachedView::readRow(Transaction &tx, const Row &row)
{
    // Without a full key held by the view there is nothing to read by: null.
    const QStringList key = keyColumns();
    if (key.isEmpty())
        return {};
    QStringList cols, where;
    for (int f : std::as_const(m_storedFields))
        cols << m_fields[f].name;
    QVariantList params;
    for (const QString &k : key) {
        where << k + QStringLiteral(" = ?");
        // Key columns are matched with "?" and bound in key order.
        params << storedValue(row, fieldIndex(k));
    }
    Statement &st = m_connection.cachedStatement(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                                     .arg(cols.join(QLatin1Char(',')), m_table,
                                                          where.join(QStringLiteral(" AND "))));
    st.setTransaction(tx);
    st.bindAll(params);
    st.execute();
    RowPtr fresh;
    // Null when the row is gone; any further row is read past.
    if (st.fetch()) {
        fresh = std::make_shared<Row>();
        fresh->values = QVector<QVariant>(m_fields.size());
        for (int i = 0; i < m_storedFields.size(); ++i)
            fresh->values[m_storedFields[i]] = st.value(i);
        fresh->inDatabase = true;
        while (st.fetch()) {
        }
    }
    return fresh;
}

void CachedView::reloadRow(const RowPtr &row)
{
    CachedView *top = root();
    const auto it = std::find_if(top->m_log.cbegin(), top->m_log.cend(), [&](const LogEntry &e) { return e.row == row; });
    // The row's own view reads it again, or this one when the row is not logged.
    CachedView *view = it == top->m_log.cend() ? this : it->view;
    const bool inDatabase = row->inDatabase;
    top->discardChange(row);
    // A never-written row is only discarded.
    if (!inDatabase)
        return;
    const RowPtr fresh = view->readRow(m_connection.readTransaction(), *row);
    if (!fresh) {
        // A row the database no longer has leaves its set.
        view->removeFromSet(row);
        return;
    }
    for (int f : std::as_const(view->m_storedFields))
        row->values[f] = fresh->values[f];
    ++view->m_version;
    emit view->reset();
}

// ----------------------------------------------------------------- write-back

void CachedView::beginBatch()
{
    CachedView *top = root();
    // Batches nest at the root; the memo starts empty at the outermost begin.
    if (top->m_batch++ == 0)
        top->forgetKeys();
}

void CachedView::endBatch()
{
    CachedView *top = root();
    // An endBatch with no batch open is ignored.
    if (top->m_batch == 0)
        return;
    // Only the outermost end clears the memo and writes the tree, with reportAll false.
    if (--top->m_batch == 0) {
        top->forgetKeys();
        top->writeTree(false);
    }
}

bool CachedView::inBatch() const
{
    const CachedView *v = this;
    while (v->m_master)
        v = v->m_master;
    return v->m_batch > 0;
}

void CachedView::applyUpdates(bool retryRefused)
{
    if (m_state == State::Editing || m_state == State::Inserting) {
        // An unchanged edit is cancelled instead of posted; an insert is always posted.
        if (m_modified || m_state == State::Inserting)
            post();
        else
            cancel();
    }
    root()->writeTree(retryRefused);
}

void CachedView::writeTree(bool reportAll)
{
    WriteBack(*this, reportAll).run();
}

void CachedView::syncSiblings(const RowPtr &row, bool deleted, bool inserted, const QVector<QVariant> &keyAsRead)
{
    // Rows are matched on keyAsRead, column by column in key order; a key the view cannot hold, or
    // a keyAsRead of another length, stops here.
    const QStringList key = keyColumns();
    if (key.isEmpty() || keyAsRead.size() != key.size())
        return;
    const QList<CachedView *> views = registry().value(&m_connection);
    for (CachedView *w : views) {
        // Only other open top-level views of the same table are touched.
        if (w == this || w->m_table != m_table || w->m_master || !w->isOpen())
            continue;
        QVector<int> wKey;
        for (const QString &k : key)
            wKey << w->fieldIndex(k);
        if (wKey.contains(-1))
            continue;
        RowPtr hit;
        for (const RowPtr &r : std::as_const(w->m_rows->rows)) {
            if (!r->inDatabase)
                continue;
            bool same = true;
            for (int i = 0; i < wKey.size() && same; ++i)
                same = sameValue(storedValue(*r, wKey[i]), keyAsRead[i]);
            if (same) {
                hit = r;
                break;
            }
        }
        bool changed = false;
        const RowPtr current = w->currentRow();
        // A row in edit in that view is left to its own write-back.
        if (hit && hit == w->m_editRow)
            continue; // being edited there; its own write-back will tell
        if (deleted) {
            // A deleted row leaves the other view unless it is logged there.
            if (hit && !hit->logged) {
                w->m_rows->rows.removeOne(hit);
                changed = true;
            }
        } else if (hit) {
            const int wVersion = w->m_versionField.isEmpty() ? -1 : w->fieldIndex(w->m_versionField);
            for (int f : std::as_const(w->m_storedFields)) {
                const int mine = fieldIndex(w->m_fields[f].name);
                if (mine < 0 || !m_fields[mine].isStored())
                    continue;
                const QVariant &now = row->values[mine];
                // A row with no changes there takes every written value; a changed row takes only
                // fields it did not change, updating their originals, and keeps its own version
                // stamp while its original moves to the new one.
                if (hit->original.isEmpty()) {
                    hit->values[f] = now;
                } else if (sameValue(hit->values[f], hit->original[f])) {
                    hit->values[f] = now; // not changed there: takes what was written here
                    hit->original[f] = now;
                } else if (f == wVersion) {
                    hit->original[f] = now; // its own stamp stays, compared with the new one
                }
            }
            changed = true;
        } else if (inserted && w->m_parsed.names.isEmpty()) {
            // A view of the whole table gets the new row too.
            auto copy = std::make_shared<Row>();
            copy->values = QVector<QVariant>(w->m_fields.size());
            for (int f : std::as_const(w->m_storedFields)) {
                const int mine = fieldIndex(w->m_fields[f].name);
                if (mine >= 0 && m_fields[mine].isStored())
                    copy->values[f] = row->values[mine];
            }
            copy->inDatabase = true;
            w->m_rows->rows.append(copy);
            changed = true;
        }
        // The other view keeps its current row where it can and updates its details.
        if (changed)
            w->afterRowsChanged(current);
    }
}

} // namespace vestra::db
