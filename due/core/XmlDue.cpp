/*
 * Builds the DU-E declaration XML from a RetratoDue snapshot and, alongside it, a list of the
 * fields found missing, so the document is always finished and the caller decides what to do with
 * the problems. Montagem picks a variant from the capa's tipoDocumentoFiscal, writes the
 * Declaration root and its namespaces, then the header from the capa and the exporter, then one
 * GoodsShipment per item (itemNFe for NF-e, itemSemNFe for the other two variants) and finally the
 * UCR. Every element goes through one EscritorXml, so each abrir must be matched by a fechar in
 * nesting order. The free functions run the build, prefix the warning line for the panel, name the
 * file and write it.
 */
#include "due/core/XmlDue.h"

#include "platform/io/Arquivo.h"
#include "platform/io/Numero.h"
#include "platform/xml/EscritorXml.h"


#include <libxml/xmlwriter.h>

#include <memory>
#include <stdexcept>

namespace vestra::due {

namespace {

// Default namespace of the document, written last among the root's attributes.
const char *const kNamespace = "urn:wco:datamodel:WCO:GoodsDeclaration:1";
const char *const kNamespaceDs = "urn:wco:datamodel:WCO:GoodsDeclaration_DS:1";
const char *const kNamespaceXsi = "http://www.w3.org/2001/XMLSchema-instance";
// The namespace and the schema file as one space-separated pair, the form xsi:schemaLocation
// takes.
const char *const kEsquema = "urn:wco:datamodel:WCO:GoodsDeclaration:1 GoodsDeclaration_1p0_DUE.xsd";

// Compared exactly with the capa's text fields, so any other text, empty included, counts as
// neither.
const auto kNao = QStringLiteral("Não");
const auto kSim = QStringLiteral("Sim");

// An absent value gives empty text, so concatenations simply drop it: no DDD and telephone 5551234
// give "5551234".
QString inteiro(const std::optional<int> &v) { return v ? QString::number(*v) : QString(); }
// Formatted numbers write an empty value as 0.
QString dois(const std::optional<double> &v) { return io::xml2(v.value_or(0)); }
// Five decimals through io::xml5; an absent quantity is written as a formatted zero while its
// check below still reports it.
QString cinco(const std::optional<double> &v) { return io::xml5(v.value_or(0)); }
// True for an absent value or one exactly zero; used where zero is as bad as missing.
bool vazioOuZero(const std::optional<double> &v) { return !v || *v == 0; }

// Removes every occurrence of each character in `quais`, wherever it stands: "1.2/3-4" with "/.-"
// gives "1234".
QString semCaracteres(QString texto, const QString &quais)
{
    for (QChar c : quais)
        texto.remove(c);
    return texto;
}

// Nenhuma covers both an empty type and a type other than 1, 2 or 3; the document is still
// written, without the inner declaration element.
enum class Variante { NFe, NFf, NoNF, Nenhuma };

// Holds references to the snapshot and its capa, so the RetratoDue must outlive it; executar
// finishes the writer and is meant to run once per instance.
class Montagem {
public:
    explicit Montagem(const RetratoDue &due)
        : m_due(due)
        , m_capa(due.capa)
    {
    }

