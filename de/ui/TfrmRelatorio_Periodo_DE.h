#pragma once

// "Relatório - Período DE": the DEs registered within a period written as a
// CSV file whose columns come from the list the user keeps (F12 in "Data
// inicial" edits it). The options, the process / client field, "Registrado"
// and the order are shown as in the other period windows but do not change
// the file.

#include "app/ui/FormularioPeriodo.h"

#include <QDialog>

namespace vestra {

class Shell;
class TDM;

namespace de {

class TfrmRelatorio_Periodo_DE : public QDialog {
    Q_OBJECT
public:
    TfrmRelatorio_Periodo_DE(Shell &shell, TDM &dm, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void gerarCsv();

    Shell &m_shell;
    TDM &m_dm;
    FormularioPeriodo m_f;
};

// Opens the window modally through the launcher.
void abrirRelatorioPeriodoDe(Shell &shell, TDM &dm);

// "RE / DE em CSV" of the main menu.
void gerarCsvReDe(Shell &shell, TDM &dm);

} // namespace de
} // namespace vestra
