#pragma once

// "Gerar adição" on the data module: the cover on screen and its items read
// from the RE views, the registers and the NCM rows it needs read from the
// database, the engine of GeracaoAdicao run with the user's answers, and its
// result written through the views: first the cover's old additions go (with
// their lines, so that the new ones are numbered from 1 again), then the
// items, the cover and the new additions with their manufacturer and
// drawback lines in one batch.

#include "re/core/GeracaoAdicao.h"

namespace vestra {
class TDM;
class Prompts;
namespace db {
class CachedView;
}
}

namespace vestra::re {

// A row of a view by column name: the stored and looked-up columns (the
// calculated ones are worked out where needed).
Linha linhaDaVisao(const db::CachedView &v, int indice);

// What the run reads: the current cover, its items (every one, whatever the
// item filter), the manufacturers and exporter of the cover and the TB_NCM
// rows of the items' NCMs.
struct EntradaGeracao {
    Linha capa;
    QVector<Linha> itens;
    RegistrosAdicao registros;
};
EntradaGeracao lerEntradaGeracao(TDM &dm);

// Replaces the current cover's additions by `r` (see above). The items take
// the numbers the new additions received.
void aplicarGeracao(TDM &dm, const ResultadoGeracao &r, Prompts &prompts);

// The whole command; false when there is no cover.
bool gerarAdicao(TDM &dm, Prompts &prompts);

} // namespace vestra::re