    XmlDue executar()
    {
        // 1 maps to NFe, 2 to NFf, 3 to NoNF; anything else, or no value, to Nenhuma and a
        // problem.
        const auto tipo = m_capa.tipoDocumentoFiscal;
        m_variante = !tipo ? Variante::Nenhuma
                     : *tipo == 1 ? Variante::NFe
                     : *tipo == 2 ? Variante::NFf
                     : *tipo == 3 ? Variante::NoNF
                                  : Variante::Nenhuma;
        if (m_variante == Variante::Nenhuma)
            problema(QStringLiteral("Tipo de Documento Fiscal não preenchido"));

        m_w.abrir("Declaration");
        m_w.atributo("xmlns:ds", kNamespaceDs);
        m_w.atributo("xmlns:xsi", kNamespaceXsi);
        // In the NF-e variant the value gets a trailing space; the temporary QByteArray lives to
        // the end of this statement, so its pointer is valid while atributo runs.
        m_w.atributo("xsi:schemaLocation",
                     m_variante == Variante::NFe ? (QByteArray(kEsquema) + ' ').constData() : kEsquema);
        m_w.atributo("xmlns", kNamespace);
        const char *declaracao = m_variante == Variante::NFe    ? "DeclarationNFe"
                                 : m_variante == Variante::NFf  ? "DeclarationNFf"
                                 : m_variante == Variante::NoNF ? "DeclarationNoNF"
                                                                : nullptr;
        // With no variant the items go straight under Declaration.
        if (declaracao)
            m_w.abrir(declaracao);

        // The registration number is written only when known, with its hyphens removed.
        if (!m_capa.regDue.isEmpty())
            m_w.elemento("ID", semCaracteres(m_capa.regDue, QStringLiteral("-")));
        cabecalho();

        // An empty item list is reported but the rest of the document is still written.
        if (m_due.itens.empty())
            problema(QStringLiteral("Minimo de um item preenchido"));
        for (const ItemDue &item : m_due.itens) {
            // Set before each item so problema prefixes that item's code to its messages; cleared
            // below so later messages carry no item.
            m_item = &item;
            // NFf and NoNF share the layout without an NF-e key; NFe, and only NFe, takes itemNFe.
            if (m_variante == Variante::NFf || m_variante == Variante::NoNF)
                itemSemNFe(item);
            else
                itemNFe(item);
        }
        m_item = nullptr;

        // UCR is written only when the RUC is filled, after all items and before the declaration
        // elements close.
        if (!m_capa.regRuc.isEmpty()) {
            m_w.abrir("UCR");
            m_w.elemento("TraderAssignedReferenceID", m_capa.regRuc);
            m_w.fechar();
        }
        if (declaracao)
            m_w.fechar();
        m_w.fechar();
        // The bytes of the finished document together with every problem gathered, in the order
        // found.
        return {m_w.terminar(), m_problemas};
    }

private:
    // Inside an item a message reads, for item 3, "Item: 3 - Moeda não preenchido"; outside it is
    // the text alone.
    void problema(const QString &texto)
    {
        if (m_item)
            m_problemas << QStringLiteral("Item: %1 - %2").arg(m_item->codDueItem).arg(texto);
        else
            m_problemas << texto;
    }

    // One AdditionalInformation with the code first and the statement type after it.
    void informacao(const QString &codigo, const char *tipo)
    {
        m_w.abrir("AdditionalInformation");
        m_w.elemento("StatementCode", codigo);
        m_w.elemento("StatementTypeCode", tipo);
        m_w.fechar();
    }

    // Only the exact text "Sim" picks "19"; empty or any other text picks "22".
    const char *tipoArmazemDomiciliar() const
    {
        return m_capa.unidadeDespachoDomiciliar == kSim ? "19" : "22";
    }

