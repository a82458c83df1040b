#pragma once

// The process registers' part of the data module: the follow-up rows and the
// cash advances below the process, the expense lines below a cash advance,
// and the expense kinds. Created in TDM under their `cds...` names;
// registered with the data module by this library.

#include "app/core/TDM.h"

#include <QStringList>

namespace vestra {

namespace db {
class CachedView;
}

struct VisoesProcessos {
    db::CachedView *cdsProcesso_FollowUp = nullptr;          // follow-up rows of the process
    db::CachedView *cdsProcesso_Numerario = nullptr;         // cash advances of the process
    db::CachedView *cdsProcesso_Numerario_Despesa = nullptr; // expense lines of the cash advance
    db::CachedView *cdsDespesa = nullptr;                    // expense kinds, every row
};

inline VisoesProcessos &visoesProcessos(TDM &dm)
{
    return dm.parte<VisoesProcessos>();
}

// Creates the views in `dm` (run by every TDM).
void criarVisoesProcessos(TDM &dm);

// The control number of a new cash advance: the highest whole number among
// `controles` plus one (1 when none is a number). Counting rows would repeat
// a number once a cash advance is deleted.
QString proximoControle(const QStringList &controles);

} // namespace vestra
