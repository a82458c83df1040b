#pragma once

// The DE part of the catalogue: the clearance declarations below the process
// with their invoices, volumes, RE numbers, other documents and
// complementary information with its proceedings.

#include "schema/Catalogo.h"

namespace vestra::schema {

QVector<TabelaDef> tabelasDe();

} // namespace vestra::schema
