#pragma once

#include "app/ui/TfrmPrincipal.h"

namespace vestra::due {

// The main-menu windows of the DU-E subsystem, by entry name.
AcoesMenu acoesDeDue();

} // namespace vestra::due
