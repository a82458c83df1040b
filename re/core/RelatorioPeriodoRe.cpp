/*
 * Builds the period RE report from one select over the covers, left-joined to their process, with
 * correlated subqueries counting each cover's additions and items. The where and order-by texts
 * come only from program constants, while the user's choices go in as bound parameters. condicoes
 * and parametros must stay in step: each "?" that condicoes writes has one value that parametros
 * appends at the same position. gerarRelatorioPeriodoRe reads the covers, turns them into
 * semicolon lines under a progress window, and hands the header and lines to the shared CSV saver.
 */
#include "re/core/RelatorioPeriodoRe.h"

#include "app/core/TDM.h"

namespace vestra::re {

namespace {

// Every piece is a program constant; the user's choices are parameters.
const QString kSelecao = QStringLiteral(
    "select p.REFERENCIA, p.REF_CLIENTE, c.EXP_EXPORTADOR, c.EXP_CNPJ, c.NUM_RE, c.DATA_REGISTRO, c.DESPACHO_COD, "
    "(select count(*) from PROCESSO_CAPA_ADICAO a where a.COD_PROCESSO = c.COD_PROCESSO and a.COD_CAPA = c.COD_CAPA), "
    "(select count(*) from PROCESSO_CAPA_ITEM i where i.COD_PROCESSO = c.COD_PROCESSO and i.COD_CAPA = c.COD_CAPA) "
    "from PROCESSO_CAPA c left join PROCESSO p on p.COD_PROCESSO = c.COD_PROCESSO "
    "where %1 order by %2");

QString condicoes(const FiltroPeriodoRe &f)
{
    // registrado chooses covers with or without an RE number; this clause has no placeholder, so
    // parametros adds nothing for it.
    QString w = f.registrado ? QStringLiteral("c.NUM_RE is not null") : QStringLiteral("c.NUM_RE is null");
    switch (f.opcao) {
    case OpcaoPeriodoRe::Clientes:
        w += QStringLiteral(" and c.EXP_EXPORTADOR = ?");
        break;
    case OpcaoPeriodoRe::Processos:
        w += QStringLiteral(" and c.COD_PROCESSO = ?");
        break;
    case OpcaoPeriodoRe::Todos:
        break;
    }
    // The date range includes both ends, and its two placeholders always come last, matching the
    // last two values that parametros appends.
    return w + QStringLiteral(" and c.DATA_REGISTRO >= ? and c.DATA_REGISTRO <= ?");
}

QVariantList parametros(const FiltroPeriodoRe &f)
{
    QVariantList p;
    if (f.opcao == OpcaoPeriodoRe::Clientes) {
        p << f.cliente;
    } else if (f.opcao == OpcaoPeriodoRe::Processos) {
        // No process chosen (or not a key): a null that matches no cover.
        bool ok = false;
        // Surrounding spaces are dropped before converting, so " 42 " binds 42, while "" or "abc"
        // leave ok false.
        const int codigo = f.processo.trimmed().toInt(&ok);
        p << (ok ? QVariant(codigo) : QVariant());
    }
    p << f.inicio << f.fim;
    return p;
}

QString ordem(OrdemPeriodoRe o)
{
    switch (o) {
    case OrdemPeriodoRe::Processo:
        // Every ordering ends with COD_PROCESSO, COD_CAPA, so covers that tie on the first key
        // still come out in a fixed order.
        return QStringLiteral("p.REFERENCIA, c.COD_PROCESSO, c.COD_CAPA");
    case OrdemPeriodoRe::NumeroRe:
        return QStringLiteral("c.NUM_RE, c.COD_PROCESSO, c.COD_CAPA");
    case OrdemPeriodoRe::DataCrescente:
        break;
    }
    // DataCrescente breaks out of the switch and lands here, ordering by registration date.
    return QStringLiteral("c.DATA_REGISTRO, c.COD_PROCESSO, c.COD_CAPA");
}

} // namespace

EscolhaPeriodoRe &escolhaPeriodoRe(TDM &dm)
{
    return dm.parte<EscolhaPeriodoRe>();
}

QList<CapaPeriodoRe> lerCapasPeriodo(db::Connection &conexao, const FiltroPeriodoRe &filtro)
{
    QList<CapaPeriodoRe> capas;
    // The read runs in a read-only transaction, and the inner block destroys the statement before
    // commit is called.
    db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
    {
        // %1 receives the where clause and %2 the order by; user text never reaches arg, only the
        // bound parameters.
        db::Statement st(tx, kSelecao.arg(condicoes(filtro), ordem(filtro.ordem)));
        st.bindAll(parametros(filtro));
        st.execute();
        // Columns are read by position: 0 to 6 follow the select list, and 7 and 8 are the
        // addition and item counts.
        while (st.fetch()) {
            CapaPeriodoRe c;
            c.referencia = st.value(0);
            c.refCliente = st.value(1);
            c.exportador = st.value(2);
            c.cnpj = st.value(3);
            c.numRe = st.value(4);
            c.dataRegistro = st.value(5);
            c.despacho = st.value(6);
            c.adicoes = st.value(7).toInt();
            c.itens = st.value(8).toInt();
            capas.append(std::move(c));
        }
    }
    tx.commit();
    return capas;
}

QString cabecalhoPeriodoRe()
{
    return QStringLiteral("PROCESSO;CLIENTE;CNPJ;REF CLIENTE;NUM RE;DATA RE;ADICAO;ITEM;URF DESPACHO");
}

QString linhaPeriodoRe(const CapaPeriodoRe &c)
{
    // The field order differs from the struct's: exporter and CNPJ come before the client
    // reference, matching the header's columns.
    const QString campos[] = {valorCsv(c.referencia), valorCsv(c.exportador), valorCsv(c.cnpj),
                              valorCsv(c.refCliente), valorCsv(c.numRe),      valorCsv(c.dataRegistro),
                              valorCsv(c.adicoes),    valorCsv(c.itens),      valorCsv(c.despacho)};
    QString linha;
    linha.reserve(160);
    for (const QString &campo : campos) {
        // The separator goes before every field but the first, so nine fields give eight
        // semicolons and no trailing one.
        if (!linha.isEmpty())
            linha += QLatin1Char(';');
        linha += campo;
    }
    return linha;
}

std::optional<QStringList> montarLinhasPeriodoRe(const QList<CapaPeriodoRe> &capas, Progresso &progresso)
{
    QStringList linhas;
    linhas.reserve(capas.size());
    for (const CapaPeriodoRe &c : capas) {
        linhas.append(linhaPeriodoRe(c));
        // The step is counted before the cancel check, so a cancel seen on the last cover still
        // discards the whole result.
        progresso.avancar();
        if (progresso.cancelado())
            return std::nullopt;
    }
    return linhas;
}

std::optional<QString> gerarRelatorioPeriodoRe(db::Connection &conexao, Prompts &prompts, const Clock &relogio,
                                               const FiltroPeriodoRe &filtro, const QString &pastaInicial)
{
    const QList<CapaPeriodoRe> capas = lerCapasPeriodo(conexao, filtro);
    // With no covers the function returns before any progress window or save dialog opens.
    if (capas.isEmpty())
        return std::nullopt;
    std::optional<QStringList> linhas;
    {
        // The window gets one step per cover; the third argument goes to prompts.progresso as
        // given.
        const std::unique_ptr<Progresso> progresso =
            prompts.progresso(QStringLiteral("Gerando arquivo..."), int(capas.size()), 3000);
        linhas = montarLinhasPeriodoRe(capas, *progresso);
        // The window is closed inside the block whether the lines finished or were cancelled,
        // before the save dialog can appear.
        progresso->fechar();
    }
    if (!linhas)
        return std::nullopt;
    return salvarCsvPeriodo(prompts, relogio, pastaInicial, conteudoCsv(cabecalhoPeriodoRe(), *linhas));
}

} // namespace vestra::re
