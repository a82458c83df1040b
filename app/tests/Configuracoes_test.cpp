/*
 * Drives the settings window and the users window as a user would, through a Shell that asks
 * questions via scripted prompts, keeps secrets in an in-memory Cofre and writes its files into a
 * temporary folder. Each test queues the expected prompts and their answers before the click or
 * trigger that raises them, and prompts.atendido() reports whether every queued prompt was used.
 * Results are read back from the database through TDM's connection, from the Talvor INI and log
 * files in that folder, and from the store. Saving, cancelling, validation and where each password
 * ends up are therefore observed from outside the windows.
 */
#include "app/core/Certificado.h"
#include "app/core/Configuracao.h"
#include "app/core/Senha.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/core/Talvor.h"
#include "app/ui/TfrmConfiguracoes.h"
#include "app/ui/TfrmConfiguracoesUsuarios.h"
#include "platform/io/IniFile.h"
#include "platform/secrets/Cofre.h"
#include "testing/Certificados.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vestra;

namespace {

// Members are destroyed in reverse order. shell goes before the dm it was handed through
// definirDM, and both go before the store, prompts, folder and database they use.
class Configuracoes : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    QTemporaryDir pasta;
    fixtures::ScriptedPrompts prompts;
    CofreMemoria cofre;
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        // The Shell is built first and only then given the DM. The folder path is where the
        // settings and log files are written.
        shell = std::make_unique<Shell>(prompts, relogio, pasta.path(), QString(), &cofre);
        shell->definirDM(dm.get());
    }
    // Finds a child widget by object name; when none exists it records a failure and returns null.
    template <class T>
    T *filho(QWidget *w, const char *nome)
    {
        T *f = w->findChild<T *>(QString::fromLatin1(nome));
        EXPECT_TRUE(f) << nome;
        return f;
    }
    QVariant banco(const QString &sql, const QVariantList &p = {}) { return dm->conexao().queryValue(sql, p); }
    // Reads the event log as Latin-1, or returns an empty string when the file cannot be opened.
    // The accented log checks match only if the file is written in that encoding.
    QString log()
    {
        QFile f(pasta.filePath(kArquivoLog));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

} // namespace

// Each case opens a fresh window over the same DM. The saved folder gets a trailing slash unless
// it already has one, and an empty folder stays empty. Repeated saves keep a single CONFIGURACOES
// row.
TEST_F(Configuracoes, SaveAddsTheSeparatorToFoldersThatHaveNone)
{
    const struct {
        const char *escolhida;
        const char *gravada;
    } casos[] = {{"/srv/xml", "/srv/xml/"}, {"/srv/xml/", "/srv/xml/"}, {"", ""}};
    for (const auto &c : casos) {
        TfrmConfiguracoes janela(*shell, *dm);
        janela.show();
        // *c.escolhida tests for a non-empty string; a chosen folder comes from the scripted
        // folder dialog.
        if (*c.escolhida) {
            prompts.pasta(QStringLiteral("Selecione a pasta"), QString::fromLatin1(c.escolhida));
            filho<QPushButton>(&janela, "btnPathXmlSave")->click();
        } else {
            // Double-clicking the box clears the folder.
            QTest::mouseDClick(filho<QWidget>(&janela, "gbPathXmlSave"), Qt::LeftButton);
        }
        auto *salvar = filho<QPushButton>(&janela, "btnSalvar");
        // The folder change enables Salvar, and saving disables it again until the next edit.
        EXPECT_TRUE(salvar->isEnabled());
        salvar->click();
        EXPECT_FALSE(salvar->isEnabled());
        EXPECT_EQ(banco(QStringLiteral("select PATH_XML_SAVE from CONFIGURACOES")).toString(),
                  QString::fromLatin1(c.gravada));
        EXPECT_EQ(banco(QStringLiteral("select count(*) from CONFIGURACOES")).toInt(), 1);
    }
    // The Siscex and IWW folders end with their separator like the others.
    for (const char *botao : {"btnPathSiscex", "btnPathIww"}) {
        // Both buttons ask with the same dialog title. Each save happens in its own window and
        // must keep the folder already stored, so both fields end as /srv/siscex/.
        TfrmConfiguracoes janela(*shell, *dm);
        janela.show();
        prompts.pasta(QStringLiteral("Selecione a pasta"), QStringLiteral("/srv/siscex"));
        filho<QPushButton>(&janela, botao)->click();
        filho<QPushButton>(&janela, "btnSalvar")->click();
    }
    EXPECT_EQ(banco(QStringLiteral("select PATH_SISCEX || '|' || PATH_IWW from CONFIGURACOES")).toString(),
              QStringLiteral("/srv/siscex/|/srv/siscex/"));
}

