#pragma once

// "&Duplicar" of the RE menu: a process with its RE covers and, when asked,
// their items copied under a new reference. The copies are made through the
// process view and its RE views and written back in one batch, so either
// the whole copy is in the database or nothing of it is.

#include "app/core/Pesquisa.h"

#include <QString>

namespace vestra {
class TDM;
class Prompts;
class Progresso;
} // namespace vestra

namespace vestra::re {

// Why a duplication is refused before anything is written; the user reads
// "Registro não foi duplicado, tente novamente !" for each.
enum class RecusaDuplicacao {
    Nenhuma,
    SemOrigem,           // no source chosen, or no process with that reference
    SemNovaReferencia,   // nothing typed
    MesmaReferencia,     // the new reference is the source's
    ReferenciaExistente, // another process already has the new reference
};

// The checks of the references, against the database; the process view is
// not touched.
RecusaDuplicacao verificarDuplicacao(TDM &dm, const QString &origem, const QString &nova);

// Copies the process `origem` (opened in the process view) under `nova`: the
// process header (as the processes' own duplication copies it), every cover
// in view order with its RE number, lots and registration date cleared and
// its remarks left out, and with `itens` each cover's items, in order, under
// the matching new cover. Additions and drawback lines are not copied. One
// progress step per row. The process view is left on the new process. A
// refused write-back throws and leaves nothing pending.
void copiarRe(TDM &dm, const QString &origem, const QString &nova, bool itens, Progresso &progresso);

// The whole command: source search, new reference, checks, the question
// "Deseja duplicar os itens?", the copy under the progress window and the
// closing message. False when nothing was copied.
bool duplicarRe(TDM &dm, Prompts &prompts, const Pesquisador &pesquisar);

} // namespace vestra::re
