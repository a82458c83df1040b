/*
 * Reads a snapshot of one cover in a single read-only transaction (its additions, their items,
 * drawbacks, CCPTC and manufacturer rows, and the exporter, importer and unit rows they refer to),
 * then turns that snapshot into the lot XML, with one registro-exportacao per addition in
 * COD_ADICAO order. Going the other way, it parses the lot answer file into a RespostaLote after
 * checks on size, DTD, root element and key fields, and formats the answer as text lines.
 * lerRetratoLote feeds montarLoteRe. lerArquivoRespostaLote reads a file and hands its bytes to
 * lerRespostaLote. lerEnderecosRe takes the addresses from the ini file.
 */
#include "re/core/LoteRe.h"

#include "app/core/Ambiente.h"
#include "platform/db/Database.h"
#include "platform/io/Numero.h"
#include "platform/xml/EscritorXml.h"
#include "re/core/CalculoRe.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <memory>
#include <stdexcept>

namespace vestra::re {

namespace {

using Escritor = xml::EscritorXml;

// True for an absent column, an SQL null or an empty text. A column holding 0 converts to "0", so
// it counts as filled.
bool vazio(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    return !v.isValid() || v.isNull() || v.toString().isEmpty();
}

// Null or absent gives an empty string. Dates come out as day/month/four-digit year. Every other
// type uses QVariant's own text conversion.
QString texto(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

double numero(const Linha &l, const QString &coluna) { return l.value(coluna).toDouble(); }

// Removes every occurrence of each character in quais, wherever it stands. For example, "1.2/3-4"
// with "./-" gives "1234".
QString semCaracteres(QString t, const QString &quais)
{
    for (QChar c : quais)
        t.remove(c);
    return t;
}



// Looks up the register row whose code is in the given column of l. Returns null when the column
// is empty, is not an integer, or has no row in registros. The pointer stays valid only while
// registros is unchanged.
const Linha *registro(const QHash<qint64, Linha> &registros, const Linha &l, const QString &coluna)
{
    if (vazio(l, coluna))
        return nullptr;
    bool ok = false;
    const qint64 codigo = l.value(coluna).toLongLong(&ok);
    const auto it = ok ? registros.constFind(codigo) : registros.constEnd();
    return it == registros.constEnd() ? nullptr : &it.value();
}

// One goods element of an addition. Values go through io::xml2 and quantities through io::xml5.
// Under FCA the loading-place value repeats the sale-condition value, and PT_VALOR_LE is not read.
void itemMercadoria(Escritor &w, const char *nome, const Linha &item, bool fca)
{
    w.abrir(nome);
    w.elemento("descricao", texto(item, QStringLiteral("DESCRICAO")));
    const QString cv = io::xml2(numero(item, QStringLiteral("PT_VALOR_CV")));
    w.elemento("valor-condicao-venda", cv);
    w.elemento("valor-local-embarque", fca ? cv : io::xml2(numero(item, QStringLiteral("PT_VALOR_LE"))));
    w.elemento("quantidade-comercializada", io::xml5(numero(item, QStringLiteral("ME_COM_QUANTIDADE"))));
    w.elemento("quantidade-estatistica", io::xml5(numero(item, QStringLiteral("ME_QUANTIDADE"))));
    w.elemento("numero-peso-liquido", io::xml5(numero(item, QStringLiteral("PL_QUANTIDADE"))));
    w.fechar();
}

// Writes one addition as a registro-exportacao. seqRe is non-empty only for an amendment of a
// 12-digit RE. The RE number is then the nine-digit base plus index+1 padded to three digits, so
// base "123456789" at indice 0 gives "123456789001".
void registroExportacao(Escritor &w, const RetratoLote &r, const AdicaoLote &a, int indice, QString &seqRe)
{
    const Linha &capa = r.capa;
    const Linha &ad = a.linha;
    w.abrir("registro-exportacao");
    // 1-2: the RE number and whether the addition joins the lot's first one.
    if (!seqRe.isEmpty()) {
        const int seq = indice + 1;
        w.elemento("numero-re", seqRe + QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0')));
        w.elemento("adicao-re-lote", QStringLiteral("N"));
    } else {
        w.elemento("adicao-re-lote", indice == 0 ? QStringLiteral("N") : QStringLiteral("S"));
    }
    if (!vazio(capa, QStringLiteral("EXP_NR_PROCESSO")))
        w.elemento("nr-processo-exportador", texto(capa, QStringLiteral("EXP_NR_PROCESSO")));

    // 4: the exporter by its register row.
    const Linha *exp = registro(r.exportadores, ad, QStringLiteral("EXP_CODIGO_EXPORTADOR"));
    // Without a register row, the addition's CNPJ is written as stored, separators included. With
    // one, TIPO_PESSOA J writes the CNPJ without separators and F writes the register's CPF. Any
    // other type writes neither element.
    if (!exp) {
        w.elemento("cnpj-exportador", texto(ad, QStringLiteral("EXP_CNPJ")));
    } else {
        const QString tipo = texto(*exp, QStringLiteral("TIPO_PESSOA")).trimmed();
        if (tipo == u"J")
            w.elemento("cnpj-exportador", semCaracteres(texto(ad, QStringLiteral("EXP_CNPJ")), QStringLiteral("./-")));
        else if (tipo == u"F")
            w.elemento("cpf-exportador", semCaracteres(texto(*exp, QStringLiteral("CPF")), QStringLiteral(".-")));
    }

    // Up to four enquadramento elements, in column order. Empty columns are skipped, so a gap does
    // not leave an empty element.
    for (int n = 1; n <= 4; ++n) {
        const QString coluna = QStringLiteral("ENQ_ENQUADRAMENTO_%1").arg(n);
        if (!vazio(ad, coluna)) {
            w.abrir("enquadramento");
            w.elemento("codigo-enquadramento", texto(ad, coluna));
            w.fechar();
        }
    }
    if (!vazio(ad, QStringLiteral("ENQ_DATA_LIMITE")))
        w.elemento("data-limite", texto(ad, QStringLiteral("ENQ_DATA_LIMITE")));
    if (!vazio(ad, QStringLiteral("ENQ_MARGEM")))
        w.elemento("percentual-margem-nao-sacada", io::xmlTexto(numero(ad, QStringLiteral("ENQ_MARGEM"))));
    if (!vazio(ad, QStringLiteral("ENQ_NUM_PROCESSO")))
        w.elemento("numero-processo", io::xmlTexto(numero(ad, QStringLiteral("ENQ_NUM_PROCESSO"))));
    if (!vazio(ad, QStringLiteral("ENQ_NUM_RC")))
        w.elemento("rc-vinculado", texto(ad, QStringLiteral("ENQ_NUM_RC")));
    if (!vazio(ad, QStringLiteral("ENQ_NUM_RV")))
        w.elemento("rv-vinculado", texto(ad, QStringLiteral("ENQ_NUM_RV")));
    if (!vazio(ad, QStringLiteral("ENQ_GE_DE_RE")))
        w.elemento("re-vinculado", semCaracteres(texto(ad, QStringLiteral("ENQ_GE_DE_RE")), QStringLiteral("-/\\")));
    // Separators and blanks are stripped first. The element is written only if something is left,
    // so a value made only of separators writes nothing.
    const QString di = semCaracteres(texto(ad, QStringLiteral("ENQ_DI_RI")), QStringLiteral("-/\\_ "));
    if (!di.isEmpty())
        w.elemento("di-vinculado", di);
    const QString dsi = semCaracteres(texto(ad, QStringLiteral("ENQ_DSI")), QStringLiteral("-/\\_ "));
    if (!dsi.isEmpty())
        w.elemento("dsi-vinculado", dsi);

    w.elemento("nome-importador", texto(ad, QStringLiteral("IMP_NOME")));
    // When the importer's register row is found, its CIDADE is appended to the address after " -
    // ". Otherwise only the address column is written.
    const Linha *imp = registro(r.importadores, ad, QStringLiteral("IMP_CODIGO_IMPORTADOR"));
    w.elemento("endereco-importador", imp ? texto(ad, QStringLiteral("IMP_ENDERECO")) + QStringLiteral(" - ")
                                                + texto(*imp, QStringLiteral("CIDADE"))
                                          : texto(ad, QStringLiteral("IMP_ENDERECO")));
    w.elemento("pais-destino", texto(ad, QStringLiteral("PAIS_COD")));
    w.elemento("pais-importador", texto(ad, QStringLiteral("IMP_PAIS_COD")));
    // An empty code or "0" means no instrument. Both the type and the code are then written as -1.
    const QString instrumento = texto(ad, QStringLiteral("INSTR_NEGOCIACAO_COD")).trimmed();
    const bool temInstrumento = !instrumento.isEmpty() && instrumento != u"0";
    w.abrir("instrumento-comercial");
    w.elemento("tipo-instrumento", temInstrumento ? QStringLiteral("1") : QStringLiteral("-1"));
    w.elemento("codigo-instrumento", temInstrumento ? instrumento : QStringLiteral("-1"));
    w.fechar();
    w.elemento("orgao-rf-despacho", texto(ad, QStringLiteral("DESPACHO_COD")));
    w.elemento("orgao-rf-embarque", texto(ad, QStringLiteral("EMBARQUE_COD")));
    w.elemento("condicao-venda", texto(ad, QStringLiteral("CONDICAO_VENDA_COD")));
    w.elemento("modalidade-pagamento", texto(ad, QStringLiteral("PAGTOTAL_MODALIDADE_COD")));
    w.elemento("moeda", texto(ad, QStringLiteral("PAGTOTAL_MOEDA_COD")));
    w.abrir("re-base");
    w.elemento("valor-sem-cobertura", io::xml2(numero(ad, QStringLiteral("PT_VALOR_SEM_COBERTURA_CV"))));
    w.elemento("valor-com-cobertura", io::xml2(numero(ad, QStringLiteral("PT_VALOR_COM_COBERTURA_CV"))));
    w.fechar();
    w.elemento("condicao-fabricante", texto(ad, QStringLiteral("FABRICANTE")));
    // The NCM is padded to eight digits by ncm8, and the destaque is appended directly after it
    // with no separator.
    w.elemento("mercadoria-destaque", ncm8(ad.value(QStringLiteral("NCM"))) + texto(ad, QStringLiteral("NCM_DESTAQUE")));
    if (!vazio(ad, QStringLiteral("NALADI")))
        w.elemento("naladi", texto(ad, QStringLiteral("NALADI")));
    // The unit's description comes from the snapshot's r.unidades. If the code has no row there,
    // the element is left out.
    if (!vazio(ad, QStringLiteral("ME_COMERCIALIZACAO"))) {
        const auto u = r.unidades.constFind(ad.value(QStringLiteral("ME_COMERCIALIZACAO")).toLongLong());
        if (u != r.unidades.constEnd())
            w.elemento("descricao-unidade-medida-comercial", u.value());
    }
    // An absent or null PRAZO_PAGAMENTO is written as 0, because toLongLong of an invalid QVariant
    // returns 0.
    w.elemento("prazo-pagamento", QString::number(capa.value(QStringLiteral("PRAZO_PAGAMENTO")).toLongLong()));

    // FCA is decided from the cover's sale condition, not the addition's, and it applies to every
    // item of the addition.
    const bool fca = texto(capa, QStringLiteral("CONDICAO_VENDA_COD")).trimmed() == u"FCA";
    // A single item is written as item-mercadoria-unico. Two or more are each written as
    // item-mercadoria. With no items, no goods element is written.
    if (a.itens.size() < 2) {
        if (!a.itens.isEmpty())
            itemMercadoria(w, "item-mercadoria-unico", a.itens.first(), fca);
    } else {
        for (const Linha &item : a.itens)
            itemMercadoria(w, "item-mercadoria", item, fca);
    }
    if (!vazio(capa, QStringLiteral("COMISSAO_QTDE")))
        w.elemento("percentual-comissao-agente", io::xmlTexto(numero(capa, QStringLiteral("COMISSAO_QTDE"))));
    if (!vazio(capa, QStringLiteral("COMISSAO_FORMA")))
        w.elemento("tipo-comissao", texto(capa, QStringLiteral("COMISSAO_FORMA")));
    if (!vazio(ad, QStringLiteral("OBS_EXP")))
        w.elemento("observacao", texto(ad, QStringLiteral("OBS_EXP")));

    // One drawback element per row, in COD_DRAWBACK order, as lerRetratoLote read them.
    for (const Linha &d : a.drawbacks) {
        w.abrir("drawback");
        w.elemento("cnpj", texto(d, QStringLiteral("CNPJ")));
        w.elemento("ncm", ncm8(d.value(QStringLiteral("NCM"))));
        w.elemento("ato-concessorio", texto(d, QStringLiteral("ATO_CONCESSORIO")));
        w.elemento("item-ato-concessorio", texto(d, QStringLiteral("ITEM_ATO_CONCESSORIO")));
        w.elemento("vl-moeda-re-com-cobertura-cambial", io::xml2(numero(d, QStringLiteral("VALOR_RE_COM_COBERTURA"))));
        w.elemento("vl-moeda-re-sem-cobertura-cambial", io::xml2(numero(d, QStringLiteral("VALOR_RE_SEM_COBERTURA"))));
        w.elemento("quantidade", io::xml5(numero(d, QStringLiteral("QUANTIDADE"))));
        w.fechar();
    }

    // Without CCPTC rows, the three indicators are "N" and no insumo-ccptc is written. Otherwise
    // only the first row is used and any further rows are ignored.
    if (a.ccptc.isEmpty()) {
        w.elemento("indicador-ccptc", QStringLiteral("N"));
        w.elemento("indicador-insumo-ccptc", QStringLiteral("N"));
        w.elemento("indicador-ccrom", QStringLiteral("N"));
    } else {
        const Linha &c = a.ccptc.first();
        w.elemento("indicador-ccptc", texto(c, QStringLiteral("AMP_CCPTC")));
        w.elemento("indicador-insumo-ccptc", texto(c, QStringLiteral("ES_AMP_CCPTC")));
        w.elemento("indicador-ccrom", texto(c, QStringLiteral("AMP_CCROM")));
        w.abrir("insumo-ccptc");
        w.elemento("certificado", io::xmlTexto(numero(c, QStringLiteral("NUM_CCPTC"))));
        w.elemento("ncm", ncm8(c.value(QStringLiteral("NCM"))));
        w.elemento("qtd_estatistica", io::xmlTexto(numero(c, QStringLiteral("QTDE_MED_EST"))));
        w.fechar();
    }

    // With no manufacturer row, one fabricante element is still written from an empty row, so its
    // texts are empty and its numbers are zero.
    const QVector<Linha> semFabricante{Linha()};
    for (const Linha &f : a.fabricantes.isEmpty() ? semFabricante : a.fabricantes) {
        w.abrir("fabricante");
        w.elemento("cpf-cnpj", texto(f, QStringLiteral("CNPJ")));
        w.elemento("sigla-uf-fabric", texto(f, QStringLiteral("UF")));
        w.elemento("qtd-estatistica-fabric", io::xml5(numero(f, QStringLiteral("QTDE"))));
        w.elemento("peso-liquido-fabric", io::xml5(numero(f, QStringLiteral("PESO"))));
        w.elemento("valor-moeda-local-embarque", io::xml2(numero(f, QStringLiteral("VALOR"))));
        w.elemento("obs-fabric", texto(f, QStringLiteral("OBS")));
        w.fechar();
    }
    w.fechar();
}

} // namespace

EnderecosRe lerEnderecosRe()
{
    EnderecosRe e;
    const QSettings ini(caminhoVestraIni(), QSettings::IniFormat);
    const QString host = ini.value(QStringLiteral("RE/HOST_ESQUEMA")).toString().trimmed();
    const QString logon = ini.value(QStringLiteral("RE/NOVOEX_LOGON")).toString().trimmed();
    if (!host.isEmpty())
        e.hostEsquema = host.endsWith(u'/') ? host.chopped(1) : host;
    if (logon.startsWith(QLatin1String("https://")))
        e.logonNovoex = logon;
    return e;
}

// Keeps only the ASCII digits, so "12/3456789-012" gives "123456789012".
QString digitosRe(const QString &numRe)
{
    QString d;
    for (QChar c : numRe)
        if (c >= u'0' && c <= u'9')
            d += c;
    return d;
}

// Only an RE with exactly 12 digits, after separators are dropped, can be amended.
bool podeSerAlteracao(const QString &numRe) { return digitosRe(numRe).size() == 12; }

// Text made only of digits and shorter than eight is left-padded with zeros. This restores the
// leading zero a numeric column loses, so 1012100 becomes "01012100". Text with other characters,
// or eight or more digits, is returned trimmed as it is.
QString ncm8(const QVariant &ncm)
{
    if (!ncm.isValid() || ncm.isNull())
        return {};
    QString t = ncm.toString().trimmed();
    bool digitos = !t.isEmpty();
    for (QChar c : t)
        digitos = digitos && c >= u'0' && c <= u'9';
    if (digitos && t.size() < 8)
        t = t.rightJustified(8, u'0');
    return t;
}

// The lot declares one RE (qtdREs is always 1) and holds one registro-exportacao per addition.
// tipoArquivo is "A" for an amendment and "I" otherwise.
QByteArray montarLoteRe(const RetratoLote &r, TipoArquivoLote tipo, qint64 idArquivo, const EnderecosRe &enderecos)
{
    Escritor w;
    const QString ns = enderecos.namespaceLote();
    w.abrir("lote");
    w.atributo("idArquivo", QString::number(idArquivo));
    w.atributo("tipoArquivo", tipo == TipoArquivoLote::Alteracao ? QStringLiteral("A") : QStringLiteral("I"));
    w.atributo("xmlns", ns);
    w.atributo("xmlns:xsi", QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    w.atributo("xsi:schemaLocation", ns + QStringLiteral(" LoteRegistroExportacao.xsd"));
    w.elemento("qtdREs", QStringLiteral("1"));
    // The RE number's first nine digits, for an amendment of a 12-digit RE.
    const QString digitos = digitosRe(texto(r.capa, QStringLiteral("NUM_RE")));
    // For example, NUM_RE "12/3456789-012" gives the base "123456789", and additions are then
    // numbered 001, 002, and so on. Any other case leaves the base empty, and adicao-re-lote marks
    // the additions instead.
    QString base = tipo == TipoArquivoLote::Alteracao && digitos.size() == 12 ? digitos.left(9) : QString();
    for (int i = 0; i < r.adicoes.size(); ++i)
        registroExportacao(w, r, r.adicoes[i], i, base);
    w.fechar();
    return w.terminar();
}

// Returns false as soon as the PAGTOTAL_VALOR_TOTAL or PAGTOTAL_PESO_TOTAL entry from
// totaisCalculo is not zero(). Any other total is not checked.
bool totaisConferem(const Linha &capa, const QVector<Linha> &adicoes)
{
    for (const TotalCalculo &t : totaisCalculo(capa, adicoes))
        if ((t.capaColuna == u"PAGTOTAL_VALOR_TOTAL" || t.capaColuna == u"PAGTOTAL_PESO_TOTAL") && !t.zero())
            return false;
    return true;
}

namespace {

// Runs the statement and keys each row by column name. If two columns share a name, the later one
// wins.
QVector<Linha> linhas(db::Statement &s)
{
    QVector<Linha> r;
    s.execute();
    while (s.fetch()) {
        Linha l;
        for (int i = 0; i < s.columnCount(); ++i)
            l.insert(s.column(i).name, s.value(i));
        r << std::move(l);
    }
    return r;
}

// The parameters are bound in order to the statement's placeholders.
QVector<Linha> ler(db::Transaction &t, const QString &sql, const QVariantList &params)
{
    db::Statement s(t, sql);
    s.bindAll(params);
    return linhas(s);
}

// Reuses one prepared statement for every code, binding only the code. The table and key names are
// fixed literals supplied by the callers. A code with no row is skipped, and only the first row
// found is kept.
void lerRegistros(db::Transaction &t, const QString &tabela, const QString &chave, const QSet<qint64> &codigos,
                  QHash<qint64, Linha> &destino)
{
    if (codigos.isEmpty())
        return;
    db::Statement s(t, QStringLiteral("select * from %1 where %2 = ?").arg(tabela, chave));
    for (qint64 c : codigos) {
        s.bind(0, c);
        s.execute();
        if (s.fetch()) {
            Linha l;
            for (int i = 0; i < s.columnCount(); ++i)
                l.insert(s.column(i).name, s.value(i));
            destino.insert(c, l);
        }
    }
}

} // namespace

// Given codCapa, reads that cover. Otherwise reads the process's cover with the lowest COD_CAPA.
// Returns nullopt when there is no such cover. REFERENCIA is read through the connection, not the
// transaction.
std::optional<RetratoLote> lerRetratoLote(db::Connection &c, int codProcesso, std::optional<int> codCapa)
{
    db::Transaction t(c, db::Transaction::Mode::ReadOnly);
    const QVector<Linha> capas =
        codCapa ? ler(t, QStringLiteral("select * from PROCESSO_CAPA where COD_PROCESSO = ? and COD_CAPA = ?"),
                      {codProcesso, *codCapa})
                : ler(t, QStringLiteral("select first 1 * from PROCESSO_CAPA where COD_PROCESSO = ? order by COD_CAPA"),
                      {codProcesso});
    if (capas.isEmpty())
        return std::nullopt;
    RetratoLote r;
    r.codProcesso = codProcesso;
    r.capa = capas.first();
    r.codCapa = r.capa.value(QStringLiteral("COD_CAPA")).toInt();
    r.referencia = c.queryValue(QStringLiteral("select REFERENCIA from PROCESSO where COD_PROCESSO = ?"), {codProcesso})
                       .toString();
    const QVariantList chave{codProcesso, r.codCapa};
    // Maps COD_ADICAO to the addition's index in r.adicoes, so each child row can be placed under
    // its addition.
    QHash<int, int> posicao;
    for (const Linha &a : ler(t, QStringLiteral("select COD_ADICAO, EXP_CODIGO_EXPORTADOR, EXP_CNPJ, ENQ_ENQUADRAMENTO_1, "
                                                "ENQ_ENQUADRAMENTO_2, ENQ_ENQUADRAMENTO_3, ENQ_ENQUADRAMENTO_4, "
                                                "ENQ_DATA_LIMITE, ENQ_MARGEM, ENQ_NUM_PROCESSO, ENQ_NUM_RC, ENQ_NUM_RV, "
                                                "ENQ_GE_DE_RE, ENQ_DI_RI, ENQ_DSI, IMP_NOME, IMP_ENDERECO, "
                                                "IMP_CODIGO_IMPORTADOR, PAIS_COD, IMP_PAIS_COD, INSTR_NEGOCIACAO_COD, "
                                                "DESPACHO_COD, EMBARQUE_COD, CONDICAO_VENDA_COD, "
                                                "PAGTOTAL_MODALIDADE_COD, PAGTOTAL_MOEDA_COD, "
                                                "PT_VALOR_SEM_COBERTURA_CV, PT_VALOR_COM_COBERTURA_CV, FABRICANTE, NCM, "
                                                "NCM_DESTAQUE, NALADI, ME_COMERCIALIZACAO, OBS_EXP, PT_VALOR_CV, "
                                                "PL_QUANTIDADE from PROCESSO_CAPA_ADICAO where COD_PROCESSO = ? and "
                                                "COD_CAPA = ? order by COD_ADICAO"),
                              chave)) {
        posicao.insert(a.value(QStringLiteral("COD_ADICAO")).toInt(), r.adicoes.size());
        r.adicoes.push_back(AdicaoLote{a, {}, {}, {}, {}});
    }
    // Places each row in the list named by the member pointer. A row whose addition column is
    // null, or names an addition not read, is dropped. The order within each addition follows the
    // query's order by.
    auto distribuir = [&](const QString &sql, const QString &colunaAdicao, QVector<Linha> AdicaoLote::*lista) {
        for (Linha &l : ler(t, sql, chave)) {
            const QVariant a = l.value(colunaAdicao);
            const auto it = a.isNull() ? posicao.constEnd() : posicao.constFind(a.toInt());
            if (it != posicao.constEnd())
                (r.adicoes[it.value()].*lista).push_back(std::move(l));
        }
    };
    // Only the columns the document carries: a cover has thousands of items.
    distribuir(QStringLiteral("select ADICAO, DESCRICAO, PT_VALOR_CV, PT_VALOR_LE, ME_COM_QUANTIDADE, ME_QUANTIDADE, "
                              "PL_QUANTIDADE from PROCESSO_CAPA_ITEM where COD_PROCESSO = ? and COD_CAPA = ? "
                              "order by COD_ITEM"),
               QStringLiteral("ADICAO"), &AdicaoLote::itens);
    distribuir(QStringLiteral("select * from PROCESSO_CAPA_ADICAO_DRAWBACK where COD_PROCESSO = ? and COD_CAPA = ? "
                              "order by COD_ADICAO, COD_DRAWBACK"),
               QStringLiteral("COD_ADICAO"), &AdicaoLote::drawbacks);
    distribuir(QStringLiteral("select * from PROCESSO_CCPTC where COD_PROCESSO = ? and COD_CAPA = ? "
                              "order by COD_ADICAO, COD_CCPTC"),
               QStringLiteral("COD_ADICAO"), &AdicaoLote::ccptc);
    distribuir(QStringLiteral("select * from PROCESSO_FABRICANTE where COD_PROCESSO = ? and COD_CAPA = ? "
                              "order by COD_ADICAO, COD_FABRICANTE"),
               QStringLiteral("COD_ADICAO"), &AdicaoLote::fabricantes);

    // Sets of distinct codes, so each register row is read only once however many additions share
    // it.
    QSet<qint64> exportadores, importadores, unidades;
    for (const AdicaoLote &a : r.adicoes) {
        if (!vazio(a.linha, QStringLiteral("EXP_CODIGO_EXPORTADOR")))
            exportadores.insert(a.linha.value(QStringLiteral("EXP_CODIGO_EXPORTADOR")).toLongLong());
        if (!vazio(a.linha, QStringLiteral("IMP_CODIGO_IMPORTADOR")))
            importadores.insert(a.linha.value(QStringLiteral("IMP_CODIGO_IMPORTADOR")).toLongLong());
        if (!vazio(a.linha, QStringLiteral("ME_COMERCIALIZACAO")))
            unidades.insert(a.linha.value(QStringLiteral("ME_COMERCIALIZACAO")).toLongLong());
    }
    lerRegistros(t, QStringLiteral("EXPORTADOR"), QStringLiteral("CODIGO_EXPORTADOR"), exportadores, r.exportadores);
    lerRegistros(t, QStringLiteral("IMPORTADOR"), QStringLiteral("CODIGO_IMPORTADOR"), importadores, r.importadores);
    QHash<qint64, Linha> u;
    lerRegistros(t, QStringLiteral("TB_UNIDADE_MEDIDA"), QStringLiteral("CODIGO"), unidades, u);
    for (auto it = u.cbegin(); it != u.cend(); ++it)
        r.unidades.insert(it.key(), texto(it.value(), QStringLiteral("DESCRICAO")));
    // Ends the read-only transaction once every row has been read.
    t.commit();
    return r;
}

// ----------------------------------------------------------- the answer

QStringList RespostaLote::linhas() const
{
    // A header block followed by one block per RE. Each block is closed by kSeparadorResposta.
    QStringList l{QStringLiteral("ID.................: ") + idArquivo,
                  QStringLiteral("Numero Lote........: ") + numeroLote,
                  QStringLiteral("Data/Hora..........: ") + dtHoraProcessamento,
                  QStringLiteral("qtde REs...........: ") + qtdRes, kSeparadorResposta};
    for (const ReResposta &re : res) {
        l << QStringLiteral("Seq................: ") + re.seq << QStringLiteral("Processo...........: ") + re.processo
          << QStringLiteral("RE.................: ") + re.numeroRe << QStringLiteral("STATUS.............: ") + re.status;
        for (const QString &m : re.errosValidacao)
            l << QStringLiteral("mensagem...........: ") + m;
        for (const ReResposta::Tratamento &t : re.tratamentos)
            l << QStringLiteral("orgao..............: ") + t.orgao << QStringLiteral("mensagem...........: ") + t.mensagem
              << QStringLiteral("status anuencia....: ") + t.statusAnuencia;
        l << kSeparadorResposta;
    }
    return l;
}

// True only if the answer has at least one RE and every RE has a number. An empty answer is not
// registered.
bool RespostaLote::registrada() const
{
    if (res.isEmpty())
        return false;
    for (const ReResposta &re : res)
        if (re.numeroRe.isEmpty())
            return false;
    return true;
}

// A 12-character number becomes "NN/NNNNNNN-NNN", so "123456789012" gives "12/3456789-012". Any
// other length is returned as it is, and an answer without REs gives an empty string.
QString RespostaLote::ultimoReFormatado() const
{
    const QString n = res.isEmpty() ? QString() : res.last().numeroRe;
    if (n.size() != 12)
        return n;
    return n.left(2) + u'/' + n.mid(2, 7) + u'-' + n.mid(9, 3);
}

namespace {

using DocumentoXml = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;
using ContextoXml = std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)>;

// An element node with exactly this name. A null node gives false.
bool chamado(const xmlNode *n, const char *nome)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome);
}

// The first direct child with the name. Deeper descendants are not searched.
const xmlNode *filho(const xmlNode *pai, const char *nome)
{
    for (const xmlNode *n = pai ? pai->children : nullptr; n; n = n->next)
        if (chamado(n, nome))
            return n;
    return nullptr;
}

// The text of the node and all its descendants, trimmed. The buffer libxml allocates is freed
// here.
QString conteudo(const xmlNode *n)
{
    if (!n)
        return {};
    xmlChar *c = xmlNodeGetContent(n);
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(c)).trimmed();
    xmlFree(c);
    return t;
}

QString textoFilho(const xmlNode *pai, const char *nome) { return conteudo(filho(pai, nome)); }

// An absent attribute gives an empty string.
QString atributo(const xmlNode *n, const char *nome)
{
    xmlChar *v = xmlGetProp(n, BAD_CAST nome);
    const QString t = v ? QString::fromUtf8(reinterpret_cast<const char *>(v)).trimmed() : QString();
    xmlFree(v);
    return t;
}

// Returns true for an empty string, which is why callers test for emptiness themselves.
bool soDigitos(const QString &t)
{
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

// Checks run in order: size, emptiness, XML syntax, DTD, root element, id-arquivo, numero-lote,
// the date and time, then each re's number. The first failure sets erro and returns without a
// resposta.
LeituraResposta lerRespostaLote(const QByteArray &xml)
{
    LeituraResposta r;
    // The size is checked before any parsing. For example, a limit of 10 MiB shows as "10 MB".
    if (xml.size() > kTamanhoMaximoResposta) {
        r.erro = QStringLiteral("o arquivo passa de %1 MB, o limite de uma resposta de lote")
                     .arg(kTamanhoMaximoResposta / (1024 * 1024));
        return r;
    }
    if (xml.trimmed().isEmpty()) {
        r.erro = QStringLiteral("o arquivo está vazio");
        return r;
    }
    ContextoXml ctx(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!ctx)
        throw std::bad_alloc();
    // No network, no DTD loaded, no entity substituted; a DTD is refused below.
    DocumentoXml doc(xmlCtxtReadMemory(ctx.get(), xml.constData(), int(xml.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                     &xmlFreeDoc);
    if (!doc) {
        const xmlError *e = xmlCtxtGetLastError(ctx.get());
        r.erro = QStringLiteral("não é um documento XML válido (linha %1): %2")
                     .arg(e ? e->line : 0)
                     .arg(e && e->message ? QString::fromUtf8(e->message).trimmed() : QString());
        return r;
    }
    // Any DTD is refused, even though the parser options neither load it nor substitute entities.
    if (doc->intSubset || doc->extSubset) {
        r.erro = QStringLiteral("o documento declara um DTD, o que uma resposta de lote não faz");
        return r;
    }
    const xmlNode *raiz = xmlDocGetRootElement(doc.get());
    if (!chamado(raiz, "resposta-lote")) {
        r.erro = QStringLiteral("não é uma resposta de lote (esperado o elemento resposta-lote)");
        return r;
    }
    RespostaLote resp;
    resp.idArquivo = atributo(raiz, "id-arquivo");
    resp.numeroLote = atributo(raiz, "numero-lote");
    resp.dtHoraProcessamento = atributo(raiz, "dt-hora-processamento");
    resp.qtdRes = atributo(raiz, "qtd-res");
    // An empty id-arquivo passes soDigitos, so it is rejected explicitly.
    if (!soDigitos(resp.idArquivo) || resp.idArquivo.isEmpty()) {
        r.erro = QStringLiteral("id-arquivo \"%1\" não é um número").arg(resp.idArquivo);
        return r;
    }
    if (resp.numeroLote.size() > 15) {
        r.erro = QStringLiteral("numero-lote \"%1\" passa de 15 caracteres").arg(resp.numeroLote);
        return r;
    }
    // Year-month-day with "-" or "/", then the time.
    static const QRegularExpression data(QStringLiteral("^(\\d{4})[-/](\\d{2})[-/](\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})"));
    // Only the first 19 characters are matched, against a pattern anchored at the start. The
    // numbers must form a real date and time, so month 13 or hour 25 makes QDate or QTime invalid
    // and the answer is refused.
    const QRegularExpressionMatch m = data.match(resp.dtHoraProcessamento.left(19));
    const QDate d = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
    const QTime h = m.hasMatch() ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime();
    if (!d.isValid() || !h.isValid()) {
        r.erro = QStringLiteral("dt-hora-processamento \"%1\" não é uma data e hora (ano-mês-dia hh:mm:ss)")
                     .arg(resp.dtHoraProcessamento);
        return r;
    }
    resp.dataRegistro = d;
    for (const xmlNode *n = raiz->children; n; n = n->next) {
        if (!chamado(n, "re"))
            continue;
        ReResposta re;
        re.seq = atributo(n, "seq");
        re.processo = textoFilho(n, "nr-processo-exportador");
        re.numeroRe = textoFilho(n, "numero-re");
        re.status = textoFilho(n, "status");
        // An empty numero-re is accepted, since an RE that was not registered has none.
        // registrada() then reports false.
        if (!re.numeroRe.isEmpty() && (re.numeroRe.size() != 12 || !soDigitos(re.numeroRe))) {
            r.erro = QStringLiteral("numero-re \"%1\" não tem 12 dígitos").arg(re.numeroRe);
            return r;
        }
        for (const xmlNode *e = n->children; e; e = e->next)
            if (chamado(e, "erro-validacao"))
                re.errosValidacao << textoFilho(e, "msg");
        // A detail without some child shows that child empty.
        for (const xmlNode *t = filho(n, "tratamento-administrativo"); t; t = nullptr)
            for (const xmlNode *e = t->children; e; e = e->next)
                if (chamado(e, "detalhe-tratamento"))
                    re.tratamentos.push_back({textoFilho(e, "orgao"), textoFilho(e, "mensagem"), textoFilho(e, "status-anuencia")});
        resp.res.push_back(std::move(re));
    }
    r.resposta = std::move(resp);
    return r;
}

// Reads at most one byte more than the limit. An oversized file still fails lerRespostaLote's size
// check without being read whole. Errors are prefixed with the file name.
LeituraResposta lerArquivoRespostaLote(const QString &caminho)
{
    const QString nome = QFileInfo(caminho).fileName();
    LeituraResposta r;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        r.erro = QStringLiteral("Arquivo %1: %2").arg(nome, f.errorString());
        return r;
    }
    const QByteArray xml = f.read(kTamanhoMaximoResposta + 1);
    r = lerRespostaLote(xml);
    if (!r.resposta)
        r.erro = QStringLiteral("Arquivo %1: %2").arg(nome, r.erro);
    return r;
}

} // namespace vestra::re
