// Start-up: first start of the workstation, the login window, and the
// concrete services put together.

#include "app/core/Ambiente.h"
#include "app/core/Login.h"
#include "app/core/PrimeiroInicio.h"
#include "app/ui/TfrmSplash.h"
#include "app/core/Shell.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "main/Encerramento.h"
#include "main/Subsistemas.h"
#include "app/ui/Aparencia.h"
#include "app/ui/TfrmLogin.h"
#include "app/ui/TfrmPrimeiroAdministrador.h"
#include "de/core/XmlDeComando.h"
#include "due/core/XmlDueComando.h"
#include "re/core/XmlReComando.h"
#include "platform/prompts/QtPrompts.h"
#include "processes/core/RelatorioComando.h"
#include "processes/core/Relatorios.h"
#include "platform/secrets/Cofre.h"
#include "schema/Migracoes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace vestra;

namespace {

std::string lerSenha()
{
    const bool terminal = isatty(STDIN_FILENO);
    termios antes{};
    if (terminal) {
        std::fputs("Senha: ", stderr);
        tcgetattr(STDIN_FILENO, &antes);
        termios sem = antes;
        sem.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &sem);
    }
    std::string senha;
    std::getline(std::cin, senha);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &antes);
        std::fputs("\n", stderr);
    }
    if (!senha.empty() && senha.back() == '\r')
        senha.pop_back();
    return senha;
}

// vestra --init-admin NAME: first start without windows, the password read
// from standard input.
int iniciarAdministrador(int argc, char **argv, const QString &nome)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QString ini = caminhoVestraIni();
    const QString pasta = pastaDados();
    try {
        QString database = precisaPrimeiroInicio(ini) ? prepararBancoPadrao(ini, pasta)
                                                      : lerBasesDados(ini, pasta + kArquivoBases).bases.value(0).database;
        if (database.isEmpty())
            database = prepararBancoPadrao(ini, pasta);
        const QString senha = QString::fromStdString(lerSenha());
        if (const auto erro = validarAdministrador(nome, senha, senha)) {
            err << *erro << Qt::endl;
            return 2;
        }
        const db::ConnectionParams params = parametrosConexao(database);
        const QString aviso = schema::atualizarBanco(params).aviso();
        if (!aviso.isEmpty())
            err << aviso << Qt::endl;
        db::Connection c;
        c.open(params);
        criarAdministrador(c, nome, senha);
        QTextStream(stdout) << "Administrador " << nome.trimmed() << " cadastrado em " << database << Qt::endl;
        return 0;
    } catch (const std::exception &e) {
        err << textoRelatorioErro(e) << Qt::endl;
        return 1;
    }
}

// vestra --xml-due REFERENCIA ARQUIVO --usuario NOME: the DU-E's XML written
// without windows, from the first database of VESTRA.INI; the password is read
// from standard input.
int xmlDue(int argc, char **argv)
{
    QString referencia, arquivo, usuario;
    QStringList posicionais;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--usuario" && i + 1 < argc)
            usuario = QString::fromLocal8Bit(argv[++i]);
        else if (a != "--xml-due")
            posicionais << QString::fromLocal8Bit(argv[i]);
    }
    if (posicionais.size() != 2 || usuario.isEmpty()) {
        std::fputs("Uso: vestra --xml-due REFERENCIA ARQUIVO --usuario NOME (a senha é lida da entrada padrão)\n", stderr);
        return due::kReferenciaDesconhecida;
    }
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QString database =
        lerBasesDados(caminhoVestraIni(), pastaDados() + kArquivoBases).bases.value(0).database;
    if (database.isEmpty()) {
        err << QStringLiteral("Nenhum banco de dados em ") << caminhoVestraIni() << Qt::endl;
        return due::kFalhaXmlDue;
    }
    const QString senha = QString::fromStdString(lerSenha());
    return due::gerarXmlDueComando(database, posicionais[0], posicionais[1], usuario, senha, err);
}

