#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace vestra::xml {

// An indented XML document written into memory through libxml2's streaming
// writer: elements and attributes go out in the order written (a root's
// namespace declarations keep theirs), every text is escaped by the writer,
// and characters XML 1.0 cannot hold (control characters pasted into a
// field, lone surrogates) are left out so that the document always parses.
// The declaration says `standalone="yes"`. A write libxml2 refuses throws.
class EscritorXml {
public:
    explicit EscritorXml(const char *codificacao = "UTF-8");
    ~EscritorXml();
    EscritorXml(const EscritorXml &) = delete;
    EscritorXml &operator=(const EscritorXml &) = delete;

    void abrir(const char *nome);
    void fechar();
    void vazio(const char *nome); // <nome/>
    void atributo(const char *nome, const QString &valor);
    void atributo(const char *nome, const char *valor); // a constant of the program
    void elemento(const char *nome, const QString &texto);
    void elemento(const char *nome, const char *texto); // a constant of the program
    // Closes what is open and gives the document.
    QByteArray terminar();

    // `texto` without the characters XML 1.0 cannot hold.
    static QString semInvalidos(const QString &texto);

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

} // namespace vestra::xml