// Leaving through btnSair with an unsaved folder change must cancel the edit. The view returns to
// Browsing with nothing pending, and no row is written.
TEST_F(Configuracoes, LeavingWithoutSavingDropsTheEdits)
{
    {
        TfrmConfiguracoes janela(*shell, *dm);
        janela.show();
        prompts.pasta(QStringLiteral("Selecione a pasta"), QStringLiteral("/srv/abandonada"));
        filho<QPushButton>(&janela, "btnPathSiscex")->click();
        filho<QPushButton>(&janela, "btnSair")->click();
    }
    EXPECT_EQ(dm->cdsConfiguracao->state(), db::CachedView::State::Browsing);
    EXPECT_FALSE(dm->cdsConfiguracao->hasPendingChanges());
    EXPECT_EQ(banco(QStringLiteral("select count(*) from CONFIGURACOES")).toInt(), 0);
}

// The double-click on lblDespachante asks three questions in turn. 10000 is outside 0 to 9999, so
// a message is shown and the sequence is asked again. 42 is then stored padded to 0042.
TEST_F(Configuracoes, FirmNameEditorWritesTheThreeRecordsAndAFourDigitSequence)
{
    TfrmConfiguracoes janela(*shell, *dm);
    janela.show();
    prompts.digitar(QStringLiteral("Digite o nome da empresa:"), QStringLiteral("Despachos Santos Ltda"))
        .digitar(QStringLiteral("Digite a mascara:"), QStringLiteral("EXP-%SEQ%/%ANO%"))
        .digitar(QStringLiteral("Digite a sequência:"), QStringLiteral("10000"))
        .mensagem(QStringLiteral("0 a 9999"))
        .digitar(QStringLiteral("Digite a sequência:"), QStringLiteral("42"));
    QTest::mouseDClick(filho<QLabel>(&janela, "lblDespachante"), Qt::LeftButton);
    EXPECT_EQ(banco(QStringLiteral("select DESPACHANTE || '|' || PROCESSO_MASCARA || '|' || PROCESSO_SEQUENCIA "
                                   "from CONFIGURACOES")).toString(),
              QStringLiteral("Despachos Santos Ltda|EXP-%SEQ%/%ANO%|0042"));
    // Each change is logged under the routine name, with CRLF line ends.
    EXPECT_TRUE(log().contains(QStringLiteral("Rotina: Tela - Configurações\r\nObservação: Despachante: Despachos Santos Ltda\r\n")));
    EXPECT_TRUE(log().contains(QStringLiteral("Observação: Mascara: EXP-%SEQ%/%ANO%\r\n")));
    EXPECT_TRUE(log().contains(QStringLiteral("Observação: Sequência: 0042\r\n")));

    // An event log that cannot be written reaches the general error report;
    // the post itself went through.
    QFile::remove(pasta.filePath(kArquivoLog));
    // A directory with the log's name makes the log write fail, while the database post still
    // succeeds.
    ASSERT_TRUE(QDir(pasta.path()).mkdir(kArquivoLog)); // a folder where the file should be
    // The failure message is expected to mention the log file's name.
    prompts.digitar(QStringLiteral("Digite o nome da empresa:"), QStringLiteral("Outra Ltda"))
        .digitar(QStringLiteral("Digite a mascara:"), QStringLiteral("%SEQ%"))
        .digitar(QStringLiteral("Digite a sequência:"), QStringLiteral("7"))
        .mensagem(kArquivoLog);
    QTest::mouseDClick(filho<QLabel>(&janela, "lblDespachante"), Qt::LeftButton);
    // atendido confirms that the error report was shown rather than swallowed.
    EXPECT_TRUE(prompts.atendido());
    EXPECT_EQ(banco(QStringLiteral("select DESPACHANTE from CONFIGURACOES")).toString(), QStringLiteral("Outra Ltda"));
}

