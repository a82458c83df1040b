#include "platform/db/CachedView.h"

#include "platform/db/Database.h"
#include "platform/io/Numero.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <map>

namespace vestra::db {

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

// The value of stored field f as the database holds it: the values as read
// while the row is unchanged, else what was kept at its first change.
const QVariant &storedValue(const Row &row, int f)
{
    return row.original.isEmpty() ? row.values[f] : row.original[f];
}

// Keeps a database row's values as read before its first change; the copy
// shares the values' data until they are written to.
void keepOriginal(Row &row)
{
    if (row.inDatabase && row.original.isEmpty())
        row.original = row.values;
}

QString fieldText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return v.toString();
    }
}

} // namespace

CachedView::CachedView(Connection &connection, QString name, QString table, QString selectSql,
                       QVector<FieldDef> fields, QObject *parent)
    : QObject(parent), m_connection(connection), m_name(std::move(name)), m_table(std::move(table)),
      m_fields(std::move(fields)), m_rows(std::make_shared<RowSet>())
{
    setObjectName(m_name);
    if (!m_table.isEmpty())
        requireIdentifier(m_table);
    for (int i = 0; i < m_fields.size(); ++i) {
        FieldDef &f = m_fields[i];
        f.name = f.name.toUpper();
        if (f.isStored())
            requireIdentifier(f.name);
        m_fieldIndex.insert(f.name, i);
        if (f.isStored())
            m_storedFields.append(i);
    }
    setSelectSql(selectSql);
}

CachedView::~CachedView() = default;

int CachedView::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toUpper(), -1);
}

const FieldDef &CachedView::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, name));
    return m_fields[i];
}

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
    m_lookupSources.insert(i, source);
    connect(source, &CachedView::reset, this, [this] { emitReset(); });
}

void CachedView::setCalculation(const QString &fieldName, Calculation calc)
{
    const int i = fieldIndex(fieldName);
    if (i < 0)
        throw DbError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, fieldName));
    m_calculations.insert(i, std::move(calc));
}

void CachedView::setKeyRule(const QString &keyField, QStringList scopeFields)
{
    requireIdentifier(keyField.toUpper());
    m_keyField = keyField.toUpper();
    for (QString &s : scopeFields)
        s = s.toUpper();
    m_keyScope = std::move(scopeFields);
}

KeyScope CachedView::scopeOf(const Row &row) const
{
    KeyScope scope;
    for (const QString &f : m_keyScope)
        scope.append({f, row.values.value(fieldIndex(f))});
    return scope;
}

int CachedView::nextKeyValue() const
{
    const RowPtr row = currentRow();
    if (!row)
        throw DbError(QStringLiteral("%1: nenhum registro atual.").arg(m_name));
    const KeyScope scope = scopeOf(*row);
    int key = nextKey(m_connection, m_table, m_keyField, scope);
    // New rows waiting in the change log hold keys the database does not
    // know yet; the next key goes past them too.
    for (const LogEntry &e : std::as_const(const_cast<CachedView *>(this)->root()->m_log)) {
        if (e.row == row || e.row->inDatabase || e.row->deleted || e.view->m_table != m_table)
            continue;
        if (e.view->scopeOf(*e.row) != scope)
            continue;
        const int k = e.view->fieldIndex(m_keyField);
        if (k >= 0)
            key = std::max(key, e.row->values.value(k).toInt() + 1);
    }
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
    setValue(m_keyField, nextKeyValue());
}

// ------------------------------------------------------------------ statement

void CachedView::setSelectSql(const QString &sql)
{
    m_selectSql = sql;
    m_parsed = parseNamedParameters(sql);
}

void CachedView::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toUpper(), value);
}

void CachedView::clearParams()
{
    m_params.clear();
}

