#pragma once

// The RE part of the catalogue: the covers below the process with their
// items, additions and drawback, manufacturer and CCPTC lines; the cover
// templates and the product catalogue.

#include "schema/Catalogo.h"

namespace vestra::schema {

QVector<TabelaDef> tabelasRe();

} // namespace vestra::schema
