/*
 * Builds the shell's own menu table, mapping each entry name to a lambda that opens one modal
 * window through AbrirJanela with the main window's p.shell() and p.dm().
 */
#include "app/ui/AcoesMenu.h"

#include "app/ui/AbrirJanela.h"
#include "app/ui/TfrmAnalisadorLog.h"
#include "app/ui/TfrmConfiguracoes.h"
#include "app/ui/TfrmConfiguracoesUsuarios.h"

namespace vestra {

namespace {
// Window variables of the menu's windows.
TfrmAnalisadorLog *frmAnalisadorLog = nullptr;
// One variable per window class: while a window is open, choosing its entry again only raises that
// window instead of making a second one.
TfrmConfiguracoes *frmConfiguracoes = nullptr;
TfrmConfiguracoesUsuarios *frmConfiguracoesUsuarios = nullptr;
} // namespace

AcoesMenu acoesDoShell()
{
    AcoesMenu a;
    a.insert(QStringLiteral("AnalisadorLOG1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmAnalisadorLog, QStringLiteral("Analisador de LOG"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Configuracoes1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmConfiguracoes, QStringLiteral("Configuracoes"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Usurios1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmConfiguracoesUsuarios, QStringLiteral("Usuários"), p.shell(), p.dm());
    });
    return a;
}

} // namespace vestra
