/*
 * Turns an attributes-per-NCM XML document into rows of TB_NCM_ATRIBUTO and stores them.
 * lerDocumento parses the bytes with libxml2 into an owning pointer. mapearAtributos walks each
 * `ncm` element with the small child-lookup helpers and hands it to linhasDoServico or
 * linhasDoArquivo according to the origin. gravarAtributos then deletes and reinserts the whole
 * table inside one transaction. The import entry points add the confirmation question, the reading
 * of the source and the refresh of the caller's view; on the service path the document is parsed
 * before it is saved or written, so a reply that cannot be parsed leaves both the table and the
 * file untouched.
 */
#include "due/core/AtributosNcm.h"

#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/io/Arquivo.h"
#include "platform/io/CodePage.h"
#include "platform/prompts/Prompts.h"
#include "schema/Catalogo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <stdexcept>

namespace vestra::due {

using namespace Qt::StringLiterals;

namespace {

using DocumentoXml = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
using ContextoXml = std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)>;

// Matches only element nodes whose name is exactly equal, case-sensitive; text and comment nodes
// never match.
bool eElemento(const xmlNode *n, const char *nome)
{
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar *>(nome)) == 0;
}

// Returns the first direct child element with that name, or null. A null parent gives null, so
// lookups can be chained through missing elements.
const xmlNode *filho(const xmlNode *pai, const char *nome)
{
    if (!pai)
        return nullptr;
    for (const xmlNode *n = pai->children; n; n = n->next)
        if (eElemento(n, nome))
            return n;
    return nullptr;
}

// Calls f on each direct child element named `nome`, in document order; deeper descendants are not
// visited, and a null parent does nothing.
template <class F>
void paraCada(const xmlNode *pai, const char *nome, F &&f)
{
    if (!pai)
        return;
    for (const xmlNode *n = pai->children; n; n = n->next)
        if (eElemento(n, nome))
            f(n);
}

// Counts every direct child element whatever its name. It is used as QTDE_MAXIMA, so a list of 5
// atributo elements gives 5 even when only 2 of them are export attributes.
int elementosFilhos(const xmlNode *pai)
{
    int n = 0;
    if (pai)
        for (const xmlNode *c = pai->children; c; c = c->next)
            n += c->type == XML_ELEMENT_NODE;
    return n;
}

// The element's own text; entity references are not followed.
QString texto(const xmlNode *e)
{
    // Only direct text and CDATA children are joined, so text inside nested elements is ignored; a
    // null element gives an empty string.
    QString t;
    if (!e)
        return t;
    for (const xmlNode *n = e->children; n; n = n->next)
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            t += QString::fromUtf8(reinterpret_cast<const char *>(n->content));
    return t.trimmed();
}

// Removes every dot, e.g. "8471.30.12" becomes "84713012".
QString semPontos(QString s)
{
    return s.remove(u'.');
}

// The match ignores case: "true" gives "Sim" and "false" gives "Não"; anything else, empty
// included, gives an empty text that is later stored as null.
QString obrigatorio(const QString &valor)
{
    const QString v = valor.toUpper();
    if (v == u"TRUE"_s)
        return u"Sim"_s;
    if (v == u"FALSE"_s)
        return u"Não"_s;
    return {};
}

// Characters 1-4, 6-7 and 9-10 as year, month and day.
QDate dataVigencia(const QString &t)
{
    // Shorter texts cannot hold all three parts and give an invalid date. E.g.
    // "2021-03-15T00:00:00" reads as 2021-03-15, and the characters at positions 4 and 7 are never
    // checked.
    if (t.size() < 10)
        return {};
    bool a = false, m = false, d = false;
    const int ano = t.mid(0, 4).toInt(&a), mes = t.mid(5, 2).toInt(&m), dia = t.mid(8, 2).toInt(&d);
    if (!a || !m || !d)
        return {};
    return QDate(ano, mes, dia); // invalid for an impossible date
}

DocumentoXml lerDocumento(const QByteArray &xml)
{
    // Parsing goes through its own context so that the last error can be read back for the message
    // when parsing fails.
    ContextoXml ctx(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!ctx)
        throw std::bad_alloc();
    // No network; neither external entities nor the DTD are loaded.
    DocumentoXml doc(xmlCtxtReadMemory(ctx.get(), xml.constData(), int(xml.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE),
                     &xmlFreeDoc);
    // A document without a root element also counts as a failure. The error's line (0 when libxml
    // gives none) and its trimmed message go into the exception text.
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        const xmlError *erro = xmlCtxtGetLastError(ctx.get());
        const QString motivo = erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QString();
        throw std::runtime_error(u"O arquivo de atributos não é um documento XML válido (linha %1): %2"_s
                                     .arg(erro ? erro->line : 0)
                                     .arg(motivo)
                                     .toStdString());
    }
    return doc;
}

