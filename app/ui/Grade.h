#pragma once

class QTableView;

namespace vestra {
namespace db {
class CachedView;
}

// Shows a cached view in a grid and keeps the grid's current row and the
// view's cursor together, both ways.
void ligarGrade(QTableView *grade, db::CachedView &visao);

} // namespace vestra
