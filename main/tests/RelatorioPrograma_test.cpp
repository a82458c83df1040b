// `vestra --relatorio` as a batch script runs it: the exit codes, the
// process's own message on standard error, the PDF only on success, the
// definitions copied into the data folder.

#include "app/core/Ambiente.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Bounds only a hang of the child program, in milliseconds; a run that finishes sooner never waits
// for it.
constexpr int kLimite = 180000;

// Outcome of one run; codigo stays -1 when the program did not finish within the limit.
struct Saida {
    int codigo = -1;
    QString erros;
};

// Runs the real program with its data folder and VESTRA.INI inside dir, writes the password and a
// newline to standard input, and returns the exit code and standard error.
Saida executar(const QTemporaryDir &dir, const QStringList &argumentos, const QByteArray &senha)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESTRA_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("VESTRA_INI"), dir.filePath(QStringLiteral("cfg/VESTRA.INI")));
    // With both display variables removed, the run only succeeds if the command picks its own
    // offscreen platform.
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the command needs no display of its own
    env.remove(QStringLiteral("DISPLAY"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VESTRA_PROGRAMA), argumentos);
    p.write(senha + '\n');
    p.closeWriteChannel();
    // A timeout returns the default Saida, whose codigo of -1 fails every later check.
    if (!p.waitForFinished(kLimite))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(RelatorioPrograma, CodigosDeSaidaEArquivo)
{
    QTemporaryDir dir;
    const Saida init = executar(dir, {QStringLiteral("--init-admin"), QStringLiteral("adm")}, "s3nha");
    ASSERT_EQ(init.codigo, 0) << init.erros.toStdString();
    // Set before the direct connection below, so this process points at the same VESTRA.INI as the
    // child runs.
    qputenv("VESTRA_INI", dir.filePath(QStringLiteral("cfg/VESTRA.INI")).toLocal8Bit());
    {
        vestra::db::Connection c;
        c.open(vestra::parametrosConexao(dir.filePath(QStringLiteral("home/VESTRA.FDB"))));
        c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE_DESC) values "
                                       "(1, 'EXP-0007/26', 'Café Exportadora Ltda')"));
    }
    const QString arquivo = dir.filePath(QStringLiteral("capa.pdf"));
    const auto relatorio = [&](const char *nome, const char *referencia) {
        return QStringList{QStringLiteral("--relatorio"), QString::fromLatin1(nome), QString::fromLatin1(referencia),
                           arquivo, QStringLiteral("--usuario"), QStringLiteral("adm")};
    };
    // An unknown report name and an unknown reference both end with 2; a wrong password ends with
    // 3.
    EXPECT_EQ(executar(dir, relatorio("Balanco", "EXP-0007/26"), "s3nha").codigo, 2);
    EXPECT_EQ(executar(dir, relatorio("capa", "EXP-0099/26"), "s3nha").codigo, 2);
    EXPECT_EQ(executar(dir, relatorio("capa", "EXP-0007/26"), "errada").codigo, 3);
    // A report whose process lacks DU-E data ends with 1, prints the process's own message, and
    // leaves no PDF behind.
    const Saida semDue = executar(dir, relatorio("rptConferenciaDUE", "EXP-0007/26"), "s3nha");
    EXPECT_EQ(semDue.codigo, 1);
    EXPECT_TRUE(semDue.erros.contains(QStringLiteral("Processo não tem informações da DUE."))) << semDue.erros.toStdString();
    EXPECT_FALSE(QFile::exists(arquivo));

    // Report name and reference match regardless of case: CAPA and exp-0007/26 still find the
    // process.
    const Saida capa = executar(dir, relatorio("CAPA", "exp-0007/26"), "s3nha");
    ASSERT_EQ(capa.codigo, 0) << capa.erros.toStdString();
    QProcess texto;
    // With "-" as its output, pdftotext writes the PDF's text to standard output, where the
    // reference and client name are looked for.
    texto.start(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
    texto.waitForFinished(30000);
    const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(lido.contains(QStringLiteral("EXP-0007/26"))) << lido.toStdString();
    EXPECT_TRUE(lido.contains(QStringLiteral("Café Exportadora Ltda")));
    // The definitions copied into the data folder's relatorios directory come to five files.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("home/relatorios"))).entryList(QDir::Files).size(), 5);
}
