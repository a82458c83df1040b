#include "processes/ui/AcoesProcessos.h"

#include "app/ui/AbrirJanela.h"
#include "platform/db/Database.h"
#include "processes/ui/AcoesRelatorios.h"
#include "processes/ui/TfrmAberturaProcesso.h"
#include "processes/ui/TfrmExcluirProcesso.h"

namespace vestra {

namespace {
TfrmAberturaProcesso *frmAberturaProcesso = nullptr;
TfrmExcluirProcesso *frmExcluirProcesso = nullptr;

void linhasExemplo(db::Connection &c)
{
    c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, DATA) values "
                                   "(1, 'EXP-0001/26', 2, DATE '2026-12-13')"));
    c.executeDirect(
        QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (2, 'EXP-0002/26', 1)"));
}

void telas(Shell &shell, TDM &dm, Camera &camera)
{
    camera.foto(new TfrmAberturaProcesso(shell, dm), QStringLiteral("Abertura de Processo"));
    camera.foto(new TfrmExcluirProcesso(shell, dm), QStringLiteral("Excluir Processo"));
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
    a.insert(QStringLiteral("DuplicarProcesso"), [](TfrmPrincipal &p) { duplicarProcesso(p.shell(), p.dm()); });
    a.insert(acoesDeRelatorios());
    return a;
}

Subsistema subsistemaProcessos()
{
    Subsistema s;
    s.nome = QStringLiteral("processos");
    s.acoes = acoesDeProcessos();
    s.linhasExemplo = &linhasExemplo;
    s.telas = &telas;
    return s;
}

} // namespace vestra
