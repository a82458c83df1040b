/*
 * Turns a text report definition into a paginated document. Definicao parses @ directives and
 * three mustache parts (header, body, footer) and checks their syntax. preencher renders the parts
 * against the data views through a lazy mustache context, lays the body out in a QTextDocument cut
 * into pages of the height left by header and footer, and renders each page's header and footer
 * with its page number. Documento then draws those pages on any paged device or into a PDF. Layout
 * happens at a fixed 96 dpi and drawing scales to the device; the context moves the views' current
 * rows while rendering and restores them when destroyed.
 */
#include "platform/report/Relatorio.h"

#include "platform/db/CachedView.h"
#include "platform/io/Numero.h"

#include <kainjow/mustache.hpp>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

namespace vestra::report {

namespace mu = kainjow::mustache;

namespace {

// Reports are laid out in pixels of 96 per inch whatever the device, so a
// definition's sizes ("width=120") mean the same on paper and in the
// preview; drawing scales to the device.
constexpr double kDpiLayout = 96.0;
// This is about 3.78 layout pixels per millimetre, so A4's 210 mm width becomes about 794 px.
constexpr double kPxPorMm = kDpiLayout / 25.4;
constexpr double kEspaco = 6.0; // between header, body and footer

QString erroNaLinha(const QString &origem, int linha, const QString &texto)
{
    return QStringLiteral("Erro na definição do relatório %1, linha %2: %3").arg(origem).arg(linha).arg(texto);
}

// The line of the part's offset `posicao`.
int linhaDe(const Definicao::Parte &parte, std::size_t posicao)
{
    // The offset is clamped, so an offset past the end counts every newline of the part instead of
    // reading beyond it.
    posicao = std::min(posicao, parte.texto.size());
    // primeiraLinha is the file line just after the part's directive, and each newline before the
    // offset adds one to it.
    return parte.primeiraLinha + int(std::count(parte.texto.begin(), parte.texto.begin() + posicao, '\n'));
}

// kainjow's messages end with " at OFFSET": the offset becomes the line.
QString traduzirErro(const std::string &erro, const Definicao::Parte &parte, const QString &origem)
{
    // The first group is greedy, so only the last " at N" of the message is taken as the offset.
    static const QRegularExpression emPosicao(QStringLiteral("^(.*) at (\\d+)$"));
    const QString texto = QString::fromStdString(erro);
    const auto m = emPosicao.match(texto);
    // A message without an offset is reported at the part's first line.
    if (!m.hasMatch())
        return erroNaLinha(origem, parte.primeiraLinha, texto);
    QString motivo = m.captured(1);
    // Only these known messages are translated; any other reason keeps the library's wording.
    motivo.replace(QStringLiteral("Unclosed section"), QStringLiteral("seção não fechada"))
        .replace(QStringLiteral("Unopened section"), QStringLiteral("seção fechada sem ser aberta"))
        .replace(QStringLiteral("Unclosed tag"), QStringLiteral("marca não fechada"))
        .replace(QStringLiteral("Invalid set delimiter tag"), QStringLiteral("troca de delimitadores inválida"));
    return erroNaLinha(origem, linhaDe(parte, m.captured(2).toULongLong()), motivo);
}

void verificarSintaxe(const Definicao::Parte &parte, const QString &origem)
{
    // The template is parsed without data, so a broken definition fails when it is loaded rather
    // than when it is filled.
    mu::mustache t(parte.texto);
    if (!t.is_valid())
        throw ErroDefinicao(traduzirErro(t.error_message(), parte, origem));
}

// This is installed as the renderer's escape function, so every {{name}} value is HTML-escaped
// while {{{name}}} is inserted raw.
std::string escaparHtml(const std::string &s)
{
    std::string r;
    r.reserve(s.size());
    for (const char c : s) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        case '\'': r += "&#39;"; break;
        case '\n': r += "<br/>"; break; // memos keep their lines
        // Carriage returns are dropped, so a memo with CRLF endings gives one break per line.
        case '\r': break;
        default: r += c;
        }
    }
    return r;
}

