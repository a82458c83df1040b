#pragma once

#include "app/ui/Subsistema.h"

namespace vestra {

// The shell and every subsystem of the program, in menu and picture order.
QList<Subsistema> subsistemas();

// Every main-menu window the program has, from all the records; gives the
// code-table windows the imports the subsystems provide.
AcoesMenu acoesDoMenu();

} // namespace vestra
