#include "app/ui/AcoesMenu.h"

#include "app/ui/AbrirJanela.h"
#include "app/ui/TfrmAberturaProcesso.h"
#include "app/ui/TfrmAnalisadorLog.h"
#include "app/ui/TfrmCadastroParte.h"
#include "app/ui/TfrmClientes.h"
#include "app/ui/TfrmExcluirProcesso.h"
#include "app/ui/TfrmConfiguracoes.h"
#include "app/ui/TfrmConfiguracoesUsuarios.h"
#include "app/ui/TfrmTabela.h"

namespace vestra {

namespace {
// Window variables of the menu's windows.
TfrmAnalisadorLog *frmAnalisadorLog = nullptr;
TfrmAberturaProcesso *frmAberturaProcesso = nullptr;
TfrmExcluirProcesso *frmExcluirProcesso = nullptr;
TfrmConfiguracoes *frmConfiguracoes = nullptr;
TfrmConfiguracoesUsuarios *frmConfiguracoesUsuarios = nullptr;
TfrmClientes *frmClientes = nullptr;
TfrmExportador *frmExportador = nullptr;
TfrmImportador *frmImportador = nullptr;
} // namespace

AcoesMenu acoesDoMenu()
{
    AcoesMenu a;
    a.insert(QStringLiteral("AnalisadorLOG1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmAnalisadorLog, QStringLiteral("Analisador de LOG"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Configuracoes1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmConfiguracoes, QStringLiteral("Configuracoes"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Usurios1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmConfiguracoesUsuarios, QStringLiteral("Usuários"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Abertura1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmAberturaProcesso, QStringLiteral("Abertura de Processos"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Excluso1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmExcluirProcesso, QStringLiteral("Excluir Processo"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("DuplicarProcesso"), [](TfrmPrincipal &p) { duplicarProcesso(p.shell(), p.dm()); });
    a.insert(QStringLiteral("Clientes1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmClientes, QStringLiteral("Cadastro de Clientes"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Exportadores1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmExportador, defRegistro(Registro::Exportador).titulo, p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Importador1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmImportador, defRegistro(Registro::Importador).titulo, p.shell(), p.dm());
    });
    for (const auto &tabela : tabelasDoMenu()) {
        const QString classe = tabela.second;
        a.insert(tabela.first, [classe](TfrmPrincipal &p) { abrirTabela(p.shell(), p.dm(), classe); });
    }
    return a;
}

} // namespace vestra