// A text stored without the literals of its edit mask ("99\\.999\\.999\\/9999-99;0;_")
// shown with them, as the windows show it; a text that does not fill the
// mask is shown as stored.
QString comMascara(const QString &texto, const QString &mascaraEdicao)
{
    // The mask is applied only when its second field is "0", meaning the literals are not stored.
    // With any other mask, or with no second field, the text is returned unchanged.
    const QStringList partes = mascaraEdicao.split(QLatin1Char(';'));
    if (partes.size() < 2 || partes[1] != QLatin1String("0"))
        return texto;
    const QString &m = partes[0];
    static const QString posicoes = QStringLiteral("90#LlAaCc");
    QString r;
    qsizetype usado = 0;
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        // The characters !, > and < are mask controls; they occupy no position and produce
        // nothing.
        if (c == u'!' || c == u'>' || c == u'<')
            continue;
        // A backslash makes the next character a literal, even when that character is a position
        // letter.
        if (c == u'\\' && i + 1 < m.size()) {
            r += m[++i];
        } else if (posicoes.contains(c)) {
            // When the text has fewer characters than the mask has positions, the stored text is
            // returned.
            if (usado >= texto.size())
                return texto;
            r += texto[usado++];
        } else {
            r += c;
        }
    }
    // Extra characters also leave the stored text. Example: mask "99\\.999;0;_" with the text
    // "12345" gives "12.345".
    return usado == texto.size() ? r : texto;
}

QString textoDoValor(const QVariant &v, const db::FieldDef &campo, const QString &formato)
{
    // A null value becomes an empty text, which valor turns into false, so {{#campo}} sections
    // drop out.
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<db::Timestamp>()) {
        const db::Timestamp t = v.value<db::Timestamp>();
        if (!formato.isEmpty())
            return t.toDateTime().toString(formato);
        // A timestamp with no time part shows only its date.
        return t.time == 0 ? t.date.toString(QStringLiteral("dd/MM/yyyy")) : t.toString();
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(formato.isEmpty() ? QStringLiteral("dd/MM/yyyy") : formato);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(formato.isEmpty() ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : formato);
    case QMetaType::Double:
    case QMetaType::Float: {
        // An explicit {{campo:formato}} format wins over the field's display format. With neither,
        // the number is written with a comma separator.
        const QString f = formato.isEmpty() ? campo.displayFormat : formato;
        return f.isEmpty() ? io::comoTexto(v.toDouble(), io::Separador::Virgula)
                           : io::formatarComMascara(v.toDouble(), f);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
        if (!formato.isEmpty())
            return io::formatarComMascara(v.toDouble(), formato);
        return v.toString();
    default:
        // A value made only of spaces counts as empty, so it hides its section as a null does.
        if (v.toString().trimmed().isEmpty())
            return {};
        // The text is trimmed before masking, so surrounding spaces do not count as filled
        // positions.
        return campo.editMask.isEmpty() ? v.toString() : comMascara(v.toString().trimmed(), campo.editMask);
    }
}

// The names a template's sections open ("{{#nome}}", "{{^nome}}") with
// the offset of each.
std::vector<std::pair<std::string, std::size_t>> secoesAbertas(const std::string &texto)
{
    std::vector<std::pair<std::string, std::size_t>> r;
    std::size_t i = 0;
    // The scan finds every "{{" and keeps only those whose first non-space character is # or ^.
    // The offset recorded is that of the "{{", which linhaDe turns into a line.
    while ((i = texto.find("{{", i)) != std::string::npos) {
        std::size_t j = i + 2;
        while (j < texto.size() && texto[j] == ' ')
            ++j;
        if (j < texto.size() && (texto[j] == '#' || texto[j] == '^')) {
            const std::size_t fim = texto.find("}}", j);
            // A section tag that is never closed ends the scan.
            if (fim == std::string::npos)
                break;
            std::string nome = texto.substr(j + 1, fim - j - 1);
            nome.erase(0, nome.find_first_not_of(' '));
            nome.erase(nome.find_last_not_of(' ') + 1);
            r.emplace_back(nome, i);
        }
        // The scan advances past the two braces only, so adjacent or nested tags are still found.
        i += 2;
    }
    return r;
}

bool ehNomeDeFonte(const std::string &nome)
{
    // Only names starting with "rvds" count as source names, and only those are checked against
    // the sources given.
    return nome.rfind("rvds", 0) == 0;
}

