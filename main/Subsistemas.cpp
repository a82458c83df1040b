#include "main/Menu.h"

#include "app/ui/AcoesMenu.h"
#include "due/ui/AcoesDue.h"
#include "due/ui/AcoesTabelasDue.h"
#include "processes/ui/AcoesProcessos.h"
#include "registers/ui/AcoesCadastros.h"
#include "registers/ui/TfrmTabela.h"

namespace vestra {

AcoesMenu acoesDoMenu()
{
    AcoesMenu a = acoesDoShell();
    a.insert(acoesDeProcessos());
    a.insert(acoesDeCadastros());
    a.insert(acoesDeDue());
    a.insert(acoesDeTabelasDue());
    definirImportacoes(QStringLiteral("TfrmNCM_Atributo"), importarAtributosNcm, importarAtributosNcmServico);
    return a;
}

} // namespace vestra
