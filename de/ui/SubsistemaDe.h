#pragma once

#include "app/ui/Subsistema.h"

namespace vestra {

// What the DE subsystem brings to the shell: its menu entries and windows.
Subsistema subsistemaDe();

} // namespace vestra
