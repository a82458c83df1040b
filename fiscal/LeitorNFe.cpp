/*
 * Turns NF-e XML text into an NFe value, or into a reason it is refused. lerArquivoNFe reads a
 * bounded number of bytes and hands them to lerNFe, which checks size and emptiness, parses with
 * libxml2 into a document freed by unique_ptr, refuses any DTD, and finds infNFe under an NFe or
 * nfeProc root. lerInfNFe then fills the structs; deep faults are thrown as Falha and caught in
 * lerNFe, while the outer checks return their message directly. Every lookup matches elements by
 * the NF-e namespace URI and local name, whatever prefix the file uses.
 */
#include "fiscal/LeitorNFe.h"

#include <QFile>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vestra::fiscal {

namespace {

// Compared byte for byte with each element's namespace href; elements in any other namespace, or
// none, are never matched.
const char *const kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// A fault of the document, with the words the user reads.
struct Falha {
    // Thrown only inside lerInfNFe's work and caught in lerNFe; it never leaves this file.
    QString motivo;
};

// A null node gives false, so lookups under a missing parent simply find nothing.
bool ehNFe(const xmlNode *n, const char *nome)
{
    return n && n->type == XML_ELEMENT_NODE && n->ns && n->ns->href
           && std::strcmp(reinterpret_cast<const char *>(n->ns->href), kNamespaceNFe) == 0
           && std::strcmp(reinterpret_cast<const char *>(n->name), nome) == 0;
}

// Only direct children are searched, and only the first match is kept. A null parent gives null,
// so chained lookups yield null instead of failing.
const xmlNode *filho(const xmlNode *pai, const char *nome)
{
    if (!pai)
        return nullptr;
    for (const xmlNode *n = pai->children; n; n = n->next)
        if (ehNFe(n, nome))
            return n;
    return nullptr;
}

// Calls f for every matching direct child, in document order.
template <typename F> void cadaFilho(const xmlNode *pai, const char *nome, F &&f)
{
    if (!pai)
        return;
    for (const xmlNode *n = pai->children; n; n = n->next)
        if (ehNFe(n, nome))
            f(n);
}

// xmlNodeGetContent joins the text of all descendants; the copy it returns is owned here and freed
// after conversion. Trimming lets " 10.50 " parse.
QString textoDe(const xmlNode *n)
{
    if (!n)
        return {};
    xmlChar *c = xmlNodeGetContent(n);
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(c)).trimmed();
    xmlFree(c);
    return t;
}

// An absent element and an empty one both give an empty string.
QString texto(const xmlNode *pai, const char *nome) { return textoDe(filho(pai, nome)); }

