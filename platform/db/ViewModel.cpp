/*
 * Shows a CachedView to Qt's item views. Model columns map to the view's non-nested field indexes
 * through m_columns, and rows are the view's recordCount. The model follows the view through two
 * signals: a reset of the view resets the model, and rowChanged repaints that row's cells. setData
 * makes the edited row current, enters editing and sets the value, turning any exception into
 * editFailed.
 */
#include "platform/db/ViewModel.h"

#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/io/Numero.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace vestra::db {

QString formatForDisplay(const QVariant &value, const QString &displayFormat)
{
    if (!value.isValid() || value.isNull())
        return {};
    // The locale is built once and shared by every call.
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::Double: {
        const double d = value.toDouble();
        // With no display format a double shows up to 15 significant digits with "," as the
        // decimal separator.
        if (displayFormat.isEmpty())
            return br.toString(d, 'g', 15);
        // Through the rounding rule: 2.675 shows "2,68", never "2,67".
        return io::formatarComMascara(d, displayFormat);
    }
    default:
        return value.toString();
    }
}

ViewModel::ViewModel(CachedView &view, QObject *parent) : QAbstractTableModel(parent), m_view(view)
{
    // Example: fields A, B (nested), C give m_columns [0, 2].
    for (int i = 0; i < view.fieldCount(); ++i)
        if (view.fields()[i].kind != FieldKind::Nested)
            m_columns.append(i);
    connect(&view, &CachedView::reset, this, [this] {
        // The view has already changed, so begin and end are called back to back and attached
        // views re-read everything.
        beginResetModel();
        endResetModel();
    });
    connect(&view, &CachedView::rowChanged, this, [this](int row) {
        // A row beyond the current count is ignored.
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int ViewModel::columnOf(const QString &field) const
{
    // A field that is not among the shown columns gives -1.
    return int(m_columns.indexOf(m_view.fieldIndex(field)));
}

int ViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_view.recordCount();
}

int ViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const int f = m_columns[index.column()];
    const QVariant v = m_view.value(index.row(), f);
    // The display role is formatted text, while the edit role returns the raw value so editors
    // receive the typed value.
    if (role == Qt::DisplayRole)
        return formatForDisplay(v, m_view.fields()[f].displayFormat);
    if (role == Qt::EditRole)
        return v;
    // A row the database refused shows why, so the user can correct,
    // discard or reload it.
    if (role == Qt::ToolTipRole) {
        const QString reason = m_view.refusalReason(index.row());
        // A row with no refusal returns an invalid value, so no tooltip appears.
        return reason.isEmpty() ? QVariant() : QVariant(reason);
    }
    return {};
}

bool ViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Checking flags keeps read-only views and unstored fields away from the view.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int f = m_columns[index.column()];
    const QVariant current = m_view.value(index.row(), f);
    // An unchanged value reports success without putting the row into editing.
    if (current == value)
        return true;
    try {
        // setValue takes only a field name, so the edited row must first become current.
        m_view.setCurrentIndex(index.row());
        if (m_view.state() == CachedView::State::Browsing)
            m_view.edit();
        m_view.setValue(m_view.fields()[f].name, value);
    } catch (const std::exception &e) {
        // A DbError's message is preferred to what().
        const auto *db = dynamic_cast<const DbError *>(&e);
        emit editFailed(db ? db->message() : QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

QVariant ViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A caption set through setHeaderData wins over the field name.
    return m_titles.value(section, m_view.fields()[m_columns[section]].name);
}

bool ViewModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0
        || section >= m_columns.size())
        return false;
    m_titles.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags ViewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when the view is writable and its field is stored.
    if (index.isValid() && !m_view.isReadOnly() && m_view.fields()[m_columns[index.column()]].isStored())
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace vestra::db