// The apply buttons write to the INI in the folder, and the typed proxy password is read back
// through the store. A new window shows the host but leaves the password box empty.
TEST_F(Configuracoes, ProxyPasswordGoesToTheStoreAndIsNeverShownBack)
{
    {
        TfrmConfiguracoes janela(*shell, *dm);
        janela.show();
        filho<QLineEdit>(&janela, "edtProxyHost")->setText(QStringLiteral("proxy.local"));
        filho<QLineEdit>(&janela, "edtProxyPorta")->setText(QStringLiteral("3128"));
        filho<QLineEdit>(&janela, "edtProxySenha")->setText(QStringLiteral("s3gr3do"));
        prompts.mensagem(QStringLiteral("Config. Proxy|Configurações de proxy aplicada com sucesso!!"));
        filho<QPushButton>(&janela, "btnAplicarProxy")->click();
        // The accented Homologação is the spelling that turns homologacao on.
        filho<QLineEdit>(&janela, "edtAmbiente")->setText(QStringLiteral("Homologação"));
        prompts.mensagem(QStringLiteral("Config. Proxy|Configurações de Webservice aplicada com sucesso!!"));
        filho<QPushButton>(&janela, "btnAplicarWebservice")->click();
    }
    const QString ini = pasta.filePath(kArquivoTalvor);
    const ConfigRede c = lerTalvor(ini, cofre);
    EXPECT_EQ(c.proxyHost, QStringLiteral("proxy.local"));
    EXPECT_EQ(c.proxySenha, QStringLiteral("s3gr3do"));
    EXPECT_TRUE(c.homologacao);
    TfrmConfiguracoes outra(*shell, *dm);
    EXPECT_TRUE(filho<QLineEdit>(&outra, "edtProxySenha")->text().isEmpty());
    EXPECT_EQ(filho<QLineEdit>(&outra, "edtProxyHost")->text(), QStringLiteral("proxy.local"));
}

// Uses a legacy PFX with pass phrase 1234 and a name containing path and shell characters. The
// typed name is kept as NOME, while the file name is sanitized to keyStore-xrm.pem.
TEST_F(Configuracoes, NewCertificateFromPkcs12WithAHostileName)
{
    const QString pfx = pasta.filePath(QStringLiteral("empresa.pfx"));
    ASSERT_TRUE(fixtures::gerarPkcs12(pfx, QStringLiteral("1234"), true));
    TfrmConfiguracoes janela(*shell, *dm);
    janela.show();
    auto *novo = janela.findChild<QAction *>(QStringLiteral("NovoCertificado1"));

    // A wrong pass phrase is told and adds nothing.
    prompts.arquivo(QStringLiteral("Abrir arquivo PFX/P12"), pfx)
        .digitar(QStringLiteral("Informe o nome"), QStringLiteral("../../x;rm"))
        .digitar(QStringLiteral("Senha do certificado"), QStringLiteral("errada"))
        .mensagem(QStringLiteral("Senha do certificado incorreta."));
    // The wrong pass phrase is reported, and no certificate row appears.
    novo->trigger();
    EXPECT_EQ(dm->cdsConfiguracoesCertificado->recordCount(), 0);

    prompts.arquivo(QStringLiteral("Abrir arquivo PFX/P12"), pfx)
        .digitar(QStringLiteral("Informe o nome"), QStringLiteral("../../x;rm"))
        .digitar(QStringLiteral("Senha do certificado"), QStringLiteral("1234"));
    novo->trigger();
    EXPECT_EQ(banco(QStringLiteral("select NOME || '|' || ARQUIVO from CONFIGURACOES_CERTIFICADO")).toString(),
              QStringLiteral("../../x;rm|keyStore-xrm.pem"));
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("keyStore-xrm.pem"))));
    EXPECT_TRUE(cofre.ler(segredoCertificado(QStringLiteral("keyStore-xrm.pem"))));
    // Nothing else is left in the folder, not even from the failed attempt.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2); // the PFX and the PEM

    // The same name again: the existing file is kept when the user says No.
    prompts.arquivo(QStringLiteral("Abrir arquivo PFX/P12"), pfx)
        .digitar(QStringLiteral("Informe o nome"), QStringLiteral("x rm"))
        .mensagem(QStringLiteral("já existe"), BotaoNao);
    // "x rm" maps to the same keyStore-xrm.pem. The clash is asked about before any pass phrase,
    // and answering No adds no row.
    novo->trigger();
    EXPECT_EQ(dm->cdsConfiguracoesCertificado->recordCount(), 1);
}

