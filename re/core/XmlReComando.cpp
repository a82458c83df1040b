/*
 * Runs the windowless RE lot export by filling three callbacks that executarComandoLote calls.
 * preparar reads the process's lot snapshot and checks the cover's totals against its additions,
 * montar builds the lot document for a lot number, and marcar records that number on the cover.
 * All three share r by reference, so montar and marcar rely on preparar having filled it first.
 */
#include "re/core/XmlReComando.h"

#include "app/core/ComandoLote.h"
#include "platform/db/Database.h"
#include "re/core/GeracaoLoteRe.h"
#include "re/core/LoteRe.h"

#include <optional>

namespace vestra::re {

int gerarXmlReComando(const QString &database, const QString &referencia, const QString &arquivo,
                      const QString &usuario, const QString &senha, bool alteracao, QTextStream &erros)
{
    // Filled by preparar and read by the later steps; as a local here it outlives the
    // executarComandoLote call that uses the lambdas.
    std::optional<RetratoLote> r;
    PassosComandoLote passos;
    passos.preparar = [&](db::Connection &c, int codProcesso, QTextStream &saida) {
        r = lerRetratoLote(c, codProcesso);
        // Returning false stops the run after the message is written to saida.
        if (!r) {
            saida << QStringLiteral("Não existe nenhuma capa de RE preenchida!") << Qt::endl;
            return false;
        }
        QVector<Linha> adicoes;
        for (const AdicaoLote &a : r->adicoes)
            adicoes << a.linha;
        if (!totaisConferem(r->capa, adicoes)) {
            saida << kDivergencia << Qt::endl;
            return false;
        }
        return true;
    };
    passos.montar = [&](qint64 lote) {
        // The lot goes as an amendment only when the flag was given and the cover's NUM_RE passes
        // podeSerAlteracao; otherwise it is an inclusion.
        const TipoArquivoLote tipo = alteracao && podeSerAlteracao(r->capa.value(QStringLiteral("NUM_RE")).toString())
                                         ? TipoArquivoLote::Alteracao
                                         : TipoArquivoLote::Inclusao;
        return montarLoteRe(*r, tipo, lote, lerEnderecosRe());
    };
    passos.marcar = [&](db::Connection &c, qint64 lote) {
        // The lot number is bound as its decimal text, together with the cover's two keys.
        c.executeDirect(QStringLiteral("update PROCESSO_CAPA set NUM_LOTE_INTERNO = ? where COD_PROCESSO = ? and COD_CAPA = ?"),
                        {QString::number(lote), r->codProcesso, r->codCapa});
    };
    return executarComandoLote(database, referencia, arquivo, usuario, senha, erros, passos);
}

} // namespace vestra::re
