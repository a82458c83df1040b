#pragma once

// A cover template's header goes into a cover by position: the template's
// columns from its fourth (REFERENCIA) to its third from last (OBS_EXP),
// each into the cover column of the same name. The template's own key,
// client, exporter and stamps stay behind.

#include <QStringList>

namespace vestra::db {
class CachedView;
}

namespace vestra::re {

// The columns a template gives a cover, in the template's order; those the
// cover view works out itself (its balance and commission value) are left
// out, since nothing writes them.
QStringList colunasDoPadrao();

// Copies the current template row of `padrao` into the current row of
// `capa`, which must be edited or inserted.
void copiarPadrao(const db::CachedView &padrao, db::CachedView &capa);

} // namespace vestra::re
