#pragma once

#include "app/ui/TfrmPrincipal.h"

namespace vestra {

// The main-menu windows of the registers: parties and code tables, by entry
// name.
AcoesMenu acoesDeCadastros();

} // namespace vestra
