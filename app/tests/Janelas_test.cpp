/*
 * Tests the login window, the main window's menus, error reporting, modal window opening, the Qt
 * texts and the prompt windows by driving real widgets against a temporary database. The Estacao
 * fixture sets up one workstation per test: a temporary program folder holding VESTRA.INI and
 * DATABASE.SYS, scripted prompts, a fixed clock and a Shell built on them. Its helpers seed users,
 * read the log file and find named children. A window that appears during an action is inspected
 * through a callback registered with quandoAparecer before that action, and the callback closes
 * it. Each expected prompt is queued on prompts before the click or key that raises it.
 */
#include "app/core/Senha.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Subsistema.h"
#include "app/ui/Acao.h"
#include "app/ui/TfrmConfiguracoesUsuarios.h"
#include "app/ui/TfrmLogin.h"
#include "app/ui/TfrmPrincipal.h"
#include "app/ui/TfrmSobre.h"
#include "platform/io/IniFile.h"
#include "platform/prompts/QtPrompts.h"
#include "platform/prompts/TfrmAlerta.h"
#include "testing/Janelas.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QInputDialog>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vestra;

namespace {

using fixtures::quandoAparecer;

// Returns the whole file, or an empty array when it cannot be opened, so a log that has not been
// written yet reads as empty text instead of failing the test.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A workstation: a database with users, its VESTRA.INI and DATABASE.SYS in
// a program folder, scripted prompts and a fixed clock.
class Estacao : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    // The program folder: the Shell is given its path, and the INI, DATABASE.SYS, the log and
    // marker files like modExterno all live in it.
    QTemporaryDir dir;
    fixtures::ScriptedPrompts prompts;
    // Fixed clock handed to the Shell, so stamps made during a test do not follow the real time.
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    QString ini;
    std::unique_ptr<Shell> shell;

    void SetUp() override
    {
        // The INI path is also exported through VESTRA_INI before the Shell is built, and TearDown
        // removes the variable so it does not reach tests that do not use this fixture.
        ini = dir.filePath(QStringLiteral("VESTRA.INI"));
        qputenv("VESTRA_INI", ini.toLocal8Bit());
        shell = std::make_unique<Shell>(prompts, relogio, dir.path(), ini);
        // Default layout: one database key and one name line; tests that need other entries call
        // bases again, which replaces both files.
        bases({QStringLiteral("DATABASE")}, {QStringLiteral("Local")});
    }
    void TearDown() override { qunsetenv("VESTRA_INI"); }

