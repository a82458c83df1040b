/*
 * Tests the shell's services that need no window. Shell::GravarLog writes records to log files,
 * and the tests check how error text is shaped and the form of the version string. They also cover
 * running a helper program and reading the database list from the INI file and the names file. The
 * rest covers salted password hashes, login against USUARIOS, creating the first administrator and
 * preparing the first database. Each test starts from an empty QTemporaryDir or TempDatabase. The
 * two file helpers read and write whole files.
 */
#include "app/core/Login.h"
#include "app/core/PrimeiroInicio.h"
#include "app/core/Senha.h"
#include "app/core/Shell.h"
#include "platform/io/CodePage.h"
#include "platform/io/IniFile.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace vestra;

namespace {

// A file that cannot be opened reads as empty, so a missing file makes the comparison fail instead
// of the helper.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT in a helper returning void only leaves the helper; the calling test goes on.
void gravarArquivo(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

} // namespace

// The fixed clock gives the Data and Hora lines in dd/MM/yyyy and HH:mm:ss. Usuário (Sistema) is
// empty because no one has logged in.
TEST(GravarLog, MissingFileGetsExactlyOneRecordInTheCodePageWithCrlf)
{
    QTemporaryDir dir;
    fixtures::ScriptedPrompts prompts;
    FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)));
    Shell shell(prompts, clock, dir.path(), dir.filePath(QStringLiteral("VESTRA.INI")));

    shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Login"), QStringLiteral("Acesso negado: João"));

    // The expected user and host names are the effective user's login name and the machine host
    // name, each cut to 128 bytes.
    const QByteArray usuario = QByteArray(getpwuid(geteuid())->pw_name).left(128);
    const QByteArray pc = QSysInfo::machineHostName().toLocal8Bit().left(128);
    // Accented letters are single code-page bytes, not UTF-8. Each line ends in CRLF and a line of
    // 114 asterisks closes the record.
    const QByteArray esperado = "C\xF3" "digo: nil\r\n"
                                "Data: 07/03/2026\r\n"
                                "Hora: 08:05:09\r\n"
                                "Usu\xE1rio (Windows): " + usuario + "\r\n"
                                "Nome do PC (Windows): " + pc + "\r\n"
                                "Usu\xE1rio (Sistema): \r\n"
                                "Rotina: Tela - Login\r\n"
                                "Observa\xE7\xE3o: Acesso negado: Jo\xE3o\r\n"
                                + QByteArray(114, '*') + "\r\n";
    EXPECT_EQ(lerArquivo(dir.filePath(kArquivoLog)), esperado);

    // A second record goes after the first; a file left without its last
    // line end by another program still gets whole records.
    shell.GravarLog(kArquivoLog, QStringLiteral("Tela - DM"), QStringLiteral("x"));
    EXPECT_EQ(lerArquivo(dir.filePath(kArquivoLog)).count("Rotina: "), 2);
    gravarArquivo(dir.filePath(QStringLiteral("outro.log")), "linha sem fim");
    // The file already ends without a line end, so GravarLog adds CRLF before the new record
    // starts.
    shell.GravarLog(QStringLiteral("outro.log"), QStringLiteral("Tela - DM"), QStringLiteral("y"));
    EXPECT_TRUE(lerArquivo(dir.filePath(QStringLiteral("outro.log"))).startsWith("linha sem fim\r\nC\xF3" "digo: nil\r\n"));
}

