#pragma once

// "Relatório - Período DE": one line per DE registered within a date range,
// its fields chosen by the column list the user keeps in R_CSV (model
// "PERIODO_DE_CSV"), drawn from the process, the DE, the process's RE covers
// and its follow-up entries.
//
// The column list is read by a pure function. The report reads, for each
// table the list names, only the named columns (names matched against the
// catalogue, so typed text never reaches a statement) with one statement
// for the whole range, and merges the rows by process.

#include "app/core/RelatorioCsv.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompts.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <span>

namespace vestra::de {

// The R_CSV model of this report.
inline const QString kModeloPeriodoDe = QStringLiteral("PERIODO_DE_CSV");

// Where an item of the column list takes its value.
enum class FonteCsv {
    Processo, // "P": the process row, one field
    De,       // "D": the DE of the line, one field
    Capa,     // "R": one field per RE cover of the process (one empty when none)
    FollowUp, // "F": one field per follow-up entry (one empty when none)
    Nenhuma,  // any other letter: one empty field
};

struct ItemCsv {
    FonteCsv fonte = FonteCsv::Nenhuma;
    QString coluna; // as typed, the item without its letter and separator
};

// The column list of `descricao`: its last line (a trailing line break
// ignored), items separated by ";", each a letter, one separator character
// and a column name. Items are trimmed; empty ones are left out.
QList<ItemCsv> lerListaColunas(const QString &descricao);

// The heading: the items' column names separated by ";".
QString cabecalhoListaColunas(const QList<ItemCsv> &itens);

// The rows one source gives for a line: the names of its columns (matched
// without regard to case) and the values of each row, in that order.
struct RowsFonte {
    const QStringList *colunas = nullptr;
    std::span<const QVariantList> linhas;
};

// The rows of one line: one process row, one DE row, the covers and the
// follow-up entries of the process, in view order.
struct FontesLinhaDe {
    RowsFonte processo, de, capas, followUps;
};

// One line: for each item the fields it gives, each value's text (campoCsv)
// after a ";", then the leading ";" dropped. A name the source does not have
// gives an empty field (per cover or entry for "R" and "F").
QString linhaListaColunas(const QList<ItemCsv> &itens, const FontesLinhaDe &fontes);

// The R_CSV list of `modelo` (the row of the lowest CODIGO), nothing when
// there is no row.
std::optional<QString> lerModeloCsv(db::Connection &conexao, const QString &modelo);
// Stores `descricao` in the row of `modelo`, or in a new row with the next
// CODIGO; a key another workstation took meanwhile is taken again.
void gravarModeloCsv(db::Connection &conexao, const QString &modelo, const QString &descricao);

// The lines of the DEs registered from `inicio` to `fim` (both included; a
// DE without a registration date never), processes in key order and their
// DEs in key order. One statement per table the list names. Throws
// db::DbError on database errors.
QStringList linhasPeriodoDe(db::Connection &conexao, const QList<ItemCsv> &itens, const QDate &inicio,
                            const QDate &fim);

enum class ResultadoPeriodoDe {
    Gravado,      // the file was written
    SemModelo,    // no column list: the warning was shown
    SemProcesso,  // the database holds no process: nothing to write
    Cancelado,    // the save dialog was closed
};

// "CSV": the column list (none: "Nenhuma configuração para esse relatório.
// Entre em contato com o suporte técnico!"), the lines, the save dialog
// ("CSV-" + ddmmyyyy + ".csv" in `pastaInicial`) and the file. `caminho`
// receives the path written. A failed write throws with its reason.
ResultadoPeriodoDe gerarRelatorioPeriodoDe(db::Connection &conexao, Prompts &prompts, const Clock &relogio,
                                           const QDate &inicio, const QDate &fim, const QString &pastaInicial,
                                           QString *caminho = nullptr);

// F12 in "Data inicial": asks "Deseja mudar a configuração?", shows the
// stored list in the input box "Modelo" and stores what the user confirms.
// True when a list was stored.
bool editarModeloPeriodoDe(db::Connection &conexao, Prompts &prompts);

} // namespace vestra::de
