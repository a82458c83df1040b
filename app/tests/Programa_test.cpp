// The program as a user's session starts and ends it.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment ambiente(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESTRA_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("VESTRA_INI"), dir.filePath(QStringLiteral("cfg/VESTRA.INI")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

int initAdmin(const QTemporaryDir &dir, const QString &nome, const QByteArray &senha)
{
    QProcess p;
    p.setProcessEnvironment(ambiente(dir));
    p.start(QStringLiteral(VESTRA_PROGRAMA), {QStringLiteral("--init-admin"), nome});
    p.write(senha + "\n");
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.exitCode();
}

} // namespace

TEST(Programa, ScriptedInstallThenASessionEndedBySigterm)
{
    QTemporaryDir dir;
    EXPECT_EQ(initAdmin(dir, QStringLiteral("adm"), "s3nha"), 0);
    EXPECT_EQ(initAdmin(dir, QStringLiteral("adm"), "outra"), 1); // the name is taken
    EXPECT_EQ(initAdmin(dir, QStringLiteral("bia"), ""), 2);      // no password

    // The database client catches SIGTERM; the program must still end, cleanly.
    QProcess p;
    p.setProcessEnvironment(ambiente(dir));
    p.start(QStringLiteral(VESTRA_PROGRAMA), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    QTest::qWait(2000); // the login window is up
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}
