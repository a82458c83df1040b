/*
 * Runs the login dialog. On first show it fills the database list. Entrar upgrades the chosen
 * database's schema, opens a connection and authenticates. On success, iniciarSistema hides the
 * dialog, builds a TDM behind a splash and opens its initial views. It then calls AbrirJanela, and
 * after that returns it writes pending changes, releases the TDM and accepts. Connection or load
 * failures log to kArquivoLog, show an error and reject through encerrar. The Shell's DM pointer
 * is cleared whenever the TDM is released, and again in the destructor.
 */
#include "app/ui/TfrmLogin.h"

#include "app/core/Ambiente.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Aparencia.h"
#include "app/ui/TfrmSplash.h"
#include "schema/Migracoes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vestra {

TfrmLogin::TfrmLogin(Shell &shell, AcoesMenu acoes, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_acoes(std::move(acoes))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Formulário de Login"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_base = new QComboBox(this);
    m_base->setObjectName(QStringLiteral("cbBaseDados"));
    m_base->setEditable(false);
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("edtLogin"));
    m_login->setMaxLength(50);
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("edtSenha"));
    m_senha->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Base de dados"), m_base);
    form->addRow(QStringLiteral("Login"), m_login);
    form->addRow(QStringLiteral("Senha"), m_senha);
    layout->addLayout(form);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    m_entrar = new QPushButton(QStringLiteral("&Entrar"), this);
    m_entrar->setObjectName(QStringLiteral("BtnEntrar"));
    m_sair = new QPushButton(QStringLiteral("&Sair"), this);
    m_sair->setObjectName(QStringLiteral("BtnSair"));
    // Return presses "&Entrar" only from the password.
    for (QPushButton *b : {m_entrar, m_sair}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    botoes->addWidget(m_entrar);
    botoes->addWidget(m_sair);
    layout->addLayout(botoes);

    conectar(m_entrar, m_shell.prompts(), [this] { entrar(); });
    connect(m_senha, &QLineEdit::returnPressed, m_entrar, &QPushButton::click);
    connect(m_sair, &QPushButton::clicked, this, &TfrmLogin::encerrar);

    // The width is at least 360 and the height comes from sizeHint. The dialog is then centred on
    // the primary screen's available area; with no primary screen it stays where it is.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    if (QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

// This body runs before members are destroyed, so the Shell stops pointing at m_dm before the
// unique_ptr deletes it.
TfrmLogin::~TfrmLogin()
{
    m_shell.definirDM(nullptr);
}

void TfrmLogin::sugerirUsuario(const QString &usuario)
{
    m_login->setText(usuario);
}

// m_carregado makes the list load only on the first show, even if the dialog is shown again later.
void TfrmLogin::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_carregado)
        return;
    m_carregado = true;
    carregarBases();
}

// Focus goes to the combo when there are no bases. It goes to the password when a login was
// already filled, for example by sugerirUsuario, and to the login otherwise.
void TfrmLogin::carregarBases()
{
    const ListaBases lista = lerBasesDados(m_shell.vestraIni(), m_shell.pastaPrograma() + kArquivoBases);
    m_bases = lista.bases;
    for (const BaseDados &b : m_bases)
        m_base->addItem(b.nome);
    if (!m_bases.isEmpty())
        m_base->setCurrentIndex(0);
    if (m_bases.isEmpty())
        m_base->setFocus();
    else if (m_login->text().isEmpty())
        m_login->setFocus();
    else
        m_senha->setFocus();
    // Bases read before the error stay in the combo. The error is raised inside executarAcao only
    // so that it gets reported.
    if (!lista.erro.isEmpty())
        executarAcao(m_shell.prompts(), [&] { throw std::runtime_error(lista.erro.toStdString()); });
}

