// Cached views against raw reads and writes of the same rows, in one run.
//
// view_open_100k: open a view over 100,000 rows of the clients' shape and read
// every value, against a forward-only QSqlQuery reading the same rows.
// view_open_100k_first: the same, each run starting as the first open of a
// fresh process does, with no freed memory at hand to hold the rows.
// post_one_row: post one new row through a view (key rule, before-post,
// write-back) on a Firebird server, against a prepared insert and commit.

#include "app/core/TDM.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <malloc.h>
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

// The baseline's connection through Qt's own Firebird driver; closed (and the
// benchmark marked failed) when it cannot be opened.
QSqlDatabase openRaw(benchmark::State &state, const db::ConnectionParams &p, const QString &name)
{
    QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    qdb.setDatabaseName(p.database);
    qdb.setUserName(p.user);
    qdb.setPassword(p.password);
    if (!qdb.open())
        state.SkipWithError(qdb.lastError().text().toUtf8().constData());
    return qdb;
}

// Hands the free memory of the heap back to the system: the next run has to
// get its memory from the system again, page by page, as a fresh process does.
void releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void rawQuery(benchmark::State &state, bool fresh)
{
    const auto &p = clients().temp.params();
    {
        QSqlDatabase qdb = openRaw(state, p, QStringLiteral("raw"));
        if (!qdb.isOpen())
            return;
        for (auto _ : state) {
            if (fresh) {
                state.PauseTiming();
                releaseFreeMemory();
                state.ResumeTiming();
            }
            QSqlQuery q(qdb);
            q.setForwardOnly(true);
            q.exec(QStringLiteral("select * from CLIENTES ORDER BY CODIGO"));
            const int n = q.record().count();
            qint64 rows = 0;
            while (q.next()) {
                for (int i = 0; i < n; ++i)
                    benchmark::DoNotOptimize(q.value(i));
                ++rows;
            }
            if (rows != kRows)
                state.SkipWithError("wrong row count");
        }
        qdb.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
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
            releaseFreeMemory();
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
    const auto &p = serverDb()->params();
    {
        QSqlDatabase qdb = openRaw(state, p, QStringLiteral("rawsrv"));
        if (!qdb.isOpen())
            return;
        static int key = 1000000;
        for (auto _ : state) {
            qdb.transaction();
            QSqlQuery q(qdb);
            q.prepare(QStringLiteral("INSERT INTO TB_TEXTO (COD_TEXTO, REFERENCIA, DESCRICAO_RESUMIDA, DESCRICAO) "
                                     "VALUES (?, ?, ?, ?)"));
            q.addBindValue(++key);
            q.addBindValue(QStringLiteral("REF"));
            q.addBindValue(QStringLiteral("Resumo"));
            q.addBindValue(QStringLiteral("Texto inserido nos documentos"));
            if (!q.exec())
                state.SkipWithError(q.lastError().text().toUtf8().constData());
            qdb.commit();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rawsrv"));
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

// Shows the aggregates (and failures) only; keeps each benchmark's median for
// the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> shown;
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Aggregate || r.error_occurred)
                shown.push_back(r);
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                m_median[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto ratio = [](const char *name, std::map<std::string, double> &times, const char *fig, const char *base) {
            if (times.count(fig) && times.count(base))
                std::printf("%s: %.2f\n", name, times[fig] / times[base]);
            else
                std::printf("%s: not measured\n", name);
        };
        ratio("view_open_100k", m_median, "BM_ViewOpen", "BM_RawQuery");
        ratio("view_open_100k_first", m_median, "BM_ViewOpenFresh", "BM_RawQueryFresh");
        ratio("post_one_row", m_median, "BM_ViewPost", "BM_RawInsert");
        ratio("reference_data_load", m_median, "BM_CargaReferencia", "BM_CargaNcmBruta");
        ratio("due_open_1000_items", m_median, "BM_due_open_1000_items", "BM_due_open_1000_items_raw");
        ratio("due_post_item_of_1000", m_median, "BM_due_post_item_of_1000", "BM_due_post_item_of_1000_raw");
    }

private:
    std::map<std::string, double> m_median;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