// After saving, the SENHA column is NULL, the password sits in the store under segredoSiscomex of
// the new code, and the box is cleared. Deleting the entry removes the secret too.
TEST_F(Configuracoes, SiscomexPasswordLivesInTheStore)
{
    TfrmConfiguracoes janela(*shell, *dm);
    janela.show();
    filho<QLineEdit>(&janela, "edtNomeSiscomex")->setText(QStringLiteral("Matriz"));
    filho<QLineEdit>(&janela, "edtUsuarioSiscomex")->setText(QStringLiteral("12345678901"));
    filho<QLineEdit>(&janela, "edtSenhaSiscomex")->setText(QStringLiteral("siscomex!"));
    filho<QPushButton>(&janela, "btnSalvarSiscomex")->click();
    const int cod = banco(QStringLiteral("select COD_SISCOMEX from SISCOMEX")).toInt();
    EXPECT_TRUE(banco(QStringLiteral("select SENHA from SISCOMEX")).isNull());
    EXPECT_EQ(cofre.ler(segredoSiscomex(cod)), QStringLiteral("siscomex!"));
    EXPECT_TRUE(filho<QLineEdit>(&janela, "edtSenhaSiscomex")->text().isEmpty());
    janela.findChild<QAction *>(QStringLiteral("ExcluirSiscomex1"))->trigger();
    EXPECT_FALSE(cofre.ler(segredoSiscomex(cod)));
}

