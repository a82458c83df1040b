#include "due/ui/AcoesDue.h"

#include "app/ui/AbrirJanela.h"
#include "due/ui/TfrmRelatorio_Periodo_DUE.h"

namespace vestra {

namespace {
TfrmRelatorio_Periodo_DUE *frmRelatorio_Periodo_DUE = nullptr;
} // namespace

AcoesMenu acoesDeDue()
{
    AcoesMenu a;
    a.insert(QStringLiteral("Porperodo3"), [](TfrmPrincipal &p) {
        AbrirJanela(frmRelatorio_Periodo_DUE, QStringLiteral("Relatório - Período DUE"), p.shell(), p.dm());
    });
    return a;
}

} // namespace vestra
