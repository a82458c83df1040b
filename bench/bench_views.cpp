// Cached views against raw reads and writes of the same rows, in one run. The
// raw path is our own statement layer over the client library, the fastest
// way to the same engine: one statement prepared once, nothing cached.
//
// view_open_100k: open a view over 100,000 rows of the clients' shape and read
// every value, against a forward-only fetch of the same rows that decodes
// every value.
// view_open_100k_first: the same, each run starting as the first open of a
// fresh process does, with no freed memory at hand to hold the rows.
// post_one_row: post one new row through a view (key rule, before-post,
// write-back) on a Firebird server, against a prepared insert reused with one
// transaction and commit per row.

#include "app/core/TDM.h"
#include "app/ui/Aparencia.h"
#include "bench/Memory.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vestra;

namespace {

constexpr int kRows = 100000;

struct ClientsDb {
    fixtures::TempDatabase temp;
    ClientsDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        db::Statement st(tx, QStringLiteral(
            "INSERT INTO CLIENTES (CODIGO, REFERENCIA, TIPO_IMP, TIPO_EXP, NOME_RES, NOME, CNPJ, ENDERECO, NUMERO, "
            "BAIRRO, CEP, CIDADE, UF, COD_PAIS, NOME_PAIS, TELEFONE, TIPO_PESSOA, VENCTO_PROCURACAO, SALDO, "
            "ALTERACAO, EMAIL) VALUES (?, ?, 'S', 'N', ?, ?, '12345678000195', 'Rua das Palmeiras', '123', "
            "'Centro', '01001000', 'São Paulo', 'SP', '105', 'Brasil', '11987654321', 'J', ?, ?, "
            "'20261213094105', 'contato@exemplo.com.br')"));
        const QDate d(2027, 6, 30);
        for (int i = 1; i <= kRows; ++i) {
            st.bindAll({i, QStringLiteral("REF-%1").arg(i), QStringLiteral("Cliente %1").arg(i),
                        QStringLiteral("Exportadora Cliente %1 Ltda").arg(i), d, i * 1.25});
            st.execute();
        }
        tx.commit();
    }
};

ClientsDb &clients()
{
    static ClientsDb db;
    return db;
}

const char kSelectClientes[] = "select * from CLIENTES ORDER BY CODIGO";

void rawQuery(benchmark::State &state, bool fresh)
{
    db::Connection c;
    c.open(clients().temp.params());
    std::unique_ptr<db::Statement> st;
    {
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        st = std::make_unique<db::Statement>(tx, QString::fromLatin1(kSelectClientes));
        tx.commit();
    }
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            bench::releaseFreeMemory();
            state.ResumeTiming();
        }
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        st->setTransaction(tx);
        st->execute();
        const int n = st->columnCount();
        qint64 rows = 0;
        while (st->fetch()) {
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(st->value(i));
            ++rows;
        }
        tx.commit();
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
}

void viewOpen(benchmark::State &state, bool fresh)
{
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TDM dm(clients().temp.params(), clock);
    db::CachedView &v = *dm.cdsClientes;
    for (auto _ : state) {
        state.PauseTiming(); // freeing the previous rows is not part of opening
        v.close();
        if (fresh)
            bench::releaseFreeMemory();
        state.ResumeTiming();
        v.open();
        const int fields = v.fieldCount();
        for (int r = 0; r < v.recordCount(); ++r)
            for (int f = 0; f < fields; ++f)
                benchmark::DoNotOptimize(v.value(r, f));
        if (v.recordCount() != kRows)
            state.SkipWithError("wrong row count");
    }
}

void BM_RawQuery(benchmark::State &state)
{
    rawQuery(state, false);
}

void BM_ViewOpen(benchmark::State &state)
{
    viewOpen(state, false);
}

void BM_RawQueryFresh(benchmark::State &state)
{
    rawQuery(state, true);
}

void BM_ViewOpenFresh(benchmark::State &state)
{
    viewOpen(state, true);
}

std::unique_ptr<fixtures::ServerDatabase> &serverDb()
{
    static std::unique_ptr<fixtures::ServerDatabase> db = fixtures::ServerDatabase::create();
    return db;
}

void BM_RawInsert(benchmark::State &state)
{
    if (!serverDb()) {
        state.SkipWithError("no server (VESTRA_TEST_FB_SERVER)");
        return;
    }
    db::Connection c;
    c.open(serverDb()->params());
    std::unique_ptr<db::Statement> st;
    {
        db::Transaction tx(c);
        st = std::make_unique<db::Statement>(
            tx, QStringLiteral("INSERT INTO TB_TEXTO (COD_TEXTO, REFERENCIA, DESCRICAO_RESUMIDA, DESCRICAO) "
                               "VALUES (?, ?, ?, ?)"));
        tx.commit();
    }
    static int key = 1000000;
    for (auto _ : state) {
        db::Transaction tx(c);
        st->setTransaction(tx);
        st->bindAll({++key, QStringLiteral("REF"), QStringLiteral("Resumo"),
                     QStringLiteral("Texto inserido nos documentos")});
        st->execute();
        tx.commit();
    }
}

void BM_ViewPost(benchmark::State &state)
{
    if (!serverDb()) {
        state.SkipWithError("no server (VESTRA_TEST_FB_SERVER)");
        return;
    }
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TDM dm(serverDb()->params(), clock);
    db::CachedView &v = *dm.cdsTexto;
    v.open();
    for (auto _ : state) {
        v.append();
        v.setValue(QStringLiteral("REFERENCIA"), QStringLiteral("REF"));
        v.setValue(QStringLiteral("DESCRICAO_RESUMIDA"), QStringLiteral("Resumo"));
        v.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Texto inserido nos documentos"));
        v.post();
    }
}

