#pragma once

// The report engine: a definition (a Mustache template of HTML, kept as a
// file so an office can change its logo and texts) filled with the rows of
// named data sources and with parameters, laid out as A4 pages by
// QTextDocument and drawn on any paged device (PDF writer, printer, preview).
//
// A data source is a cached view read in its current state: its filter and
// its master's current row. Inside a row's section the sources nested in
// that row's view list that row's children ("children follow their
// parent"), as the view itself would show them with its master on that row.
// The walk moves the views' cursors and puts them back afterwards; a row
// being edited is posted when its view's cursor moves, as with any move.
//
// Template names:
//   {{#rvdsX}}...{{/rvdsX}}   one pass per row of source rvdsX
//   {{CAMPO}}                 the column as shown: numbers by the column's
//                             display format (decimal comma), dates
//                             dd/mm/yyyy, texts with their edit mask's
//                             literals; null or empty is false in sections
//   {{CAMPO:#,##0.00}}        a number in the format given (or a date in a
//                             Qt date format, "dd/MM/yyyy")
//   {{_numero}} {{#_primeira}} {{#_ultima}}   a row's place in its list
//   {{pNome}}                 a parameter; an image parameter is the name of
//                             the picture: <img src="{{pLogo}}">
//   {{data}} {{hora}} {{titulo}}, and in page headers and footers
//   {{pagina}} and {{paginas}}.
// Directives at the start of a line: "@relatorio NOME", "@titulo TEXTO",
// "@papel A4|Carta", "@orientacao retrato|paisagem", "@margens T D B E" (mm),
// then the parts "@cabecalho", "@rodape" (drawn on every page) and "@corpo".

#include "platform/Clock.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

class QPagedPaintDevice;
class QTextDocument;

namespace vestra::db {
class CachedView;
}

namespace vestra::report {

// A definition that cannot be used: its text names the file and the line.
class ErroDefinicao : public std::runtime_error {
public:
    explicit ErroDefinicao(const QString &texto) : std::runtime_error(texto.toStdString()) {}
};

class Definicao {
public:
    // Reads and checks a definition file; throws ErroDefinicao.
    static Definicao carregar(const QString &caminho);
    // The same from text (`origem` names it in messages).
    static Definicao deTexto(const QString &texto, const QString &origem);

    const QString &origem() const { return m_origem; }
    const QString &nome() const { return m_nome; }     // "@relatorio"
    const QString &titulo() const { return m_titulo; } // "@titulo"
    QPageLayout layoutPagina() const;

    struct Parte {
        std::string texto;
        int primeiraLinha = 1; // of the file
    };
    const Parte &corpo() const { return m_corpo; }
    const Parte &cabecalho() const { return m_cabecalho; }
    const Parte &rodape() const { return m_rodape; }

private:
    QString m_origem;
    QString m_nome;
    QString m_titulo;
    bool m_paisagem = false;
    bool m_carta = false;
    QMarginsF m_margens{15, 12, 15, 12}; // mm: left, top, right, bottom
    Parte m_corpo, m_cabecalho, m_rodape;
};

// A named source; a null view is a source this program does not have (its
// sections are empty).
struct FonteDados {
    QString nome;
    db::CachedView *visao = nullptr;
};

// Parameters: texts, numbers, or pictures (QImage).
using Parametros = QHash<QString, QVariant>;

// A report filled and laid out, ready to be drawn.
class Documento {
public:
    ~Documento();
    Documento(Documento &&) noexcept;
    Documento &operator=(Documento &&) noexcept;

    const QString &titulo() const { return m_titulo; }
    int paginas() const;
    QPageLayout layoutPagina() const { return m_layout; }
    // The whole text, for tests and searches.
    QString texto() const;

    // Draws every page on `dispositivo` (a printer or a PDF writer, whose
    // page layout is set to the report's first). `antesDaPagina(n)` runs
    // before page n (from 1); false stops the printing. False when stopped.
    bool imprimir(QPagedPaintDevice &dispositivo, const std::function<bool(int)> &antesDaPagina = {}) const;
    // The PDF's bytes.
    QByteArray pdf() const;

private:
    friend Documento preencher(const Definicao &, const QList<FonteDados> &, const Parametros &, const Clock &);
    Documento();
    struct Dados;
    std::unique_ptr<Dados> d;
    QString m_titulo;
    QPageLayout m_layout;
};

// Fills `definicao` with the sources' current rows and the parameters, and
// lays it out. Throws ErroDefinicao when the template refers to a source
// not in `fontes`, or fails while rendering.
Documento preencher(const Definicao &definicao, const QList<FonteDados> &fontes, const Parametros &parametros,
                    const Clock &relogio);

} // namespace vestra::report
