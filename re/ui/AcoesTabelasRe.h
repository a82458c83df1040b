#pragma once

#include "app/ui/TfrmPrincipal.h"

namespace vestra {

// The "&Tabelas" entries of the RE: the product catalogue and the cover
// templates.
AcoesMenu acoesDeTabelasRe();

} // namespace vestra
