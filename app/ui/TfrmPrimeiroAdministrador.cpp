/*
 * Builds the first-start dialog that asks for the first administrator's name and a password typed
 * twice. Cadastrar runs criar, which validates the three texts with validarAdministrador. When
 * they are invalid it shows the message through the shell's prompts and keeps the window open;
 * otherwise it creates the user on the given connection and accepts. Cancel only rejects and never
 * touches the connection. After acceptance, usuarioCriado holds the trimmed name.
 */
#include "app/ui/TfrmPrimeiroAdministrador.h"

#include "app/core/PrimeiroInicio.h"
#include "app/core/Shell.h"
#include "app/ui/Acao.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

TfrmPrimeiroAdministrador::TfrmPrimeiroAdministrador(Shell &shell, db::Connection &conexao, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_conexao(conexao)
{
    setObjectName(QStringLiteral("frmPrimeiroAdministrador"));
    auto *layout = new QVBoxLayout(this);
    auto *texto = new QLabel(QStringLiteral("Bem-vindo ao Vestra. Cadastre o primeiro administrador do sistema; "
                                            "ele terá acesso a todas as funções."),
                             this);
    texto->setWordWrap(true);
    layout->addWidget(texto);

    auto *form = new QFormLayout;
    m_usuario = new QLineEdit(this);
    m_usuario->setObjectName(QStringLiteral("edtUsuario"));
    m_usuario->setMaxLength(50);
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("edtSenha"));
    m_senha->setEchoMode(QLineEdit::Password);
    m_confirmacao = new QLineEdit(this);
    m_confirmacao->setObjectName(QStringLiteral("edtConfirmacao"));
    m_confirmacao->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Usuário"), m_usuario);
    form->addRow(QStringLiteral("Senha"), m_senha);
    form->addRow(QStringLiteral("Confirme a senha"), m_confirmacao);
    layout->addLayout(form);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    auto *criar = new QPushButton(QStringLiteral("&Cadastrar"), this);
    criar->setObjectName(QStringLiteral("BtnCadastrar"));
    criar->setDefault(true);
    auto *cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("BtnCancelar"));
    botoes->addWidget(criar);
    botoes->addWidget(cancelar);
    layout->addLayout(botoes);

    setWindowTitle(QStringLiteral("Vestra - Primeiro administrador"));
    // Wide enough for its whole title, and in the middle of the screen.
    setMinimumWidth(qMax(460, fontMetrics().horizontalAdvance(windowTitle()) + 160));
    // The window is sized before centering, so rect() already has its final size when the window
    // is moved.
    adjustSize();
    // With no primary screen the window is not moved.
    if (QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    conectar(criar, m_shell.prompts(), [this] { this->criar(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPrimeiroAdministrador::criar()
{
    // The validator returns a message only when the input is invalid. In that case the fields stay
    // as typed so the user can correct them.
    if (const auto erro = validarAdministrador(m_usuario->text(), m_senha->text(), m_confirmacao->text())) {
        m_shell.prompts().avisar(*erro);
        return;
    }
    criarAdministrador(m_conexao, m_usuario->text(), m_senha->text());
    // usuarioCriado reports the trimmed name, so "  admin " is reported as "admin".
    m_criado = m_usuario->text().trimmed();
    // The passwords are cleared before accepting, so they do not stay in the widgets after
    // creation.
    m_senha->clear();
    m_confirmacao->clear();
    accept();
}

} // namespace vestra
