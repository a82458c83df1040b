#pragma once

// `vestra --xml-due REFERENCIA ARQUIVO --usuario NOME`: the XML document of a
// process's first DU-E written without windows, for offices that prepare
// declarations in batches.

#include <QString>
#include <QTextStream>

namespace vestra::due {

// Exit codes, as the README documents them.
enum SaidaXmlDue : int {
    kXmlGerado = 0,            // the file was written
    kXmlComProblemas = 1,      // missing data: the panel's lines on standard error, no file
    kReferenciaDesconhecida = 2,
    kAcessoNegado = 3,         // user name or password wrong
    kFalhaXmlDue = 4,          // the database or the file could not be used
};

// Logs in as `usuario` on the database string `database` (migrated first, as
// the login does), reads the DU-E, and writes it to `arquivo` through a
// temporary file renamed into place. Messages go to `erros`.
int gerarXmlDueComando(const QString &database, const QString &referencia, const QString &arquivo,
                       const QString &usuario, const QString &senha, QTextStream &erros);

} // namespace vestra::due
