// de_window_open_200_rows: the DE window shown on a process whose DE has 200
// invoices, 200 volumes and 200 RE rows (built, shown, the process loaded by
// its reference, the "Capa" page painted, then the invoice, cargo and RE
// pages shown with their grids filled), against opening the same views for
// that reference without the window, with the same data module.
//
// de_lot_xml_200_rows: that DE's lot file read from the database, built and
// written to a file as "&Gerar XML-DE" does (the number not taken: that is
// one statement), against the same rows read with statements prepared once
// and the same elements written with libxml2's streaming writer.

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "de/core/LoteDe.h"
#include "de/core/VisoesDe.h"
#include "de/ui/TfrmDE.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/io/Arquivo.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "testing/TempDatabase.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <libxml/xmlwriter.h>

#include <memory>

using namespace vestra;

namespace {

// Each of the three detail tables is seeded with this many rows, and every check in the file
// compares against it.
constexpr int kLinhas = 200;
// Must equal the `REFERENCIA` inserted for process 9, because both the window and the views look
// the process up by it.
const QString kReferencia = QStringLiteral("EXP-0009/26");

// Holds the seeded database, filled once in one transaction by the constructor, and a temporary
// folder for the lot files written by the XML benchmarks.
struct BaseDe {
    fixtures::TempDatabase temp;
    QTemporaryDir saida;
    BaseDe()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        auto executar = [&](const QString &sql) {
            db::Statement st(tx, sql);
            st.execute();
        };
        executar(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (9, 'EXP-0009/26')"));
        executar(QStringLiteral(
            "INSERT INTO PROCESSO_DDE (COD_PROCESSO, COD_DDE, REFERENCIA, CPFCNPJ, NOME_EXPORTADOR, TP_OPERACAO, "
            "TP_OPERACAO_DETALHE, UL_DESPACHO, UL_EMBARQUE, VIA_TRANSP, VIA_TRANSP_DESC, REALIZADO_TRANSITO, NF_TIPO, "
            "CARGA_TIPO, CARGA_CUBAGEM_TOTAL, CARGA_PESO_BRUTO_TOTAL, ALTERACAO) VALUES (9, 1, 'EXP-0009-001', "
            "'11222333000181', 'Exportadora de Café Ltda', 1, 1, '0817600', '0817800', '01', 'MARITIMA', 'N', 1, 1, "
            "120.5, 12060.5, '20261213094105')"));
        // The three detail inserts are prepared once and rebound for each of the 200 rows.
        db::Statement nota(tx, QStringLiteral(
            "INSERT INTO PROCESSO_DDE_ESTAB_NF (COD_PROCESSO, COD_DDE, COD_NF, TIPO_NF, CHAVE_NFE, CNPJ, ANO_NF, SERIE, "
            "NUMERO, FAIXA_INICIO, FAIXA_FIM) VALUES (9, 1, ?, ?, ?, '11222333000181', '2026', '1', ?, ?, ?)"));
        db::Statement volume(tx, QStringLiteral(
            "INSERT INTO PROCESSO_DDE_VOLUME (COD_PROCESSO, COD_DDE, COD_VOLUME, ESPECIE, QUANTIDADE, MARCACAO, "
            "PESO_BRUTO) VALUES (9, 1, ?, '01', '00025', ?, ?)"));
        db::Statement re(tx, QStringLiteral(
            "INSERT INTO PROCESSO_DDE_RE (COD_PROCESSO, COD_DDE, COD_RE, NUMERO_RE) VALUES (9, 1, ?, ?)"));
        for (int i = 1; i <= kLinhas; ++i) {
            // Three rows in four are electronic invoices: `TIPO_NF` 0 with an access key, and no
            // number or range. Every fourth row is a paper form, `TIPO_NF` 1, with range i*10 to
            // i*10+5. Only multiples of 8 also get a `NUMERO`. So i = 4 yields the range 40–45
            // with a null number, while i = 8 yields number 8.
            const bool eletronica = i % 4 != 0;
            nota.bindAll({i, eletronica ? 0 : 1,
                          eletronica ? QVariant(QStringLiteral("352612123456780001955500100001%1").arg(i, 14, 10, QLatin1Char('0')))
                                     : QVariant(),
                          i % 8 == 0 ? QVariant(i) : QVariant(), eletronica ? QVariant() : QVariant(i * 10),
                          eletronica ? QVariant() : QVariant(i * 10 + 5)});
            nota.execute();
            // Weights step by 0.125, so i = 3 gives 60.375. This exercises fractional number text
            // in the lot.
            volume.bindAll({i, QStringLiteral("CAFE %1").arg(i), 60.0 + i * 0.125});
            volume.execute();
            // Gives RE numbers such as "26/0012345-001 A" for i = 1.
            re.bindAll({i, QStringLiteral("26/0012345-%1 A").arg(i, 3, 10, QLatin1Char('0'))});
            re.execute();
        }
        tx.commit();
    }
};

// The database is built on the first call and shared by every benchmark in the process.
BaseDe &base()
{
    static BaseDe b;
    return b;
}

// Stands in for dialogs. Each message is answered with its default button and each input is
// cancelled, and both are counted in `vistos`. File and folder dialogs return empty paths, and no
// progress object is made.
class PromptsMudos : public Prompts {
public:
    int vistos = 0;
    Botao mensagem(Icone, const QString &, const QString &, Botoes, Botao padrao) override
    {
        ++vistos;
        return padrao;
    }
    std::optional<QString> entrada(const QString &, const QString &, const QString &, bool) override
    {
        ++vistos;
        return std::nullopt;
    }
    QString abrirArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString salvarArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString escolherPasta(const QString &, const QString &) override { return {}; }
    std::unique_ptr<Progresso> progresso(const QString &, int, int) override { return nullptr; }
};

// One workstation: fixed clock, silent prompts, scratch folder, data module on the shared
// database, and shell. Members are built in declaration order, so `relogio`, `prompts` and `pasta`
// exist before `dm` and `shell` use them.
struct Estacao {
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    PromptsMudos prompts;
    QTemporaryDir pasta;
    TDM dm{base().temp.params(), relogio};
    Shell shell{prompts, relogio, pasta.path() + QLatin1Char('/'), QString()};
    Estacao()
    {
        // The initial views are opened before the shell is given the data module.
        dm.abrirVisoesIniciais();
        shell.definirDM(&dm);
    }
};

// True only when all three DE detail views hold 200 records each.
bool completo(TDM &dm)
{
    const VisoesDe &v = visoesDe(dm);
    return v.cdsProcesso_DDE_Estab_NF->recordCount() == kLinhas && v.cdsProcesso_DDE_Volume->recordCount() == kLinhas
           && v.cdsProcesso_DDE_RE->recordCount() == kLinhas;
}

// The baseline relies on opening `cdsProcesso` to fill the DE detail views, which `completo` then
// checks.
void BM_de_window_open_200_rows_views(benchmark::State &state)
{
    Estacao e;
    db::CachedView &processo = *e.dm.cdsProcesso;
    for (auto _ : state) {
        state.PauseTiming();
        // Closing and clearing the parameters are untimed, so each timed open starts from a closed
        // view.
        processo.close();
        processo.clearParams();
        state.ResumeTiming();
        processo.setParam(QStringLiteral("NUM_REFERENCIA"), kReferencia);
        processo.setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), kReferencia));
        processo.open();
        if (!completo(e.dm))
            state.SkipWithError("wrong row counts");
    }
}

