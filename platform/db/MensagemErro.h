#pragma once

// The database's common refusals told to the user in Portuguese, naming the
// table and the value where the engine says them. The engine's own text goes
// along as the details (for the error report and the event log).

#include "platform/db/Database.h"

namespace vestra::db {

struct MensagemErro {
    QString texto;    // for the user; the engine's text when the refusal is not a known one
    QString detalhes; // the engine's own words
    bool traduzida = false;
};

MensagemErro mensagemErro(const DbError &erro);

// The text the user sees: the sentence, then "Detalhes: " and the engine's
// words when they say more.
QString textoParaUsuario(const DbError &erro);

} // namespace vestra::db
