#pragma once

// "Refazer Atributos nos itens": adds to DU-E items the attributes that the
// NCM attribute list holds for their NCM.

#include "due/core/ControladorDue.h"

#include <QList>

namespace vestra {

class TDM;
class Prompts;
} // namespace vestra

namespace vestra::due {

// For each of the item view's visible rows `itens` (every item when empty):
// an NCM with one attribute row gets it; with several, the first item of
// that NCM asks through `pesquisar` (and, for a row without a value, an
// input box "Atributo NCM") and the answer serves every later item of the
// NCM within this command. Attribute rows the item holds are kept, and a row
// with the same COD_ATT and ATRIBUTO as one of them is not added again.
// The attribute list's filter is cleared at the end; the item view is left
// on the row it was on. Returns the attribute rows added.
int refazerAtributos(TDM &dm, Prompts &prompts, const Pesquisador &pesquisar, const QList<int> &itens = {});

} // namespace vestra::due
