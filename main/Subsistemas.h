#pragma once

#include "app/ui/TfrmPrincipal.h"

namespace vestra {

// Every main-menu window the program has, from the shell and each subsystem.
AcoesMenu acoesDoMenu();

} // namespace vestra
