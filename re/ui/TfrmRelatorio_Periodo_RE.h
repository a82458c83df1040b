#pragma once

// "Relatório - Período RE": the covers of a client, a process or all,
// registered (or not) within a period, written as a CSV file. The client
// and process chosen last for the program run and show in the edit box
// whenever their option is selected.

#include "app/core/Pesquisa.h"
#include "app/ui/FormularioPeriodo.h"

#include <QDialog>

namespace vestra {

class Shell;
class TDM;

namespace re {

class TfrmRelatorio_Periodo_RE : public QDialog {
    Q_OBJECT
public:
    TfrmRelatorio_Periodo_RE(Shell &shell, TDM &dm, QWidget *parent = nullptr);

    // The search dialogs the window shows; tests script them.
    void definirPesquisador(Pesquisador pesquisador) { m_pesquisador = std::move(pesquisador); }

private:
    void opcaoMudou();
    void pesquisar();
    void gerarCsv();

    Shell &m_shell;
    TDM &m_dm;
    Pesquisador m_pesquisador;
    FormularioPeriodo m_f;
};

// Opens the window modally through the launcher.
void abrirRelatorioPeriodoRe(Shell &shell, TDM &dm);

} // namespace re
} // namespace vestra
