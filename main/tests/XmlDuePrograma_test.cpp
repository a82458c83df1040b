// `vestra --xml-due` as a batch script runs it: the exit codes, the panel's
// lines on standard error, the file only on success, "." in numbers under a
// Brazilian locale.

#include "app/core/Ambiente.h"
#include "testing/LocalePtBr.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Upper bound in milliseconds for each wait on a child process, three minutes.
constexpr int kLimite = 180000;

// Environment for every child: home folder and configuration file inside dir, and the Brazilian
// locale from the test fixture through both LC_ALL and LANG.
QProcessEnvironment ambiente(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESTRA_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("VESTRA_INI"), dir.filePath(QStringLiteral("cfg/VESTRA.INI")));
    env.insert(QStringLiteral("LOCPATH"), QString::fromStdString(vestra::fixtures::LocalePtBr::locpath()));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
    return env;
}

// Exit code and standard error lines of one run; codigo stays -1 when the run does not finish in
// time.
struct Saida {
    int codigo = -1;
    QStringList erros;
};

// Writes senha and a newline to the child's standard input and closes it, so a second read sees
// end of file instead of waiting.
Saida executar(const QTemporaryDir &dir, const QStringList &argumentos, const QByteArray &senha)
{
    QProcess p;
    p.setProcessEnvironment(ambiente(dir));
    p.start(QStringLiteral(VESTRA_PROGRAMA), argumentos);
    p.write(senha + '\n');
    p.closeWriteChannel();
    // A timed-out run returns the default Saida, code -1, which fails any exit code check.
    if (!p.waitForFinished(kLimite))
        return {};
    // Empty lines are dropped, so a trailing newline adds no entry.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts)};
}

// A first start (its administrator "adm") and three processes: one with a
// complete DU-E, one whose DU-E lacks data, one without a DU-E.
void prepararBanco(const QTemporaryDir &dir)
{
    // An ASSERT here only leaves prepararBanco, so each caller checks HasFatalFailure afterwards.
    const Saida init = executar(dir, {QStringLiteral("--init-admin"), QStringLiteral("adm")}, "s3nha");
    ASSERT_EQ(init.codigo, 0) << init.erros.join(u'\n').toStdString();

    {
        // The test process opens the database the children created, so it takes the same
        // VESTRA_INI path.
        qputenv("VESTRA_INI", dir.filePath(QStringLiteral("cfg/VESTRA.INI")).toLocal8Bit());
        vestra::db::Connection c;
        c.open(vestra::parametrosConexao(dir.filePath(QStringLiteral("home/VESTRA.FDB"))));
        const auto sql = [&](const char *texto) { c.executeDirect(QString::fromUtf8(texto)); };
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-OK')");
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP-FALTA')");
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (3, 'EXP-SEM-DUE')");
        // Only process 1 gets a FORMA_EXPORTACAO; the null bound for process 2 yields the "Forma
        // de exportação não preenchido" line expected below.
        for (int p : {1, 2})
            c.executeDirect(QStringLiteral(
                                "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, TIPO_DOCUMENTO_FISCAL, UNIDADE_DESPACHO, "
                                "UNIDADE_DESPACHO_RECINTO, UNIDADE_EMBARQUE, FORMA_EXPORTACAO, MOEDA) "
                                "values (?, 1, 3, '0817700', '8911101', '0817800', ?, 220)"),
                            {p, p == 1 ? QVariant(QStringLiteral("1001")) : QVariant()});
        // Two items per DU-E, each worth 1234.5; item 2 of process 2 gets null destination country
        // and sale condition, which gives the two "Item: 2" lines.
        for (int p : {1, 2})
            for (int n : {1, 2})
                c.executeDirect(QStringLiteral(
                                    "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, "
                                    "VALOR_LE, PAIS_DESTINO, CONDICAO_VENDA, PESO_LIQUIDO, ENQUADRAMENTO_1) "
                                    "values (?, 1, ?, 1234.5, ?, ?, 60, '80000')"),
                                {p, n, p == 2 && n == 2 ? QVariant() : QVariant(QStringLiteral("DE")),
                                 p == 2 && n == 2 ? QVariant() : QVariant(QStringLiteral("FOB"))});
    }
}

} // namespace

