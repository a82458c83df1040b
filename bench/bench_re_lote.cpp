// re_lot_xml_500_additions: the RE lot file of a cover with 500 additions of
// five items (2,500 items; each addition with a manufacturer and a drawback
// line), read from the database, built and written to a file as
// "&Gerar XML-RE" does (the number not taken: that is one statement);
// against the same rows read with statements prepared once and the same
// elements written with libxml2's streaming writer.

#include "platform/db/Database.h"
#include "platform/io/Arquivo.h"
#include "platform/io/Numero.h"
#include "re/core/LoteRe.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <libxml/xmlwriter.h>

#include <QFile>
#include <QTemporaryDir>

using namespace vestra;
using namespace vestra::re;

namespace {

// 500 additions of five items give 2,500 item rows; codItem below runs from 1 to 2500 across
// additions.
constexpr int kAdicoes = 500;
constexpr int kItensPorAdicao = 5;

// Temporary database with one process, exporter, importer and cover, plus the output folder both
// benchmarks write their files into.
struct LoteDb {
    fixtures::TempDatabase temp;
    QTemporaryDir saida;
    LoteDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        // Runs a one-off statement that takes no parameters.
        auto executar = [&](const QString &sql) {
            db::Statement st(tx, sql);
            st.execute();
        };
        executar(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (1, 'EXP-0001/26')"));
        executar(QStringLiteral("INSERT INTO EXPORTADOR (CODIGO_EXPORTADOR, NOME, TIPO_PESSOA) VALUES (1, 'Exp', 'J')"));
        executar(QStringLiteral("INSERT INTO IMPORTADOR (CODIGO_IMPORTADOR, NOME, CIDADE) VALUES (1, 'Imp', 'Lima')"));
        // This NUM_RE is the text the raw benchmark cuts into each record's number.
        executar(QStringLiteral("INSERT INTO PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE, EXP_NR_PROCESSO, "
                                "PRAZO_PAGAMENTO, CONDICAO_VENDA_COD) VALUES (1, 1, '26/0123456-001', 'PX-1', 30, 'FOB')"));
        // The addition, item, manufacturer and drawback inserts are prepared once and rebound
        // inside the loops.
        db::Statement adicao(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, EXP_CODIGO_EXPORTADOR, EXP_CNPJ, "
            "ENQ_ENQUADRAMENTO_1, ENQ_MARGEM, ENQ_DI_RI, IMP_NOME, IMP_ENDERECO, IMP_CODIGO_IMPORTADOR, PAIS_COD, "
            "IMP_PAIS_COD, INSTR_NEGOCIACAO_COD, DESPACHO_COD, EMBARQUE_COD, CONDICAO_VENDA_COD, "
            "PAGTOTAL_MODALIDADE_COD, PAGTOTAL_MOEDA_COD, PT_VALOR_SEM_COBERTURA_CV, PT_VALOR_COM_COBERTURA_CV, "
            "FABRICANTE, NCM, NCM_DESTAQUE, NALADI, ME_COMERCIALIZACAO, OBS_EXP) VALUES (1, 1, ?, 1, "
            "'11222333000181', '80000', 12.5, '16/12345678-901', 'Importadora & Cia', 'Av. X 1', 1, '249', "
            "'249', '0', '0817800', '0817800', 'FOB', '1', '220', 0, ?, 'S', '09011110', '01', '0901', 10, "
            "'Embarque parcial')"));
        db::Statement item(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, DESCRICAO, PT_VALOR_CV, "
            "PT_VALOR_LE, ME_COM_QUANTIDADE, ME_QUANTIDADE, PL_QUANTIDADE) VALUES (1, 1, ?, ?, ?, ?, ?, 60, 60, 60)"));
        db::Statement fabricante(tx, QStringLiteral(
            "INSERT INTO PROCESSO_FABRICANTE (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_FABRICANTE, CNPJ, UF, QTDE, "
            "PESO, VALOR, OBS) VALUES (1, 1, ?, ?, '44555666000110', 'MG', 300, 300, ?, 'lote')"));
        db::Statement drawback(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ADICAO_DRAWBACK (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_DRAWBACK, CNPJ, NCM, "
            "ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO, VALOR_RE_COM_COBERTURA, VALOR_RE_SEM_COBERTURA, QUANTIDADE) "
            "VALUES (1, 1, ?, 1, '11222333000181', '09011110', '20260000001', '001', ?, 0, 300)"));
        // Each addition's items are inserted first, because the addition's value is their sum,
        // known only after the inner loop.
        int codItem = 0;
        for (int a = 1; a <= kAdicoes; ++a) {
            double soma = 0;
            for (int i = 0; i < kItensPorAdicao; ++i) {
                // Pre-increment makes item numbers start at 1: addition 1 holds items 1 to 5 with
                // values 1001.125 to 1005.125, summing to 5015.625, each with a PT_VALOR_LE 10
                // lower.
                const double valor = 1000.0 + ++codItem + 0.125;
                soma += valor;
                item.bindAll({codItem, a, QStringLiteral("Café cru em grão, safra 2026 - lote %1").arg(codItem), valor,
                              valor - 10});
                item.execute();
            }
            // The sum becomes the addition's PT_VALOR_COM_COBERTURA_CV, its manufacturer's VALOR
            // and its drawback's VALOR_RE_COM_COBERTURA.
            adicao.bindAll({a, soma});
            adicao.execute();
            fabricante.bindAll({a, a, soma});
            fabricante.execute();
            drawback.bindAll({a, soma});
            drawback.execute();
        }
        tx.commit();
    }
};

