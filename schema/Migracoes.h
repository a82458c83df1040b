#pragma once

#include "platform/db/Database.h"

namespace vestra::schema {

// Schema versions are numbered scripts applied in order, each in its own
// transaction, and recorded in SCHEMA_VERSAO.
int versaoEsquema(db::Connection &connection); // 0 for a database without the table
int ultimaVersao();
void migrar(db::Connection &connection);

// Creates a new database file with the whole schema and leaves it closed.
void criarBanco(const db::ConnectionParams &params);

// Statements of one script: ";" at the end of a line ends a statement, unless
// the script's first line is "-- terminador ^", which makes "^" the terminator
// (for triggers and procedures, whose bodies hold ";").
QStringList dividirScript(const QString &script);

} // namespace vestra::schema