// Resolves the template's names against the views, lazily: a source's rows
// become items only when a section asks for them, and a column's text only
// when the template shows it.
class Contexto : public mu::basic_context<std::string> {
public:
    Contexto(const QList<FonteDados> &fontes, const mu::data &raiz) : m_raiz(raiz)
    {
        // emplace does not overwrite, so when two sources share a name the first one keeps it.
        for (int i = 0; i < fontes.size(); ++i)
            m_fontes.emplace(fontes[i].nome.toStdString(), fontes[i].visao);
        // Where every view stood: the root lists are read there, and the
        // views go back there at the end.
        for (const FonteDados &f : fontes)
            for (db::CachedView *v = f.visao; v; v = v->master())
                if (!m_inicio.contains(v) && v->isOpen())
                    m_inicio.insert(v, v->currentIndex());
        // The root data sits at the bottom of the stack, so names no item resolves fall back to
        // data, hora, titulo and the parameters.
        m_pilha.push_back(&m_raiz);
    }

    ~Contexto() override { restaurar(); }

    void restaurar()
    {
        // The views are sorted by the length of their master chain, so each master is put back
        // before its details are.
        QList<db::CachedView *> visoes = m_inicio.keys();
        auto profundidade = [](db::CachedView *v) {
            int n = 0;
            for (; v->master(); v = v->master())
                ++n;
            return n;
        };
        std::sort(visoes.begin(), visoes.end(),
                  [&](db::CachedView *a, db::CachedView *b) { return profundidade(a) < profundidade(b); });
        // A view recorded at a negative row, meaning it had no current row, is left wherever
        // rendering moved it.
        for (db::CachedView *v : visoes)
            if (v->isOpen() && m_inicio.value(v) >= 0)
                v->setCurrentIndex(m_inicio.value(v));
    }

    // The renderer pushes each section's item here, and get searches this stack from the top down.
    void push(const mu::data *data) override { m_pilha.push_back(data); }
    void pop() override { m_pilha.pop_back(); }
    // Partials are not supported: {{>name}} resolves to nothing.
    const mu::data *get_partial(const std::string &) const override { return nullptr; }

    // Names resolve from the innermost item outward. Over an item built by lista, a name is one of
    // three things: a source that is a detail of that item's view, giving its rows for this item;
    // a field of the view; or _numero, _primeira or _ultima. Over plain data, a name is a key. A
    // source reached through no item falls back to its top-level list.
    const mu::data *get(const std::string &nomeCompleto) const override
    {
        // {{.}} is the current item itself.
        if (nomeCompleto == ".")
            return m_pilha.back();
        std::string nome = nomeCompleto;
        QString formato;
        // The name is split at its first colon, and the rest becomes the format. Example:
        // "emissao:dd/MM" looks up emissao with the format dd/MM.
        if (const auto dois = nomeCompleto.find(':'); dois != std::string::npos) {
            nome = nomeCompleto.substr(0, dois);
            formato = QString::fromStdString(nomeCompleto.substr(dois + 1)).trimmed();
        }
        const auto fonte = m_fontes.find(nome);
        for (auto it = m_pilha.rbegin(); it != m_pilha.rend(); ++it) {
            const auto linha = m_linhas.find(*it);
            if (linha == m_linhas.end()) {
                if (const mu::data *d = (*it)->get(nome))
                    return d;
                continue;
            }
            const Linha &l = linha->second;
            db::CachedView *visao = l.caminho.back().first;
            if (fonte != m_fontes.end()) {
                // A source that is not a detail of this item's view is skipped here, so that an
                // outer item or the root can resolve it.
                if (fonte->second && fonte->second->master() == visao)
                    return filhos(fonte->second, l.caminho, *it);
                continue;
            }
            const int campo = visao->fieldIndex(QString::fromStdString(nome));
            if (campo >= 0)
                return valor(l, campo, formato);
            // _numero counts from 1, so row index 0 gives "1".
            if (nome == "_numero")
                return &m_valores.emplace_back(std::to_string(l.caminho.back().second + 1));
            if (nome == "_primeira")
                return l.caminho.back().second == 0 ? &m_verdadeiro : &m_falso;
            // _ultima compares the row with the row count taken when the list was built.
            if (nome == "_ultima")
                return l.caminho.back().second + 1 == l.total ? &m_verdadeiro : &m_falso;
        }
        // The source's top-level list is built from the rows the views stood on when the context
        // was created.
        if (fonte != m_fontes.end())
            return raizDe(fonte->second);
        return nullptr;
    }

private:
    using Caminho = std::vector<std::pair<db::CachedView *, int>>; // from the top view down
    struct Linha {
        Caminho caminho;
        int total = 0; // rows of its list
    };

