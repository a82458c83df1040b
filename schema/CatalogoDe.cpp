/*
 * Builds the DE tables of the catalogue as TabelaDef values: each has a name, a view, key columns
 * and a column list. The tables are the declaration table PROCESSO_DDE, the six tables below it
 * (directly or through PROCESSO_DDE_INFO_COMPL) and the CSV report table. Helpers in the anonymous
 * namespace wrap col from ColunasCatalogo.h, so a key or formatted column takes one call. Each
 * child repeats its parent's key columns first and then adds its own. Each nested entry in a
 * parent names the sql counterpart of a child view appended in the same function.
 */
#include "schema/CatalogoDe.h"

#include "schema/ColunasCatalogo.h"

namespace vestra::schema {

using db::FieldDef;
using db::FieldType;
using namespace Qt::StringLiterals;
using namespace colunas;

namespace {

// One-letter aliases of the field types keep the long column lists readable; C is the fixed-width
// text type and Dt the date type.
constexpr auto I = FieldType::Integer;
constexpr auto T = FieldType::Text;
constexpr auto C = FieldType::FixedText;
constexpr auto D = FieldType::Double;
constexpr auto Dt = FieldType::Date;

// Display formats shared by money-style values and weights; they differ only in the number of
// decimals, two against five.
const QString kMoeda = u"###,###,###0.00"_s;
const QString kPeso = u"###,###,###0.00000"_s;

// Builds an Integer column of width 0 with col's fourth argument set to true; every column named
// in a chave list in this file is declared through this helper.
FieldDef chave(const char *name)
{
    return col(name, I, 0, true);
}

// Takes the FieldDef that col returns with its remaining arguments left at their defaults, and
// only sets the display format, so no width is passed.
FieldDef formatado(const char *name, FieldType tipo, const QString &formato)
{
    FieldDef f = col(name, tipo);
    f.displayFormat = formato;
    return f;
}

} // namespace

// Returns a new list on each call, with tables in the order they are appended. Within each
// TabelaDef the columns follow the view's declared order, since the view's column list is read
// from here in that order.
QVector<TabelaDef> tabelasDe()
{
    QVector<TabelaDef> t;
    // One date mask shared by both PROCESSO_DDE date columns; PROCESSO_DDE_RE's DATA writes its
    // own literal, so changing this one leaves that column as it is.
    const QString data = u"!99/99/99;1;_"_s;

    // Key columns come first, then the data columns, then five nested entries, one for each direct
    // child appended below; the chave list names the same two columns that the chave() entries
    // declare.
    t.append(TabelaDef{u"PROCESSO_DDE"_s, u"cdsProcesso_DDE"_s, {u"COD_PROCESSO"_s, u"COD_DDE"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_DDE"),
        col("ALTERACAO", T, 14),
        col("REFERENCIA", T, 50),
        col("NUMERO_DDE", T, 12, false, u"9999999999\\/9;0;_"_s),
        col("DATA_DDE", Dt, 0, false, data),
        col("DATA_DDE_REGISTRO", Dt, 0, false, data),
        col("NUM_LOTE", T, 15),
        col("NUM_LOTE_INTERNO", T, 15),
        col("CPFCNPJ", T, 15, false, u"99\\.999\\.999\\/9999-99;0;_"_s),
        col("NOME_EXPORTADOR", T, 250),
        col("TP_OPERACAO", I),
        col("TP_OPERACAO_DETALHE", I),
        col("TP_OPERACAO_SUB_DETALHE", I),
        col("EIE_PERIODO_PROPOSTO", C, 3),
        col("EIE_ENDERECO", T, 150),
        col("EIE_JUSTIFICATIVA", T, 50),
        col("EIE_OBSERVACAO", T, 50),
        col("UL_DESPACHO", C, 7),
        col("UL_EMBARQUE", C, 7),
        col("VIA_TRANSP", C, 2),
        col("VIA_TRANSP_DESC", T, 100),
        col("REALIZADO_TRANSITO", C, 1),
        col("NF_TIPO", I),
        col("NF_DISPENSADA", T, 100),
        col("CARGA_TIPO", I),
        formatado("CARGA_GRANEL_PESO_BRUTO", I, kPeso),
        formatado("CARGA_CUBAGEM_TOTAL", D, kMoeda),
        formatado("CARGA_PESO_BRUTO_TOTAL", D, kPeso),
        nested("sqlProcesso_DDE_Estab_NF"),
        nested("sqlProcesso_DDE_Volume"),
        nested("sqlProcesso_DDE_RE"),
        nested("sqlProcesso_DDE_Outros_Docs"),
        nested("sqlProcesso_DDE_Info_Compl"),
    }});

    // Invoice rows under one declaration: the declaration's two key columns plus COD_NF make a
    // three-column key.
    t.append(TabelaDef{u"PROCESSO_DDE_ESTAB_NF"_s, u"cdsProcesso_DDE_Estab_NF"_s,
                       {u"COD_PROCESSO"_s, u"COD_DDE"_s, u"COD_NF"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_DDE"),
        chave("COD_NF"),
        col("NUMERO_NF", T, 25, false, u"99999999\\ \\/\\ 99  \\A  9999999\\ \\/\\ 99;0;_"_s),
        col("TIPO_NF", I),
        col("CHAVE_NFE", T, 44),
        col("CNPJ", T, 14),
        col("CPF", T, 11),
        col("ANO_NF", T, 4),
        col("SERIE", T, 3),
        col("NUMERO", I),
        col("FAIXA_INICIO", I),
        col("FAIXA_FIM", I),
    }});

    t.append(TabelaDef{u"PROCESSO_DDE_VOLUME"_s, u"cdsProcesso_DDE_Volume"_s,
                       {u"COD_PROCESSO"_s, u"COD_DDE"_s, u"COD_VOLUME"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_DDE"),
        chave("COD_VOLUME"),
        col("ESPECIE", C, 2),
        col("QUANTIDADE", C, 5),
        col("MARCACAO", T, 35),
        formatado("PESO_BRUTO", D, kPeso),
    }});

    // Its DATA column takes a mask literal of its own rather than the shared date mask.
    t.append(TabelaDef{u"PROCESSO_DDE_RE"_s, u"cdsProcesso_DDE_RE"_s, {u"COD_PROCESSO"_s, u"COD_DDE"_s, u"COD_RE"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_DDE"),
        chave("COD_RE"),
        col("NUMERO_RE", T, 20, false, u"99\\/9999999\\-999 \\A 999;1;_"_s),
        col("DATA", Dt, 0, false, u"99/99/9999;1;_"_s),
        formatado("PESO", D, kPeso),
        formatado("VALOR", D, kMoeda),
    }});

    // TIPO_DESCRICAO is a looked-up column. lookup receives TIPO, which is declared just above,
    // together with DOCUMENTO_INSTRUTIVO and its CODIGO and DESCRICAO, so TIPO stays in this view
    // alongside it.
    t.append(TabelaDef{u"PROCESSO_DDE_OUTROS_DOCS"_s, u"cdsProcesso_DDE_Outros_Docs"_s,
                       {u"COD_PROCESSO"_s, u"COD_DDE"_s, u"COD_OUTROS_DOCS"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_DDE"),
        chave("COD_OUTROS_DOCS"),
        col("TIPO", T, 4),
        lookup("TIPO_DESCRICAO", T, 150, "TIPO", "DOCUMENTO_INSTRUTIVO", "CODIGO", "DESCRICAO"),
        col("IDENTIFICADOR", T, 20),
    }});

    // Complementary information is itself a parent: its nested entry points at
    // PROCESSO_DDE_INFO_COMPL_PROC, the only table here two levels below PROCESSO_DDE.
    t.append(TabelaDef{u"PROCESSO_DDE_INFO_COMPL"_s, u"cdsProcesso_DDE_Info_Compl"_s,
                       {u"COD_PROCESSO"_s, u"COD_DDE"_s, u"COD_INFO_COMPL"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_DDE"),
        chave("COD_INFO_COMPL"),
        col("INFO_COMPL", T, 4000),
        nested("sqlProcesso_DDE_Info_Compl_Proc"),
    }});

    // Its four-column key repeats PROCESSO_DDE_INFO_COMPL's three key columns and adds
    // COD_INFO_COMPL_PROC.
    t.append(TabelaDef{u"PROCESSO_DDE_INFO_COMPL_PROC"_s, u"cdsProcesso_DDE_Info_Compl_Proc"_s,
                       {u"COD_PROCESSO"_s, u"COD_DDE"_s, u"COD_INFO_COMPL"_s, u"COD_INFO_COMPL_PROC"_s}, {
        chave("COD_PROCESSO"),
        chave("COD_DDE"),
        chave("COD_INFO_COMPL"),
        chave("COD_INFO_COMPL_PROC"),
        col("TIPO", I),
        col("NUMERO", T, 50),
        col("DESCRICAO", T, 150),
    }});

    // The column lists of the CSV reports (the DE period report's among
    // them); read and written by statements, no view of their own.
    t.append(TabelaDef{u"R_CSV"_s, QString(), {u"CODIGO"_s}, {
        chave("CODIGO"),
        col("MODELO", T, 50),
        col("DESCRICAO", T, 8000),
    }});
    return t;
}

} // namespace vestra::schema