    // Writes the header in the schema's order: despatch office, statements, currency, declarant,
    // exit office; the checks follow the writes, so missing values still produce empty elements.
    void cabecalho()
    {
        m_w.abrir("DeclarationOffice");
        m_w.elemento("ID", m_capa.unidadeDespacho);
        m_w.abrir("Warehouse");
        // Anything other than exactly "Não", empty included, takes the recinto branch.
        if (m_capa.unidadeDespachoAlfandegado != kNao) {
            m_w.elemento("ID", m_capa.unidadeDespachoRecinto);
            m_w.elemento("TypeCode", "281");
        } else {
            m_w.elemento("ID", m_capa.unidadeDespachoCnpj);
            m_w.elemento("TypeCode", tipoArmazemDomiciliar());
            m_w.elemento("LatitudeMeasure", m_capa.unidadeDespachoLatitude);
            m_w.elemento("LongitudeMeasure", m_capa.unidadeDespachoLongitude);
            m_w.abrir("Address");
            m_w.elemento("Line", m_capa.unidadeDespachoEndereco);
            m_w.fechar();
        }
        m_w.fechar();
        m_w.fechar();
        if (m_capa.unidadeDespacho.isEmpty())
            problema(QStringLiteral("Local de despacho não preenchido"));
        // A missing recinto matters only on the recinto branch; the other branch uses CNPJ,
        // coordinates and address instead.
        if (m_capa.unidadeDespachoRecinto.isEmpty() && m_capa.unidadeDespachoAlfandegado != kNao)
            problema(QStringLiteral("Recinto do local de despacho não preenchido"));

        if (!m_capa.motivo.isEmpty()) {
            m_w.abrir("AdditionalInformation");
            m_w.elemento("StatementTypeCode", "DEF");
            m_w.elemento("StatementDescription", m_capa.motivo);
            m_w.fechar();
        }
        if (m_capa.formaExportacao.isEmpty())
            problema(QStringLiteral("Forma de exportação não preenchido"));
        else
            informacao(m_capa.formaExportacao, "CUS");
        if (!m_capa.situacaoEspecial.isEmpty())
            informacao(m_capa.situacaoEspecial, "AHZ");
        if (!m_capa.viaEspecialTransporte.isEmpty())
            informacao(m_capa.viaEspecialTransporte, "TRA");
        if (!m_capa.observacoesGerais.isEmpty()) {
            m_w.abrir("AdditionalInformation");
            m_w.elemento("StatementDescription", m_capa.observacoesGerais);
            m_w.elemento("StatementTypeCode", "AAI");
            m_w.fechar();
        }

        // Tests for presence of the currency; the element carries its symbol, not the stored
        // value.
        if (!m_capa.moeda) {
            problema(QStringLiteral("Moeda não preenchido"));
        } else {
            m_w.abrir("CurrencyExchange");
            m_w.elemento("CurrencyTypeCode", m_capa.moedaSimbolo);
            m_w.fechar();
        }

        if (const auto &exp = m_due.exportador) {
            m_w.abrir("Declarant");
            // CNPJ and CPF are concatenated, so whichever is filled gives the ID; punctuation is
            // removed, "1.2/3-4" becoming "1234".
            m_w.elemento("ID", semCaracteres(exp->cnpj + exp->cpf, QStringLiteral("/.-")));
            bool justificativa = false;
            // The contact block is needed only when at least one item carries a justification, and
            // only if a contact name exists.
            for (const ItemDue &item : m_due.itens)
                justificativa = justificativa || !item.justificativa.isEmpty();
            if (justificativa && !exp->contato.isEmpty()) {
                m_w.abrir("Contact");
                m_w.elemento("Name", exp->contato);
                if (!exp->email.isEmpty()) {
                    m_w.abrir("Communication");
                    m_w.elemento("ID", exp->email);
                    m_w.elemento("TypeCode", "EM");
                    m_w.fechar();
                }
                if (exp->telefone1) {
                    m_w.abrir("Communication");
                    // DDD and number run together: DDD 11 and 5551234 give "115551234".
                    m_w.elemento("ID", inteiro(exp->ddd1) + inteiro(exp->telefone1));
                    m_w.elemento("TypeCode", "TE");
                    m_w.fechar();
                }
                m_w.fechar();
            }
            m_w.fechar();
        }

        m_w.abrir("ExitOffice");
        m_w.elemento("ID", m_capa.unidadeEmbarque);
        m_w.abrir("Warehouse");
        // A recinto, when filled, wins; otherwise the address reference is sent with the same type
        // code rule as the despatch office.
        if (!m_capa.unidadeEmbarqueRecinto.isEmpty()) {
            m_w.elemento("ID", m_capa.unidadeEmbarqueRecinto);
            m_w.elemento("TypeCode", "281");
        } else {
            m_w.elemento("ID", m_capa.unidadeEmbarqueRefEndereco);
            m_w.elemento("TypeCode", tipoArmazemDomiciliar());
        }
        m_w.fechar();
        m_w.fechar();
    }

    // The start of GovernmentAgencyGoodsItem, the same in every variant.
    void inicioMercadoria(const ItemDue &item, bool comJustificativa)
    {
        // Written even when empty or zero (as a formatted zero); the check below records the
        // problem.
        m_w.elemento("CustomsValueAmount", dois(item.valorLe));
        if (vazioOuZero(item.valorLe))
            problema(QStringLiteral("Valor LE não preenchido e/ou zerado"));
        const QString &enq1 = item.enquadramento[0];
        // Needs at least one enquadramento entry; only these three codes in the first one add the
        // financed value.
        if (enq1 == u"81501" || enq1 == u"81502" || enq1 == u"81503")
            m_w.elemento("FinancedValueAmount", dois(item.valorCv));
        m_w.elemento("SequenceNumeric", QString::number(item.codDueItem));
        m_w.abrir("Destination");
        m_w.elemento("CountryCode", item.paisDestino);
        m_w.abrir("GoodsMeasure");
        m_w.elemento("TariffQuantity", cinco(item.quantidadeMe));
        m_w.fechar();
        m_w.fechar();
        if (item.paisDestino.isEmpty())
            problema(QStringLiteral("Pais de destino não preenchido"));
        // NF-e items put the justification here; items without NF-e put it after their procedures
        // (see itemSemNFe).
        if (comJustificativa)
            justificativa(item);
        if (!item.prioridadeCarga.isEmpty())
            informacao(item.prioridadeCarga, "PRI");
        for (const Drawback &d : item.drawbacks)
            drawback(d);
    }

