/*
 * Builds the DUE tables of the catalogue: the declaration PROCESSO_DUE with its items, item cover
 * and follow-up, eight item sub-records, the event table, the template PADRAO_DUE and five code
 * tables. Helpers in the anonymous namespace wrap col from ColunasCatalogo.h. chave, calculado and
 * formatado each set one property, carimbos supplies the two stamp columns, and subRegistro and
 * listaCodigos build whole TabelaDef values for tables that share a shape. tabelasDue appends
 * every table to one list in a fixed order and returns it. Each nested entry in a parent names the
 * sql counterpart of a child view appended in the same call.
 */
#include "schema/CatalogoDue.h"

#include "schema/ColunasCatalogo.h"

namespace vestra::schema {

using db::FieldDef;
using db::FieldKind;
using db::FieldType;
using namespace Qt::StringLiterals;
using namespace colunas;

namespace {

// One-letter aliases of the field types used most; Date and Timestamp columns are written out in
// full.
constexpr auto I = FieldType::Integer;
constexpr auto T = FieldType::Text;
constexpr auto D = FieldType::Double;

// Display formats of values, weights and quantities, and of the exchange rate.
const QString kMoeda = u"###,###,###0.00"_s;
const QString kPeso = u"###,###,###0.00000"_s;
// Ten decimals; TAXA on PROCESSO_DUE is the only column given this format.
const QString kTaxa = u"###,###,###0.0000000000"_s;

// Integer key column of width 0 with col's fourth argument true. Every key column in this file
// goes through it except listaCodigos' CODIGO, which takes its type and width from the caller.
FieldDef chave(const char *name)
{
    return col(name, I, 0, true);
}

// Builds the column with col and then marks it Calculated, replacing whatever kind col set;
// DECLARANTE_CNPJ is its only use.
FieldDef calculado(const char *name, FieldType tipo, int tamanho)
{
    FieldDef f = col(name, tipo, tamanho);
    f.kind = FieldKind::Calculated;
    return f;
}

// Always a Double column, unlike the DE helper of the same name that takes a type; width stays at
// col's default, so every formatado column in this file is Double.
FieldDef formatado(const char *name, const QString &formato)
{
    FieldDef f = col(name, D);
    f.displayFormat = formato;
    return f;
}

// The CRIACAO and ALTERACAO pair, each of width 14. subRegistro appends it after a sub-record's
// own columns, while the other tables here list the same two columns by hand.
QVector<FieldDef> carimbos()
{
    return {col("CRIACAO", T, 14), col("ALTERACAO", T, 14)};
}

// An item sub-record: the item's key, its own key, its columns, the stamps.
TabelaDef subRegistro(const char *tabela, const char *visao, const char *chavePropria, QVector<FieldDef> colunas)
{
    // fromLatin1 reads the table, view and key names as Latin-1. The own key name is kept as a
    // QString for the key list, while chave receives the raw pointer.
    const QString propria = QString::fromLatin1(chavePropria);
    // The key list and the first four columns are built side by side in the same order:
    // COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, then the own key, so the two always
    // agree.
    TabelaDef t{QString::fromLatin1(tabela), QString::fromLatin1(visao),
                {u"COD_PROCESSO"_s, u"COD_PROCESSO_DUE"_s, u"COD_PROCESSO_DUE_ITEM"_s, propria},
                {chave("COD_PROCESSO"), chave("COD_PROCESSO_DUE"), chave("COD_PROCESSO_DUE_ITEM"), chave(chavePropria)}};
    // Own columns follow the four keys and the stamps come last. For LPCO that gives the four
    // keys, LPCO, CRIACAO and ALTERACAO: seven columns in all.
    t.colunas += colunas;
    t.colunas += carimbos();
    return t;
}

// A two-column code table keyed by CODIGO, whose type and width come from the caller and whose
// fourth col argument is true; DESCRICAO is text of width descricao. All three calls below pass
// Integer, width 0 and 150.
TabelaDef listaCodigos(const char *tabela, const char *visao, FieldType tipo, int tamanho, int descricao)
{
    return {QString::fromLatin1(tabela), QString::fromLatin1(visao), {u"CODIGO"_s},
            {col("CODIGO", tipo, tamanho, true), col("DESCRICAO", T, descricao)}};
}

} // namespace

QVector<TabelaDef> tabelasDue()
{
    QVector<TabelaDef> t;

    // Built once and placed in both PROCESSO_DUE and PADRAO_DUE, so its edit mask is the same in
    // both; the mask is set on the field rather than passed through col.
    FieldDef regDue = col("REG_DUE", T, 50);
    regDue.editMask = u"!99>ll999999999\\-9;0;_"_s;
    // A two-column key, then the data columns. DECLARANTE and MOEDA are the columns passed to the
    // lookups that follow them. The three nested entries point at the item, item cover and
    // follow-up tables appended below.
    t.append(TabelaDef{u"PROCESSO_DUE"_s, u"cdsProcesso_DUE"_s, {u"COD_PROCESSO"_s, u"COD_DUE"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_DUE"),
        col("DECLARANTE", I),
        // The declarant's number: its CNPJ followed by its CPF, so an exporter
        // registered by CPF has one too (calculated by the data module from
        // the two looked-up columns).
        calculado("DECLARANTE_CNPJ", T, 14),
        lookup("DECLARANTE_CNPJ_CADASTRO", T, 14, "DECLARANTE", "EXPORTADOR", "CODIGO_EXPORTADOR", "CNPJ"),
        lookup("DECLARANTE_CPF_CADASTRO", T, 11, "DECLARANTE", "EXPORTADOR", "CODIGO_EXPORTADOR", "CPF"),
        col("UNIDADE_DESPACHO", T, 7),
        col("UNIDADE_DESPACHO_ALFANDEGADO", T, 3),
        col("UNIDADE_DESPACHO_RECINTO", T, 7),
        col("UNIDADE_DESPACHO_CNPJ", T, 50),
        col("UNIDADE_DESPACHO_LATITUDE", T, 50),
        col("UNIDADE_DESPACHO_LONGITUDE", T, 50),
        col("UNIDADE_DESPACHO_ENDERECO", T, 500),
        col("UNIDADE_DESPACHO_DOMICILIAR", T, 3),
        col("UNIDADE_EMBARQUE", T, 7),
        col("UNIDADE_EMBARQUE_ALFANDEGADO", T, 3),
        col("UNIDADE_EMBARQUE_RECINTO", T, 7),
        col("UNIDADE_EMBARQUE_REF_ENDERECO", T, 500),
        col("VIA_ESPECIAL_TRANSPORTE", T, 4),
        col("OBSERVACOES_GERAIS", T, 1000),
        col("FORMA_EXPORTACAO", T, 4),
        col("MOEDA", I),
        lookup("MOEDA_DESC", T, 3, "MOEDA", "TB_MOEDA", "CODIGO", "SIMBOLO"),
        col("SITUACAO_ESPECIAL", T, 4),
        col("MOTIVO", T, 150),
        regDue,
        col("REG_RUC", T, 50),
        col("REG_DATA", FieldType::Timestamp),
        col("REG_CHAVE_ACESSO", T, 50),
        col("MOTIVO_DISPENSA_NF", T, 4),
        col("IMPORTADOR", I),
        formatado("TOTAL_LE", kMoeda),
        formatado("TOTAL_PESO", kPeso),
        formatado("TOTAL_FRETE", kMoeda),
        formatado("TOTAL_SEGURO", kMoeda),
        formatado("TOTAL_CV", kMoeda),
        formatado("TOTAL_PESO_BRUTO", kPeso),
        formatado("TOTAL_ACRESCIMO", kMoeda),
        formatado("TOTAL_DESCONTO", kMoeda),
        formatado("TOTAL_REAL", kMoeda),
        formatado("TAXA", kTaxa),
        col("TIPO_DOCUMENTO_FISCAL", I),
        col("CRIACAO", T, 14),
        col("ALTERACAO", T, 14),
        nested("sqlProcesso_DUE_Item"),
        nested("sqlProcesso_DUE_Capa_Item"),
        nested("sqlProcesso_DUE_Acompanhamento"),
    }});

    // Item rows are keyed by COD_PROCESSO, COD_PROCESSO_DUE and COD_DUE_ITEM. Lookups go through
    // NFE_NCM_CODIGO, ME_COMERCIALIZACAO and NCM_UNIDADE_MEDIDA; the last two each feed two
    // looked-up columns from TB_UNIDADE_MEDIDA. The eight nested entries match the eight
    // subRegistro tables appended below.
    t.append(TabelaDef{u"PROCESSO_DUE_ITEM"_s, u"cdsProcesso_DUE_Item"_s,
              {u"COD_PROCESSO"_s, u"COD_PROCESSO_DUE"_s, u"COD_DUE_ITEM"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_PROCESSO_DUE"),
        chave("COD_DUE_ITEM"),
        formatado("VALOR_LE", kMoeda),
        col("ITEM", I),
        formatado("QUANTIDADE_ME", kPeso),
        col("PRIORIDADE_CARGA", T, 4),
        col("PRIORIDADE_CARGA_DATA", FieldType::Date),
        col("PRIORIDADE_CARGA_DESC", T, 150),
        formatado("VALOR_CV", kMoeda),
        col("CHAVE_NFE", T, 44),
        col("DESCRICAO_COMPLEMENTAR", T, 1000),
        col("ENQUADRAMENTO_1", T, 6),
        col("ENQUADRAMENTO_2", T, 6),
        col("ENQUADRAMENTO_3", T, 6),
        col("ENQUADRAMENTO_4", T, 6),
        col("TIPO_DECLARACAO", T, 50),
        formatado("PESO_LIQUIDO", kPeso),
        col("COMISSAO_AGENTE_PERCENTUAL", D),
        col("COMISSAO_AGENTE_CODE", T, 50),
        formatado("COMISSAO_AGENTE_VALOR", kMoeda),
        col("ATRIBUTO", T, 5),
        col("ATRIBUTO_CODIGO", I),
        col("ATRIBUTO_DESC", T, 150),
        col("NFE_NCM", T, 8),
        col("NFE_NCM_CODIGO", I),
        lookup("NFE_NCM_DESC", T, 100, "NFE_NCM_CODIGO", "TB_NCM", "CODIGO", "DESCRICAO"),
        col("NFE_DESCRICAO", T, 730),
        col("NFE_EXPORTADOR_CNPJ", T, 14),
        col("NFE_EXPORTADOR_NOME", T, 150),
        col("PAIS_DESTINO", T, 2),
        col("CONDICAO_VENDA", T, 3),
        col("DESTAQUE_NCM", T, 2),
        col("ME_COMERCIALIZACAO", I),
        lookup("ME_COMERCIALIZACAO_DESC", T, 250, "ME_COMERCIALIZACAO", "TB_UNIDADE_MEDIDA", "CODIGO", "DESCRICAO"),
        lookup("ME_COMERCIALIZACAO_SIGLA", T, 6, "ME_COMERCIALIZACAO", "TB_UNIDADE_MEDIDA", "CODIGO", "SIGLA"),
        formatado("QUANTIDADE_MC", kPeso),
        formatado("VALOR_FRETE", kMoeda),
        formatado("VALOR_SEGURO", kMoeda),
        col("NCM_UNIDADE_MEDIDA", I),
        lookup("NCM_UNIDADE_MEDIDA_SIGLA", T, 6, "NCM_UNIDADE_MEDIDA", "TB_UNIDADE_MEDIDA", "CODIGO", "SIGLA"),
        lookup("NCM_UNIDADE_MEDIDA_DESC", T, 250, "NCM_UNIDADE_MEDIDA", "TB_UNIDADE_MEDIDA", "CODIGO", "DESCRICAO"),
        col("PRODUTO", T, 50),
        col("JUSTIFICATIVA", T, 1000),
        col("NFE_INFOADPRODUTO", T, 500),
        col("CFOP", T, 6),
        formatado("VALOR_REAL", kMoeda),
        formatado("VALOR_ACRESCIMO", kMoeda),
        formatado("VALOR_DESCONTO", kMoeda),
        formatado("NFREF_TOTAL_QTDE", kPeso),
        col("CRIACAO", T, 14),
        col("ALTERACAO", T, 14),
        nested("sqlProcesso_DUE_Item_NF_Ref"),
        nested("sqlProcesso_DUE_Item_NF_Compl"),
        nested("sqlProcesso_DUE_Item_Drawback"),
        nested("sqlProcesso_DUE_Item_LPCO"),
        nested("sqlProcesso_DUE_Item_Doc_Imp"),
        nested("sqlProcesso_DUE_Item_Doc_Exp"),
        nested("sqlProcesso_DUE_Item_Exp_Temp"),
        nested("sqlProcesso_DUE_Item_Atributo"),
    }});

    // Keyed like the item table, with COD_DUE_CAPA_ITEM in third place; it has no lookups or
    // nested entries, and COMISSAO_AGENTE_CODE is 10 wide here against 50 on the item.
    t.append(TabelaDef{u"PROCESSO_DUE_CAPA_ITEM"_s, u"cdsProcesso_DUE_Capa_Item"_s,
              {u"COD_PROCESSO"_s, u"COD_PROCESSO_DUE"_s, u"COD_DUE_CAPA_ITEM"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_PROCESSO_DUE"),
        chave("COD_DUE_CAPA_ITEM"),
        col("ENQUADRAMENTO_1", T, 6),
        col("ENQUADRAMENTO_2", T, 6),
        col("ENQUADRAMENTO_3", T, 6),
        col("ENQUADRAMENTO_4", T, 6),
        col("TIPO_DECLARACAO", T, 50),
        col("COMISSAO_AGENTE_PERCENTUAL", D),
        col("COMISSAO_AGENTE_CODE", T, 10),
        col("PAIS_DESTINO", T, 2),
        col("PRIORIDADE_CARGA", T, 4),
        col("PRIORIDADE_CARGA_DATA", FieldType::Date),
        col("PRIORIDADE_CARGA_DESC", T, 150),
        col("CONDICAO_VENDA", T, 3),
        col("CRIACAO", T, 14),
        col("ALTERACAO", T, 14),
    }});

    // Sub-records go through subRegistro, so only the own key name and own columns are given; the
    // eight calls in this run follow the item's nested entries in the same order.
    t.append(subRegistro("PROCESSO_DUE_ITEM_NF_REF", "cdsProcesso_DUE_Item_NF_Ref", "COD_DUE_ITEM_NF_REF", {
        col("ITEM", I),
        col("CHAVE", T, 44),
        formatado("QTDE_MED_ESTATISTICA", kPeso),
        col("NCM", T, 10),
        col("CFOP", T, 10),
        col("UNIDADE_TRIBUTAVEL", T, 50),
        col("QTDE_TRIBUTACAO", T, 50),
        col("PAIS_IMPORTADOR", T, 50),
    }));
    t.append(subRegistro("PROCESSO_DUE_ITEM_NF_COMPL", "cdsProcesso_DUE_Item_NF_Compl", "COD_DUE_ITEM_NF_COMPL", {
        col("ITEM", I),
        col("CHAVE", T, 44),
    }));
    t.append(subRegistro("PROCESSO_DUE_ITEM_DRAWBACK", "cdsProcesso_DUE_Item_Drawback", "COD_DRAWBACK", {
        col("TIPO", T, 4),
        col("CNPJ", T, 15),
        col("NCM", T, 8),
        col("ATO_CONCESSORIO", T, 11),
        col("ITEM_ATO_CONCESSORIO", T, 3),
        formatado("QUANTIDADE", kPeso),
        formatado("VALOR_RE_COM_COBERTURA", kMoeda),
        formatado("VALOR_RE_SEM_COBERTURA", kMoeda),
    }));
    t.append(subRegistro("PROCESSO_DUE_ITEM_LPCO", "cdsProcesso_DUE_Item_LPCO", "COD_LPCO", {
        col("LPCO", T, 11),
    }));
    // TIPO and NUMERO get col's fourth argument as true here, unlike the same columns of the
    // Doc_Exp sub-record below.
    t.append(subRegistro("PROCESSO_DUE_ITEM_DOC_IMP", "cdsProcesso_DUE_Item_Doc_Imp", "COD_DOC_IMP", {
        col("TIPO", T, 10, true),
        col("NUMERO", T, 50, true),
        formatado("QUANTIDADE", kPeso),
        col("ITEM", T, 50),
        col("COMPROT", T, 50),
    }));
    t.append(subRegistro("PROCESSO_DUE_ITEM_DOC_EXP", "cdsProcesso_DUE_Item_Doc_Exp", "COD_DOC_EXP", {
        col("TIPO", T, 10),
        col("NUMERO", T, 50),
        formatado("QUANTIDADE", kPeso),
        col("ITEM", T, 50),
        col("COMPROT", T, 50),
    }));
    t.append(subRegistro("PROCESSO_DUE_ITEM_EXP_TEMP", "cdsProcesso_DUE_Item_Exp_Temp", "COD_EXP_TEMP", {
        col("DIAS", T, 5),
        col("DOSSIE", T, 50),
    }));
    // Its columns share names with TB_NCM_ATRIBUTO's, but widths differ: ATRIBUTO is 150 wide here
    // against 5 there.
    t.append(subRegistro("PROCESSO_DUE_ITEM_ATRIBUTO", "cdsProcesso_DUE_Item_Atributo", "COD_ITEM_ATRIBUTO", {
        col("DESCRICAO", T, 250),
        col("COD_ATRIBUTO", I),
        col("COD_ATT", T, 10),
        col("ATRIBUTO", T, 150),
        col("OBRIGATORIO", T, 3),
        col("APRESENTACAO", T, 100),
        col("QTDE_MAXIMA", I),
    }));

    // Follow-up rows use the key names PROCESSO and DUE rather than the COD_ names of the other
    // DUE tables, so any code that builds its key takes the names from here. Its single nested
    // entry points at PROCESSO_DUE_EVENTO.
    t.append(TabelaDef{u"PROCESSO_DUE_ACOMPANHAMENTO"_s, u"cdsProcesso_DUE_Acompanhamento"_s,
              {u"PROCESSO"_s, u"DUE"_s, u"COD_ACOMPANHAMENTO"_s}, {
        chave("PROCESSO"),
        chave("DUE"),
        chave("COD_ACOMPANHAMENTO"),
        col("CANAL", T, 50),
        col("NUMERO_DUE", T, 20),
        col("NUMERO_RUC", T, 100),
        col("CONTROLE_CARGA", T, 100),
        col("INDICADOR_EXIGENCIA", T, 3),
        col("INDICADOR_INSPECAO", T, 3),
        col("SITUACAO_DUE", T, 100),
        col("RETIFICADA", T, 3),
        col("INDICADOR_IMPEDE_EMBARQUE_TA", T, 3),
        col("POSSUI_BLOQUEIO", T, 3),
        col("PROCESSAMENTO_TA", T, 100),
        col("CRIACAO", T, 14),
        col("ALTERACAO", T, 14),
        nested("sqlProcesso_DUE_Evento"),
    }});
    // Event key: PROCESSO, DUE, ACOMPANHAMENTO, then COD_EVENTO; the third column is named
    // ACOMPANHAMENTO, while the follow-up table's own key column is COD_ACOMPANHAMENTO.
    t.append(TabelaDef{u"PROCESSO_DUE_EVENTO"_s, u"cdsProcesso_DUE_Evento"_s,
              {u"PROCESSO"_s, u"DUE"_s, u"ACOMPANHAMENTO"_s, u"COD_EVENTO"_s}, {
        chave("PROCESSO"),
        chave("DUE"),
        chave("ACOMPANHAMENTO"),
        chave("COD_EVENTO"),
        col("DATA_HORA", T, 25),
        col("EVENTO", T, 150),
        col("RESPONSAVEL", T, 50),
        col("INFO_ADICIONAIS", T, 150),
        col("CRIACAO", T, 14),
        col("ALTERACAO", T, 14),
    }});

    // The DUE template is keyed by COD_PADRAO_DUE alone, and CLIENTE gets col's fourth argument as
    // true without being in the chave list. Many columns repeat PROCESSO_DUE's but in this view's
    // own order, for example TOTAL_PESO before TOTAL_LE and REG_CHAVE_ACESSO before REG_DATA, so
    // the two lists cannot be matched by position.
    t.append(TabelaDef{u"PADRAO_DUE"_s, u"cdsPadrao_DUE"_s, {u"COD_PADRAO_DUE"_s}, {
        chave("COD_PADRAO_DUE"),
        col("CLIENTE", I, 0, true),
        col("REFERENCIA", T, 150),
        col("DECLARANTE", I),
        col("UNIDADE_DESPACHO", T, 7),
        col("UNIDADE_DESPACHO_ALFANDEGADO", T, 3),
        col("UNIDADE_DESPACHO_RECINTO", T, 7),
        col("UNIDADE_EMBARQUE", T, 7),
        col("UNIDADE_EMBARQUE_ALFANDEGADO", T, 3),
        col("UNIDADE_EMBARQUE_RECINTO", T, 7),
        col("VIA_ESPECIAL_TRANSPORTE", T, 4),
        col("OBSERVACOES_GERAIS", T, 1000),
        col("FORMA_EXPORTACAO", T, 4),
        col("MOEDA", I),
        col("SITUACAO_ESPECIAL", T, 4),
        col("MOTIVO", T, 150),
        regDue,
        col("REG_RUC", T, 50),
        col("REG_CHAVE_ACESSO", T, 50),
        col("REG_DATA", FieldType::Timestamp),
        col("MOTIVO_DISPENSA_NF", T, 4),
        col("IMPORTADOR", I),
        formatado("TOTAL_PESO", kPeso),
        formatado("TOTAL_FRETE", kMoeda),
        formatado("TOTAL_SEGURO", kMoeda),
        formatado("TOTAL_LE", kMoeda),
        formatado("TOTAL_CV", kMoeda),
        formatado("TOTAL_PESO_BRUTO", kPeso),
        formatado("TOTAL_ACRESCIMO", kMoeda),
        formatado("TOTAL_DESCONTO", kMoeda),
        formatado("TOTAL_REAL", kMoeda),
        col("TIPO_DOCUMENTO_FISCAL", I),
        col("ENQUADRAMENTO_1", T, 6),
        col("ENQUADRAMENTO_2", T, 6),
        col("ENQUADRAMENTO_3", T, 6),
        col("ENQUADRAMENTO_4", T, 6),
        col("TIPO_DECLARACAO", T, 50),
        col("COMISSAO_AGENTE_PERCENTUAL", D),
        col("PAIS_DESTINO", T, 2),
        col("PRIORIDADE_CARGA", T, 4),
        col("CONDICAO_VENDA", T, 3),
        col("CRIACAO", T, 14),
        col("ALTERACAO", T, 14),
    }});

    // Three code tables of the same shape: an Integer CODIGO and a DESCRICAO 150 wide.
    t.append(listaCodigos("TB_OPERACAO_POSTERIORI", "cdsOperacaoPosteriori", I, 0, 150));
    t.append(listaCodigos("TB_OPERACAO_EMB_ANTECIPADO", "cdsOperacaoEmbAntecipado", I, 0, 150));
    t.append(listaCodigos("TB_OPERACAO_SIT_ESPECIAIS", "cdsOperacaoSitEspeciais", I, 0, 150));

    // Keyed by CODIGO through chave, unlike the listaCodigos tables; NCM is text of width 8, the
    // same as the item's NFE_NCM.
    t.append(TabelaDef{u"TB_NCM_ATRIBUTO"_s, u"cdsNCM_Atributo"_s, {u"CODIGO"_s}, {
        chave("CODIGO"),
        col("NCM", T, 8),
        col("COD_ATT", T, 10),
        col("ATRIBUTO", T, 5),
        col("DESCRICAO", T, 250),
        col("OBRIGATORIO", T, 3),
        col("INICIO_VIGENCIA", FieldType::Timestamp),
        col("APRESENTACAO", T, 100),
        col("QTDE_MAXIMA", I),
    }});
    // DESTAQUE is 2 wide, like the item's DESTAQUE_NCM.
    t.append(TabelaDef{u"TB_NCM_DESTAQUE"_s, u"cdsNCM_Destaque"_s, {u"CODIGO"_s}, {
        chave("CODIGO"),
        col("NCM", T, 8),
        col("DESTAQUE", T, 2),
        col("DESCRICAO", T, 250),
    }});
    // The list keeps the append order above; nothing here sorts it or checks it for repeated table
    // names.
    return t;
}

} // namespace vestra::schema
