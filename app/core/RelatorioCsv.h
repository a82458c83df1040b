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

// A value as a report line shows it: its plain text (numbers in the
// shortest form with the decimal comma, timestamps "dd/mm/aaaa hh:mm:ss",
// or the date alone at midnight) in double quotes, inner double quotes
// doubled.
QString valorCsv(const QVariant &valor);

// The whole file: header and lines, in Windows-1252 with CR LF after each line.
QByteArray conteudoCsv(const QString &cabecalho, const QStringList &linhas);

// Proposed file name: "CSV-" + ddmmyyyy + ".csv".
QString nomeArquivoPeriodo(const QDate &hoje);
// The chosen name with ".csv" appended unless it already ends in exactly ".csv".
QString comExtensaoCsv(const QString &escolhido);

// Writes through a temporary file in the target folder renamed into place;
// the reason on failure (and no file left behind).
std::optional<QString> gravarCsv(const QString &caminho, const QByteArray &conteudo);

// The save dialog ("Salvar arquivo CSV", starting in `pastaInicial` with the
// proposed name) and the write. The path written, or nothing when the user
// cancelled the dialog; a failed write throws with its reason.
std::optional<QString> salvarCsvPeriodo(Prompts &prompts, const Clock &relogio, const QString &pastaInicial,
                                        const QByteArray &conteudo);

} // namespace vestra
