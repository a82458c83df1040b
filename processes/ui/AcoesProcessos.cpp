/*
 * Registers the processes subsystem: menu keys mapped to actions, sample rows for a fresh
 * database, and a routine that photographs its windows. Each window action hands AbrirJanela its
 * own file-level pointer together with a title and the main window's shell and data module.
 * DuplicarProcesso runs duplicarProcesso directly, and the report actions are merged into the same
 * map. subsistemaProcessos bundles all of these under the name 'processos'.
 */
#include "processes/ui/AcoesProcessos.h"

#include "app/ui/AbrirJanela.h"
#include "platform/db/Database.h"
#include "processes/ui/AcoesRelatorios.h"
#include "processes/ui/TfrmAberturaProcesso.h"
#include "processes/ui/TfrmDespesa.h"
#include "processes/ui/TfrmExcluirProcesso.h"
#include "processes/ui/TfrmFollowUp.h"
#include "processes/ui/TfrmNumerario.h"

#include <memory>

namespace vestra {

namespace {
// One pointer per window kind, at file scope so it lasts for the whole program; it is passed to
// AbrirJanela on every open.
TfrmAberturaProcesso *frmAberturaProcesso = nullptr;
TfrmExcluirProcesso *frmExcluirProcesso = nullptr;
TfrmFollowUp *frmFollowUp = nullptr;
TfrmNumerario *frmNumerario = nullptr;
TfrmDespesa *frmDespesa = nullptr;

void linhasExemplo(db::Connection &c)
{
    // Process 1 is the sample that the screenshots below load.
    c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, DATA) values "
                                   "(1, 'EXP-0001/26', 2, DATE '2026-12-13')"));
    c.executeDirect(
        QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (2, 'EXP-0002/26', 1)"));
    // A follow-up row and a cash advance with two expense lines.
    const char *const sql[] = {
        "insert into DESPESA (CODIGO, DESCRICAO) values (1, 'Frete rodoviário')",
        "insert into DESPESA (CODIGO, DESCRICAO) values (2, 'Armazenagem')",
        "insert into PROCESSO_FOLLOWUP (COD_PROCESSO, COD_FOLLOWUP, CONTROLE, ETA, ETD, ARMAZEM, RESERVA, "
        "DEADLINE_DRAFT, PARAMETRIZACAO, SITUACAO, BL_NUMERO) values (1, 1, 'CAFE EXPOR', '20/12/2026', "
        "'15/12/2026', 'Terminal Santos', 'BK-2231', '12/12/2026 17:00', 'Canal Verde', 'Agdo Embarque', "
        "'MSCU1234567')",
        "insert into PROCESSO_NUMERARIO (COD_PROCESSO, COD_NUMERARIO, CONTROLE, EMITENTE, CLIENTE, DATA_EMISSAO, "
        "FOB, CIF, FRETE, SEGURO, VALOR_TOTAL) values (1, 1, '1', 'Despachos Ltda', 2, DATE '2026-12-13', 9150, "
        "10000, 800, 50, 1541)",
        "insert into PROCESSO_NUMERARIO_DESPESA (COD_PROCESSO, NUMERARIO, COD_DESPESA, DESPESA, DESPESA_HISTORICO, "
        "MOEDA, TAXA, VALOR, VALOR_REAL) values (1, 1, 1, 1, 'Até o porto', 790, 1, 1016, 1016)",
        "insert into PROCESSO_NUMERARIO_DESPESA (COD_PROCESSO, NUMERARIO, COD_DESPESA, DESPESA, DESPESA_HISTORICO, "
        "MOEDA, TAXA, VALOR, VALOR_REAL) values (1, 1, 2, 2, 'Cinco dias', 220, 5.25, 100, 525)",
    };
    for (const char *s : sql)
        c.executeDirect(QString::fromUtf8(s));
}

void telas(Shell &shell, TDM &dm, Camera &camera)
{
    // The three plain windows are passed straight to camera.foto with their titles.
    camera.foto(new TfrmAberturaProcesso(shell, dm), QStringLiteral("Abertura de Processo"));
    camera.foto(new TfrmExcluirProcesso(shell, dm), QStringLiteral("Excluir Processo"));
    camera.foto(new TfrmDespesa(shell, dm), QStringLiteral("Cadastro de Despesa"));
    // The process windows are shown with the sample process loaded.
    auto carregado = [&](auto *janela, const QString &titulo, const QString &nome) {
        // dono owns the window, so it is deleted when the lambda returns. The lambda works for any
        // window type that has carregarProcesso and controlador().
        std::unique_ptr<QDialog> dono(janela);
        prepararJanela(janela, titulo);
        janela->show();
        // Loads EXP-0001/26, the sample that has follow-up and cash-advance rows, before the
        // snapshot.
        janela->carregarProcesso(QStringLiteral("EXP-0001/26"));
        camera.instantaneo(janela, nome);
        // Unloads the process and hides the window before dono deletes it.
        janela->controlador().descarregar();
        janela->hide();
    };
    carregado(new TfrmFollowUp(shell, dm), QStringLiteral("FollowUp"), QStringLiteral("frmFollowUp"));
    carregado(new TfrmNumerario(shell, dm), QStringLiteral("Relatórios: Numerário"), QStringLiteral("frmNumerario"));
    // The cover report's preview is captured last.
    telaPreviaCapa(shell, dm, camera);
}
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
    // When the sibling follow-up program is there, the main window starts it instead.
    a.insert(QStringLiteral("Cadastrar3"), [](TfrmPrincipal &p) {
        AbrirJanela(frmFollowUp, QStringLiteral("FollowUp"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Numerario1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmNumerario, QStringLiteral("Relatórios: Numerário"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Despesas1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmDespesa, QStringLiteral("Cadastro de Despesa"), p.shell(), p.dm());
    });
    // Duplication opens no window of its own here; it runs against the main window's shell and
    // data module.
    a.insert(QStringLiteral("DuplicarProcesso"), [](TfrmPrincipal &p) { duplicarProcesso(p.shell(), p.dm()); });
    // The report actions from AcoesRelatorios join the same map.
    a.insert(acoesDeRelatorios());
    return a;
}

Subsistema subsistemaProcessos()
{
    Subsistema s;
    s.nome = QStringLiteral("processos");
    s.acoes = acoesDeProcessos();
    // These are stored as pointers to the file-local routines above.
    s.linhasExemplo = &linhasExemplo;
    s.telas = &telas;
    return s;
}

} // namespace vestra
