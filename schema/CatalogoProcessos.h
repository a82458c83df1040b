#pragma once

// The process registers' part of the catalogue: the follow-up rows and cash
// advances below the process, the expense lines below a cash advance, and
// the expense kinds.

#include "schema/Catalogo.h"

namespace vestra::schema {

QVector<TabelaDef> tabelasProcessos();

} // namespace vestra::schema
