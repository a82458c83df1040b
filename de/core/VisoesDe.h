#pragma once

// The DE's part of the data module: the clearance declarations below the
// process with their invoices, volumes, RE numbers, other documents and the
// complementary information with its proceedings. Created in TDM under their
// `cds...` names; registered with the data module by this library.

#include "app/core/TDM.h"

namespace vestra {

namespace db {
class CachedView;
}

namespace de {

// The DE part's views, owned by the data module. The tree follows the
// process view: a whole process is read with one statement per table, and
// each level holds the rows of its parent's current row, in key order. A new
// row takes its parent's keys and its own key within the parent when first
// posted; every post and delete of the tree is written back at once, through
// the parents.
struct VisoesDe {
    db::CachedView *cdsProcesso_DDE = nullptr;                 // the DEs of the process
    db::CachedView *cdsProcesso_DDE_Estab_NF = nullptr;        // invoices of the DE
    db::CachedView *cdsProcesso_DDE_Volume = nullptr;          // packed volumes
    db::CachedView *cdsProcesso_DDE_RE = nullptr;              // RE numbers cleared
    db::CachedView *cdsProcesso_DDE_Outros_Docs = nullptr;     // other instructive documents
    db::CachedView *cdsProcesso_DDE_Info_Compl = nullptr;      // complementary information
    db::CachedView *cdsProcesso_DDE_Info_Compl_Proc = nullptr; // its proceedings
};

inline VisoesDe &visoesDe(TDM &dm)
{
    return dm.parte<VisoesDe>();
}
inline const VisoesDe &visoesDe(const TDM &dm)
{
    return const_cast<TDM &>(dm).parte<VisoesDe>();
}

// Creates the DE views in `dm` (run by every TDM).
void criarVisoesDe(TDM &dm);

} // namespace de

using de::visoesDe;
using de::VisoesDe;

} // namespace vestra
