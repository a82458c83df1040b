#include "main/Subsistemas.h"

#include "due/ui/SubsistemaDue.h"
#include "processes/ui/AcoesProcessos.h"
#include "registers/ui/AcoesCadastros.h"

namespace vestra {

QList<Subsistema> subsistemas()
{
    // One line per subsystem.
    return {
        subsistemaShell(),
        subsistemaCadastros(),
        subsistemaProcessos(),
        subsistemaDue(),
    };
}

AcoesMenu acoesDoMenu()
{
    const QList<Subsistema> todos = subsistemas();
    instalarImportacoesTabela(todos);
    return juntarAcoes(todos);
}

} // namespace vestra
