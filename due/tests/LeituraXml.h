/*
 * Turns a written document back into something tests can compare. lerXml parses the bytes into a
 * libxml2 tree owned by a unique_ptr that frees it, and each of the three readers parses its own
 * copy. arvoreXml walks the element tree depth-first into one text line per element. textos and
 * filhos evaluate an XPath in a context where the prefix "d" is bound to the declaration's
 * namespace. For input that does not parse, arvoreXml returns a marker text, textos returns a
 * one-item list holding that marker, and filhos returns an empty list.
 */
#pragma once

// Reading a written document back in tests: its element tree as text (names,
// namespaces, attributes and texts; not indentation) and XPath look-ups in
// the declaration's namespace (prefix "d").

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

namespace vestra::testes {

using Documento = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// XML_PARSE_NONET keeps the parser from fetching anything over the network. A parse failure gives
// a null pointer, and every caller checks for it before use.
inline Documento lerXml(const QByteArray &xml)
{
    return Documento(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET),
                     xmlFreeDoc);
}

namespace detalhe {
// Walks the siblings starting at no, skips non-element nodes, and recurses into the children one
// level deeper, indenting two spaces per level. An element whose children are all non-elements, or
// that has none, is a leaf and gets its full text appended. An element with child elements shows
// no text, so text mixed between child elements is not compared.
inline void arvore(xmlNodePtr no, int nivel, QString &saida)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        saida += QString(nivel * 2, u' ');
        if (n->ns && n->ns->href)
            saida += u'{' + QString::fromUtf8(reinterpret_cast<const char *>(n->ns->href)) + u'}';
        saida += QString::fromUtf8(reinterpret_cast<const char *>(n->name));
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            // The attribute value comes from xmlNodeGetContent as a newly allocated string, which
            // must be released with xmlFree after it is appended.
            xmlChar *v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
            saida += QStringLiteral(" @%1=\"%2\"")
                         .arg(QString::fromUtf8(reinterpret_cast<const char *>(a->name)),
                              QString::fromUtf8(reinterpret_cast<const char *>(v)));
            xmlFree(v);
        }
        bool folha = true;
        for (xmlNodePtr c = n->children; c; c = c->next)
            folha = folha && c->type != XML_ELEMENT_NODE;
        if (folha) {
            xmlChar *v = xmlNodeGetContent(n);
            saida += QStringLiteral(" = \"%1\"").arg(QString::fromUtf8(reinterpret_cast<const char *>(v)));
            xmlFree(v);
        }
        saida += u'\n';
        arvore(n->children, nivel + 1, saida);
    }
}
} // namespace detalhe

// One line per element, indented by depth: "{namespace}Name @attr="v" = "text"".
inline QString arvoreXml(const QByteArray &xml)
{
    const Documento doc = lerXml(xml);
    if (!doc)
        return QStringLiteral("<not well-formed>");
    QString saida;
    detalhe::arvore(xmlDocGetRootElement(doc.get()), 0, saida);
    return saida;
}

// The texts of the elements an XPath selects ("d:" is the declaration's namespace).
inline QStringList textos(const QByteArray &xml, const char *caminho)
{
    QStringList r;
    const Documento doc = lerXml(xml);
    if (!doc)
        return {QStringLiteral("<not well-formed>")};
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> ctx(xmlXPathNewContext(doc.get()),
                                                                        xmlXPathFreeContext);
    // The prefix is registered on each new context. Without it, any "d:" step fails to evaluate
    // and the caller gets an empty list.
    xmlXPathRegisterNs(ctx.get(), BAD_CAST "d", BAD_CAST "urn:wco:datamodel:WCO:GoodsDeclaration:1");
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> res(
        xmlXPathEvalExpression(BAD_CAST caminho, ctx.get()), xmlXPathFreeObject);
    // An expression that fails to evaluate, or whose result is not a node set (a number or a
    // string), gives an empty list rather than an error.
    if (!res || !res->nodesetval)
        return r;
    for (int i = 0; i < res->nodesetval->nodeNr; ++i) {
        // Each selected node contributes its whole text content, descendants included. Selecting a
        // parent element therefore yields its children's texts run together.
        xmlChar *v = xmlNodeGetContent(res->nodesetval->nodeTab[i]);
        r << QString::fromUtf8(reinterpret_cast<const char *>(v));
        xmlFree(v);
    }
    return r;
}

// The names of the child elements of the first element an XPath selects.
inline QStringList filhos(const QByteArray &xml, const char *caminho)
{
    QStringList r;
    const Documento doc = lerXml(xml);
    if (!doc)
        return r;
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> ctx(xmlXPathNewContext(doc.get()),
                                                                        xmlXPathFreeContext);
    xmlXPathRegisterNs(ctx.get(), BAD_CAST "d", BAD_CAST "urn:wco:datamodel:WCO:GoodsDeclaration:1");
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> res(
        xmlXPathEvalExpression(BAD_CAST caminho, ctx.get()), xmlXPathFreeObject);
    if (!res || !res->nodesetval || res->nodesetval->nodeNr == 0)
        return r;
    // Only the first selected node is inspected. Text and comment children are skipped, and names
    // are given without prefix or namespace.
    for (xmlNodePtr c = res->nodesetval->nodeTab[0]->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            r << QString::fromUtf8(reinterpret_cast<const char *>(c->name));
    return r;
}

} // namespace vestra::testes
