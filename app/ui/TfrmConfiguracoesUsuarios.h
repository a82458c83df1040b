#pragma once

#include <QDialog>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vestra {

class BarraRegistro;

class Shell;
class TDM;

// Users and their rights: the login name, a new password (stored as its
// hash; the stored one is never shown), the per-register rights ("Config
// Nova") and the menu flags ("Config Antiga").
class TfrmConfiguracoesUsuarios : public QDialog {
    Q_OBJECT
public:
    TfrmConfiguracoesUsuarios(Shell &shell, TDM &dm, QWidget *parent = nullptr);

    // Check box captions and their flags, in the window's order.
    static const QList<QPair<QString, QString>> &caixasAcesso();

    void done(int r) override;

private:
    QPushButton *botao(const QString &nome, const QString &texto);
    void inserir();
    void salvar();
    void excluir();

    Shell &m_shell;
    TDM &m_dm;
    QLineEdit *m_usuario;
    QLineEdit *m_senha;
    QTableView *m_grade;
    BarraRegistro *m_barra;
    QAbstractButton *m_inserir, *m_editar, *m_salvar, *m_cancelar, *m_excluir;
};

} // namespace vestra
