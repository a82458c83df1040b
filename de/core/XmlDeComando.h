#pragma once

// `vestra --xml-de REFERENCIA ARQUIVO --usuario NOME`: the lot file of a
// process's first DE written without windows, for offices that prepare lots
// in batches.

#include <QString>
#include <QTextStream>

namespace vestra::de {

// Exit codes, as the README documents them (the same as --xml-due).
enum SaidaXmlDe : int {
    kLoteDeGerado = 0,          // the file was written
    kLoteDeComProblemas = 1,    // no DE, or it breaks a rule: lines on standard error, no file
    kReferenciaDesconhecidaDe = 2,
    kAcessoNegadoDe = 3,        // user name or password wrong
    kFalhaLoteDe = 4,           // the database or the file could not be used
};

// Logs in as `usuario` on `database` (migrated first, as the login does),
// reads the first DE of the process `referencia`, checks it, takes a lot
// number and writes the file through a temporary file renamed into place;
// the DE's NUM_LOTE_INTERNO then holds the number.
int gerarXmlDeComando(const QString &database, const QString &referencia, const QString &arquivo,
                      const QString &usuario, const QString &senha, QTextStream &erros);

} // namespace vestra::de
