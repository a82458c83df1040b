#pragma once

#include "platform/db/Database.h"

namespace vestra::schema {

// Schema versions are numbered scripts applied in order and recorded in
// SCHEMA_VERSAO. Each statement commits with the count of the script's
// statements done (SCHEMA_PASSO), so an upgrade stopped half way (a refused
// statement, a lost connection) goes on from there once the cause is gone.
int versaoEsquema(db::Connection &connection); // 0 for a database without the table
int ultimaVersao();
void migrar(db::Connection &connection);

// The unique index on process references, made as soon as no reference
// repeats (at any start, not only at the upgrade that first tried). True
// when the index is there.
bool garantirReferenciaUnica(db::Connection &connection);

// Creates a new database file with the whole schema and leaves it closed.
void criarBanco(const db::ConnectionParams &params);

// Statements of one script: ";" at the end of a line ends a statement, unless
// the script's first line is "-- terminador ^", which makes "^" the terminator
// (for triggers and procedures, whose bodies hold ";").
QStringList dividirScript(const QString &script);

} // namespace vestra::schema
