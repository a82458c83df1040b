/*
 * Replaces all rows of a code table with the lines of a delimited file, or with the elements of an
 * XML document, inside one database transaction. A static map from window name to
 * DescritorImportacao configures each table. importarLinhas first runs the descriptor's delete
 * command, then builds an Escritor whose single INSERT covers the generated key, the mapped fields
 * and the initial row's columns, and converts each line's texts by column type before writing
 * them. importarRecintosXml follows the same delete-then-insert path for TB_RECINTO using libxml2.
 * importarArquivo and importarRecintos add the confirmation question, the file dialog, the
 * optional copy and the progress window, and refresh the view only after a commit.
 */
#include "registers/core/ImportacaoTabela.h"

#include "app/core/Texto.h"
#include "platform/db/CachedView.h"
#include "platform/io/Arquivo.h"
#include "platform/io/CodePage.h"
#include "platform/prompts/Prompts.h"
#include "schema/Catalogo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <map>
#include <memory>

namespace vestra {

using namespace Qt::StringLiterals;

namespace {

// Converts the ASCII literals to QString. Every setting not passed here keeps the struct's
// default: no key padding, repeated keys written, all lines taken, progress shown.
DescritorImportacao membro(const char *tabela, const char *comando, const char *copia, io::Codificacao cod,
                           char delimitador, int primeira, QVector<CampoImportado> campos)
{
    DescritorImportacao d;
    d.tabela = QString::fromLatin1(tabela);
    d.comando = QString::fromLatin1(comando);
    d.copia = QString::fromLatin1(copia);
    d.codificacao = cod;
    d.delimitador = QLatin1Char(delimitador);
    d.primeiraLinha = primeira;
    d.campos = std::move(campos);
    return d;
}

// The map is built once, on the first call, as a function-local static, and is never changed
// afterwards. That is why descritorImportacao can return pointers into it that stay valid for the
// rest of the program.
const std::map<QString, DescritorImportacao> &membros()
{
    using io::Codificacao;
    static const std::map<QString, DescritorImportacao> m = [] {
        const CampoImportado codigo0{u"CODIGO"_s, 0}, descricao1{u"DESCRICAO"_s, 1};
        std::map<QString, DescritorImportacao> r;

        DescritorImportacao paises = membro("TB_PAISES", "delete from TB_PAISES", "PAISLOCODE.CSV",
                                            Codificacao::Windows1252, ',', 1,
                                            {codigo0, {u"SIGLA"_s, 1}, {u"DESCRICAO"_s, 2}});
        // Pads CODIGO with zeros on the left to three characters before it is converted. A cell
        // "76", for example, is stored as "076".
        paises.preencherChave = 3;
        // Combined with the padding, "76" and "076" give the same key, so the second of these
        // lines is skipped rather than rejected by the table.
        paises.ignorarChaveRepetida = true;
        r[u"TfrmPaises"_s] = paises;

        // For this table CODIGO comes from field 2 and DESCRICAO from field 1; field 0 of each
        // line is not read.
        r[u"TfrmEstados"_s] = membro("TB_UF", "delete from TB_UF", "UF.CSV", Codificacao::Utf8, ',', 1,
                                     {{u"CODIGO"_s, 2}, descricao1});
        r[u"TfrmIncoterms"_s] = membro("TB_INCOTERMS", "delete from TB_INCOTERMS", "INCOTERMS.CSV",
                                       Codificacao::Utf8, ',', 1, {codigo0, descricao1});
        r[u"TfrmModTrans"_s] = membro("TB_MODALIDADE", "delete from TB_MODALIDADE", "MODALIDADE.CSV",
                                      Codificacao::Utf8, ',', 1, {codigo0, descricao1});

        // The copy name is empty, so no CSV copy is written for currencies. The file is split on
        // ';' rather than ','.
        DescritorImportacao moeda = membro("TB_MOEDA", "delete from TB_MOEDA", "", Codificacao::Windows1252, ';', 1,
                                           {codigo0, descricao1, {u"SIMBOLO"_s, 2}});
        moeda.ignorarChaveRepetida = true;
        r[u"TfrmMoeda"_s] = moeda;

        DescritorImportacao naladi = membro("TB_NALADI", "DELETE FROM TB_NALADI", "NALADI.CSV", Codificacao::Utf8,
                                            ',', 1, {{u"NALADI"_s, 0}, descricao1});
        // The file has no CODIGO field. Rows get 1, 2, 3… in the order they are written.
        naladi.chaveGerada = u"CODIGO"_s;
        r[u"TfrmCodNALADI"_s] = naladi;

        r[u"TfrmEnquadramento"_s] = membro("TB_ENQUADRAMENTO", "delete from TB_ENQUADRAMENTO", "ENQUADRAMENTO.CSV",
                                           Codificacao::Utf8, ',', 1, {codigo0, descricao1});

        DescritorImportacao instrumento =
            membro("TB_INSTRUMENTONEGOCIACAO", "delete from TB_INSTRUMENTONEGOCIACAO", "INSTRUMENTONEGOCIACAO.CSV",
                   Codificacao::Utf8, ',', 1, {{u"CODIGO"_s, 1}, {u"DESCRICAO"_s, 2}});
        // This row is written before any file line. It takes part in the repeated-key set and in
        // the row count like any other row.
        instrumento.linhaInicial = {{u"CODIGO"_s, u"0"_s}, {u"DESCRICAO"_s, u"INSTRUMENTO NÃO UTILIZADO"_s}};
        r[u"TfrmInstrNeg"_s] = instrumento;

        DescritorImportacao rf = membro("TB_UNIDADESRF", "DELETE FROM TB_UNIDADESRF", "ORGAORF.CSV",
                                        Codificacao::Utf8, ',', 1, {codigo0, descricao1});
        // Only lines whose field 0 has exactly 7 characters are imported. A 6-character code is
        // skipped silently and raises no error.
        rf.tamanhoCampo0 = 7;
        r[u"TfrmUniDesEmb"_s] = rf;

        r[u"TfrmVia"_s] = membro("VIA", "delete from VIA", "VIA.CSV", Codificacao::Utf8, ',', 1, {codigo0, descricao1});

        DescritorImportacao especie = membro("TB_ESPECIE", "delete from TB_ESPECIE", "ESPECIE.CSV", Codificacao::Utf8,
                                             ',', 1, {codigo0, descricao1});
        // Without a progress window there is nothing to cancel, so this import always runs to the
        // end or to the first error.
        especie.progresso = false;
        r[u"TfrmEspecie"_s] = especie;

        r[u"TfrmDocumentoInstrutivo"_s] = membro("DOCUMENTO_INSTRUTIVO", "delete from DOCUMENTO_INSTRUTIVO", "",
                                                 Codificacao::Windows1252, ',', 2, {codigo0, descricao1});
        // The first cell is the NCM followed by its two-digit destaque.
        DescritorImportacao destaque =
            membro("TB_NCM_DESTAQUE", "delete from TB_NCM_DESTAQUE", "DESTAQUE.CSV", Codificacao::Utf8, ',', 1,
                   {{u"NCM"_s, 0, 0, 8}, {u"DESTAQUE"_s, 0, 8, 2}, {u"DESCRICAO"_s, 1}});
        // Neither column taken from the file is CODIGO, so it is numbered from 1 as rows are
        // written.
        destaque.chaveGerada = u"CODIGO"_s;
        r[u"TfrmNCM_Destaque"_s] = destaque;
        return r;
    }();
    return m;
}

// Matches only stored columns, by exact name. When this throws from Escritor's constructor it is
// outside gravar's catch, so it leaves importarLinhas as db::DbError rather than ErroImportacao.
const db::FieldDef &coluna(const schema::TabelaDef &t, const QString &nome)
{
    for (const db::FieldDef &f : t.colunas)
        if (f.isStored() && f.name == nome)
            return f;
    throw db::DbError(u"Coluna desconhecida: %1.%2"_s.arg(t.nome, nome));
}

// The value a column takes from a field's text, by the column's type and size.
QVariant valorColuna(const db::FieldDef &f, const QString &texto)
{
    // An empty text becomes SQL null, unless the column is required. The text is not trimmed here,
    // so a cell holding only blanks reaches the type checks below.
    if (texto.isEmpty()) {
        if (f.required)
            throw db::DbError(u"O campo %1 é obrigatório."_s.arg(f.name));
        return {};
    }
    switch (f.type) {
    case db::FieldType::Integer: {
        bool ok = false;
        // Whitespace around the number is tolerated: " 42 " gives 42. "12a" fails, and
        // "3000000000" parses as a qlonglong but exceeds INT_MAX, so both are rejected.
        const qlonglong v = texto.trimmed().toLongLong(&ok);
        if (!ok || v < INT_MIN || v > INT_MAX)
            throw db::DbError(u"'%1' não é um valor inteiro válido para o campo %2."_s.arg(texto, f.name));
        return int(v);
    }
    case db::FieldType::Text:
    case db::FieldType::FixedText:
        // A size of 0 or less means no length limit. The size is counted in QString units and the
        // text is stored untrimmed.
        if (f.size > 0 && texto.size() > f.size)
            throw db::DbError(u"O valor do campo %1 tem mais de %2 caracteres."_s.arg(f.name).arg(f.size));
        return texto;
    default:
        throw db::DbError(u"O campo %1 não é importado."_s.arg(f.name));
    }
}

// Keys as the database compares them: a fixed-length text is padded with
// blanks; case is ignored.
QString chaveComparada(const QVariant &valor)
{
    // Trailing blanks are removed and the result is upper-cased, so "ab  " and "AB" give the same
    // key "AB".
    QString s = valor.toString();
    while (s.endsWith(u' '))
        s.chop(1);
    return s.toUpper();
}

// Builds the insert of the descriptor's columns and writes rows through it.
class Escritor {
public:
    // Columns are ordered as follows: the generated key first, then the mapped fields in
    // descriptor order with duplicates dropped, then initial-row columns not yet present. Index i
    // of m_colunas, m_defs and the i-th placeholder always refer to the same column.
    Escritor(db::Transaction &tx, const DescritorImportacao &d) : m_tabela(schema::tabela(d.tabela))
    {
        if (!d.chaveGerada.isEmpty())
            m_colunas << d.chaveGerada;
        for (const CampoImportado &c : d.campos)
            if (!m_colunas.contains(c.coluna))
                m_colunas << c.coluna;
        for (const auto &[c, v] : d.linhaInicial)
            if (!m_colunas.contains(c))
                m_colunas << c;
        QStringList marcas;
        for (const QString &c : std::as_const(m_colunas)) {
            m_defs << &coluna(m_tabela, c);
            marcas << u"?"_s;
        }
        // The statement is built once here and rebound for every row through gravar.
        m_insert = std::make_unique<db::Statement>(
            tx, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(m_tabela.nome, m_colunas.join(u", "_s), marcas.join(u", "_s)));
    }

