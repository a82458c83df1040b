#pragma once

// The DU-E's part of the data module: the tree below the process, the
// templates and the DU-E code lists, created in TDM (under their `cds...`
// names, in its registry and start-up order) with the rules of their rows:
// the agent's commission of an item and the item's total of its referenced
// NF-e quantities. Registered with the data module by this library itself.

#include <QVariant>

namespace vestra {

class TDM;
namespace db {
class CachedView;
}

namespace due {

// Creates the DU-E views in `dm` (run by every TDM).
void criarVisoesDue(TDM &dm);

// The agent's commission: a share of the value at the place of shipment,
// nothing without a positive percentage.
double comissaoAgente(const QVariant &valorLe, const QVariant &percentual);

// After a post or a delete of a referenced NF-e row: the item's
// NFREF_TOTAL_QTDE, the sum of its rows' quantities.
void totalNfRef(db::CachedView &v);

} // namespace due
} // namespace vestra
