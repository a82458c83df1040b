/*
 * Connects a cached view's signals to one refresh callback, and tells whether the view has a row
 * to show.
 */
#include "app/ui/Acompanhar.h"

#include "platform/db/CachedView.h"

namespace vestra {

void acompanharLinha(QObject *dono, db::CachedView &visao, const std::function<void()> &mostrar)
{
    QObject::connect(&visao, &db::CachedView::reset, dono, mostrar);
    QObject::connect(&visao, &db::CachedView::currentChanged, dono, mostrar);
    QObject::connect(&visao, &db::CachedView::stateChanged, dono, mostrar);
    // A change in any other row's values is ignored; only the current row's changes call mostrar.
    QObject::connect(&visao, &db::CachedView::rowChanged, dono, [&visao, mostrar](int linha) {
        if (linha == visao.currentIndex())
            mostrar();
    });
    mostrar();
}

bool temLinha(const db::CachedView &visao)
{
    return visao.isOpen() && (visao.recordCount() > 0 || visao.state() == db::CachedView::State::Inserting);
}

} // namespace vestra
