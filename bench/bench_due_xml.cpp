// due_xml_1000_items: check, build and serialise the XML document of a DU-E of
// 1,000 items (the snapshot already read; each item with a referenced
// invoice, a drawback, an LPCO, an export document and an attribute), against
// libxml2 building a tree of the same elements and texts (taken from the
// document once, outside the timing) and serialising it, ISO-8859-1 and
// indented. due_xml_1000_items_writer sets the same figure against
// libxml2's streaming writer fed the same elements and texts, the fastest raw
// path (informational: the document is written that way).

#include "due/core/XmlDue.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <string>
#include <vector>

using namespace vestra;
using namespace vestra::due;

namespace {

// Items in the generated snapshot; the XML benchmark depends on this count, and every raw
// benchmark replays whatever document it yields.
constexpr int kItens = 1000;

// Builds a snapshot with one cover, one exporter and kItens items. Each item carries one
// referenced invoice, drawback, LPCO, export document and attribute. Values depend on the index i,
// so no two items serialise alike. For i = 3: valor = 1003.125, valorCv = 1103.4375, quantidadeMe
// = pesoLiquido = 180.
RetratoDue dueGrande()
{
    RetratoDue d;
    CapaDue &c = d.capa;
    c.tipoDocumentoFiscal = 1;
    c.unidadeDespacho = QStringLiteral("0817800");
    c.unidadeDespachoAlfandegado = QStringLiteral("Sim");
    c.unidadeDespachoRecinto = QStringLiteral("8911101");
    c.unidadeEmbarque = QStringLiteral("0817800");
    c.unidadeEmbarqueRecinto = QStringLiteral("8931318");
    c.formaExportacao = QStringLiteral("1001");
    c.moeda = 220;
    c.moedaSimbolo = QStringLiteral("USD");
    ParteDue e;
    e.nome = QStringLiteral("Exportadora de Café Ltda");
    e.cnpj = QStringLiteral("12345678000195");
    e.contato = QStringLiteral("Ana Souza");
    e.email = QStringLiteral("ana@cafe.com.br");
    e.ddd1 = 11;
    e.telefone1 = 33334444;
    d.exportador = e;
    const QString chave = QStringLiteral("3526121234567800019555001000012345100012345");
    for (int i = 1; i <= kItens; ++i) {
        ItemDue it;
        const double valor = 1000.0 + i + 0.125;
        it.codDueItem = i;
        it.valorLe = valor;
        it.item = i;
        it.quantidadeMe = 60.0 * i;
        it.valorCv = valor * 1.1;
        // The key gets a single-digit suffix i % 10, so item keys repeat in a cycle of ten. The
        // referenced invoice uses (i + 1) % 10, which makes it differ from the item's own key.
        it.chaveNfe = chave + QString::number(i % 10);
        it.descricaoComplementar = QStringLiteral("Café cru em grão, não descafeinado, safra 2026, lote %1").arg(i);
        it.enquadramento[0] = QStringLiteral("80000");
        it.pesoLiquido = 60.0 * i;
        it.comissaoAgentePercentual = 2.5;
        it.paisDestino = QStringLiteral("US");
        it.condicaoVenda = QStringLiteral("FOB");
        // Only item 1 carries a justification; every other item gets an empty QString.
        it.justificativa = i == 1 ? QStringLiteral("Embarque parcial") : QString();
        it.nfReferenciadas.push_back({i, chave + QString::number((i + 1) % 10), 60.0 * i});
        it.drawbacks.push_back({QStringLiteral("AC"), QStringLiteral("12345678000195"), QStringLiteral("09011110"),
                                QStringLiteral("20260000001"), QStringLiteral("001"), 10.0 * i, valor, std::nullopt});
        it.lpcos.push_back(QStringLiteral("E2600000001"));
        it.documentosExportacao.push_back(
            {QStringLiteral("RE"), QStringLiteral("261234567001"), 1.0 * i, QString::number(i), QString()});
        it.atributos.push_back({QStringLiteral("ATT_1234"), QStringLiteral("01")});
        d.itens.push_back(std::move(it));
    }
    return d;
}

// One element of the parsed document, in document order. nivel is its depth, with the root at 0.
// folha is true when it has no element children, and texto is filled only for leaves. Attributes
// are not kept.
struct Evento {
    int nivel;
    std::string nome;
    std::string texto;
    bool folha;
};

// Walks siblings and recurses into children in pre-order, skipping non-element nodes such as text,
// so the list mirrors the element tree. Since attributes are dropped, both raw benchmarks add the
// root's namespace declarations by hand.
void eventos(xmlNodePtr n, int nivel, std::vector<Evento> &saida)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        bool folha = true;
        // An element whose children are only text, or that has no children, counts as a leaf.
        for (xmlNodePtr c = n->children; c; c = c->next)
            folha = folha && c->type != XML_ELEMENT_NODE;
        std::string texto;
        if (folha) {
            xmlChar *v = xmlNodeGetContent(n);
            texto = reinterpret_cast<const char *>(v);
            xmlFree(v);
        }
        saida.push_back({nivel, reinterpret_cast<const char *>(n->name), texto, folha});
        eventos(n->children, nivel + 1, saida);
    }
}