std::shared_ptr<RowSet> CachedView::fetch(const QHash<QString, QVariant> &params)
{
    auto set = std::make_shared<RowSet>();
    Transaction tx(m_connection, Transaction::Mode::ReadOnly);
    Statement st(tx, m_parsed.sql);
    for (int i = 0; i < m_parsed.names.size(); ++i)
        st.bind(i, params.value(m_parsed.names[i])); // an unset parameter is null
    st.execute();

    QVector<QPair<int, int>> map; // statement column -> field
    QVector<bool> seen(m_fields.size(), false);
    for (int c = 0; c < st.columnCount(); ++c) {
        const int f = fieldIndex(st.column(c).name);
        if (f >= 0 && m_fields[f].isStored() && !seen[f]) {
            map.append({c, f});
            seen[f] = true;
        }
    }
    for (int f : std::as_const(m_storedFields))
        if (!seen[f])
            throw DbError(QStringLiteral("%1: a coluna %2 não veio do banco de dados.").arg(m_name, m_fields[f].name));

    const int n = int(m_fields.size());
    set->rows.reserve(256);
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
    tx.commit();
    return set;
}

void CachedView::open()
{
    if (m_master) {
        if (!m_master->isOpen())
            m_master->open();
        followMaster();
        return;
    }
    if (isOpen())
        close();
    auto rows = fetch(m_params);
    m_log.clear();
    m_state = State::Browsing;
    setRowSet(std::move(rows));
    emit stateChanged();
}

void CachedView::close()
{
    if (m_state == State::Closed)
        return;
    for (CachedView *d : std::as_const(m_details))
        d->close();
    m_rows = std::make_shared<RowSet>();
    m_visible.clear();
    m_cursor = -1;
    m_editRow.reset();
    m_modified = false;
    m_log.clear();
    m_state = State::Closed;
    ++m_version;
    emit reset();
    emit stateChanged();
}

void CachedView::refresh()
{
    if (m_master) {
        const RowPtr masterRow = m_master->currentRow();
        if (masterRow)
            masterRow->details.remove(this);
        followMaster();
        return;
    }
    open();
}

void CachedView::setRowSet(std::shared_ptr<RowSet> rows)
{
    m_rows = std::move(rows);
    m_editRow.reset();
    m_modified = false;
    rebuildVisible();
    m_cursor = m_visible.isEmpty() ? -1 : 0;
    emitReset();
    emit currentChanged(m_cursor);
    syncDetails();
}

