// The DU-E document: the three variants against golden files (as element
// trees), the encoding and the root's attributes, the cases of the layout
// and the problem list.

#include "due/core/XmlDue.h"
#include "due/tests/LeituraXml.h"
#include "testing/LocalePtBr.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vestra;
using namespace vestra::due;
using testes::arvoreXml;
using testes::filhos;
using testes::textos;

namespace {

// Reads from the test data folder given at build time by DUE_TESTS_DATA. A missing file gives an
// empty array, which the callers assert against.
QByteArray lerArquivo(const QString &nome)
{
    QFile f(QStringLiteral(DUE_TESTS_DATA "/") + nome);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The CNPJ has digits only, and the declarant ID must come out the same. DDD 11 and telephone
// 33334444 join into the communication "1133334444".
ParteDue exportador()
{
    ParteDue e;
    e.nome = QStringLiteral("Café Exportação Ltda");
    e.cnpj = QStringLiteral("12345678000195");
    e.endereco = QStringLiteral("Rua das Flores, 10");
    e.uf = QStringLiteral("SP");
    e.nomePais = QStringLiteral("BRASIL");
    e.contato = QStringLiteral("Ana Souza");
    e.email = QStringLiteral("ana@cafe.com.br");
    e.ddd1 = 11;
    e.telefone1 = 33334444;
    e.paisSigla = QStringLiteral("BR");
    return e;
}

// The importer has no CNPJ and is found only by name and country. It is used by the variants
// without an NF-e.
ParteDue importador()
{
    ParteDue i;
    i.nome = QStringLiteral("Kaffee Handel GmbH");
    i.endereco = QStringLiteral("Hafenstraße 1, Hamburg");
    i.nomePais = QStringLiteral("ALEMANHA");
    i.paisSigla = QStringLiteral("DE");
    return i;
}

// A complete item with no sub-records.
ItemDue itemSimples(int numero)
{
    // Framework 80000 is not one of the financed ones, so this item writes no FinancedValueAmount.
    ItemDue it;
    it.codDueItem = numero;
    it.valorLe = 1000;
    it.item = numero;
    it.quantidadeMe = 60;
    it.valorCv = 1100;
    it.chaveNfe = QStringLiteral("35240112345678000195550010000012341000012345");
    it.enquadramento[0] = QStringLiteral("80000");
    it.paisDestino = QStringLiteral("DE");
    it.condicaoVenda = QStringLiteral("FOB");
    it.pesoLiquido = 60;
    it.nfeNcm = QStringLiteral("09011110");
    it.nfeDescricao = QStringLiteral("CAFE CRU EM GRAO");
    it.quantidadeMc = 1;
    it.produto = QStringLiteral("CF-01");
    it.unidadeComercializacao = QStringLiteral("SACA 60 KG");
    return it;
}

// A complete item with one row of every sub-record.
ItemDue itemCompleto(int numero)
{
    // Adds every optional field to the simple item, with one row in each sub-record list, so every
    // branch of the writer is reached.
    ItemDue it = itemSimples(numero);
    it.descricaoComplementar = QStringLiteral("Café arábica, safra 2024");
    it.justificativa = QStringLiteral("Embarque parcial");
    it.prioridadeCarga = QStringLiteral("1");
    it.enquadramento[1] = QStringLiteral("99101");
    it.tipoDeclaracao = QStringLiteral("2401234567");
    it.comissaoAgentePercentual = 2.5;
    it.nfReferenciadas.push_back({3, QStringLiteral("35240198765432000110550010000099991000099999"), 12.5});
    it.nfComplementares.push_back({4, QStringLiteral("35240111222333000181550010000077771000077777")});
    it.drawbacks.push_back({QStringLiteral("AC"), QStringLiteral("12345678000195"), QStringLiteral("09011110"),
                            QStringLiteral("20240000001"), QStringLiteral("001"), 10, 500.5, std::nullopt});
    it.lpcos.push_back(QStringLiteral("E2400000001"));
    it.documentosImportacao.push_back(
        {QStringLiteral("DI"), QStringLiteral("2401234560"), 2, QStringLiteral("1"), QStringLiteral("CP-9")});
    it.documentosExportacao.push_back(
        {QStringLiteral("DUE"), QStringLiteral("24BR0000000011"), 1, QStringLiteral("2"), QString()});
    it.exportacoesTemporarias.push_back({QStringLiteral("90"), QStringLiteral("D-123")});
    it.atributos.push_back({QStringLiteral("ATT_1234"), QStringLiteral("01")});
    return it;
}

// Builds a DU-E of the given fiscal document kind, with one complete item and one simple item.
// Only kinds other than 1 get a reason for having no NF.
RetratoDue dueCompleta(int tipo)
{
    RetratoDue d;
    CapaDue &c = d.capa;
    // Values outside 1 to 3 are used by the problem tests to get the "not filled in" path.
    c.tipoDocumentoFiscal = tipo;
    c.regRuc = QStringLiteral("4BR12345678200000000000000000000001");
    c.unidadeDespacho = QStringLiteral("0817700");
    c.unidadeDespachoAlfandegado = QStringLiteral("Sim");
    c.unidadeDespachoRecinto = QStringLiteral("8911101");
    c.unidadeEmbarque = QStringLiteral("0817800");
    c.unidadeEmbarqueRecinto = QStringLiteral("8931318");
    c.formaExportacao = QStringLiteral("1001");
    c.observacoesGerais = QStringLiteral("Carga paletizada & lonada <frágil>");
    c.moeda = 220;
    c.moedaSimbolo = QStringLiteral("USD");
    if (tipo != 1)
        c.motivoDispensaNf = QStringLiteral("3001");
    d.exportador = exportador();
    d.importador = importador();
    d.itens.push_back(itemCompleto(1));
    d.itens.push_back(itemSimples(2));
    return d;
}

} // namespace

// Each variant against its golden file, compared as element trees with their
// namespaces, attributes and texts.
TEST(XmlDue, VariantsMatchTheirGoldenFiles)
{
    // Each case pairs a kind with its golden file. simples strips the no-NF variant down to its
    // minimum.
    const struct {
        int tipo;
        const char *arquivo;
        bool simples;
    } casos[] = {
        {1, "due_nfe.xml", false},
        {2, "due_nff.xml", false},
        {3, "due_nonf.xml", true},
    };
    for (const auto &c : casos) {
        RetratoDue d = dueCompleta(c.tipo);
        if (c.simples) {
            // The no-NF golden file has no RUC, no general observations, no importer and one
            // simple item.
            d.capa.regRuc.clear();
            d.capa.observacoesGerais.clear();
            d.importador.reset();
            d.itens.pop_back();
            d.itens[0] = itemSimples(1);
        }
        // montarXmlDue always returns a document, and ok() reports whether any problems were
        // listed.
        const XmlDue x = montarXmlDue(d);
        EXPECT_TRUE(x.ok()) << x.problemas.join(u'\n').toStdString();
        const QByteArray golden = lerArquivo(QString::fromLatin1(c.arquivo));
        ASSERT_FALSE(golden.isEmpty()) << c.arquivo;
        // Comparing normalized element trees ignores indentation and attribute quoting, while
        // names, namespaces, attributes and texts still must match.
        EXPECT_EQ(arvoreXml(x.documento).toStdString(), arvoreXml(golden).toStdString()) << c.arquivo;
    }
}

// ISO-8859-1 with standalone="yes", indented; the root's attributes in
// their order, the schema location's trailing blank only in the NF-e variant.
TEST(XmlDue, DeclarationRootAttributesAndEncoding)
{
    for (int tipo : {1, 2, 3}) {
        const QByteArray xml = montarXmlDue(dueCompleta(tipo)).documento;
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n")) << tipo;
        // The root is compared as one exact string, so the attribute order and the schema
        // location's trailing blank for kind 1 are both checked.
        const QByteArray raiz = QByteArray(
            "<Declaration xmlns:ds=\"urn:wco:datamodel:WCO:GoodsDeclaration_DS:1\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"urn:wco:datamodel:WCO:GoodsDeclaration:1 GoodsDeclaration_1p0_DUE.xsd")
            + (tipo == 1 ? " " : "") + "\" xmlns=\"urn:wco:datamodel:WCO:GoodsDeclaration:1\">";
        EXPECT_TRUE(xml.contains(raiz)) << tipo << "\n" << xml.left(400).toStdString();
        // Indented: each element starts its own line.
        EXPECT_TRUE(xml.contains("\n  <Declaration")) << tipo;
        // "ç" and "ã" are single Latin-1 bytes; text is escaped.
        EXPECT_TRUE(xml.contains("Caf\xE9 Exporta\xE7\xE3o Ltda") || tipo == 1) << tipo;
        EXPECT_TRUE(xml.contains("Carga paletizada &amp; lonada &lt;fr\xE1gil&gt;")) << tipo;
    }
    // A character Latin-1 lacks is written as a character reference.
    RetratoDue d = dueCompleta(1);
    // The euro sign is outside Latin-1, so the writer must use a numeric character reference.
    d.capa.observacoesGerais = QStringLiteral("Preço em €");
    const QByteArray xml = montarXmlDue(d).documento;
    // Parsing the document gives back the original text, reference included.
    EXPECT_EQ(textos(xml, "//d:AdditionalInformation[d:StatementTypeCode='AAI']/d:StatementDescription"),
              QStringList{QStringLiteral("Preço em €")});
    EXPECT_TRUE(xml.contains("Pre\xE7o em &#8364;")) << xml.toStdString();
    // Control characters XML cannot hold are left out; the document parses.
    d.capa.observacoesGerais = QStringLiteral("a\x01" "b\x0B c\td ") + QString::fromUcs4(U"\U0001F4E6", 1);
    EXPECT_EQ(textos(montarXmlDue(d).documento, "//d:AdditionalInformation[d:StatementTypeCode='AAI']/d:StatementDescription"),
              QStringList{QStringLiteral("ab c\td ") + QString::fromUcs4(U"\U0001F4E6", 1)});
}

// Number texts keep "." under a Brazilian locale.
TEST(XmlDue, NumbersUnderBrazilianLocale)
{
    // The Brazilian locale uses a decimal comma, so any locale-aware formatting in the writer
    // would show up as a comma here.
    fixtures::LocalePtBr ptBr;
    ASSERT_TRUE(ptBr.ativo());
    const struct {
        void (*preparar)(ItemDue &);
        const char *caminho;
        const char *texto;
    } casos[] = {
        {[](ItemDue &i) { i.valorLe = 1234.5; }, "//d:GoodsShipment[1]/d:GovernmentAgencyGoodsItem/d:CustomsValueAmount",
         "1234.50"},
        {[](ItemDue &i) { i.valorLe = 0.125; }, "//d:GoodsShipment[1]/d:GovernmentAgencyGoodsItem/d:CustomsValueAmount",
         "0.13"},
        {[](ItemDue &i) { i.valorLe = 12 * 2.72875; },
         "//d:GoodsShipment[1]/d:GovernmentAgencyGoodsItem/d:CustomsValueAmount", "32.75"},
        {[](ItemDue &i) { i.quantidadeMe = 3; },
         "//d:GoodsShipment[1]/d:GovernmentAgencyGoodsItem/d:Destination/d:GoodsMeasure/d:TariffQuantity", "3.00000"},
        {[](ItemDue &i) { i.comissaoAgentePercentual = 2.5; }, "//d:GoodsShipment[1]//d:PercentageNumeric", "2.5"},
        {[](ItemDue &i) { i.comissaoAgentePercentual = 5; }, "//d:GoodsShipment[1]//d:PercentageNumeric", "5"},
        {[](ItemDue &i) { i.pesoLiquido = 1234.567891; }, "//d:GoodsShipment[1]//d:NetNetWeightMeasure", "1234.56789"},
    };
    // Checked in the NF-e variant and the no-NF variant.
    for (int tipo : {1, 3}) {
        for (const auto &c : casos) {
            RetratoDue d = dueCompleta(tipo);
            c.preparar(d.itens[0]);
            const XmlDue x = montarXmlDue(d);
            EXPECT_EQ(textos(x.documento, c.caminho), QStringList{QString::fromLatin1(c.texto)})
                << tipo << " " << c.caminho;
        }
    }
}

TEST(XmlDue, HeaderCases)
{
    // REG_DUE without its dash, first in the declaration; none when empty.
    RetratoDue d = dueCompleta(1);
    // The dash is removed, so "21BR000123456-7" becomes "21BR0001234567", and ID is the first
    // child of the declaration.
    d.capa.regDue = QStringLiteral("21BR000123456-7");
    QByteArray xml = montarXmlDue(d).documento;
    EXPECT_EQ(textos(xml, "/d:Declaration/d:DeclarationNFe/d:ID"), QStringList{QStringLiteral("21BR0001234567")});
    EXPECT_EQ(filhos(xml, "/d:Declaration/d:DeclarationNFe").value(0), QStringLiteral("ID"));
    d.capa.regDue.clear();
    EXPECT_TRUE(textos(montarXmlDue(d).documento, "/d:Declaration/d:DeclarationNFe/d:ID").isEmpty());

    // The warehouse TypeCodes by the dispatch and shipment switches.
    const struct {
        const char *alfandegado;
        const char *domiciliar;
        const char *recintoEmbarque;
        QStringList despacho; // ID, TypeCode
        QStringList embarque;
    } armazens[] = {
        {"Sim", "Não", "8931318", {"8911101", "281"}, {"8931318", "281"}},
        {"", "Sim", "8931318", {"8911101", "281"}, {"8931318", "281"}},
        {"Não", "Não", "", {"12345678000195", "22"}, {"Porto, armazém 3", "22"}},
        {"Não", "Sim", "", {"12345678000195", "19"}, {"Porto, armazém 3", "19"}},
        {"Não", "", "8931318", {"12345678000195", "22"}, {"8931318", "281"}},
    };
    for (const auto &a : armazens) {
        RetratoDue d = dueCompleta(2);
        d.capa.unidadeDespachoAlfandegado = QString::fromUtf8(a.alfandegado);
        d.capa.unidadeDespachoDomiciliar = QString::fromUtf8(a.domiciliar);
        d.capa.unidadeDespachoCnpj = QStringLiteral("12345678000195");
        d.capa.unidadeDespachoLatitude = QStringLiteral("-23.96");
        d.capa.unidadeDespachoLongitude = QStringLiteral("-46.33");
        d.capa.unidadeDespachoEndereco = QStringLiteral("Av. Portuária, 1");
        d.capa.unidadeEmbarqueRecinto = QString::fromUtf8(a.recintoEmbarque);
        d.capa.unidadeEmbarqueRefEndereco = QStringLiteral("Porto, armazém 3");
        const XmlDue x = montarXmlDue(d);
        EXPECT_TRUE(x.ok()) << a.alfandegado << x.problemas.join(u'|').toStdString();
        const QStringList despacho = textos(x.documento, "//d:DeclarationOffice/d:Warehouse/d:ID")
                                     + textos(x.documento, "//d:DeclarationOffice/d:Warehouse/d:TypeCode");
        const QStringList embarque = textos(x.documento, "//d:ExitOffice/d:Warehouse/d:ID")
                                     + textos(x.documento, "//d:ExitOffice/d:Warehouse/d:TypeCode");
        EXPECT_EQ(despacho, a.despacho) << a.alfandegado << "/" << a.domiciliar;
        EXPECT_EQ(embarque, a.embarque) << a.alfandegado << "/" << a.domiciliar;
        // Only the explicit "Não" adds the coordinates and the address after ID and TypeCode.
        const bool fora = QString::fromUtf8(a.alfandegado) == QStringLiteral("Não");
        const QStringList esperados = fora ? QStringList{"ID", "TypeCode", "LatitudeMeasure", "LongitudeMeasure", "Address"}
                                           : QStringList{"ID", "TypeCode"};
        EXPECT_EQ(filhos(x.documento, "//d:DeclarationOffice/d:Warehouse"), esperados);
    }

    // The declarant: CNPJ and CPF without marks; the contact only when an item
    // has a justification, its communications only when set.
    const struct {
        const char *cnpj;
        const char *cpf;
        bool justificativa;
        const char *email;
        std::optional<int> telefone;
        QString id;
        QStringList contato; // Declarant's children
        QStringList comunicacoes;
    } declarantes[] = {
        {"", "123.456.789-09", false, "a@b.c", 33334444, "12345678909", {"ID"}, {}},
        {"12345678000195", "", false, "a@b.c", 33334444, "12345678000195", {"ID"}, {}},
        {"12.345.678/0001-95", "", true, "a@b.c", 33334444, "12345678000195", {"ID", "Contact"}, {"a@b.c", "1133334444"}},
        {"12345678000195", "", true, "", std::nullopt, "12345678000195", {"ID", "Contact"}, {}},
        {"12345678000195", "", true, "", 5550000, "12345678000195", {"ID", "Contact"}, {"115550000"}},
    };
    for (const auto &c : declarantes) {
        RetratoDue d = dueCompleta(1);
        d.exportador->cnpj = QString::fromUtf8(c.cnpj);
        d.exportador->cpf = QString::fromUtf8(c.cpf);
        d.exportador->email = QString::fromUtf8(c.email);
        d.exportador->telefone1 = c.telefone;
        // Item 1's justification is cleared, so a Contact can only come from item 2. This shows
        // that any item's justification is enough.
        d.itens[0].justificativa.clear();
        if (c.justificativa)
            d.itens[1].justificativa = QStringLiteral("Motivo");
        const QByteArray xml = montarXmlDue(d).documento;
        EXPECT_EQ(textos(xml, "//d:Declarant/d:ID"), QStringList{c.id}) << c.cnpj << c.cpf;
        EXPECT_EQ(filhos(xml, "//d:Declarant"), c.contato) << c.cnpj << c.cpf;
        EXPECT_EQ(textos(xml, "//d:Declarant/d:Contact/d:Communication/d:ID"), c.comunicacoes) << c.cnpj;
    }
    // No contact name, no contact; a declarant not found, no Declarant.
    d = dueCompleta(1);
    d.exportador->contato.clear();
    EXPECT_EQ(filhos(montarXmlDue(d).documento, "//d:Declarant"), QStringList{"ID"});
    // Without an exporter the Declarant element is left out. The invoice's Submitter ID is still
    // written, with empty text.
    d.exportador.reset();
    xml = montarXmlDue(d).documento;
    EXPECT_TRUE(textos(xml, "//d:Declarant").isEmpty());
    EXPECT_EQ(textos(xml, "//d:GoodsShipment[1]/d:Invoice/d:Submitter/d:ID"), QStringList{QString()});
}

TEST(XmlDue, ItemCases)
{
    // FinancedValueAmount only with the financed frameworks, between
    // CustomsValueAmount and SequenceNumeric.
    const struct {
        const char *enquadramento;
        bool financiado;
    } enquadramentos[] = {{"81501", true}, {"81502", true}, {"81503", true}, {"80000", false}, {"815020", false}};
    for (int tipo : {1, 2}) {
        for (const auto &e : enquadramentos) {
            RetratoDue d = dueCompleta(tipo);
            d.itens[0].enquadramento[0] = QString::fromLatin1(e.enquadramento);
            // 99.9 is written as 99.90, with two decimals like the other amounts.
            d.itens[0].valorCv = 99.9;
            const QByteArray xml = montarXmlDue(d).documento;
            const QStringList nomes = filhos(xml, "//d:GoodsShipment[1]/d:GovernmentAgencyGoodsItem");
            if (e.financiado) {
                EXPECT_EQ(nomes.mid(0, 3), (QStringList{"CustomsValueAmount", "FinancedValueAmount", "SequenceNumeric"}))
                    << e.enquadramento;
                EXPECT_EQ(textos(xml, "//d:GoodsShipment[1]//d:FinancedValueAmount"), QStringList{"99.90"});
            } else {
                EXPECT_FALSE(nomes.contains(QStringLiteral("FinancedValueAmount"))) << e.enquadramento;
            }
        }
    }

    // Two items: two GoodsShipment, each with one goods item, its own
    // invoice and its own trade terms.
    RetratoDue d = dueCompleta(1);
    // A second item with its own incoterm and key shows that each GoodsShipment carries its own
    // invoice and trade terms.
    d.itens[1].condicaoVenda = QStringLiteral("CIF");
    d.itens[1].chaveNfe = QStringLiteral("35240112345678000195550010000012351000012351");
    QByteArray xml = montarXmlDue(d).documento;
    for (const char *c : {"//d:GoodsShipment[1]", "//d:GoodsShipment[2]"}) {
        const QStringList nomes = filhos(xml, c);
        EXPECT_EQ(nomes, (QStringList{"GovernmentAgencyGoodsItem", "Invoice", "TradeTerms"})) << c;
    }
    EXPECT_EQ(textos(xml, "//d:GoodsShipment/d:TradeTerms/d:ConditionCode"), (QStringList{"FOB", "CIF"}));
    EXPECT_EQ(textos(xml, "//d:GoodsShipment/d:GovernmentAgencyGoodsItem/d:SequenceNumeric"), (QStringList{"1", "2"}));
    // A referenced key's Submitter is the issuer's CNPJ inside it.
    EXPECT_EQ(textos(xml, "//d:GoodsShipment[1]/d:Invoice/d:ReferencedInvoice/d:Submitter/d:ID"),
              (QStringList{"98765432000110", "11222333000181"}));
    // With a RUC set, UCR is the last child of DeclarationNFe.
    EXPECT_EQ(filhos(xml, "/d:Declaration/d:DeclarationNFe").last(), QStringLiteral("UCR"));

    // The paper-invoice variants: the exporter's country only when found, the
    // importer's only when named and found; the unit only when found.
    d = dueCompleta(2);
    // Kind 2, without a key, writes the parties' addresses. The missing country code drops
    // CountryCode and leaves the subdivision and the line.
    d.exportador->paisSigla.reset();
    d.importador->nomePais.clear();
    // Without a unit of commerce, the second measure keeps only its TypeCode and quantity, and an
    // empty product code leaves Product with only its type code.
    d.itens[0].unidadeComercializacao.reset();
    d.itens[0].produto.clear();
    xml = montarXmlDue(d).documento;
    EXPECT_EQ(filhos(xml, "//d:GoodsShipment[1]/d:Exporter/d:Address"), (QStringList{"CountrySubDivisionCode", "Line"}));
    EXPECT_EQ(filhos(xml, "//d:GoodsShipment[1]/d:Importer/d:Address"), QStringList{"Line"});
    EXPECT_EQ(filhos(xml, "//d:GoodsShipment[1]//d:Commodity/d:GoodsMeasure[2]"), (QStringList{"TypeCode", "TariffQuantity"}));
    EXPECT_EQ(filhos(xml, "//d:GoodsShipment[1]//d:Commodity/d:Product"), QStringList{"IdentifierTypeCode"});
    // Without either party, GoodsShipment has only the item, the invoice and the terms.
    d.exportador.reset();
    d.importador.reset();
    xml = montarXmlDue(d).documento;
    EXPECT_EQ(filhos(xml, "//d:GoodsShipment[1]"), (QStringList{"GovernmentAgencyGoodsItem", "Invoice", "TradeTerms"}));
}

TEST(XmlDue, ProblemsInTheOrderFound)
{
    // Each case changes a complete DU-E and lists the problems in the exact order the writer
    // checks them: header first, then each item field in turn.
    const struct {
        const char *nome;
        void (*preparar)(RetratoDue &);
        QStringList problemas;
    } casos[] = {
        {"header and item 2",
         [](RetratoDue &d) {
             d.capa.formaExportacao.clear();
             d.itens[1].paisDestino.clear();
             d.itens[1].condicaoVenda.clear();
         },
         {"Forma de exportação não preenchido", "Item: 2 - Pais de destino não preenchido",
          "Item: 2 - Condição de venda/Incoterm não preenchido"}},
        {"drawback with only its kind",
         [](RetratoDue &d) { d.itens[0].drawbacks = {Drawback{QStringLiteral("AC")}}; },
         {"Item: 1 - Ato concessório do drawback não preenchido",
          "Item: 1 - Item do ato concessório do drawback não preenchido", "Item: 1 - Quantidade drawback não preenchido",
          "Item: 1 - Valor c/ cobertura e/ou s/ cobertura do drawback não preenchido",
          "Item: 1 - NCM do drawback não preenchido", "Item: 1 - CNPJ do drawback não preenchido"}},
        {"empty drawback",
         [](RetratoDue &d) { d.itens[0].drawbacks = {Drawback{}}; },
         {"Item: 1 - Tipo do drawback não preenchido", "Item: 1 - Ato concessório do drawback não preenchido",
          "Item: 1 - Item do ato concessório do drawback não preenchido", "Item: 1 - Quantidade drawback não preenchido",
          "Item: 1 - Valor c/ cobertura e/ou s/ cobertura do drawback não preenchido",
          "Item: 1 - NCM do drawback não preenchido", "Item: 1 - CNPJ do drawback não preenchido"}},
        {"no fiscal document kind, no currency, no dispatch",
         [](RetratoDue &d) {
             // The kind is checked first and the currency last, with dispatch in between, whatever
             // order the fields are cleared in.
             d.capa.tipoDocumentoFiscal.reset();
             d.capa.moeda.reset();
             d.capa.unidadeDespacho.clear();
             d.capa.unidadeDespachoRecinto.clear();
         },
         {"Tipo de Documento Fiscal não preenchido", "Local de despacho não preenchido",
          "Recinto do local de despacho não preenchido", "Moeda não preenchido"}},
        {"a kind outside 1 to 3", [](RetratoDue &d) { d.capa.tipoDocumentoFiscal = 7; },
         {"Tipo de Documento Fiscal não preenchido"}},
        {"no item", [](RetratoDue &d) { d.itens.clear(); }, {"Minimo de um item preenchido"}},
        {"every empty field of an NF-e item",
         [](RetratoDue &d) {
             // Every NF-e item field is emptied, and each empty sub-record row reports each of its
             // fields. Without drawbacks there are no drawback lines.
             ItemDue &i = d.itens[0];
             i.valorLe = 0;
             i.paisDestino.clear();
             i.valorCv.reset();
             i.nfReferenciadas = {NfReferenciada{}};
             i.nfComplementares = {NfComplementar{}};
             i.pesoLiquido = 0;
             i.enquadramento = {};
             i.lpcos = {QString()};
             i.documentosImportacao = {DocumentoItem{}};
             i.documentosExportacao = {DocumentoItem{}};
             i.exportacoesTemporarias = {ExportacaoTemporaria{}};
             i.chaveNfe.clear();
             i.condicaoVenda.clear();
             d.itens[0].drawbacks.clear();
         },
         {"Item: 1 - Valor LE não preenchido e/ou zerado", "Item: 1 - Pais de destino não preenchido",
          "Item: 1 - Valor CV não preenchido e/ou zerado", "Item: 1 - Item da NF-Referenciada não preenchido",
          "Item: 1 - Chave da NF-Referenciada não preenchido",
          "Item: 1 - Qtde Estatistica da NF-Referenciada não preenchido",
          "Item: 1 - Item da NF-Complementar não preenchido", "Item: 1 - Chave da NF-Complementar não preenchido",
          "Item: 1 - Peso Líquido(KG) não preenchido e/ou zerado", "Item: 1 - Enquadramento não preenchido",
          "Item: 1 - LPCO não preenchido", "Item: 1 - Tipo Doc/Imp não preenchido",
          "Item: 1 - Numero Doc/Imp não preenchido", "Item: 1 - Item Doc/Imp não preenchido",
          "Item: 1 - Quantidade Doc/Imp não preenchido", "Item: 1 - Tipo Doc/Exp não preenchido",
          "Item: 1 - Numero Doc/Exp não preenchido", "Item: 1 - Item Doc/Exp não preenchido",
          "Item: 1 - Quantidade Doc/Exp não preenchido",
          "Item: 1 - Dossiê da exportação temporária não preenchido",
          "Item: 1 - Dias da exportação temporária não preenchido", "Item: 1 - Chave NFe não preenchido",
          "Item: 1 - Condição de venda/Incoterm não preenchido"}},
    };
    for (const auto &c : casos) {
        RetratoDue d = dueCompleta(1);
        c.preparar(d);
        const XmlDue x = montarXmlDue(d);
        // The problems are compared as a list, so both their wording and their order count.
        EXPECT_EQ(x.problemas, c.problemas) << c.nome;
        EXPECT_FALSE(x.ok()) << c.nome;
        // The document is still built in full.
        EXPECT_NE(arvoreXml(x.documento), QStringLiteral("<not well-formed>")) << c.nome;
    }

    // Without an invoice there are no NF-e problems, nor one for a zero CV.
    RetratoDue d = dueCompleta(3);
    d.itens[0].valorCv = 0;
    d.itens[0].chaveNfe.clear();
    d.itens[0].nfReferenciadas = {NfReferenciada{}};
    d.itens[0].nfComplementares = {NfComplementar{}};
    EXPECT_TRUE(montarXmlDue(d).ok()) << montarXmlDue(d).problemas.join(u'|').toStdString();
    // Without an invoice, no referenced invoice lines are written even when rows exist.
    EXPECT_TRUE(textos(montarXmlDue(d).documento, "//d:ReferencedInvoiceLine").isEmpty());

    // A kind outside 1 to 3 gives no declaration element.
    d = dueCompleta(7);
    // Kind 7 writes no Declaration variant element, so the first child of the root is
    // DeclarationOffice.
    EXPECT_EQ(filhos(montarXmlDue(d).documento, "/d:Declaration").value(0), QStringLiteral("DeclarationOffice"));

    // linhasPainel puts kAvisoFaltando in front of the problems for display.
    EXPECT_EQ(linhasPainel({QStringLiteral("Moeda não preenchido")}),
              (QStringList{kAvisoFaltando, QStringLiteral("Moeda não preenchido")}));
}

TEST(XmlDue, SavedFileName)
{
    const struct {
        const char *escolhido;
        const char *gravado;
    } casos[] = {
        {"retorno.XML", "retorno.XML.xml"},
        {"retorno.xml", "retorno.xml"},
        {"retorno", "retorno.xml"},
        {"retorno.Xml", "retorno.Xml.xml"},
        {"xml", "xml.xml"},
    };
    // Only a lowercase ".xml" ending is kept. Any other case, a missing extension, or the bare
    // "xml" gets ".xml" appended.
    for (const auto &c : casos)
        EXPECT_EQ(nomeArquivoXml(QString::fromLatin1(c.escolhido)), QString::fromLatin1(c.gravado));

    QTemporaryDir dir;
    const QString alvo = dir.filePath(QStringLiteral("due.xml"));
    // nullopt means the bytes were written as given. Anything else carries the reason for failure.
    ASSERT_EQ(gravarXmlDue(alvo, "<a/>"), std::nullopt);
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<a/>"));
    // A folder that does not exist: the reason, and no file.
    EXPECT_NE(gravarXmlDue(dir.filePath(QStringLiteral("falta/due.xml")), "<a/>"), std::nullopt);
}

namespace {

// The names the published schema declares for elements, and its target namespace.
QSet<QString> nomesDoEsquema(QString &namespaceAlvo)
{
    // Collects every name attribute of the schema's element declarations at any depth. It also
    // returns the schema's target namespace through the parameter.
    QSet<QString> nomes;
    const testes::Documento xsd = testes::lerXml(lerArquivo(QStringLiteral("GoodsDeclaration_1p0_DUE.xsd")));
    // A schema that does not parse gives an empty set and leaves namespaceAlvo untouched. The
    // caller's size check catches this.
    if (!xsd)
        return nomes;
    xmlNodePtr raiz = xmlDocGetRootElement(xsd.get());
    xmlChar *alvo = xmlGetProp(raiz, BAD_CAST "targetNamespace");
    namespaceAlvo = QString::fromUtf8(reinterpret_cast<const char *>(alvo));
    xmlFree(alvo);
    // std::function lets the lambda call itself for each level of children.
    std::function<void(xmlNodePtr)> visitar = [&](xmlNodePtr n) {
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            // Only the local name is compared, so the declarations match whatever prefix the
            // schema gives them.
            if (xmlStrEqual(n->name, BAD_CAST "element")) {
                xmlChar *nome = xmlGetProp(n, BAD_CAST "name");
                if (nome)
                    nomes.insert(QString::fromUtf8(reinterpret_cast<const char *>(nome)));
                xmlFree(nome);
            }
            visitar(n->children);
        }
    };
    visitar(raiz);
    return nomes;
}

// Walks the element tree depth first, recording each local name and namespace URI. An element
// without a namespace adds an empty string, which then fails the single-namespace check.
void nomesDoDocumento(xmlNodePtr n, QSet<QString> &nomes, QSet<QString> &namespaces)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        nomes.insert(QString::fromUtf8(reinterpret_cast<const char *>(n->name)));
        namespaces.insert(n->ns ? QString::fromUtf8(reinterpret_cast<const char *>(n->ns->href)) : QString());
        nomesDoDocumento(n->children, nomes, namespaces);
    }
}

} // namespace

