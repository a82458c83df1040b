#include "app/core/NumeroLote.h"

#include "platform/db/Database.h"

#include <stdexcept>

namespace vestra {

qint64 tomarNumeroLote(db::Connection &c)
{
    // Another workstation taking a number at the same moment makes the engine
    // refuse the second update when the first commits: that one tries again
    // and gets the next number.
    for (int tentativa = 1;; ++tentativa) {
        try {
            db::Transaction t(c);
            db::Statement s(t, QStringLiteral("update CONFIGURACOES set LOTE_ID = coalesce(LOTE_ID, 0) + 1 where "
                                              "NR_SERIE = (select min(NR_SERIE) from CONFIGURACOES) returning LOTE_ID"));
            s.execute(); // a singleton: the value comes with the execution
            if (s.rowsAffected() != 1 || s.value(0).isNull())
                throw std::runtime_error("CONFIGURACOES has no row: the lot number cannot be taken");
            const qint64 n = s.value(0).toLongLong();
            t.commit();
            return n;
        } catch (const db::DbError &e) {
            if (tentativa >= 100 || !(e.isUpdateConflict() || e.isLockTimeout()))
                throw;
        }
    }
}

} // namespace vestra
