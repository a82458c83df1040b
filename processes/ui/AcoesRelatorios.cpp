/*
 * Builds the main-menu actions for printed reports and register exports, and the report services
 * they all use. `servicosRelatorio` bundles a shell's prompts, search window and program folder
 * with a preview callback that takes its save folder from the configuration view. Each menu lambda
 * rebuilds these services from the main window's shell at the moment it runs, then hands them to
 * the report core. `telaPreviaCapa` reopens the process view itself before building a cover and
 * passing its preview to the camera.
 */
#include "processes/ui/AcoesRelatorios.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"
#include "platform/report/Previa.h"
#include "processes/core/ExportacaoCadastros.h"

#include <QPrintPreviewDialog>

namespace vestra {

ServicosRelatorio servicosRelatorio(Shell &shell)
{
    Prompts &prompts = shell.prompts();
    TDM *dm = shell.dm();
    // The preview lambda holds `prompts` by reference and `dm` by pointer, so the returned
    // services are only usable while the shell lives.
    return ServicosRelatorio{prompts, pesquisadorDe(shell), shell.pastaPrograma(),
                             [&prompts, dm](const report::Documento &doc) {
                                 QString pasta;
                                 // With no `dm`, or a closed or empty configuration view, the
                                 // folder stays empty and the preview gets an empty string.
                                 if (dm && dm->cdsConfiguracao->isOpen() && !dm->cdsConfiguracao->isEmpty())
                                     pasta = dm->cdsConfiguracao->text(QStringLiteral("PATH_XML_SAVE"));
                                 report::mostrarPrevia(doc, prompts, kTituloRelatorio, pasta);
                             }};
}

bool gerarNumerario(Shell &shell, TDM &dm, db::CachedView &numerario, db::CachedView &despesas)
{
    return imprimirNumerario(dm, servicosRelatorio(shell), numerario, despesas);
}

void telaPreviaCapa(Shell &shell, TDM &dm, Camera &camera)
{
    instalarDefinicoes(shell.pastaPrograma());
    db::CachedView &p = *dm.cdsProcesso;
    // If closing is refused because changes are pending, no cover is built and the view is left as
    // it was.
    if (p.isOpen() && !p.close())
        return;
    // Filter and parameters are cleared first, so a reference left by an earlier open does not
    // narrow the rows the cover reads.
    p.clearFilter();
    p.clearParams();
    p.setParam(QStringLiteral("NUM_TODOS"), 0);
    p.open();
    const report::Documento doc = montarRelatorio(shell.pastaPrograma(), kDefinicaoCapa, fontesDados(dm), shell.relogio());
    camera.foto(report::criarPrevia(doc, shell.prompts(), kTituloRelatorio, QString()), QStringLiteral("Capa do processo"));
}

AcoesMenu acoesDeRelatorios()
{
    AcoesMenu a;
    a.insert(QStringLiteral("Capa1"), [](TfrmPrincipal &p) { imprimirCapa(p.dm(), servicosRelatorio(p.shell())); });
    const struct {
        const char *entrada;
        Conferencia tipo;
    } conferencias[] = {{"Conferencia1", Conferencia::RE}, {"DE_Conferencia", Conferencia::DE},
                        {"Conferencia2", Conferencia::DUE}};
    for (const auto &c : conferencias) {
        // The enum is copied out so the lambda captures a value rather than a reference into the
        // local array, which ends when this function returns.
        const Conferencia tipo = c.tipo;
        a.insert(QString::fromLatin1(c.entrada), [tipo](TfrmPrincipal &p) {
            imprimirConferencia(p.dm(), servicosRelatorio(p.shell()), tipo);
        });
    }
    const struct {
        const char *entrada;
        CadastroCsv cadastro;
    } exportacoes[] = {{"Cliente", CadastroCsv::Cliente},
                       {"Importador", CadastroCsv::Importador},
                       {"Exportador1", CadastroCsv::Exportador},
                       {"Fabricante2", CadastroCsv::Fabricante}};
    for (const auto &e : exportacoes) {
        const CadastroCsv cadastro = e.cadastro;
        a.insert(QString::fromLatin1(e.entrada),
                 [cadastro](TfrmPrincipal &p) { exportarCsvCadastro(p.dm(), p.shell().prompts(), cadastro); });
    }
    return a;
}

} // namespace vestra