// vestra --xml-re REFERENCIA ARQUIVO --usuario NOME [--alteracao]: the RE lot
// file of the process's first cover written without windows, as --xml-due.
int xmlRe(int argc, char **argv)
{
    QString usuario;
    QStringList posicionais;
    bool alteracao = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--usuario" && i + 1 < argc)
            usuario = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--alteracao")
            alteracao = true;
        else if (a != "--xml-re")
            posicionais << QString::fromLocal8Bit(argv[i]);
    }
    if (posicionais.size() != 2 || usuario.isEmpty()) {
        std::fputs("Uso: vestra --xml-re REFERENCIA ARQUIVO --usuario NOME [--alteracao] (a senha é lida da entrada "
                   "padrão)\n",
                   stderr);
        return re::kReferenciaDesconhecidaRe;
    }
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QString database =
        lerBasesDados(caminhoVestraIni(), pastaDados() + kArquivoBases).bases.value(0).database;
    if (database.isEmpty()) {
        err << QStringLiteral("Nenhum banco de dados em ") << caminhoVestraIni() << Qt::endl;
        return re::kFalhaLoteRe;
    }
    const QString senha = QString::fromStdString(lerSenha());
    return re::gerarXmlReComando(database, posicionais[0], posicionais[1], usuario, senha, alteracao, err);
}

// vestra --xml-de REFERENCIA ARQUIVO --usuario NOME: the DE lot file of the
// process's first DE written without windows, as --xml-due.
int xmlDe(int argc, char **argv)
{
    QString usuario;
    QStringList posicionais;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--usuario" && i + 1 < argc)
            usuario = QString::fromLocal8Bit(argv[++i]);
        else if (a != "--xml-de")
            posicionais << QString::fromLocal8Bit(argv[i]);
    }
    if (posicionais.size() != 2 || usuario.isEmpty()) {
        std::fputs("Uso: vestra --xml-de REFERENCIA ARQUIVO --usuario NOME (a senha é lida da entrada padrão)\n", stderr);
        return de::kReferenciaDesconhecidaDe;
    }
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QString database =
        lerBasesDados(caminhoVestraIni(), pastaDados() + kArquivoBases).bases.value(0).database;
    if (database.isEmpty()) {
        err << QStringLiteral("Nenhum banco de dados em ") << caminhoVestraIni() << Qt::endl;
        return de::kFalhaLoteDe;
    }
    const QString senha = QString::fromStdString(lerSenha());
    return de::gerarXmlDeComando(database, posicionais[0], posicionais[1], usuario, senha, err);
}

// vestra --relatorio NOME REFERENCIA ARQUIVO.pdf --usuario NOME: one report of
// one process written to PDF without a window, as --xml-due.
int relatorio(int argc, char **argv)
{
    QString usuario;
    QStringList posicionais;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--usuario" && i + 1 < argc)
            usuario = QString::fromLocal8Bit(argv[++i]);
        else if (a != "--relatorio")
            posicionais << QString::fromLocal8Bit(argv[i]);
    }
    if (posicionais.size() != 3 || usuario.isEmpty()) {
        std::fputs("Uso: vestra --relatorio NOME REFERENCIA ARQUIVO.pdf --usuario NOME (a senha é lida da entrada "
                   "padrão)\n",
                   stderr);
        return kRelatorioReferenciaDesconhecida;
    }
    // Pages are laid out with fonts but shown nowhere: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QString database =
        lerBasesDados(caminhoVestraIni(), pastaDados() + kArquivoBases).bases.value(0).database;
    if (database.isEmpty()) {
        err << QStringLiteral("Nenhum banco de dados em ") << caminhoVestraIni() << Qt::endl;
        return kRelatorioFalha;
    }
    const QString senha = QString::fromStdString(lerSenha());
    SystemClock relogio;
    return gerarRelatorioComando(database, pastaDados(), posicionais[0], posicionais[1], posicionais[2], usuario,
                                 senha, relogio, err);
}

// A start-up message: a box, or standard error for a scripted session
// (`--entrar`), which has nobody to close a box.
void avisarInicio(Prompts &prompts, const QString &texto, bool roteiro, Icone icone)
{
    if (roteiro)
        QTextStream(stderr) << texto << Qt::endl;
    else
        prompts.mensagem(icone, QStringLiteral("Vestra"), texto);
}

// Tells on standard output, once, that the main window is up: scripts that
// drive the program wait for this line instead of guessing a time.
class AvisoPronto : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!m_avisado && e->type() == QEvent::Show && o->objectName() == QLatin1String("frmPrincipal")) {
            m_avisado = true;
            std::fputs("Vestra: pronto\n", stdout);
            std::fflush(stdout);
        }
        return false;
    }

private:
    bool m_avisado = false;
};

} // namespace