// Every element name the writer can produce is declared by the published
// schema (which predates DeclarationNFf), in its namespace.
TEST(XmlDue, EveryElementNameIsInTheSchema)
{
    QString namespaceAlvo;
    const QSet<QString> esquema = nomesDoEsquema(namespaceAlvo);
    // More than 50 names shows that the schema was found and parsed.
    ASSERT_GT(esquema.size(), 50);
    QSet<QString> nomes, namespaces;
    // Every optional element present, each warehouse form, each variant.
    for (int tipo : {1, 2, 3}) {
        for (const char *alfandegado : {"Sim", "Não"}) {
            RetratoDue d = dueCompleta(tipo);
            // Setting the optional header fields, a financed framework, extra frameworks and the
            // drawback's uncovered value makes their elements appear, alongside both warehouse
            // forms of every variant.
            d.capa.regDue = QStringLiteral("21BR000123456-7");
            d.capa.motivo = QStringLiteral("Correção");
            d.capa.situacaoEspecial = QStringLiteral("2002");
            d.capa.viaEspecialTransporte = QStringLiteral("4001");
            d.capa.unidadeDespachoAlfandegado = QString::fromUtf8(alfandegado);
            d.itens[0].enquadramento = {QStringLiteral("81501"), QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4")};
            d.itens[0].drawbacks[0].valorReSemCobertura = 1;
            const testes::Documento doc = testes::lerXml(montarXmlDue(d).documento);
            ASSERT_TRUE(doc);
            nomesDoDocumento(xmlDocGetRootElement(doc.get()), nomes, namespaces);
        }
    }
    // At least 70 distinct names shows that the variations above reached the optional elements.
    EXPECT_GE(nomes.size(), 70); // the set above reaches every element
    QStringList faltando;
    for (const QString &n : nomes)
        if (!esquema.contains(n) && n != u"DeclarationNFf")
            faltando << n;
    faltando.sort();
    EXPECT_TRUE(faltando.isEmpty()) << faltando.join(u' ').toStdString();
    // Every element must sit in the schema's target namespace and no other.
    EXPECT_EQ(namespaces, QSet<QString>{namespaceAlvo});
}
