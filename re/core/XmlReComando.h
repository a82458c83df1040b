#pragma once

// `vestra --xml-re REFERENCIA ARQUIVO --usuario NOME [--alteracao]`: the lot
// file of a process's first RE cover written without windows, for offices
// that prepare lots in batches.

#include <QString>
#include <QTextStream>

namespace vestra::re {

// Exit codes, as the README documents them (the same as --xml-due).
enum SaidaXmlRe : int {
    kLoteGerado = 0,           // the file was written
    kLoteComProblemas = 1,     // no cover, or the totals diverge: lines on standard error, no file
    kReferenciaDesconhecidaRe = 2,
    kAcessoNegadoRe = 3,       // user name or password wrong
    kFalhaLoteRe = 4,          // the database or the file could not be used
};

// Logs in as `usuario` on `database` (migrated first, as the login does),
// reads the first cover of the process `referencia`, checks its totals,
// takes a lot number and writes the file through a temporary file renamed
// into place; the cover's NUM_LOTE_INTERNO then holds the number. With
// `alteracao` a cover with a 12-digit RE goes as an amendment.
int gerarXmlReComando(const QString &database, const QString &referencia, const QString &arquivo,
                      const QString &usuario, const QString &senha, bool alteracao, QTextStream &erros);

} // namespace vestra::re
