#pragma once

#include <QString>

namespace vestra::io {

// Plain INI text as Windows programs write it: "[SECTION]" lines and
// "KEY=value" lines, CRLF line ends, the 8-bit code page. Sections and keys
// compare without regard to case. A missing file reads as empty.
QString lerIni(const QString &path, const QString &section, const QString &key, const QString &defaultValue = {});

// Writes one value, creating the file, the section and the key as needed;
// every other line of the file stays as it was. The file is replaced whole
// through a temporary file, so a failure leaves the old file. Throws
// std::runtime_error with the reason when the file cannot be written.
void gravarIni(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace vestra::io
