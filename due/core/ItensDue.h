#pragma once

// Work on many items of the DU-E at once: the commands of the item options
// ("Outras opções") and of the menu of the "Todos" grid. Each command runs on
// the data module's item views and their sub-record views; the changes of
// one command reach the database together, in one transaction.
//
// The selection is the rows marked in the "Todos" grid, given as the items'
// COD_DUE_ITEM in the grid's row order. "All items" are the rows the item
// view shows (within its filter), from the first; renumbering alone takes
// every item of the DU-E.

#include "app/core/Pesquisa.h"
#include "due/core/SubRegistrosDue.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vestra {

class Prompts;
class TDM;
namespace db {
class CachedView;
}
} // namespace vestra

namespace vestra::due {

// COD_DUE_ITEM of the selected items, in the grid's row order.
using SelecaoItens = QList<int>;

struct ContextoItensDue {
    TDM &dm;
    Prompts &prompts;
    // The search dialog: the chosen row's `resultado`, empty when nothing was
    // chosen. Only "Incluir Texto/Descrição complementar" needs it.
    Pesquisador pesquisar;
};

// The grid's selected rows (visible rows of the item view, in any order) as
// items in row order, and back.
SelecaoItens itensDasLinhas(const db::CachedView &item, QList<int> linhas);
QList<int> linhasDosItens(const db::CachedView &item, const SelecaoItens &itens);

// ------------------------------------------------------------ "Outras opções"

// Asks where and which text, then puts it before or after the complementary
// description of each selected item. False when nothing changed.
bool incluirTextoComplementar(ContextoItensDue &c, const SelecaoItens &selecao);
// Clears CHAVE_NFE of all items.
bool removerChaveNFe(ContextoItensDue &c);
// Deletes every attribute row of all items.
bool removerAtributos(ContextoItensDue &c);
// Deletes all items, after a question (No preselected).
bool removerTodosItens(ContextoItensDue &c);
// Clears the defaults of each selected item and copies the capa-item row's
// non-empty values into them, as a new item receives them.
bool refazerCapaItem(ContextoItensDue &c, const SelecaoItens &selecao);
// Asks each selected item's net weight; stored with five decimals.
bool refazerPesoLiquido(ContextoItensDue &c, const SelecaoItens &selecao);
// Asks a rate (until it is a number above 0; Cancel or an empty answer ends
// with no change) and sets VALOR_LE and VALOR_CV of each selected item to
// VALOR_REAL / rate, two decimals.
bool recalcularComNovaTaxa(ContextoItensDue &c, const SelecaoItens &selecao);
// Numbers every item of the DU-E 1, 2, 3, ... in ascending order, whatever
// the filter; the sub-records follow their item.
bool reorganizarItens(ContextoItensDue &c);

// The rows the grid marks: every row shown, or those whose net weight,
// written with five decimals, is zero (null counts as zero).
SelecaoItens selecionarTodos(const db::CachedView &item);
SelecaoItens selecionarPesoZerado(const db::CachedView &item);

// "Completo": asks the values (drawback: once per NCM among the selected
// items) and fills that sub-record on each selected item. Cancelling a
// question ends the command with no change. Not for NF Complementar or
// Referenciada.
bool preencherCompleto(ContextoItensDue &c, due::SubRegistroDue tipo, const SelecaoItens &selecao);
// "Apagar em todos os itens": deletes the rows of that kind of all items
// (for the referenced invoices NFREF_TOTAL_QTDE becomes 0; for the
// justification JUSTIFICATIVA is cleared).
bool apagarEmTodosItens(ContextoItensDue &c, due::SubRegistroDue tipo);

// ------------------------------------------------------------ "Filtrar"

enum class FiltroItens { PorNCM, PorChaveNFe, PorProduto };
// Asks the value; the item view then shows the items whose column equals it.
// An empty answer or "0" removes the filter; Cancel changes nothing.
bool filtrarItens(ContextoItensDue &c, FiltroItens filtro);
bool cancelarFiltro(ContextoItensDue &c);

} // namespace vestra::due
