#pragma once

// Driving modal windows in tests: they block the caller, so the test acts
// on them from the event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace vestra::fixtures {

// Runs `fazer` on the first visible top-level window of type T, once.
template <class T>
void quandoAparecer(std::function<void(T *)> fazer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fazer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *t = dynamic_cast<T *>(w);
            if (t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                fazer(t);
                return;
            }
        }
    });
    timer->start();
}

} // namespace vestra::fixtures