// A function-local static, built on the first call only, so building the 1,000-item snapshot stays
// outside every timed loop.
const RetratoDue &retrato()
{
    static const RetratoDue d = dueGrande();
    return d;
}

// Times montarXmlDue on the shared snapshot. It stops at the first result that is not ok(). The
// bytes counter keeps the size of the last document, so the output can be compared with the two
// raw paths.
void BM_due_xml_1000_items(benchmark::State &state)
{
    const RetratoDue &d = retrato();
    size_t bytes = 0;
    for (auto _ : state) {
        const XmlDue x = montarXmlDue(d);
        if (!x.ok()) {
            state.SkipWithError("the DU-E has problems");
            return;
        }
        bytes = size_t(x.documento.size());
        benchmark::DoNotOptimize(x.documento.constData());
    }
    state.counters["bytes"] = double(bytes);
}

// The document's elements and texts, read once.
std::vector<Evento> listaEventos()
{
    std::vector<Evento> lista;
    // Parses this code's own output a single time. XML_PARSE_NONET keeps libxml2 from fetching
    // anything over the network. Both raw benchmarks call this before their loop, so parsing is
    // never timed.
    const QByteArray xml = montarXmlDue(retrato()).documento;
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    eventos(xmlDocGetRootElement(doc), 0, lista);
    xmlFreeDoc(doc);
    return lista;
}

// Replays the events through libxml2's streaming writer into a memory buffer: two-space indent,
// ISO-8859-1 declaration and standalone="yes".
void BM_due_xml_1000_items_raw_writer(benchmark::State &state)
{
    const std::vector<Evento> lista = listaEventos();
    size_t bytes = 0;
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterSetIndent(w, 1);
        xmlTextWriterSetIndentString(w, BAD_CAST "  ");
        xmlTextWriterStartDocument(w, "1.0", "ISO-8859-1", "yes");
        // aberto is the number of open elements, and an event at depth n needs exactly n of them
        // open. Example: with elements at depths 0, 1 and 2 open (aberto = 3), an event at depth 1
        // first closes two, leaving aberto = 1.
        int aberto = 0;
        for (const Evento &e : lista) {
            for (; aberto > e.nivel; --aberto)
                xmlTextWriterEndElement(w);
            // The root's namespaces are written as plain attributes, because the events carry
            // none.
            if (e.nivel == 0) {
                xmlTextWriterStartElement(w, BAD_CAST e.nome.c_str());
                xmlTextWriterWriteAttribute(w, BAD_CAST "xmlns:ds", BAD_CAST "urn:wco:datamodel:WCO:GoodsDeclaration_DS:1");
                xmlTextWriterWriteAttribute(w, BAD_CAST "xmlns:xsi", BAD_CAST "http://www.w3.org/2001/XMLSchema-instance");
                xmlTextWriterWriteAttribute(w, BAD_CAST "xsi:schemaLocation",
                                            BAD_CAST "urn:wco:datamodel:WCO:GoodsDeclaration:1 GoodsDeclaration_1p0_DUE.xsd ");
                xmlTextWriterWriteAttribute(w, BAD_CAST "xmlns", BAD_CAST "urn:wco:datamodel:WCO:GoodsDeclaration:1");
                ++aberto;
            } else if (e.folha) {
                xmlTextWriterWriteElement(w, BAD_CAST e.nome.c_str(), BAD_CAST e.texto.c_str());
            } else {
                xmlTextWriterStartElement(w, BAD_CAST e.nome.c_str());
                ++aberto;
            }
        }
        // Ending the document also closes any elements still open, so no closing loop is needed
        // after the last event.
        xmlTextWriterEndDocument(w);
        xmlFreeTextWriter(w);
        // The length is read only after the writer is freed. The buffer belongs to this loop and
        // is freed separately.
        bytes = size_t(xmlBufferLength(buffer));
        benchmark::DoNotOptimize(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
    }
    state.counters["bytes"] = double(bytes);
}