void BM_de_window_open_200_rows(benchmark::State &state)
{
    Estacao e;
    for (auto _ : state) {
        // A new window is built each iteration. The fixed size makes every grab paint the same
        // area.
        auto janela = std::make_unique<de::TfrmDE>(e.shell, e.dm);
        janela->resize(1100, 700);
        janela->show();
        // `SkipWithError` does not leave the loop, so the rest of the iteration still runs and is
        // timed.
        if (!janela->carregarProcesso(kReferencia) || !completo(e.dm))
            state.SkipWithError("process not loaded");
        // `grab()` renders the window into a pixmap, forcing the first page to paint.
        // `DoNotOptimize` keeps the result alive.
        benchmark::DoNotOptimize(janela->grab());
        auto *paginas = janela->findChild<QTabWidget *>(QStringLiteral("pgcDE"));
        // Each page switch is followed by a grab, so every one of the three pages is painted while
        // timed.
        for (int pagina : {1, 2, 3}) {
            paginas->setCurrentIndex(pagina);
            benchmark::DoNotOptimize(janela->grab());
        }
        // The grids are found by object name. A missing grid, or one not showing 200 rows, flags
        // the run.
        for (const char *grade : {"gridNotas", "gridVolumes", "gridRe"}) {
            auto *g = janela->findChild<QTableView *>(QString::fromLatin1(grade));
            if (!g || g->model()->rowCount() != kLinhas)
                state.SkipWithError("grid not filled");
        }
        // Teardown is untimed. The window is destroyed and the process view closed so the next
        // iteration loads again. Events are processed so pending deletions finish outside the
        // timing.
        state.PauseTiming();
        janela.reset();
        e.dm.cdsProcesso->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // Checked once after all iterations. Any message or input answered by `PromptsMudos` during
    // opening flags the benchmark.
    if (e.prompts.vistos > 0)
        state.SkipWithError("a prompt was shown while opening");
}

void BM_de_lot_xml_200_rows(benchmark::State &state)
{
    db::Connection c;
    c.open(base().temp.params());
    const QString arquivo = base().saida.filePath(QStringLiteral("lote.xml"));
    for (auto _ : state) {
        // The DE is read again every iteration, so database reads are part of the measured time.
        const std::optional<de::RetratoDe> r = de::lerRetratoDe(c, 9);
        if (!r || r->notas.size() != kLinhas) {
            state.SkipWithError("the DE was not read");
            return;
        }
        // Lot number 42 matches the `idArquivo` written by the raw side. A truthy result from
        // `gravarArquivo` is taken as failure here.
        if (io::gravarArquivo(arquivo, de::montarLoteDe(*r, 42))) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
    // Each iteration counts 600 items: 200 invoices, 200 volumes and 200 REs.
    state.SetItemsProcessed(state.iterations() * kLinhas * 3);
}

// The baseline: one prepared statement per table, values by column index,
// the same elements and number texts, libxml2's writer, one file write.
struct Escrita {
    xmlTextWriterPtr w;
    void abrir(const char *n) { xmlTextWriterStartElement(w, BAD_CAST n); }
    void fechar() { xmlTextWriterEndElement(w); }
    void el(const char *n, const QString &t)
    {
        // The UTF-8 copy stays in scope until the write call has consumed its bytes.
        const QByteArray u = t.toUtf8();
        xmlTextWriterWriteElement(w, BAD_CAST n, BAD_CAST u.constData());
    }
};

void BM_de_lot_xml_200_rows_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(base().temp.params());
    const QString arquivo = base().saida.filePath(QStringLiteral("lote_raw.xml"));
    // The four selects are prepared before the loop and only re-executed inside it. Columns are
    // read by index in their select order.
    db::Statement &dde = c.cachedStatement(QStringLiteral(
        "select CPFCNPJ, TP_OPERACAO, TP_OPERACAO_DETALHE, UL_DESPACHO, UL_EMBARQUE, VIA_TRANSP, CARGA_CUBAGEM_TOTAL, "
        "CARGA_PESO_BRUTO_TOTAL from PROCESSO_DDE where COD_PROCESSO = 9 and COD_DDE = 1"));
    db::Statement &res = c.cachedStatement(QStringLiteral(
        "select NUMERO_RE from PROCESSO_DDE_RE where COD_PROCESSO = 9 and COD_DDE = 1 order by COD_RE"));
    db::Statement &notas = c.cachedStatement(QStringLiteral(
        "select TIPO_NF, CHAVE_NFE, CNPJ, ANO_NF, SERIE, NUMERO, FAIXA_INICIO, FAIXA_FIM from PROCESSO_DDE_ESTAB_NF "
        "where COD_PROCESSO = 9 and COD_DDE = 1 order by COD_NF"));
    db::Statement &volumes = c.cachedStatement(QStringLiteral(
        "select PESO_BRUTO, ESPECIE, QUANTIDADE, MARCACAO from PROCESSO_DDE_VOLUME where COD_PROCESSO = 9 and "
        "COD_DDE = 1 order by COD_VOLUME"));
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        // The writer fills a memory buffer; the file is written once at the end.
        Escrita e{xmlNewTextWriterMemory(buffer, 0)};
        xmlTextWriterSetIndent(e.w, 1);
        xmlTextWriterSetIndentString(e.w, BAD_CAST "  ");
        xmlTextWriterStartDocument(e.w, "1.0", "UTF-8", "yes");
        e.abrir("lote");
        xmlTextWriterWriteAttribute(e.w, BAD_CAST "version", BAD_CAST "1.3");
        xmlTextWriterWriteAttribute(e.w, BAD_CAST "idArquivo", BAD_CAST "42");
        xmlTextWriterWriteAttribute(e.w, BAD_CAST "xmlns:xsi", BAD_CAST "http://www.w3.org/2001/XMLSchema-instance");
        xmlTextWriterWriteAttribute(e.w, BAD_CAST "xsi:noNamespaceSchemaLocation", BAD_CAST "lote.xsd");
        e.abrir("declaracao-exportacao");
        e.el("sequencial-lote", QStringLiteral("1"));
        dde.execute();
        // Process 9 has a single DE row, so one fetch reads it.
        dde.fetch();
        e.abrir("exportador");
        e.el("cnpj", dde.value(0).toString());
        e.fechar();
        e.abrir("dados-gerais");
        e.abrir("tipo-operacao");
        e.el("codigo-tipo-operacao", dde.value(1).toString());
        e.el("codigo-tipo-operacao-detalhe", dde.value(2).toString());
        e.fechar();
        e.el("ul-despacho", dde.value(3).toString());
        e.el("ul-embarque", dde.value(4).toString());
        e.el("via-transporte", dde.value(5).toString());
        // Written as an empty element on every run; `REALIZADO_TRANSITO` is not read here.
        e.abrir("nao-sera-realizado-transito");
        e.fechar();
        e.fechar();
        // Volume and weight are kept now because `dde`'s row is not revisited, and they are
        // written later inside `carga`.
        const double cubagem = dde.value(6).toDouble(), peso = dde.value(7).toDouble();
        e.abrir("adicoes");
        res.execute();
        // `i` starts at 1 and becomes `id-adicao`, so the first RE is addition 1.
        for (int i = 1; res.fetch(); ++i) {
            e.abrir("adicao");
            e.el("id-adicao", QString::number(i));
            QString n = res.value(0).toString();
            // Removes separators and the letter: "26/0012345-001 A" becomes "260012345001".
            for (QChar ch : {u'/', u'-', u'A', u' '})
                n.remove(ch);
            e.el("numero-re", n);
            e.fechar();
        }
        e.fechar();
        e.abrir("documentos-instrutivos");
        e.abrir("notas-fiscais");
        e.abrir("obrigatoria");
        notas.execute();
        while (notas.fetch()) {
            e.abrir("nota-fiscal");
            // `TIPO_NF` 0 writes the access key. Any other value writes the paper form, choosing
            // `numero` or `faixa` by whether `NUMERO` is null. Row 8 gets `numero`; row 4 gets the
            // range 40–45.
            if (notas.value(0).toInt() == 0) {
                e.abrir("eletronica");
                e.el("chave-acesso", notas.value(1).toString());
            } else {
                e.abrir("formularios");
                e.el("cnpj", notas.value(2).toString());
                e.el("ano-emissao", notas.value(3).toString());
                e.el("serie", notas.value(4).toString());
                if (!notas.value(5).isNull()) {
                    e.el("numero", notas.value(5).toString());
                } else {
                    e.abrir("faixa");
                    e.el("numero-inicio", notas.value(6).toString());
                    e.el("numero-fim", notas.value(7).toString());
                    e.fechar();
                }
            }
            // Closes the `eletronica` or `formularios` element, then `nota-fiscal`.
            e.fechar();
            e.fechar();
        }
        // Closes `obrigatoria`, `notas-fiscais` and `documentos-instrutivos`.
        e.fechar();
        e.fechar();
        e.fechar();
        e.abrir("carga");
        // `io::xmlTexto` is used for numbers so they get the same text as on the program's side.
        e.el("cubagem-metro3", io::xmlTexto(cubagem));
        e.el("peso-bruto-despacho", io::xmlTexto(peso));
        e.abrir("soltas");
        volumes.execute();
        while (volumes.fetch()) {
            e.abrir("solta");
            e.el("peso-bruto", io::xmlTexto(volumes.value(0).toDouble()));
            e.el("tipo-embalagem", volumes.value(1).toString());
            e.el("quantidade-embalagem", volumes.value(2).toString());
            e.el("marca-embalagem", volumes.value(3).toString());
            e.fechar();
        }
        // These four closes end `soltas`, `carga`, `declaracao-exportacao` and `lote`.
        e.fechar();
        e.fechar();
        e.fechar();
        e.fechar();
        // The document is ended and the writer freed before the buffer is read, so all output has
        // reached it.
        xmlTextWriterEndDocument(e.w);
        xmlFreeTextWriter(e.w);
        // The bytes are copied out before the buffer is freed on the next line.
        const QByteArray xml(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
        xmlBufferFree(buffer);
        if (io::gravarArquivo(arquivo, xml)) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinhas * 3);
}

} // namespace

// Each repetition runs for at least one second, and five repetitions are reported.
BENCHMARK(BM_de_window_open_200_rows_views)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_de_window_open_200_rows)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_de_lot_xml_200_rows)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_de_lot_xml_200_rows_raw)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
