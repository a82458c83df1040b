/*
 * Plans the import of RE items from a CSV sheet or from an NF-e without writing anything. Both
 * planners fill a PlanoImportacaoRe with item rows, units to create, NALADI links of NCMs and
 * every question asked. Dialogo routes each prompt through the environment's Prompts, records it
 * in the plan and owns the progress window. Indice looks things up in the planners' own copy of
 * the registers, and the units and manufacturers created during the run join that copy so later
 * rows find them. lerCsvRe turns the file into numbered rows. planejarCsvRe first reads each row's
 * numbers, then resolves its NCM, highlight, NALADI, unit and manufacturer, optionally summing
 * rows of the same description into one item. planejarNFeRe asks its questions once, then builds
 * one item per invoice detail.
 */
#include "re/core/ImportacaoRe.h"

#include "platform/io/Csv.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"

#include <algorithm>
#include <memory>

namespace vestra::re {

using namespace Qt::StringLiterals;

namespace {

const QString kAtencao = u"Atenção"_s;
// Compared with the item's NCM_UNIDADE_MEDIDA read as an int. When they match, the weight fills
// both PL_QUANTIDADE and ME_QUANTIDADE.
inline constexpr int kUnidadeQuilograma = 10; // the statistical unit that is the net weight

// The import's dialogue: every prompt goes through here and is recorded.
class Dialogo {
public:
    // Holds references only, so the environment and the plan must outlive the dialogue. Both
    // planners keep all three as locals of one call.
    Dialogo(AmbienteImportacaoRe &a, PlanoImportacaoRe &p) : m_a(a), m_p(p) {}

