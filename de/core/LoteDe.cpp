/*
 * Builds the DE lot document and reads the result file returned for it. lerRetratoDe loads one DE
 * and its child rows into a RetratoDe inside one read-only transaction. validarLoteDe checks that
 * snapshot, and montarLoteDe writes it as nested elements through EscritorXml, whose abrir and
 * fechar calls must balance. On the return path, lerResultadoDe parses the bytes with libxml2 into
 * a ResultadoDe and checks every field before it hands the result back, so a caller sees either a
 * result or an error message, never both. lerArquivoResultadoDe adds the file read and puts the
 * file name in front of any error.
 */
#include "de/core/LoteDe.h"

#include "platform/db/Database.h"
#include "platform/io/Numero.h"
#include "platform/xml/EscritorXml.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <memory>
#include <stdexcept>

namespace vestra::de {

namespace {

using Escritor = xml::EscritorXml;

using namespace Qt::StringLiterals;

bool nulo(const QVariant &v)
{
    // An invalid QVariant and a null one of any type both count as absent.
    return !v.isValid() || v.isNull();
}

bool vazio(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    // Unlike nulo, an empty text also counts as absent. montarLoteDe uses this only for
    // UL_EMBARQUE.
    return nulo(v) || v.toString().isEmpty();
}

// A column's value as the document carries it: integers as plain digits,
// fractions with "." and at most 15 significant digits, texts as stored.
QString texto(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    if (nulo(v))
        return {};
    // Integer types other than the three listed, and booleans, fall to toString. A date comes out
    // as day/month/year with four-digit years.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return io::xmlTexto(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(v.toLongLong());
    case QMetaType::QDate:
        return v.toDate().toString(u"dd/MM/yyyy"_s);
    default:
        return v.toString();
    }
}

void coluna(Escritor &w, const char *nome, const Linha &l, const QString &c)
{
    w.elemento(nome, texto(l, c));
}

qint64 inteiro(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    // A null column reads as 0, so the "> 0" tests in montarLoteDe leave out both absent and zero
    // values.
    return nulo(v) ? 0 : v.toLongLong();
}



void outrosDocumentos(Escritor &w, const RetratoDe &r)
{
    for (const Linha &d : r.outrosDocs) {
        w.abrir("outros-documentos");
        coluna(w, "tipo", d, u"TIPO"_s);
        coluna(w, "identificador", d, u"IDENTIFICADOR"_s);
        w.fechar();
    }
}

void notaFiscal(Escritor &w, const Linha &n)
{
    w.abrir("nota-fiscal");
    // The null check comes first, so a note with no TIPO_NF goes to the form branch; only an
    // explicit 0 makes it electronic.
    if (!nulo(n.value(u"TIPO_NF"_s)) && inteiro(n, u"TIPO_NF"_s) == 0) {
        w.abrir("eletronica");
        coluna(w, "chave-acesso", n, u"CHAVE_NFE"_s);
        w.fechar();
    } else {
        w.abrir("formularios");
        coluna(w, "cnpj", n, u"CNPJ"_s);
        coluna(w, "ano-emissao", n, u"ANO_NF"_s);
        coluna(w, "serie", n, u"SERIE"_s);
        // A form note carries either a single number or, when NUMERO is null, a start/end range.
        if (!nulo(n.value(u"NUMERO"_s))) {
            coluna(w, "numero", n, u"NUMERO"_s);
        } else {
            w.abrir("faixa");
            coluna(w, "numero-inicio", n, u"FAIXA_INICIO"_s);
            coluna(w, "numero-fim", n, u"FAIXA_FIM"_s);
            w.fechar();
        }
        w.fechar();
    }
    w.fechar();
}

} // namespace

