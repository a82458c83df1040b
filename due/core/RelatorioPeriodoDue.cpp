/*
 * Reads DU-Es that are registered, or not registered, within a period, optionally with their
 * items, and turns them into semicolon-separated report lines. condicoes and parametros build one
 * WHERE clause and its values. Both the DU-E query and the item query use them, so both select the
 * same DU-Es. lerItens attaches item rows to the DU-Es already read, matching them by process and
 * DU-E code. gerarRelatorioPeriodoDue reads the DU-Es, asks whether the report should be detailed,
 * and reads items only in that case. It then builds the lines under a progress window and hands
 * the header and lines to salvarCsvPeriodo.
 */
#include "due/core/RelatorioPeriodoDue.h"

#include <QHash>

#include <stdexcept>

namespace vestra::due {

namespace {

// The conditions on PROCESSO_DUE d shared by both statements; the option's
// code (when it has one) is the first parameter, then the period.
QString condicoes(const FiltroPeriodoDue &f)
{
    // registrado picks between DU-Es with a registration number and DU-Es without one.
    QString w = f.registrado ? QStringLiteral("d.REG_DUE is not null") : QStringLiteral("d.REG_DUE is null");
    switch (f.opcao) {
    case OpcaoPeriodo::Exportador:
        w += QStringLiteral(" and d.DECLARANTE = ?");
        break;
    case OpcaoPeriodo::Processo:
        w += QStringLiteral(" and d.COD_PROCESSO = ?");
        break;
    case OpcaoPeriodo::Todos:
        break;
    }
    // The end date counts to its last instant: before the next day's midnight.
    return w + QStringLiteral(" and d.REG_DATA >= ? and d.REG_DATA < ?");
}

QVariantList parametros(const FiltroPeriodoDue &f)
{
    QVariantList p;
    // The code is dereferenced here; exigirFiltroCompleto has already required it for the two
    // options that use it.
    if (f.opcao != OpcaoPeriodo::Todos)
        p << *f.codigo;
    // Example: inicio D and fim E become >= D 00:00 and < (E + 1 day) 00:00, so rows registered at
    // any time on day E are included.
    p << QDateTime(f.inicio, QTime(0, 0)) << QDateTime(f.fim.addDays(1), QTime(0, 0));
    return p;
}

QString ordem(OrdemPeriodo o)
{
    // Each order ends with process and DU-E code, so ties keep a fixed order; DataRegistro falls
    // through to the registration-date order after the switch.
    switch (o) {
    case OrdemPeriodo::Processo:
        return QStringLiteral("p.REFERENCIA, d.COD_PROCESSO, d.COD_DUE");
    case OrdemPeriodo::NumeroDue:
        return QStringLiteral("d.REG_DUE, d.COD_PROCESSO, d.COD_DUE");
    case OrdemPeriodo::DataRegistro:
        break;
    }
    return QStringLiteral("d.REG_DATA, d.COD_PROCESSO, d.COD_DUE");
}

// Columns 0 to 25 are read by position in lerDuesPeriodo, so adding or moving a column means
// moving the reads there too. The last column counts the DU-E's items whether or not the items are
// read.
const QString kSelecaoDues = QStringLiteral(
    "select d.COD_PROCESSO, d.COD_DUE, p.REFERENCIA, p.REF_CLIENTE, "
    "e.CODIGO_EXPORTADOR, e.NOME, e.CNPJ, i.CODIGO_IMPORTADOR, i.NOME, "
    "d.REG_DUE, d.REG_RUC, d.REG_CHAVE_ACESSO, d.REG_DATA, a.SITUACAO_DUE, a.CANAL, "
    "d.UNIDADE_DESPACHO, d.UNIDADE_DESPACHO_RECINTO, d.UNIDADE_EMBARQUE, d.UNIDADE_EMBARQUE_RECINTO, d.MOEDA, "
    "d.TOTAL_LE, d.TOTAL_FRETE, d.TOTAL_SEGURO, d.TOTAL_CV, d.TOTAL_PESO, "
    "(select count(*) from PROCESSO_DUE_ITEM t where t.COD_PROCESSO = d.COD_PROCESSO "
    "and t.COD_PROCESSO_DUE = d.COD_DUE) "
    "from PROCESSO_DUE d "
    "left join PROCESSO p on p.COD_PROCESSO = d.COD_PROCESSO "
    "left join EXPORTADOR e on e.CODIGO_EXPORTADOR = d.DECLARANTE "
    "left join IMPORTADOR i on i.CODIGO_IMPORTADOR = d.IMPORTADOR "
    // The latest follow-up: the current situation and channel.
    "left join PROCESSO_DUE_ACOMPANHAMENTO a on a.PROCESSO = d.COD_PROCESSO and a.DUE = d.COD_DUE "
    "and a.COD_ACOMPANHAMENTO = (select max(m.COD_ACOMPANHAMENTO) from PROCESSO_DUE_ACOMPANHAMENTO m "
    "where m.PROCESSO = d.COD_PROCESSO and m.DUE = d.COD_DUE) "
    "where %1 order by %2");

// Filtered through PROCESSO_DUE d with the same conditions and parameters, so it returns the items
// of the DU-Es the first query selects. The ordering appends each DU-E's items by COD_DUE_ITEM,
// and columns from index 2 on are copied by position into ItemPeriodoDue.
const QString kSelecaoItens = QStringLiteral(
    "select t.COD_PROCESSO, t.COD_PROCESSO_DUE, "
    "t.CHAVE_NFE, t.PRODUTO, t.NFE_DESCRICAO, t.DESCRICAO_COMPLEMENTAR, t.NFE_NCM, t.CFOP, t.NCM_UNIDADE_MEDIDA, "
    "t.QUANTIDADE_ME, t.ME_COMERCIALIZACAO, t.QUANTIDADE_MC, t.VALOR_CV, t.VALOR_LE, t.VALOR_REAL, t.PESO_LIQUIDO, "
    "t.ENQUADRAMENTO_1, t.ENQUADRAMENTO_2, t.ENQUADRAMENTO_3, t.ENQUADRAMENTO_4, t.PRIORIDADE_CARGA, "
    "t.CONDICAO_VENDA, t.COMISSAO_AGENTE_PERCENTUAL, t.COMISSAO_AGENTE_VALOR, t.TIPO_DECLARACAO, t.PAIS_DESTINO "
    "from PROCESSO_DUE_ITEM t "
    "join PROCESSO_DUE d on d.COD_PROCESSO = t.COD_PROCESSO and d.COD_DUE = t.COD_PROCESSO_DUE "
    "where %1 order by t.COD_PROCESSO, t.COD_PROCESSO_DUE, t.COD_DUE_ITEM");

quint64 chave(int codProcesso, int codDue)
{
    // Packs both codes into one 64-bit key, process in the high 32 bits and DU-E in the low 32:
    // process 3 and DU-E 7 give 0x0000000300000007. The cast through quint32 keeps negative codes
    // distinct too.
    return (quint64(quint32(codProcesso)) << 32) | quint32(codDue);
}

std::optional<PartePeriodo> parte(const db::Statement &st, int codigo)
{
    // Reads the code at `codigo` and takes the next two columns as name and CNPJ; returns nullopt
    // when the code value is not valid.
    if (!st.value(codigo).isValid())
        return std::nullopt;
    return PartePeriodo{st.value(codigo + 1), st.value(codigo + 2)};
}

const QString kApostrofo = QStringLiteral("\"'\"");

// A missing party is written as the fixed text kApostrofo in both its name column and its CNPJ
// column.
QString nomeParte(const std::optional<PartePeriodo> &p) { return p ? valorCsv(p->nome) : kApostrofo; }
QString cnpjParte(const std::optional<PartePeriodo> &p) { return p ? valorCsv(p->cnpj) : kApostrofo; }

void lerItens(db::Transaction &tx, const QString &onde, const QVariantList &valores, QList<DuePeriodo> &dues)
{
    // With no DU-Es the item query is not run.
    if (dues.isEmpty())
        return;
    QHash<quint64, qsizetype> posicao;
    posicao.reserve(dues.size());
    for (qsizetype i = 0; i < dues.size(); ++i)
        posicao.insert(chave(dues[i].codProcesso, dues[i].codDue), i);
    db::Statement st(tx, kSelecaoItens.arg(onde));
    st.bindAll(valores);
    st.execute();
    while (st.fetch()) {
        const auto it = posicao.constFind(chave(st.value(0).toInt(), st.value(1).toInt()));
        if (it == posicao.constEnd())
            continue; // a DU-E that entered the period after the DU-Es were read
        ItemPeriodoDue item;
        // Columns 0 and 1 are the keys; the remaining columns fill the item's slots in order.
        for (int c = 0; c < kColunasItemPeriodo; ++c)
            item[size_t(c)] = st.value(c + 2);
        dues[*it].itens.append(std::move(item));
    }
}

void exigirFiltroCompleto(const FiltroPeriodoDue &filtro)
{
    // Turns an incomplete filter into std::invalid_argument. That covers a missing code, which
    // validarFiltro reports, and an invalid start or end date, which validarFiltro does not check.
    if (validarFiltro(filtro) || !filtro.inicio.isValid() || !filtro.fim.isValid())
        throw std::invalid_argument("Filtro do relatório de DU-E incompleto");
}

} // namespace

// Checks only the code that the chosen option needs; nullopt means the filter may be used.
std::optional<QString> validarFiltro(const FiltroPeriodoDue &filtro)
{
    if (filtro.opcao == OpcaoPeriodo::Exportador && !filtro.codigo)
        return QStringLiteral("Selecione o cliente/exportador.");
    if (filtro.opcao == OpcaoPeriodo::Processo && !filtro.codigo)
        return QStringLiteral("Selecione o processo.");
    return std::nullopt;
}

QList<DuePeriodo> lerDuesPeriodo(db::Connection &conexao, const FiltroPeriodoDue &filtro, bool comItens)
{
    exigirFiltroCompleto(filtro);
    const QString onde = condicoes(filtro);
    const QVariantList valores = parametros(filtro);

    QList<DuePeriodo> dues;
    // One read-only transaction holds both queries when comItens is set.
    db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
    {
        // The DU-E statement ends with this block, before the item statement opens in the same
        // transaction.
        db::Statement st(tx, kSelecaoDues.arg(onde, ordem(filtro.ordem)));
        st.bindAll(valores);
        st.execute();
        while (st.fetch()) {
            DuePeriodo d;
            d.codProcesso = st.value(0).toInt();
            d.codDue = st.value(1).toInt();
            d.referencia = st.value(2);
            d.refCliente = st.value(3);
            d.exportador = parte(st, 4);
            d.importador = parte(st, 7);
            d.regDue = st.value(9);
            d.regRuc = st.value(10);
            d.regChaveAcesso = st.value(11);
            d.regData = st.value(12);
            d.situacao = st.value(13);
            d.canal = st.value(14);
            d.unidadeDespacho = st.value(15);
            d.recintoDespacho = st.value(16);
            d.unidadeEmbarque = st.value(17);
            d.recintoEmbarque = st.value(18);
            d.moeda = st.value(19);
            d.totalLe = st.value(20);
            d.totalFrete = st.value(21);
            d.totalSeguro = st.value(22);
            d.totalCv = st.value(23);
            d.totalPeso = st.value(24);
            d.quantidadeItens = st.value(25).toInt();
            dues.append(std::move(d));
        }
    }
    if (comItens)
        lerItens(tx, onde, valores, dues);
    tx.commit();
    return dues;
}

void lerItensPeriodo(db::Connection &conexao, const FiltroPeriodoDue &filtro, QList<DuePeriodo> &dues)
{
    exigirFiltroCompleto(filtro);
    db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
    // Runs in a transaction of its own; DU-Es that enter the period after the first read are
    // skipped by lerItens. The item lists in `dues` are appended to, not replaced.
    lerItens(tx, condicoes(filtro), parametros(filtro), dues);
    tx.commit();
}

QString cabecalhoResumo()
{
    // Twenty columns, in the order linhaResumo writes them; the last one, ITEM, holds the item
    // count.
    return QStringLiteral("PROCESSO;CLIENTE;CNPJ;REF CLIENTE;NUM DUE;NUM RUC;DATA DUE;SITUAÇÃO DUE;CANAL;URF DESPACHO;"
                          "RECINTO DESPACHO;URF EMBARQUE;RECINTO EMBARQUE;MOEDA;TOTAL LE;TOTAL FRETE;TOTAL SEGURO;"
                          "TOTAL CV;TOTAL PESO LIQ.;ITEM");
}

QString cabecalhoDetalhado()
{
    // Twelve DU-E columns followed by the item columns in the order of kSelecaoItens from its
    // third column; linhasDetalhadas writes them in that same order.
    return QStringLiteral("PROCESSO;REF CLIENTE;CLIENTE(EXP);CNPJ(EXP);IMPORTADOR;NUM DUE;NUM RUC;PROTOCOLO;DATA DUE;"
                          "SITUAÇÃO DUE;CANAL;MOEDA;")
           + QStringLiteral("CHAVE_NFE;PRODUTO;NFE DESCRIÇÃO; DESCRIÇÃO COMPLEMENTAR;NFE_NCM;CFOP;NCM_UNIDADE_MEDIDA;")
           + QStringLiteral("QUANTIDADE_ME;ME_COMERCIALIZACAO;QUANTIDADE_MC;VALOR_CV;VALOR_LE;VALOR REAL;PESO LÍQUIDO;")
           + QStringLiteral("ENQUADRAMENTO 1; ENQUADRAMENTO 2;ENQUADRAMENTO 3;ENQUADRAMENTO 4;PRIORIDADE CARGA;"
                            "CONDICAO VENDA;")
           + QStringLiteral("COMSISAO AGENTE PERCENTUAL; COMISSAO AGENTE VALOR; TIPO DECLARACAO;PAIS DESTINO");
}

QString linhaResumo(const DuePeriodo &d)
{
    const QStringList campos{
        valorCsv(d.referencia),      nomeParte(d.exportador),    cnpjParte(d.exportador), valorCsv(d.refCliente),
        valorCsv(d.regDue),          valorCsv(d.regRuc),         valorCsv(d.regData),     valorCsv(d.situacao),
        valorCsv(d.canal),           valorCsv(d.unidadeDespacho), valorCsv(d.recintoDespacho),
        valorCsv(d.unidadeEmbarque), valorCsv(d.recintoEmbarque), valorCsv(d.moeda),      valorCsv(d.totalLe),
        valorCsv(d.totalFrete),      valorCsv(d.totalSeguro),    valorCsv(d.totalCv),     valorCsv(d.totalPeso),
        valorCsv(d.quantidadeItens),
    };
    return campos.join(QLatin1Char(';'));
}

QStringList linhasDetalhadas(const DuePeriodo &d)
{
    QStringList linhas;
    // A DU-E without items contributes no line to the detailed report.
    if (d.itens.isEmpty())
        return linhas;
    // The twelve DU-E fields are joined once and repeated at the start of each item line.
    const QString inicio = QStringList{
        valorCsv(d.referencia), valorCsv(d.refCliente), nomeParte(d.exportador), cnpjParte(d.exportador),
        nomeParte(d.importador), valorCsv(d.regDue), valorCsv(d.regRuc), valorCsv(d.regChaveAcesso),
        valorCsv(d.regData), valorCsv(d.situacao), valorCsv(d.canal), valorCsv(d.moeda),
    }.join(QLatin1Char(';'));
    linhas.reserve(d.itens.size());
    for (const ItemPeriodoDue &item : d.itens) {
        QString linha = inicio;
        linha.reserve(inicio.size() + 400);
        // Between apostrophes, so that spreadsheets keep all 44 digits of the key.
        linha += QLatin1Char(';') + valorCsv(QString(QLatin1Char('\'') + item[0].toString() + QLatin1Char('\'')));
        for (int c = 1; c < kColunasItemPeriodo; ++c)
            linha += QLatin1Char(';') + valorCsv(item[size_t(c)]);
        linhas.append(std::move(linha));
    }
    return linhas;
}

// Progress advances once per DU-E in both modes. In the summary, the user's cancel is checked
// after each DU-E and returns nullopt, discarding the lines.
std::optional<QStringList> montarLinhas(const QList<DuePeriodo> &dues, bool detalhado, Progresso &progresso)
{
    QStringList linhas;
    linhas.reserve(dues.size());
    for (const DuePeriodo &d : dues) {
        if (detalhado) {
            linhas += linhasDetalhadas(d);
            progresso.avancar();
        } else {
            linhas.append(linhaResumo(d));
            progresso.avancar();
            if (progresso.cancelado())
                return std::nullopt;
        }
    }
    return linhas;
}

std::optional<QString> gerarRelatorioPeriodoDue(db::Connection &conexao, Prompts &prompts, const Clock &relogio,
                                                const FiltroPeriodoDue &filtro, const QString &pastaInicial)
{
    // The number of DU-Es first: with none there is nothing to ask.
    QList<DuePeriodo> dues = lerDuesPeriodo(conexao, filtro, false);
    if (dues.isEmpty())
        return std::nullopt;
    // Yes is the default button; any other answer gives the summary.
    const bool detalhado = prompts.mensagem(Icone::Pergunta, QStringLiteral("Salvando arquivo"),
                                            QStringLiteral("Deseja que o relatório seja detalhado?"),
                                            BotaoSim | BotaoNao, BotaoSim)
                           == BotaoSim;
    // Items are read in a second transaction, and only for the detailed report.
    if (detalhado)
        lerItensPeriodo(conexao, filtro, dues);

    std::optional<QStringList> linhas;
    {
        // The progress window counts DU-Es, not lines, and is closed inside this block before the
        // file is saved.
        const std::unique_ptr<Progresso> progresso =
            prompts.progresso(QStringLiteral("Gerando arquivo..."), int(dues.size()), 3000);
        linhas = montarLinhas(dues, detalhado, *progresso);
        progresso->fechar();
    }
    // A cancelled build saves nothing.
    if (!linhas)
        return std::nullopt;

    // Returns whatever salvarCsvPeriodo returns for the joined header and lines.
    return salvarCsvPeriodo(prompts, relogio, pastaInicial,
                            conteudoCsv(detalhado ? cabecalhoDetalhado() : cabecalhoResumo(), *linhas));
}

} // namespace vestra::due
