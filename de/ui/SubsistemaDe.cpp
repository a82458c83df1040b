/*
 * Registers the DE subsystem with the shell under the name "de". It maps three action names to
 * handlers: the DE window through AbrirJanela, the period report, and the RE/DE CSV export. It
 * also supplies two routines. One inserts a sample DE for process 1. The other shows the DE window
 * and photographs each of its pages, then photographs the period report window. The DE window's
 * pointer lives at file scope so each call of the action hands the same variable to AbrirJanela.
 */
#include "de/ui/SubsistemaDe.h"

#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "de/ui/TfrmDE.h"
#include "de/ui/TfrmRelatorio_Periodo_DE.h"
#include "platform/db/Database.h"

#include <QTabWidget>

#include <memory>

namespace vestra {

namespace {

// Handed to AbrirJanela on every "Cadastrar4" action; starts null.
de::TfrmDE *frmDE = nullptr;

// A DE of the sample process: normal operation at bonded premises, an NF-e,
// two RE numbers and bulk cargo.
void linhasExemplo(db::Connection &c)
{
    // Rows for process 1 only, so the process row with code 1 must already exist before these run.
    // The NF row and the two RE rows hang off DE 1, inserted first in the list.
    const char *const sql[] = {
        "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, REFERENCIA, CPFCNPJ, NOME_EXPORTADOR, TP_OPERACAO, "
        "TP_OPERACAO_DETALHE, UL_DESPACHO, UL_EMBARQUE, VIA_TRANSP, VIA_TRANSP_DESC, REALIZADO_TRANSITO, NF_TIPO, "
        "CARGA_TIPO, CARGA_GRANEL_PESO_BRUTO, CARGA_PESO_BRUTO_TOTAL, NUM_LOTE_INTERNO) values (1, 1, 'EXP-0001-001', "
        "'11222333000181', 'Café Exportadora Ltda', 1, 1, '0817800', '0817800', '01', 'MARITIMA', 'N', 1, 0, 24000, "
        "24000, '42')",
        "insert into PROCESSO_DDE_ESTAB_NF (COD_PROCESSO, COD_DDE, COD_NF, TIPO_NF, CHAVE_NFE) values (1, 1, 1, 0, "
        "'35240111222333000181550010000012341000101236')",
        "insert into PROCESSO_DDE_RE (COD_PROCESSO, COD_DDE, COD_RE, NUMERO_RE) values (1, 1, 1, '26/0012345-001 A')",
        "insert into PROCESSO_DDE_RE (COD_PROCESSO, COD_DDE, COD_RE, NUMERO_RE) values (1, 1, 2, '26/0012345-002 A')",
    };
    for (const char *s : sql)
        c.executeDirect(QString::fromUtf8(s));
}

void telas(Shell &shell, TDM &dm, Camera &camera)
{
    // The window is owned by a unique_ptr from here on, so it is deleted even if a later step
    // throws. dono.reset() deletes it before the report window is built.
    auto *janela = new de::TfrmDE(shell, dm);
    std::unique_ptr<QDialog> dono(janela);
    prepararJanela(janela, QStringLiteral("Declaração de Despacho (DE)"));
    janela->show();
    janela->carregarProcesso(QStringLiteral("EXP-0001/26"));
    auto *paginas = janela->findChild<QTabWidget *>(QStringLiteral("pgcDE"));
    // If no "pgcDE" tab widget is found, the loop ends at once and no page is photographed.
    // Otherwise pages are shown one by one, and each snapshot is named frmDE_0, frmDE_1 and so on.
    for (int i = 0; paginas && i < paginas->count(); ++i) {
        paginas->setCurrentIndex(i);
        camera.instantaneo(janela, QStringLiteral("frmDE_%1").arg(i));
    }
    janela->hide();
    dono.reset();
    camera.foto(new de::TfrmRelatorio_Periodo_DE(shell, dm), QStringLiteral("Relatório - Período DE"));
}

} // namespace

Subsistema subsistemaDe()
{
    Subsistema s;
    s.nome = QStringLiteral("de");
    // These action keys are matched as plain strings by the main window's menu, so they stay
    // exactly as spelled.
    s.acoes.insert(QStringLiteral("Cadastrar4"), [](TfrmPrincipal &p) {
        AbrirJanela(frmDE, QStringLiteral("Declaração de Despacho (DE)"), p.shell(), p.dm());
    });
    s.acoes.insert(QStringLiteral("Porperodo2"),
                   [](TfrmPrincipal &p) { de::abrirRelatorioPeriodoDe(p.shell(), p.dm()); });
    s.acoes.insert(QStringLiteral("REDE1"), [](TfrmPrincipal &p) { de::gerarCsvReDe(p.shell(), p.dm()); });
    s.linhasExemplo = &linhasExemplo;
    s.telas = &telas;
    return s;
}

} // namespace vestra