    bool pergunta(const QString &texto)
    {
        // Recorded as "Atenção|text" before asking, so a question stays in the record even when
        // the planner returns early afterwards.
        m_p.perguntas << kAtencao + u'|' + texto;
        // No is the default button, so any answer but Yes gives false.
        return m_a.prompts.mensagem(Icone::Aviso, kAtencao, texto, BotaoSim | BotaoNao, BotaoNao) == BotaoSim;
    }
    std::optional<QString> entrada(const QString &titulo, const QString &rotulo, const QString &proposto)
    {
        // Recorded as "title|label". The answer, or its absence, comes back from Prompts as it is.
        m_p.perguntas << titulo + u'|' + rotulo;
        return m_a.prompts.entrada(titulo, rotulo, proposto);
    }
    std::optional<NumeroDigitado> numero(const QString &titulo, const QString &rotulo, const QString &proposto)
    {
        m_p.perguntas << titulo + u'|' + rotulo;
        return m_a.prompts.entradaNumero(titulo, rotulo, proposto, false);
    }
    // A search whose result must be a register key: nothing unless a whole
    // number was chosen.
    std::optional<int> chave(const PedidoPesquisa &pedido)
    {
        // Without a search callback there is no key, the same as when the user chooses nothing.
        if (!m_a.pesquisar)
            return std::nullopt;
        bool ok = false;
        // The result is trimmed and must be a whole number: " 42 " gives 42, while an empty text
        // or "ABC" gives nothing.
        const int k = m_a.pesquisar(pedido).trimmed().toInt(&ok);
        return ok ? std::optional<int>(k) : std::nullopt;
    }
    // The trimmed text the search returns, such as a NALADI, and empty without a callback.
    QString texto(const PedidoPesquisa &pedido) { return m_a.pesquisar ? m_a.pesquisar(pedido).trimmed() : QString(); }
    // The progress window over the rows (or the invoice's items).
    void abrirProgresso(int passos) { m_progresso = m_a.prompts.progresso(QStringLiteral("Importando itens..."), passos); }
    // One step of the progress; false once the user cancelled.
    bool avancar()
    {
        // Without a progress window, every step lets the loop continue.
        if (!m_progresso)
            return true;
        m_progresso->avancar();
        // The cancel is stored on the plan, so the caller sees it. The rows already done stay in
        // the plan.
        if (m_progresso->cancelado()) {
            m_p.cancelado = true;
            return false;
        }
        return true;
    }
    ~Dialogo()
    {
        // Closing happens here, so every return of a planner, early ones included, closes the
        // window.
        if (m_progresso)
            m_progresso->fechar();
    }
    AmbienteImportacaoRe &ambiente() { return m_a; }

private:
    AmbienteImportacaoRe &m_a;
    PlanoImportacaoRe &m_p;
    std::unique_ptr<Progresso> m_progresso;
};

// The snapshot's look-ups; the rows an import adds join it.
class Indice {
public:
    // The NCM and highlight maps keep positions into the copied vectors. Those vectors are never
    // appended to here, so the positions stay valid. Units and manufacturers grow during a run and
    // are scanned instead.
    explicit Indice(CadastrosImportacaoRe &c) : m_c(c)
    {
        for (int i = 0; i < c.ncms.size(); ++i)
            m_ncm[c.ncms[i].ncm].append(i);
        for (int i = 0; i < c.destaques.size(); ++i)
            m_destaque[c.destaques[i].ncm].append(i);
    }
    const UnidadeRe *unidadePorSigla(const QString &sigla) const
    {
        // The register's sigla is trimmed and compared without case: "kg" finds "KG ". The first
        // match wins.
        for (const UnidadeRe &u : m_c.unidades)
            if (u.sigla.trimmed().compare(sigla, Qt::CaseInsensitive) == 0)
                return &u;
        return nullptr;
    }
    const UnidadeRe *unidadePorCodigo(const QString &texto) const
    {
        // A text that is no whole number, such as "KG", finds nothing.
        bool ok = false;
        const int k = texto.toInt(&ok);
        if (!ok)
            return nullptr;
        for (const UnidadeRe &u : m_c.unidades)
            if (u.codigo == k)
                return &u;
        return nullptr;
    }
    int novaUnidade(PlanoImportacaoRe &p, const QString &sigla, const QString &descricao)
    {
        // New units get codes counted down from -1 by the number the plan already holds: the first
        // is -1, the second -2. They are appended to the copied register too, so a later row with
        // the same sigla finds the new unit.
        const int codigo = -int(p.unidades.size()) - 1;
        p.unidades.append({codigo, sigla, descricao});
        m_c.unidades.append(p.unidades.last());
        return codigo;
    }
    // The first TB_NCM row of an NCM (8 digits only).
    NcmRe *ncm(const QString &ncm)
    {
        const auto it = m_ncm.constFind(ncm);
        // Always the first row of the NCM, whatever its highlight. The key is the exact NCM text.
        return it == m_ncm.cend() ? nullptr : &m_c.ncms[it->first()];
    }
    const NcmRe *ncmComDestaque(const QString &ncm, const QString &destaque) const
    {
        // Among the NCM's rows, the first whose trimmed highlight equals the given text exactly.
        for (int i : m_ncm.value(ncm))
            if (m_c.ncms[i].destaque.trimmed() == destaque)
                return &m_c.ncms[i];
        return nullptr;
    }
    const NcmRe *ncmPorCodigo(int codigo) const
    {
        for (const NcmRe &n : m_c.ncms)
            if (n.codigo == codigo)
                return &n;
        return nullptr;
    }
    // The keys are the register's NCM texts as stored, so the lookup text must match them exactly.
    QVector<const DestaqueRe *> destaques(const QString &ncm) const
    {
        QVector<const DestaqueRe *> r;
        for (int i : m_destaque.value(ncm))
            r << &m_c.destaques[i];
        return r;
    }
    const DestaqueRe *destaquePorCodigo(int codigo) const
    {
        for (const DestaqueRe &d : m_c.destaques)
            if (d.codigo == codigo)
                return &d;
        return nullptr;
    }
    const NaladiRe *naladi(const QString &naladi) const
    {
        for (const NaladiRe &n : m_c.naladis)
            if (n.naladi.trimmed() == naladi)
                return &n;
        return nullptr;
    }
    const NaladiRe *naladiPorCodigo(int codigo) const
    {
        for (const NaladiRe &n : m_c.naladis)
            if (n.codigo == codigo)
                return &n;
        return nullptr;
    }
    // Every register code with this trimmed CNPJ. More than one makes the CSV planner ask through
    // a search.
    QVector<int> fabricantes(const QString &cnpj) const
    {
        QVector<int> r;
        for (const FabricanteRe &f : m_c.fabricantes)
            if (f.cnpj.trimmed() == cnpj)
                r << f.codigo;
        return r;
    }
    void juntarFabricantes(const QVector<FabricanteRe> &novos)
    {
        // Merged by code, so a callback that returns rows already known adds no duplicates.
        for (const FabricanteRe &f : novos) {
            const bool existe = std::any_of(m_c.fabricantes.cbegin(), m_c.fabricantes.cend(),
                                            [&](const FabricanteRe &g) { return g.codigo == f.codigo; });
            if (!existe)
                m_c.fabricantes.append(f);
        }
    }
    CadastrosImportacaoRe &cadastros() { return m_c; }

private:
    CadastrosImportacaoRe &m_c;
    QHash<QString, QVector<int>> m_ncm;
    QHash<QString, QVector<int>> m_destaque;
};

// Null for an empty text, so the column is stored empty.
QVariant textoOuNulo(const QString &t)
{
    return t.isEmpty() ? QVariant() : QVariant(t);
}

bool oitoDigitos(const QString &t)
{
    if (t.size() != 8)
        return false;
    // Exactly eight ASCII digits. "8471.30.12" fails, so callers remove the points first.
    return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Trimmed text of a column, empty when the value is absent, null or an empty text.
QString texto(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    return valorVazio(v) ? QString() : v.toString().trimmed();
}

// Values, quantities and weights of a row: quotes and points out, ","
// the decimal comma. Empty is 0; anything else that is no number stops.
struct CelulaIlegivel {
    // Zero-based cell index: the error message shows it plus one.
    int celula;
    QString texto;
};

double numeroCsv(const QString &celula, int indice)
{
    // Quotes and points are removed before reading, so "\"1.234,50\"" becomes "1234,50". A cell
    // that is empty after that reads as 0. Anything unreadable throws with the original cell text.
    const QString t = semPontos(semAspas(celula)).trimmed();
    if (t.isEmpty())
        return 0;
    const io::LeituraNumero l = io::lerNumero(t);
    if (!l.valor)
        throw CelulaIlegivel{indice, celula};
    return *l.valor;
}

// The highlight memory of one import: per NCM, the highlight picked.
struct MemoriaDestaque {
    // Only highlights chosen through a search are remembered. A highlight found in the register is
    // not kept here.
    QString destaque;
    int codigo = 0;
    QString descricao;
};

// The NCM's TB_NCM_DESTAQUE search ("TB_NCM_DESTAQUE where NCM=...").
PedidoPesquisa pesquisaDestaque(const QString &ncm)
{
    // The search returns CODIGO, which Dialogo::chave reads as the key, filtered to the given NCM.
    return PedidoPesquisa{u"TB_NCM_DESTAQUE order by NCM"_s, u"NCM, DESTAQUE, DESCRICAO, CODIGO"_s, 3, u"CODIGO"_s,
                          {{u"NCM"_s, ncm}}};
}

} // namespace

// ------------------------------------------------------------- cleaning

QString semAspas(QString texto)
{
    // Removes straight and curly double quotes anywhere in the text, not only at the ends.
    texto.remove(u'"');
    texto.remove(QChar(0x201C));
    texto.remove(QChar(0x201D));
    return texto;
}

QString semPontos(QString texto)
{
    // Removes every point: "8471.30.12" becomes "84713012" and "1.234" becomes "1234".
    texto.remove(u'.');
    return texto;
}

// Trims every code unit up to 32 (the control characters and the space) from both ends. Inner ones
// stay.
QString aparado(const QString &texto)
{
    qsizetype i = 0, f = texto.size();
    while (i < f && texto[i].unicode() <= 32)
        ++i;
    while (f > i && texto[f - 1].unicode() <= 32)
        --f;
    return texto.mid(i, f - i);
}

// Checks only the shape: 14 characters, the first twelve digits or uppercase letters and the last
// two digits. "12ABC34501DE35" passes.
bool cnpjValido(const QString &texto)
{
    if (texto.size() != 14)
        return false;
    for (int i = 0; i < 14; ++i) {
        const QChar c = texto[i];
        const bool digito = c >= u'0' && c <= u'9';
        if (i >= 12 ? !digito : !(digito || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

// ------------------------------------------------------------- product

ItemImportado itemDoProduto(const Linha &produto, const CadastrosImportacaoRe &cadastros)
{
    ItemImportado r;
    Linha &l = r.colunas;
    // Points and spaces are removed from the NCM. Only its first eight characters are stored, but
    // the register lookup below uses the whole text.
    const QString ncm = semPontos(texto(produto, u"NCM"_s)).remove(u' ');
    const QString destaque = texto(produto, u"NCM_DESTAQUE"_s);
    l.insert(u"NCM"_s, textoOuNulo(ncm.left(8)));
    l.insert(u"NCM_DESTAQUE"_s, textoOuNulo(destaque));
    l.insert(u"REFERENCIA"_s, textoOuNulo(texto(produto, u"PRODUTO"_s)));
    // Text columns are stored trimmed, with empty text as null. The columns of the next loop are
    // copied as they are, nulls included.
    for (const char *c : {"NALADI", "NALADI_DESCRICAO", "DESCRICAO", "SEPARA_ADICAO", "DRAWBACK_ATO", "DRAWBACK_ITEM"})
        l.insert(QString::fromLatin1(c), textoOuNulo(texto(produto, QString::fromLatin1(c))));
    for (const char *c : {"PT_VALOR_CV", "PT_VALOR_LE", "ME_COMERCIALIZACAO", "ME_COM_QUANTIDADE", "ME_QUANTIDADE",
                          "PL_QUANTIDADE", "FABRICANTE"})
        l.insert(QString::fromLatin1(c), produto.value(QString::fromLatin1(c)));
    // The NCM rule of the item editor: the row of the product's highlight,
    // else the NCM's first.
    const NcmRe *linha = nullptr;
    // The first row of the NCM is taken at once. A later row replaces it only if its trimmed
    // highlight matches, and the loop then stops. With rows of highlights "001" and "002" and a
    // product highlight of "002", the second row is kept. With a product highlight of "003", the
    // first row is kept.
    if (oitoDigitos(ncm)) {
        for (const NcmRe &n : cadastros.ncms)
            if (n.ncm == ncm && (!linha || n.destaque.trimmed() == destaque)) {
                const bool exato = n.destaque.trimmed() == destaque;
                linha = &n;
                if (exato)
                    break;
            }
    }
    // With no matching row, the three NCM columns are not inserted at all.
    if (linha) {
        l.insert(u"NCM_CODIGO"_s, linha->codigo);
        l.insert(u"NCM_DESCRICAO"_s, textoOuNulo(linha->descricao));
        l.insert(u"NCM_UNIDADE_MEDIDA"_s, linha->unidadeMedida);
    }
    return r;
}

// ------------------------------------------------------------- CSV

QVector<LinhaCsvRe> lerCsvRe(const QByteArray &conteudo)
{
    // The file is read as Windows-1252 and split into rows on ';'.
    const QString t = io::decodificarArquivo(conteudo, io::Codificacao::Windows1252);
    const QStringList linhas = io::dividirLinhas(t, u';');
    QVector<LinhaCsvRe> r;
    r.reserve(linhas.size());
    int numero = 1;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString &linha = linhas[i];
        // Row 0 is the header. Blank rows are skipped, but their lines still count toward the
        // numbers.
        if (i > 0 && !linha.trimmed().isEmpty()) {
            QStringList celulas = io::dividirCampos(linha, u';');
            // Missing cells become empty texts and extra cells are dropped, so the planner can
            // index every cell up to 23.
            celulas.resize(kCelulasCsvRe);
            r.append({numero, std::move(celulas)});
        }
        // A quoted cell may hold line breaks: the next row starts further down.
        int quebras = 1;
        for (qsizetype k = 0; k < linha.size(); ++k) {
            const QChar c = linha[k];
            if (c == u'\n' || (c == u'\r' && (k + 1 >= linha.size() || linha[k + 1] != u'\n')))
                ++quebras;
        }
        numero += quebras;
    }
    return r;
}

QString textoConfirmacaoCsvRe()
{
    // Names the 24 cells in the order planejarCsvRe reads them, from cell 0 (product code) to cell
    // 23 (invoice key).
    return u"ATENÇÃO!!! O arquivo obrigatoriamente terá que ser na extensão .CSV\r\r"
           "Os informações terão que estar nesta ordem: \r"
           "Codigo do produto, Descrição, NCM, NCM Destaque, Naladi,\r"
           "Valor C/Cob CV, Valor C/Cob LE, Valor S/Cob CV, Valor S/Cob LE,\r"
           "Tipo Unidade Comercialização,Qtde Unidade Comercialização,\r"
           "Qtde Unidade Estatistica, Peso Líquido, Código do Fabricante,\r"
           "Observação do Fabricante, Drawback/Ato, Drawback/Item,\r"
           "Código Separa Adição, Enquadramento 1, Enquadramento 2,\r"
           "Enquadramento 3, Enquadramento 4, CFOP e Chave NFe.\r\r"
           "Confirma a importação do arquivo?"_s;
}

// The registers come by value, so the units and manufacturers this plan creates change only this
// copy.
PlanoImportacaoRe planejarCsvRe(const QVector<LinhaCsvRe> &linhas, const OpcoesCsvRe &opcoes,
                                const RetratoCapaRe &retrato, CadastrosImportacaoRe cadastros,
                                AmbienteImportacaoRe &ambiente)
{
    PlanoImportacaoRe p;
    Dialogo d(ambiente, p);
    Indice ix(cadastros);
    QHash<QString, MemoriaDestaque> memoria;
    bool consultarDestaque = false; // the user agreed once to search

    // The cover's items a grouped row may add to, by description; the
    // plan's own items join as they come.
    QHash<QString, int> porDescricao;
    // With grouping, the cover's items are seeded under their DESCRICAO with their COD_ITEM. Only
    // the first item of each description is seeded.
    if (opcoes.agrupar) {
        for (const Linha &item : retrato.itens) {
            const QString chave = item.value(u"DESCRICAO"_s).toString();
            if (porDescricao.contains(chave))
                continue;
            ItemImportado existente;
            existente.codItem = item.value(u"COD_ITEM"_s).toInt();
            existente.colunas = item;
            porDescricao.insert(chave, int(p.itens.size()));
            p.itens.append(existente);
        }
    }
    // Existing items that no row touches are dropped at the end.
    QSet<int> tocados;
    d.abrirProgresso(int(linhas.size()));

    for (const LinhaCsvRe &linha : linhas) {
        const QStringList &c = linha.celulas;
        try {
            const QString referencia = semAspas(c[0]);
            QString descricao = semAspas(c[1]);
            // The description is built before grouping, so the group key includes the "reference-"
            // prefix and the 130 cut. A description is never longer than 730.
            if (opcoes.prefixar)
                descricao = referencia + u'-' + descricao;
            if (opcoes.limitar)
                descricao = descricao.left(130);
            descricao = descricao.left(730);

            // Every number of the row first: an unreadable cell stops here,
            // before the row asks anything.
            double valores[4];
            // Cells 5 to 8 fill valores 0 to 3, in the same order as the value columns below.
            for (int k = 0; k < 4; ++k)
                valores[k] = numeroCsv(c[5 + k], 5 + k);
            const double qtdeComercial = numeroCsv(c[10], 10);
            const double qtdeEstatistica = numeroCsv(c[11], 11);
            // Kept apart because numeroCsv reads an empty cell as 0, and the weight branch must
            // tell an empty cell from an actual 0.
            const bool pesoVazio = semPontos(semAspas(c[12])).trimmed().isEmpty();
            const double peso = numeroCsv(c[12], 12);
            // Points, hyphens and slashes are removed: "12.345.678/0001-95" becomes a 14-character
            // CNPJ, "57" becomes the key 57, and "ABC" stops the import at column 14.
            QString fabricante = semAspas(c[13]);
            fabricante.remove(u'.');
            fabricante.remove(u'-');
            fabricante.remove(u'/');
            fabricante = fabricante.trimmed();
            bool fabricanteEhCnpj = fabricante.size() == 14;
            std::optional<int> fabricanteChave;
            if (fabricanteEhCnpj) {
                if (!cnpjValido(fabricante))
                    throw CelulaIlegivel{13, c[13]};
            } else if (!fabricante.isEmpty()) {
                bool ok = false;
                fabricanteChave = fabricante.toInt(&ok);
                if (!ok)
                    throw CelulaIlegivel{13, c[13]};
            }

            // A description already seeded, or added by an earlier row, makes this row add into
            // that item. Otherwise a new item is appended and, with grouping on, indexed for later
            // rows.
            int indiceAlvo = opcoes.agrupar ? porDescricao.value(descricao, -1) : -1;
            const bool somar = indiceAlvo >= 0;
            if (!somar) {
                p.itens.append(ItemImportado{});
                indiceAlvo = int(p.itens.size() - 1);
                if (opcoes.agrupar)
                    porDescricao.insert(descricao, indiceAlvo);
            }
            tocados.insert(indiceAlvo);
            Linha &it = p.itens[indiceAlvo].colunas;
            // The target item's current value when adding into it, else 0, so new items start from
            // the row alone.
            auto atual = [&](const QString &coluna) { return somar ? numeroDe(it, coluna) : 0.0; };

            // When rows are grouped, the last row's reference and description overwrite the
            // item's.
            it.insert(u"REFERENCIA"_s, textoOuNulo(referencia.left(50)));
            it.insert(u"DESCRICAO"_s, textoOuNulo(descricao));

            // NCM
            const QString ncm = semPontos(semAspas(aparado(c[2])));
            const NcmRe *n = oitoDigitos(ncm) ? ix.ncm(ncm) : nullptr;
            // The question comes only when the NCM is not in the register or is not eight digits.
            // An unanswered or unmatched search leaves all four NCM columns null.
            if (!n && d.pergunta(u"NCM não cadastrado no sistema. Deseja consultar?"_s)) {
                if (const std::optional<int> k =
                        d.chave(PedidoPesquisa{u"TB_NCM order by NCM"_s, u"NCM, DESCRICAO, CODIGO"_s, 2, u"CODIGO"_s, {}}))
                    n = ix.ncmPorCodigo(*k);
            }
            if (n) {
                it.insert(u"NCM"_s, n->ncm);
                it.insert(u"NCM_CODIGO"_s, n->codigo);
                it.insert(u"NCM_DESCRICAO"_s, textoOuNulo(n->descricao));
                it.insert(u"NCM_UNIDADE_MEDIDA"_s, n->unidadeMedida);
            } else {
                for (const char *col : {"NCM", "NCM_CODIGO", "NCM_DESCRICAO", "NCM_UNIDADE_MEDIDA"})
                    it.insert(QString::fromLatin1(col), QVariant());
            }
            // The resolved NCM, empty when none was found. It keys the highlight lookups and the
            // memory.
            const QString ncmItem = texto(it, u"NCM"_s);

            // Highlight. An empty cell is no highlight: nothing to look up.
            const QString destaque = semAspas(c[3]).trimmed();
            // The highlight is resolved in this order: the register highlight of this NCM with the
            // same trimmed text, then this NCM's remembered choice, then a search. The search
            // question is asked once a Yes is given. After a No it is asked again at the next
            // unresolved highlight.
            if (!destaque.isEmpty()) {
                const DestaqueRe *achado = nullptr;
                for (const DestaqueRe *x : ix.destaques(ncmItem))
                    if (x->destaque.trimmed() == destaque) {
                        achado = x;
                        break;
                    }
                std::optional<MemoriaDestaque> escolhido;
                if (achado) {
                    escolhido = MemoriaDestaque{achado->destaque, achado->codigo, achado->descricao};
                } else if (memoria.contains(ncmItem)) {
                    escolhido = memoria.value(ncmItem);
                } else if (consultarDestaque
                           || (consultarDestaque = d.pergunta(u"NCM/DESTAQUE não cadastrado no sistema. Deseja consultar?"_s))) {
                    if (const std::optional<int> k = d.chave(pesquisaDestaque(ncmItem)))
                        if (const DestaqueRe *x = ix.destaquePorCodigo(*k)) {
                            escolhido = MemoriaDestaque{x->destaque, x->codigo, x->descricao};
                            memoria.insert(ncmItem, *escolhido);
                        }
                }
                if (escolhido) {
                    it.insert(u"NCM_DESTAQUE"_s, textoOuNulo(escolhido->destaque.trimmed()));
                    it.insert(u"NCM_DESTAQUE_CODIGO"_s, escolhido->codigo);
                    // A resolved highlight's description replaces the NCM description, cut to 200
                    // characters.
                    if (!escolhido->descricao.isEmpty())
                        it.insert(u"NCM_DESCRICAO"_s, escolhido->descricao.left(200));
                } else {
                    // An unresolved highlight also empties the NCM description set just above.
                    for (const char *col : {"NCM_DESTAQUE", "NCM_DESTAQUE_CODIGO", "NCM_DESCRICAO"})
                        it.insert(QString::fromLatin1(col), QVariant());
                }
            }

            // NALADI
            const QString naladi = aparado(semPontos(semAspas(c[4])));
            const QString naladiAtual = texto(it, u"NALADI"_s);
            // When the item already has a NALADI, a different cell asks whether to keep the
            // sheet's value. Yes stores it cut to eight characters, with the code and description
            // left null when it is not in the register. An empty cell or No keeps the item's
            // NALADI.
            if (!naladiAtual.isEmpty()) {
                if (!naladi.isEmpty() && naladi != naladiAtual
                    && d.pergunta(u"A Naladi cadastrada no sistema (%1) é diferente da informada na planilha (%2). "
                                  "Deseja manter a NALADI informada na planilha?"_s
                                      .arg(naladiAtual, naladi))) {
                    it.insert(u"NALADI"_s, naladi.left(8));
                    const NaladiRe *x = ix.naladi(naladi);
                    it.insert(u"NALADI_CODIGO"_s, x ? QVariant(x->codigo) : QVariant());
                    it.insert(u"NALADI_DESCRICAO"_s, x ? textoOuNulo(x->descricao) : QVariant());
                }
            } else if (!naladi.isEmpty()) {
                // Otherwise a non-empty cell is looked up, with a search when the user wants one.
                // If still not found, all three columns are null and the typed text is not kept.
                const NaladiRe *x = ix.naladi(naladi);
                if (!x && d.pergunta(u"A Naladi (%1) não cadastrado no sistema. Deseja consultar a tabela?"_s.arg(naladi))) {
                    if (const std::optional<int> k = d.chave(
                            PedidoPesquisa{u"TB_NALADI order by NALADI"_s, u"NALADI, DESCRICAO, CODIGO"_s, 2, u"CODIGO"_s, {}}))
                        x = ix.naladiPorCodigo(*k);
                }
                it.insert(u"NALADI"_s, x ? textoOuNulo(x->naladi.trimmed()) : QVariant());
                it.insert(u"NALADI_CODIGO"_s, x ? QVariant(x->codigo) : QVariant());
                it.insert(u"NALADI_DESCRICAO"_s, x ? textoOuNulo(x->descricao) : QVariant());
            }

            // Values: added to an item's own when a row groups into it.
            const char *colunasValor[] = {"PT_VALOR_COM_COBERTURA_CV", "PT_VALOR_COM_COBERTURA_LE",
                                          "PT_VALOR_SEM_COBERTURA_CV", "PT_VALOR_SEM_COBERTURA_LE"};
            double v[4];
            // Each value is rounded to five decimals after adding to the item's own. The totals
            // then add both coverages: 100.10 with cover and 20 without give a PT_VALOR_CV of
            // 120.1.
            for (int k = 0; k < 4; ++k) {
                const QString col = QString::fromLatin1(colunasValor[k]);
                v[k] = io::R5(atual(col) + valores[k]);
                it.insert(col, v[k]);
            }
            it.insert(u"PT_VALOR_CV"_s, io::R5(v[0] + v[2]));
            it.insert(u"PT_VALOR_LE"_s, io::R5(v[1] + v[3]));

            // Commercial unit.
            QString unidade = semAspas(c[9]);
            // Whitespace is removed from the unit. It is found by sigla, else by its numeric code.
            // Otherwise the user may register it, giving a sigla and then a description, both
            // pre-filled with the cell. Cancelling either step leaves ME_COMERCIALIZACAO as it
            // was.
            unidade.removeIf([](QChar ch) { return ch.isSpace(); });
            if (!unidade.isEmpty()) {
                const UnidadeRe *u = ix.unidadePorSigla(unidade);
                if (!u)
                    u = ix.unidadePorCodigo(unidade);
                std::optional<int> codigo = u ? std::optional<int>(u->codigo) : std::nullopt;
                if (!u && d.pergunta(u"Unidade de medida (%1) não cadastrada no sistema. Deseja cadastrar agora?"_s.arg(unidade))) {
                    const std::optional<QString> sigla = d.entrada(u"Digite a sigla da Unidade"_s, u"Unidade"_s, unidade);
                    const std::optional<QString> desc =
                        sigla ? d.entrada(u"Digite a descrição da Unidade"_s, u"Unidade"_s, unidade) : std::nullopt;
                    if (sigla && desc)
                        codigo = ix.novaUnidade(p, sigla->trimmed().left(6), desc->trimmed().left(250));
                }
                if (codigo)
                    it.insert(u"ME_COMERCIALIZACAO"_s, *codigo);
            }

            // Quantities and weight; with the net weight as statistical
            // unit the weight is the statistical quantity.
            it.insert(u"ME_COM_QUANTIDADE"_s, io::R5(atual(u"ME_COM_QUANTIDADE"_s) + qtdeComercial));
            // The NCM unit decides how the weight is used. By weight, cell 12 fills both columns,
            // cell 11 is ignored, and an empty weight cell leaves both untouched. Otherwise the
            // statistical quantity and the weight are added separately.
            const bool porPeso = it.value(u"NCM_UNIDADE_MEDIDA"_s).toInt() == kUnidadeQuilograma;
            if (!porPeso) {
                it.insert(u"ME_QUANTIDADE"_s, io::R5(atual(u"ME_QUANTIDADE"_s) + qtdeEstatistica));
                it.insert(u"PL_QUANTIDADE"_s, io::R5(atual(u"PL_QUANTIDADE"_s) + peso));
            } else if (!pesoVazio) {
                it.insert(u"PL_QUANTIDADE"_s, io::R5(atual(u"PL_QUANTIDADE"_s) + peso));
                it.insert(u"ME_QUANTIDADE"_s, io::R5(atual(u"ME_QUANTIDADE"_s) + peso));
            }

            // Manufacturer: a CNPJ is looked up, anything else is the key.
            if (fabricanteEhCnpj) {
                // A CNPJ with no register code can be registered through the callback and is then
                // looked up again. One code is taken as is. Several codes lead to a search
                // filtered by the CNPJ. With no choice, FABRICANTE stays as it was.
                QVector<int> codigos = ix.fabricantes(fabricante);
                if (codigos.isEmpty() && d.pergunta(u"Fabricante não cadastrado no sistema. Deseja cadastrar agora?"_s)
                    && ambiente.cadastrarFabricante) {
                    // Looked up again by its CNPJ: whatever the register
                    // holds last is not necessarily this one.
                    ix.juntarFabricantes(ambiente.cadastrarFabricante(fabricante));
                    codigos = ix.fabricantes(fabricante);
                }
                std::optional<int> escolhido;
                if (codigos.size() == 1)
                    escolhido = codigos.first();
                else if (codigos.size() > 1)
                    escolhido = d.chave(PedidoPesquisa{u"FABRICANTE"_s, u"NOME_RESUMIDO, CNPJ, CODIGO_FABRICANTE"_s, 2,
                                                       u"CODIGO_FABRICANTE"_s, {{u"CNPJ"_s, fabricante}}});
                if (escolhido)
                    it.insert(u"FABRICANTE"_s, *escolhido);
            } else if (fabricanteChave) {
                // A plain key is stored as it is, without checking the register.
                it.insert(u"FABRICANTE"_s, *fabricanteChave);
            }

            const struct {
                int celula;
                const char *coluna;
                int tamanho;
            } diretas[] = {{14, "FABRICANTE_OBS", 500}, {15, "DRAWBACK_ATO", 11},       {16, "DRAWBACK_ITEM", 3},
                           {17, "SEPARA_ADICAO", 2},    {18, "ENQ_ENQUADRAMENTO_1", 11}, {19, "ENQ_ENQUADRAMENTO_2", 11},
                           {20, "ENQ_ENQUADRAMENTO_3", 11}, {21, "ENQ_ENQUADRAMENTO_4", 11}, {22, "CFOP", 4},
                           {23, "CHAVE_NFE", 44}};
            // Each of these cells is stored trimmed and cut to its length, with empty text as
            // null.
            for (const auto &x : diretas)
                it.insert(QString::fromLatin1(x.coluna), textoOuNulo(c[x.celula].trimmed().left(x.tamanho)));
        } catch (const CelulaIlegivel &e) {
            // Every throw happens before the row's item is chosen, so the failing row adds
            // nothing, while earlier rows stay in the plan. The message gives the file line, the
            // one-based column and at most 60 characters of the cell.
            p.linhaErro = linha.numero;
            p.erro = u"Linha %1 do arquivo, coluna %2: \"%3\" não é um valor válido."_s.arg(linha.numero)
                         .arg(e.celula + 1)
                         .arg(e.texto.left(60));
            break;
        }
        // The progress moves once per row. A cancel keeps the rows already done.
        if (!d.avancar())
            break;
    }

    // Existing items no row added to are not written again.
    QVector<ItemImportado> itens;
    // New items, which have COD_ITEM 0, are always kept. A seeded item is kept only if a row added
    // to it: with seeded items A and B and rows only of A's description, B is dropped.
    for (int i = 0; i < p.itens.size(); ++i)
        if (!p.itens[i].codItem || tocados.contains(i))
            itens.append(std::move(p.itens[i]));
    p.itens = std::move(itens);
    return p;
}

// ------------------------------------------------------------- NF-e

PlanoImportacaoRe planejarNFeRe(const fiscal::NFe &nfe, const RetratoCapaRe &retrato, CadastrosImportacaoRe cadastros,
                                AmbienteImportacaoRe &ambiente)
{
    PlanoImportacaoRe p;
    Dialogo d(ambiente, p);
    Indice ix(cadastros);
    const QString titulo = u"Importar XML/NFE"_s;

    // The rate: the cover's, or the invoice total over the cover's.
    double taxa = numeroDe(retrato.capa, u"PAGTOTAL_TAXA_CONVERSAO"_s);
    const double totalCapa = numeroDe(retrato.capa, u"PAGTOTAL_VALOR_TOTAL"_s);
    if (taxa == 0 && totalCapa > 0)
        taxa = nfe.total.vNF / totalCapa;
    QString proposto = io::formatarNumero(taxa, 9, false);
    // The loop repeats until the typed rate reads as a number. A cancel, or a No to the retry
    // question, cancels the whole plan. A retry proposes the text just typed.
    for (;;) {
        const std::optional<QString> digitado = d.entrada(titulo, u"Informe a taxa:"_s, proposto);
        if (!digitado) {
            p.cancelado = true;
            return p;
        }
        const io::LeituraNumero l = io::lerNumero(*digitado);
        if (l.valor) {
            taxa = *l.valor;
            break;
        }
        if (!d.pergunta(u"Taxa invalida! Deseja informar novamente?"_s)) {
            // Nothing is written: an import without a rate is no import.
            p.cancelado = true;
            return p;
        }
        proposto = *digitado;
    }
    // The rate is stored even when it is 0. The divisor then becomes 1, so the invoice values stay
    // as they are.
    p.capa.insert(u"PAGTOTAL_TAXA_CONVERSAO"_s, taxa);
    const double r = taxa == 0 ? 1.0 : taxa;

    // The questions stop at the first Yes. With all No, only PT_VALOR_CV and PT_VALOR_LE are
    // filled.
    enum class Cobertura { Com, Sem, ItemAItem, Nenhuma } cobertura = Cobertura::Nenhuma;
    if (d.pergunta(u"Os valores são todos com cobertura cambial?"_s))
        cobertura = Cobertura::Com;
    else if (d.pergunta(u"Os valores são todos sem cobertura cambial?"_s))
        cobertura = Cobertura::Sem;
    else if (d.pergunta(u"Deseja informar os valores com cobertura/sem cobertura item a item?"_s))
        cobertura = Cobertura::ItemAItem;
    const bool pesoPorItem = d.pergunta(u"Deseja informar o peso para os itens?"_s);
    bool comCodigo = false, comUnidade = false, comQuantidade = false;
    // The three field questions come only after a Yes to this one.
    if (d.pergunta(u"Deseja incluir campos na descrição?"_s)) {
        comCodigo = d.pergunta(u"Deseja incluir o código do produto na descrição?"_s);
        comUnidade = d.pergunta(u"Deseja incluir a sigla da UMC do item na descrição?"_s);
        comQuantidade = d.pergunta(u"Deseja incluir a quantidade do item na descrição?"_s);
    }
    QString padrao;
    bool padraoNoInicio = false;
    if (d.pergunta(u"Deseja incluir um texto \"padrão\" na descrição?"_s)) {
        padraoNoInicio = d.pergunta(u"Deseja incluir o texto no incio?"_s);
        // A cancelled input gives an empty text, so no standard text is added.
        padrao = d.entrada(u"Texto padrão"_s, u"Informe o texto: "_s, {}).value_or(QString());
    }

    // The exporter's enquadramento rows, else the general ones ("0").
    const int exportador = cadastros.exportadores.value(texto(retrato.capa, u"EXP_CNPJ"_s), -1);
    QHash<QString, MemoriaDestaque> memoria;
    // Once the user declines to link a NALADI, the question is not asked again during this import.
    bool vincularNaladi = true;
    d.abrirProgresso(int(nfe.det.size()));

    for (const fiscal::DetNFe &det : nfe.det) {
        ItemImportado novo;
        Linha &it = novo.colunas;
        it.insert(u"REFERENCIA"_s, textoOuNulo(det.cProd.left(50)));

        const QString ncm = det.NCM.trimmed();
        // Stored even when the NCM is not in the register, and also when it is not eight digits.
        it.insert(u"NCM"_s, textoOuNulo(ncm.left(8)));
        NcmRe *n = oitoDigitos(ncm) ? ix.ncm(ncm) : nullptr;
        if (n) {
            it.insert(u"NCM_DESCRICAO"_s, textoOuNulo(n->descricao));
            it.insert(u"NCM_UNIDADE_MEDIDA"_s, n->unidadeMedida);
            it.insert(u"NCM_CODIGO"_s, n->codigo);
            // A linked NALADI must exist in the register. It is written into the copied NCM row,
            // so later details of the same NCM take it without asking, and it is also recorded in
            // the plan.
            QString naladi = n->naladi.trimmed();
            if (naladi.isEmpty() && vincularNaladi) {
                vincularNaladi = d.pergunta(u"Nenhuma NALADI vinculada nessa NCM. Deseja vincular agora?"_s);
                if (vincularNaladi) {
                    const QString escolhida = d.texto(
                        PedidoPesquisa{u"TB_NALADI"_s, u"NALADI, DESCRICAO, CODIGO"_s, 2, u"NALADI"_s, {}});
                    if (ix.naladi(escolhida)) {
                        naladi = escolhida;
                        n->naladi = escolhida;
                        p.naladiDoNcm.insert(n->codigo, escolhida);
                    }
                }
            }
            it.insert(u"NALADI"_s, textoOuNulo(naladi));
            if (const NaladiRe *x = naladi.isEmpty() ? nullptr : ix.naladi(naladi)) {
                it.insert(u"NALADI_DESCRICAO"_s, textoOuNulo(x->descricao));
                it.insert(u"NALADI_CODIGO"_s, x->codigo);
            }
        }
        // This does not depend on the NCM row. One register highlight is taken as is. Several are
        // resolved by the remembered choice or by a search, which is then remembered. None leaves
        // the columns unset.
        if (oitoDigitos(ncm)) {
            const QVector<const DestaqueRe *> destaques = ix.destaques(ncm);
            std::optional<MemoriaDestaque> escolhido;
            if (destaques.size() == 1) {
                escolhido = MemoriaDestaque{destaques.first()->destaque, destaques.first()->codigo, {}};
            } else if (destaques.size() > 1) {
                if (memoria.contains(ncm)) {
                    escolhido = memoria.value(ncm);
                } else if (const std::optional<int> k = d.chave(pesquisaDestaque(ncm))) {
                    if (const DestaqueRe *x = ix.destaquePorCodigo(*k)) {
                        escolhido = MemoriaDestaque{x->destaque, x->codigo, {}};
                        memoria.insert(ncm, *escolhido);
                    }
                }
            }
            if (escolhido) {
                it.insert(u"NCM_DESTAQUE"_s, textoOuNulo(escolhido->destaque.trimmed()));
                it.insert(u"NCM_DESTAQUE_CODIGO"_s, escolhido->codigo);
            }
        }

        // Description: the chosen fields, each followed by a blank, then
        // the product's name; the standard text before or after.
        QString descricao;
        // With the code and the unit chosen, "P1", "UN" and "Parafuso" give "P1 UN Parafuso". A
        // standard text "Lote" added at the end gives "P1 UN Parafuso Lote".
        if (comCodigo)
            descricao += det.cProd + u' ';
        if (comQuantidade)
            descricao += io::xml5(det.qCom) + u' ';
        if (comUnidade)
            descricao += det.uCom + u' ';
        descricao += det.xProd;
        if (!padrao.isEmpty())
            descricao = padraoNoInicio ? padrao + u' ' + descricao : descricao + u' ' + padrao;
        it.insert(u"DESCRICAO"_s, textoOuNulo(descricao.left(730)));

        // The unit value times the quantity over the rate, rounded to cents: 2.5 × 4 / 5 gives
        // 2.00. The same value goes to CV and LE.
        const double valor = io::R2(det.vUnCom * det.qCom / r);
        it.insert(u"PT_VALOR_CV"_s, valor);
        it.insert(u"PT_VALOR_LE"_s, valor);
        if (cobertura == Cobertura::Com) {
            it.insert(u"PT_VALOR_COM_COBERTURA_CV"_s, valor);
            it.insert(u"PT_VALOR_COM_COBERTURA_LE"_s, valor);
        } else if (cobertura == Cobertura::Sem) {
            it.insert(u"PT_VALOR_SEM_COBERTURA_CV"_s, valor);
            it.insert(u"PT_VALOR_SEM_COBERTURA_LE"_s, valor);
        } else if (cobertura == Cobertura::ItemAItem) {
            const struct {
                const char *titulo, *coluna;
            } caixas[] = {{"Digite o valor com cobertura do item (CV)", "PT_VALOR_COM_COBERTURA_CV"},
                          {"Digite o valor sem cobertura do item (CV)", "PT_VALOR_SEM_COBERTURA_CV"},
                          {"Digite o valor com cobertura do item (LE)", "PT_VALOR_COM_COBERTURA_LE"},
                          {"Digite o valor sem cobertura do item (LE)", "PT_VALOR_SEM_COBERTURA_LE"}};
            // Four amounts are asked per item. A cancel or an unreadable amount cancels the plan
            // at once, and the items built so far stay in it.
            for (const auto &cx : caixas) {
                const std::optional<NumeroDigitado> v = d.numero(QString::fromUtf8(cx.titulo), u"Item"_s, u"0,00"_s);
                if (!v || !v->valor) {
                    p.cancelado = true;
                    return p;
                }
                it.insert(QString::fromLatin1(cx.coluna), io::R5(*v->valor));
            }
        }

        const QString uCom = det.uCom.trimmed();
        // Found by sigla only. The new unit's sigla is the invoice unit cut to six characters, so
        // only a description is asked for.
        const UnidadeRe *u = ix.unidadePorSigla(uCom);
        std::optional<int> unidade = u ? std::optional<int>(u->codigo) : std::nullopt;
        if (!u && !uCom.isEmpty()
            && d.pergunta(u"Unidade de medida (%1) não cadastrada no sistema. Deseja cadastrar agora?"_s.arg(uCom))) {
            if (const std::optional<QString> desc = d.entrada(u"Digite a descrição da Unidade"_s, u"Unidade"_s, uCom))
                unidade = ix.novaUnidade(p, uCom.left(6), desc->trimmed().left(250));
        }
        if (unidade)
            it.insert(u"ME_COMERCIALIZACAO"_s, *unidade);
        it.insert(u"ME_COM_QUANTIDADE"_s, io::R5(det.qCom));
        // The taxable quantity is the weight unless the user types one. The prompt is pre-filled
        // with that quantity.
        double peso = io::R5(det.qTrib);
        if (pesoPorItem) {
            const std::optional<NumeroDigitado> v = d.numero(u"Digite o peso do item"_s, u"Item"_s, io::xml5(det.qTrib));
            if (!v || !v->valor) {
                p.cancelado = true;
                return p;
            }
            peso = io::R5(*v->valor);
        }
        it.insert(u"PL_QUANTIDADE"_s, peso);
        // With the weight as statistical unit, the statistical quantity is the weight. Otherwise
        // it is the taxable quantity.
        it.insert(u"ME_QUANTIDADE"_s,
                  it.value(u"NCM_UNIDADE_MEDIDA"_s).toInt() == kUnidadeQuilograma ? peso : io::R5(det.qTrib));

        const QString cfop = semPontos(det.CFOP).trimmed();
        it.insert(u"CFOP"_s, textoOuNulo(cfop.left(4)));
        // Only for CFOPs in the register. The exporter's own rows are used when there are any,
        // else the general ones, in the order found.
        if (cadastros.cfops.contains(cfop)) {
            QStringList doExportador, gerais;
            for (const auto &e : std::as_const(cadastros.enquadramentosCfop)) {
                if (e.cfop.trimmed() != cfop)
                    continue;
                if (e.exportador == exportador && exportador != 0)
                    doExportador << e.enquadramento;
                else if (e.exportador == 0)
                    gerais << e.enquadramento;
            }
            const QStringList &usados = doExportador.isEmpty() ? gerais : doExportador;
            // The item has four enquadramento columns: rows past the fourth
            // have no place.
            for (int k = 0; k < std::min<qsizetype>(4, usados.size()); ++k)
                it.insert(u"ENQ_ENQUADRAMENTO_%1"_s.arg(k + 1), usados[k]);
        }
        // The invoice's key, the same for every item.
        it.insert(u"CHAVE_NFE"_s, textoOuNulo(nfe.chave().left(44)));
        p.itens.append(std::move(novo));
        // A cancel keeps the items built so far, and the plan is marked cancelled.
        if (!d.avancar())
            break;
    }
    return p;
}

} // namespace vestra::re