    // The views put where the path says, top first.
    static void posicionar(const Caminho &caminho, std::size_t ate)
    {
        // Only views not already in place are moved, and only the first ate entries are handled.
        // valor stops short of the row's own view, which it reads by index instead.
        for (std::size_t i = 0; i < ate; ++i)
            if (caminho[i].first->currentIndex() != caminho[i].second)
                caminho[i].first->setCurrentIndex(caminho[i].second);
    }

    const mu::data *valor(const Linha &l, int campo, const QString &formato) const
    {
        posicionar(l.caminho, l.caminho.size() - 1);
        db::CachedView *v = l.caminho.back().first;
        // The value is read by row index, so the row's own view is not moved to it.
        const QString texto = textoDoValor(v->value(l.caminho.back().second, campo), v->fields()[campo], formato);
        if (texto.isEmpty())
            return &m_falso;
        // The text is kept in a deque, so the pointer handed to the renderer stays valid until the
        // context ends.
        return &m_valores.emplace_back(texto.toStdString());
    }

    const mu::data *lista(db::CachedView *visao, const Caminho &acima) const
    {
        // A missing or closed view still yields a list, an empty one, so its sections render
        // nothing.
        mu::data &l = m_listas.emplace_back(mu::data::type::list);
        if (!visao || !visao->isOpen())
            return &l;
        // The masters above are positioned first, so recordCount and the rows read later belong to
        // the parent item's details.
        posicionar(acima, acima.size());
        const int n = visao->recordCount();
        // All items are added before any is registered, because adding items could move the
        // earlier ones. m_linhas keys each row by its item's final address.
        for (int i = 0; i < n; ++i)
            l.push_back(mu::data());
        const auto &itens = l.list_value();
        for (int i = 0; i < n; ++i) {
            Caminho c = acima;
            c.emplace_back(visao, i);
            m_linhas.emplace(&itens[std::size_t(i)], Linha{std::move(c), n});
        }
        return &l;
    }

    const mu::data *filhos(db::CachedView *visao, const Caminho &doPai, const mu::data *item) const
    {
        // The list is cached per parent item and view, so a detail asked for twice under the same
        // row is built once.
        const auto chave = std::make_pair(item, visao);
        const auto feita = m_filhos.find(chave);
        if (feita != m_filhos.end())
            return feita->second;
        const mu::data *l = lista(visao, doPai);
        m_filhos.emplace(chave, l);
        return l;
    }

    const mu::data *raizDe(db::CachedView *visao) const
    {
        const auto feita = m_raizes.find(visao);
        if (feita != m_raizes.end())
            return feita->second;
        // The path above the source's view uses the masters' starting rows that the constructor
        // recorded.
        Caminho acima;
        if (visao)
            for (db::CachedView *m = visao->master(); m; m = m->master())
                acima.insert(acima.begin(), {m, m_inicio.value(m, -1)});
        // When any master was not open at the start or had no current row, the source gives an
        // empty list.
        const bool semLinha = std::any_of(acima.begin(), acima.end(), [](const auto &p) { return p.second < 0; });
        const mu::data *l = semLinha ? lista(nullptr, {}) : lista(visao, acima);
        m_raizes.emplace(visao, l);
        return l;
    }

    const mu::data &m_raiz;
    std::unordered_map<std::string, db::CachedView *> m_fontes;
    QHash<db::CachedView *, int> m_inicio;
    std::vector<const mu::data *> m_pilha;
    // These shared false and true values answer empty fields, _primeira and _ultima.
    const mu::data m_falso{false};
    const mu::data m_verdadeiro{true};
    // Items and texts handed to the renderer stay where they are until the
    // end (deque keeps addresses on growth).
    mutable std::deque<mu::data> m_valores;
    mutable std::deque<mu::data> m_listas;
    // The map is keyed by item address. It identifies the items of the lists built here and the
    // row each stands for.
    mutable std::unordered_map<const mu::data *, Linha> m_linhas;
    mutable std::map<std::pair<const mu::data *, db::CachedView *>, const mu::data *> m_filhos;
    mutable std::unordered_map<db::CachedView *, const mu::data *> m_raizes;
};

