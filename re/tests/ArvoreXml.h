#pragma once

// A document as its element tree, one line per attribute and per text
// ("/lote/qtdREs=1", "/lote@idArquivo=42"): documents that differ only in
// indentation compare equal, any other difference shows as the lines that
// differ.

#include <QByteArray>
#include <QStringList>
#include <QXmlStreamReader>

namespace vestra::fixtures {

inline QStringList arvoreXml(const QByteArray &xml)
{
    QStringList linhas;
    QStringList caminho;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            caminho << r.name().toString();
            const QString c = u'/' + caminho.join(u'/');
            linhas << c;
            for (const QXmlStreamNamespaceDeclaration &n : r.namespaceDeclarations())
                linhas << c + QStringLiteral("@xmlns:") + n.prefix().toString() + u'=' + n.namespaceUri().toString();
            for (const QXmlStreamAttribute &a : r.attributes())
                linhas << c + u'@' + a.qualifiedName().toString() + u'=' + a.value().toString();
        } else if (r.isEndElement()) {
            caminho.removeLast();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            linhas << u'/' + caminho.join(u'/') + u'=' + r.text().toString();
        }
    }
    if (r.hasError())
        linhas << QStringLiteral("ERRO: ") + r.errorString();
    return linhas;
}

// The values of one element path, in document order.
inline QStringList valoresXml(const QStringList &arvore, const QString &caminho)
{
    QStringList r;
    const QString prefixo = caminho + u'=';
    for (const QString &l : arvore)
        if (l.startsWith(prefixo))
            r << l.mid(prefixo.size());
    return r;
}

} // namespace vestra::fixtures
