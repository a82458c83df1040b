#pragma once

// "Gerar adição" on the data module: the cover on screen and its items read
// from the RE views, the registers and the NCM rows it needs read from the
// database, the engine of GeracaoAdicao run with the user's answers, and its
// result written through the views: first the cover's old additions go (with
// their lines, so that the new ones are numbered from 1 again), then the
// items, the cover and the new additions with their manufacturer and
// drawback lines in one batch.

#include "re/core/CalculoRe.h"
#include "re/core/GeracaoAdicao.h"

#include <optional>

class QDateTime;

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

// ------------------------------------------------------------ "Calculo"

namespace vestra::re {

// The current cover's totals against the sums over its additions.
QVector<TotalCalculo> totaisDaCapa(TDM &dm);

// Corrects the current item (asking its new value) and writes it, its
// addition and the addition's single manufacturer and drawback lines in one
// batch. False when nothing changed (no item, cancelled, refused).
bool alterarItemCalculo(TDM &dm, Prompts &prompts, AlteracaoCalculo a);

// The additions (or the items, as filtered) of the current cover as a CSV
// file the user names ("CSV-" + ddmmyyyyhhmmss + ".csv" in PATH_XML_SAVE
// proposed); the file written, or nothing when the dialog was cancelled.
std::optional<QString> exportarCsvCalculo(TDM &dm, Prompts &prompts, const QDateTime &agora, bool adicoes);

// The item view shows only the items of the current addition; or all again.
void filtrarItensDaAdicao(TDM &dm);
void cancelarFiltroItens(TDM &dm);

} // namespace vestra::re
