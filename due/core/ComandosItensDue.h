#pragma once

// The item commands of the DU-E window as one table, so that the window
// builds its menus from it in one loop: the item options button ("Rateios"
// and "Outras opções") and the menu of the "Todos" grid ("Filtrar").

#include "due/core/ItensDue.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace vestra::due {

enum class MenuItensDue {
    Opcoes,     // the "Opções" button of the "Itens" tab
    GradeTodos, // the context menu of the "Todos" grid
};

// What a command reports back to the window.
struct ResultadoComandoItens {
    bool alterou = false;                     // the items changed: the window shows them again
    std::optional<SelecaoItens> novaSelecao;  // the rows the grid is to mark instead
};

struct ComandoItensDue {
    MenuItensDue menu;
    QStringList caminho; // captions from the menu's top: {"Rateios", "Frete", "Normal", "Por Valor CV"}
    // Runs with the grid's selection (COD_DUE_ITEM in row order).
    std::function<ResultadoComandoItens(ContextoItensDue &, const SelecaoItens &)> executar;
};

// Every command, in menu order.
const QVector<ComandoItensDue> &comandosItensDue();

} // namespace vestra::due