    const QStringList &colunas() const { return m_colunas; }
    const db::FieldDef &def(int i) const { return *m_defs[i]; }
    // Returns -1 when the column is not among the inserted ones.
    int indice(const QString &coluna) const { return int(m_colunas.indexOf(coluna)); }

    // `valores` must have one value per entry of colunas(), in that order.
    void gravar(const QVariantList &valores)
    {
        m_insert->bindAll(valores);
        m_insert->execute();
    }

private:
    const schema::TabelaDef &m_tabela;
    QStringList m_colunas;
    QVector<const db::FieldDef *> m_defs;
    std::unique_ptr<db::Statement> m_insert;
};

using DocumentoXml = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
using ContextoXml = std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)>;

bool nomeElemento(const xmlNode *n, const char *nome)
{
    // Only element nodes match, compared byte for byte with the given name.
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar *>(nome)) == 0;
}

const xmlNode *filho(const xmlNode *pai, const char *nome)
{
    // Searches direct children only, not deeper descendants, and returns the first match.
    for (const xmlNode *n = pai->children; n; n = n->next)
        if (nomeElemento(n, nome))
            return n;
    return nullptr;
}

// The element's own text. Entity references are not followed: an entity the
// document declares never reaches the table.
QString textoElemento(const xmlNode *e)
{
    QString texto;
    if (!e)
        return texto;
    // Text and CDATA children are concatenated, while text inside child elements is ignored. For
    // example, " 12<b>x</b>3 " yields " 123 ", which is then trimmed to "123".
    for (const xmlNode *n = e->children; n; n = n->next)
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            texto += QString::fromUtf8(reinterpret_cast<const char *>(n->content));
    return texto.trimmed();
}

