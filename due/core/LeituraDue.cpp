/*
 * Reads one DU-E into a RetratoDue inside a read-only transaction. It runs one select for the
 * header, with the exporter, importer, their countries and the currency joined in, then one for
 * the items with their unit. After that it runs one select per sub-record table for the whole
 * DU-E, handing each row to its item through a map keyed by COD_DUE_ITEM. Consulta finds columns
 * by alias, so joined columns get prefixed aliases (EX_NOME, PIM_SIGLA) from colunasParte, and
 * lerParte reads them back with the same prefixes. The reference overload first finds the process
 * and its lowest COD_DUE in its own transaction, then reads that DU-E.
 */
#include "due/core/LeituraDue.h"

#include <QHash>

#include <unordered_map>

namespace vestra::due {

namespace {

// One select, its rows read by column alias.
class Consulta {
public:
    // Builds the name-to-index map once, right after execute and before any fetch. Lookups are
    // case-sensitive on the name each column reports. If two columns share a name, QHash::insert
    // keeps the last index.
    Consulta(db::Transaction &tx, const QString &sql, const QVariantList &parametros)
        : m_st(tx, sql)
    {
        m_st.bindAll(parametros);
        m_st.execute();
        for (int i = 0; i < m_st.columnCount(); ++i)
            m_colunas.insert(m_st.column(i).name, i);
    }

    bool proxima() { return m_st.fetch(); }

