#pragma once

#include <QString>

namespace vestra::io {

// Plain INI text as Windows programs write it: "[SECTION]" lines and
// "KEY=value" lines. Sections and keys compare without regard to case. A
// missing file reads as empty.
QString lerIni(const QString &path, const QString &section, const QString &key, const QString &defaultValue = {});

} // namespace vestra::io
