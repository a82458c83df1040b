/*
 * Checks the INI helpers and the Windows-1252 conversions on files in a temporary folder. The
 * writer replaces one key's value in place, matching section and key without regard to case. It
 * adds a missing key at the end of its section and a missing section at the end of the file, and
 * it keeps comments, blank lines and other sections as they were. Files are written in
 * Windows-1252 with CRLF line ends, or in UTF-8 when a value has a character that code page lacks.
 */
#include "platform/io/CodePage.h"
#include "platform/io/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra::io;

namespace {
// Empty when the file cannot be opened, so a missing file compares as empty.
QByteArray ler(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// An ASSERT in a helper leaves only the helper; the test goes on.
void gravar(const QString &p, const QByteArray &b)
{
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}
} // namespace

TEST(IniFile, WritesOneValueAndKeepsEverythingElse)
{
    QTemporaryDir dir;
    // The folder "a" does not exist yet, so the first write has to create it.
    const QString p = dir.filePath(QStringLiteral("a/TALVOR.INI"));
    gravarIni(p, QStringLiteral("CONEXAO"), QStringLiteral("DATABASE"), QStringLiteral("srv:/São Paulo.fdb"));
    EXPECT_EQ(ler(p), QByteArray("[CONEXAO]\r\nDATABASE=srv:/S\xE3o Paulo.fdb\r\n"));
    EXPECT_EQ(lerIni(p, QStringLiteral("conexao"), QStringLiteral("database")), QStringLiteral("srv:/São Paulo.fdb"));

    gravar(p, "; comentario\r\n[CONEXAO]\r\nDATABASE=a\r\nDatabase1 = b\r\n\r\n[PROXY]\r\nHOST=h\r\n");
    // Matches "Database1 = b" despite the case and the spaces, and rewrites that line as
    // "DATABASE1=c" in its place.
    gravarIni(p, QStringLiteral("conexao"), QStringLiteral("DATABASE1"), QStringLiteral("c"));
    // A new key goes after the section's last entry, before the blank line that ends the section.
    gravarIni(p, QStringLiteral("CONEXAO"), QStringLiteral("DATABASE2"), QStringLiteral("d"));
    gravarIni(p, QStringLiteral("PROXY"), QStringLiteral("PORTA"), QStringLiteral("8080"));
    gravarIni(p, QStringLiteral("NOVA"), QStringLiteral("X"), QString());
    EXPECT_EQ(ler(p), QByteArray("; comentario\r\n[CONEXAO]\r\nDATABASE=a\r\nDATABASE1=c\r\nDATABASE2=d\r\n\r\n"
                                 "[PROXY]\r\nHOST=h\r\nPORTA=8080\r\n\r\n[NOVA]\r\nX=\r\n"));
    // An empty value is returned as empty; the default is used only for an absent key or a missing
    // file.
    EXPECT_EQ(lerIni(p, QStringLiteral("NOVA"), QStringLiteral("X"), QStringLiteral("padrão")), QString());
    EXPECT_EQ(lerIni(p, QStringLiteral("NOVA"), QStringLiteral("Y"), QStringLiteral("padrão")), QStringLiteral("padrão"));
    EXPECT_EQ(lerIni(dir.filePath(QStringLiteral("nada.ini")), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("p")),
              QStringLiteral("p"));

    // Characters the code page lacks: the file is written in UTF-8 instead of losing them.
    gravarIni(p, QStringLiteral("NOVA"), QStringLiteral("X"), QStringLiteral("名前"));
    EXPECT_EQ(lerIni(p, QStringLiteral("NOVA"), QStringLiteral("X")), QStringLiteral("名前"));
    // A line break would split the entry over two lines, so it is refused.
    EXPECT_THROW(gravarIni(p, QStringLiteral("NOVA"), QStringLiteral("X"), QStringLiteral("a\nb")), std::invalid_argument);
}

TEST(CodePage, Windows1252BothWays)
{
    // Characters that Windows-1252 lacks become "?", while €, “ and ” take their single bytes.
    EXPECT_EQ(paraWindows1252(QStringLiteral("Ação € “x” 名")), QByteArray("A\xE7\xE3o \x80 \x93x\x94 ?"));
    EXPECT_EQ(deWindows1252(QByteArray("A\xE7\xE3o \x80")), QStringLiteral("Ação €"));
    EXPECT_EQ(decodificarTexto(QByteArray("S\xC3\xA3o")), QStringLiteral("São"));
    // decodificarTexto reads the same word from UTF-8 bytes and from Windows-1252 bytes.
    EXPECT_EQ(decodificarTexto(QByteArray("S\xE3o")), QStringLiteral("São"));
}