// Repetitions and medians: a 2-core machine shared with other work is noisy.
// The reads run one iteration per repetition. The fresh ones come first: the
// view's first repetition is the first open in the process, which has to get
// all the memory for its rows from the system; later opens of the plain
// benchmark reuse what the previous rows freed.
BENCHMARK(BM_RawQueryFresh)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ViewOpenFresh)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RawQuery)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ViewOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMicrosecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_ViewPost)->Unit(benchmark::kMicrosecond)->MinTime(1)->Repetitions(5);

// Shows the aggregates (and failures) only; keeps each benchmark's median
// (time and counters) for the ratios, printed with the absolute medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> shown;
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Aggregate || r.error_occurred)
                shown.push_back(r);
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                Median &m = m_median[r.run_name.function_name];
                m.time = r.GetAdjustedRealTime();
                m.unit = benchmark::GetTimeUnitString(r.time_unit);
                for (const auto &[name, counter] : r.counters)
                    m.counters[name] = counter.value;
            }
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n");
        ratio("view_open_100k", "BM_ViewOpen", "BM_RawQuery", 1.5);
        ratio("view_open_100k_first", "BM_ViewOpenFresh", "BM_RawQueryFresh", 0);
        ratio("post_one_row", "BM_ViewPost", "BM_RawInsert", 2.0);
        ratio("reference_data_load", "BM_CargaReferencia", "BM_CargaNcmBruta", 0);
        ratio("start_views_1m_log", "BM_VisoesIniciaisLog1M", "BM_VisoesIniciaisBancoNovo", 1.1);
        ratio("due_open_1000_items", "BM_due_open_1000_items", "BM_due_open_1000_items_raw", 1.5);
        ratio("due_post_item_of_1000", "BM_due_post_item_of_1000", "BM_due_post_item_of_1000_raw", 2.0);
        ratio("due_window_open_1000_items", "BM_due_window_open_1000_items", "BM_due_window_open_1000_items_views",
              1.5);
        ratio("re_window_open_1000_items", "BM_re_window_open_1000_items", "BM_re_window_open_1000_items_views", 1.5);
        ratio("due_xml_1000_items", "BM_due_xml_1000_items", "BM_due_xml_1000_items_raw", 2.0);
        ratio("due_apportion_1000_items", "BM_due_apportion_1000_items", "BM_due_apportion_1000_items_raw", 2.0);
        ratio("due_xml_1000_items_writer", "BM_due_xml_1000_items", "BM_due_xml_1000_items_raw_writer", 0);
        ratio("due_period_report_10k", "BM_due_period_report_10k", "BM_due_period_report_10k_raw", 2.0);
        ratio("re_additions_2000_items", "BM_re_additions_2000_items", "BM_re_additions_2000_items_raw", 2.0);
        ratio("due_csv_import_5000", "BM_due_csv_import_5000", "BM_due_csv_import_5000_raw", 2.0);
        ratio("nfe_import_500", "BM_nfe_import_500", "BM_nfe_import_500_raw", 1.5);
        ratio("ncm_attributes_import_50k", "BM_ncm_attributes_import_50k", "BM_ncm_attributes_import_50k_raw", 1.5);
        ratio("re_tree_open_1000_items", "BM_re_tree_open_1000_items", "BM_re_tree_open_1000_items_raw", 1.5);
        ratio("re_lot_xml_500_additions", "BM_re_lot_xml_500_additions", "BM_re_lot_xml_500_additions_raw", 2.0);
        ratio("re_csv_import_5000", "BM_re_csv_import_5000", "BM_re_csv_import_5000_raw", 2.0);
        ratio("re_period_report_10k", "BM_re_period_report_10k", "BM_re_period_report_10k_raw", 2.0);
        ratio("re_duplicate_2000_items", "BM_re_duplicate_2000_items", "BM_re_duplicate_2000_items_raw", 2.0);
        ratio("de_window_open_200_rows", "BM_de_window_open_200_rows", "BM_de_window_open_200_rows_views", 1.5);
        ratio("de_lot_xml_200_rows", "BM_de_lot_xml_200_rows", "BM_de_lot_xml_200_rows_raw", 2.0);
        memoria("start_views_1m_log", "BM_VisoesIniciaisLog1M", "BM_VisoesIniciaisBancoNovo");
    }

private:
    struct Median {
        double time = 0;
        const char *unit = "";
        std::map<std::string, double> counters;
    };

    // "name: ratio (goal <= g) figure t unit, baseline t unit"
    void ratio(const char *name, const char *fig, const char *base, double goal)
    {
        if (!m_median.count(fig) || !m_median.count(base)) {
            std::printf("%s: not measured\n", name);
            return;
        }
        const Median &f = m_median[fig];
        const Median &b = m_median[base];
        const double r = f.time / b.time;
        std::string meta;
        if (goal > 0)
            meta = std::string(" (goal <= ") + std::to_string(goal).substr(0, 3) + (r <= goal ? ", met)" : ", MISSED)");
        std::printf("%s: %.2f%s  median %.3f %s against %.3f %s\n", name, r, meta.c_str(), f.time, f.unit, b.time,
                    b.unit);
    }

    // Peak resident memory of each side, from the counters of Memory.h.
    void memoria(const char *name, const char *fig, const char *base)
    {
        for (const char *b : {base, fig}) {
            if (!m_median.count(b))
                continue;
            auto &c = m_median[b].counters;
            std::printf("%s: %s peak resident %.1f MB (%.1f MB over the process before)\n", name, b,
                        c["peak_MB"], c["growth_MB"]);
        }
    }

    std::map<std::string, Median> m_median;
};

} // namespace

int main(int argc, char **argv)
{
    // The window benchmarks draw off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Measured as the program runs: its style, language and formats.
    vestra::configurarAplicacao(app);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
