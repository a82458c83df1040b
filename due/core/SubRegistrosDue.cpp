/*
 * Builds the eight sub-record descriptions once, on the first call to subRegistroDue, and serves
 * them by the enum's value. montar lists them in the enum's order because subRegistroDue indexes
 * the list with int(tipo). A new sub-record therefore goes into the enum, montar and
 * subRegistrosDue at the same position. Field values are reused: both document sub-records share
 * one field list, and both invoice sub-records share the key field.
 */
#include "due/core/SubRegistrosDue.h"

#include "app/core/TDM.h"
#include "due/core/VisoesDue.h"

namespace vestra::due {

namespace {

using E = EntradaCampo;
using L = LeituraCampoCsv;

// A plain field: typed and read from the CSV as text, with no cleaning flags.
CampoSubRegistro texto(const char *coluna, const char *legenda)
{
    return {QString::fromUtf8(coluna), QString::fromUtf8(legenda)};
}

// Like texto, but typed as a number, with the CSV reading chosen by the caller.
CampoSubRegistro numero(const char *coluna, const char *legenda, L leitura)
{
    CampoSubRegistro c = texto(coluna, legenda);
    c.entrada = E::Numero;
    c.leitura = leitura;
    return c;
}

// The grid shows the entry fields, then `extras`.
QList<QPair<QString, QString>> grade(const QList<CampoSubRegistro> &campos,
                                     const QList<QPair<QString, QString>> &extras = {})
{
    QList<QPair<QString, QString>> g;
    for (const CampoSubRegistro &c : campos)
        g.append({c.coluna, c.legenda});
    return g + extras;
}

// Each entry fills SubRegistroDef in member order: type, view, widget prefix, tab, menu title,
// fields, grid, delete question, no-accelerator flag and CSV column list.
QList<SubRegistroDef> montar()
{
    const QString excluir = QStringLiteral("Deseja excluir o registro?");

    // Typed and read as text: an NCM keeps its leading zero.
    CampoSubRegistro ncm = texto("NCM", "NCM");
    ncm.leitura = L::Ncm;
    CampoSubRegistro tipoDrawback = texto("TIPO", "Tipo");
    tipoDrawback.entrada = E::Lista;
    QList<CampoSubRegistro> drawback{
        tipoDrawback,
        texto("CNPJ", "CNPJ"),
        ncm,
        texto("ATO_CONCESSORIO", "Ato concessório"),
        texto("ITEM_ATO_CONCESSORIO", "Item do ato"),
        numero("VALOR_RE_COM_COBERTURA", "Valor c/ cobertura", L::Decimal),
        numero("VALOR_RE_SEM_COBERTURA", "Valor s/ cobertura", L::Decimal),
        numero("QUANTIDADE", "Quantidade", L::Decimal),
    };

    CampoSubRegistro tipoDocumento = texto("TIPO", "Tipo");
    tipoDocumento.entrada = E::Lista;
    CampoSubRegistro quantidadeDocumento = numero("QUANTIDADE", "Quantidade", L::Decimal);
    // In the CSV, dots are stripped before the number is read, and an empty quantity is taken from
    // the item.
    quantidadeDocumento.csvSemPontos = true;
    quantidadeDocumento.csvQuantidadeDoItem = true;
    const QList<CampoSubRegistro> documentos{tipoDocumento, texto("NUMERO", "Número"), quantidadeDocumento,
                                             texto("ITEM", "Item"), texto("COMPROT", "Comprot")};
    const QString listaDocumentos = QStringLiteral("Item DU-E, Tipo, Número, Qtde Medida Estatistica, Item, Comprot.");

    const QList<CampoSubRegistro> expTemp{texto("DIAS", "Dias"), texto("DOSSIE", "Número do dossiê")};
    const QList<CampoSubRegistro> lpco{texto("LPCO", "LPCO")};

    CampoSubRegistro chave = texto("CHAVE", "Chave NFe");
    // Blanks are stripped from the key in the CSV. The same field, cleaning included, goes into
    // both invoice lists.
    chave.csvSemBrancos = true;
    const QList<CampoSubRegistro> nfCompl{numero("ITEM", "Item", L::Inteiro), chave};
    CampoSubRegistro qtde = numero("QTDE_MED_ESTATISTICA", "Qtde Med. Estatistica", L::Decimal);
    qtde.csvSemPontos = true;
    qtde.csvQuantidadeDoItem = true;
    // The referenced invoice's grid adds NCM, CFOP, taxable unit and taxable quantity after its
    // entry fields; these columns are shown but not typed.
    const QList<CampoSubRegistro> nfRef{numero("ITEM", "Item", L::Inteiro), chave, qtde};

    using S = SubRegistroDue;
    // The justification has no view, no grid columns and no delete question, because its value is
    // a column of the item itself. Only the two invoice entries drop the menu accelerators.
    return {
        {S::Drawback, &VisoesDue::cdsProcesso_DUE_Item_Drawback, QStringLiteral("Drawback"), QStringLiteral("Drawback"),
         QStringLiteral("Drawback"), drawback, grade(drawback), QStringLiteral("Deseja excluir o registro do drawback?"),
         false,
         QStringLiteral("Cód. Produto/Numero do Item, Tipo, CNPJ, NCM, Ato concessório, Item do Ato, Valor C/ Cob, "
                        "Valor S/ Cob, Quantidade.")},
        {S::DocExportacao, &VisoesDue::cdsProcesso_DUE_Item_Doc_Exp, QStringLiteral("DocExp"), QStringLiteral("Docs. Exp"),
         QStringLiteral("Doc. Exportação"), documentos, grade(documentos), excluir, false, listaDocumentos},
        {S::DocImportacao, &VisoesDue::cdsProcesso_DUE_Item_Doc_Imp, QStringLiteral("DocImp"), QStringLiteral("Docs. Imp"),
         QStringLiteral("Doc. Importação"), documentos, grade(documentos), excluir, false, listaDocumentos},
        {S::ExportacaoTemporaria, &VisoesDue::cdsProcesso_DUE_Item_Exp_Temp, QStringLiteral("ExpTemp"),
         QStringLiteral("Exp. Temporária"), QStringLiteral("Exportação Temporária"), expTemp, grade(expTemp), excluir,
         false, QStringLiteral("Cód. Produto/Numero do Item, Dias, Dossiê.")},
        {S::Justificativa, nullptr, QStringLiteral("Justificativa"), QStringLiteral("Justificativa"),
         QStringLiteral("Justificativa"), {texto("JUSTIFICATIVA", "Justificativa")}, {}, QString(), false,
         QStringLiteral("Cód. Produto/Numero do Item, Justificativa.")},
        {S::Lpco, &VisoesDue::cdsProcesso_DUE_Item_LPCO, QStringLiteral("LPCO"), QStringLiteral("LPCO"), QStringLiteral("LPCO"),
         lpco, grade(lpco), excluir, false, QStringLiteral("Cód. Produto/Numero do Item, LPCO.")},
        {S::NfComplementar, &VisoesDue::cdsProcesso_DUE_Item_NF_Compl, QStringLiteral("NFCompl"), QStringLiteral("NF Compl."),
         QStringLiteral("NF Complementar"), nfCompl, grade(nfCompl),
         QStringLiteral("Deseja excluir o registro da NF Complementar?"), true,
         QStringLiteral("Cód. Produto/Numero do Item, Item, ChaveNFe.")},
        {S::NfReferenciada, &VisoesDue::cdsProcesso_DUE_Item_NF_Ref, QStringLiteral("NFRef"), QStringLiteral("NF Referenciada"),
         QStringLiteral("NF Referenciada"), nfRef,
         grade(nfRef, {{QStringLiteral("NCM"), QStringLiteral("NCM")},
                       {QStringLiteral("CFOP"), QStringLiteral("CFOP")},
                       {QStringLiteral("UNIDADE_TRIBUTAVEL"), QStringLiteral("Unid. tributável")},
                       {QStringLiteral("QTDE_TRIBUTACAO"), QStringLiteral("Qtde tributação")}}),
         QStringLiteral("Deseja excluir o registro da NF-Ref?"), true,
         QStringLiteral("Cód. Produto/Numero do Item, Item, ChaveNFe, Qtde Medida Estatistica.")},
    };
}

} // namespace

const SubRegistroDef &subRegistroDue(SubRegistroDue tipo)
{
    // Built on first use and kept from then on; int(tipo) is the entry's position in montar's
    // list.
    static const QList<SubRegistroDef> defs = montar();
    return defs[int(tipo)];
}

const QList<SubRegistroDue> &subRegistrosDue()
{
    // Same order as the enum and as montar, so iterating this list and calling subRegistroDue
    // visits the tabs in order.
    static const QList<SubRegistroDue> todos{SubRegistroDue::Drawback,       SubRegistroDue::DocExportacao,
                                             SubRegistroDue::DocImportacao,  SubRegistroDue::ExportacaoTemporaria,
                                             SubRegistroDue::Justificativa,  SubRegistroDue::Lpco,
                                             SubRegistroDue::NfComplementar, SubRegistroDue::NfReferenciada};
    return todos;
}

db::CachedView *visaoSubRegistro(TDM &dm, SubRegistroDue tipo)
{
    const SubRegistroDef &d = subRegistroDue(tipo);
    // Applies the member pointer to the data module's views. The result is null only for the
    // justification, whose visao stays null.
    return d.visao ? visoesDue(dm).*d.visao : nullptr;
}

} // namespace vestra::due
