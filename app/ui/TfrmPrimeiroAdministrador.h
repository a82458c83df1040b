#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vestra {

class Shell;
namespace db {
class Connection;
}

// First start: the name and password (typed twice) of the first
// administrator, who gets every right.
class TfrmPrimeiroAdministrador : public QDialog {
    Q_OBJECT
public:
    TfrmPrimeiroAdministrador(Shell &shell, db::Connection &conexao, QWidget *parent = nullptr);
    QString usuarioCriado() const { return m_criado; }

private:
    void criar();

    Shell &m_shell;
    db::Connection &m_conexao;
    QLineEdit *m_usuario;
    QLineEdit *m_senha;
    QLineEdit *m_confirmacao;
    QString m_criado;
};

} // namespace vestra