    void justificativa(const ItemDue &item)
    {
        if (item.justificativa.isEmpty())
            return;
        m_w.abrir("AdditionalInformation");
        m_w.elemento("StatementTypeCode", "AVD");
        m_w.elemento("StatementDescription", item.justificativa);
        m_w.fechar();
    }

    void drawback(const Drawback &d)
    {
        m_w.abrir("AdditionalDocument");
        m_w.elemento("CategoryCode", d.tipo);
        m_w.elemento("ID", d.atoConcessorio);
        m_w.elemento("ItemID", d.itemAtoConcessorio);
        m_w.elemento("QuantityQuantity", cinco(d.quantidade));
        // These test presence, not value, so a present zero is still written and counts as filled
        // in the check below.
        if (d.valorReComCobertura)
            m_w.elemento("ValueWithExchangeCoverAmount", dois(d.valorReComCobertura));
        if (d.valorReSemCobertura)
            m_w.elemento("ValueWithoutExchangeCoverAmount", dois(d.valorReSemCobertura));
        m_w.elemento("DrawbackHsClassification", d.ncm);
        m_w.elemento("DrawbackRecipientId", d.cnpj);
        m_w.fechar();
        if (d.tipo.isEmpty())
            problema(QStringLiteral("Tipo do drawback não preenchido"));
        if (d.atoConcessorio.isEmpty())
            problema(QStringLiteral("Ato concessório do drawback não preenchido"));
        if (d.itemAtoConcessorio.isEmpty())
            problema(QStringLiteral("Item do ato concessório do drawback não preenchido"));
        if (!d.quantidade)
            problema(QStringLiteral("Quantidade drawback não preenchido"));
        // A problem only when both values are absent; one of the two is enough.
        if (!d.valorReComCobertura && !d.valorReSemCobertura)
            problema(QStringLiteral("Valor c/ cobertura e/ou s/ cobertura do drawback não preenchido"));
        if (d.ncm.isEmpty())
            problema(QStringLiteral("NCM do drawback não preenchido"));
        if (d.cnpj.isEmpty())
            problema(QStringLiteral("CNPJ do drawback não preenchido"));
    }

    // One ProductCharacteristics per attribute, in the item's order; no checks on their contents.
    void atributos(const ItemDue &item)
    {
        for (const AtributoItem &a : item.atributos) {
            m_w.abrir("ProductCharacteristics");
            m_w.elemento("TypeCode", a.codAtt);
            m_w.elemento("Description", a.atributo);
            m_w.fechar();
        }
    }

    // From NetNetWeightMeasure to ValuationAdjustment, the same in every variant.
    void pesoEnquadramentos(const ItemDue &item)
    {
        m_w.abrir("GoodsMeasure");
        m_w.elemento("NetNetWeightMeasure", cinco(item.pesoLiquido));
        m_w.fechar();
        if (vazioOuZero(item.pesoLiquido))
            problema(QStringLiteral("Peso Líquido(KG) não preenchido e/ou zerado"));
        // Empty slots are skipped without a gap; only an empty first slot is reported, so 1 and 3
        // filled give two GovernmentProcedure elements and no problem.
        for (size_t i = 0; i < item.enquadramento.size(); ++i) {
            if (item.enquadramento[i].isEmpty()) {
                if (i == 0)
                    problema(QStringLiteral("Enquadramento não preenchido"));
                continue;
            }
            m_w.abrir("GovernmentProcedure");
            m_w.elemento("CurrentCode", item.enquadramento[i]);
            m_w.fechar();
        }
        if (!item.tipoDeclaracao.isEmpty()) {
            m_w.abrir("PreviousDocument");
            m_w.elemento("ID", item.tipoDeclaracao);
            m_w.elemento("TypeCode", "830");
            m_w.fechar();
        }
        // Presence decides: a stored zero percentage still writes the adjustment, with the value
        // as plain text rather than a fixed number of decimals.
        if (item.comissaoAgentePercentual) {
            m_w.abrir("ValuationAdjustment");
            m_w.elemento("AdditionCode", "149");
            m_w.elemento("PercentageNumeric", io::xmlTexto(*item.comissaoAgentePercentual));
            m_w.fechar();
        }
    }