QStringList validarLoteDe(const RetratoDe &r)
{
    // The messages are appended in a fixed order: operation, detail, then documents. The caller
    // treats an empty list as permission to go on.
    QStringList m;
    const Linha &d = r.dde;
    if (nulo(d.value(u"TP_OPERACAO"_s)))
        m << u"CAPA - Operação não informada!"_s;
    if (nulo(d.value(u"TP_OPERACAO_DETALHE"_s)))
        m << u"CAPA - Detalhamento não informado!"_s;
    else if (inteiro(d, u"TP_OPERACAO_DETALHE"_s) == 9 && nulo(d.value(u"TP_OPERACAO_SUB_DETALHE"_s)))
        m << u"CAPA - Situação especiais não informado!"_s;
    // NF_TIPO 0 means the note is waived, and that case needs at least one other document in its
    // place.
    if (!nulo(d.value(u"NF_TIPO"_s)) && inteiro(d, u"NF_TIPO"_s) == 0 && r.outrosDocs.isEmpty())
        m << u"DOCUMENTOS INSTRUTIVOS - É necessario utilizar um documento quando o tipo da NF for dispensada!"_s;
    return m;
}

QString numeroReLote(const QString &numeroRe)
{
    QString t = numeroRe;
    // Each call to remove drops every occurrence, and the match is case-sensitive, so a lowercase
    // "a" stays.
    for (QChar c : {u'/', u'-', u'A', u' '})
        t.remove(c);
    return t;
}

