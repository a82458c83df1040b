#include "app/ui/AcoesMenu.h"

#include "app/ui/AbrirJanela.h"
#include "app/ui/TfrmAnalisadorLog.h"

namespace vestra {

namespace {
// Window variables of the menu's windows.
TfrmAnalisadorLog *frmAnalisadorLog = nullptr;
} // namespace

AcoesMenu acoesDoMenu()
{
    AcoesMenu a;
    a.insert(QStringLiteral("AnalisadorLOG1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmAnalisadorLog, QStringLiteral("Analisador de LOG"), p.shell(), p.dm());
    });
    return a;
}

} // namespace vestra