    // `importacao` changes only the label in the messages ("Imp" or "Exp"); the element is the
    // same for both kinds.
    void documento(const DocumentoItem &d, bool importacao)
    {
        m_w.abrir("AdditionalDocument");
        m_w.elemento("CategoryCode", d.tipo);
        m_w.elemento("ID", d.numero);
        m_w.elemento("ItemID", d.item);
        m_w.elemento("QuantityQuantity", cinco(d.quantidade));
        if (!d.comprot.isEmpty()) {
            m_w.abrir("AdditionalInformation");
            m_w.elemento("StatementDescription", d.comprot);
            m_w.elemento("StatementTypeCode", "ABC");
            m_w.fechar();
        }
        m_w.fechar();
        const QString tipo = importacao ? QStringLiteral("Imp") : QStringLiteral("Exp");
        if (d.tipo.isEmpty())
            problema(QStringLiteral("Tipo Doc/%1 não preenchido").arg(tipo));
        if (d.numero.isEmpty())
            problema(QStringLiteral("Numero Doc/%1 não preenchido").arg(tipo));
        if (d.item.isEmpty())
            problema(QStringLiteral("Item Doc/%1 não preenchido").arg(tipo));
        // Presence only: a quantity of zero passes this check.
        if (!d.quantidade)
            problema(QStringLiteral("Quantidade Doc/%1 não preenchido").arg(tipo));
    }

    // LPCO, import and export documents and temporary exports: the end of
    // GovernmentAgencyGoodsItem in every variant.
    void documentos(const ItemDue &item)
    {
        // An empty LPCO is still written as an element with empty ID, and reported.
        for (const QString &lpco : item.lpcos) {
            m_w.abrir("AdditionalDocument");
            m_w.elemento("CategoryCode", "LPCO");
            m_w.elemento("ID", lpco);
            m_w.fechar();
            if (lpco.isEmpty())
                problema(QStringLiteral("LPCO não preenchido"));
        }
        for (const DocumentoItem &d : item.documentosImportacao)
            documento(d, true);
        for (const DocumentoItem &d : item.documentosExportacao)
            documento(d, false);
        // The days are written as text into LimitDateTime without any conversion.
        for (const ExportacaoTemporaria &t : item.exportacoesTemporarias) {
            m_w.abrir("AdditionalInformation");
            m_w.elemento("StatementDescription", t.dossie);
            m_w.elemento("LimitDateTime", t.dias);
            m_w.elemento("StatementTypeCode", "AAZ");
            m_w.fechar();
            if (t.dossie.isEmpty())
                problema(QStringLiteral("Dossiê da exportação temporária não preenchido"));
            if (t.dias.isEmpty())
                problema(QStringLiteral("Dias da exportação temporária não preenchido"));
        }
    }

    void condicaoVenda(const ItemDue &item)
    {
        m_w.abrir("TradeTerms");
        m_w.elemento("ConditionCode", item.condicaoVenda);
        m_w.fechar();
        if (item.condicaoVenda.isEmpty())
            problema(QStringLiteral("Condição de venda/Incoterm não preenchido"));
    }

    // The issuer's CNPJ inside an NF-e access key: characters 7 to 20.
    static QString cnpjDaChave(const QString &chave) { return chave.mid(6, 14); }

