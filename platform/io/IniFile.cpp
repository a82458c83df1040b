/*
 * Reads and writes single keys of INI files. lerLinhas decodes the file as UTF-8 or Windows-1252
 * and splits it into lines. secaoDaLinha and linhaDaChave classify each line, comparing section
 * and key names case-insensitively. lerIni returns the first value found, while gravarIni replaces
 * or adds one entry and writes the whole file back in one piece.
 */
#include "platform/io/IniFile.h"

#include "platform/io/Arquivo.h"
#include "platform/io/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace vestra::io {

namespace {

QStringList lerLinhas(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives no lines, so lerIni returns the default and gravarIni
    // starts a new file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = decodificarTexto(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The break after the last line would give an empty last element. Dropping it keeps rewrites
    // from adding a blank line each time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QString> secaoDaLinha(const QString &line)
{
    const QString t = line.trimmed();
    // "[ Geral ]" gives "Geral".
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return std::nullopt;
}

bool linhaDaChave(const QString &line, const QString &key, QString *value = nullptr)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // A line without "=" or starting with "=" never matches. "  Porta = 8080 " matches the key
    // porta and gives the value "8080".
    if (eq <= 0 || t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

QString lerIni(const QString &path, const QString &section, const QString &key, const QString &defaultValue)
{
    bool inSection = false;
    for (const QString &line : lerLinhas(path)) {
        if (const auto s = secaoDaLinha(line)) {
            // Every header resets inSection, so a section name repeated later in the file is
            // searched again. Lines before any header never match.
            inSection = s->compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && linhaDaChave(line, key, &value))
            return value;
    }
    return defaultValue;
}

void gravarIni(const QString &path, const QString &section, const QString &key, const QString &value)
{
    // A line break would split the entry, and reading the file again would see a different key.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw std::invalid_argument("Valor de INI com quebra de linha");
    QStringList lines = lerLinhas(path);
    const QString entry = key + QLatin1Char('=') + value;

    qsizetype sectionLine = -1;
    qsizetype lastInSection = -1; // last non-blank line of the section
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        if (const auto s = secaoDaLinha(lines[i])) {
            // Only the first section with that name is searched and changed.
            if (sectionLine >= 0)
                break; // past our section
            if (s->compare(section, Qt::CaseInsensitive) == 0) {
                sectionLine = i;
                lastInSection = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        // Only the first matching line is replaced. The key is written as `key` spells it, not as
        // the file did.
        if (linhaDaChave(lines[i], key)) {
            lines[i] = entry;
            done = true;
        } else if (!lines[i].trimmed().isEmpty()) {
            lastInSection = i;
        }
    }
    if (!done) {
        if (sectionLine >= 0) {
            // With [A], x=1, a blank line and [B], the entry goes to position 2: after x=1 and
            // before the blank line that separates the sections.
            lines.insert(lastInSection + 1, entry);
        } else {
            // A new section is set off by one blank line, unless the file is empty or already ends
            // blank.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        }
    }

    // The code page as Windows writes it; UTF-8 only when a value has
    // characters the code page lacks, so nothing typed is lost.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray bytes = paraWindows1252(text);
    // A character the code page lacks turns into "?" and the round trip differs. The file is then
    // written as UTF-8, which decodificarTexto reads back first.
    if (deWindows1252(bytes) != text)
        bytes = text.toUtf8();
    // A failure to write throws, which ends the caller's command.
    gravarArquivoOuFalhar(path, bytes, {.criarPasta = true});
}

} // namespace vestra::io
