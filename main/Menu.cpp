/*
 * Builds the main menu's action map, starting from the shell's actions and adding those of
 * processes, registers and DU-E in turn.
 */
#include "main/Menu.h"

#include "app/ui/AcoesMenu.h"
#include "due/ui/AcoesDue.h"
#include "processes/ui/AcoesProcessos.h"
#include "registers/ui/AcoesCadastros.h"

namespace vestra {

AcoesMenu acoesDoMenu()
{
    AcoesMenu a = acoesDoShell();
    a.insert(acoesDeProcessos());
    a.insert(acoesDeCadastros());
    a.insert(acoesDeDue());
    return a;
}

} // namespace vestra
