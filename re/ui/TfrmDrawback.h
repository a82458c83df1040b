#pragma once

// "Drawback": the drawback register of the RE window's current cover (its
// lines, entered through the " DRAWBACK " entries) and the invoices of the
// current line. Every rule is ControladorDrawback's.

#include "re/core/ControladorDrawback.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QLineEdit;
class QTableView;

namespace vestra {

class Shell;
class TDM;

namespace re {

class TfrmDrawback : public QDialog {
    Q_OBJECT
public:
    TfrmDrawback(Shell &shell, TDM &dm, QWidget *parent = nullptr);

    ControladorDrawback &controlador() { return m_controlador; }

protected:
    void showEvent(QShowEvent *evento) override;

private:
    using Entradas = QList<QPair<QString, QLineEdit *>>; // column, entry

    static ControladorDrawback::Entradas ler(const Entradas &entradas);
    static void escrever(const Entradas &entradas, const ControladorDrawback::Entradas &valores);
    static void limpar(const Entradas &entradas);
    void salvarLinha();
    void salvarNota();

    Shell &m_shell;
    TDM &m_dm;
    ControladorDrawback m_controlador;
    Entradas m_linha, m_nota;
    QTableView *m_gradeLinhas = nullptr;
    QTableView *m_gradeNotas = nullptr;
    bool m_mostrada = false;
};

// Opens the window modally through the launcher, titled "Drawback"; with no
// cover on screen it says so instead.
void abrirDrawback(Shell &shell, TDM &dm);

} // namespace re
} // namespace vestra
