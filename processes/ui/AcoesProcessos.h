#pragma once

#include "app/ui/TfrmPrincipal.h"

namespace vestra {

// The main-menu windows of the process subsystem, by entry name.
AcoesMenu acoesDeProcessos();

} // namespace vestra
