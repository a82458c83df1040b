#include "processes/ui/AcoesProcessos.h"

#include "app/ui/AbrirJanela.h"
#include "processes/ui/TfrmAberturaProcesso.h"
#include "processes/ui/TfrmExcluirProcesso.h"

namespace vestra {

namespace {
TfrmAberturaProcesso *frmAberturaProcesso = nullptr;
TfrmExcluirProcesso *frmExcluirProcesso = nullptr;
} // namespace

AcoesMenu acoesDeProcessos()
{
    AcoesMenu a;
    a.insert(QStringLiteral("Abertura1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmAberturaProcesso, QStringLiteral("Abertura de Processos"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Excluso1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmExcluirProcesso, QStringLiteral("Excluir Processo"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("DuplicarProcesso"), [](TfrmPrincipal &p) { duplicarProcesso(p.shell(), p.dm()); });
    return a;
}

} // namespace vestra
