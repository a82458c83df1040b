#include "registers/ui/AcoesCadastros.h"

#include "app/ui/AbrirJanela.h"
#include "registers/ui/TfrmCadastroParte.h"
#include "registers/ui/TfrmClientes.h"
#include "registers/ui/TfrmTabela.h"

namespace vestra {

namespace {
TfrmClientes *frmClientes = nullptr;
TfrmExportador *frmExportador = nullptr;
TfrmImportador *frmImportador = nullptr;
} // namespace

AcoesMenu acoesDeCadastros()
{
    AcoesMenu a;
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