const xmlNode *proximoElemento(const xmlNode *n)
{
    // Returns the next sibling element of any name, skipping text and comment nodes.
    for (n = n->next; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            return n;
    return nullptr;
}

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    // The whole file is read into memory. A failure to open is reported with the path in native
    // separators.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            u"Não foi possível ler o arquivo %1: %2"_s.arg(QDir::toNativeSeparators(caminho), f.errorString()).toStdString());
    return f.readAll();
}

bool perguntarImportacao(Prompts &prompts)
{
    // "Não" is the default button, so only an explicit "Sim" lets the import go on.
    return prompts.mensagem(Icone::Aviso, u"Atenção"_s, kPerguntaImportacao, BotaoSim | BotaoNao, BotaoNao)
           == BotaoSim;
}

// Lines of the copy kept under the program folder, written in the code page
// of Windows programs (temporary file renamed into place). The import goes
// on with what the copy holds.
QString gravarCopia(const QString &texto, const QString &pastaPrograma, const QString &nome)
{
    const QString pasta = QDir(pastaPrograma).filePath(u"CSV"_s);
    if (!QDir().mkpath(pasta))
        throw std::runtime_error(u"Não foi possível criar a pasta %1"_s.arg(QDir::toNativeSeparators(pasta)).toStdString());
    QStringList linhas = io::dividirLinhas(texto);
    // Lines are joined with CRLF and each line, the last included, ends with one. An empty text
    // writes an empty file.
    const QByteArray bytes = io::paraWindows1252(linhas.isEmpty() ? QString() : linhas.join(u"\r\n"_s) + u"\r\n"_s);
    const QString caminho = QDir(pasta).filePath(nome);
    io::gravarArquivoOuFalhar(caminho, bytes);
    // The import continues with the text decoded from the bytes actually written, not with the
    // decoded input.
    return io::deWindows1252(bytes);
}

} // namespace

