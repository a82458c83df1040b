#include "platform/io/CodePage.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace vestra::io {

namespace {

// One conversion with iconv; an unconvertible character is replaced by
// `substituto` and skipped in the input.
QByteArray converter(const char *para, const char *de, const QByteArray &entrada, int larguraMinima,
                     const QByteArray &substituto)
{
    iconv_t cd = iconv_open(para, de);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv sem suporte a Windows-1252");
    QByteArray saida;
    saida.resize(entrada.size() * 4 + 16);
    char *in = const_cast<char *>(entrada.constData());
    size_t inLeft = size_t(entrada.size());
    char *out = saida.data();
    size_t outLeft = size_t(saida.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype usado = out - saida.data();
            saida.resize(saida.size() * 2);
            out = saida.data() + usado;
            outLeft = size_t(saida.size() - usado);
            continue;
        }
        // EILSEQ or EINVAL: skip one input character and write the stand-in.
        int pular = larguraMinima;
        if (larguraMinima == 1 && (static_cast<unsigned char>(*in) & 0x80)) {
            // A UTF-8 sequence: skip its lead byte and its continuation bytes.
            pular = 1;
            while (size_t(pular) < inLeft && (static_cast<unsigned char>(in[pular]) & 0xC0) == 0x80)
                ++pular;
        }
        in += pular;
        inLeft -= size_t(std::min<size_t>(size_t(pular), inLeft));
        if (outLeft < size_t(substituto.size())) {
            const qsizetype usado = out - saida.data();
            saida.resize(saida.size() * 2);
            out = saida.data() + usado;
            outLeft = size_t(saida.size() - usado);
        }
        for (char ch : substituto) {
            *out++ = ch;
            --outLeft;
        }
    }
    iconv_close(cd);
    saida.resize(out - saida.data());
    return saida;
}

} // namespace

QByteArray paraWindows1252(const QString &text)
{
    return converter("WINDOWS-1252", "UTF-8", text.toUtf8(), 1, QByteArrayLiteral("?"));
}

QString deWindows1252(const QByteArray &bytes)
{
    // One byte is one character: 0x80-0x9F from this table, the rest as in
    // Latin-1. The five undefined values read as U+FFFD and take nothing
    // after them along.
    static constexpr char16_t kAlto[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    };
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kAlto[b - 0x80] : char16_t(b));
    }
    return text;
}

QString decodificarTexto(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return deWindows1252(bytes);
}

} // namespace vestra::io
