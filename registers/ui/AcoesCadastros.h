#pragma once

#include "app/ui/Subsistema.h"

namespace vestra {

// The main-menu windows of the registers: parties and code tables, by entry
// name.
AcoesMenu acoesDeCadastros();

// What the registers bring to the shell.
Subsistema subsistemaCadastros();

// Gives the code-table windows the imports other subsystems provide.
void instalarImportacoesTabela(const QList<Subsistema> &subsistemas);

} // namespace vestra
