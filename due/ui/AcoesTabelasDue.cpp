/*
 * Adds the menu entry of the DU-E template window and provides the two imports of the NCM
 * attribute list. The file import goes straight to importarAtributosArquivo. The service import
 * first sets up a portal context whose certificate is chosen through a look-up over the
 * certificate configurations.
 */
#include "due/ui/AcoesTabelasDue.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/TfrmPesquisa.h"
#include "due/core/AtributosNcm.h"
#include "due/core/ComandosPortal.h"
#include "due/ui/TfrmDUE_Padrao.h"

namespace vestra::due {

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

void importarAtributosNcmServico(Shell &shell, TDM &dm, db::CachedView &visao)
{
    due::ContextoPortal ctx{dm, shell.prompts(), shell.cofre(), shell.pastaPrograma(), {}};
    // A cancelled look-up, or text that is not an integer, gives nullopt rather than code 0.
    ctx.escolherCertificado = [&shell]() -> std::optional<int> {
        const QString codigo = Pesquisar(shell, {QStringLiteral("CONFIGURACOES_CERTIFICADO order by COD_CONFIGURACOES_CERT"),
                                                 QStringLiteral("NOME, ARQUIVO, COD_CONFIGURACOES_CERT"), 2,
                                                 QStringLiteral("COD_CONFIGURACOES_CERT")});
        bool ok = false;
        const int n = codigo.trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    // The portal query is passed as a lambda and runs only when importarAtributosServico calls it.
    // It holds ctx by reference, which lives until this function returns.
    importarAtributosServico(
        shell.prompts(), visao, [&ctx] { return due::Portal_AtributosNcm(ctx); }, shell.pastaPrograma());
}

} // namespace vestra::due
