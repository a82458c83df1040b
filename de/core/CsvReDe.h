#pragma once

// "RE / DE em CSV": for one process chosen in the search, one line per goods
// item of its first RE cover with the item's RE number and the data of the
// process's first DE, written as "CSV-RE-DE-PRODUTO.csv".

#include "app/core/Pesquisa.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vestra::de {

// "NR RE": the first 9 characters of the cover's NUM_RE followed by the
// item's ADICAO left-padded with "0" to 3 digits (longer numbers as they
// are; an empty ADICAO adds nothing).
QString numeroReItem(const QString &numRe, const QVariant &adicao);

// What the lines of one process show.
struct DadosReDe {
    QVariant referencia;            // of the process
    QVariant numRe, dataRegistro;   // of its first cover
    QVariant numeroDde, dataDde;    // of its first DE
    struct Item {
        QVariant referencia, adicao;
    };
    QList<Item> itens; // of the first cover, in key order
};

// "REFERENCIA;COD. PRODUTO;NR RE;DATA RE;NR DE;AVERB DE;DATA DE;" and one
// line per item, each field followed by ";"; nothing when there is no item.
QStringList linhasReDe(const DadosReDe &dados);

// The process of `referencia` read with one statement per table; nothing
// when no process has it.
std::optional<DadosReDe> lerReDe(db::Connection &conexao, const QString &referencia);

// The command: the search, the save dialog proposing "CSV-RE-DE-PRODUTO.csv"
// in `pastaInicial` (also when no process was chosen or it has no item: the
// file is then empty), the file and "Arquivo salvo com sucesso!". The path
// written, or nothing when the dialog was closed; a failed write throws.
std::optional<QString> gerarCsvReDe(db::Connection &conexao, Prompts &prompts, const Pesquisador &pesquisar,
                                    const QString &pastaInicial);

} // namespace vestra::de