QByteArray montarLoteDe(const RetratoDe &r, qint64 idArquivo)
{
    const Linha &d = r.dde;
    Escritor w;
    // Every abrir has a matching fechar further down. The two at the end close
    // declaracao-exportacao and lote, and the pair after the note block closes notas-fiscais and
    // documentos-instrutivos.
    w.abrir("lote");
    w.atributo("version", u"1.3"_s);
    w.atributo("idArquivo", QString::number(idArquivo));
    w.atributo("xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance"_s);
    w.atributo("xsi:noNamespaceSchemaLocation", u"lote.xsd"_s);
    w.abrir("declaracao-exportacao");
    w.elemento("sequencial-lote", QString::number(r.sequencial));
    w.abrir("exportador");
    coluna(w, "cnpj", d, u"CPFCNPJ"_s);
    w.fechar();

    w.abrir("dados-gerais");
    w.abrir("tipo-operacao");
    coluna(w, "codigo-tipo-operacao", d, u"TP_OPERACAO"_s);
    if (inteiro(d, u"TP_OPERACAO_DETALHE"_s) > 0)
        coluna(w, "codigo-tipo-operacao-detalhe", d, u"TP_OPERACAO_DETALHE"_s);
    if (inteiro(d, u"TP_OPERACAO_SUB_DETALHE"_s) > 0)
        coluna(w, "codigo-tipo-operacao-sub-detalhe", d, u"TP_OPERACAO_SUB_DETALHE"_s);
    w.fechar();
    coluna(w, "ul-despacho", d, u"UL_DESPACHO"_s);
    if (!vazio(d, u"UL_EMBARQUE"_s))
        coluna(w, "ul-embarque", d, u"UL_EMBARQUE"_s);
    coluna(w, "via-transporte", d, u"VIA_TRANSP"_s);
    // Only the text "S", after trimming, selects the "will transit" empty element. Null, blank or
    // any other value selects the other one.
    w.vazio(texto(d, u"REALIZADO_TRANSITO"_s).trimmed() == u"S" ? "sera-realizado-transito"
                                                                 : "nao-sera-realizado-transito");
    w.fechar();

    w.abrir("adicoes");
    for (int i = 0; i < r.res.size(); ++i) {
        w.abrir("adicao");
        // id-adicao is 1-based and follows the order of r.res, which lerRetratoDe sorts by COD_RE.
        w.elemento("id-adicao", QString::number(i + 1));
        w.elemento("numero-re", numeroReLote(texto(r.res[i], u"NUMERO_RE"_s)));
        w.fechar();
    }
    w.fechar();

    w.abrir("documentos-instrutivos");
    w.abrir("notas-fiscais");
    // This is the same NF_TIPO 0 test that validarLoteDe uses. A waived note writes its legal
    // basis, and both branches end with the other documents.
    if (!nulo(d.value(u"NF_TIPO"_s)) && inteiro(d, u"NF_TIPO"_s) == 0) {
        w.abrir("dispensada");
        coluna(w, "fundamentacao-legal", d, u"NF_DISPENSADA"_s);
        outrosDocumentos(w, r);
        w.fechar();
    } else {
        w.abrir("obrigatoria");
        for (const Linha &n : r.notas)
            notaFiscal(w, n);
        outrosDocumentos(w, r);
        w.fechar();
    }
    w.fechar();
    w.fechar();

    w.abrir("carga");
    // A null CARGA_CUBAGEM_TOTAL converts to 0.0, so an absent volume leaves the element out.
    if (d.value(u"CARGA_CUBAGEM_TOTAL"_s).toDouble() > 0)
        coluna(w, "cubagem-metro3", d, u"CARGA_CUBAGEM_TOTAL"_s);
    coluna(w, "peso-bruto-despacho", d, u"CARGA_PESO_BRUTO_TOTAL"_s);
    // A null CARGA_TIPO goes to the loose-packages branch, which writes one "solta" per volume row
    // and may be empty.
    if (!nulo(d.value(u"CARGA_TIPO"_s)) && inteiro(d, u"CARGA_TIPO"_s) == 0) {
        w.abrir("granel");
        coluna(w, "peso-bruto", d, u"CARGA_GRANEL_PESO_BRUTO"_s);
        w.fechar();
    } else {
        w.abrir("soltas");
        for (const Linha &v : r.volumes) {
            w.abrir("solta");
            coluna(w, "peso-bruto", v, u"PESO_BRUTO"_s);
            coluna(w, "tipo-embalagem", v, u"ESPECIE"_s);
            coluna(w, "quantidade-embalagem", v, u"QUANTIDADE"_s);
            coluna(w, "marca-embalagem", v, u"MARCACAO"_s);
            w.fechar();
        }
        w.fechar();
    }
    w.fechar();

    // The block is written only when there is complementary text or at least one process.
    if (!r.infoCompl.isEmpty() || !r.processos.isEmpty()) {
        w.abrir("informacoes-complementares");
        if (!r.infoCompl.isEmpty())
            w.elemento("info-complementar", r.infoCompl);
        for (const Linha &p : r.processos) {
            w.abrir("processo");
            const QVariant tipo = p.value(u"TIPO"_s);
            // Type 0 is judicial and type 1 administrative. Any other value, or null, writes
            // neither element but still writes the number and description.
            if (!nulo(tipo) && tipo.toInt() == 0)
                w.vazio("judicial");
            else if (!nulo(tipo) && tipo.toInt() == 1)
                w.vazio("administrativo");
            coluna(w, "numero", p, u"NUMERO"_s);
            coluna(w, "descricao", p, u"DESCRICAO"_s);
            w.fechar();
        }
        w.fechar();
    }
    w.fechar();
    w.fechar();
    return w.terminar();
}

QString nomePropostoLoteDe(const QDate &hoje)
{
    return u"XML-DE-"_s + hoje.toString(u"ddMMyyyy"_s) + u".xml"_s;
}

namespace {

// Statements prepared once per connection: a lot is written again and again.
QVector<Linha> ler(db::Connection &c, db::Transaction &t, const QString &sql, const QVariantList &params)
{
    // The statement is looked up by its SQL text, so each distinct query string gets its own
    // cached statement on the connection.
    db::Statement &s = c.cachedStatement(sql);
    s.setTransaction(t);
    s.bindAll(params);
    s.execute();
    QVector<Linha> r;
    QStringList nomes;
    for (int i = 0; i < s.columnCount(); ++i)
        nomes << s.column(i).name;
    while (s.fetch()) {
        Linha l;
        l.reserve(nomes.size());
        for (int i = 0; i < nomes.size(); ++i)
            l.insert(nomes[i], s.value(i));
        r << std::move(l);
    }
    return r;
}

} // namespace