const DescritorImportacao *descritorImportacao(const QString &janela)
{
    const auto &m = membros();
    const auto it = m.find(janela);
    // Returns null for any window name not in the map.
    return it == m.end() ? nullptr : &it->second;
}

ErroImportacao::ErroImportacao(int linha, const QString &motivo)
    : std::runtime_error(u"Erro na linha %1 do arquivo: %2\nA tabela não foi alterada."_s.arg(linha).arg(motivo)
                             .toStdString()),
      m_linha(linha), m_motivo(motivo)
{
}

QString ErroImportacao::texto() const
{
    return QString::fromStdString(what());
}

int importarLinhas(db::Connection &conexao, const DescritorImportacao &d, const QStringList &linhas,
                   Progresso *progresso)
{
    // The delete and every insert share this transaction, so the old rows are gone only when the
    // commit runs.
    db::Transaction tx(conexao);
    {
        // The delete statement is scoped so that it is destroyed before the Escritor builds the
        // INSERT.
        db::Statement apagar(tx, d.comando);
        apagar.execute();
    }
    Escritor escritor(tx, d);
    const schema::TabelaDef &t = schema::tabela(d.tabela);
    // This is the table's first key column. It is -1 when the table has no key or the key is not
    // among the inserted columns; padding and repeated-key skipping then never apply.
    const int chave = escritor.indice(t.chave.value(0));
    QSet<QString> chaves;
    int gravadas = 0;

    // One row from column texts; `linha` counts from 0.
    auto gravar = [&](const QHash<QString, QString> &textos, int linha) {
        QVariantList valores;
        try {
            for (int i = 0; i < escritor.colunas().size(); ++i) {
                const QString &c = escritor.colunas()[i];
                if (c == d.chaveGerada) {
                    // The number comes from rows already written, so a skipped repeat consumes no
                    // number. For example, after rows 1 and 2 a repeat is skipped and the next row
                    // gets 3.
                    valores << gravadas + 1;
                    continue;
                }
                QString texto = textos.value(c);
                // Padding applies only to the key column and only to a non-empty text.
                if (i == chave && d.preencherChave > 0 && !texto.isEmpty())
                    texto = ZerosEsquerda(texto, d.preencherChave);
                valores << valorColuna(escritor.def(i), texto);
            }
            // Repeats are compared on the converted value. For an integer key, "007" and "7" both
            // become 7, so the second line is skipped.
            if (chave >= 0 && d.ignorarChaveRepetida) {
                const QString k = chaveComparada(valores[chave]);
                // Returning here skips both the write and the ++gravadas below.
                if (chaves.contains(k))
                    return;
                chaves.insert(k);
            }
            escritor.gravar(valores);
        } catch (const db::DbError &e) {
            // Only database errors are turned into ErroImportacao. The line reported is counted
            // from 1.
            throw ErroImportacao(linha + 1, e.message());
        }
        ++gravadas;
    };

    if (!d.linhaInicial.isEmpty()) {
        QHash<QString, QString> textos;
        for (const auto &[c, v] : d.linhaInicial)
            textos.insert(c, v);
        // The initial row is reported as the line just before the first data line, which is 1 for
        // primeiraLinha 1.
        gravar(textos, d.primeiraLinha - 1);
    }
    for (int i = d.primeiraLinha; i < linhas.size(); ++i) {
        const QString &linha = linhas[i];
        // Blank lines, and lines whose field 0 has the wrong length, are skipped without error but
        // still advance the progress.
        if (!linha.trimmed().isEmpty()) {
            const QStringList campos = io::dividirCampos(linha, d.delimitador);
            if (d.tamanhoCampo0 <= 0 || campos.value(0).size() == d.tamanhoCampo0) {
                QHash<QString, QString> textos;
                for (const CampoImportado &c : d.campos)
                    textos.insert(c.coluna, campos.value(c.campo).mid(c.inicio, c.tamanho));
                gravar(textos, i);
            }
        }
        if (progresso) {
            progresso->avancar();
            if (progresso->cancelado()) {
                // A cancel undoes the delete too and returns -1, which callers read as cancelled.
                tx.rollback();
                return -1;
            }
        }
    }
    tx.commit();
    return gravadas;
}

