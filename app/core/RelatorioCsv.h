#pragma once

// What the period reports of every subsystem share: a value written as its
// CSV field, the whole file (header and lines in Windows-1252, CR LF after
// each line), the proposed name and the save through a temporary file.

#include "platform/Clock.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vestra {

class Prompts;
namespace db {
class CachedView;
}

// A value's plain text in a CSV file: numbers in the shortest form with the
// decimal comma, dates "dd/mm/aaaa", timestamps "dd/mm/aaaa hh:mm:ss" (the
// date alone at midnight), null as nothing.
QString textoCsv(const QVariant &valor);
// That text in double quotes, inner double quotes doubled (the period
// reports that quote every field).
QString valorCsv(const QVariant &valor);
// That text as it stands, quoted as valorCsv only when it holds ";", a
// double quote or a line break, so a field never splits the line.
QString campoCsv(const QVariant &valor);

// The dates a period window proposes: the whole month before `hoje`.
struct MesPeriodo {
    QDate inicio;
    QDate fim;
};
MesPeriodo mesAnterior(const QDate &hoje);

// A view's rows as a register's export: the stored columns' names, each
// followed by ";", then one such line per row (each value as campoCsv
// writes it) from the first (the view's
// position is kept), in Windows-1252 with CR LF. No row: an empty file.
// `semColunas` are left out (the program's own bookkeeping).
QByteArray conteudoCsvVisao(db::CachedView &visao, const QStringList &semColunas = {});

// The whole file: header and lines, in Windows-1252 with CR LF after each line.
QByteArray conteudoCsv(const QString &cabecalho, const QStringList &linhas);

// Proposed file name: "CSV-" + ddmmyyyy + ".csv".
QString nomeArquivoPeriodo(const QDate &hoje);
// The chosen name with ".csv" appended unless it already ends in exactly ".csv".
QString comExtensaoCsv(const QString &escolhido);

// The file's text in Windows-1252: each line followed by CR LF.
QByteArray linhasCsv(const QStringList &linhas);

// Writes through a temporary file in the target folder renamed into place;
// the reason on failure (and no file left behind).
std::optional<QString> gravarCsv(const QString &caminho, const QByteArray &conteudo);

// The save dialog ("Salvar arquivo CSV", starting in `pastaInicial` with the
// proposed name) and the write. The path written, or nothing when the user
// cancelled the dialog; a failed write throws with its reason.
std::optional<QString> salvarCsvPeriodo(Prompts &prompts, const Clock &relogio, const QString &pastaInicial,
                                        const QByteArray &conteudo);
// The same dialog proposing `nome` in `pastaInicial`.
std::optional<QString> salvarCsv(Prompts &prompts, const QString &pastaInicial, const QString &nome,
                                 const QByteArray &conteudo);

} // namespace vestra
