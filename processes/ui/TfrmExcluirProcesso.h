/*
 * Declares the dialog that finds a process by reference and deletes it. localizar, pesquisar and
 * excluir all work on the current row of the data module's cdsProcesso.
 */
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vestra {

class Shell;
class TDM;

// Deleting a process with everything under it.
class TfrmExcluirProcesso : public QDialog {
    Q_OBJECT
public:
    TfrmExcluirProcesso(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    void done(int r) override;

private:
    bool localizar(const QString &referencia);
    void pesquisar();
    void excluir();

    Shell &m_shell;
    TDM &m_dm;
    QLineEdit *m_referencia;
    QLabel *m_qtde;
    QPushButton *m_excluir;
};

} // namespace vestra
