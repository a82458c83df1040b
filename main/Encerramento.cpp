#include "main/Encerramento.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <ibase.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vestra {

namespace {

int g_canal[2] = {-1, -1};

// Only async-signal-safe work here: one byte down the pipe; the event loop
// does the rest.
void avisar()
{
    const int salvo = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_canal[1], &c, 1);
    errno = salvo;
}

void aoSinal(int)
{
    avisar();
}

// The database client catches SIGTERM and SIGINT as well and would shut its
// connections down under the program; it asks first, and is told no.
int aoDesligarCliente(const int razao, const int mascara, void *)
{
    if (razao != fb_shutrsn_signal || !(mascara & fb_shut_confirmation))
        return 0;
    avisar();
    return 1;
}

void fecharJanelas()
{
    // Modal windows nest; each one asked to close returns from its own loop
    // once the windows above it have.
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget *w : janelas) {
        if (!w->isVisible())
            continue;
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    }
}

} // namespace

void encerrarPorSinal()
{
    if (g_canal[0] >= 0)
        return;
    if (::pipe2(g_canal, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *aviso = new QSocketNotifier(g_canal[0], QSocketNotifier::Read, qApp);
    QObject::connect(aviso, &QSocketNotifier::activated, qApp, [] {
        char lidos[16];
        while (::read(g_canal[0], lidos, sizeof lidos) > 0) {
        }
        fecharJanelas();
    });

    struct sigaction sa {};
    sa.sa_handler = &aoSinal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    ISC_STATUS_ARRAY status = {};
    fb_shutdown_callback(status, &aoDesligarCliente, fb_shut_confirmation, nullptr);
}

} // namespace vestra
