#pragma once

// Reads the snapshot of one DU-E that the XML document is built from: the
// header with its exporter, importer and currency, the items with their unit,
// and each kind of item sub-record, in a dozen statements whatever the
// number of items.

#include "due/core/XmlDue.h"
#include "platform/db/Database.h"

#include <optional>

namespace vestra::due {

// The DU-E (COD_PROCESSO, COD_DUE); nullopt when there is no such row.
std::optional<RetratoDue> lerRetratoDue(db::Connection &conexao, int codProcesso, int codDue);

struct RetratoDoProcesso {
    bool processoEncontrado = false;
    std::optional<RetratoDue> due; // the process's first DU-E, when it has one
};

// The first DU-E (lowest COD_DUE) of the process with this reference.
RetratoDoProcesso lerRetratoDue(db::Connection &conexao, const QString &referencia);

} // namespace vestra::due