    // Keys of VESTRA.INI (each naming the test database) and the lines of DATABASE.SYS.
    void bases(const QStringList &chaves, const QStringList &nomes)
    {
        // Removing the INI first means the file ends up with only the keys of this call, not those
        // left by SetUp or an earlier call.
        QFile::remove(ini);
        QFile f(dir.filePath(QStringLiteral("DATABASE.SYS")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Names are joined by CRLF and the file also ends with one, so {"Matriz", "Filial"} writes
        // Matriz, CRLF, Filial, CRLF.
        f.write(nomes.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        // An unrelated section is written so the INI exists and holds something even when chaves
        // is empty, as in the no-key test.
        io::gravarIni(ini, QStringLiteral("OUTRA"), QStringLiteral("X"), QStringLiteral("1"));
        // Every key points at the same test database, so the key chosen shows only in the list and
        // in the window title.
        for (const QString &c : chaves)
            io::gravarIni(ini, QStringLiteral("CONEXAO"), c, base.path());
    }

    void usuario(int codigo, const QString &nome, const QString &senha, const QHash<QString, QVariant> &acessos = {},
                 bool todos = true)
    {
        db::Connection c;
        c.open(base.params());
        c.executeDirect(QStringLiteral("insert into USUARIOS (CODIGO, USUARIO, SENHA) values (?, ?, ?)"),
                        {codigo, nome, senha});
        for (const char *flag : {"ACESSO_TAB_CLIENTE", "ACESSO_TAB_EXPORTADOR", "ACESSO_TAB_IMPORTADOR",
                                 "ACESSO_TAB_TEXTOS", "ACESSO_TAB_NCM", "ACESSO_MOV_PROCESSOS", "ACESSO_MOV_RE",
                                 "ACESSO_MOV_DDE", "ACESSO_FER_CONFIGURACAO", "ACESSO_FER_USUARIO",
                                 "ACESSO_MOV_IMP_SISCEX", "ACESSO_TAB_DESPESAS", "ACESSO_MOV_FOLLOWUP",
                                 "ACESSO_REL_SDA", "ACESSO_REL_RE"}) {
            const QString f = QString::fromLatin1(flag);
            const QVariant v = acessos.contains(f) ? acessos.value(f) : (todos ? QVariant(QStringLiteral("S")) : QVariant());
            // The column name is spliced in with arg because only values can be bound; the names
            // come from the fixed list above.
            c.executeDirect(QStringLiteral("update USUARIOS set %1 = ? where CODIGO = ?").arg(f), {v, codigo});
        }
    }

    // Reads the program's log file in the program folder as Latin-1 and returns empty text while
    // the file does not exist.
    QString log() const { return QString::fromLatin1(lerArquivo(dir.filePath(kArquivoLog))); }

    // Finds a child of type T by object name. A missing child fails the current test with its name
    // but still returns null, so callers that dereference the result depend on the name existing.
    template <class T>
    T *filho(QWidget *w, const char *nome)
    {
        T *f = w->findChild<T *>(QString::fromLatin1(nome));
        EXPECT_TRUE(f) << nome;
        return f;
    }

    // Logs in and runs `olhar` on the main window, which is then closed.
    void entrar(TfrmLogin &login, const QString &nome, const QString &senha,
                const std::function<void(TfrmPrincipal *)> &olhar, AcoesMenu = {})
    {
        filho<QLineEdit>(&login, "edtLogin")->setText(nome);
        filho<QLineEdit>(&login, "edtSenha")->setText(senha);
        // Stays false when the main window never shows, as after a denied login, and the check at
        // the end then fails the test.
        bool visto = false;
        // Registered before Enter is pressed so the callback is in place when the main window
        // appears; it closes the window after olhar, so no main window is left open after the
        // test.
        quandoAparecer<TfrmPrincipal>([&](TfrmPrincipal *p) {
            visto = true;
            olhar(p);
            p->close();
        });
        // Enter in the password field submits the login.
        QTest::keyClick(filho<QLineEdit>(&login, "edtSenha"), Qt::Key_Return);
        EXPECT_TRUE(visto);
    }
};

} // namespace

// Keys DATABASE and DATABASE2 exist but DATABASE1 does not: the list must hold only the first
// name, Matriz, although DATABASE.SYS has three lines.
TEST_F(Estacao, DatabaseListStopsAtTheGapAndFocusGoesToTheLogin)
{
    bases({QStringLiteral("DATABASE"), QStringLiteral("DATABASE2")},
          {QStringLiteral("Matriz"), QStringLiteral("Filial"), QStringLiteral("Teste")});
    TfrmLogin login(*shell);
    login.show();
    // The login is made the active window so the focus check sees the widget the window focused on
    // showing.
    QApplication::setActiveWindow(&login);
    auto *lista = filho<QComboBox>(&login, "cbBaseDados");
    ASSERT_EQ(lista->count(), 1);
    EXPECT_EQ(lista->itemText(0), QStringLiteral("Matriz"));
    EXPECT_EQ(lista->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), filho<QLineEdit>(&login, "edtLogin"));
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Formulário de Login"));
    EXPECT_EQ(filho<QLineEdit>(&login, "edtSenha")->echoMode(), QLineEdit::Password);
}

// With no key in CONEXAO the list stays empty and focus goes to the list instead of the login
// field.
TEST_F(Estacao, NoDatabaseKeyLeavesTheListEmptyAndEntrarEndsTheProgram)
{
    bases({}, {QStringLiteral("Local")});
    TfrmLogin login(*shell);
    login.show();
    QApplication::setActiveWindow(&login);
    EXPECT_EQ(filho<QComboBox>(&login, "cbBaseDados")->count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), filho<QComboBox>(&login, "cbBaseDados"));

    // The message is queued before the click; Entrar with no database must reject the dialog, hide
    // it and write the load failure to the log.
    prompts.mensagem(QStringLiteral("Não foi possível carregar o sistema - BD Firebird"));
    QTest::mouseClick(filho<QPushButton>(&login, "BtnEntrar"), Qt::LeftButton);
    EXPECT_EQ(login.result(), QDialog::Rejected);
    EXPECT_FALSE(login.isVisible());
    EXPECT_TRUE(log().contains(QStringLiteral("Observação: Problema ao carregar o BD Firebird. MSG Interna: ")));
}

