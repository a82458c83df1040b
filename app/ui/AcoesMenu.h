#pragma once

#include "app/ui/TfrmPrincipal.h"

namespace vestra {

// The main-menu windows of the shell itself (log analyzer, configuration,
// users), by entry name. Each subsystem adds its own entries; the program
// puts them together in main/.
AcoesMenu acoesDoShell();

} // namespace vestra
