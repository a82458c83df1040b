#include "due/ui/AcoesTabelasDue.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "due/core/AtributosNcm.h"
#include "due/ui/TfrmDUE_Padrao.h"

namespace vestra {

namespace {
TfrmDUE_Padrao *frmDUE_Padrao = nullptr;
} // namespace

AcoesMenu acoesDeTabelasDue()
{
    AcoesMenu a;
    a.insert(QStringLiteral("PadroDUE1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmDUE_Padrao, QStringLiteral("Cadastro Padrão da DU-E"), p.shell(), p.dm());
    });
    return a;
}

void importarAtributosNcm(Shell &shell, TDM &, db::CachedView &visao)
{
    importarAtributosArquivo(shell.prompts(), visao);
}

void importarAtributosNcmServico(Shell &shell, TDM &, db::CachedView &visao)
{
    Q_UNUSED(shell);
    Q_UNUSED(visao);
}

} // namespace vestra
