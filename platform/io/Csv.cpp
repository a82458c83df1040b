/*
 * Turns a delimited file into text, lines and fields, in that order. decodificarArquivo decodes
 * the bytes, dividirLinhas cuts the text into whole records, and dividirCampos splits each record.
 * Both splitters read quotes the same way: a quote opens a field only at the field's start.
 */
#include "platform/io/Csv.h"

#include "platform/io/CodePage.h"

#include <QStringDecoder>

namespace vestra::io {

QStringList dividirCampos(QStringView linha, QChar delimitador)
{
    static constexpr QChar aspas = u'"';
    QStringList campos;
    const qsizetype n = linha.size();
    qsizetype i = 0;
    // Each pass reads one field. The loop ends only when no delimiter is left, so a trailing
    // delimiter gives a last empty field.
    for (;;) {
        QString campo;
        // A quote in the middle of a field is kept as text. With ";", the line a"b;c gives a"b and
        // c.
        if (i < n && linha[i] == aspas) {
            ++i;
            while (i < n) {
                if (linha[i] == aspas) {
                    if (i + 1 < n && linha[i + 1] == aspas) {
                        campo += aspas;
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote
                    break;
                }
                campo += linha[i++];
            }
        }
        // Text after the closing quote joins the field. With ";", the line "a;b"x;c gives a;bx and
        // c.
        const qsizetype fim = linha.indexOf(delimitador, i);
        if (fim < 0) {
            campo += linha.mid(i);
            campos << campo;
            return campos;
        }
        campo += linha.mid(i, fim - i);
        campos << campo;
        i = fim + 1;
    }
}

QStringList dividirLinhas(QStringView texto, QChar delimitador)
{
    QStringList linhas;
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    // Without a delimiter, quotes are ignored and every line break ends a line.
    const bool aspasContam = !delimitador.isNull();
    bool inicioCampo = true; // the next character begins a field
    bool entreAspas = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (aspasContam) {
            // Inside quotes, line breaks and delimiters are skipped. The text a;"x LF y" LF b
            // gives two lines, the first holding the break.
            if (entreAspas) {
                if (c == u'"') {
                    // The second quote of a pair is skipped here, so it cannot reopen the field.
                    if (i + 1 < n && texto[i + 1] == u'"')
                        ++i; // a doubled quote stands for one
                    else
                        entreAspas = false;
                }
                continue;
            }
            if (c == u'"' && inicioCampo) {
                entreAspas = true;
                inicioCampo = false;
                continue;
            }
            // A line break also starts a field, so a quote at the start of the next line opens a
            // quoted field.
            inicioCampo = c == delimitador || c == u'\r' || c == u'\n';
        }
        if (c != u'\r' && c != u'\n')
            continue;
        linhas << texto.mid(inicio, i - inicio).toString();
        // CR LF counts as one break. Two LFs in a row give an empty line between them.
        if (c == u'\r' && i + 1 < n && texto[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < n)
        linhas << texto.mid(inicio).toString();
    return linhas;
}

QString decodificarArquivo(const QByteArray &bytes, Codificacao codificacao)
{
    // A byte-order mark overrides `codificacao`: UTF-8 with a mark is read as UTF-8 even when
    // Windows-1252 is asked.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    if (codificacao == Codificacao::Utf8) {
        // A stateless decoder reports any invalid sequence. The whole file then falls back to
        // Windows-1252.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString texto = utf8.decode(bytes);
        if (!utf8.hasError())
            return texto;
    }
    return deWindows1252(bytes);
}

} // namespace vestra::io
