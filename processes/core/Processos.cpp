/*
 * Reads the process-number counter from CONFIGURACOES and computes its next four-digit sequence.
 * Advancing it updates the counter only if the stored sequence is still the one that was read.
 * Other helpers check whether a reference is used by another process, count a process's DU-Es, and
 * build the request for the process search.
 */
#include "processes/core/Processos.h"

namespace vestra {

ContadorProcesso lerContador(db::Connection &conexao)
{
    ContadorProcesso c;
    db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
    // The row with the lowest NR_SERIE is read. With no row, the ContadorProcesso keeps its
    // defaults.
    db::Statement st(tx, QStringLiteral("select first 1 NR_SERIE, PROCESSO_MASCARA, PROCESSO_SEQUENCIA "
                                        "from CONFIGURACOES order by NR_SERIE"));
    st.execute();
    if (st.fetch()) {
        c.nrSerie = st.value(0);
        c.mascara = st.value(1).toString();
        c.sequencia = st.value(2).toString();
    }
    tx.commit();
    return c;
}

std::optional<QString> proximaSequencia(const QString &sequencia)
{
    const int atual = sequencia.trimmed().toInt(); // empty or not a number counts as 0
    // For example, "0041" gives "0042", while "9999" gives nothing because the sequence is used
    // up.
    if (atual >= 9999)
        return std::nullopt;
    return QStringLiteral("%1").arg(atual + 1, 4, 10, QLatin1Char('0'));
}

void avancarContador(db::Transaction &tx, const QVariant &nrSerie, const QString &lida, const QString &nova)
{
    db::Statement st(tx, QStringLiteral("update CONFIGURACOES set PROCESSO_SEQUENCIA = ? "
                                        "where NR_SERIE = ? and coalesce(PROCESSO_SEQUENCIA, '') = ?"));
    st.bindAll({nova, nrSerie, lida});
    st.execute();
    if (st.rowsAffected() == 0)
        throw ContadorAlterado();
}

bool referenciaEmUso(db::Connection &conexao, const QString &referencia, const QVariant &codProcesso)
{
    return conexao
               .queryValue(QStringLiteral("select count(*) from PROCESSO where REFERENCIA = ? "
                                          "and COD_PROCESSO is distinct from ?"),
                           {referencia, codProcesso.isNull() ? QVariant(QMetaType(QMetaType::Int)) : codProcesso})
               .toInt()
           > 0;
}

int contarDUE(db::Connection &conexao, int codProcesso)
{
    return conexao.queryValue(QStringLiteral("select count(*) from PROCESSO_DUE where COD_PROCESSO = ?"), {codProcesso})
        .toInt();
}

PedidoPesquisa pesquisaProcesso(const QString &ordem)
{
    // For example, "cod_processo desc" gives the source "processo order by cod_processo desc".
    return {QStringLiteral("processo order by ") + ordem, QStringLiteral("referencia, ref_cliente, cod_processo"), 2,
            QStringLiteral("referencia")};
}

} // namespace vestra
