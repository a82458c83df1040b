#include "due/ui/AcoesDue.h"

#include "app/ui/AbrirJanela.h"
#include "due/ui/TfrmDUE.h"
#include "due/ui/TfrmRelatorio_Periodo_DUE.h"

#include <QAction>

namespace vestra::due {

namespace {
TfrmDUE *frmDUE = nullptr;
TfrmRelatorio_Periodo_DUE *frmRelatorio_Periodo_DUE = nullptr;
} // namespace

AcoesMenu acoesDeDue()
{
    AcoesMenu a;
    a.insert(QStringLiteral("Cadastrar2"), [](TfrmPrincipal &p) {
        // The declarant box and the NF-e import open the exporter and
        // importer registers through the menu's own entries.
        auto entrada = [&p](const char *nome) {
            return std::function<void()>([&p, nome] {
                if (QAction *a = p.item(QString::fromLatin1(nome)); a && a->isEnabled())
                    a->trigger();
            });
        };
        AbrirJanela(frmDUE, QStringLiteral("DU-E"), p.shell(), p.dm(), entrada("Exportadores1"), entrada("Importador1"));
    });
    a.insert(QStringLiteral("Porperodo3"), [](TfrmPrincipal &p) {
        AbrirJanela(frmRelatorio_Periodo_DUE, QStringLiteral("Relatório - Período DUE"), p.shell(), p.dm());
    });
    return a;
}

} // namespace vestra::due