// NF-e decimals: digits with an optional "." and decimals, no sign, no
// exponent, no thousands mark.
std::optional<double> decimal(const QString &t)
{
    // Examples: "10.0000" passes; "10,0000" and "5e1" fail on the character test; ".5" and "5."
    // fail on the position test; "1.2.3" fails on the count.
    if (t.isEmpty())
        return std::nullopt;
    int pontos = 0, digitos = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.') {
            if (++pontos > 1 || i == 0 || i == t.size() - 1)
                return std::nullopt;
        } else if (c >= u'0' && c <= u'9') {
            ++digitos;
        } else {
            return std::nullopt;
        }
    }
    if (digitos > 30)
        return std::nullopt;
    bool ok = false;
    const double v = t.toLatin1().toDouble(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// An optional decimal element: 0 when absent, a fault when not a number.
double valor(const xmlNode *pai, const char *nome, const QString &caminho)
{
    // Absent gives 0, but a present empty element gives "" and so a fault.
    const xmlNode *n = filho(pai, nome);
    if (!n)
        return 0;
    const QString t = textoDe(n);
    const auto v = decimal(t);
    if (!v)
        throw Falha{QStringLiteral("valor inválido em %1/%2: \"%3\"").arg(caminho, QString::fromLatin1(nome), t.left(40))};
    return *v;
}

std::optional<double> valorOpcional(const xmlNode *pai, const char *nome, const QString &caminho)
{
    // Keeps absent apart from a written 0, which valor would merge.
    if (!filho(pai, nome))
        return std::nullopt;
    return valor(pai, nome, caminho);
}

// A null node gives an all-empty ParteNFe; a missing address group leaves only the address fields
// empty.
ParteNFe parte(const xmlNode *n, const char *grupoEndereco)
{
    ParteNFe p;
    if (!n)
        return p;
    p.CNPJ = texto(n, "CNPJ");
    p.CPF = texto(n, "CPF");
    p.idEstrangeiro = texto(n, "idEstrangeiro");
    p.xNome = texto(n, "xNome");
    p.xFant = texto(n, "xFant");
    const xmlNode *e = filho(n, grupoEndereco);
    EnderecoNFe &d = p.endereco;
    d.xLgr = texto(e, "xLgr");
    d.nro = texto(e, "nro");
    d.xCpl = texto(e, "xCpl");
    d.xBairro = texto(e, "xBairro");
    d.CEP = texto(e, "CEP");
    d.xMun = texto(e, "xMun");
    d.UF = texto(e, "UF");
    d.cPais = texto(e, "cPais");
    d.fone = texto(e, "fone");
    return p;
}

DetNFe lerDet(const xmlNode *n, int posicao)
{
    DetNFe d;
    // Messages name the item by its position among the det elements, counted from 1, not by nItem.
    const QString caminho = QStringLiteral("det[%1]/prod").arg(posicao);
    xmlChar *nItem = xmlGetProp(n, reinterpret_cast<const xmlChar *>("nItem"));
    const QString textoItem = nItem ? QString::fromUtf8(reinterpret_cast<const char *>(nItem)).trimmed() : QString();
    xmlFree(nItem);
    bool ok = false;
    d.nItem = textoItem.toInt(&ok);
    // A missing, non-numeric, zero or negative nItem is a fault.
    if (!ok || d.nItem <= 0)
        throw Falha{QStringLiteral("det[%1] sem número de item válido (nItem \"%2\")").arg(posicao).arg(textoItem.left(20))};
    const xmlNode *prod = filho(n, "prod");
    if (!prod)
        throw Falha{QStringLiteral("det[%1] sem o grupo prod").arg(posicao)};
    d.cProd = texto(prod, "cProd");
    d.xProd = texto(prod, "xProd");
    d.NCM = texto(prod, "NCM");
    d.CFOP = texto(prod, "CFOP");
    d.uCom = texto(prod, "uCom");
    d.uTrib = texto(prod, "uTrib");
    d.qCom = valor(prod, "qCom", caminho);
    d.vUnCom = valor(prod, "vUnCom", caminho);
    d.vProd = valor(prod, "vProd", caminho);
    d.qTrib = valor(prod, "qTrib", caminho);
    d.vFrete = valor(prod, "vFrete", caminho);
    d.vSeg = valor(prod, "vSeg", caminho);
    d.vDesc = valor(prod, "vDesc", caminho);
    d.vOutro = valor(prod, "vOutro", caminho);
    // exportInd is optional; without it nRE and chNFe stay empty and qExport absent.
    cadaFilho(prod, "detExport", [&](const xmlNode *x) {
        DetExportNFe e;
        e.nDraw = texto(x, "nDraw");
        if (const xmlNode *ind = filho(x, "exportInd")) {
            e.nRE = texto(ind, "nRE");
            e.chNFe = texto(ind, "chNFe");
            e.qExport = valorOpcional(ind, "qExport", caminho + QStringLiteral("/detExport/exportInd"));
        }
        d.detExport.push_back(e);
    });
    // infAdProd is read from det itself, not from prod.
    d.infAdProd = texto(n, "infAdProd");
    return d;
}

NFe lerInfNFe(const xmlNode *inf)
{
    NFe nfe;
    xmlChar *id = xmlGetProp(inf, reinterpret_cast<const xmlChar *>("Id"));
    nfe.Id = id ? QString::fromUtf8(reinterpret_cast<const char *>(id)).trimmed() : QString();
    xmlFree(id);
    // "NFe" plus the 44-character key makes 47; the loop then requires the key to be all digits.
    if (!nfe.Id.startsWith(QLatin1String("NFe")) || nfe.Id.size() != 47)
        throw Falha{QStringLiteral("infNFe sem a chave de acesso (atributo Id \"%1\")").arg(nfe.Id.left(60))};
    for (const QChar c : nfe.chave())
        if (c < u'0' || c > u'9')
            throw Falha{QStringLiteral("chave de acesso inválida no atributo Id \"%1\"").arg(nfe.Id)};

    // A missing ide leaves tpNF and tpAmb empty.
    const xmlNode *ide = filho(inf, "ide");
    nfe.tpNF = texto(ide, "tpNF");
    nfe.tpAmb = texto(ide, "tpAmb");
    nfe.emitente = parte(filho(inf, "emit"), "enderEmit");
    nfe.destinatario = parte(filho(inf, "dest"), "enderDest");
    int posicao = 0;
    cadaFilho(inf, "det", [&](const xmlNode *d) { nfe.det.push_back(lerDet(d, ++posicao)); });
    if (nfe.det.isEmpty())
        throw Falha{QStringLiteral("a NF-e não tem itens (det)")};

    // A missing total or ICMSTot leaves tot null, and valor turns every total into 0.
    const xmlNode *tot = filho(filho(inf, "total"), "ICMSTot");
    const QString caminhoTotal = QStringLiteral("total/ICMSTot");
    nfe.total.vProd = valor(tot, "vProd", caminhoTotal);
    nfe.total.vFrete = valor(tot, "vFrete", caminhoTotal);
    nfe.total.vSeg = valor(tot, "vSeg", caminhoTotal);
    nfe.total.vDesc = valor(tot, "vDesc", caminhoTotal);
    nfe.total.vOutro = valor(tot, "vOutro", caminhoTotal);
    nfe.total.vNF = valor(tot, "vNF", caminhoTotal);

    // No transp, or transp without vol, leaves the volume list empty.
    cadaFilho(filho(inf, "transp"), "vol", [&](const xmlNode *v) {
        VolumeNFe vol;
        vol.pesoL = valorOpcional(v, "pesoL", QStringLiteral("transp/vol"));
        vol.pesoB = valorOpcional(v, "pesoB", QStringLiteral("transp/vol"));
        nfe.vol.push_back(vol);
    });
    return nfe;
}

using ContextoXml = std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)>;
using DocumentoXml = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

} // namespace

