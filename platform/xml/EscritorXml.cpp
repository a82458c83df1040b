/*
 * Builds an XML document in memory by wrapping libxml2's text writer. Dados owns the memory buffer
 * and the writer that fills it. The constructor starts the document, the write methods add
 * elements and attributes in call order, and terminar ends the document, frees the writer so its
 * output reaches the buffer, and copies the bytes out. Every libxml2 result goes through
 * verificar, which turns a failure into an exception. QString texts are cleaned by semInvalidos
 * and passed as UTF-8, while the char overloads pass their bytes unchanged.
 */
#include "platform/xml/EscritorXml.h"

#include <QList>

#include <libxml/xmlwriter.h>

#include <new>
#include <stdexcept>

namespace vestra::xml {

namespace {

// The characters XML 1.0 allows: tab, LF, CR and the listed ranges. This leaves out other C0
// controls, surrogates, U+FFFE and U+FFFF.
bool permitido(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// libxml2's writer calls give a negative number on failure.
void verificar(int r)
{
    if (r < 0)
        throw std::runtime_error("libxml2: the XML document could not be written");
}

} // namespace

struct EscritorXml::Dados {
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer{xmlBufferCreate(), xmlBufferFree};
    xmlTextWriterPtr w = nullptr;
    // Runs before the buffer member is destroyed, so a writer never freed by terminar is freed
    // while its buffer still exists.
    ~Dados()
    {
        if (w)
            xmlFreeTextWriter(w);
    }
};

QString EscritorXml::semInvalidos(const QString &texto)
{
    // Fast path over UTF-16 units: text with no control character, no U+FFFE or U+FFFF and no
    // surrogate at all is returned as is. Any surrogate, even in a valid pair, sends the text to
    // the slow path.
    bool limpo = true;
    for (QChar c : texto)
        limpo = limpo && (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && c.unicode() < 0xFFFE
                && !c.isSurrogate();
    if (limpo)
        return texto;
    QString r;
    r.reserve(texto.size());
    // Code points join surrogate pairs, so a character above U+FFFF is tested as one value; for
    // example "a\x01b" comes out as "ab".
    const QList<uint> pontos = texto.toUcs4();
    for (uint c : pontos)
        if (permitido(c))
            r += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    return r;
}

EscritorXml::EscritorXml(const char *codificacao) : d(std::make_unique<Dados>())
{
    // xmlBufferCreate gives null when it cannot allocate.
    if (!d->buffer)
        throw std::bad_alloc();
    d->w = xmlNewTextWriterMemory(d->buffer.get(), 0);
    if (!d->w)
        throw std::runtime_error("libxml2: no XML writer");
    xmlTextWriterSetIndent(d->w, 1);
    xmlTextWriterSetIndentString(d->w, BAD_CAST "  ");
    verificar(xmlTextWriterStartDocument(d->w, "1.0", codificacao, "yes"));
}

EscritorXml::~EscritorXml() = default;

void EscritorXml::abrir(const char *nome)
{
    verificar(xmlTextWriterStartElement(d->w, BAD_CAST nome));
}

void EscritorXml::fechar()
{
    verificar(xmlTextWriterEndElement(d->w));
}

void EscritorXml::vazio(const char *nome)
{
    abrir(nome);
    fechar();
}

void EscritorXml::atributo(const char *nome, const QString &valor)
{
    const QByteArray v = semInvalidos(valor).toUtf8();
    verificar(xmlTextWriterWriteAttribute(d->w, BAD_CAST nome, BAD_CAST v.constData()));
}

void EscritorXml::atributo(const char *nome, const char *valor)
{
    verificar(xmlTextWriterWriteAttribute(d->w, BAD_CAST nome, BAD_CAST valor));
}

void EscritorXml::elemento(const char *nome, const QString &texto)
{
    const QByteArray v = semInvalidos(texto).toUtf8();
    verificar(xmlTextWriterWriteElement(d->w, BAD_CAST nome, BAD_CAST v.constData()));
}

void EscritorXml::elemento(const char *nome, const char *texto)
{
    verificar(xmlTextWriterWriteElement(d->w, BAD_CAST nome, BAD_CAST texto));
}

QByteArray EscritorXml::terminar()
{
    verificar(xmlTextWriterEndDocument(d->w));
    // Nulling the pointer keeps the Dados destructor from freeing the writer again.
    xmlFreeTextWriter(d->w); // flushes into the buffer
    d->w = nullptr;
    // The bytes are copied out, since the buffer is freed together with this object.
    return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(d->buffer.get())),
                      xmlBufferLength(d->buffer.get()));
}

} // namespace vestra::xml
