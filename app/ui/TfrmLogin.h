#pragma once

#include "app/core/Login.h"
#include "app/ui/TfrmPrincipal.h"
#include "platform/db/Database.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vestra {

class Shell;
class TDM;

// The program's first window: database, user and password. An accepted
// login builds the data module behind the splash window and shows the main
// window; this window's result is set when the program is to end
// (Accepted after the main window closed, Rejected when the user gave up or
// the database could not be loaded).
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(Shell &shell, AcoesMenu acoes = {}, QWidget *parent = nullptr);
    ~TfrmLogin() override;

    const QList<BaseDados> &bases() const { return m_bases; }
    // Fills the user name (the administrator just created at first start).
    void sugerirUsuario(const QString &usuario);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void carregarBases();
    void entrar();
    void iniciarSistema(const UsuarioAceito &usuario);
    void encerrar();

    Shell &m_shell;
    AcoesMenu m_acoes;
    QComboBox *m_base;
    QLineEdit *m_login;
    QLineEdit *m_senha;
    QPushButton *m_entrar;
    QPushButton *m_sair;
    QList<BaseDados> m_bases;
    bool m_carregado = false;
    db::Connection m_conexao; // the login's own, for the user check
    std::unique_ptr<TDM> m_dm;
    TfrmPrincipal *m_principal = nullptr; // window variable of the main window
};

} // namespace vestra
