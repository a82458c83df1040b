#pragma once

// What a subsystem brings to the shell. Each subsystem's ui gives one record
// (processes, registers, DU-E, ...) and main/ goes through the list: the
// main menu's actions, the windows other subsystems may ask for by name, the
// imports it gives to another subsystem's code-table window, and the window
// pictures of scripts/screens. A new subsystem adds its record to that list
// and nothing else outside its folder.

#include "app/ui/TfrmPrincipal.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace vestra {

class Shell;
class TDM;
namespace db {
class CachedView;
class Connection;
} // namespace db

// scripts/screens: takes the pictures of a subsystem's windows.
class Camera {
public:
    virtual ~Camera() = default;
    // Shows `janela` captioned "Vestra - " + titulo, saves its picture under
    // the window's object name (its class name when it has none), and
    // destroys it.
    virtual void foto(QDialog *janela, const QString &titulo) = 0;
    // A picture named `nome` of a window already shown (one per page of a
    // window with pages); lets pending paints happen first.
    virtual void instantaneo(QWidget *janela, const QString &nome) = 0;
    // Lets pending events run (a page just chosen is laid out and painted).
    virtual void mostrar() = 0;
};

// An import of a code-table window that another subsystem provides.
using AcaoTabelaExterna = std::function<void(Shell &shell, TDM &dm, db::CachedView &visao)>;
struct ImportacaoTabela {
    AcaoTabelaExterna arquivo; // "&Importar"
    AcaoTabelaExterna servico; // "Importar &WS" (disabled without one)
};

struct Subsistema {
    QString nome;
    // Main-menu entries by object name (TfrmPrincipal's menu). Every key must
    // name an entry of that menu; TfrmPrincipal::acoesSemEntrada lists those
    // that do not.
    AcoesMenu acoes;
    // Code-table windows (by class, "TfrmNCM_Atributo") whose imports this
    // subsystem gives.
    QHash<QString, ImportacaoTabela> importacoesTabela;
    // scripts/screens: rows the pictures show (inserted before the data
    // module opens), then the pictures of the subsystem's windows.
    std::function<void(db::Connection &)> linhasExemplo;
    std::function<void(Shell &, TDM &, Camera &)> telas;
};

// The shell's own record: the log analyzer, configuration and users, the
// search window and the progress window.
Subsistema subsistemaShell();

// Every action of the records, in one table for the main window; a key two
// records both give is a programming error (std::logic_error).
AcoesMenu juntarAcoes(const QList<Subsistema> &subsistemas);

} // namespace vestra