    // The NF-e layout: goods item with commodity and invoice lines, then the Invoice with the main
    // key and its referenced keys, then the trade terms, all inside one GoodsShipment.
    void itemNFe(const ItemDue &item)
    {
        m_w.abrir("GoodsShipment");
        m_w.abrir("GovernmentAgencyGoodsItem");
        inicioMercadoria(item, true);

        m_w.abrir("Commodity");
        if (!item.descricaoComplementar.isEmpty())
            m_w.elemento("Description", item.descricaoComplementar);
        m_w.elemento("ValueAmount", dois(item.valorCv));
        if (vazioOuZero(item.valorCv))
            problema(QStringLiteral("Valor CV não preenchido e/ou zerado"));
        m_w.abrir("InvoiceLine");
        m_w.elemento("SequenceNumeric", inteiro(item.item));
        // Referenced NF-e lines carry a statistical quantity; complementary ones below use the
        // same element without GoodsMeasure.
        for (const NfReferenciada &r : item.nfReferenciadas) {
            m_w.abrir("ReferencedInvoiceLine");
            m_w.elemento("SequenceNumeric", inteiro(r.item));
            m_w.elemento("InvoiceIdentificationID", r.chave);
            m_w.abrir("GoodsMeasure");
            m_w.elemento("TariffQuantity", cinco(r.qtdeMedEstatistica));
            m_w.fechar();
            m_w.fechar();
            // `r.item` is an optional, so this tests presence; an item number of 0 still passes.
            if (!r.item)
                problema(QStringLiteral("Item da NF-Referenciada não preenchido"));
            if (r.chave.isEmpty())
                problema(QStringLiteral("Chave da NF-Referenciada não preenchido"));
            if (!r.qtdeMedEstatistica)
                problema(QStringLiteral("Qtde Estatistica da NF-Referenciada não preenchido"));
        }
        for (const NfComplementar &c : item.nfComplementares) {
            m_w.abrir("ReferencedInvoiceLine");
            m_w.elemento("SequenceNumeric", inteiro(c.item));
            m_w.elemento("InvoiceIdentificationID", c.chave);
            m_w.fechar();
            if (!c.item)
                problema(QStringLiteral("Item da NF-Complementar não preenchido"));
            if (c.chave.isEmpty())
                problema(QStringLiteral("Chave da NF-Complementar não preenchido"));
        }
        m_w.fechar(); // InvoiceLine
        atributos(item);
        m_w.fechar(); // Commodity

        pesoEnquadramentos(item);
        documentos(item);
        m_w.fechar(); // GovernmentAgencyGoodsItem

        m_w.abrir("Invoice");
        m_w.elemento("ID", item.chaveNfe);
        m_w.elemento("TypeCode", "388");
        m_w.abrir("Submitter");
        m_w.elemento("ID", m_due.exportador ? m_due.exportador->cnpj + m_due.exportador->cpf : QString());
        m_w.fechar();
        // Each key appears a second time as a ReferencedInvoice, referenced ones marked "REM" and
        // complementary ones "COM", in the same order as in InvoiceLine.
        for (const NfReferenciada &r : item.nfReferenciadas)
            faturaReferenciada(r.chave, "REM");
        for (const NfComplementar &c : item.nfComplementares)
            faturaReferenciada(c.chave, "COM");
        m_w.fechar();
        if (item.chaveNfe.isEmpty())
            problema(QStringLiteral("Chave NFe não preenchido"));

        condicaoVenda(item);
        m_w.fechar(); // GoodsShipment
    }

    void faturaReferenciada(const QString &chave, const char *tipo)
    {
        m_w.abrir("ReferencedInvoice");
        m_w.elemento("ID", chave);
        m_w.elemento("TypeCode", tipo);
        m_w.abrir("Submitter");
        // The submitter's ID is cut from the key itself, so a key shorter than expected yields a
        // shorter or empty ID without any problem recorded.
        m_w.elemento("ID", cnpjDaChave(chave));
        m_w.fechar();
        m_w.fechar();
    }

