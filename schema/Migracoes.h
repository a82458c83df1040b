#pragma once

#include "platform/db/Database.h"

namespace vestra::schema {

// Schema versions are numbered scripts applied in order and recorded in
// SCHEMA_VERSAO. Each statement commits with the count of the script's
// statements done (SCHEMA_PASSO), so an upgrade stopped half way (a refused
// statement, a lost connection) goes on from there once the cause is gone.
int versaoEsquema(db::Connection &connection); // 0 for a database without the table
int ultimaVersao();
// ateVersao < 0: the latest.
void migrar(db::Connection &connection, int ateVersao = -1);

// The unique index on process references, made as soon as no reference
// repeats (at any start, not only at the upgrade that first tried). True
// when the index is there.
bool garantirReferenciaUnica(db::Connection &connection);

// An upgrade that could not be made (the file in use elsewhere, no room for
// the copy, a refused statement); the text is for the user.
class FalhaAtualizacao : public db::DbError {
public:
    using db::DbError::DbError;
};

// What bringing a database up to date at start-up did, for the user.
struct Atualizacao {
    int de = 0;            // schema version found
    int para = 0;          // schema version now
    bool retomada = false; // an upgrade cut short earlier was thrown away and done again
    // The Portuguese text that tells the user; empty when there is nothing to tell.
    QString aviso() const;
};

// Brings the database to the latest version before anyone works on it.
// Through a server it is migrated in place (resumable, above). A local file
// is upgraded on a copy beside it, taken while no program has the file open,
// and the copy is renamed over it only once every statement committed: a
// program killed, or a machine switched off, at any moment of an upgrade
// leaves the file as it was, and the next start upgrades it again. Throws
// when the file needs an upgrade but another program has it open.
Atualizacao atualizarBanco(const db::ConnectionParams &params);

// Creates a new database file with the whole schema and leaves it closed.
void criarBanco(const db::ConnectionParams &params);

// Statements of one script: ";" at the end of a line ends a statement, unless
// the script's first line is "-- terminador ^", which makes "^" the terminator
// (for triggers and procedures, whose bodies hold ";").
QStringList dividirScript(const QString &script);

} // namespace vestra::schema
