#pragma once

#include "app/ui/Subsistema.h"

namespace vestra {

// What the RE subsystem brings to the shell: its menu entries and windows.
Subsistema subsistemaRe();

} // namespace vestra