TEST(GravarLog, UnwritableFileIsAnError)
{
    QTemporaryDir dir;
    fixtures::ScriptedPrompts prompts;
    SystemClock clock;
    // The log folder does not exist, so the write fails and GravarLog throws runtime_error.
    Shell shell(prompts, clock, dir.filePath(QStringLiteral("nao-existe")), {});
    EXPECT_THROW(shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Login"), QStringLiteral("x")), std::runtime_error);
}

TEST(RelatorioErro, FullStopRuleAndInnermostText)
{
    const struct {
        const char *texto;
        const char *mostrado;
    } casos[] = {
        {"Valor inválido", "Valor inválido."},
        {"Arquivo não encontrado: 12", "Arquivo não encontrado: 12."},
        {"Campo obrigatório:", "Campo obrigatório:."},
        {"Já termina.", "Já termina."},
        {"Atenção!", "Atenção!"},
        {"(código 3)", "(código 3)"},
        {"termina em espaço ", "termina em espaço "},
        {"Será?", "Será?."},
        {"ação", "ação."},
        {"", ""},
    };
    // aplicarPontoFinal adds a full stop unless the text already ends in ".", "!", ")" or a space.
    // "?" and ":" still get one, and an empty text stays empty.
    for (const auto &c : casos)
        EXPECT_EQ(aplicarPontoFinal(QString::fromUtf8(c.texto)), QString::fromUtf8(c.mostrado)) << c.texto;

    try {
        try {
            throw db::DbError(QStringLiteral("violação de chave"));
        } catch (...) {
            std::throw_with_nested(std::runtime_error("Falha ao gravar"));
        }
    } catch (const std::exception &e) {
        // textoRelatorioErro reports the innermost nested exception's message, with the full-stop
        // rule applied.
        EXPECT_EQ(textoRelatorioErro(e), QStringLiteral("violação de chave."));
    }
}

TEST(RelatorioErro, ARepeatedKeyIsToldInPortugueseWithTheEnginesWords)
{
    fixtures::TempDatabase temp;
    db::Connection c;
    c.open(temp.params());
    c.executeDirect(QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES (5, 'A')"));
    try {
        c.executeDirect(QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES (5, 'B')"));
        FAIL() << "chave repetida aceita";
    } catch (const db::DbError &e) {
        const QString texto = textoRelatorioErro(e);
        // A repeated key is reported naming the column, the value and the table, followed by a
        // blank line, "Detalhes: " and the engine's own message.
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Já existe um registro com CODIGO = 5 na tabela CLIENTES.\n\nDetalhes: ")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(e.message())) << texto.toStdString();
    }
}

TEST(Versao, MajorMinorReleaseAndBuild)
{
    // A version such as "1.2.3 (Build 4)" matches.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+ \\(Build \\d+\\)$")).match(VersaoCompleta()).hasMatch())
        << VersaoCompleta().toStdString();
}

TEST(ExecutarEAguardar, StartsWithAnArgumentListInTheProgramFolderAndWaits)
{
    QTemporaryDir dir;
    const QString programa = dir.filePath(QStringLiteral("modTeste"));
    // The argument arrives whole, quotes and blanks included, never through a shell.
    gravarArquivo(programa, "#!/bin/sh\nsleep 0.2\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$(pwd)\" > saida.txt\n");
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(ExecutarEAguardar(programa, QStringLiteral("srv:/dados/a b'c;$(x).fdb")));
    // The working folder is the program's folder. canonicalPath is used because the temporary
    // folder's path may pass through a link.
    EXPECT_EQ(QString::fromUtf8(lerArquivo(dir.filePath(QStringLiteral("saida.txt")))),
              QStringLiteral("1|srv:/dados/a b'c;$(x).fdb|") + QDir(dir.path()).canonicalPath());

    // An empty argument gives no arguments at all: the count is 0.
    EXPECT_TRUE(ExecutarEAguardar(programa, {}));
    EXPECT_TRUE(lerArquivo(dir.filePath(QStringLiteral("saida.txt"))).startsWith("0||"));

    EXPECT_FALSE(ExecutarEAguardar(dir.filePath(QStringLiteral("naoexiste")), {}));
}

TEST(ListaBases, StopsAtTheFirstGapAndReportsAShortNameFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VESTRA.INI"));
    const QString sys = dir.filePath(QStringLiteral("DATABASE.SYS"));
    // DATABASE1 is missing, so the list stops after DATABASE even though DATABASE2 exists. Names
    // are taken from the lines of DATABASE.SYS in order.
    gravarArquivo(ini, "[CONEXAO]\r\nDATABASE=srv:/a.fdb\r\nDATABASE2=srv:/c.fdb\r\n");
    gravarArquivo(sys, "Matriz\r\nFilial\r\nTeste\r\n");
    ListaBases l = lerBasesDados(ini, sys);
    ASSERT_EQ(l.bases.size(), 1);
    EXPECT_EQ(l.bases[0].nome, QStringLiteral("Matriz"));
    EXPECT_EQ(l.bases[0].database, QStringLiteral("srv:/a.fdb"));
    EXPECT_TRUE(l.erro.isEmpty());

    gravarArquivo(ini, "[CONEXAO]\r\nDATABASE=srv:/a.fdb\r\nDATABASE1=srv:/b.fdb\r\nDATABASE2=srv:/c.fdb\r\n");
    // Three entries but two names: both bases are kept, the second name is read from the code
    // page, and erro reports the shortfall.
    gravarArquivo(sys, "Matriz\r\nS\xE3o Paulo\r\n"); // code page text, one name short
    l = lerBasesDados(ini, sys);
    ASSERT_EQ(l.bases.size(), 2);
    EXPECT_EQ(l.bases[1].nome, QStringLiteral("São Paulo"));
    EXPECT_FALSE(l.erro.isEmpty());

    // Without the names file, no base is listed and erro is set.
    QFile::remove(sys);
    l = lerBasesDados(ini, sys);
    EXPECT_TRUE(l.bases.isEmpty());
    EXPECT_FALSE(l.erro.isEmpty());

    gravarArquivo(sys, "Matriz\r\n");
    // An INI without a CONEXAO section gives no bases.
    gravarArquivo(ini, "[OUTRA]\r\nDATABASE=x\r\n");
    EXPECT_TRUE(lerBasesDados(ini, sys).bases.isEmpty());
}

TEST(Senhas, HashesAreSaltedAndChecked)
{
    // Each hash gets its own salt, so two hashes of one password differ but both check against it.
    // A stored text that is not a hash, or a malformed one, never matches.
    const QString a = gerarHashSenha(QStringLiteral("pa'ss ção"));
    const QString b = gerarHashSenha(QStringLiteral("pa'ss ção"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(ehHashSenha(a));
    EXPECT_LE(a.size(), 200);
    EXPECT_TRUE(conferirSenha(QStringLiteral("pa'ss ção"), a));
    EXPECT_FALSE(conferirSenha(QStringLiteral("pa'ss cao"), a));
    EXPECT_FALSE(conferirSenha(QStringLiteral("x"), QStringLiteral("x")));
    EXPECT_FALSE(conferirSenha(QStringLiteral("x"), QStringLiteral("$pbkdf2-sha256$0$$")));
}

class LoginTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    db::Connection c;
    void SetUp() override { c.open(temp.params()); }
    void usuario(int codigo, const QString &nome, const QVariant &senha)
    {
        c.executeDirect(QStringLiteral("insert into USUARIOS (CODIGO, USUARIO, SENHA) values (?, ?, ?)"),
                        {codigo, nome, senha});
    }
    QString senhaGuardada(int codigo)
    {
        return c.queryValue(QStringLiteral("select SENHA from USUARIOS where CODIGO = ?"), {codigo}).toString();
    }
};

// A stored clear password is accepted and replaced by its hash. A wrong password leaves the stored
// value untouched.
TEST_F(LoginTest, ClearPasswordIsAcceptedOnceAndReplacedByItsHash)
{
    usuario(1, QStringLiteral("ana"), QStringLiteral("segredo"));
    EXPECT_FALSE(autenticar(c, QStringLiteral("ana"), QStringLiteral("errada")));
    EXPECT_EQ(senhaGuardada(1), QStringLiteral("segredo"));

    const auto aceito = autenticar(c, QStringLiteral("ana"), QStringLiteral("segredo"));
    ASSERT_TRUE(aceito);
    EXPECT_EQ(aceito->codigo, 1);
    EXPECT_TRUE(ehHashSenha(senhaGuardada(1)));
    EXPECT_TRUE(autenticar(c, QStringLiteral("ana"), QStringLiteral("segredo")));
    EXPECT_FALSE(autenticar(c, QStringLiteral("ana"), QStringLiteral("errada")));
}

// Quotes are compared as characters, a null password never logs in, names match case-sensitively,
// and "%" is not a wildcard.
TEST_F(LoginTest, NamesAndPasswordsAreMatchedLiterally)
{
    usuario(1, QStringLiteral("o'brien"), QStringLiteral("a' or '1'='1"));
    usuario(2, QStringLiteral("bia"), QVariant()); // no password: never accepted
    usuario(3, QStringLiteral("Carla"), QStringLiteral("x"));
    EXPECT_TRUE(autenticar(c, QStringLiteral("o'brien"), QStringLiteral("a' or '1'='1")));
    EXPECT_FALSE(autenticar(c, QStringLiteral("o'brien"), QStringLiteral("x' or '1'='1")));
    EXPECT_FALSE(autenticar(c, QStringLiteral("bia"), QString()));
    EXPECT_FALSE(autenticar(c, QStringLiteral("carla"), QStringLiteral("x")));
    EXPECT_FALSE(autenticar(c, QStringLiteral("%"), QStringLiteral("x")));
}

TEST_F(LoginTest, FirstAdministratorHoldsEveryRight)
{
    EXPECT_FALSE(existeUsuario(c));
    // validarAdministrador returns true when the input must be refused: a blank name, no password,
    // or two passwords that differ.
    EXPECT_TRUE(validarAdministrador(QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_TRUE(validarAdministrador(QStringLiteral("adm"), QString(), QString()));
    EXPECT_TRUE(validarAdministrador(QStringLiteral("adm"), QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(validarAdministrador(QStringLiteral("adm"), QStringLiteral("a"), QStringLiteral("a")));

    // The name is trimmed before it is stored, so " adm " logs in as "adm". The new user gets code
    // 1.
    EXPECT_EQ(criarAdministrador(c, QStringLiteral(" adm "), QStringLiteral("s3nha")), 1);
    EXPECT_TRUE(existeUsuario(c));
    EXPECT_TRUE(autenticar(c, QStringLiteral("adm"), QStringLiteral("s3nha")));
    EXPECT_EQ(c.queryValue(QStringLiteral(
                  "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'USUARIOS' "
                  "and RDB$FIELD_NAME starting with 'ACESSO_'")).toInt(),
              37);
    // Every ACESSO_ column holds "S".
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, QStringLiteral("select * from USUARIOS"));
    st.execute();
    ASSERT_TRUE(st.fetch());
    // Columns 3 to 39 of select * are taken as the 37 ACESSO_ columns counted above.
    for (int i = 3; i < 40; ++i)
        EXPECT_EQ(st.value(i).toString(), QStringLiteral("S")) << i;
    // Creating a second administrator named "adm" fails in the database.
    EXPECT_THROW(criarAdministrador(c, QStringLiteral("adm"), QStringLiteral("x")), db::DbError);
}

TEST(PrimeiroInicio, CreatesTheDatabaseAndItsListOnce)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("cfg/VESTRA.INI"));
    const QString pasta = dir.filePath(QStringLiteral("dados/"));
    // VESTRA_INI is set only for this test and unset at its end.
    qputenv("VESTRA_INI", ini.toLocal8Bit());
    EXPECT_TRUE(precisaPrimeiroInicio(ini));
    // Until prepararBancoPadrao runs, a first start is needed. It records the returned database in
    // the INI file's CONEXAO section and writes a names file in the data folder listing one base,
    // "Local", with no users in its database yet.
    const QString database = prepararBancoPadrao(ini, pasta);
    EXPECT_FALSE(precisaPrimeiroInicio(ini));
    EXPECT_EQ(io::lerIni(ini, QStringLiteral("CONEXAO"), QStringLiteral("DATABASE")), database);
    const ListaBases l = lerBasesDados(ini, pasta + kArquivoBases);
    ASSERT_EQ(l.bases.size(), 1);
    EXPECT_EQ(l.bases[0].nome, QStringLiteral("Local"));
    db::Connection c;
    c.open(fixtures::testAccount(database));
    EXPECT_FALSE(existeUsuario(c));
    qunsetenv("VESTRA_INI");
}
