#pragma once

// The register of expense kinds: code and description, the list, a search
// and the record buttons of the expense view, under the user's rights over
// "DESPESA".

#include <QDialog>

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;

class TfrmDespesa : public QDialog {
    Q_OBJECT
public:
    TfrmDespesa(Shell &shell, TDM &dm, QWidget *parent = nullptr);

private:
    void pesquisar();

    Shell &m_shell;
    TDM &m_dm;
    BarraRegistro *m_barra = nullptr;
};

} // namespace vestra
