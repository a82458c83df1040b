#pragma once

// The lot counter CONFIGURACOES.LOTE_ID, which the RE and the DE lot files
// advance together.

#include <QtGlobal>

namespace vestra {

namespace db {
class Connection;
}

// Increments CONFIGURACOES.LOTE_ID in one statement and transaction of its
// own and returns the new value (two workstations never share one).
qint64 tomarNumeroLote(db::Connection &c);

} // namespace vestra
