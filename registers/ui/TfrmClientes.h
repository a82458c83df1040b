#pragma once

// The clients register is the party window (TfrmCadastroParte) with the
// clients' description: see there.

#include "registers/ui/TfrmCadastroParte.h"