// Without DATABASE.SYS the failure is shown with the error icon while the login window stays open.
TEST_F(Estacao, MissingNameFileIsReportedAndTheLoginStays)
{
    QFile::remove(dir.filePath(QStringLiteral("DATABASE.SYS")));
    prompts.mensagem(QStringLiteral("DATABASE.SYS"));
    TfrmLogin login(*shell);
    login.show();
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Erro);
    // The first prompt shown must carry the Vestra title in front of the separator.
    EXPECT_TRUE(prompts.vistos().value(0).startsWith(QStringLiteral("Vestra|")));
    EXPECT_TRUE(login.isVisible());
}

// A wrong password shows a warning. Answering Ok keeps the login open for another try, and
// answering Cancelar on the next failure closes it rejected.
TEST_F(Estacao, DeniedLoginRetriesOnOkAndEndsOnCancel)
{
    usuario(1, QStringLiteral("ana"), gerarHashSenha(QStringLiteral("certa")));
    TfrmLogin login(*shell);
    login.show();
    filho<QLineEdit>(&login, "edtLogin")->setText(QStringLiteral("ana"));
    filho<QLineEdit>(&login, "edtSenha")->setText(QStringLiteral("errada"));
    prompts.mensagem(QStringLiteral("Atenção|Acesso não autorizado. Verifique o usuário e/ou senha !!"), BotaoOk);
    QTest::keyClick(filho<QLineEdit>(&login, "edtSenha"), Qt::Key_Return);
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Aviso);
    // The log line names the routine and the user of the denied attempt.
    const QString esperado = QStringLiteral("Rotina: Tela - Login\r\nObservação: Acesso negado ao sitema após "
                                            "autenticação com o usuário: ana\r\n");
    EXPECT_TRUE(log().contains(esperado)) << log().toStdString();
    // The password that was typed must never be written to the log.
    EXPECT_FALSE(log().contains(QStringLiteral("errada")));

    prompts.mensagem(QStringLiteral("Acesso não autorizado"), BotaoCancelar);
    QTest::mouseClick(filho<QPushButton>(&login, "BtnEntrar"), Qt::LeftButton);
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.result(), QDialog::Rejected);
}

TEST_F(Estacao, SairEndsTheProgram)
{
    TfrmLogin login(*shell);
    login.show();
    QTest::mouseClick(filho<QPushButton>(&login, "BtnSair"), Qt::LeftButton);
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.result(), QDialog::Rejected);
}

// A password stored in clear text, with apostrophes in both name and password, must be accepted.
// After login it must be stored as a hash, and the main window must open maximized with the user
// as the current one.
TEST_F(Estacao, AcceptedLoginWithApostrophesUpgradesTheClearPasswordAndShowsTheMainWindow)
{
    usuario(1, QStringLiteral("o'brien"), QStringLiteral("a'b"));
    TfrmLogin login(*shell);
    login.show();
    QString titulo;
    QString usuarioAtual;
    bool maximizada = false;
    entrar(login, QStringLiteral("o'brien"), QStringLiteral("a'b"), [&](TfrmPrincipal *p) {
        titulo = p->windowTitle();
        maximizada = p->windowState() & Qt::WindowMaximized;
        usuarioAtual = shell->usuarioAtual();
    });
    EXPECT_EQ(titulo, QStringLiteral("Vestra - Vestra"));
    EXPECT_TRUE(maximizada);
    EXPECT_EQ(usuarioAtual, QStringLiteral("o'brien"));
    EXPECT_EQ(login.result(), QDialog::Accepted);

    db::Connection c;
    c.open(base.params());
    // Only one user exists, so the single SENHA read is this user's, now in hash form.
    EXPECT_TRUE(ehHashSenha(c.queryValue(QStringLiteral("select SENHA from USUARIOS")).toString()));
    EXPECT_TRUE(log().contains(QStringLiteral("Acesso permitido ao sitema após autenticação com o usuário: o'brien")));
    // Closing the main window inside entrar writes the closing line under the user's name.
    EXPECT_TRUE(log().contains(QStringLiteral("Usuário (Sistema): o'brien\r\nRotina: Tela - Principal\r\n"
                                              "Observação: Fechando o sistema\r\n")));
    // The clear password must not appear anywhere in the log.
    EXPECT_FALSE(log().contains(QStringLiteral("a'b")));
}

