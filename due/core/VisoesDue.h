#pragma once

// The DU-E's part of the data module: the tree below the process, the
// templates and the DU-E code lists, created in TDM (under their `cds...`
// names, in its registry and start-up order) with the rules of their rows:
// the agent's commission of an item, the item's total of its referenced
// NF-e quantities, and the recinto and enquadramento codes of the DU-E, its
// capa-item and its items checked against their tables when a row is saved.
// Registered with the data module by this library itself.

#include "app/core/TDM.h"

#include <QVariant>

namespace vestra {

class TDM;
namespace db {
class CachedView;
}

namespace due {

// The DU-E part's views, owned by the data module. The tree below the
// process follows the process view, so it is read for the processes that
// view opens; each level holds the children of its parent's current row, in
// key order.
struct VisoesDue {
    db::CachedView *cdsProcesso_DUE = nullptr;
    db::CachedView *cdsProcesso_DUE_Item = nullptr;
    db::CachedView *cdsProcesso_DUE_Capa_Item = nullptr;
    db::CachedView *cdsProcesso_DUE_Item_NF_Ref = nullptr;
    db::CachedView *cdsProcesso_DUE_Item_NF_Compl = nullptr;
    db::CachedView *cdsProcesso_DUE_Item_Drawback = nullptr;
    db::CachedView *cdsProcesso_DUE_Item_LPCO = nullptr;
    db::CachedView *cdsProcesso_DUE_Item_Doc_Imp = nullptr;
    db::CachedView *cdsProcesso_DUE_Item_Doc_Exp = nullptr;
    db::CachedView *cdsProcesso_DUE_Item_Exp_Temp = nullptr;
    db::CachedView *cdsProcesso_DUE_Item_Atributo = nullptr;
    db::CachedView *cdsProcesso_DUE_Acompanhamento = nullptr;
    db::CachedView *cdsProcesso_DUE_Evento = nullptr;
    // Templates, read by REFERENCIA or CLIENTE (parameters of the same names).
    db::CachedView *cdsPadrao_DUE = nullptr;
    // DU-E code lists.
    db::CachedView *cdsFormaExportacao = nullptr;
    db::CachedView *cdsSituacaoEspeciais = nullptr;
    db::CachedView *cdsViaEspecialTransporte = nullptr;
    db::CachedView *cdsPrioridadeCarga = nullptr;
    db::CachedView *cdsMotivoDispensaNF = nullptr;
    db::CachedView *cdsOperacaoPosteriori = nullptr;
    db::CachedView *cdsOperacaoEmbAntecipado = nullptr;
    db::CachedView *cdsOperacaoSitEspeciais = nullptr;
    db::CachedView *cdsTipoDocumentoFiscal = nullptr;
};

// The DU-E views of `dm` (made by criarVisoesDue when the data module is
// built; null in a program without the DU-E part).
inline VisoesDue &visoesDue(TDM &dm)
{
    return dm.parte<VisoesDue>();
}
// The views themselves stay writable, as through the data module's own
// members; only the part is looked up.
inline const VisoesDue &visoesDue(const TDM &dm)
{
    return const_cast<TDM &>(dm).parte<VisoesDue>();
}

// Creates the DU-E views in `dm` (run by every TDM).
void criarVisoesDue(TDM &dm);

// The agent's commission: a share of the value at the place of shipment,
// nothing without a positive percentage.
double comissaoAgente(const QVariant &valorLe, const QVariant &percentual);

// After a post or a delete of a referenced NF-e row: the item's
// NFREF_TOTAL_QTDE, the sum of its rows' quantities.
void totalNfRef(db::CachedView &v);

} // namespace due

using due::visoesDue;
using due::VisoesDue;

} // namespace vestra