std::optional<RetratoDe> lerRetratoDe(db::Connection &c, int codProcesso, std::optional<int> codDde)
{
    db::Transaction t(c, db::Transaction::Mode::ReadOnly);
    // With codDde given, only that exact DE is read. Without it, the lowest COD_DDE of the process
    // is taken.
    const QVector<Linha> ddes =
        codDde ? ler(c, t, u"select * from PROCESSO_DDE where COD_PROCESSO = ? and COD_DDE = ?"_s, {codProcesso, *codDde})
               : ler(c, t, u"select first 1 * from PROCESSO_DDE where COD_PROCESSO = ? order by COD_DDE"_s,
                     {codProcesso});
    if (ddes.isEmpty())
        return std::nullopt;
    RetratoDe r;
    r.codProcesso = codProcesso;
    r.dde = ddes.first();
    // The key is taken from the row read, so the child queries below also work when codDde was not
    // passed.
    r.codDde = r.dde.value(u"COD_DDE"_s).toInt();
    const QVariantList chave{codProcesso, r.codDde};
    const QVector<Linha> processo = ler(c, t, u"select REFERENCIA from PROCESSO where COD_PROCESSO = ?"_s, {codProcesso});
    // A missing PROCESSO row leaves the reference empty rather than failing the snapshot.
    r.referencia = processo.isEmpty() ? QString() : processo.first().value(u"REFERENCIA"_s).toString();
    // Only the columns the document carries.
    const auto filhos = [&](const char *colunas, const char *tabela, const char *chaveLinha) {
        // Only the literal names passed by the calls below go into the SQL text. The key values
        // are bound as parameters.
        return ler(c, t,
                   u"select %1 from %2 where COD_PROCESSO = ? and COD_DDE = ? order by %3"_s.arg(
                       QString::fromLatin1(colunas), QString::fromLatin1(tabela), QString::fromLatin1(chaveLinha)),
                   chave);
    };
    r.notas = filhos("TIPO_NF, CHAVE_NFE, CNPJ, ANO_NF, SERIE, NUMERO, FAIXA_INICIO, FAIXA_FIM",
                     "PROCESSO_DDE_ESTAB_NF", "COD_NF");
    r.volumes = filhos("PESO_BRUTO, ESPECIE, QUANTIDADE, MARCACAO", "PROCESSO_DDE_VOLUME", "COD_VOLUME");
    r.res = filhos("NUMERO_RE", "PROCESSO_DDE_RE", "COD_RE");
    r.outrosDocs = filhos("TIPO, IDENTIFICADOR", "PROCESSO_DDE_OUTROS_DOCS", "COD_OUTROS_DOCS");
    const QVector<Linha> infos = filhos("COD_INFO_COMPL, INFO_COMPL", "PROCESSO_DDE_INFO_COMPL", "COD_INFO_COMPL");
    // Only the first complementary row, by COD_INFO_COMPL, is used, and its processes are read by
    // that row's own key.
    if (!infos.isEmpty()) {
        r.infoCompl = infos.first().value(u"INFO_COMPL"_s).toString();
        r.processos = ler(c, t,
                          u"select TIPO, NUMERO, DESCRICAO from PROCESSO_DDE_INFO_COMPL_PROC where COD_PROCESSO = ? and "
                          "COD_DDE = ? and COD_INFO_COMPL = ? order by COD_INFO_COMPL_PROC"_s,
                          {codProcesso, r.codDde, infos.first().value(u"COD_INFO_COMPL"_s)});
    }
    t.commit();
    return r;
}

// ------------------------------------------------------------ the result