// Choosing the second name must connect through key DATABASE1 and append that name to the window
// title after a colon.
TEST_F(Estacao, SecondEntryConnectsToDatabase1AndNamesItInTheTitle)
{
    bases({QStringLiteral("DATABASE"), QStringLiteral("DATABASE1")}, {QStringLiteral("Matriz"), QStringLiteral("Filial SP")});
    usuario(1, QStringLiteral("ana"), QStringLiteral("x"));
    TfrmLogin login(*shell);
    login.show();
    filho<QComboBox>(&login, "cbBaseDados")->setCurrentIndex(1);
    QString titulo;
    entrar(login, QStringLiteral("ana"), QStringLiteral("x"), [&](TfrmPrincipal *p) { titulo = p->windowTitle(); });
    EXPECT_EQ(titulo, QStringLiteral("Vestra - Vestra: Filial SP"));
}

// The state of each menu entry after login follows the user's flags, the actions handed to the
// login and the files present in the program folder.
TEST_F(Estacao, MenuGatingFollowsTheFlagsAndTheProgramFolder)
{
    // "s" and empty do not grant; only modExterno is present.
    usuario(1, QStringLiteral("ana"), QStringLiteral("x"),
            {{QStringLiteral("ACESSO_TAB_CLIENTE"), QStringLiteral("s")},
             {QStringLiteral("ACESSO_TAB_NCM"), QString()},
             {QStringLiteral("ACESSO_MOV_PROCESSOS"), QVariant()},
             {QStringLiteral("ACESSO_FER_USUARIO"), QStringLiteral("N")},
             {QStringLiteral("ACESSO_TAB_DESPESAS"), QStringLiteral("N")},
             {QStringLiteral("ACESSO_FER_CONFIGURACAO"), QStringLiteral("N")}});
    // An empty file named modExterno in the program folder is all that is needed for its entry to
    // be visible.
    QFile programa(dir.filePath(QStringLiteral("modExterno")));
    ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
    programa.close();

    // Only these names get actions. Cadastrar2 gets none and must stay disabled even though the
    // user holds every other right.
    const QString todas = QStringLiteral("Clientes1 NCM Processos1 Usurios1 Despesas1 Exportadores1 Textos "
                                         "RegistroExportacao1 ImportarclientesSiscex1");
    AcoesMenu acoes;
    for (const QString &n : todas.split(QLatin1Char(' ')))
        acoes.insert(n, [](TfrmPrincipal &) {});
    TfrmLogin login(*shell, acoes);
    login.show();
    QHash<QString, bool> habilitado, visivel;
    entrar(login, QStringLiteral("ana"), QStringLiteral("x"), [&](TfrmPrincipal *p) {
        for (const QString &n : todas.split(QLatin1Char(' ')) + QStringList{QStringLiteral("miPrincipal_Integracao"),
                                                                             QStringLiteral("ModExterno1"),
                                                                             QStringLiteral("miIntegracaoEIT"),
                                                                             QStringLiteral("DraftBL1"),
                                                                             QStringLiteral("CertificadodeOrigem1"),
                                                                             QStringLiteral("AnalisadorLOG1"),
                                                                             QStringLiteral("Sobre1"),
                                                                             QStringLiteral("Configuracoes1"),
                                                                             QStringLiteral("Cadastrar2")}) {
            // Each entry is looked up by name on the main window; a missing one fails with its
            // name and is left out of both maps.
            QAction *a = p->item(n);
            EXPECT_TRUE(a) << n.toStdString();
            if (a) {
                habilitado[n] = a->isEnabled();
                visivel[n] = a->isVisible();
            }
        }
    });
    // Lowercase s, an empty string, null and N must all deny; only S grants.
    for (const char *n : {"Clientes1", "NCM", "Processos1", "Despesas1", "Configuracoes1"})
        EXPECT_FALSE(habilitado[QString::fromLatin1(n)]) << n;
    for (const char *n : {"Exportadores1", "Textos", "RegistroExportacao1", "Sobre1"})
        EXPECT_TRUE(habilitado[QString::fromLatin1(n)]) << n;
    // The users entry is hidden, not just disabled, when its flag is N.
    EXPECT_FALSE(visivel[QStringLiteral("Usurios1")]);
    EXPECT_FALSE(habilitado[QStringLiteral("Cadastrar2")]) << "a window not built yet stays disabled";
    // No RIIMPO.DBF: the Siscex import stays disabled though the right is held.
    EXPECT_FALSE(habilitado[QStringLiteral("ImportarclientesSiscex1")]);
    EXPECT_TRUE(visivel[QStringLiteral("miPrincipal_Integracao")]);
    EXPECT_TRUE(visivel[QStringLiteral("ModExterno1")]);
    EXPECT_FALSE(visivel[QStringLiteral("miIntegracaoEIT")]);
    EXPECT_FALSE(visivel[QStringLiteral("DraftBL1")]);
    EXPECT_FALSE(visivel[QStringLiteral("CertificadodeOrigem1")]);
    EXPECT_FALSE(visivel[QStringLiteral("AnalisadorLOG1")]);
}

