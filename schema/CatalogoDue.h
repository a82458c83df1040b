#pragma once

// The DU-E part of the catalogue: the process's DU-E tree, the templates, the
// DU-E code lists and the NCM attribute and destaque tables.

#include "schema/Catalogo.h"

namespace vestra::schema {

QVector<TabelaDef> tabelasDue();

} // namespace vestra::schema
