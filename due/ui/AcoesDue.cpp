#include "due/ui/AcoesDue.h"

#include "app/ui/AbrirJanela.h"
#include "due/ui/TfrmDUE.h"
#include "due/ui/TfrmRelatorio_Periodo_DUE.h"

#include <QAction>

namespace vestra {

namespace {
TfrmDUE *frmDUE = nullptr;
TfrmRelatorio_Periodo_DUE *frmRelatorio_Periodo_DUE = nullptr;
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
    a.insert(QStringLiteral("Porperodo3"), [](TfrmPrincipal &p) {
        AbrirJanela(frmRelatorio_Periodo_DUE, QStringLiteral("Relatório - Período DUE"), p.shell(), p.dm());
    });
    return a;
}

} // namespace vestra
