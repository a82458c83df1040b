#pragma once

// The modal window launcher: every feature window is created when opened,
// shown modally, and destroyed when closed. Its variable holds the open
// instance meanwhile, so there is one instance per class and other code can
// reach it.

#include "app/core/Shell.h"

#include <QApplication>
#include <QDialog>
#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

namespace vestra {

// Caption "Vestra - " + title, centred on the screen, and the house options
// of every grid (QTableView) whose "tag" property is 0 or unset; with
// `prompts`, Ctrl+Del in such a grid deletes its current row after a
// question (No preselected).
void prepararJanela(QDialog *janela, const QString &titulo, Prompts *prompts = nullptr);

// Windows a subsystem lets others open without a menu entry (a register
// opened from another subsystem's label), by class name.
class TDM;
using AberturaJanela = std::function<void(Shell &, TDM &)>;
void registrarJanela(const QString &classe, AberturaJanela abrir);
// False when no subsystem registered `classe`.
bool abrirJanelaRegistrada(const QString &classe, Shell &shell, TDM &dm);

namespace detalhe {
// The prompts of the shell a window is opened with (its first argument).
template <class A0, class... R>
Prompts *promptsDosArgumentos(A0 &&a0, R &&...)
{
    if constexpr (std::is_same_v<std::decay_t<A0>, Shell>)
        return &a0.prompts();
    else
        return nullptr;
}
inline Prompts *promptsDosArgumentos() { return nullptr; }
} // namespace detalhe

// Like AbrirJanela; `aoFechar` reads the window's outcome after it closed and
// before it is destroyed.
template <class T, class F, class... Args>
void AbrirJanelaComResultado(T *&variavel, const QString &titulo, F &&aoFechar, Args &&...args)
{
    if (variavel) { // already open: bring it forward
        variavel->raise();
        variavel->activateWindow();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Fim {
        T *&v;
        bool cursor = true;
        void normal()
        {
            if (cursor)
                QApplication::restoreOverrideCursor();
            cursor = false;
        }
        ~Fim()
        {
            normal();
            T *w = v;
            v = nullptr;
            delete w;
        }
    } fim{variavel};
    Prompts *prompts = detalhe::promptsDosArgumentos(args...);
    variavel = new T(std::forward<Args>(args)...);
    prepararJanela(variavel, titulo, prompts);
    fim.normal();
    variavel->exec();
    aoFechar(*variavel);
}

template <class T, class... Args>
void AbrirJanela(T *&variavel, const QString &titulo, Args &&...args)
{
    AbrirJanelaComResultado(variavel, titulo, [](T &) {}, std::forward<Args>(args)...);
}

} // namespace vestra

namespace vestra {

// Opens a folder (or a web address) in the system's file browser or browser.
void AbrirPasta(const QString &caminho);
// False when no browser took it (or it is no web address).
bool abrirEndereco(const QString &endereco);

} // namespace vestra