// The Siscex import needs both a RIIMPO.DBF in the folder stored as PATH_SISCEX and the user's
// ACESSO_MOV_IMP_SISCEX flag.
TEST_F(Estacao, SiscexImportNeedsTheFileAndTheRight)
{
    QTemporaryDir siscex;
    QFile dbf(siscex.filePath(QStringLiteral("RIIMPO.DBF")));
    ASSERT_TRUE(dbf.open(QIODevice::WriteOnly));
    dbf.close();
    {
        db::Connection c;
        c.open(base.params());
        c.executeDirect(QStringLiteral("insert into CONFIGURACOES (NR_SERIE, PATH_SISCEX) values (1, ?)"),
                        {siscex.path()});
    }
    usuario(1, QStringLiteral("com"), QStringLiteral("x"));
    usuario(2, QStringLiteral("sem"), QStringLiteral("x"), {{QStringLiteral("ACESSO_MOV_IMP_SISCEX"), QStringLiteral("N")}});
    const AcoesMenu acoes{{QStringLiteral("ImportarclientesSiscex1"), [](TfrmPrincipal &) {}}};
    const struct {
        const char *usuario;
        bool habilitado;
    } casos[] = {{"com", true}, {"sem", false}};
    for (const auto &caso : casos) {
        // A new login for each case, because entrar ends by closing the main window this login
        // opened.
        TfrmLogin login(*shell, acoes);
        login.show();
        // Starts at the opposite of the expected value, so a callback that never ran makes the
        // check fail.
        bool habilitado = !caso.habilitado;
        entrar(login, QString::fromLatin1(caso.usuario), QStringLiteral("x"), [&](TfrmPrincipal *p) {
            habilitado = p->item(QStringLiteral("ImportarclientesSiscex1"))->isEnabled();
        });
        EXPECT_EQ(habilitado, caso.habilitado) << caso.usuario;
    }
}

// The user finds a window by the captions on the way to it: the entry
// reached through "&Ferramentas" / "Usuários" opens the users window, the one
// through "&Ajuda" / "Sobre" the about box, and "&Tabelas" / "&Sair" ends the
// main window.
TEST_F(Estacao, MenuCaptionsLeadToTheirWindows)
{
    usuario(1, QStringLiteral("ana"), QStringLiteral("x"));
    // subsistemaShell().acoes supplies the program's own actions, so the entries lead to real
    // windows.
    TfrmLogin login(*shell, subsistemaShell().acoes);
    login.show();
    // Finds an entry by its captions, top menu then item, the way a user reaches it, rather than
    // by object name.
    auto caminho = [](TfrmPrincipal *p, const QString &menu, const QString &entrada) -> QAction * {
        for (QAction *m : p->findChild<QMenuBar *>(QStringLiteral("MainMenu1"))->actions())
            if (m->text() == menu && m->menu())
                for (QAction *a : m->menu()->actions())
                    if (a->text() == entrada)
                        return a;
        return nullptr;
    };
    QStringList abertas;
    bool fechou = false;
    entrar(login, QStringLiteral("ana"), QStringLiteral("x"), [&](TfrmPrincipal *p) {
        auto abrir = [&](const char *menu, const char *entrada) {
            QAction *a = caminho(p, QString::fromUtf8(menu), QString::fromUtf8(entrada));
            // An ASSERT in a lambda only leaves the lambda, so a missing or disabled entry is
            // reported and not triggered.
            ASSERT_TRUE(a && a->isEnabled() && a->isVisible()) << entrada;
            a->trigger();
        };
        auto fechar = [&abertas](QDialog *j) {
            abertas << j->windowTitle();
            j->close();
        };
        // Each closer is registered just before the entry that opens its window, and it records
        // the title before closing.
        quandoAparecer<TfrmConfiguracoesUsuarios>(fechar);
        abrir("&Ferramentas", "Usuários");
        quandoAparecer<TfrmSobre>(fechar);
        abrir("&Ajuda", "Sobre");
        QAction *sair = caminho(p, QStringLiteral("&Tabelas"), QStringLiteral("&Sair"));
        ASSERT_TRUE(sair);
        sair->trigger();
        fechou = !p->isVisible();
    });
    // Both titles carry the Vestra prefix, and the order shows the users window opened before the
    // about box.
    EXPECT_EQ(abertas, QStringList({QStringLiteral("Vestra - Usuários"), QStringLiteral("Vestra - About")}));
    EXPECT_TRUE(fechou);
}