std::string renderizar(const Definicao::Parte &parte, Contexto &contexto, const QString &origem)
{
    // The template is parsed again on every call, and the header and footer are rendered once per
    // page.
    mu::mustache t(parte.texto);
    if (!t.is_valid())
        throw ErroDefinicao(traduzirErro(t.error_message(), parte, origem));
    t.set_custom_escape(&escaparHtml);
    std::string saida = t.render(contexto);
    // Rendering can also fail, and such a failure is reported with the same line translation as a
    // parse error.
    if (!t.is_valid())
        throw ErroDefinicao(traduzirErro(t.error_message(), parte, origem));
    return saida;
}

// The paint device every report is laid out on: 96 dots per inch.
QPaintDevice *dispositivoLayout()
{
    // This is a 1×1 image whose resolution is set to 96 dpi; only its metrics matter to text
    // layout.
    static QImage imagem = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        // 96 dpi comes to about 3780 dots per metre.
        i.setDotsPerMeterX(qRound(kDpiLayout / 0.0254));
        i.setDotsPerMeterY(qRound(kDpiLayout / 0.0254));
        return i;
    }();
    return &imagem;
}

} // namespace

// ------------------------------------------------------------------ Definicao

Definicao Definicao::carregar(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroDefinicao(QStringLiteral("Não foi possível ler a definição do relatório %1: %2")
                                .arg(caminho, f.errorString()));
    // The whole file is read as UTF-8.
    return deTexto(QString::fromUtf8(f.readAll()), caminho);
}

