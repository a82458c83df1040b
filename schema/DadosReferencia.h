#pragma once

// The public reference data shipped with the program (NCM, statistical
// units, countries, Receita Federal units, transport modes, states,
// currencies, sale conditions and the DU-E code lists), written into the code
// tables of a newly created database.

#include "platform/db/Database.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace vestra::schema {

// Writes the reference data into the (empty) code tables in one transaction
// with one prepared insert per table. Returns the rows written per table.
// Throws db::DbError when the database refuses a row; nothing is then kept.
QMap<QString, int> carregarDadosReferencia(db::Connection &conexao);

// The description of an NCM from the texts of its levels, the heading first
// and its own last ("-- Outros" and the like): its own text, preceded by its
// parents' while the text says too little on its own ("Outros", or short).
// At most 100 characters: the most general parts give way first.
QString descricaoNcm(const QStringList &niveis);

} // namespace vestra::schema
