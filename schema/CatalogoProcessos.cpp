/*
 * Builds the catalogue definitions of the process follow-up rows, the cash advances, the expense
 * lines below a cash advance and the expense kinds, out of the shared column builders. Each
 * TabelaDef gets a table name, a second name, its key column list and its columns. An expense line
 * is tied to its cash advance through COD_PROCESSO and NUMERARIO in its three-part key. The cash
 * advance carries a nested field named after the expense-line query. Descriptions of clients and
 * expenses are lookup columns read from CLIENTES and DESPESA by code.
 */
#include "schema/CatalogoProcessos.h"

#include "schema/ColunasCatalogo.h"

namespace vestra::schema {

using db::FieldDef;
using db::FieldType;
using namespace Qt::StringLiterals;
using namespace colunas;

namespace {

constexpr auto I = FieldType::Integer;
constexpr auto T = FieldType::Text;
constexpr auto D = FieldType::Double;
constexpr auto Dt = FieldType::Date;

const QString kMoeda = u"###,###,###0.00"_s;

// Every key column in these tables is a required integer; size 0 is passed as for the other
// non-text columns.
FieldDef chave(const char *name)
{
    return col(name, I, 0, true);
}

// Money columns are doubles shown with the kMoeda display format. Only the display is set; the
// stored value keeps full precision.
FieldDef valor(const char *name)
{
    FieldDef f = col(name, D);
    f.displayFormat = kMoeda;
    return f;
}

} // namespace

QVector<TabelaDef> tabelasProcessos()
{
    // Edit masks shared by several columns. The date-and-time mask goes on text columns of size
    // 20, and the date mask on text columns of size 10.
    const QString data = u"99/99/9999;1;_"_s;
    const QString dataHora = u"99/99/9999 99:99;1;_"_s;
    const QString emissao = u"!99/99/9999;1;_"_s;
    QVector<TabelaDef> t;

    t.append(TabelaDef{u"PROCESSO_FOLLOWUP"_s, u"cdsProcesso_FollowUp"_s, {u"COD_PROCESSO"_s, u"COD_FOLLOWUP"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_FOLLOWUP"),
        col("REFERENCIA", T, 50),
        col("CONTROLE", T, 10),
        col("ETA", T, 10, false, data),
        col("ETD", T, 10, false, data),
        col("ARMAZEM", T, 50),
        col("RESERVA", T, 50),
        col("DEADLINE_DRAFT", T, 20, false, dataHora),
        col("DRAFT_ENVIADO", T, 20, false, dataHora),
        col("DEADLINE_CARGA", T, 20, false, dataHora),
        col("CARGA_ENVIADO", T, 20, false, dataHora),
        col("PARAMETRIZACAO", T, 20),
        col("SITUACAO", T, 250),
        col("FATURAMENTO_DATA", Dt),
        col("FATURAMENTO_NUMERO", T, 10),
        col("ALTERACAO", T, 14),
        col("BL_DATA", Dt, 0, false, data),
        col("BL_NUMERO", T, 50),
    }});

    t.append(TabelaDef{u"PROCESSO_NUMERARIO"_s, u"cdsProcesso_Numerario"_s, {u"COD_PROCESSO"_s, u"COD_NUMERARIO"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_NUMERARIO"),
        col("CONTROLE", T, 15),
        col("EMITENTE", T, 50),
        col("CLIENTE", I),
        lookup("CLIENTE_DESC", T, 150, "CLIENTE", "CLIENTES", "CODIGO", "NOME"),
        lookup("CLIENTE_CONTATO", T, 50, "CLIENTE", "CLIENTES", "CODIGO", "CONTATO"),
        col("DATA_EMISSAO", Dt, 0, false, emissao),
        col("DATA_VENCIMENTO", Dt, 0, false, emissao),
        col("OBSERVACAO", T, 1000),
        col("DESCRICAO", T, 1000),
        valor("FOB"),
        valor("CIF"),
        valor("FRETE"),
        valor("SEGURO"),
        col("ALTERACAO", T, 14),
        valor("VALOR_TOTAL"),
        nested("sqlProcesso_Numerario_Despesa"),
    }});

    // The key is process, cash advance, then line, so the same COD_DESPESA may repeat under
    // different cash advances.
    t.append(TabelaDef{u"PROCESSO_NUMERARIO_DESPESA"_s, u"cdsProcesso_Numerario_Despesa"_s,
                       {u"COD_PROCESSO"_s, u"NUMERARIO"_s, u"COD_DESPESA"_s}, {
        chave("COD_PROCESSO"),
        chave("NUMERARIO"),
        chave("COD_DESPESA"),
        col("DESPESA", I),
        lookup("DESPESA_DESC", T, 100, "DESPESA", "DESPESA", "CODIGO", "DESCRICAO"),
        col("DESPESA_HISTORICO", T, 50),
        col("MOEDA", I),
        valor("TAXA"),
        valor("VALOR"),
        valor("VALOR_REAL"),
    }});

    // Target of the DESPESA_DESC lookup in the expense lines, which reads DESCRICAO by CODIGO.
    t.append(TabelaDef{u"DESPESA"_s, u"cdsDespesa"_s, {u"CODIGO"_s}, {
        chave("CODIGO"),
        col("DESCRICAO", T, 100),
    }});
    return t;
}

} // namespace vestra::schema