    // A name that is not in the select throws instead of reading as null. A misspelled alias
    // therefore fails the whole read and is never silently taken as an empty value.
    QVariant valor(const char *coluna) const
    {
        const auto it = m_colunas.constFind(QLatin1String(coluna));
        if (it == m_colunas.cend())
            throw std::logic_error(std::string("column not selected: ") + coluna);
        return m_st.value(*it);
    }
    QString texto(const char *coluna) const { return valor(coluna).toString(); }
    // A null or invalid column gives nullopt, so an empty database value stays distinct from 0. In
    // contrast, texto turns null into an empty string.
    std::optional<double> real(const char *coluna) const
    {
        const QVariant v = valor(coluna);
        return v.isValid() && !v.isNull() ? std::optional<double>(v.toDouble()) : std::nullopt;
    }
    std::optional<int> inteiro(const char *coluna) const
    {
        const QVariant v = valor(coluna);
        return v.isValid() && !v.isNull() ? std::optional<int>(v.toInt()) : std::nullopt;
    }
    // Used to tell whether a left join matched, by testing the joined table's key column.
    bool nulo(const char *coluna) const
    {
        const QVariant v = valor(coluna);
        return !v.isValid() || v.isNull();
    }

private:
    db::Statement m_st;
    QHash<QString, int> m_colunas;
};

// Exporter and importer columns of the header's select, prefixed.
QString colunasParte(const char *p, const char *pais)
{
    // The aliases must match the ones lerParte builds. colunasParte("EX", "PEX") gives "EX.NOME as
    // EX_NOME, …, PEX.CODIGO as PEX_CODIGO, PEX.SIGLA as PEX_SIGLA".
    return QStringLiteral("%1.NOME as %1_NOME, %1.CNPJ as %1_CNPJ, %1.CPF as %1_CPF, %1.ENDERECO as %1_ENDERECO, "
                          "%1.UF as %1_UF, %1.NOME_PAIS as %1_NOME_PAIS, %1.CONTATO as %1_CONTATO, "
                          "%1.EMAIL as %1_EMAIL, %1.DDD1 as %1_DDD1, %1.TELEFONE1 as %1_TELEFONE1, "
                          "%2.CODIGO as %2_CODIGO, %2.SIGLA as %2_SIGLA")
        .arg(QLatin1String(p), QLatin1String(pais));
}

ParteDue lerParte(const Consulta &q, const QByteArray &p, const QByteArray &pais)
{
    // Joins prefix and column with an underscore: ("IM", "CPF") becomes "IM_CPF", the alias
    // colunasParte gave it.
    auto c = [&](const QByteArray &prefixo, const char *coluna) { return QByteArray(prefixo + '_' + coluna); };
    ParteDue r;
    r.nome = q.texto(c(p, "NOME"));
    r.cnpj = q.texto(c(p, "CNPJ"));
    r.cpf = q.texto(c(p, "CPF"));
    r.endereco = q.texto(c(p, "ENDERECO"));
    r.uf = q.texto(c(p, "UF"));
    r.nomePais = q.texto(c(p, "NOME_PAIS"));
    r.contato = q.texto(c(p, "CONTATO"));
    r.email = q.texto(c(p, "EMAIL"));
    r.ddd1 = q.inteiro(c(p, "DDD1"));
    r.telefone1 = q.inteiro(c(p, "TELEFONE1"));
    // The country's sigla is read only when the country join found a row. Otherwise paisSigla
    // keeps its default.
    if (!q.nulo(c(pais, "CODIGO")))
        r.paisSigla = q.texto(c(pais, "SIGLA"));
    return r;
}

// Rows of one item sub-record table for the whole DU-E, handed to their items.
template <typename Ler>
void lerFilhos(db::Transaction &tx, const char *tabela, const char *chave, const QVariantList &parametros,
               const std::unordered_map<int, ItemDue *> &itens, Ler ler)
{
    // One statement serves every item of the DU-E. Rows come ordered by item and then by the
    // table's own key, so each item's list is appended in key order.
    Consulta q(tx,
               QStringLiteral("select * from %1 where COD_PROCESSO = ? and COD_PROCESSO_DUE = ? "
                              "order by COD_PROCESSO_DUE_ITEM, %2")
                   .arg(QLatin1String(tabela), QLatin1String(chave)),
               parametros);
    while (q.proxima()) {
        const auto it = itens.find(q.valor("COD_PROCESSO_DUE_ITEM").toInt());
        // A row whose COD_PROCESSO_DUE_ITEM matches no item read by the item select is skipped.
        if (it != itens.end())
            ler(q, *it->second);
    }
}

// Shared by the import and export document tables, which are read with the same column names.
DocumentoItem lerDocumento(const Consulta &q)
{
    return {q.texto("TIPO"), q.texto("NUMERO"), q.real("QUANTIDADE"), q.texto("ITEM"), q.texto("COMPROT")};
}

} // namespace

std::optional<RetratoDue> lerRetratoDue(db::Connection &conexao, int codProcesso, int codDue)
{
    db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
    const QVariantList chave{codProcesso, codDue};
    RetratoDue due;
    {
        // Every join is a left join, so the DU-E row comes back even without a currency, declarant
        // or importer. Their columns are then null.
        Consulta q(tx,
                   QStringLiteral("select d.*, m.SIMBOLO as MOEDA_SIMBOLO, EX.CODIGO_EXPORTADOR, %1, "
                                  "IM.CODIGO_IMPORTADOR, %2 "
                                  "from PROCESSO_DUE d "
                                  "left join TB_MOEDA m on m.CODIGO = d.MOEDA "
                                  "left join EXPORTADOR EX on EX.CODIGO_EXPORTADOR = d.DECLARANTE "
                                  "left join TB_PAISES PEX on PEX.CODIGO = EX.COD_PAIS "
                                  "left join IMPORTADOR IM on IM.CODIGO_IMPORTADOR = d.IMPORTADOR "
                                  "left join TB_PAISES PIM on PIM.CODIGO = IM.COD_PAIS "
                                  "where d.COD_PROCESSO = ? and d.COD_DUE = ?")
                       .arg(colunasParte("EX", "PEX"), colunasParte("IM", "PIM")),
                   chave);
        // With no header row, the function returns before any item or sub-record is read.
        if (!q.proxima())
            return std::nullopt;
        CapaDue &c = due.capa;
        c.tipoDocumentoFiscal = q.inteiro("TIPO_DOCUMENTO_FISCAL");
        c.regDue = q.texto("REG_DUE");
        c.regRuc = q.texto("REG_RUC");
        c.unidadeDespacho = q.texto("UNIDADE_DESPACHO");
        c.unidadeDespachoAlfandegado = q.texto("UNIDADE_DESPACHO_ALFANDEGADO");
        c.unidadeDespachoRecinto = q.texto("UNIDADE_DESPACHO_RECINTO");
        c.unidadeDespachoCnpj = q.texto("UNIDADE_DESPACHO_CNPJ");
        c.unidadeDespachoLatitude = q.texto("UNIDADE_DESPACHO_LATITUDE");
        c.unidadeDespachoLongitude = q.texto("UNIDADE_DESPACHO_LONGITUDE");
        c.unidadeDespachoEndereco = q.texto("UNIDADE_DESPACHO_ENDERECO");
        c.unidadeDespachoDomiciliar = q.texto("UNIDADE_DESPACHO_DOMICILIAR");
        c.unidadeEmbarque = q.texto("UNIDADE_EMBARQUE");
        c.unidadeEmbarqueRecinto = q.texto("UNIDADE_EMBARQUE_RECINTO");
        c.unidadeEmbarqueRefEndereco = q.texto("UNIDADE_EMBARQUE_REF_ENDERECO");
        c.motivo = q.texto("MOTIVO");
        c.formaExportacao = q.texto("FORMA_EXPORTACAO");
        c.situacaoEspecial = q.texto("SITUACAO_ESPECIAL");
        c.viaEspecialTransporte = q.texto("VIA_ESPECIAL_TRANSPORTE");
        c.observacoesGerais = q.texto("OBSERVACOES_GERAIS");
        c.moeda = q.inteiro("MOEDA");
        c.moedaSimbolo = q.texto("MOEDA_SIMBOLO");
        c.motivoDispensaNf = q.texto("MOTIVO_DISPENSA_NF");
        // The party is filled only when its join matched. Otherwise due.exportador or
        // due.importador keeps its default.
        if (!q.nulo("CODIGO_EXPORTADOR"))
            due.exportador = lerParte(q, "EX", "PEX");
        if (!q.nulo("CODIGO_IMPORTADOR"))
            due.importador = lerParte(q, "IM", "PIM");
    }

    {
        // Items are ordered by COD_DUE_ITEM, which is the order of due.itens and of the map built
        // below.
        Consulta q(tx,
                   QStringLiteral("select it.*, u.CODIGO as UNIDADE_CODIGO, u.DESCRICAO as UNIDADE_DESCRICAO "
                                  "from PROCESSO_DUE_ITEM it "
                                  "left join TB_UNIDADE_MEDIDA u on u.CODIGO = it.ME_COMERCIALIZACAO "
                                  "where it.COD_PROCESSO = ? and it.COD_PROCESSO_DUE = ? order by it.COD_DUE_ITEM"),
                   chave);
        while (q.proxima()) {
            ItemDue it;
            it.codDueItem = q.valor("COD_DUE_ITEM").toInt();
            it.valorLe = q.real("VALOR_LE");
            it.item = q.inteiro("ITEM");
            it.quantidadeMe = q.real("QUANTIDADE_ME");
            it.prioridadeCarga = q.texto("PRIORIDADE_CARGA");
            it.valorCv = q.real("VALOR_CV");
            it.chaveNfe = q.texto("CHAVE_NFE");
            it.descricaoComplementar = q.texto("DESCRICAO_COMPLEMENTAR");
            it.enquadramento = {q.texto("ENQUADRAMENTO_1"), q.texto("ENQUADRAMENTO_2"), q.texto("ENQUADRAMENTO_3"),
                                q.texto("ENQUADRAMENTO_4")};
            it.tipoDeclaracao = q.texto("TIPO_DECLARACAO");
            it.pesoLiquido = q.real("PESO_LIQUIDO");
            it.comissaoAgentePercentual = q.real("COMISSAO_AGENTE_PERCENTUAL");
            it.nfeNcm = q.texto("NFE_NCM");
            it.nfeDescricao = q.texto("NFE_DESCRICAO");
            it.paisDestino = q.texto("PAIS_DESTINO");
            it.condicaoVenda = q.texto("CONDICAO_VENDA");
            it.quantidadeMc = q.real("QUANTIDADE_MC");
            it.produto = q.texto("PRODUTO");
            it.justificativa = q.texto("JUSTIFICATIVA");
            // The unit's description is taken only when the join found the unit.
            if (!q.nulo("UNIDADE_CODIGO"))
                it.unidadeComercializacao = q.texto("UNIDADE_DESCRICAO");
            due.itens.push_back(std::move(it));
        }
    }

    // Pointers are taken only after the last item was pushed, so no later push_back can move the
    // items under them. due.itens must stay unchanged until the last lerFilhos returns.
    std::unordered_map<int, ItemDue *> itens;
    for (ItemDue &it : due.itens)
        itens.emplace(it.codDueItem, &it);
    lerFilhos(tx, "PROCESSO_DUE_ITEM_NF_REF", "COD_DUE_ITEM_NF_REF", chave, itens, [](const Consulta &q, ItemDue &it) {
        it.nfReferenciadas.push_back({q.inteiro("ITEM"), q.texto("CHAVE"), q.real("QTDE_MED_ESTATISTICA")});
    });
    lerFilhos(tx, "PROCESSO_DUE_ITEM_NF_COMPL", "COD_DUE_ITEM_NF_COMPL", chave, itens,
              [](const Consulta &q, ItemDue &it) { it.nfComplementares.push_back({q.inteiro("ITEM"), q.texto("CHAVE")}); });
    lerFilhos(tx, "PROCESSO_DUE_ITEM_DRAWBACK", "COD_DRAWBACK", chave, itens, [](const Consulta &q, ItemDue &it) {
        it.drawbacks.push_back({q.texto("TIPO"), q.texto("CNPJ"), q.texto("NCM"), q.texto("ATO_CONCESSORIO"),
                                q.texto("ITEM_ATO_CONCESSORIO"), q.real("QUANTIDADE"), q.real("VALOR_RE_COM_COBERTURA"),
                                q.real("VALOR_RE_SEM_COBERTURA")});
    });
    lerFilhos(tx, "PROCESSO_DUE_ITEM_LPCO", "COD_LPCO", chave, itens,
              [](const Consulta &q, ItemDue &it) { it.lpcos.push_back(q.texto("LPCO")); });
    lerFilhos(tx, "PROCESSO_DUE_ITEM_DOC_IMP", "COD_DOC_IMP", chave, itens,
              [](const Consulta &q, ItemDue &it) { it.documentosImportacao.push_back(lerDocumento(q)); });
    lerFilhos(tx, "PROCESSO_DUE_ITEM_DOC_EXP", "COD_DOC_EXP", chave, itens,
              [](const Consulta &q, ItemDue &it) { it.documentosExportacao.push_back(lerDocumento(q)); });
    lerFilhos(tx, "PROCESSO_DUE_ITEM_EXP_TEMP", "COD_EXP_TEMP", chave, itens, [](const Consulta &q, ItemDue &it) {
        it.exportacoesTemporarias.push_back({q.texto("DIAS"), q.texto("DOSSIE")});
    });
    lerFilhos(tx, "PROCESSO_DUE_ITEM_ATRIBUTO", "COD_ITEM_ATRIBUTO", chave, itens, [](const Consulta &q, ItemDue &it) {
        it.atributos.push_back({q.texto("COD_ATT"), q.texto("ATRIBUTO")});
    });
    // The snapshot is complete once the last sub-record table is read.
    tx.commit();
    return due;
}

// Matches the trimmed reference in any case. A row stored in exactly the typed case sorts first,
// then the lowest COD_PROCESSO wins. For example, with "abc" and "ABC" stored and "ABC" typed, the
// "ABC" process is taken.
RetratoDoProcesso lerRetratoDue(db::Connection &conexao, const QString &referencia)
{
    RetratoDoProcesso r;
    int codProcesso = 0;
    std::optional<int> codDue;
    {
        db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
        Consulta q(tx,
                   // In any case, as typed into the window; a reference stored
                   // in the very case typed goes first.
                   QStringLiteral("select p.COD_PROCESSO, (select min(d.COD_DUE) from PROCESSO_DUE d "
                                  "where d.COD_PROCESSO = p.COD_PROCESSO) as COD_DUE "
                                  "from PROCESSO p where upper(p.REFERENCIA) = upper(?) "
                                  "order by case when p.REFERENCIA = ? then 0 else 1 end, p.COD_PROCESSO"),
                   {referencia.trimmed(), referencia.trimmed()});
        // Only the first row counts. COD_DUE comes from min() over the process's DU-Es and is null
        // when it has none.
        if (q.proxima()) {
            r.processoEncontrado = true;
            codProcesso = q.valor("COD_PROCESSO").toInt();
            codDue = q.inteiro("COD_DUE");
        }
        // The lookup transaction ends here. The DU-E read below opens its own.
        tx.commit();
    }
    // A process without a DU-E returns processoEncontrado true with due empty. If the DU-E row is
    // gone by the second read, the inner call gives nullopt as well.
    if (codDue)
        r.due = lerRetratoDue(conexao, codProcesso, *codDue);
    return r;
}

} // namespace vestra::due