// Rebuilds the same elements as a DOM tree each iteration, then serialises it indented in
// ISO-8859-1.
void BM_due_xml_1000_items_raw(benchmark::State &state)
{
    const std::vector<Evento> lista = listaEventos();
    size_t bytes = 0;
    for (auto _ : state) {
        xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
        doc->standalone = 1;
        // pilha holds the ancestors of the next node. Resizing it to e.nivel drops siblings and
        // deeper nodes, so back() is the parent. For an event at depth 2 it keeps [root, depth-1
        // node].
        std::vector<xmlNodePtr> pilha;
        xmlNsPtr ns = nullptr;
        for (const Evento &e : lista) {
            pilha.resize(size_t(e.nivel));
            xmlNodePtr no;
            // pilha is empty only for the depth-0 event, which becomes the root.
            if (pilha.empty()) {
                no = xmlNewDocNode(doc, nullptr, BAD_CAST e.nome.c_str(), nullptr);
                xmlDocSetRootElement(doc, no);
                xmlNewNs(no, BAD_CAST "urn:wco:datamodel:WCO:GoodsDeclaration_DS:1", BAD_CAST "ds");
                xmlNsPtr xsi = xmlNewNs(no, BAD_CAST "http://www.w3.org/2001/XMLSchema-instance", BAD_CAST "xsi");
                xmlNewNsProp(no, xsi, BAD_CAST "schemaLocation",
                             BAD_CAST "urn:wco:datamodel:WCO:GoodsDeclaration:1 GoodsDeclaration_1p0_DUE.xsd ");
                // The default namespace is set on the root and passed to every child. All elements
                // then share one declaration, like the document being compared.
                ns = xmlNewNs(no, BAD_CAST "urn:wco:datamodel:WCO:GoodsDeclaration:1", nullptr);
                xmlSetNs(no, ns);
            } else {
                // xmlNewTextChild escapes the text. Non-leaves get no content, because their
                // children arrive as later events.
                no = xmlNewTextChild(pilha.back(), ns, BAD_CAST e.nome.c_str(),
                                     e.folha ? BAD_CAST e.texto.c_str() : nullptr);
            }
            pilha.push_back(no);
        }
        xmlChar *saida = nullptr;
        int tamanho = 0;
        // The format flag 1 indents the output. libxml2 allocates the output, so it is released
        // with xmlFree.
        xmlDocDumpFormatMemoryEnc(doc, &saida, &tamanho, "ISO-8859-1", 1);
        bytes = size_t(tamanho);
        benchmark::DoNotOptimize(saida);
        xmlFree(saida);
        xmlFreeDoc(doc);
    }
    state.counters["bytes"] = double(bytes);
}

} // namespace

// Each benchmark runs for at least one second per repetition, five repetitions, reported in
// milliseconds.
BENCHMARK(BM_due_xml_1000_items_raw_writer)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_due_xml_1000_items_raw)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_due_xml_1000_items)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
