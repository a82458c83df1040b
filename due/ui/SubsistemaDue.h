#pragma once

#include "app/ui/Subsistema.h"

namespace vestra::due {

// What the DU-E subsystem brings to the shell: its menu entries, the imports
// of the NCM attribute window and its window pictures.
Subsistema subsistemaDue();

} // namespace vestra::due
