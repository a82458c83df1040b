/*
 * Maps two menu entry names to callbacks that open the product and cover template registers
 * through AbrirJanela.
 */
#include "re/ui/AcoesTabelasRe.h"

#include "app/ui/AbrirJanela.h"
#include "re/ui/TfrmCadastrosRe.h"

namespace vestra {

namespace {
// Both start null and persist between triggers, so AbrirJanela always gets the same variable for a
// given entry.
TfrmProdutos *frmProdutos = nullptr;
TfrmPadrao_RE *frmPadrao_RE = nullptr;
} // namespace

AcoesMenu acoesDeTabelasRe()
{
    AcoesMenu a;
    a.insert(QStringLiteral("Produtos1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmProdutos, QStringLiteral("Cadastro de Produtos"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("PadroRE1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmPadrao_RE, QStringLiteral("Cadastro Padrão da RE"), p.shell(), p.dm());
    });
    return a;
}

} // namespace vestra
