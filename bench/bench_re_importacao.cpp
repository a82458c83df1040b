// re_csv_import_5000: the RE window's "Importar &CSV" of a 5,000-line file
// (every answer scripted: Yes to the confirmation, No to the three options;
// each row with an NCM, a NALADI, a unit and a manufacturer CNPJ to look up)
// into a cover, through the data module's views; against splitting the same
// file and inserting the same columns and values with one prepared insert of
// our own statement layer, in one transaction. Goal: the import within 2.0
// times the raw path. Both run on the embedded engine, in the same run, each
// run on a fresh copy of the same database.

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/io/CodePage.h"
#include "platform/io/Csv.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "re/core/ComandoImportacaoRe.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vestra;

namespace {

// One item per data line. The file has this many lines after its header, and the program path must
// import exactly this many.
constexpr int kLinhas = 5000;

// The file, written once.
struct ArquivoCsv {
    // QTemporaryDir removes the folder and the file when the static object is destroyed at program
    // exit.
    QTemporaryDir pasta;
    QString caminho;
    ArquivoCsv()
    {
        // The header has 24 columns. Each data line also has 24 fields, with fields 3, 17 and 19
        // to 21 (Destaque, Separa, Enq2 to Enq4) left empty.
        QString t = QStringLiteral("Codigo;Descricao;NCM;Destaque;Naladi;CCCV;CCLE;SCCV;SCLE;Unidade;QtdeMC;QtdeME;"
                                   "Peso;Fabricante;Obs;Ato;Item;Separa;Enq1;Enq2;Enq3;Enq4;CFOP;Chave\r\n");
        for (int i = 1; i <= kLinhas; ++i) {
            QStringList k(24);
            k[0] = QStringLiteral("CAFE-%1").arg(i);
            // The description is quoted and contains a semicolon, so splitting must respect quotes
            // to keep 24 fields.
            k[1] = QStringLiteral("\"Café cru em grão; tipo 2, peneira 17/18, lote %1\"").arg(i);
            k[2] = QStringLiteral("0901.11.10");
            k[4] = QStringLiteral("0901.11.00");
            // Brazilian-format values with a thousands dot: i = 1 gives "1.101,50" and i = 900
            // gives "1.100,50". The middle digits always stay between 100 and 999.
            k[5] = QStringLiteral("1.%1,50").arg(100 + i % 900);
            k[6] = QStringLiteral("1.%1,50").arg(100 + i % 900);
            k[7] = QStringLiteral("12,25");
            k[8] = QStringLiteral("12,25");
            k[9] = QStringLiteral("KGL");
            k[10] = QStringLiteral("1");
            k[11] = QStringLiteral("60");
            k[12] = QStringLiteral("60,5");
            // The CNPJ in punctuated form; its digits match the FABRICANTE row that CsvReDb
            // inserts.
            k[13] = QStringLiteral("44.555.666/0001-10");
            k[14] = QStringLiteral("Safra 2026");
            k[15] = QStringLiteral("20260000001");
            k[16] = QStringLiteral("001");
            k[18] = QStringLiteral("80000");
            k[22] = QStringLiteral("7101");
            k[23] = QStringLiteral("35261211222333000181550010000012341000012345");
            t += k.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        }
        caminho = QDir(pasta.path()).filePath(QStringLiteral("itens.csv"));
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the CSV file");
        // Written as Windows-1252, the encoding the raw path decodes with.
        f.write(io::paraWindows1252(t));
    }
};

// Function-local static, so the file is written once, on the first call, and both benchmarks read
// the same bytes.
const QString &arquivo()
{
    static ArquivoCsv a;
    return a.caminho;
}

// Each run starts from its own copy of the same database: the rows and the
// change log of one run are not the next one's to carry.
struct CsvReDb {
    fixtures::TempDatabase temp;
    // Keys of the NCM and NALADI rows inserted below, kept so the raw path binds the same codes
    // the program's lookups would find.
    int ncmCodigo = 0;
    int naladiCodigo = 0;
    CsvReDb()
    {
        db::Connection c;
        c.open(temp.params());
        c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')"));
        c.executeDirect(QStringLiteral("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA) values (1, 1)"));
        // "update or insert ... matching (CODIGO)" makes unit 10 carry the sigla KGL whether or
        // not the row already exists; KGL is what the file's Unidade column gives.
        c.executeDirect(QStringLiteral("update or insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, SIGLA) values "
                                       "(10, 'QUILOGRAMA LIQUIDO', 'KGL') matching (CODIGO)"));
        // New keys are one past the highest, so they never clash with existing rows. The file's
        // "0901.11.00" without dots is this NALADI 09011100, and "0901.11.10" is the NCM 09011110.
        naladiCodigo = c.queryValue(QStringLiteral("select coalesce(max(CODIGO), 0) + 1 from TB_NALADI")).toInt();
        c.executeDirect(QStringLiteral("insert into TB_NALADI (CODIGO, NALADI, DESCRICAO) values (?, '09011100', "
                                       "'Café')"),
                        {naladiCodigo});
        c.executeDirect(QStringLiteral("insert into FABRICANTE (CODIGO_FABRICANTE, CODIGO, CNPJ) values "
                                       "(7, 7, '44555666000110')"));
        ncmCodigo = c.queryValue(QStringLiteral("select coalesce(max(CODIGO), 0) + 1 from TB_NCM")).toInt();
        c.executeDirect(QStringLiteral("insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO, UNIDADE_MEDIDA) "
                                       "values (?, '09011110', '', 'Café não torrado', 10)"),
                        {ncmCodigo});
    }
};

// Yes to the confirmation, No to everything else, the file to the dialog.
class Respostas : public Prompts {
public:
    // Holds the path returned to the file dialog.
    explicit Respostas(QString arquivo) : m_arquivo(std::move(arquivo)) {}
    Botao mensagem(Icone, const QString &, const QString &texto, Botoes, Botao) override
    {
        // Yes only for a message whose text contains "Confirma a importação"; every other question
        // gets No.
        return texto.contains(QStringLiteral("Confirma a importação")) ? BotaoSim : BotaoNao;
    }
    std::optional<QString> entrada(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString abrirArquivo(const QString &, const QString &, const QString &) override { return m_arquivo; }
    QString salvarArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString escolherPasta(const QString &, const QString &) override { return {}; }
    // Every progress window is a no-op that never reports cancellation, so the import is never
    // stopped.
    std::unique_ptr<Progresso> progresso(const QString &, int, int) override
    {
        struct Nada : Progresso {
            void definirMaximo(int) override {}
            void definirTexto(const QString &) override {}
            void avancar() override {}
            bool cancelado() const override { return false; }
            void fechar() override {}
        };
        return std::make_unique<Nada>();
    }

private:
    QString m_arquivo;
};

// Each repetition is a single iteration on a new CsvReDb. Building it, preparing the insert and
// tearing both down all run with the clock paused.
void BM_re_csv_import_5000_raw(benchmark::State &state)
{
    // Strips the thousands dots before lerNumero, so "1.101,50" reaches it as "1101,50"; a value
    // it does not parse counts as 0.
    auto numero = [](QString t) { return io::lerNumero(t.remove(QLatin1Char('.'))).valor.value_or(0); };
    for (auto _ : state) {
        state.PauseTiming();
        auto base = std::make_unique<CsvReDb>();
        db::Connection c;
        c.open(base->temp.params());
        // Prepared before the clock runs, as the program's views are opened
        // before the import.
        std::unique_ptr<db::Statement> insert;
        {
            db::Transaction preparo(c);
            insert = std::make_unique<db::Statement>(
                preparo, QStringLiteral("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, REFERENCIA, "
                               "DESCRICAO, NCM, NCM_CODIGO, NCM_DESCRICAO, NCM_UNIDADE_MEDIDA, NALADI, NALADI_CODIGO, "
                               "NALADI_DESCRICAO, PT_VALOR_COM_COBERTURA_CV, PT_VALOR_COM_COBERTURA_LE, "
                               "PT_VALOR_SEM_COBERTURA_CV, PT_VALOR_SEM_COBERTURA_LE, PT_VALOR_CV, PT_VALOR_LE, "
                               "ME_COMERCIALIZACAO, ME_COM_QUANTIDADE, ME_QUANTIDADE, PL_QUANTIDADE, FABRICANTE, "
                               "FABRICANTE_OBS, DRAWBACK_ATO, DRAWBACK_ITEM, ENQ_ENQUADRAMENTO_1, CFOP, CHAVE_NFE) "
                               "values (1, 1, ?, ?, ?, ?, ?, 'Café não torrado', 10, ?, ?, 'Café', ?, ?, ?, ?, ?, ?, "
                               "10, ?, ?, ?, 7, ?, ?, ?, ?, ?, ?)"));
            preparo.commit();
        }
        state.ResumeTiming();
        // Timed from here: opening and reading the file, decoding it from Windows-1252, splitting
        // lines and fields, and the 5,000 inserts with their commit.
        QFile f(arquivo());
        f.open(QIODevice::ReadOnly);
        const QStringList linhas =
            io::dividirLinhas(io::decodificarArquivo(f.readAll(), io::Codificacao::Windows1252), QLatin1Char(';'));
        db::Transaction tx(c);
        insert->setTransaction(tx);
        // Starts at 1 to skip the header, and the line index doubles as COD_ITEM, from 1 to 5,000.
        for (int i = 1; i < linhas.size(); ++i) {
            QStringList k = io::dividirCampos(linhas[i], QLatin1Char(';'));
            // Pads a short line with empty fields so k[23] is always a valid index.
            k.resize(24);
            const double v[4] = {numero(k[5]), numero(k[6]), numero(k[7]), numero(k[8])};
            const double peso = numero(k[12]);
            // The combined value columns add each with-cover value to its without-cover one. For i
            // = 1 the file gives 1.101,50 and 12,25, which sum to 1,113.75 when both parse. NCM
            // and NALADI go in without dots, with the keys CsvReDb created.
            insert->bindAll({i, k[0], k[1], QString(k[2]).remove(QLatin1Char('.')), base->ncmCodigo,
                            QString(k[4]).remove(QLatin1Char('.')), base->naladiCodigo, v[0], v[1], v[2], v[3],
                            v[0] + v[2], v[1] + v[3], numero(k[10]), peso, peso, k[14], k[15], k[16], k[18], k[22],
                            k[23]});
            insert->execute();
        }
        tx.commit();
        // Teardown is not timed: the statement goes before its connection, and the connection
        // before the database.
        state.PauseTiming();
        insert.reset();
        c.close();
        base.reset();
        state.ResumeTiming();
    }
}

// Times re::importarCsvRe on a data module with its views open and the process view on process 1,
// with a new database for each repetition.
void BM_re_csv_import_5000(benchmark::State &state)
{
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    Respostas respostas(arquivo());
    for (auto _ : state) {
        state.PauseTiming();
        auto base = std::make_unique<CsvReDb>();
        auto dm = std::make_unique<TDM>(base->temp.params(), clock);
        dm->abrirVisoesIniciais();
        dm->cdsProcesso->close();
        // The process view is reopened with NUM_CODIGO 1, the key of the only process in the
        // database, before the clock starts.
        dm->cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
        dm->cdsProcesso->open();
        state.ResumeTiming();
        re::ContextoImportacaoRe ctx{*dm, respostas, {}, {}};
        const re::ResultadoImportacaoRe r = re::importarCsvRe(ctx);
        // Success means saved, 5,000 planned items and no error text; otherwise the repetition is
        // reported as an error.
        if (!r.gravado || r.plano.itens.size() != kLinhas || !r.plano.erro.isEmpty())
            state.SkipWithError("not every row was imported");
        state.PauseTiming();
        // The data module is destroyed before the database it was opened on.
        dm.reset();
        base.reset();
        state.ResumeTiming();
    }
}

} // namespace

// Iterations(1) makes each repetition exactly one import on a fresh database, so the five
// repetitions give five separate times.
BENCHMARK(BM_re_csv_import_5000_raw)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_re_csv_import_5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