// Built on the first call and shared; the two benchmarks write different file names in the same
// folder.
LoteDb &base()
{
    static LoteDb b;
    return b;
}

// Timed per iteration: reading the cover, building the XML and writing the file through the
// program's own functions.
void BM_re_lot_xml_500_additions(benchmark::State &state)
{
    db::Connection c;
    c.open(base().temp.params());
    const QString arquivo = base().saida.filePath(QStringLiteral("lote.xml"));
    // Default addresses; the raw benchmark also takes its namespace from a default EnderecosRe, so
    // both files carry the same namespace.
    const EnderecosRe enderecos;
    for (auto _ : state) {
        // Reads with argument 1, the code both the process and the cover have here; no result or a
        // wrong addition count stops the benchmark at once.
        const std::optional<RetratoLote> r = lerRetratoLote(c, 1);
        if (!r || r->adicoes.size() != kAdicoes) {
            state.SkipWithError("the cover was not read");
            return;
        }
        const QByteArray xml = montarLoteRe(*r, TipoArquivoLote::Alteracao, 42, enderecos);
        if (io::gravarArquivo(arquivo, xml)) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
    // The items processed are additions, so the reported rate is additions per second.
    state.SetItemsProcessed(state.iterations() * kAdicoes);
}

// The baseline: one prepared statement per table, values by column index,
// the same elements and number texts, libxml2's writer, one file write.
struct Escrita {
    // Borrowed writer: Escrita never frees it; the loop calls xmlFreeTextWriter itself once the
    // document has ended.
    xmlTextWriterPtr w;
    // Each abrir must be matched by one fechar, which ends the innermost open element.
    void abrir(const char *n) { xmlTextWriterStartElement(w, BAD_CAST n); }
    void fechar() { xmlTextWriterEndElement(w); }
    // Writes a whole element with its text; the UTF-8 copy lives until libxml2 has written it, and
    // libxml2 escapes the text.
    void el(const char *n, const QString &t)
    {
        const QByteArray u = t.toUtf8();
        xmlTextWriterWriteElement(w, BAD_CAST n, BAD_CAST u.constData());
    }
};

// Column i of the statement's current row, as text.
QString txt(const db::Statement &s, int i) { return s.value(i).toString(); }

// The same output built by hand, timed from the read-only transaction through the file write;
// preparing the statements stays outside the loop.
void BM_re_lot_xml_500_additions_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(base().temp.params());
    const QString arquivo = base().saida.filePath(QStringLiteral("lote_raw.xml"));
    // The namespace and schemaLocation bytes are built once, outside the timed loop.
    const QString ns = EnderecosRe().namespaceLote();
    const QByteArray nsUtf8 = ns.toUtf8();
    const QByteArray esquema = (ns + QStringLiteral(" LoteRegistroExportacao.xsd")).toUtf8();
    // cachedStatement keeps the prepared statements on the connection; the references stay valid
    // across iterations and only get bound to each new transaction.
    db::Statement &capa = c.cachedStatement(QStringLiteral(
        "select NUM_RE, EXP_NR_PROCESSO, PRAZO_PAGAMENTO, CONDICAO_VENDA_COD from PROCESSO_CAPA "
        "where COD_PROCESSO = 1 and COD_CAPA = 1"));
    // Two columns are built in SQL: the address, as 'Av. X 1 - Lima' with the importer's city, and
    // NCM with its destaque, as '0901111001'; column 19 is the unit description from
    // TB_UNIDADE_MEDIDA.
    db::Statement &adicoes = c.cachedStatement(QStringLiteral(
        "select a.COD_ADICAO, a.EXP_CNPJ, a.ENQ_ENQUADRAMENTO_1, a.ENQ_MARGEM, a.ENQ_DI_RI, a.IMP_NOME, "
        "a.IMP_ENDERECO || ' - ' || i.CIDADE, a.PAIS_COD, a.IMP_PAIS_COD, a.DESPACHO_COD, a.EMBARQUE_COD, "
        "a.CONDICAO_VENDA_COD, a.PAGTOTAL_MODALIDADE_COD, a.PAGTOTAL_MOEDA_COD, a.PT_VALOR_SEM_COBERTURA_CV, "
        "a.PT_VALOR_COM_COBERTURA_CV, a.FABRICANTE, a.NCM || a.NCM_DESTAQUE, a.NALADI, u.DESCRICAO, a.OBS_EXP "
        "from PROCESSO_CAPA_ADICAO a left join IMPORTADOR i on i.CODIGO_IMPORTADOR = a.IMP_CODIGO_IMPORTADOR "
        "left join TB_UNIDADE_MEDIDA u on u.CODIGO = a.ME_COMERCIALIZACAO "
        "where a.COD_PROCESSO = 1 and a.COD_CAPA = 1 order by a.COD_ADICAO"));
    db::Statement &itens = c.cachedStatement(QStringLiteral(
        "select ADICAO, DESCRICAO, PT_VALOR_CV, PT_VALOR_LE, ME_COM_QUANTIDADE, ME_QUANTIDADE, PL_QUANTIDADE "
        "from PROCESSO_CAPA_ITEM where COD_PROCESSO = 1 and COD_CAPA = 1 order by COD_ITEM"));
    // Manufacturer and drawback rows come sorted by addition, then by their own code, so the lines
    // keep their order within an addition.
    db::Statement &fabricantes = c.cachedStatement(QStringLiteral(
        "select COD_ADICAO, CNPJ, UF, QTDE, PESO, VALOR, OBS from PROCESSO_FABRICANTE "
        "where COD_PROCESSO = 1 and COD_CAPA = 1 order by COD_ADICAO, COD_FABRICANTE"));
    db::Statement &drawbacks = c.cachedStatement(QStringLiteral(
        "select COD_ADICAO, CNPJ, NCM, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO, VALOR_RE_COM_COBERTURA, "
        "VALOR_RE_SEM_COBERTURA, QUANTIDADE from PROCESSO_CAPA_ADICAO_DRAWBACK "
        "where COD_PROCESSO = 1 and COD_CAPA = 1 order by COD_ADICAO, COD_DRAWBACK"));
    for (auto _ : state) {
        // A new read-only transaction each iteration, committed after the document is built.
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        // Each cached statement must be moved onto this iteration's transaction before it runs.
        for (db::Statement *s : {&capa, &adicoes, &itens, &fabricantes, &drawbacks})
            s->setTransaction(tx);
        capa.execute();
        // Only the first cover row is used; the empty loop then drains the rest so the statement
        // is finished.
        capa.fetch();
        const QString numRe = txt(capa, 0), processo = txt(capa, 1), prazo = txt(capa, 2);
        while (capa.fetch()) {
        }
        // Lines by addition, read ahead as the program reads them.
        std::vector<std::vector<QVariantList>> porAdicao[3];
        for (auto &v : porAdicao)
            v.resize(kAdicoes + 1);
        int n = 0;
        for (db::Statement *s : {&itens, &fabricantes, &drawbacks}) {
            s->execute();
            while (s->fetch()) {
                QVariantList l;
                // Column 0 is the addition key and is dropped, so in each saved list index 0 is
                // the first data column: for items DESCRICAO, then PT_VALOR_CV, PT_VALOR_LE and
                // the three quantities.
                for (int i = 1; i < s->columnCount(); ++i)
                    l << s->value(i);
                porAdicao[n][s->value(0).toInt()].push_back(std::move(l));
            }
            ++n;
        }
        // The document goes to an in-memory buffer and reaches the file in one write.
        xmlBufferPtr buffer = xmlBufferCreate();
        Escrita e{xmlNewTextWriterMemory(buffer, 0)};
        // Indented with two spaces per level.
        xmlTextWriterSetIndent(e.w, 1);
        xmlTextWriterSetIndentString(e.w, BAD_CAST "  ");
        xmlTextWriterStartDocument(e.w, "1.0", "UTF-8", "yes");
        e.abrir("lote");
        // The same file number 42 the other benchmark passes to montarLoteRe.
        xmlTextWriterWriteAttribute(e.w, BAD_CAST "idArquivo", BAD_CAST "42");
        xmlTextWriterWriteAttribute(e.w, BAD_CAST "tipoArquivo", BAD_CAST "A");
        xmlTextWriterWriteAttribute(e.w, BAD_CAST "xmlns", BAD_CAST nsUtf8.constData());
        xmlTextWriterWriteAttribute(e.w, BAD_CAST "xmlns:xsi", BAD_CAST "http://www.w3.org/2001/XMLSchema-instance");
        xmlTextWriterWriteAttribute(e.w, BAD_CAST "xsi:schemaLocation", BAD_CAST esquema.constData());
        e.el("qtdREs", QStringLiteral("1"));
        adicoes.execute();
        int seq = 0;
        // Additions come in COD_ADICAO order, and a picks their lines out of porAdicao.
        while (adicoes.fetch()) {
            const int a = adicoes.value(0).toInt();
            e.abrir("registro-exportacao");
            // The first nine characters of NUM_RE followed by the addition's 1-based position
            // padded to three digits, so the twelfth addition ends in 012.
            e.el("numero-re", numRe.left(9) + QString::number(++seq).rightJustified(3, u'0'));
            e.el("adicao-re-lote", QStringLiteral("N"));
            e.el("nr-processo-exportador", processo);
            e.el("cnpj-exportador", txt(adicoes, 1));
            e.abrir("enquadramento");
            e.el("codigo-enquadramento", txt(adicoes, 2));
            e.fechar();
            e.el("percentual-margem-nao-sacada", io::xmlTexto(adicoes.value(3).toDouble()));
            e.el("di-vinculado", txt(adicoes, 4));
            e.el("nome-importador", txt(adicoes, 5));
            e.el("endereco-importador", txt(adicoes, 6));
            e.el("pais-destino", txt(adicoes, 7));
            e.el("pais-importador", txt(adicoes, 8));
            e.abrir("instrumento-comercial");
            e.el("tipo-instrumento", QStringLiteral("-1"));
            e.el("codigo-instrumento", QStringLiteral("-1"));
            e.fechar();
            // Columns 9 to 13 are written in turn under the same element name.
            for (int i = 9; i <= 13; ++i)
                e.el("orgao-rf-despacho", txt(adicoes, i));
            e.abrir("re-base");
            e.el("valor-sem-cobertura", io::xml2(adicoes.value(14).toDouble()));
            e.el("valor-com-cobertura", io::xml2(adicoes.value(15).toDouble()));
            e.fechar();
            e.el("condicao-fabricante", txt(adicoes, 16));
            e.el("mercadoria-destaque", txt(adicoes, 17));
            e.el("naladi", txt(adicoes, 18));
            e.el("descricao-unidade-medida-comercial", txt(adicoes, 19));
            e.el("prazo-pagamento", prazo);
            // The items of addition a, in COD_ITEM order, with values in the items query's column
            // order after ADICAO.
            for (const QVariantList &i : porAdicao[0][a]) {
                e.abrir("item-mercadoria");
                e.el("descricao", i[0].toString());
                e.el("valor-condicao-venda", io::xml2(i[1].toDouble()));
                e.el("valor-local-embarque", io::xml2(i[2].toDouble()));
                e.el("quantidade-comercializada", io::xml5(i[3].toDouble()));
                e.el("quantidade-estatistica", io::xml5(i[4].toDouble()));
                e.el("numero-peso-liquido", io::xml5(i[5].toDouble()));
                e.fechar();
            }
            e.el("observacao", txt(adicoes, 20));
            // Drawback fields, d[0] CNPJ through d[6] QUANTIDADE, in the select's order.
            for (const QVariantList &d : porAdicao[2][a]) {
                e.abrir("drawback");
                e.el("cnpj", d[0].toString());
                e.el("ncm", d[1].toString());
                e.el("ato-concessorio", d[2].toString());
                e.el("item-ato-concessorio", d[3].toString());
                e.el("vl-moeda-re-com-cobertura-cambial", io::xml2(d[4].toDouble()));
                e.el("vl-moeda-re-sem-cobertura-cambial", io::xml2(d[5].toDouble()));
                e.el("quantidade", io::xml5(d[6].toDouble()));
                e.fechar();
            }
            e.el("indicador-ccptc", QStringLiteral("N"));
            e.el("indicador-insumo-ccptc", QStringLiteral("N"));
            e.el("indicador-ccrom", QStringLiteral("N"));
            // Manufacturer fields: f[0] CNPJ, f[1] UF, f[2] QTDE, f[3] PESO, f[4] VALOR, f[5] OBS.
            for (const QVariantList &f : porAdicao[1][a]) {
                e.abrir("fabricante");
                e.el("cpf-cnpj", f[0].toString());
                e.el("sigla-uf-fabric", f[1].toString());
                e.el("qtd-estatistica-fabric", io::xml5(f[2].toDouble()));
                e.el("peso-liquido-fabric", io::xml5(f[3].toDouble()));
                e.el("valor-moeda-local-embarque", io::xml2(f[4].toDouble()));
                e.el("obs-fabric", f[5].toString());
                e.fechar();
            }
            e.fechar();
        }
        // EndDocument closes the still-open lote element and flushes the output into the buffer;
        // the writer is then freed while the buffer stays.
        xmlTextWriterEndDocument(e.w);
        xmlFreeTextWriter(e.w);
        tx.commit();
        // Truncate makes each iteration replace the previous file; the buffer is freed on the
        // error path as well.
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer)) < 0) {
            xmlBufferFree(buffer);
            state.SkipWithError("the file was not written");
            return;
        }
        xmlBufferFree(buffer);
    }
    // Same unit as the other benchmark: additions per second.
    state.SetItemsProcessed(state.iterations() * kAdicoes);
}

} // namespace

// Both run five repetitions of at least one second each, reported in milliseconds, so their
// medians compare directly.
BENCHMARK(BM_re_lot_xml_500_additions_raw)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_re_lot_xml_500_additions)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