void TfrmLogin::entrar()
{
    const int indice = m_base->currentIndex();
    // An empty combo gives index -1, so an empty database name is passed on.
    const QString database = indice >= 0 && indice < m_bases.size() ? m_bases[indice].database : QString();
    const QString usuario = m_login->text();
    std::optional<UsuarioAceito> aceito;
    try {
        // Entrar can be pressed again after a refused login, so any connection from the earlier
        // attempt is closed first.
        m_conexao.close();
        const db::ConnectionParams params = parametrosConexao(database);
        // The schema is upgraded before the connection opens. A warning from the upgrade is logged
        // and shown but does not stop the login.
        const QString aviso = schema::atualizarBanco(params).aviso();
        if (!aviso.isEmpty()) {
            m_shell.GravarLog(kArquivoLog, QStringLiteral("Banco de dados"), aviso);
            m_shell.prompts().informar(aviso);
        }
        m_conexao.open(params);
        aceito = autenticar(m_conexao, usuario, m_senha->text());
    } catch (const schema::FalhaAtualizacao &e) {
        // Told as it is: the database was left as it was, and why.
        m_shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Login"),
                          QStringLiteral("Problema ao carregar o BD Firebird. MSG Interna: ") + textoRelatorioErro(e));
        // An upgrade failure shows its full report to the user. Any other failure shows only a
        // fixed message and keeps the details in the log.
        m_shell.prompts().erro(textoRelatorioErro(e));
        encerrar();
        return;
    } catch (const std::exception &e) {
        m_shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Login"),
                          QStringLiteral("Problema ao carregar o BD Firebird. MSG Interna: ") + textoRelatorioErro(e));
        m_shell.prompts().erro(QStringLiteral("Não foi possível carregar o sistema - BD Firebird"));
        encerrar();
        return;
    }
    if (!aceito) {
        m_shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Login"),
                          QStringLiteral("Acesso negado ao sitema após autenticação com o usuário: ") + usuario);
        const Botao b = m_shell.prompts().mensagem(Icone::Aviso, QStringLiteral("Atenção"),
                                                   QStringLiteral("Acesso não autorizado. Verifique o usuário e/ou senha !!"),
                                                   BotaoOk | BotaoCancelar, BotaoOk);
        // Ok leaves the dialog open for another attempt; only Cancel rejects it.
        if (b == BotaoCancelar)
            encerrar();
        return;
    }
    m_shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Login"),
                      QStringLiteral("Acesso permitido ao sitema após autenticação com o usuário: ") + usuario);
    m_senha->clear();
    iniciarSistema(*aceito);
}

void TfrmLogin::iniciarSistema(const UsuarioAceito &usuario)
{
    // The login dialog is hidden while the splash shows. The splash is a local object, closed
    // explicitly on each failure path and before the main window opens.
    hide();
    TfrmSplash splash;
    definirFormatos();
    splash.show();
    splash.progresso(0, 1);

    const int indice = m_base->currentIndex();
    const QString database = indice >= 0 && indice < m_bases.size() ? m_bases[indice].database : QString();
    try {
        m_dm = std::make_unique<TDM>(parametrosConexao(database), m_shell.relogio());
    } catch (const std::exception &) {
        splash.close();
        m_shell.prompts().erro(QStringLiteral("Não foi possível carregar o sistema - BD Firebird"));
        encerrar();
        return;
    }
    // The Shell receives the TDM before the initial views open, and before any pending-changes
    // question can be asked.
    m_shell.definirDM(m_dm.get());
    m_dm->definirPerguntaPendentes(perguntaPendentes(m_shell.prompts()));
    QString visao;
    try {
        m_dm->abrirVisoesIniciais([&](int i, int total, const QString &nome) {
            visao = nome;
            splash.progresso(i, total);
        });
    } catch (const db::DbError &e) {
        splash.close();
        QString interna = e.message();
        const QString prefixo = QStringLiteral("Não foi possível carregar o sistema - %1: ").arg(visao);
        // The prefix is stripped so the log line does not repeat the view name. For example, "Não
        // foi possível carregar o sistema - CLIENTES: timeout" becomes "timeout". Here visao is
        // the last name the progress callback reported.
        if (interna.startsWith(prefixo))
            interna = interna.mid(prefixo.size());
        // Logging runs inside executarAcao, so a failure to write the log is reported without
        // skipping the cleanup below.
        executarAcao(m_shell.prompts(), [&] {
            m_shell.GravarLog(kArquivoLog, QStringLiteral("Tela - DM"),
                              QStringLiteral("Não foi possível carregar o sistema - ") + visao
                                  + QStringLiteral(". MSG Interna: ") + interna);
        });
        m_shell.prompts().erro(QStringLiteral("Não foi possível carregar o sistema - ") + visao);
        m_shell.definirDM(nullptr);
        m_dm.reset();
        encerrar();
        return;
    }
    m_dm->definirUsuarioPrograma(usuario.usuario);
    // cdsUsuario is filtered to the authenticated code and moved to its first row, so the current
    // record is that user.
    m_dm->cdsUsuario->setFilter(db::Filter::equals(QStringLiteral("CODIGO"), QString::number(usuario.codigo)));
    m_dm->cdsUsuario->first();
    splash.close();

    // Only the first base (index 0) gets the plain title. Any other appends the combo text; for
    // example, index 2 named "Filial" gives "Vestra: Filial".
    const QString titulo = indice > 0 ? QStringLiteral("Vestra: ") + m_base->currentText() : QStringLiteral("Vestra");
    AbrirJanela(m_principal, titulo, m_shell, *m_dm, m_acoes);

    // The program ends: what the views still hold is written back, and what
    // cannot be is reported before it is lost.
    const QStringList falhas = m_dm->gravarPendentes();
    if (!falhas.isEmpty())
        m_shell.prompts().erro(QStringLiteral("Não foi possível gravar as alterações pendentes:\n")
                               + falhas.join(QLatin1Char('\n')));
    m_shell.definirDM(nullptr);
    m_dm.reset();
    m_conexao.close();
    done(QDialog::Accepted);
}

// Rejecting the dialog is the one exit used by Sair and by every fatal path.
void TfrmLogin::encerrar()
{
    done(QDialog::Rejected);
}

} // namespace vestra