    // The layout without an NF-e key: exporter data up front, the goods described by NCM, units
    // and product, then importer and an invoice that carries only the reason for dispensing the
    // NF.
    void itemSemNFe(const ItemDue &item)
    {
        m_w.abrir("GoodsShipment");
        if (const auto &exp = m_due.exportador) {
            m_w.abrir("Exporter");
            m_w.elemento("Name", exp->nome);
            m_w.elemento("ID", exp->cnpj + exp->cpf);
            m_w.abrir("Address");
            if (exp->paisSigla)
                m_w.elemento("CountryCode", *exp->paisSigla);
            // The state is prefixed with "BR-", so "SP" becomes "BR-SP"; an empty state gives
            // "BR-".
            m_w.elemento("CountrySubDivisionCode", QStringLiteral("BR-") + exp->uf);
            m_w.elemento("Line", exp->endereco);
            m_w.fechar();
            m_w.fechar();
        }

        m_w.abrir("GovernmentAgencyGoodsItem");
        inicioMercadoria(item, false);
        m_w.abrir("Commodity");
        if (!item.descricaoComplementar.isEmpty())
            m_w.elemento("Description", item.descricaoComplementar);
        m_w.elemento("ValueAmount", dois(item.valorCv));
        // No presence check here, unlike the NF-e layout: description, NCM and commercial quantity
        // are written as they are.
        m_w.elemento("CommercialDescription", item.nfeDescricao);
        m_w.abrir("Classification");
        m_w.elemento("ID", item.nfeNcm);
        m_w.elemento("IdentificationTypeCode", "HS");
        m_w.fechar();
        m_w.abrir("GoodsMeasure");
        m_w.elemento("TypeCode", "AAF");
        m_w.elemento("TariffQuantity", cinco(item.quantidadeMe));
        m_w.fechar();
        m_w.abrir("GoodsMeasure");
        if (item.unidadeComercializacao)
            m_w.elemento("UnitDescription", *item.unidadeComercializacao);
        m_w.elemento("TypeCode", "ABW");
        m_w.elemento("TariffQuantity", cinco(item.quantidadeMc));
        m_w.fechar();
        m_w.abrir("Product");
        if (!item.produto.isEmpty())
            m_w.elemento("ID", item.produto);
        m_w.elemento("IdentifierTypeCode", "VN");
        m_w.fechar();
        atributos(item);
        m_w.fechar(); // Commodity

        pesoEnquadramentos(item);
        // Justification goes after the procedures in this layout, where in itemNFe it sits near
        // the start.
        justificativa(item);
        documentos(item);
        m_w.fechar(); // GovernmentAgencyGoodsItem

        if (const auto &imp = m_due.importador) {
            m_w.abrir("Importer");
            m_w.elemento("Name", imp->nome);
            m_w.abrir("Address");
            // The country code needs both a country name and a country abbreviation.
            if (!imp->nomePais.isEmpty() && imp->paisSigla)
                m_w.elemento("CountryCode", *imp->paisSigla);
            m_w.elemento("Line", imp->endereco);
            m_w.fechar();
            m_w.fechar();
        }
        m_w.abrir("Invoice");
        m_w.elemento("TypeCode", "388");
        // Written whether or not the reason is filled; no problem is recorded for it here.
        informacao(m_capa.motivoDispensaNf, "ACG");
        m_w.fechar();
        condicaoVenda(item);
        m_w.fechar(); // GoodsShipment
    }

    const RetratoDue &m_due;
    const CapaDue &m_capa;
    Variante m_variante = Variante::Nenhuma;
    // Non-null only while an item is being written; read by problema.
    const ItemDue *m_item = nullptr;
    QStringList m_problemas;
    // The document's declared encoding; every element and attribute goes through this one writer.
    xml::EscritorXml m_w{"ISO-8859-1"};
};

} // namespace

XmlDue montarXmlDue(const RetratoDue &due)
{
    // A fresh Montagem per call, so problems never carry over from a previous build.
    return Montagem(due).executar();
}

QStringList linhasPainel(const QStringList &problemas)
{
    // The warning line always comes first; an empty problem list gives that line alone.
    return QStringList{kAvisoFaltando} + problemas;
}

QString nomeArquivoXml(const QString &escolhido)
{
    // Case-sensitive: "due.xml" stays as it is, while "due.XML" becomes "due.XML.xml".
    return escolhido.endsWith(QLatin1String(".xml"), Qt::CaseSensitive) ? escolhido
                                                                         : escolhido + QStringLiteral(".xml");
}

std::optional<QString> gravarXmlDue(const QString &caminho, const QByteArray &documento)
{
    // Empty result on success; otherwise the reason reported by io::gravarArquivo.
    if (const auto falha = io::gravarArquivo(caminho, documento))
        return falha->motivo;
    return std::nullopt;
}

} // namespace vestra::due