QString ResultadoDe::numeroDdeColuna() const
{
    QString n = numeroDE;
    n.remove(u'/');
    // For example, "12/345678-9" gives "123456789".
    n.remove(u'-');
    return n;
}

QStringList ResultadoDe::linhas() const
{
    // The five header lines always appear, even when a field is empty.
    QStringList l{u"Situação do lote.....: "_s + indicadorSituacaoLote, u"Lote.................: "_s + numero,
                  u"Lote Interno.........: "_s + identificadorArquivo, u"Data Registro........: "_s + dataRegistro,
                  u"Número da DE.........: "_s + numeroDE};
    for (const QString &m : motivos)
        l << u"Mensagem de Erro.....: "_s + m;
    return l;
}

namespace {

using DocumentoXml = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;
using ContextoXml = std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)>;

bool chamado(const xmlNode *n, const char *nome)
{
    // A null node is never a match, which lets chains of lookups stop on a missing element without
    // extra checks.
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome);
}

const xmlNode *filho(const xmlNode *pai, const char *nome)
{
    // The search covers direct children only and returns the first match. A null parent gives
    // null.
    for (const xmlNode *n = pai ? pai->children : nullptr; n; n = n->next)
        if (chamado(n, nome))
            return n;
    return nullptr;
}

QString conteudo(const xmlNode *n)
{
    if (!n)
        return {};
    // xmlNodeGetContent joins the text of every descendant. The result is trimmed, and the buffer
    // libxml2 allocated is freed before returning.
    xmlChar *c = xmlNodeGetContent(n);
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(c)).trimmed();
    xmlFree(c);
    return t;
}

QString textoFilho(const xmlNode *pai, const char *nome)
{
    return conteudo(filho(pai, nome));
}

// "dd/mm/yyyy hh:nn:ss", or ISO "yyyy-mm-ddThh:mm:ss" (a fraction or zone may follow).
QDateTime lerDataRegistro(const QString &t)
{
    static const QRegularExpression br(u"^(\\d{2})/(\\d{2})/(\\d{4}) (\\d{2}):(\\d{2}):(\\d{2})$"_s);
    static const QRegularExpression iso(u"^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})([.,]\\d+)?(Z|[+-]\\d{2}:?\\d{2})?$"_s);
    // A fraction or zone on the ISO form is matched but ignored: both forms produce a local
    // date-time from the six captured fields. An impossible day or month makes the date invalid,
    // and the caller then rejects it.
    QRegularExpressionMatch m = br.match(t);
    if (m.hasMatch())
        return QDateTime(QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()),
                         QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()));
    m = iso.match(t);
    if (m.hasMatch())
        return QDateTime(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                         QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()));
    return {};
}

} // namespace

