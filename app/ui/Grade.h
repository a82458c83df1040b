#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QTableView;

namespace vestra {
namespace db {
class CachedView;
}
class Prompts;

// Shows a cached view in a grid and keeps the grid's current row and the
// view's cursor together, both ways. Numbers are edited as text with all
// their digits (opening and leaving a cell never rounds them); a value the
// view refuses is shown through `prompts` (a plain message box without).
void ligarGrade(QTableView *grade, db::CachedView &visao, Prompts *prompts = nullptr);

// Shows only the named fields of a bound grid, in the view's order, with
// the captions given.
void mostrarColunas(QTableView *grade, const QList<QPair<QString, QString>> &colunas);

} // namespace vestra
