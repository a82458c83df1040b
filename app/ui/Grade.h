#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QTableView;

namespace vestra {
namespace db {
class CachedView;
}

// Shows a cached view in a grid and keeps the grid's current row and the
// view's cursor together, both ways.
void ligarGrade(QTableView *grade, db::CachedView &visao);

// Shows only the named fields of a bound grid, in the view's order, with
// the captions given.
void mostrarColunas(QTableView *grade, const QList<QPair<QString, QString>> &colunas);

} // namespace vestra