LeituraResultadoDe lerResultadoDe(const QByteArray &xml)
{
    LeituraResultadoDe r;
    // The message shows the limit in MB: 8 * 1024 * 1024 divided by 1024 * 1024 gives 8.
    if (xml.size() > kTamanhoMaximoResultado) {
        r.erro = u"o arquivo passa de %1 MB, o limite de um resultado de lote"_s.arg(kTamanhoMaximoResultado / (1024 * 1024));
        return r;
    }
    // A file of only blanks or line breaks is reported as empty before any parsing.
    if (xml.trimmed().isEmpty()) {
        r.erro = u"o arquivo está vazio"_s;
        return r;
    }
    ContextoXml ctx(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    // libxml2 returns null here only when allocation fails, so that is reported as bad_alloc
    // rather than as a user message.
    if (!ctx)
        throw std::bad_alloc();
    // No network, no DTD loaded, no entity substituted; a DTD is refused below.
    DocumentoXml doc(xmlCtxtReadMemory(ctx.get(), xml.constData(), int(xml.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                     &xmlFreeDoc);
    if (!doc) {
        const xmlError *e = xmlCtxtGetLastError(ctx.get());
        // NOERROR keeps libxml2 from printing the error. The last error is read from the context
        // so the line number and message can go into the text for the user.
        r.erro = u"não é um documento XML válido (linha %1): %2"_s.arg(e ? e->line : 0)
                     .arg(e && e->message ? QString::fromUtf8(e->message).trimmed() : QString());
        return r;
    }
    // Any internal or external subset is refused, even though the parse options already keep it
    // from being loaded.
    if (doc->intSubset || doc->extSubset) {
        r.erro = u"o documento declara um DTD, o que um resultado de lote não faz"_s;
        return r;
    }
    const xmlNode *raiz = xmlDocGetRootElement(doc.get());
    if (!raiz) {
        r.erro = u"o documento não tem elementos"_s;
        return r;
    }
    ResultadoDe res;
    res.identificadorArquivo = textoFilho(raiz, "identificadorArquivo");
    res.indicadorSituacaoLote = textoFilho(raiz, "indicadorSituacaoLote");
    // The chained lookups tolerate a missing seqLoteDEs. In that case every field read from seq
    // stays empty.
    const xmlNode *seq = filho(filho(raiz, "seqLoteDEs"), "SeqLoteDE");
    res.numero = textoFilho(seq, "numero");
    res.dataRegistro = textoFilho(seq, "dataRegistro");
    res.numeroDE = textoFilho(seq, "numeroDE");
    // Only the MotivoRejeicaoLoteDE elements under motivosRejeicaoLoteDE are read. Text and
    // comment nodes between them are skipped.
    for (const xmlNode *m = filho(seq, "motivosRejeicaoLoteDE") ? filho(seq, "motivosRejeicaoLoteDE")->children : nullptr;
         m; m = m->next)
        if (chamado(m, "MotivoRejeicaoLoteDE"))
            res.motivos << textoFilho(m, "motivoDaRejeicao");

    static const QRegularExpression numeroDe(u"^[0-9][0-9/\\-]*$"_s);
    // An empty numeroDE is allowed and means not registered. Otherwise it must start with a digit,
    // contain only digits, "/" and "-", and be at most 12 characters: "1234567890-1" passes, while
    // "X1" fails.
    if (!res.numeroDE.isEmpty() && (res.numeroDE.size() > 12 || !numeroDe.match(res.numeroDE).hasMatch())) {
        r.erro = u"numeroDE \"%1\" não é um número de DE (até 12 caracteres: dígitos, \"/\" e \"-\")"_s.arg(res.numeroDE);
        return r;
    }
    if (res.numero.size() > 15) {
        r.erro = u"numero \"%1\" passa de 15 caracteres"_s.arg(res.numero);
        return r;
    }
    // A date is required as soon as either the date or the DE number is present, so a registered
    // DE always carries a valid data.
    if (!res.dataRegistro.isEmpty() || !res.numeroDE.isEmpty()) {
        const QDateTime d = lerDataRegistro(res.dataRegistro);
        if (!d.isValid()) {
            r.erro = u"dataRegistro \"%1\" não é uma data e hora (dd/mm/aaaa hh:mm:ss)"_s.arg(res.dataRegistro);
            return r;
        }
        res.data = d.date();
    }
    r.resultado = std::move(res);
    return r;
}

LeituraResultadoDe lerArquivoResultadoDe(const QString &caminho)
{
    const QString nome = QFileInfo(caminho).fileName();
    LeituraResultadoDe r;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        r.erro = u"Arquivo %1: %2"_s.arg(nome, f.errorString());
        return r;
    }
    // Reading one byte past the limit lets lerResultadoDe see the size as too large without
    // loading the whole of a bigger file.
    r = lerResultadoDe(f.read(kTamanhoMaximoResultado + 1));
    // The file name is put in front of the error only on failure, keeping both error paths in the
    // same form.
    if (!r.resultado)
        r.erro = u"Arquivo %1: %2"_s.arg(nome, r.erro);
    return r;
}

} // namespace vestra::de
