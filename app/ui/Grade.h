#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QTableView;

namespace vestra {
namespace db {
class CachedView;
}
class Prompts;

// Shows a cached view in a grid and keeps the grid's current row and the
// view's cursor together, both ways: the view's current row is always
// selected and scrolled into sight. Rows are one line high; columns take the
// width of their content and caption, the widest text column takes the free
// width, and widths the user sets are kept per window on the workstation.
// Columns are captioned (legendaColuna) and stamps shown as dates. Numbers
// are edited as text with all their digits (opening and leaving a cell never
// rounds them); a value the view refuses is shown through `prompts` (a plain
// message box without).
void ligarGrade(QTableView *grade, db::CachedView &visao, Prompts *prompts = nullptr);

// Shows only the named fields of a bound grid, in the order given, with the
// captions given.
void mostrarColunas(QTableView *grade, const QList<QPair<QString, QString>> &colunas);

// A caption for a column that was given none: known names spelled as a
// person reads them, others with blanks for underscores.
QString legendaColuna(const QString &campo);

// "yyyymmddhhmmss" as "dd/mm/aaaa hh:mm:ss"; other texts unchanged.
QString textoCarimbo(const QString &carimbo);

// Asked before a grid moves `visao` to another row; false keeps the row.
// One guard per view (the window that edits it installs it); none clears it.
void definirGuardaDeLinha(db::CachedView &visao, std::function<bool()> guarda);

// When the grid is too narrow for its columns, `campo` gives way (down to a
// few characters) so that the others show whole without scrolling; a value
// cut short shows whole as the cell's tooltip.
void cederLargura(QTableView *grade, const QString &campo);

// Lays the columns out again (after columns were shown, hidden or captioned).
void ajustarColunas(QTableView *grade);

} // namespace vestra
