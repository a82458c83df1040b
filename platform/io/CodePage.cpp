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
    // Five byte values are undefined in the code page; they read as U+FFFD.
    return QString::fromUtf8(converter("UTF-8", "WINDOWS-1252", bytes, 1, QByteArrayLiteral("\xEF\xBF\xBD")));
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