// An exception with a nested cause must show the innermost text, with a period added, as an error.
// It must hand the same text to the sink set by registrarErrosEm, and the button's other slots
// must still run.
TEST_F(Estacao, ErrorReportShowsTheInnermostTextAndTheProgramGoesOn)
{
    prompts.mensagem(QStringLiteral("Vestra|Arquivo somente leitura."));
    QPushButton botao;
    int depois = 0;
    conectar(&botao, prompts, [] {
        try {
            throw std::runtime_error("Arquivo somente leitura");
        } catch (...) {
            // The outer exception wraps the inner one, so only the inner text is expected on
            // screen.
            std::throw_with_nested(std::runtime_error("Falha ao salvar"));
        }
    });
    QObject::connect(&botao, &QPushButton::clicked, [&] { ++depois; });
    QStringList registrados; // the event log of the program
    registrarErrosEm([&](const QString &texto) { registrados << texto; });
    botao.click();
    // Clears the sink so nothing later writes into registrados, which goes out of scope with this
    // test.
    registrarErrosEm({});
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Erro);
    EXPECT_EQ(depois, 1);
    EXPECT_EQ(registrados, QStringList{QStringLiteral("Arquivo somente leitura.")}) << "what was shown is also recorded";
    QPushButton abandona;
    // Abandonar ends the action quietly; no message is queued for it.
    conectar(&abandona, prompts, [] { throw Abandonar(); }); // silent
    abandona.click();
}

namespace {
// Dialog that counts its live instances through vivas and holds two grids: a plain one, and one
// tagged 1 that sets all edit triggers itself.
class JanelaTeste : public QDialog {
public:
    explicit JanelaTeste(int *vivas) : m_vivas(vivas)
    {
        ++*m_vivas;
        auto *g = new QTableView(this);
        g->setObjectName(QStringLiteral("grade"));
        auto *propria = new QTableView(this);
        propria->setObjectName(QStringLiteral("propria"));
        propria->setProperty("tag", 1);
        propria->setEditTriggers(QAbstractItemView::AllEditTriggers);
    }
    ~JanelaTeste() override { --*m_vivas; }
    int *m_vivas;
};
// Instance pointer that AbrirJanela fills while the window is open; the test expects it back to
// null after the window closes.
JanelaTeste *frmTeste = nullptr;
} // namespace

