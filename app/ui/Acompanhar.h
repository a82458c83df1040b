#pragma once

// "Show the view's current row": every widget that mirrors a cached view's
// row refreshes through this one helper, so each reacts to the same events.

#include <QObject>

#include <functional>

namespace vestra {

namespace db {
class CachedView;
}

// Calls `mostrar` now, and again whenever `visao` is read again, moves to
// another row, changes state, or a value of its current row changes. The
// connections end with `dono`.
void acompanharLinha(QObject *dono, db::CachedView &visao, const std::function<void()> &mostrar);

// Whether `visao` has a row to show: open and holding rows, or inserting one.
bool temLinha(const db::CachedView &visao);

} // namespace vestra
