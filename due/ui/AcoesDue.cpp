#include "due/ui/AcoesDue.h"

#include "app/ui/AbrirJanela.h"
#include "due/ui/TfrmDUE.h"

#include <QAction>

namespace vestra {

namespace {
TfrmDUE *frmDUE = nullptr;
} // namespace

AcoesMenu acoesDeDue()
{
    AcoesMenu a;
    a.insert(QStringLiteral("Cadastrar2"), [](TfrmPrincipal &p) {
        // The declarant box opens the exporter register through the menu's
        // own entry.
        auto exportadores = [&p] {
            if (QAction *entrada = p.item(QStringLiteral("Exportadores1")); entrada && entrada->isEnabled())
                entrada->trigger();
        };
        AbrirJanela(frmDUE, QStringLiteral("DU-E"), p.shell(), p.dm(), std::function<void()>(exportadores));
    });
    return a;
}

} // namespace vestra
