// The real program, as a user's session starts and ends it.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QProcessEnvironment ambiente(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESTRA_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("VESTRA_INI"), dir.filePath(QStringLiteral("cfg/VESTRA.INI")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Generous limits: they only bound a hang; nothing waits for them to pass.
constexpr int kLimite = 180000;

} // namespace

// Each signal ends a logged-in session as the program's own exit does: the
// main window records its closing and the program ends normally with 0.
TEST(Programa, SigtermAndSigintEndASessionAsItsOwnExitDoes)
{
    QTemporaryDir dir;
    {
        QProcess init;
        init.setProcessEnvironment(ambiente(dir));
        init.start(QStringLiteral(VESTRA_PROGRAMA), {QStringLiteral("--init-admin"), QStringLiteral("adm")});
        init.write("s3nha\n");
        init.closeWriteChannel();
        ASSERT_TRUE(init.waitForFinished(kLimite));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    }
    const QString log = dir.filePath(QStringLiteral("home/VestraLog.log"));
    for (const int sinal : {SIGTERM, SIGINT}) {
        QFile::remove(log);
        QProcess p;
        p.setProcessEnvironment(ambiente(dir));
        p.start(QStringLiteral(VESTRA_PROGRAMA), {QStringLiteral("--entrar"), QStringLiteral("adm")});
        ASSERT_TRUE(p.waitForStarted(kLimite));
        p.write("s3nha\n");
        p.closeWriteChannel();
        // The main window says when it is up.
        QByteArray saida;
        while (!saida.contains("Vestra: pronto\n")) {
            ASSERT_TRUE(p.waitForReadyRead(kLimite)) << "sinal " << sinal << ": " << saida.toStdString()
                                                     << p.readAllStandardError().toStdString();
            saida += p.readAllStandardOutput();
        }
        ::kill(pid_t(p.processId()), sinal);
        ASSERT_TRUE(p.waitForFinished(kLimite)) << "sinal " << sinal;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "sinal " << sinal;
        EXPECT_EQ(p.exitCode(), 0) << "sinal " << sinal;
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "sinal " << sinal;
        const QByteArray registros = f.readAll();
        EXPECT_TRUE(registros.contains("Acesso permitido")) << "sinal " << sinal;
        EXPECT_TRUE(registros.contains("Observação: Fechando o sistema") || registros.contains("Observa\xE7\xE3o: Fechando o sistema"))
            << "sinal " << sinal;
    }
}
