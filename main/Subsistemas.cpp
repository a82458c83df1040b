/*
 * Lists the shell and each subsystem in a fixed order and derives the main menu's actions from
 * that one list.
 */
#include "main/Subsistemas.h"

#include "de/ui/SubsistemaDe.h"
#include "due/ui/SubsistemaDue.h"
#include "processes/ui/AcoesProcessos.h"
#include "registers/ui/AcoesCadastros.h"
#include "re/ui/SubsistemaRe.h"

namespace vestra {

QList<Subsistema> subsistemas()
{
    // One line per subsystem.
    return {
        subsistemaShell(),
        subsistemaCadastros(),
        subsistemaProcessos(),
        due::subsistemaDue(),
        subsistemaRe(),
        subsistemaDe(),
    };
}

AcoesMenu acoesDoMenu()
{
    const QList<Subsistema> todos = subsistemas();
    // Imports reach the code-table windows before the actions are joined; joining throws
    // std::logic_error when two subsystems claim one entry.
    instalarImportacoesTabela(todos);
    return juntarAcoes(todos);
}

} // namespace vestra