// The service's rows of one export attribute.
void linhasDoServico(const xmlNode *atributo, LinhaAtributo base, std::vector<LinhaAtributo> &linhas)
{
    // The attribute's own texts pass through redecodificar; the domain item codes and descriptions
    // below are taken as they are.
    base.codAtt = redecodificar(texto(filho(atributo, "codigo")));
    base.apresentacao = redecodificar(texto(filho(atributo, "nomeApresentacao")));
    base.obrigatorio = obrigatorio(redecodificar(texto(filho(atributo, "obrigatorio"))));
    base.inicioVigencia = dataVigencia(redecodificar(texto(filho(atributo, "dataInicioVigencia"))));
    const QString forma = redecodificar(texto(filho(atributo, "formaPreenchimento")));

    // With a domain, each itemDominio that has both codigo and descricao makes one row, items
    // missing either are skipped, and the filling form is never consulted.
    if (const xmlNode *dominio = filho(atributo, "dominio")) {
        paraCada(dominio, "itemDominio", [&](const xmlNode *item) {
            const xmlNode *codigo = filho(item, "codigo"), *descricao = filho(item, "descricao");
            if (!codigo || !descricao)
                return;
            LinhaAtributo l = base;
            l.atributo = texto(codigo);
            l.descricao = texto(descricao);
            linhas.push_back(std::move(l));
        });
        return;
    }
    QStringList valores;
    // BOOLEANO and TEXTO match in any case, "Numero real" and "LISTA_ESTATICA" only exactly; any
    // other form gives no rows for this attribute.
    const QString formaMaiuscula = forma.toUpper();
    if (formaMaiuscula == u"BOOLEANO"_s)
        valores = {u"True"_s, u"False"_s};
    else if (formaMaiuscula == u"TEXTO"_s || forma == u"Numero real"_s || forma == u"LISTA_ESTATICA"_s)
        valores = {QString()};
    else
        return;
    // One row per objetivo and value: a boolean attribute with 3 objetivos gives 6 rows ("True"
    // and "False" for each), a text one gives 3 rows whose empty ATRIBUTO is stored as null.
    paraCada(filho(atributo, "objetivos"), "objetivo", [&](const xmlNode *objetivo) {
        for (const QString &valor : std::as_const(valores)) {
            LinhaAtributo l = base;
            l.atributo = valor;
            l.descricao = texto(filho(objetivo, "descricao"));
            linhas.push_back(std::move(l));
        }
    });
}

// The file's rows: the domain of the NCM's first attribute.
void linhasDoArquivo(const xmlNode *atributo, const LinhaAtributo &base, std::vector<LinhaAtributo> &linhas)
{
    // Unlike the service path, each row starts empty, so obligation, validity, presentation and
    // QTDE_MAXIMA stay unset, and no text is redecoded.
    const QString codAtt = texto(filho(atributo, "codigo"));
    paraCada(filho(atributo, "dominio"), "itemDominio", [&](const xmlNode *item) {
        const xmlNode *codigo = filho(item, "codigo"), *descricao = filho(item, "descricao");
        if (!codigo || !descricao)
            return;
        LinhaAtributo l;
        l.indiceNcm = base.indiceNcm;
        l.ncm = base.ncm;
        l.codAtt = codAtt;
        l.atributo = texto(codigo);
        l.descricao = texto(descricao);
        linhas.push_back(std::move(l));
    });
}

QVariant textoOuNulo(const QString &t, int tamanho)
{
    // Empty text becomes a null value; a positive size cuts the text, e.g. size 8 turns
    // "12345678901" into "12345678".
    if (t.isEmpty())
        return {};
    return tamanho > 0 ? t.left(tamanho) : t;
}

int tamanho(const schema::TabelaDef &t, const QString &coluna)
{
    // Takes the column size from the schema definition; an unknown column throws std::logic_error
    // before the transaction opens.
    for (const db::FieldDef &f : t.colunas)
        if (f.name == coluna)
            return f.size;
    throw std::logic_error("coluna desconhecida");
}

