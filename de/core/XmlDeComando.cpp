/*
 * Fills the shared batch runner's three steps for a DE. preparar reads and checks the process's
 * DE, montar builds the lot from that snapshot, and marcar records the lot number on the same DE.
 * The lambdas share the optional snapshot `r` by reference, so montar and marcar dereference it
 * only after preparar has set it and returned true.
 */
#include "de/core/XmlDeComando.h"

#include "app/core/ComandoLote.h"
#include "de/core/LoteDe.h"
#include "platform/db/Database.h"

#include <optional>

namespace vestra::de {

int gerarXmlDeComando(const QString &database, const QString &referencia, const QString &arquivo,
                      const QString &usuario, const QString &senha, QTextStream &erros)
{
    // Empty until preparar runs. It is then read by the other two steps.
    std::optional<RetratoDe> r;
    PassosComandoLote passos;
    passos.preparar = [&](db::Connection &c, int codProcesso, QTextStream &saida) {
        r = lerRetratoDe(c, codProcesso);
        if (!r) {
            saida << QStringLiteral("O processo não tem DE cadastrada.") << Qt::endl;
            return false;
        }
        const QStringList problemas = validarLoteDe(*r);
        // Each rule the DE breaks is written on its own line, after the kXmlNaoGerado heading.
        if (!problemas.isEmpty()) {
            saida << kXmlNaoGerado << Qt::endl;
            for (const QString &p : problemas)
                saida << p << Qt::endl;
            return false;
        }
        return true;
    };
    passos.montar = [&](qint64 lote) { return montarLoteDe(*r, lote); };
    passos.marcar = [&](db::Connection &c, qint64 lote) {
        // The number is bound as text. The lot tests read NUM_LOTE_INTERNO back as the string
        // "42".
        c.executeDirect(QStringLiteral("update PROCESSO_DDE set NUM_LOTE_INTERNO = ? where COD_PROCESSO = ? and COD_DDE = ?"),
                        {QString::number(lote), r->codProcesso, r->codDde});
    };
    return executarComandoLote(database, referencia, arquivo, usuario, senha, erros, passos);
}

} // namespace vestra::de
