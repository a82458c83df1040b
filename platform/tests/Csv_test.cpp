/*
 * Tests the CSV helpers: splitting text into lines, splitting a line into fields, choosing a
 * file's encoding, and converting to and from Windows-1252. The quote rule is the same throughout:
 * a quote opens only as the first character of a field, a doubled quote inside it stands for one
 * quote, and an unclosed quote runs to the end. dividirLinhas keeps the quotes raw so that
 * dividirCampos can strip them later, which is the order the final case of the third test follows.
 */
#include "platform/io/CodePage.h"
#include "platform/io/Csv.h"

#include <gtest/gtest.h>

using namespace vestra;

// The result is built from each field's value with its quotes stripped. For example "a"b gives ab,
// and an unclosed quote takes the rest of the line, delimiters included.
TEST(Csv, FieldsSplitOnlyAtTheDelimiterAndQuotesHoldIt)
{
    const struct {
        const char *linha;
        char delimitador;
        QStringList campos;
    } casos[] = {
        {"5,AF,Afeganistão", ',', {"5", "AF", "Afeganistão"}},
        {"0817800,\"SANTOS, PORTO\"", ',', {"0817800", "SANTOS, PORTO"}},
        {"1,\"o \"\"novo\"\" porto\",x", ',', {"1", "o \"novo\" porto", "x"}},
        {"\"\"\"\"", ',', {"\""}},
        {" a , b ", ',', {" a ", " b "}},           // blanks are data
        {" \"a,b\"", ',', {" \"a", "b\""}},         // a quote after a blank opens nothing
        {"a,,", ',', {"a", "", ""}},
        {"", ',', {""}},
        {"\"\",x", ',', {"", "x"}},
        {"\"aberto,até o fim", ',', {"aberto,até o fim"}},
        {"x\"y,z", ',', {"x\"y", "z"}},              // a quote inside a field is kept
        {"\"a\"b,c", ',', {"ab", "c"}},
        {"220;DOLAR, EUA;USD", ';', {"220", "DOLAR, EUA", "USD"}},
        {"\"a;b\";\"c\"", ';', {"a;b", "c"}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(io::dividirCampos(QString::fromUtf8(c.linha), QLatin1Char(c.delimitador)), c.campos) << c.linha;
}

// \r\n, \n and \r each end a line. A trailing break adds no empty last line, yet a lone \r\n still
// yields one empty line, while empty input yields none.
TEST(Csv, LinesEndWithAnyLineBreak)
{
    EXPECT_EQ(io::dividirLinhas(u"a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(io::dividirLinhas(u"a\r\n\r\nb\r\n"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(io::dividirLinhas(u"\r\n"), QStringList{""});
    EXPECT_TRUE(io::dividirLinhas(u"").isEmpty());
}

// Once it is given the delimiter, dividirLinhas can tell where a field starts. A break inside a
// quote opened there stays in the same line.
TEST(Csv, AQuotedFieldHoldingALineBreakIsOneField)
{
    const struct {
        const char16_t *texto;
        QStringList linhas;
    } casos[] = {
        {u"1;\"linha um\r\nlinha dois\";x\r\n2;b;y\r\n", {"1;\"linha um\r\nlinha dois\";x", "2;b;y"}},
        {u"\"a\nb\"\n\"c\"\"\nd\"", {"\"a\nb\"", "\"c\"\"\nd\""}},   // a doubled quote does not close
        {u"x\"y;z\nw", {"x\"y;z", "w"}},                                    // a quote inside a field opens nothing
        {u" \"a\nb\"", {" \"a", "b\""}},
        {u"\"aberto\nate o fim", {"\"aberto\nate o fim"}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(io::dividirLinhas(c.texto, u';'), c.linhas) << QString::fromUtf16(c.texto).toStdString();
    const QStringList linhas = io::dividirLinhas(u"1;\"Motor\r\n220 V\";3\r\n", u';');
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(io::dividirCampos(linhas[0], u';'), (QStringList{"1", "Motor\r\n220 V", "3"}));
}

// A byte-order mark overrides the declared encoding. Bytes declared UTF-8 that are not valid UTF-8
// fall back to Windows-1252. Unmarked UTF-8 declared as Windows-1252 is decoded byte by byte and
// so comes out wrong.
TEST(Csv, ByteOrderMarkDecidesElseTheDeclaredCodePage)
{
    const QString texto = QStringLiteral("São Tomé;Ação");
    const QByteArray utf8 = texto.toUtf8();
    const QByteArray ansi = io::paraWindows1252(texto);
    using io::Codificacao;
    EXPECT_EQ(io::decodificarArquivo("\xEF\xBB\xBF" + utf8, Codificacao::Windows1252), texto);
    EXPECT_EQ(io::decodificarArquivo(utf8, Codificacao::Utf8), texto);
    EXPECT_EQ(io::decodificarArquivo(ansi, Codificacao::Windows1252), texto);
    // A UTF-8 file that is not UTF-8 after all is read in the code page.
    EXPECT_EQ(io::decodificarArquivo(ansi, Codificacao::Utf8), texto);
    // Without a mark, an 8-bit file is taken as it is declared.
    EXPECT_NE(io::decodificarArquivo(utf8, Codificacao::Windows1252), texto);
    // Builds UTF-16LE by hand: the FF FE mark, then each code unit low byte first. Every character
    // here fits in a single unit.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : texto) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    EXPECT_EQ(io::decodificarArquivo(utf16, Codificacao::Utf8), texto);
}

// 0x81 has no character and becomes U+FFFD, while 0xBA becomes º. The UTF-8 bytes C3 A7 read in
// this code page give Ã§, not ç.
TEST(CodePage, UndefinedBytesBecomeReplacementCharactersAndTheRestStays)
{
    const struct {
        QByteArray bytes;
        QString texto;
    } casos[] = {
        {QByteArray("N\x81\xBA 5"), QStringLiteral("N\uFFFDº 5")},
        {QByteArray("\x8D\x8F\x90\x9D"), QString(4, QChar(0xFFFD))},
        {QByteArray("\x80 \x9F\xE7\xE3o"), QStringLiteral("€ Ÿção")},
        {QByteArray("a\x81\xC3\xA7"), QStringLiteral("a\uFFFDÃ§")},
    };
    for (const auto &c : casos)
        EXPECT_EQ(io::deWindows1252(c.bytes), c.texto) << c.bytes.toHex().constData();
    // Every defined byte survives a round trip through the code page.
    QByteArray todos;
    // These five bytes decode to U+FFFD, which cannot encode back to them, so they are left out of
    // the round trip.
    for (int b = 0; b < 256; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            todos.append(char(b));
    EXPECT_EQ(io::paraWindows1252(io::deWindows1252(todos)), todos);
}