bool perguntarImportacao(Prompts &prompts)
{
    // The default button is No, so only an explicit Sim lets the import go on.
    return prompts.mensagem(
               Icone::Aviso, u"Atenção"_s,
               u"ATENÇÃO!!! Ao importar nova tabela todos os registros existentes serão apagados e serão preenchidos "
               "pelo novo(s) registros referente ao arquivo"_s,
               BotaoSim | BotaoNao, BotaoNao)
           == BotaoSim;
}

void gravarArquivo(const QString &caminho, const QByteArray &bytes)
{
    io::gravarArquivoOuFalhar(caminho, bytes, {.criarPasta = true});
}

} // namespace

QString redecodificar(const QString &t)
{
    if (t.isEmpty())
        return t;
    // Round-trip check: if converting to Windows-1252 and back changes the text, some character
    // has no byte there, and the text is returned unchanged.
    const QByteArray bytes = io::paraWindows1252(t);
    if (io::deWindows1252(bytes) != t)
        return t; // a character without a Windows-1252 byte: not double-encoded
    // The whole byte array is decoded as UTF-8. A correctly spelled "Descrição" gives bytes that
    // are not valid UTF-8, so hasError is set and the original text is kept.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString lido = utf8.decode(bytes);
    if (utf8.hasError())
        return t;
    return lido;
}

std::optional<QByteArray> documentoDaResposta(const QByteArray &resposta)
{
    // Whitespace around "100" is ignored.
    if (resposta.trimmed() == "100")
        return std::nullopt;
    const qsizetype inicio = resposta.indexOf("<?xml");
    // Text before the declaration is dropped; a declaration at position 0, or no declaration at
    // all, keeps the whole reply.
    return inicio > 0 ? resposta.mid(inicio) : resposta;
}

AtributosNcm mapearAtributos(const QByteArray &xml, OrigemAtributos origem)
{
    const DocumentoXml doc = lerDocumento(xml);
    AtributosNcm r;
    paraCada(xmlDocGetRootElement(doc.get()), "ncm", [&](const xmlNode *ncm) {
        LinhaAtributo base;
        // Every ncm element takes the next index, even one that yields no rows, so ncms counts all
        // of them and the progress steps follow document order.
        base.indiceNcm = r.ncms++;
        base.ncm = semPontos(texto(filho(ncm, "codigoNcm")));
        const xmlNode *lista = filho(ncm, "listaAtributos");
        // File origin: only the first atributo of the list is read, and QTDE_MAXIMA is left unset.
        if (origem == OrigemAtributos::Arquivo) {
            if (const xmlNode *primeiro = filho(lista, "atributo"))
                linhasDoArquivo(primeiro, base, r.linhas);
            return;
        }
        // Counted over the whole list, not only the export attributes, and shared by every row of
        // this NCM.
        base.qtdeMaxima = elementosFilhos(lista);
        paraCada(lista, "atributo", [&](const xmlNode *atributo) {
            // The modality is compared exactly and is not redecoded.
            if (texto(filho(atributo, "modalidade")) == u"Exportação"_s)
                linhasDoServico(atributo, base, r.linhas);
        });
    });
    return r;
}