int main(int argc, char **argv)
{
    // vestra --entrar NAME: logs in as NAME on the first database with the
    // password read from standard input, as the login window would.
    QString entrarComo;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--entrar")
            entrarComo = QString::fromLocal8Bit(argv[i + 1]);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--init-admin") {
            if (i + 1 >= argc) {
                std::fputs("Uso: vestra --init-admin NOME (a senha é lida da entrada padrão)\n", stderr);
                return 2;
            }
            return iniciarAdministrador(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
        }
        if (std::string(argv[i]) == "--xml-due")
            return xmlDue(argc, argv);
        if (std::string(argv[i]) == "--xml-re")
            return xmlRe(argc, argv);
        if (std::string(argv[i]) == "--xml-de")
            return xmlDe(argc, argv);
        if (std::string(argv[i]) == "--relatorio")
            return relatorio(argc, argv);
    }

    const QString senhaEntrar = entrarComo.isEmpty() ? QString() : QString::fromStdString(lerSenha());
    QApplication app(argc, argv);
    configurarAplicacao(app);
    encerrarPorSinal();

    QtPrompts prompts;
    SystemClock relogio;
    // Secrets go to the system keyring; where none runs, to a file only this
    // user can read.
    const auto cofre = criarCofreSistema(QStringLiteral("Vestra"),
                                         std::make_unique<CofreArquivo>(pastaDados() + QStringLiteral("segredos")));
    Shell shell(prompts, relogio, pastaDados(), caminhoVestraIni(), cofre.get());
    registrarErrosEm([&shell](const QString &texto) {
        shell.GravarLog(kArquivoLog, QStringLiteral("Erro"), texto);
    });

    QString administrador;
    try {
        if (precisaPrimeiroInicio(shell.vestraIni())) {
            // Creating the database takes a while: the splash says so at once.
            TfrmSplash splash;
            splash.mensagem(QStringLiteral("Preparando o primeiro uso..."));
            prepararBancoPadrao(shell.vestraIni(), shell.pastaPrograma(),
                                [&splash](const QString &passo) { splash.mensagem(passo); });
        }
        // Report definitions an office has not changed (or removed) come
        // from the program.
        try {
            instalarDefinicoes(shell.pastaPrograma());
        } catch (const std::exception &e) {
            shell.GravarLog(kArquivoLog, QStringLiteral("Relatórios"), textoRelatorioErro(e));
        }
        // A database without users (a first start left half way included)
        // asks for its first administrator.
        const ListaBases lista = lerBasesDados(shell.vestraIni(), shell.pastaPrograma() + kArquivoBases);
        if (!lista.bases.isEmpty()) {
            const db::ConnectionParams params = parametrosConexao(lista.bases.first().database);
            const QString aviso = schema::atualizarBanco(params).aviso();
            if (!aviso.isEmpty()) {
                shell.GravarLog(kArquivoLog, QStringLiteral("Banco de dados"), aviso);
                avisarInicio(prompts, aviso, !entrarComo.isEmpty(), Icone::Informacao);
            }
            db::Connection c;
            c.open(params);
            if (!existeUsuario(c)) {
                TfrmPrimeiroAdministrador janela(shell, c);
                prepararJanela(&janela, QStringLiteral("Primeiro administrador"));
                if (janela.exec() != QDialog::Accepted)
                    return 0;
                administrador = janela.usuarioCriado();
            }
        }
    } catch (const std::exception &e) {
        // The login reports a database it cannot open; a failed first start
        // is told here.
        if (precisaPrimeiroInicio(shell.vestraIni())) {
            prompts.erro(textoRelatorioErro(e));
            return 1;
        }
        // An upgrade that could not be made is told now; the login still
        // offers the other databases.
        if (dynamic_cast<const schema::FalhaAtualizacao *>(&e))
            avisarInicio(prompts, textoRelatorioErro(e), !entrarComo.isEmpty(), Icone::Erro);
    }

    TfrmLogin login(shell, acoesDoMenu());
    if (!administrador.isEmpty())
        login.sugerirUsuario(administrador);
    login.show();
    if (!entrarComo.isEmpty()) {
        app.installEventFilter(new AvisoPronto(&app));
        QTimer::singleShot(0, &login, [&login, entrarComo, senhaEntrar] {
            login.findChild<QLineEdit *>(QStringLiteral("edtLogin"))->setText(entrarComo);
            login.findChild<QLineEdit *>(QStringLiteral("edtSenha"))->setText(senhaEntrar);
            login.findChild<QAbstractButton *>(QStringLiteral("BtnEntrar"))->click();
        });
    }
    login.exec();
    return 0;
}