TEST(XmlDuePrograma, ExitCodesLinesAndFile)
{
    QTemporaryDir dir;
    prepararBanco(dir);
    // A fatal failure inside prepararBanco only returns from it; the test stops here instead of
    // running against a database that was not prepared.
    if (::testing::Test::HasFatalFailure())
        return;

    const QString arquivo = dir.filePath(QStringLiteral("saida/due.xml"));
    QDir().mkpath(dir.filePath(QStringLiteral("saida")));
    const auto xmlDue = [&](const char *referencia) {
        return QStringList{QStringLiteral("--xml-due"), QString::fromLatin1(referencia), arquivo,
                           QStringLiteral("--usuario"), QStringLiteral("adm")};
    };

    // Problems: the panel's lines, no file.
    Saida s = executar(dir, xmlDue("EXP-FALTA"), "s3nha");
    // Exit 1, with the panel's heading first and then one line per problem, in that order.
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.erros, (QStringList{QStringLiteral("ATENÇÃO!!! Algumas informações obrigatórias estão faltando. "
                                                   "Verifique e faça novamente a operação!"),
                                    QStringLiteral("Forma de exportação não preenchido"),
                                    QStringLiteral("Item: 2 - Pais de destino não preenchido"),
                                    QStringLiteral("Item: 2 - Condição de venda/Incoterm não preenchido")}));
    EXPECT_FALSE(QFile::exists(arquivo));

    s = executar(dir, xmlDue("EXP-SEM-DUE"), "s3nha");
    EXPECT_EQ(s.codigo, 1);
    // value(1) is the line after the heading; it reads as empty rather than out of range when
    // fewer lines come.
    EXPECT_EQ(s.erros.value(1), QStringLiteral("Não existe nenhuma DU-E preenchida!"));

    s = executar(dir, xmlDue("EXP-NADA"), "s3nha");
    // EXP-NADA was never inserted: exit 2, and the message names the reference.
    EXPECT_EQ(s.codigo, 2);
    EXPECT_TRUE(s.erros.join(u' ').contains(QStringLiteral("EXP-NADA"))) << s.erros.join(u'\n').toStdString();

    s = executar(dir, xmlDue("EXP-OK"), "errada");
    // A wrong text on standard input gives exit 3 and writes no file.
    EXPECT_EQ(s.codigo, 3);
    EXPECT_FALSE(QFile::exists(arquivo));

    s = executar(dir, xmlDue("EXP-OK"), "s3nha");
    EXPECT_EQ(s.codigo, 0) << s.erros.join(u'\n').toStdString();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    // Unlike the DE lot, this file is declared as ISO-8859-1.
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>"));
    EXPECT_TRUE(xml.contains("<DeclarationNoNF>"));
    // Both items' 1234.5 are written with "." and two decimals although the child runs under
    // pt_BR.UTF-8.
    EXPECT_EQ(xml.count("<CustomsValueAmount>1234.50</CustomsValueAmount>"), 2) << xml.toStdString();
    // Nothing else is left in the folder (the temporary file was renamed).
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("saida"))).entryList(QDir::Files), QStringList{"due.xml"});
}

// The command line beside an open session on the same local database: both
// programs open the file at once. The reference is taken in any case, and
// failures are told in Portuguese.
TEST(XmlDuePrograma, RunsWhileTheProgramIsOpenOnTheSameDatabase)
{
    QTemporaryDir dir;
    prepararBanco(dir);
    if (::testing::Test::HasFatalFailure())
        return;
    QProcess sessao;
    QProcessEnvironment env = ambiente(dir);
    // The session runs on the offscreen platform, so it needs no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    sessao.setProcessEnvironment(env);
    // The session gets its standard input text and end of file the same way the batch runs do.
    sessao.start(QStringLiteral(VESTRA_PROGRAMA), {QStringLiteral("--entrar"), QStringLiteral("adm")});
    ASSERT_TRUE(sessao.waitForStarted(kLimite));
    sessao.write("s3nha\n");
    sessao.closeWriteChannel();
    QByteArray saida;
    // Standard output may arrive in pieces, so it is gathered until the ready line shows up; each
    // wait is bounded by kLimite, and a timeout reports what both streams held.
    while (!saida.contains("Vestra: pronto\n")) {
        ASSERT_TRUE(sessao.waitForReadyRead(kLimite)) << saida.toStdString() << sessao.readAllStandardError().toStdString();
        saida += sessao.readAllStandardOutput();
    }

    const QString arquivo = dir.filePath(QStringLiteral("due.xml"));
    // A lower-case reference, with the session holding the same database open: the export must
    // still succeed.
    Saida s = executar(dir, {QStringLiteral("--xml-due"), QStringLiteral("exp-ok"), arquivo, QStringLiteral("--usuario"),
                             QStringLiteral("adm")},
                       "s3nha");
    EXPECT_EQ(s.codigo, 0) << s.erros.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(arquivo));

    // A folder that is not there: the file's failure, in Portuguese.
    s = executar(dir, {QStringLiteral("--xml-due"), QStringLiteral("EXP-OK"), dir.filePath(QStringLiteral("nada/due.xml")),
                       QStringLiteral("--usuario"), QStringLiteral("adm")},
                 "s3nha");
    // Exit 4 with exactly one line naming the file and its folder.
    EXPECT_EQ(s.codigo, 4);
    EXPECT_EQ(s.erros, QStringList{QStringLiteral("Não foi possível gravar %1: a pasta %2 não existe.")
                                       .arg(dir.filePath(QStringLiteral("nada/due.xml")), dir.filePath(QStringLiteral("nada")))});

    ::kill(pid_t(sessao.processId()), SIGTERM);
    // The session must end on SIGTERM with exit code 0.
    ASSERT_TRUE(sessao.waitForFinished(kLimite));
    EXPECT_EQ(sessao.exitCode(), 0);

    // A database that cannot be opened: said in Portuguese, exit 4.
    QFile::rename(dir.filePath(QStringLiteral("home/VESTRA.FDB")), dir.filePath(QStringLiteral("home/OUTRO.FDB")));
    s = executar(dir, {QStringLiteral("--xml-due"), QStringLiteral("EXP-OK"), arquivo, QStringLiteral("--usuario"),
                       QStringLiteral("adm")},
                 "s3nha");
    EXPECT_EQ(s.codigo, 4);
    // Only the beginning of the message is fixed by the test.
    EXPECT_TRUE(s.erros.value(0).startsWith(QStringLiteral("Não foi possível abrir ou ler o banco de dados ")))
        << s.erros.join(u'\n').toStdString();
}