void CachedView::emitReset()
{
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

bool CachedView::rowMatches(const Row &row) const
{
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
    if (!m_master || !m_master->isOpen()) {
        close();
        return;
    }
    const bool wasClosed = m_state == State::Closed;
    m_state = State::Browsing;
    setRowSet(masterRow ? detailRowsOf(masterRow) : std::make_shared<RowSet>());
    if (wasClosed)
        emit stateChanged();
}

std::shared_ptr<RowSet> CachedView::detailRowsOf(const RowPtr &masterRow)
{
    auto it = masterRow->details.find(this);
    if (it != masterRow->details.end())
        return it.value();
    std::shared_ptr<RowSet> set;
    if (masterRow->inDatabase) {
        QHash<QString, QVariant> params;
        for (const QString &name : std::as_const(m_parsed.names))
            params.insert(name, m_master->rowValue(*masterRow, m_master->fieldIndex(name)));
        set = fetch(params);
    } else {
        set = std::make_shared<RowSet>();
    }
    for (const RowPtr &r : std::as_const(set->rows))
        r->master = masterRow;
    masterRow->details.insert(this, set);
    return set;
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
    if (m_state == State::Editing || m_state == State::Inserting)
        post();
}

void CachedView::setCurrentIndex(int index)
{
    requireOpen();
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
    const FieldDef &def = m_fields[f];
    CachedView *source = m_lookupSources.value(f);
    if (!source)
        return {};
    const QVariant key = row.values.value(fieldIndex(def.keyField));
    if (!key.isValid() || key.isNull())
        return {};
    const int keyIdx = source->fieldIndex(def.lookupKeyField);
    const int resultIdx = source->fieldIndex(def.lookupResultField);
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
    if (row < 0 || row >= m_visible.size() || f < 0 || f >= m_fields.size())
        return {};
    const Row &r = *m_rows->rows[m_visible[row]];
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
    if (!value.isValid() || value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    if (isText && value.toString().isEmpty() && f.type != FieldType::Text && f.type != FieldType::FixedText
        && f.type != FieldType::Memo)
        return {};
    switch (f.type) {
    case FieldType::Integer: {
        bool ok = false;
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
        if (f.size > 0 && s.size() > f.size)
            throw DbError(QStringLiteral("O valor do campo %1 tem mais de %2 caracteres.").arg(f.name).arg(f.size));
        return s;
    }
    case FieldType::Memo:
        return value.toString();
    case FieldType::Nested:
        break;
    }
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
    if (!def.isStored())
        throw DbError(QStringLiteral("O campo %1 não pode ser alterado.").arg(def.name));
    const QVariant v = coerce(def, value);
    Row &row = *m_editRow;
    const QVariant &current = std::as_const(row.values)[f];
    if (sameValue(current, v) && current.typeId() == v.typeId())
        return;
    keepOriginal(row);
    row.values[f] = v;
    m_modified = true;
    ++m_version;
    emit rowChanged(m_cursor);
}

// -------------------------------------------------------------------- editing

void CachedView::ensureMasterEditing()
{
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
    if (m_state == State::Editing || m_state == State::Inserting)
        return;
    const RowPtr row = currentRow();
    if (!row)
        throw DbError(QStringLiteral("%1: não há registro para editar.").arg(m_name));
    ensureMasterEditing();
    m_editRow = row;
    m_backup = row->values;
    m_modified = false;
    m_state = State::Editing;
    emit stateChanged();
}

void CachedView::newRow(bool atEnd)
{
    requireOpen();
    checkBrowse();
    ensureMasterEditing();
    auto row = std::make_shared<Row>();
    row->values = QVector<QVariant>(m_fields.size());
    if (m_master) {
        const RowPtr masterRow = m_master->currentRow();
        row->master = masterRow;
        for (const auto &[child, parent] : std::as_const(m_link))
            row->values[fieldIndex(child)] = m_master->rowValue(*masterRow, m_master->fieldIndex(parent));
    }
    int at = int(m_rows->rows.size());
    if (!atEnd && m_cursor >= 0)
        at = m_visible[m_cursor];
    m_rows->rows.insert(at, row);
    rebuildVisible();
    // A new row stays visible while it is edited, whatever the filter says.
    const auto where = std::lower_bound(m_visible.begin(), m_visible.end(), at);
    const int pos = int(where - m_visible.begin());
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
    if (!inserting)
        for (int f : std::as_const(m_storedFields))
            if (!sameValue(row->values[f], m_backup.value(f)))
                changed = true;
    m_state = State::Browsing;
    m_editRow.reset();
    m_backup.clear();
    m_modified = false;
    if (changed)
        logChange(row);
    ++m_version;
    emit stateChanged();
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
        m_rows->rows.removeOne(row);
        m_state = State::Browsing;
        m_modified = false;
        const int was = m_cursor;
        rebuildVisible();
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
    row->deleted = true;
    logChange(row);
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
    if (row->logged)
        return;
    row->logged = true;
    root()->m_log.append(LogEntry{this, row});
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

// ----------------------------------------------------------------- write-back

void CachedView::applyUpdates()
{
    if (m_state == State::Editing || m_state == State::Inserting) {
        if (m_modified || m_state == State::Inserting)
            post();
        else
            cancel();
    }
    root()->writeTree();
}

bool CachedView::hasDeletedMaster(const Row &row) const
{
    for (RowPtr m = row.master.lock(); m; m = m->master.lock())
        if (m->deleted)
            return true;
    return false;
}

void CachedView::writeTree()
{
    if (m_writing || m_log.isEmpty())
        return;
    m_writing = true;
    struct Guard {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{m_writing};

    // Deletes first, deepest first; then inserts and updates, masters before
    // their details; the log's order within each level.
    QVector<LogEntry> order = m_log;
    std::stable_sort(order.begin(), order.end(), [](const LogEntry &a, const LogEntry &b) {
        const bool ad = a.row->deleted, bd = b.row->deleted;
        if (ad != bd)
            return ad;
        const int da = a.view->depth(), db = b.view->depth();
        return ad ? da > db : da < db;
    });

    for (int attempt = 0;; ++attempt) {
        const LogEntry *failing = nullptr;
        try {
            Transaction tx(m_connection);
            auto statement = [&](const QString &sql) -> Statement & {
                Statement &st = m_connection.cachedStatement(sql);
                st.setTransaction(tx);
                return st;
            };
            for (const LogEntry &e : std::as_const(order)) {
                failing = &e;
                CachedView &v = *e.view;
                Row &row = *e.row;
                if (v.m_table.isEmpty() || hasDeletedMaster(row))
                    continue; // the database's cascade takes care of the details
                QVariantList params;
                QString sql;
                const QStringList where = [&] {
                    QStringList w;
                    for (int f : std::as_const(v.m_storedFields)) {
                        if (v.m_fields[f].type == FieldType::Memo)
                            continue;
                        w << v.m_fields[f].name + QStringLiteral(" IS NOT DISTINCT FROM ?");
                    }
                    return w;
                }();
                // The row is found by its stored values as read.
                auto whereParams = [&] {
                    for (int f : std::as_const(v.m_storedFields))
                        if (v.m_fields[f].type != FieldType::Memo)
                            params << storedValue(row, f);
                };
                if (row.deleted) {
                    if (!row.inDatabase)
                        continue;
                    sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(v.m_table, where.join(QStringLiteral(" AND ")));
                    whereParams();
                } else if (!row.inDatabase) {
                    QStringList cols, marks;
                    for (int f : std::as_const(v.m_storedFields)) {
                        cols << v.m_fields[f].name;
                        marks << QStringLiteral("?");
                        params << std::as_const(row.values)[f];
                    }
                    sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(v.m_table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
                } else {
                    QStringList sets;
                    for (int f : std::as_const(v.m_storedFields)) {
                        const QVariant &now = std::as_const(row.values)[f];
                        if (!sameValue(now, storedValue(row, f))) {
                            sets << v.m_fields[f].name + QStringLiteral(" = ?");
                            params << now;
                        }
                    }
                    if (sets.isEmpty())
                        continue;
                    sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                              .arg(v.m_table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
                    whereParams();
                }
                Statement &st = statement(sql);
                st.bindAll(params);
                st.execute();
                if ((row.deleted || row.inDatabase) && st.rowsAffected() == 0)
                    throw WriteBackError(v.m_name,
                                         QStringLiteral("O registro de %1 foi alterado ou excluído por outra estação "
                                                        "de trabalho; a alteração não foi gravada.")
                                             .arg(v.m_table));
            }
            failing = nullptr;
            if (duranteGravacao)
                duranteGravacao(tx);
            tx.commit();
            break;
        } catch (const WriteBackError &) {
            throw;
        } catch (const DbError &e) {
            // Another workstation took the key of a new row first: give the
            // row a fresh key and send the batch again.
            if (failing && e.isUniqueViolation() && !failing->row->inDatabase && !failing->row->deleted
                && failing->view->hasKeyRule() && attempt < 5) {
                failing->view->rekey(failing->row, m_log);
                continue;
            }
            const QString table = failing ? failing->view->m_table : m_table;
            throw WriteBackError(failing ? failing->view->m_name : m_name,
                                 QStringLiteral("Não foi possível gravar as alterações em %1: %2").arg(table, e.message()),
                                 e.codes());
        }
    }

    const QVector<LogEntry> done = std::exchange(m_log, {});
    for (const LogEntry &e : done) {
        Row &row = *e.row;
        row.logged = false;
        if (row.deleted)
            continue;
        row.original.clear(); // the values are now what the database holds
        row.inDatabase = true;
    }
}

void CachedView::rekey(const RowPtr &row, const QVector<LogEntry> &log)
{
    const int keyIdx = fieldIndex(m_keyField);
    int key = nextKey(m_connection, m_table, m_keyField, scopeOf(*row));
    // Keys held by other new rows of the same scope are taken too.
    const KeyScope scope = scopeOf(*row);
    for (const LogEntry &e : log) {
        if (e.view != this || e.row == row || e.row->inDatabase || e.row->deleted)
            continue;
        if (scopeOf(*e.row) != scope)
            continue;
        key = qMax(key, e.row->values.value(keyIdx).toInt() + 1);
    }
    row->values[keyIdx] = key;
    propagate(row, m_keyField, key);
    ++m_version;
    for (int i = 0; i < m_visible.size(); ++i)
        if (m_rows->rows[m_visible[i]] == row)
            emit rowChanged(i);
}

void CachedView::propagate(const RowPtr &row, const QString &column, const QVariant &value)
{
    for (CachedView *d : std::as_const(m_details)) {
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
                d->propagate(c, child, value);
            }
            ++d->m_version;
            emit d->reset();
        }
    }
}

} // namespace vestra::db
