#pragma once

// The main menu's printed reports and register exports.

#include "app/ui/Subsistema.h"
#include "processes/core/Relatorios.h"

namespace vestra {

class Shell;

// "&Capa", the three "&Conferência" and the four "&Exportar CSV" entries.
AcoesMenu acoesDeRelatorios();

// The report services of a session: its prompts, the search window, the
// program folder, and the preview ("Vestra - Capa do processo").
ServicosRelatorio servicosRelatorio(Shell &shell);

// The cash-advance report of the cash-advance window's "&Gerar", over the
// window's two views.
bool gerarNumerario(Shell &shell, TDM &dm, db::CachedView &numerario, db::CachedView &despesas);

// scripts/screens: the preview of a cover of the sample processes.
void telaPreviaCapa(Shell &shell, TDM &dm, Camera &camera);

} // namespace vestra
