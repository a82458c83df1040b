#pragma once

#include <QAbstractTableModel>
#include <QHash>

namespace vestra::db {

class CachedView;

// Shows a cached view to QTableView and QDataWidgetMapper. Columns are the
// view's fields except nested ones; editing a cell puts the view's row into
// editing (the window decides when to post).
class ViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ViewModel(CachedView &view, QObject *parent = nullptr);

    CachedView &view() const { return m_view; }
    int columnOf(const QString &field) const; // -1 when not shown

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Column titles are the field names unless a caption was set.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A value the view refused (not a number, too long, ...): setData then
    // returns false and the window shows `message`. setData is called from
    // the event loop (cell editors, mappers), where an exception must not go.
    void editFailed(const QString &message);

private:
    CachedView &m_view;
    QVector<int> m_columns; // model column -> field index
    QHash<int, QString> m_titles;
};

// Formats a value for display: "," as decimal separator, dates dd/mm/yyyy, and
// the field's display format when it names decimals ("0.00", "#,##0.00").
QString formatForDisplay(const QVariant &value, const QString &displayFormat);

} // namespace vestra::db