Definicao Definicao::deTexto(const QString &texto, const QString &origem)
{
    Definicao d;
    d.m_origem = origem;
    QStringList linhas = texto.split(QLatin1Char('\n'));
    // A final newline leaves an empty last item, which is dropped so that it adds no blank line to
    // the last part.
    if (linhas.size() > 1 && linhas.last().isEmpty())
        linhas.removeLast(); // the end of the last line
    Parte *atual = nullptr;
    bool corpoVisto = false;
    for (int i = 0; i < linhas.size(); ++i) {
        QString linha = linhas[i];
        // A CRLF file is read like an LF file.
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        const int numero = i + 1;
        // Plain lines are added, each ending in a newline, to the last part opened. Before any
        // part, only blank lines are allowed.
        if (!linha.startsWith(QLatin1Char('@'))) {
            if (atual)
                atual->texto += linha.toStdString() + '\n';
            else if (!linha.trimmed().isEmpty())
                throw ErroDefinicao(erroNaLinha(origem, numero, QStringLiteral("texto antes de @corpo")));
            continue;
        }
        // The directive is the first word without its @, and the rest of the line, trimmed, is its
        // value. Example: "@papel  Carta" gives "papel" and "Carta".
        const QString diretiva = linha.section(QLatin1Char(' '), 0, 0).mid(1);
        const QString valor = linha.section(QLatin1Char(' '), 1).trimmed();
        if (diretiva == QLatin1String("corpo") || diretiva == QLatin1String("cabecalho")
            || diretiva == QLatin1String("rodape")) {
            atual = diretiva == QLatin1String("corpo") ? &d.m_corpo
                    : diretiva == QLatin1String("cabecalho") ? &d.m_cabecalho
                                                             : &d.m_rodape;
            corpoVisto = corpoVisto || atual == &d.m_corpo;
            // Opening a part a second time replaces its earlier text.
            atual->texto.clear();
            // The part's text starts on the line after its directive.
            atual->primeiraLinha = numero + 1;
        } else if (diretiva == QLatin1String("relatorio")) {
            d.m_nome = valor;
        } else if (diretiva == QLatin1String("titulo")) {
            d.m_titulo = valor;
        } else if (diretiva == QLatin1String("papel")) {
            // The paper names are matched case-insensitively, but the orientation values below
            // must match exactly.
            if (valor.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
                d.m_carta = false;
            else if (valor.compare(QLatin1String("Carta"), Qt::CaseInsensitive) == 0)
                d.m_carta = true;
            else
                throw ErroDefinicao(erroNaLinha(origem, numero, QStringLiteral("papel desconhecido \"%1\"").arg(valor)));
        } else if (diretiva == QLatin1String("orientacao")) {
            if (valor == QLatin1String("retrato") || valor == QLatin1String("paisagem"))
                d.m_paisagem = valor == QLatin1String("paisagem");
            else
                throw ErroDefinicao(
                    erroNaLinha(origem, numero, QStringLiteral("orientação desconhecida \"%1\"").arg(valor)));
        } else if (diretiva == QLatin1String("margens")) {
            const QStringList m = valor.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QList<double> mm;
            for (const QString &s : m) {
                const auto lido = io::lerNumero(s);
                // The first word that is not a number from 0 to 100 stops the reading, so the
                // count check below rejects the line.
                if (!lido.valor || *lido.valor < 0 || *lido.valor > 100)
                    break;
                mm << *lido.valor;
            }
            if (mm.size() != 4)
                throw ErroDefinicao(erroNaLinha(
                    origem, numero, QStringLiteral("@margens pede quatro medidas em milímetros (topo, direita, base, esquerda)")));
            // QMarginsF takes left, top, right and bottom. Example: "@margens 10 15 20 25" gives
            // top 10, right 15, bottom 20 and left 25.
            d.m_margens = QMarginsF(mm[3], mm[0], mm[1], mm[2]);
        } else {
            throw ErroDefinicao(erroNaLinha(origem, numero, QStringLiteral("diretiva desconhecida \"@%1\"").arg(diretiva)));
        }
    }
    // A missing @corpo is reported at the file's last line.
    if (!corpoVisto)
        throw ErroDefinicao(erroNaLinha(origem, int(linhas.size()), QStringLiteral("falta a parte @corpo")));
    // The header and footer are checked as well, even when they are empty.
    for (const Parte *p : {&d.m_cabecalho, &d.m_corpo, &d.m_rodape})
        verificarSintaxe(*p, origem);
    return d;
}

QPageLayout Definicao::layoutPagina() const
{
    // The margins are read in millimetres, the unit @margens uses.
    return QPageLayout(QPageSize(m_carta ? QPageSize::Letter : QPageSize::A4),
                       m_paisagem ? QPageLayout::Landscape : QPageLayout::Portrait, m_margens,
                       QPageLayout::Millimeter);
}

// ------------------------------------------------------------------ Documento

struct Documento::Dados {
    // The whole body is laid out once, and its page size cuts it into pages.
    QTextDocument corpo;
    QStringList cabecalhos; // HTML of each page's header and footer
    QStringList rodapes;
    // Each image is added as a resource of every document under its parameter name, so <img
    // src="{{name}}"> finds it.
    QHash<QString, QImage> imagens;
    QSizeF pagina;    // layout pixels
    QMarginsF margens; // layout pixels
    // These heights include the kEspaco gap and are measured once, with the widest page numbers.
    double alturaCabecalho = 0;
    double alturaRodape = 0;

    std::unique_ptr<QTextDocument> documentoDe(const QString &html, double largura) const
    {
        // Each call builds a new document, and imprimir calls it for each page's header and
        // footer.
        auto doc = std::make_unique<QTextDocument>();
        prepararDocumento(*doc);
        doc->setHtml(html);
        doc->setTextWidth(largura);
        return doc;
    }
    void prepararDocumento(QTextDocument &doc) const
    {
        // Layout happens on the 96 dpi device, so sizes do not depend on the screen or the
        // printer.
        doc.documentLayout()->setPaintDevice(dispositivoLayout());
        // The document margin is zero because the page margins come from the layout.
        doc.setDocumentMargin(0);
        QFont fonte(QStringLiteral("DejaVu Sans"));
        fonte.setPointSizeF(9);
        doc.setDefaultFont(fonte);
        for (auto it = imagens.cbegin(); it != imagens.cend(); ++it)
            doc.addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    }
};

Documento::Documento() : d(std::make_unique<Dados>()) {}
Documento::~Documento() = default;
Documento::Documento(Documento &&) noexcept = default;
Documento &Documento::operator=(Documento &&) noexcept = default;

int Documento::paginas() const
{
    // This is the number of body pages cut by the page size set in preencher; the headers and
    // footers follow this count.
    return d->corpo.pageCount();
}

QString Documento::texto() const
{
    // The body's text comes first, then each page's header and footer text, in page order.
    QString t = d->corpo.toPlainText();
    for (int i = 0; i < d->cabecalhos.size(); ++i) {
        QTextDocument c, r;
        c.setHtml(d->cabecalhos[i]);
        // rodapes has the same length as cabecalhos, because preencher appends to both lists for
        // each page.
        r.setHtml(d->rodapes[i]);
        t += QLatin1Char('\n') + c.toPlainText() + QLatin1Char('\n') + r.toPlainText();
    }
    return t;
}

bool Documento::imprimir(QPagedPaintDevice &dispositivo, const std::function<bool(int)> &antesDaPagina) const
{
    QPainter p;
    // A device that cannot be painted on throws; a false return is kept for a cancel.
    if (!p.begin(&dispositivo))
        throw std::runtime_error("Não foi possível iniciar a impressão.");
    // The device's page (its whole sheet, margins are the report's own)
    // in layout pixels.
    const double escala = dispositivo.logicalDpiX() / kDpiLayout;
    // The scale is the device dpi divided by the layout dpi. Example: a 300 dpi device gives
    // 3.125.
    const double escalaY = dispositivo.logicalDpiY() / kDpiLayout;
    const double largura = d->pagina.width() - d->margens.left() - d->margens.right();
    // This is the body page height in layout pixels, as set in preencher.
    const double alturaCorpo = d->corpo.pageSize().height();
    const int total = paginas();
    for (int n = 0; n < total; ++n) {
        // The callback gets the page number, counted from 1, before that page is drawn. A false
        // answer ends the painter and reports the cancel.
        if (antesDaPagina && !antesDaPagina(n + 1)) {
            p.end();
            return false;
        }
        // The painter opens the first page itself, so only the later pages ask for a new one.
        if (n > 0)
            dispositivo.newPage();
        p.save();
        p.scale(escala, escalaY);
        // From here on, coordinates are layout pixels from the top-left corner of the printable
        // area.
        p.translate(d->margens.left(), d->margens.top());
        if (!d->cabecalhos.value(n).isEmpty()) {
            const auto cab = d->documentoDe(d->cabecalhos[n], largura);
            cab->drawContents(&p);
        }
        p.save();
        // This moves page n's slice of the continuous body to just below the header. Example: with
        // a 40 px header and 900 px body pages, page 2 (n = 1) translates by 40 − 900, so body y
        // 900 lands at y 40.
        p.translate(0, d->alturaCabecalho - n * alturaCorpo);
        // What the layout pushed to the next page starts right at the page's
        // end: the clip stops short of it.
        d->corpo.drawContents(&p, QRectF(0, n * alturaCorpo, largura, alturaCorpo - 1));
        p.restore();
        if (!d->rodapes.value(n).isEmpty()) {
            const auto rod = d->documentoDe(d->rodapes[n], largura);
            // The footer is drawn at the top of the height reserved for it, just above the bottom
            // margin.
            p.translate(0, d->pagina.height() - d->margens.top() - d->margens.bottom() - d->alturaRodape);
            rod->drawContents(&p);
        }
        p.restore();
    }
    p.end();
    return true;
}

QByteArray Documento::pdf() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buffer);
        // At 300 dpi imprimir scales by 3.125. The page margins are zeroed because the report
        // draws its own.
        w.setResolution(300);
        w.setTitle(m_titulo);
        w.setCreator(QStringLiteral("Vestra"));
        QPageLayout l = m_layout;
        l.setMargins(QMarginsF(0, 0, 0, 0));
        w.setPageLayout(l);
        // No callback is passed, so every page is drawn.
        imprimir(w);
    }
    return bytes;
}

