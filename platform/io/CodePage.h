#pragma once

// The 8-bit code page of files shared with Windows programs (event log, INI
// files, lot files): Windows-1252.

#include <QByteArray>
#include <QString>

namespace vestra::io {

// Characters the code page lacks become "?".
QByteArray paraWindows1252(const QString &text);
QString deWindows1252(const QByteArray &bytes);

// Text of a file that may be UTF-8 or Windows-1252 (INI files written by
// either kind of program): UTF-8 when the bytes are valid UTF-8.
QString decodificarTexto(const QByteArray &bytes);

} // namespace vestra::io