LeituraNFe lerNFe(const QByteArray &xml)
{
    LeituraNFe r;
    // Checked before any parsing, so the parser never sees more than the limit.
    if (xml.size() > kTamanhoMaximoNFe) {
        r.erro = QStringLiteral("o arquivo passa de %1 MB, o limite de uma NF-e").arg(kTamanhoMaximoNFe / (1024 * 1024));
        return r;
    }
    // Whitespace-only input gets its own message instead of a parser error.
    if (xml.trimmed().isEmpty()) {
        r.erro = QStringLiteral("o arquivo está vazio");
        return r;
    }
    // A context that cannot be allocated is thrown, not reported as a fault of the document.
    ContextoXml ctx(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!ctx)
        throw std::bad_alloc();
    // No network; neither external entities nor the DTD are loaded (no
    // XML_PARSE_NOENT, XML_PARSE_DTDLOAD), and a document with a DTD is
    // refused below: an NF-e never has one.
    DocumentoXml doc(xmlCtxtReadMemory(ctx.get(), xml.constData(), int(xml.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                     &xmlFreeDoc);
    if (!doc) {
        const xmlError *e = xmlCtxtGetLastError(ctx.get());
        const QString motivo = e && e->message ? QString::fromUtf8(e->message).trimmed() : QString();
        r.erro = QStringLiteral("não é um documento XML válido (linha %1): %2").arg(e ? e->line : 0).arg(motivo);
        return r;
    }
    // intSubset is set by an inline DOCTYPE, extSubset by an external one.
    if (doc->intSubset || doc->extSubset) {
        r.erro = QStringLiteral("o documento declara um DTD, o que uma NF-e não faz");
        return r;
    }
    // Any other root leaves nfe null, and the lookup below then gives the same refusal.
    const xmlNode *raiz = xmlDocGetRootElement(doc.get());
    const xmlNode *nfe = nullptr;
    if (ehNFe(raiz, "NFe"))
        nfe = raiz;
    else if (ehNFe(raiz, "nfeProc"))
        nfe = filho(raiz, "NFe");
    const xmlNode *inf = filho(nfe, "infNFe");
    if (!inf) {
        r.erro = QStringLiteral("não é uma NF-e (esperado NFe ou nfeProc com infNFe no namespace %1)")
                     .arg(QString::fromLatin1(kNamespaceNFe));
        return r;
    }
    // Only Falha is caught; other exceptions, such as bad_alloc, reach the caller.
    try {
        r.nfe = lerInfNFe(inf);
    } catch (const Falha &f) {
        r.erro = f.motivo;
    }
    return r;
}

LeituraNFe lerArquivoNFe(const QString &caminho)
{
    // Messages carry the file name only, not its folder.
    const QString nome = QFileInfo(caminho).fileName();
    LeituraNFe r;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        r.erro = QStringLiteral("Arquivo %1: %2").arg(nome, f.errorString());
        return r;
    }
    if (f.size() > kTamanhoMaximoNFe) {
        r.erro = QStringLiteral("Arquivo %1: passa de %2 MB, o limite de uma NF-e")
                     .arg(nome)
                     .arg(kTamanhoMaximoNFe / (1024 * 1024));
        return r;
    }
    // Read as much as the file holds, not a buffer of the limit's size per
    // file; one byte past the limit is enough to refuse a larger one.
    const qint64 limite = kTamanhoMaximoNFe + 1;
    // A regular file is asked for its size plus one byte, so one that grew since size() still
    // shows its extra byte; a sequential one starts with a single byte. A 10 KiB file asks for
    // 10241 bytes, gets 10240, and ends the loop at atEnd.
    QByteArray xml = f.read(std::min<qint64>(f.isSequential() ? 0 : f.size(), kTamanhoMaximoNFe) + 1);
    // Stops at limit plus one, so lerNFe's own size check refuses anything larger.
    while (xml.size() < limite && !f.atEnd()) {
        const QByteArray parte = f.read(std::min<qint64>(limite - xml.size(), 64 * 1024));
        if (parte.isEmpty())
            break;
        xml += parte;
    }
    r = lerNFe(xml);
    // The file name is added only to failures; a good read keeps an empty erro.
    if (!r.nfe)
        r.erro = QStringLiteral("Arquivo %1: %2").arg(nome, r.erro);
    return r;
}

} // namespace vestra::fiscal
