#include "platform/db/NamedParameters.h"

namespace vestra::db {

NamedStatement parseNamedParameters(const QString &sql)
{
    NamedStatement out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        // An unterminated literal is copied through to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype start = i++;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) { // doubled quote inside the literal
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.sql += sql.mid(start, i - start);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The newline itself is not consumed here; the next pass copies it as a plain
            // character.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            out.sql += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            const qsizetype stop = end < 0 ? n : end + 2;
            out.sql += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        // The name must start with a letter or "_", so text such as ":1" is copied as written.
        if (c == QLatin1Char(':') && i + 1 < n
            && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            // Upper-casing makes ":id" and ":ID" the same parameter.
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            out.sql += QLatin1Char('?');
            i = j;
            continue;
        }
        out.sql += c;
        ++i;
    }
    return out;
}

} // namespace vestra::db
