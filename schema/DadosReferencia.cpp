/*
 * Loads the reference code tables of a new database from CSV files in the program's resources,
 * each decoded in its own encoding. Each file is split into fields and mapped to rows of values,
 * and Gravador writes them with multi-row blocks checked against the catalogue's column types.
 * Every table is written in one transaction, committed only after the last list, and the rows
 * written per table are returned. NCM rows come from two files: the full list gives the text of
 * every level, the eight-digit list gives the codes and units. descricaoNcm joins those level
 * texts into one description.
 */
#include "schema/DadosReferencia.h"

#include "platform/io/Csv.h"
#include "schema/Catalogo.h"

#include <QDate>
#include <QFile>
#include <QHash>

#include <memory>

namespace vestra::schema {

using namespace Qt::StringLiterals;

namespace {

// Upper bound on the length of a built NCM description; both the trimming loop and the final cut
// use it.
constexpr int kTamanhoDescricaoNcm = 100;
// A text shorter than this says too little without its parent's.
constexpr int kDescricaoCurta = 30;

// A missing resource throws DbError naming the file, so a load with a missing file never reaches
// the commit.
QString lerRecurso(const QString &nome, io::Codificacao codificacao)
{
    QFile f(u":/dados/"_s + nome);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(u"Dados de referência não encontrados: %1"_s.arg(nome));
    return io::decodificarArquivo(f.readAll(), codificacao);
}

// The data lines of a ";"-separated file after its heading, split into fields.
QList<QStringList> linhasCsv(const QString &nome, io::Codificacao codificacao, int primeira = 1)
{
    // `primeira` = 1 skips the heading line. Lines that are blank after trimming are dropped, so
    // they never become rows of empty fields.
    const QStringList linhas = io::dividirLinhas(lerRecurso(nome, codificacao));
    QList<QStringList> resultado;
    resultado.reserve(linhas.size());
    for (qsizetype i = primeira; i < linhas.size(); ++i)
        if (!linhas[i].trimmed().isEmpty())
            resultado << io::dividirCampos(linhas[i], u';');
    return resultado;
}

// An empty or all-space field becomes a null QVariant, so the column gets NULL rather than an
// empty string.
QVariant textoOuNulo(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// Trims before parsing. " 12 " gives 12, while "" or "kg" give null, because toInt fails on them.
QVariant inteiroOuNulo(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? QVariant(v) : QVariant();
}

// Writes rows with EXECUTE BLOCK statements of many rows each: one call to
// the engine per block instead of per row makes the load several times
// faster. Names come from the catalogue; every value is a parameter.
class Gravador {
public:
    explicit Gravador(db::Transaction &tx) : m_tx(tx) {}

    // Builds the engine type of each column from the catalogue and estimates the parameter bytes
    // of one row: 8 for an integer, 4 per character plus 4 for text. Any other column type throws.
    // For example, INTEGER plus VARCHAR(100) gives 8 + 404 = 412 bytes.
    void gravar(const QString &tabela, const QStringList &colunas, const QList<QVariantList> &linhas)
    {
        QStringList tipos;
        int bytesLinha = 0;
        for (const QString &c : colunas) {
            const db::FieldDef &f = coluna(tabela, c);
            switch (f.type) {
            case db::FieldType::Integer:
                tipos << u"INTEGER"_s;
                bytesLinha += 8;
                break;
            case db::FieldType::Text:
            case db::FieldType::FixedText:
                tipos << u"VARCHAR(%1)"_s.arg(f.size);
                bytesLinha += f.size * 4 + 4; // UTF8
                break;
            default:
                throw db::DbError(u"Coluna sem carga: %1.%2"_s.arg(tabela, c));
            }
        }
        // The engine takes at most 64 KB of parameters per statement.
        const int porBloco = qBound(1, 32000 / qMax(1, bytesLinha), 40);

        // The full-size statement is prepared once, on the first full block, and reused. Each
        // row's values are appended in turn, so the flat list matches the P<row>_<column> order.
        std::unique_ptr<db::Statement> bloco;
        QVariantList valores;
        qsizetype i = 0;
        for (; i + porBloco <= linhas.size(); i += porBloco) {
            if (!bloco)
                bloco = std::make_unique<db::Statement>(m_tx, textoBloco(tabela, colunas, tipos, porBloco));
            valores.clear();
            for (int r = 0; r < porBloco; ++r)
                valores << linhas[i + r];
            bloco->bindAll(valores);
            bloco->execute();
        }
        // Rows left over get a statement sized to exactly that many. For example, 95 rows at 40
        // per block run two full blocks and then one of 15.
        if (i < linhas.size()) {
            db::Statement resto(m_tx, textoBloco(tabela, colunas, tipos, int(linhas.size() - i)));
            valores.clear();
            for (; i < linhas.size(); ++i)
                valores << linhas[i];
            resto.bindAll(valores);
            resto.execute();
        }
        // Counts add up per table name, so a table written in several calls reports the total.
        m_contagem[tabela] += int(linhas.size());
    }

    const QMap<QString, int> &contagem() const { return m_contagem; }

private:
    // Only stored columns of the catalogue table count; a name not among them throws before
    // anything is sent.
    static const db::FieldDef &coluna(const QString &tabela, const QString &nome)
    {
        for (const db::FieldDef &f : schema::tabela(tabela).colunas)
            if (f.isStored() && f.name == nome)
                return f;
        throw db::DbError(u"Coluna desconhecida: %1.%2"_s.arg(tabela, nome));
    }

    // For n = 2 and columns A, B this declares P0_0, P0_1, P1_0 and P1_1, each "= ?", and emits
    // two INSERTs using :P0_0, :P0_1 and :P1_0, :P1_1. The ? marks are bound in that order.
    static QString textoBloco(const QString &tabela, const QStringList &colunas, const QStringList &tipos, int n)
    {
        QStringList parametros, insercoes;
        const QString lista = colunas.join(u", "_s);
        for (int r = 0; r < n; ++r) {
            QStringList nomes;
            for (qsizetype c = 0; c < colunas.size(); ++c) {
                const QString p = u"P%1_%2"_s.arg(r).arg(c);
                parametros << u"%1 %2 = ?"_s.arg(p, tipos[c]);
                nomes << u":"_s + p;
            }
            insercoes << u"INSERT INTO %1 (%2) VALUES (%3);"_s.arg(tabela, lista, nomes.join(u", "_s));
        }
        return u"EXECUTE BLOCK (%1) AS BEGIN %2 END"_s.arg(parametros.join(u", "_s), insercoes.join(u' '));
    }

    db::Transaction &m_tx;
    QMap<QString, int> m_contagem;
};

// Strips leading hyphens, en dashes and spaces, then trailing colons and periods. For example, "--
// Outros:" becomes "Outros".
QString limparNivel(QString texto)
{
    qsizetype i = 0;
    while (i < texto.size() && (texto[i] == u'-' || texto[i] == u'–' || texto[i].isSpace()))
        ++i;
    texto = texto.mid(i).trimmed();
    while (!texto.isEmpty() && (texto.endsWith(u':') || texto.endsWith(u'.')))
        texto = texto.chopped(1).trimmed();
    return texto;
}

// "Outros", "Outras peças", "Demais": a text that needs its parent's.
bool dizPouco(const QString &texto)
{
    // Only texts shorter than 40 characters are tested. The prefixes are matched on the
    // lower-cased text, so "Outras peças" counts and "OUTROS" does too.
    constexpr int kGenericoCurto = 40;
    if (texto.size() >= kGenericoCurto)
        return false;
    const QString t = texto.toLower();
    for (const char *inicio : {"outro", "outra", "os demais", "as demais", "demais"})
        if (t.startsWith(QLatin1String(inicio)))
            return true;
    return false;
}

QList<QVariantList> ncms()
{
    // Texts of every level by their digits: "01.01" is 0101, "0101.2" is 01012.
    QHash<QString, QString> niveis;
    // The whole file is read, heading included. Only rows whose code is all digits once dots are
    // removed are kept, so the heading and other text rows fall out.
    const QStringList linhas = io::dividirLinhas(lerRecurso(u"ncm_vigente_siscomex.csv"_s, io::Codificacao::Utf8));
    niveis.reserve(linhas.size());
    for (const QString &linha : linhas) {
        const QStringList campos = io::dividirCampos(linha, u';');
        if (campos.size() < 2)
            continue;
        QString codigo = campos[0];
        codigo.remove(u'.');
        bool numero = !codigo.isEmpty();
        for (QChar c : std::as_const(codigo))
            numero = numero && c.isDigit();
        if (numero)
            niveis.insert(codigo, limparNivel(campos[1]));
    }

    QList<QVariantList> resultado;
    for (const QStringList &c : linhasCsv(u"ncm8_unidade.csv"_s, io::Codificacao::Utf8)) {
        const QString ncm = c.value(0).trimmed();
        QStringList cadeia;
        // The heading (4 digits) and below; the chapter says too little.
        for (int n = 4; n < ncm.size(); ++n) {
            const auto it = niveis.constFind(ncm.left(n));
            if (it != niveis.cend())
                cadeia << it.value();
        }
        // The NCM's own text comes from the full list when present, or else from the second field
        // of the eight-digit file.
        cadeia << niveis.value(ncm, limparNivel(c.value(1)));
        // Codes are numbered from 1 in file order. NCM_DESTAQUE is written as an empty string and
        // the unit comes from the third field.
        const int codigo = int(resultado.size()) + 1;
        resultado << QVariantList{codigo, ncm, u""_s, descricaoNcm(cadeia), inteiroOuNulo(c.value(2))};
    }
    return resultado;
}

} // namespace

// Starts from the NCM's own text and prepends parents while the first part says too little or the
// total is under 30. Each separator " - " adds 3 to the total. For example, own "Outros" (6),
// parent "Outras partes" (13) and a grandparent of 90 give 6, then 22, then 115.
QString descricaoNcm(const QStringList &niveis)
{
    if (niveis.isEmpty())
        return {};
    QStringList partes{niveis.last()};
    qsizetype tamanho = niveis.last().size();
    for (qsizetype i = niveis.size() - 2; i >= 0; --i) {
        if (!dizPouco(partes.first()) && tamanho >= kDescricaoCurta)
            break;
        partes.prepend(niveis[i]);
        tamanho += niveis[i].size() + 3;
    }
    // Too long: the most general parts give way. One the next part needs is
    // cut short rather than dropped, unless too little of it would be left.
    constexpr int kMinimoCortado = 20;
    // Tracing the 115: resto = 115 − 90 − 3 = 22 and cabe = 100 − 22 − 3 − 1 = 74. Because "Outras
    // partes" says too little, the grandparent is cut to 74 characters plus "…", which gives
    // exactly 100.
    while (tamanho > kTamanhoDescricaoNcm && partes.size() > 1) {
        const qsizetype resto = tamanho - partes.first().size() - 3;
        const qsizetype cabe = kTamanhoDescricaoNcm - resto - 3 - 1;
        if (dizPouco(partes[1]) && cabe >= kMinimoCortado) {
            partes.first() = partes.first().left(cabe).trimmed() + u'…';
            break;
        }
        partes.removeFirst();
        tamanho = resto;
    }
    // The final cut and trim catch the case where a single part alone exceeds 100 characters.
    return partes.join(u" - "_s).left(kTamanhoDescricaoNcm).trimmed();
}

// Opens the transaction, loads each list in turn through one Gravador, and commits only after the
// last table. Any throw before the commit leaves the commit unrun.
QMap<QString, int> carregarDadosReferencia(db::Connection &conexao)
{
    using io::Codificacao;
    db::Transaction tx(conexao);
    Gravador g(tx);

    QList<QVariantList> linhas;
    for (const QStringList &c : linhasCsv(u"unidades_medida.csv"_s, Codificacao::Windows1252))
        linhas << QVariantList{c.value(0).toInt(), textoOuNulo(c.value(1)), textoOuNulo(c.value(2)), u"Não"_s};
    g.gravar(u"TB_UNIDADE_MEDIDA"_s, {u"CODIGO"_s, u"DESCRICAO"_s, u"SIGLA"_s, u"CONVERSAO"_s}, linhas);

    g.gravar(u"TB_NCM"_s, {u"CODIGO"_s, u"NCM"_s, u"NCM_DESTAQUE"_s, u"DESCRICAO"_s, u"UNIDADE_MEDIDA"_s}, ncms());

    linhas.clear();
    for (const QStringList &c : linhasCsv(u"paises_siscomex.csv"_s, Codificacao::Utf8))
        linhas << QVariantList{c.value(0).trimmed(), textoOuNulo(c.value(2)), textoOuNulo(c.value(1))};
    g.gravar(u"TB_PAISES"_s, {u"CODIGO"_s, u"DESCRICAO"_s, u"SIGLA"_s}, linhas);

    // Names come as "0817800 - PORTO DE SANTOS".
    linhas.clear();
    for (const QStringList &c : linhasCsv(u"urf.csv"_s, Codificacao::Windows1252)) {
        const QString codigo = c.value(0).trimmed();
        QString nome = c.value(1).trimmed();
        // The prefix is removed only when the name begins with this row's own code followed by " -
        // ".
        if (nome.startsWith(codigo + u" - "_s))
            nome = nome.mid(codigo.size() + 3).trimmed();
        linhas << QVariantList{codigo, textoOuNulo(nome)};
    }
    g.gravar(u"TB_UNIDADESRF"_s, {u"CODIGO"_s, u"DESCRICAO"_s}, linhas);

    linhas.clear();
    for (const QStringList &c : linhasCsv(u"vias.csv"_s, Codificacao::Windows1252))
        linhas << QVariantList{c.value(0).toInt(), textoOuNulo(c.value(1))};
    g.gravar(u"VIA"_s, {u"CODIGO"_s, u"DESCRICAO"_s}, linhas);

    // States with their IBGE codes (the first digits of an invoice key); the
    // producing states are the same list.
    linhas.clear();
    // One read of uf.csv fills both tables; only TB_UF also gets the IBGE code from the third
    // field.
    QList<QVariantList> estados;
    for (const QStringList &c : linhasCsv(u"uf.csv"_s, Codificacao::Utf8)) {
        linhas << QVariantList{c.value(0).trimmed(), textoOuNulo(c.value(1)), c.value(2).trimmed()};
        estados << QVariantList{c.value(0).trimmed(), textoOuNulo(c.value(1))};
    }
    g.gravar(u"TB_UF"_s, {u"CODIGO"_s, u"DESCRICAO"_s, u"CODIGO_UF"_s}, linhas);
    g.gravar(u"TB_ESTADOS"_s, {u"CODIGO"_s, u"DESCRICAO"_s}, estados);

    linhas.clear();
    for (const QStringList &c : linhasCsv(u"moedas_bacen_2015.csv"_s, Codificacao::Windows1252))
        linhas << QVariantList{c.value(0).toInt(), textoOuNulo(c.value(1)), textoOuNulo(c.value(2))};
    g.gravar(u"TB_MOEDA"_s, {u"CODIGO"_s, u"DESCRICAO"_s, u"SIMBOLO"_s}, linhas);

    // Customs premises in force; the public table links none to its unit.
    linhas.clear();
    for (const QStringList &c : linhasCsv(u"recintos_aduaneiros.csv"_s, Codificacao::Utf8))
        linhas << QVariantList{c.value(0).trimmed(), textoOuNulo(c.value(1))};
    g.gravar(u"TB_RECINTO"_s, {u"CODIGO"_s, u"DESCRICAO"_s}, linhas);

    // Enquadramentos, the closed ones kept (stored declarations use them)
    // with the day they closed; the source writes "#" for quotes.
    linhas.clear();
    for (const QStringList &c : linhasCsv(u"enquadramentos.csv"_s, Codificacao::Utf8)) {
        QString descricao = c.value(1).trimmed().replace(u'#', u'"');
        // The closing day is read from the sixth field as an ISO date. An empty or unreadable
        // field leaves the description without the closing note.
        const QDate fim = QDate::fromString(c.value(5).trimmed(), Qt::ISODate);
        if (fim.isValid())
            descricao += u" (encerrado em %1)"_s.arg(fim.toString(u"dd/MM/yyyy"_s));
        linhas << QVariantList{c.value(0).trimmed(), textoOuNulo(descricao)};
    }
    g.gravar(u"TB_ENQUADRAMENTO"_s, {u"CODIGO"_s, u"DESCRICAO"_s}, linhas);

    // `inteiro` decides whether the code is stored as an integer or as trimmed text. All of these
    // files are UTF-8 with code and description.
    const struct {
        const char *arquivo;
        const char *tabela;
        bool inteiro;
    } listas[] = {
        {"incoterms.csv", "TB_INCOTERMS", false},
        {"due_forma_exportacao.csv", "TB_FORMA_EXPORTACAO", false},
        {"due_situacoes_especiais.csv", "TB_SITUACAO_ESPECIAL", false},
        {"due_vias_especiais_transporte.csv", "TB_VIA_ESPECIAL_TRANSPORTE", false},
        {"due_prioridade_carga.csv", "TB_PRIORIDADE_CARGA", false},
        {"due_motivo_dispensa_nf.csv", "TB_MOTIVO_DISPENSA_NF", false},
        {"due_tipo_documento_fiscal.csv", "TB_TIPO_DOCUMENTO_FISCAL", true},
    };
    for (const auto &l : listas) {
        linhas.clear();
        for (const QStringList &c : linhasCsv(QString::fromLatin1(l.arquivo), Codificacao::Utf8)) {
            const QString codigo = c.value(0).trimmed();
            linhas << QVariantList{l.inteiro ? QVariant(codigo.toInt()) : QVariant(codigo), textoOuNulo(c.value(1))};
        }
        g.gravar(QString::fromLatin1(l.tabela), {u"CODIGO"_s, u"DESCRICAO"_s}, linhas);
    }

    tx.commit();
    return g.contagem();
}

} // namespace vestra::schema
