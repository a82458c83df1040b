#pragma once

// The RE's part of the data module: the covers below the process with their
// items, additions, the additions' manufacturer, drawback and CCPTC lines and
// the covers' drawback register with its invoices; the cover templates and
// the product catalogue. Created in TDM under their `cds...` names, with the
// rules of their rows; registered with the data module by this library.

#include "app/core/TDM.h"

#include <QVariant>

namespace vestra {

namespace db {
class CachedView;
}

namespace re {

// The RE part's views, owned by the data module. The tree follows the
// process view: a whole process is read with one statement per table, and
// each level holds the rows of its parent's current row, in key order. A new
// row takes its parent's keys and its own key (within its parent; over the
// whole table for manufacturer and CCPTC lines) when first posted; every
// post and delete of the tree is written back at once, through the parents.
struct VisoesRe {
    db::CachedView *cdsProcesso_Capa = nullptr;               // covers of the process
    db::CachedView *cdsProcesso_Capa_Item = nullptr;          // items of the cover
    db::CachedView *cdsProcesso_Capa_Adicao = nullptr;        // additions of the cover
    db::CachedView *cdsProcesso_Capa_Drawback = nullptr;      // drawback lines of the cover
    db::CachedView *cdsProcesso_Capa_Drawback_Nota = nullptr; // invoices of a cover drawback line
    db::CachedView *cdsProcesso_Capa_Adicao_DB = nullptr;     // drawback lines of the addition
    db::CachedView *cdsProcesso_Fabricante = nullptr;         // manufacturer lines of the addition
    db::CachedView *cdsProcesso_CCPTC = nullptr;              // CCPTC lines of the addition
    // Templates, read by the parameters NUM_REFERENCIA, NUM_CLIENTE and
    // NUM_EXPORTADOR (any one matching); not opened at start.
    db::CachedView *cdsPadrao_RE_Capa = nullptr;
    // The product catalogue, every row; not opened at start.
    db::CachedView *cdsProdutos = nullptr;
};

// The RE views of `dm` (made by criarVisoesRe when the data module is built).
inline VisoesRe &visoesRe(TDM &dm)
{
    return dm.parte<VisoesRe>();
}
inline const VisoesRe &visoesRe(const TDM &dm)
{
    return const_cast<TDM &>(dm).parte<VisoesRe>();
}

// Creates the RE views in `dm` (run by every TDM).
void criarVisoesRe(TDM &dm);

// A unit value: total / quantidade, empty (null) when either is empty or 0.
// What the item and product views show in their six unit-value columns,
// which are never stored; code that needs one recomputes it with this.
QVariant valorUnitario(const QVariant &total, const QVariant &quantidade);

} // namespace re

using re::visoesRe;
using re::VisoesRe;

} // namespace vestra