int gravarAtributos(db::Connection &conexao, const AtributosNcm &atributos, Progresso *progresso)
{
    const schema::TabelaDef &t = schema::tabela(u"TB_NCM_ATRIBUTO"_s);
    const int tNcm = tamanho(t, u"NCM"_s), tCod = tamanho(t, u"COD_ATT"_s), tAtr = tamanho(t, u"ATRIBUTO"_s),
              tDesc = tamanho(t, u"DESCRICAO"_s), tObr = tamanho(t, u"OBRIGATORIO"_s),
              tApr = tamanho(t, u"APRESENTACAO"_s);
    // The delete runs in its own scope, so its statement is gone before the insert statement is
    // prepared in the same transaction.
    db::Transaction tx(conexao);
    {
        db::Statement apagar(tx, u"delete from TB_NCM_ATRIBUTO"_s);
        apagar.execute();
    }
    db::Statement inserir(tx, u"insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO, OBRIGATORIO, "
                              "INICIO_VIGENCIA, APRESENTACAO, QTDE_MAXIMA) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    int codigo = 0, passos = 0;
    // Advances the progress one step per NCM index passed and checks for a cancel after each step.
    // Rows with indices 0, 0, 2 and ncms 4: no step before the first two rows, two steps before
    // the third (0 to 2) and two at the end (2 to 4), four in all, so NCMs without rows still
    // count.
    auto avancarAte = [&](int indiceNcm) {
        if (!progresso)
            return true;
        for (; passos < indiceNcm; ++passos) {
            progresso->avancar();
            if (progresso->cancelado())
                return false;
        }
        return true;
    };
    for (const LinhaAtributo &l : atributos.linhas) {
        if (!avancarAte(l.indiceNcm)) {
            tx.rollback();
            return -1;
        }
        // Keys run 1, 2, 3… in row order. An invalid date and an unset QTDE_MAXIMA are stored as
        // null, and a valid date as midnight of that day.
        inserir.bindAll({++codigo, textoOuNulo(l.ncm, tNcm), textoOuNulo(l.codAtt, tCod),
                         textoOuNulo(l.atributo, tAtr), textoOuNulo(l.descricao, tDesc),
                         textoOuNulo(l.obrigatorio, tObr),
                         l.inicioVigencia.isValid() ? QVariant(QDateTime(l.inicioVigencia, QTime(0, 0))) : QVariant(),
                         textoOuNulo(l.apresentacao, tApr),
                         l.qtdeMaxima ? QVariant(*l.qtdeMaxima) : QVariant()});
        inserir.execute();
    }
    // Brings the progress to its maximum for trailing NCMs without rows; a cancel there still
    // rolls everything back.
    if (!avancarAte(atributos.ncms)) {
        tx.rollback();
        return -1;
    }
    tx.commit();
    // codigo equals the number of rows inserted.
    return codigo;
}

ResultadoAtributos importarAtributosArquivo(Prompts &prompts, db::CachedView &visao)
{
    if (!perguntarImportacao(prompts))
        return ResultadoAtributos::Recusada;
    const QString arquivo = prompts.abrirArquivo(u"Abrir"_s, QString(), QString());
    // An empty path (no file chosen) ends the import without touching the table.
    if (arquivo.isEmpty())
        return ResultadoAtributos::SemArquivo;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(u"Não foi possível ler o arquivo %1: %2"_s
                                     .arg(QDir::toNativeSeparators(arquivo), f.errorString())
                                     .toStdString());
    // The whole file is read into memory; a parse failure throws here, after the question was
    // answered, with the table unchanged.
    const AtributosNcm atributos = mapearAtributos(f.readAll(), OrigemAtributos::Arquivo);
    // Without a progress the write cannot be cancelled, so its count is not checked.
    gravarAtributos(visao.connection(), atributos);
    // The view is read again and moved to its first row so that it shows the new rows.
    visao.refresh();
    visao.first();
    return ResultadoAtributos::Importada;
}

ResultadoAtributos importarAtributosResposta(Prompts &prompts, db::CachedView &visao, const QByteArray &resposta,
                                             const QString &pastaPrograma)
{
    const std::optional<QByteArray> documento = documentoDaResposta(resposta);
    if (!documento)
        return ResultadoAtributos::SemTabela;
    // Read before anything is written: an unreadable reply changes nothing.
    const AtributosNcm atributos = mapearAtributos(*documento, OrigemAtributos::Servico);
    // The document as received is saved in the XML-WS subfolder of the program folder before the
    // table is replaced.
    gravarArquivo(QDir(pastaPrograma).filePath(u"XML-WS/"_s + kArquivoAtributosWS), *documento);

    // One progress step per ncm element, which matches the number of steps gravarAtributos takes.
    std::unique_ptr<Progresso> progresso = prompts.progresso(u"Importando arquivo..."_s, atributos.ncms);
    int gravadas = 0;
    // The progress is closed on both the throwing path and the normal path, and the exception is
    // rethrown as it was.
    try {
        gravadas = gravarAtributos(visao.connection(), atributos, progresso.get());
    } catch (...) {
        progresso->fechar();
        throw;
    }
    progresso->fechar();
    // -1 means the user cancelled and the transaction was rolled back; the file saved above stays.
    if (gravadas < 0) {
        prompts.informar(u"Importação cancelada. A tabela não foi alterada."_s);
        return ResultadoAtributos::Cancelada;
    }
    visao.refresh();
    visao.first();
    return ResultadoAtributos::Importada;
}

} // namespace vestra::due

namespace vestra::due {

ResultadoAtributos importarAtributosServico(Prompts &prompts, db::CachedView &visao,
                                            const std::function<std::optional<QByteArray>()> &obter,
                                            const QString &pastaPrograma)
{
    if (!perguntarImportacao(prompts))
        return ResultadoAtributos::Recusada;
    // obter runs only after the user has confirmed the question.
    const std::optional<QByteArray> resposta = obter();
    if (!resposta)
        return ResultadoAtributos::SemArquivo;
    return importarAtributosResposta(prompts, visao, *resposta, pastaPrograma);
}

} // namespace vestra::due
