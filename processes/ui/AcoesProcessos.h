#pragma once

#include "app/ui/Subsistema.h"

namespace vestra {

// The main-menu windows of the process subsystem, by entry name.
AcoesMenu acoesDeProcessos();

// What the process subsystem brings to the shell.
Subsistema subsistemaProcessos();

} // namespace vestra
