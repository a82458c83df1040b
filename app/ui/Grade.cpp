#include "app/ui/Grade.h"

#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace vestra {

namespace {

void mostrarCursor(QTableView *grade, db::CachedView &visao)
{
    const int linha = visao.currentIndex();
    QItemSelectionModel *sel = grade->selectionModel();
    if (!sel)
        return;
    if (linha < 0 || linha >= grade->model()->rowCount()) {
        sel->clearCurrentIndex();
        return;
    }
    if (sel->currentIndex().row() == linha)
        return;
    const QModelIndex idx = grade->model()->index(linha, qMax(0, sel->currentIndex().column()));
    sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

void mostrarColunas(QTableView *grade, const QList<QPair<QString, QString>> &colunas)
{
    auto *modelo = static_cast<db::ViewModel *>(grade->model());
    for (int c = 0; c < modelo->columnCount(); ++c)
        grade->setColumnHidden(c, true);
    for (const auto &col : colunas) {
        const int c = modelo->columnOf(col.first);
        if (c >= 0) {
            grade->setColumnHidden(c, false);
            modelo->setHeaderData(c, Qt::Horizontal, col.second);
        }
    }
}

void ligarGrade(QTableView *grade, db::CachedView &visao)
{
    auto *modelo = new db::ViewModel(visao, grade);
    grade->setModel(modelo);
    QObject::connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, grade,
                     [&visao](const QModelIndex &atual) {
                         if (atual.isValid() && atual.row() != visao.currentIndex())
                             visao.setCurrentIndex(atual.row());
                     });
    QObject::connect(&visao, &db::CachedView::currentChanged, grade, [grade, &visao] { mostrarCursor(grade, visao); });
    QObject::connect(&visao, &db::CachedView::reset, grade, [grade, &visao] { mostrarCursor(grade, visao); });
    mostrarCursor(grade, visao);
}

} // namespace vestra
