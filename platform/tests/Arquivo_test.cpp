#include "platform/io/Arquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vestra::io;

namespace {
QByteArray ler(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The new content replaces the old whole, and nothing else is left in the folder.
TEST(Arquivo, ReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("relatório.csv"));
    ASSERT_EQ(gravarArquivo(p, "primeira versão, mais longa\r\n"), std::nullopt);
    ASSERT_EQ(gravarArquivo(p, "a;b\r\n"), std::nullopt);
    EXPECT_EQ(ler(p), QByteArray("a;b\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("relatório.csv")}));
}

// A folder that is not there is a failure told with the path, unless the
// caller asks for the folder to be made.
TEST(Arquivo, AMissingFolderIsReportedOrMade)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("falta/due.xml"));
    const auto falha = gravarArquivo(p, "<a/>");
    ASSERT_TRUE(falha);
    EXPECT_EQ(falha->caminho, p);
    EXPECT_FALSE(falha->motivo.isEmpty());
    EXPECT_TRUE(falha->texto().startsWith(QStringLiteral("Não foi possível gravar o arquivo %1: ")
                                              .arg(QDir::toNativeSeparators(p))));
    EXPECT_FALSE(QFile::exists(p));
    try {
        gravarArquivoOuFalhar(p, "<a/>");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), falha->texto());
    }

    ASSERT_EQ(gravarArquivo(p, "<a/>", {.criarPasta = true}), std::nullopt);
    EXPECT_EQ(ler(p), QByteArray("<a/>"));
}

// A target that is a folder cannot be replaced: refused, the folder untouched.
TEST(Arquivo, ATargetThatIsAFolderIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta")));
    const QString p = dir.filePath(QStringLiteral("pasta"));
    EXPECT_TRUE(gravarArquivo(p, "x"));
    EXPECT_TRUE(QFileInfo(p).isDir());
}

// Keys and secrets: the owner alone reads them, whatever the umask, and a
// file that was readable by others before is not any more.
TEST(Arquivo, OwnerOnlyFilesAreReadableByTheOwnerAlone)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("chave.pem"));
    ASSERT_EQ(gravarArquivo(p, "antes"), std::nullopt);
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                 | QFileDevice::ReadGroup);
    ASSERT_EQ(gravarArquivo(p, "segredo", {.soDono = true}), std::nullopt);
    EXPECT_EQ(QFile::permissions(p) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(ler(p), QByteArray("segredo"));
}
