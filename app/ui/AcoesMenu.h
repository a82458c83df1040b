#pragma once

#include "app/ui/TfrmPrincipal.h"

namespace vestra {

// The windows of the main menu that the program has, by entry name.
AcoesMenu acoesDoMenu();

} // namespace vestra
