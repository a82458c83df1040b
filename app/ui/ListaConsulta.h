#pragma once

// A drop-down list bound to a field of a cached view's current row that
// offers the rows of another view: it shows their `descricao` and stores
// their `chave` in the field (the unit of an NCM, the Receita unit of a
// recinto, ...).

#include <QString>

class QComboBox;

namespace vestra {

class Prompts;
namespace db {
class CachedView;
}

void ligarListaConsulta(QComboBox *lista, db::CachedView &visao, const QString &campo, db::CachedView &fonte,
                        const QString &chave, const QString &descricao, Prompts &prompts);

} // namespace vestra
