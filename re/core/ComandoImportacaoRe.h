#pragma once

// The RE window's item imports on the data module: the cover on screen and
// the registers read, the plan of ImportacaoRe made with the user's answers
// (and the progress window), then written: new units first, then the cover
// and its items in one batch. The imports work only while the item view is
// not being edited and there is a cover.

#include "re/core/ImportacaoRe.h"

#include <functional>

namespace vestra {
class TDM;
class Prompts;
} // namespace vestra

namespace vestra::re {

struct ContextoImportacaoRe {
    TDM &dm;
    Prompts &prompts;
    Pesquisador pesquisar;
    // Opens "Cadastro de Fabricante" and returns when it is closed; empty:
    // the question is asked but nothing opens.
    std::function<void()> cadastroFabricante;
};

struct ResultadoImportacaoRe {
    bool executado = false; // false: a precondition failed, a No, no file
    PlanoImportacaoRe plano;
    bool gravado = false; // something reached the database
};

// "Importar &Produto".
ResultadoImportacaoRe importarProdutoRe(ContextoImportacaoRe &ctx);
// "Importar &CSV". A row that cannot be read ends it after the rows before
// it were written, with a message naming its line.
ResultadoImportacaoRe importarCsvRe(ContextoImportacaoRe &ctx);
// "Importar &XML-Nfe": the first invoice of the chosen file.
ResultadoImportacaoRe importarNFeRe(ContextoImportacaoRe &ctx);

// The parts, for tests and benchmarks.
bool podeImportarRe(TDM &dm);
CadastrosImportacaoRe cadastrosImportacaoRe(TDM &dm);
RetratoCapaRe retratoCapaRe(TDM &dm);
// Writes the plan (nothing when it was cancelled). A refused write-back
// throws and leaves nothing of the batch pending.
void aplicarImportacaoRe(TDM &dm, PlanoImportacaoRe &plano);

} // namespace vestra::re
