#pragma once

// The DU-E's own tables: the template window's menu entry and the imports of
// the NCM attribute list, which the code-table window runs.

#include "app/ui/TfrmPrincipal.h"

namespace vestra {

class Shell;
class TDM;
namespace db {
class CachedView;
}
} // namespace vestra

namespace vestra::due {

// "&Tabelas" / "&Padrão DU-E".
AcoesMenu acoesDeTabelasDue();

// "&Importar" of the NCM attribute window: the attributes-per-NCM file.
void importarAtributosNcm(Shell &shell, TDM &dm, db::CachedView &visao);
// "&Importar WS": the same file fetched from the Portal Único.
void importarAtributosNcmServico(Shell &shell, TDM &dm, db::CachedView &visao);

} // namespace vestra::due
