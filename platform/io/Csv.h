#pragma once

// Delimited text files (the ";"- or ","-separated code-table and item files
// exchanged with Siscomex and spreadsheets).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vestra::io {

// Splits one line into fields at `delimitador`. Only the delimiter separates
// fields: blanks are kept as they are. A field that begins with a double
// quote runs to the closing quote and may hold the delimiter; inside it a
// doubled double quote stands for one. Text after the closing quote, up to
// the next delimiter, is kept; a quote left open runs to the end of the line.
// An empty line gives one empty field.
QStringList dividirCampos(QStringView linha, QChar delimitador);

// The lines of a text: CR LF, LF or a lone CR end a line; a last line
// without its end counts, an empty text has no lines. Given the delimiter,
// a line break inside a quoted field (as dividirCampos reads quotes) is part
// of that field, so a line is one whole record: spreadsheets write
// descriptions with line breaks that way.
QStringList dividirLinhas(QStringView texto, QChar delimitador = QChar());

enum class Codificacao {
    Utf8,        // UTF-8; bytes that are not valid UTF-8 are read as Windows-1252
    Windows1252, // the 8-bit code page of Windows programs
};

// The text of a file's bytes: a byte-order mark (UTF-8, UTF-16) decides and
// is dropped; without one the bytes are read as `codificacao` says.
QString decodificarArquivo(const QByteArray &bytes, Codificacao codificacao);

} // namespace vestra::io