// On save the window checks, in order, for an empty name, a name already taken (ana) and an empty
// password. Each refusal shows its message and keeps the row being inserted, and the fourth click
// saves it.
TEST_F(Configuracoes, UsersWindowHashesPasswordsAndRefusesEmptyOrTakenNames)
{
    dm->conexao().executeDirect(QStringLiteral("insert into USUARIOS (CODIGO, USUARIO, SENHA) values (1, 'ana', 'x')"));
    dm->cdsConfigUsuarios->refresh();
    TfrmConfiguracoesUsuarios janela(*shell, *dm);
    janela.show();
    EXPECT_TRUE(filho<QLineEdit>(&janela, "edtSenha")->text().isEmpty()); // never shows the stored one
    // caixasAcesso pairs each access check box with its field name; there are 37 of them.
    EXPECT_EQ(TfrmConfiguracoesUsuarios::caixasAcesso().size(), 37);

    filho<QPushButton>(&janela, "btnInserir")->click();
    auto &u = *dm->cdsConfigUsuarios;
    // A new row starts with every access field at N and the matching boxes unchecked.
    for (const auto &c : TfrmConfiguracoesUsuarios::caixasAcesso())
        EXPECT_EQ(u.text(c.second), QStringLiteral("N")) << c.second.toStdString();
    EXPECT_FALSE(filho<QCheckBox>(&janela, "chkACESSO_TAB_CLIENTE")->isChecked());

    auto *nome = filho<QLineEdit>(&janela, "edtUsuario");
    auto *salvar = filho<QPushButton>(&janela, "btnSalvar");
    prompts.mensagem(QStringLiteral("Informe o nome do usuário."));
    salvar->click();
    // The name is typed key by key, as a user would type it.
    QTest::keyClicks(nome, QStringLiteral("ana"));
    filho<QLineEdit>(&janela, "edtSenha")->setText(QStringLiteral("nova"));
    prompts.mensagem(QStringLiteral("Já existe um usuário com este nome."));
    salvar->click();
    nome->clear();
    QTest::keyClicks(nome, QStringLiteral("bia"));
    filho<QLineEdit>(&janela, "edtSenha")->clear();
    prompts.mensagem(QStringLiteral("Informe a senha do usuário."));
    salvar->click();
    filho<QLineEdit>(&janela, "edtSenha")->setText(QStringLiteral("nova"));
    filho<QCheckBox>(&janela, "chkACESSO_TAB_NCM")->click();
    filho<QCheckBox>(&janela, "chkACESSO_MOV_FOLLOWUP")->click(); // the follow-up menu's gate can be given
    salvar->click();
    EXPECT_EQ(u.state(), db::CachedView::State::Browsing);
    const QString guardada = banco(QStringLiteral("select SENHA from USUARIOS where USUARIO = 'bia'")).toString();
    // SENHA holds a value that conferirSenha accepts for "nova".
    EXPECT_TRUE(conferirSenha(QStringLiteral("nova"), guardada));
    // The flags are concatenated in the order NCM, CLIENTE, FOLLOWUP and give SNS: only the two
    // clicked boxes are S.
    EXPECT_EQ(banco(QStringLiteral("select ACESSO_TAB_NCM || ACESSO_TAB_CLIENTE || ACESSO_MOV_FOLLOWUP from USUARIOS "
                                   "where USUARIO = 'bia'"))
                  .toString(),
              QStringLiteral("SNS"));
}

// Settings are checked before they are written: a port or a time-out that is
// no number is refused with a message and the file keeps what it had.
TEST_F(Configuracoes, ConnectionPageRefusesValuesItCannotUse)
{
    TfrmConfiguracoes janela(*shell, *dm);
    janela.show();
    auto *porta = filho<QLineEdit>(&janela, "edtProxyPorta");
    // The port box filters typed keys, so "abc80" becomes "80".
    QTest::keyClicks(porta, QStringLiteral("abc80"));
    EXPECT_EQ(porta->text(), QStringLiteral("80")) << "letters cannot be typed";
    // setText bypasses that filter, so the check on Apply has to refuse the value.
    porta->setText(QStringLiteral("abc80")); // as an old file may hold it
    prompts.mensagem(QStringLiteral("Porta inválida: \"abc80\""));
    filho<QPushButton>(&janela, "btnAplicarProxy")->click();
    filho<QLineEdit>(&janela, "edtCTimeout")->setText(QStringLiteral("dez mil"));
    prompts.mensagem(QStringLiteral("Tempo limite inválido: \"dez mil\""));
    filho<QPushButton>(&janela, "btnAplicarWebservice")->click();
    EXPECT_TRUE(prompts.atendido());
    // Both refusals must leave no INI file behind.
    EXPECT_FALSE(QFile::exists(pasta.filePath(kArquivoTalvor))) << "nothing was written";

    // A valid port is then written and reads back as 3128.
    porta->setText(QStringLiteral("3128"));
    prompts.mensagem(QStringLiteral("Configurações de proxy aplicada com sucesso!!"));
    filho<QPushButton>(&janela, "btnAplicarProxy")->click();
    EXPECT_EQ(lerTalvor(pasta.filePath(kArquivoTalvor), cofre).proxyPorta, 3128);
}
