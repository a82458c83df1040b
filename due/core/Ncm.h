#pragma once

// How the program writes an NCM: eight digits as text, the leading zero of
// chapters 01 to 09 kept (coffee is "09011110", never 9011110).

#include <QString>

#include <optional>

namespace vestra::due {

// The NCM of a typed or imported text: its digits, with the dots and blanks
// of "0901.11.10" dropped and left-padded with zeros to eight when fewer (a
// spreadsheet or an integer column lost the zero: "9011110" is "09011110").
// An empty text gives an empty NCM; nothing when the text holds anything
// else or more than eight digits.
inline std::optional<QString> ncmOitoDigitos(const QString &texto)
{
    QString d;
    for (const QChar c : texto) {
        if (c.isDigit())
            d += c;
        else if (c != u'.' && c != u' ' && c != u'-')
            return std::nullopt;
    }
    if (d.size() > 8)
        return std::nullopt;
    return d.isEmpty() ? QString() : d.rightJustified(8, u'0');
}

} // namespace vestra::due
