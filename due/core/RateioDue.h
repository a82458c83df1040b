#pragma once

// Apportionment ("Rateios"): one total of the DU-E header spread over the
// selected items in proportion to a base column, each item's share rounded
// by itself; for money the share then goes into (or out of) the item's LE or
// CV value. All 22 entries of the menu are rows of one table run by one
// engine.

#include "due/core/ItensDue.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace vestra::due {

struct AjusteRateio {
    QString coluna; // VALOR_LE or VALOR_CV
    int sinal;      // +1 adds the share, -1 takes it out
};

struct Rateio {
    QStringList menu;    // path below "Rateios": {"Frete", "Normal", "Por Peso Líquido (KG)"}
    QString nome;        // what is apportioned, for messages: "frete"
    QString totalCapa;   // header total: TOTAL_FRETE
    QString coluna;      // the item's share: VALOR_FRETE
    QString base;        // the item's base: PESO_LIQUIDO
    int casas = 2;       // rounding: 2 (R2) or 5 (R5)
    QVector<AjusteRateio> ajustes; // in order, each R2(value ± share)
    bool dinheiro() const { return !ajustes.isEmpty(); }
};

// The 22 entries in menu order.
const QVector<Rateio> &rateios();
// The entry of a menu path; throws std::out_of_range when unknown.
const Rateio &rateio(const QStringList &menu);

// --------------------------------------------------------------- the engine

struct ItemRateio {
    double base = 0;         // null as 0
    QVector<double> valores; // the values of the rateio's ajustes, in order (null as 0)
};

struct ResultadoRateio {
    bool semBase = false;      // the base sum is 0: nothing is to change
    double somaBase = 0;
    double outros = 0;         // what the items not selected already carry
    double fator = 0;
    QVector<double> partes;            // per selected item
    QVector<QVector<double>> valores;  // per selected item, the ajustes' new values
};

// The three passes: base sum over the selected items; what every other item
// of the DU-E carries; then each selected item's share = R(base x (total -
// others) / base sum) and its values adjusted by it. Pure: items in, new
// values out.
ResultadoRateio calcularRateio(const Rateio &r, double totalCapa, const QVector<ItemRateio> &selecionados,
                               const QVector<double> &partesOutros);

// Runs the entry over the selected items of the current DU-E: "others" are
// every item not selected, whatever the item filter. With no base it says
// "Não há base para o rateio nos itens selecionados." and changes nothing;
// a money entry whose column already holds a share on a selected item asks
// first (No preselected). All items are written in one transaction. True
// when the items changed.
bool ratear(ContextoItensDue &c, const Rateio &r, const SelecaoItens &selecao);

inline const QString kSemBaseRateio = QStringLiteral("Não há base para o rateio nos itens selecionados.");

} // namespace vestra::due