// ----------------------------------------------------------------- preencher

Documento preencher(const Definicao &definicao, const QList<FonteDados> &fontes, const Parametros &parametros,
                    const Clock &relogio)
{
    // A section naming a source the program does not give is a mistake of
    // the definition: say where it is.
    QSet<QString> nomes;
    // Only section names are checked here, and only those carrying the source prefix.
    for (const FonteDados &f : fontes)
        nomes.insert(f.nome);
    for (const Definicao::Parte *parte : {&definicao.cabecalho(), &definicao.corpo(), &definicao.rodape()})
        for (const auto &[nome, posicao] : secoesAbertas(parte->texto))
            if (ehNomeDeFonte(nome) && !nomes.contains(QString::fromStdString(nome)))
                throw ErroDefinicao(erroNaLinha(definicao.origem(), linhaDe(*parte, posicao),
                                                QStringLiteral("fonte de dados desconhecida \"%1\"")
                                                    .arg(QString::fromStdString(nome))));

    Documento doc;
    doc.m_titulo = definicao.titulo();
    doc.m_layout = definicao.layoutPagina();
    Documento::Dados &d = *doc.d;

    const QDateTime agora = relogio.now();
    mu::data raiz;
    raiz.set("data", agora.date().toString(QStringLiteral("dd/MM/yyyy")).toStdString());
    raiz.set("hora", agora.time().toString(QStringLiteral("HH:mm")).toStdString());
    if (!definicao.titulo().isEmpty())
        raiz.set("titulo", definicao.titulo().toStdString());
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it) {
        // An image parameter maps its name to itself, so the name rendered in a src is the
        // resource key. A null image leaves the name unset, so its sections drop out.
        if (it.value().typeId() == QMetaType::QImage) {
            const QImage imagem = it.value().value<QImage>();
            if (imagem.isNull())
                continue; // a picture that is not there: its sections stay out
            d.imagens.insert(it.key(), imagem);
            raiz.set(it.key().toStdString(), it.key().toStdString());
        } else if (!it.value().toString().isEmpty()) {
            // Other parameters are set only when their text is not empty, so an empty one also
            // hides its sections.
            raiz.set(it.key().toStdString(), it.value().toString().toStdString());
        }
    }

    const QRectF pagina = doc.m_layout.fullRect(QPageLayout::Millimeter);
    // Example: A4 portrait, 210×297 mm, gives about 794×1123 layout pixels.
    d.pagina = QSizeF(pagina.width() * kPxPorMm, pagina.height() * kPxPorMm);
    const QMarginsF m = doc.m_layout.margins(QPageLayout::Millimeter);
    d.margens = QMarginsF(m.left() * kPxPorMm, m.top() * kPxPorMm, m.right() * kPxPorMm, m.bottom() * kPxPorMm);
    const double largura = d.pagina.width() - d.margens.left() - d.margens.right();

    // One context renders the body, headers and footers. It restores the views when it is
    // destroyed at the return from preencher.
    Contexto contexto(fontes, raiz);
    // The body is rendered first; its HTML does not depend on page numbers.
    const QString corpo = QString::fromStdString(renderizar(definicao.corpo(), contexto, definicao.origem()));

    // Headers and footers are measured with the widest page numbers first,
    // so that the body knows the height it has.
    auto parteDaPagina = [&](const Definicao::Parte &parte, int n, int total) -> QString {
        // A part made only of whitespace yields no HTML and so takes no height.
        if (parte.texto.find_first_not_of(" \t\r\n") == std::string::npos)
            return {};
        mu::data pag;
        pag.set("pagina", std::to_string(n));
        pag.set("paginas", std::to_string(total));
        // pagina and paginas are pushed over the root data for this render only.
        contexto.push(&pag);
        const std::string html = renderizar(parte, contexto, definicao.origem());
        contexto.pop();
        return QString::fromStdString(html);
    };
    auto altura = [&](const QString &html) {
        // The height is that of the part laid out at the body width, plus the kEspaco gap; an
        // empty part takes no height.
        return html.isEmpty() ? 0.0 : d.documentoDe(html, largura)->size().height() + kEspaco;
    };
    // 999 stands in for the widest three-digit numbers; the renders per page below use the real
    // numbers.
    d.alturaCabecalho = altura(parteDaPagina(definicao.cabecalho(), 999, 999));
    d.alturaRodape = altura(parteDaPagina(definicao.rodape(), 999, 999));

    d.prepararDocumento(d.corpo);
    d.corpo.setHtml(corpo);
    const double alturaCorpo =
        d.pagina.height() - d.margens.top() - d.margens.bottom() - d.alturaCabecalho - d.alturaRodape;
    // Less than 50 layout pixels (about 13 mm) left for the body is treated as an error of the
    // definition.
    if (alturaCorpo < 50)
        throw ErroDefinicao(QStringLiteral("Erro na definição do relatório %1: cabeçalho e rodapé não deixam espaço "
                                           "para o corpo da página.")
                                .arg(definicao.origem()));
    // Setting the page size is what makes the body paginate, and pageCount below depends on it.
    d.corpo.setPageSize(QSizeF(largura, alturaCorpo));

    const int total = d.corpo.pageCount();
    // Each page gets its header and footer rendered with its own number and the total, in page
    // order.
    for (int n = 1; n <= total; ++n) {
        d.cabecalhos << parteDaPagina(definicao.cabecalho(), n, total);
        d.rodapes << parteDaPagina(definicao.rodape(), n, total);
    }
    return doc;
}

} // namespace vestra::report