int importarRecintosXml(db::Connection &conexao, const QByteArray &xml)
{
    // An empty or whitespace-only input returns -1, as a document without a root element does.
    if (xml.trimmed().isEmpty())
        return -1;
    ContextoXml ctx(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!ctx)
        throw std::bad_alloc();
    // No network, and neither external entities nor the DTD are loaded
    // (no XML_PARSE_NOENT, XML_PARSE_DTDLOAD).
    DocumentoXml doc(xmlCtxtReadMemory(ctx.get(), xml.constData(), int(xml.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                     &xmlFreeDoc);
    if (!doc) {
        const xmlError *erro = xmlCtxtGetLastError(ctx.get());
        const QString motivo = erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QString();
        throw std::runtime_error(
            u"O arquivo não é um documento XML válido (linha %1): %2"_s.arg(erro ? erro->line : 0).arg(motivo).toStdString());
    }
    const xmlNode *raiz = xmlDocGetRootElement(doc.get());
    if (!raiz)
        return -1;

    // This descriptor only feeds Escritor, which therefore inserts CODIGO at index 0 and DESCRICAO
    // at index 1, the order of the values in gravar below.
    DescritorImportacao d;
    d.tabela = u"TB_RECINTO"_s;
    d.campos = {{u"CODIGO"_s, 0}, {u"DESCRICAO"_s, 1}};
    db::Transaction tx(conexao);
    {
        db::Statement apagar(tx, u"DELETE FROM TB_RECINTO"_s);
        apagar.execute();
    }
    Escritor escritor(tx, d);
    QSet<QString> chaves;
    int gravadas = 0;
    const xmlNode *e = filho(raiz, "RecintoAduaneiro");
    // The loop starts at the first RecintoAduaneiro child and then takes every following sibling
    // element, whatever its name.
    for (; e; e = proximoElemento(e)) {
        const QString codigo = textoElemento(filho(e, "codigo"));
        // The code is stored padded, so repeats are found padded too.
        const QString chave = codigo.size() >= 1 && codigo.size() <= 7 ? ZerosEsquerda(codigo, 7) : QString();
        // Empty keys are never skipped as repeats.
        if (!chave.isEmpty() && chaves.contains(chave.toUpper()))
            continue;
        try {
            escritor.gravar({valorColuna(escritor.def(0), chave), valorColuna(escritor.def(1), textoElemento(filho(e, "descricao")))});
        } catch (const db::DbError &err) {
            // The line is the one libxml recorded for the element.
            throw ErroImportacao(int(xmlGetLineNo(e)), err.message());
        }
        // Upper-cased to match the lookup above. An empty key is inserted too, but it is never
        // looked up.
        chaves.insert(chave.toUpper());
        ++gravadas;
    }
    tx.commit();
    return gravadas;
}

ResultadoImportacao importarArquivo(Prompts &prompts, db::CachedView &visao, const DescritorImportacao &d,
                                    const QString &pastaPrograma)
{
    if (!perguntarImportacao(prompts))
        return ResultadoImportacao::Recusada;
    const QString arquivo =
        prompts.abrirArquivo(u"Abrir"_s, QString(), u"Arquivos de texto (*.csv *.txt);;Todos os arquivos (*)"_s);
    if (arquivo.isEmpty())
        return ResultadoImportacao::SemArquivo;

    // The file is decoded with the descriptor's code page before any copy is made.
    QString texto = io::decodificarArquivo(lerArquivo(arquivo), d.codificacao);
    if (!d.copia.isEmpty())
        texto = gravarCopia(texto, pastaPrograma, d.copia);
    const QStringList linhas = io::dividirLinhas(texto, d.delimitador);

    std::unique_ptr<Progresso> progresso;
    if (d.progresso)
        progresso = prompts.progresso(u"Importando arquivo..."_s, qMax(0, int(linhas.size()) - 1));
    int gravadas = 0;
    try {
        gravadas = importarLinhas(visao.connection(), d, linhas, progresso.get());
    } catch (...) {
        if (progresso)
            progresso->fechar();
        throw;
    }
    if (progresso)
        progresso->fechar();
    if (gravadas < 0) {
        prompts.informar(u"Importação cancelada. A tabela não foi alterada."_s);
        return ResultadoImportacao::Cancelada;
    }
    // The view is reloaded only after a successful commit and positioned on its first row.
    visao.refresh();
    visao.first();
    return ResultadoImportacao::Importada;
}

ResultadoImportacao importarRecintos(Prompts &prompts, db::CachedView &visao)
{
    if (!perguntarImportacao(prompts))
        return ResultadoImportacao::Recusada;
    const QString arquivo = prompts.abrirArquivo(u"Abrir"_s, QString(), u"Arquivos XML (*.xml);;Todos os arquivos (*)"_s);
    // A path naming a directory counts as no file, like a cancelled dialog.
    if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile())
        return ResultadoImportacao::SemArquivo;
    // A document with no content or no root also reports SemArquivo, and the table is left
    // untouched.
    if (importarRecintosXml(visao.connection(), lerArquivo(arquivo)) < 0)
        return ResultadoImportacao::SemArquivo;
    visao.refresh();
    visao.first();
    return ResultadoImportacao::Importada;
}

} // namespace vestra