// AbrirJanela must show the window modally with the Vestra prefix on its title. It must make the
// plain grid read-only, leave the grid tagged 1 with its own triggers, and destroy the window on
// close.
TEST(AbrirJanela, ModalOneInstanceDestroyedOnClose)
{
    int vivas = 0;
    QString titulo;
    QAbstractItemView::EditTriggers grade, propria;
    bool visto = false;
    quandoAparecer<JanelaTeste>([&](JanelaTeste *j) {
        visto = true;
        EXPECT_EQ(frmTeste, j);
        EXPECT_TRUE(j->isModal());
        titulo = j->windowTitle();
        grade = j->findChild<QTableView *>(QStringLiteral("grade"))->editTriggers();
        propria = j->findChild<QTableView *>(QStringLiteral("propria"))->editTriggers();
        // A second call while the window is open must reuse it: the count of live instances stays
        // at 1.
        AbrirJanela(frmTeste, QStringLiteral("outra"), &vivas); // already open: no second one
        EXPECT_EQ(vivas, 1);
        j->close();
    });
    AbrirJanela(frmTeste, QStringLiteral("Cadastro de Clientes"), &vivas);
    EXPECT_TRUE(visto);
    EXPECT_EQ(titulo, QStringLiteral("Vestra - Cadastro de Clientes"));
    EXPECT_EQ(grade, QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(propria, QAbstractItemView::AllEditTriggers);
    EXPECT_EQ(frmTeste, nullptr);
    EXPECT_EQ(vivas, 0);
    // No override cursor may be left behind once the window is gone.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Qt's own buttons must read in Brazilian Portuguese, and the default locale must use a comma for
// decimals, no group separator in this call, and day/month/year dates.
TEST(Idioma, QtTextsInBrazilianPortugueseAndFormats)
{
    QDialogButtonBox caixa(QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(caixa.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sim"));
    EXPECT_EQ(caixa.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Não"));
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1234,50"));
    EXPECT_EQ(QLocale().toString(QDate(2026, 3, 7), QLocale::ShortFormat), QStringLiteral("07/03/2026"));
}

// The window system appends an explicitly set display name to every title;
// none is set, so the display name still follows the application name.
TEST(Idioma, TitlesAreTheProgramsOwnTexts)
{
    // Changing the name changes the display name, which proves none was set explicitly; the name
    // is put back for the tests that follow.
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Vestra"));
    QApplication::setApplicationName(QStringLiteral("outro"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("outro"));
    QApplication::setApplicationName(QStringLiteral("Vestra"));
}

// An input box shows its title and its prompt whole.
TEST(Entrada, InputBoxIsWideEnoughForItsTitleAndPrompt)
{
    // The input box must be wide enough for its title plus at least 100 pixels for the title bar's
    // buttons, and for the whole prompt; accepting returns the typed text.
    QtPrompts prompts;
    const QString titulo = QStringLiteral("Digite a descrição da Unidade");
    const QString rotulo = QStringLiteral("Descrição da unidade de medida estatística do NCM, como na tabela: ");
    int largura = 0, paraTitulo = 0, paraRotulo = 0;
    fixtures::quandoAparecer<QInputDialog>([&](QInputDialog *caixa) {
        largura = caixa->width();
        paraTitulo = caixa->fontMetrics().horizontalAdvance(titulo);
        paraRotulo = caixa->fontMetrics().horizontalAdvance(rotulo);
        caixa->setTextValue(QStringLiteral("QUILOGRAMA LIQUIDO"));
        caixa->accept();
    });
    EXPECT_EQ(prompts.entrada(titulo, rotulo), std::optional<QString>(QStringLiteral("QUILOGRAMA LIQUIDO")));
    EXPECT_GT(largura, paraTitulo + 100) << "room for the title beside the title bar's buttons";
    EXPECT_GT(largura, paraRotulo);
}

// The progress window stays on top of every window; a message raised inside
// its loop must not open under it. It steps aside while the message shows.
TEST(Progresso, MessageRaisedInsideTheLoopIsNotCoveredByTheProgressWindow)
{
    QtPrompts prompts;
    // Creating the progress with a total of 3 shows a TfrmAlerta at once.
    auto progresso = prompts.progresso(QStringLiteral("Importando arquivo..."), 3);
    // Looks the progress window up among the top-level widgets on every call, so each check sees
    // its current state.
    auto alerta = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *a = qobject_cast<TfrmAlerta *>(w))
                return a;
        return static_cast<TfrmAlerta *>(nullptr);
    };
    ASSERT_NE(alerta(), nullptr);
    EXPECT_TRUE(alerta()->isVisible());
    bool cobre = true;
    QString texto;
    Qt::TextInteractionFlags selecao;
    fixtures::quandoAparecer<QMessageBox>([&](QMessageBox *caixa) {
        // Read while the message is still open: the progress window must be hidden at that moment.
        cobre = alerta()->isVisible();
        texto = caixa->text();
        selecao = caixa->textInteractionFlags();
        caixa->button(QMessageBox::Ok)->click();
    });
    progresso->avancar();
    prompts.avisar(QStringLiteral("Linha 3 não importada"));
    EXPECT_EQ(texto, QStringLiteral("Linha 3 não importada"));
    EXPECT_FALSE(cobre) << "the progress window was over the message";
    EXPECT_TRUE(selecao & Qt::TextSelectableByMouse) << "the text can be copied";
    // Once the message is answered, the progress window must be visible again.
    EXPECT_TRUE(alerta()->isVisible()) << "and comes back once it is answered";
    progresso->fechar();
}
