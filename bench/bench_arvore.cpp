// Opening a process-shaped tree through the views, against raw reads of the
// same rows, in one run.
//
// tree_open_500_items: a process with one declaration, 500 items and eight
// sub-record tables of 2 rows per item, opened through nested views (each
// table read once for the process) and every value of every row read by
// walking the items; against one query per table through our own statement
// layer, prepared once, fetched forward-only, every value decoded.
//
// The figure is the median of the view's runs over the median of the raw
// ones, printed when the program ends.

#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vestra;
using db::FieldType;

namespace {

// These constants size each process's tree: 500 items, and 2 rows per item in each of the 8 sub
// tables. One process therefore has 1 + 1 + 500 + 8 × 500 × 2 = 8,502 rows, the count both
// benchmarks check.
constexpr int kItems = 500;
constexpr int kSubTables = 8;
constexpr int kRowsPerItem = 2;

// Sub tables are named SUB1 to SUB8, with k counting from 1.
QString subTable(int k)
{
    return QStringLiteral("SUB%1").arg(k);
}

// Reads a table's column list from the engine by running a query that can return no rows. Each
// column becomes a stored field for a view, all inside a read-only transaction of its own.
QVector<db::FieldDef> fieldsOf(db::Connection &c, const QString &table)
{
    QVector<db::FieldDef> fields;
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, QStringLiteral("select * from %1 where 1 = 0").arg(table));
    st.execute();
    for (int i = 0; i < st.columnCount(); ++i) {
        const db::ColumnInfo &col = st.column(i);
        // The engine's types: 496 integer, 480 double, the rest text here.
        const FieldType type = col.sqlType == 496 ? FieldType::Integer
                               : col.sqlType == 480 ? FieldType::Double
                                                    : FieldType::Text;
        // Text fields are sized at a quarter of the column's reported length; integer and double
        // fields get no size.
        fields << db::storedField(col.name, type, type == FieldType::Text ? col.length / 4 : 0);
    }
    tx.commit();
    return fields;
}

struct TreeDb {
    // The empty schema leaves only the tables this constructor creates.
    fixtures::TempDatabase temp{fixtures::TempDatabase::Schema::Empty};
    TreeDb()
    {
        db::Connection c;
        c.open(temp.params());
        // Tables are created with direct statements before the insert transaction opens, so they
        // exist by the time its statements are prepared.
        c.executeDirect(QStringLiteral("CREATE TABLE PROC (COD_PROCESSO INTEGER NOT NULL PRIMARY KEY, "
                                       "REFERENCIA VARCHAR(20), CLIENTE INTEGER, ALTERACAO VARCHAR(14))"));
        c.executeDirect(QStringLiteral("CREATE TABLE DUE (COD_PROCESSO INTEGER NOT NULL, COD_DUE INTEGER NOT NULL, "
                                       "NUMERO VARCHAR(20), MOEDA VARCHAR(3), ALTERACAO VARCHAR(14), "
                                       "PRIMARY KEY (COD_PROCESSO, COD_DUE))"));
        c.executeDirect(QStringLiteral(
            "CREATE TABLE ITEM (COD_PROCESSO INTEGER NOT NULL, COD_DUE INTEGER NOT NULL, COD_ITEM INTEGER NOT NULL, "
            "NCM VARCHAR(8), DESCRICAO VARCHAR(200), QTD_UMC DOUBLE PRECISION, QTD_UME DOUBLE PRECISION, "
            "PESO DOUBLE PRECISION, VALOR_CV DOUBLE PRECISION, VALOR_LE DOUBLE PRECISION, UNIDADE VARCHAR(20), "
            "ENQUADRAMENTO INTEGER, PAIS_DESTINO VARCHAR(3), CRIACAO VARCHAR(14), ALTERACAO VARCHAR(14), "
            "PRIMARY KEY (COD_PROCESSO, COD_DUE, COD_ITEM))"));
        for (int k = 1; k <= kSubTables; ++k)
            c.executeDirect(QStringLiteral(
                "CREATE TABLE %1 (COD_PROCESSO INTEGER NOT NULL, COD_DUE INTEGER NOT NULL, COD_ITEM INTEGER NOT NULL, "
                "COD_SUB INTEGER NOT NULL, CHAVE VARCHAR(44), NUMERO VARCHAR(20), QUANTIDADE DOUBLE PRECISION, "
                "VALOR DOUBLE PRECISION, ALTERACAO VARCHAR(14), PRIMARY KEY (COD_PROCESSO, COD_DUE, COD_ITEM, COD_SUB))")
                                .arg(subTable(k)));
        db::Transaction tx(c);
        // Two processes, so that the reads pick one.
        for (int p = 1; p <= 2; ++p) {
            db::Statement proc(tx, QStringLiteral("INSERT INTO PROC VALUES (?, ?, 7, '20261213080000')"));
            proc.bindAll({p, QStringLiteral("EXP-%1/26").arg(p)});
            proc.execute();
            db::Statement due(tx, QStringLiteral("INSERT INTO DUE VALUES (?, 1, '26BR0001234567', 'USD', '20261213080000')"));
            due.bindAll({p});
            due.execute();
            db::Statement item(tx, QStringLiteral("INSERT INTO ITEM VALUES (?, 1, ?, '84713012', ?, ?, ?, ?, ?, ?, "
                                                  "'UNIDADE', 80000, '249', '20261213080000', '20261213080000')"));
            // Item i gets quantities of 1.5 × i, a weight of 0.75 × i and values of 100.25 × i and
            // 98.5 × i. Item 4, for example, gives 6, 6, 3, 401 and 394.
            for (int i = 1; i <= kItems; ++i) {
                item.bindAll({p, i, QStringLiteral("Máquina automática para processamento de dados, item %1").arg(i),
                              i * 1.5, i * 1.5, i * 0.75, i * 100.25, i * 98.5});
                item.execute();
            }
            for (int k = 1; k <= kSubTables; ++k) {
                db::Statement sub(tx, QStringLiteral("INSERT INTO %1 VALUES (?, 1, ?, ?, ?, ?, ?, ?, '20261213080000')")
                                          .arg(subTable(k)));
                for (int i = 1; i <= kItems; ++i)
                    for (int r = 1; r <= kRowsPerItem; ++r) {
                        // Row r of item i gets a key ending in i × 10 + r padded to 16 digits, and
                        // the number i × 100 + r. Item 3, row 2 gets a key ending in
                        // 0000000000000032, the number "302", quantity 4 and value 9.75.
                        sub.bindAll({p, i, r, QStringLiteral("3526120000000000000055001000%1").arg(i * 10 + r, 16, 10, QLatin1Char('0')),
                                     QStringLiteral("%1").arg(i * 100 + r), r * 2.0, i * 3.25});
                        sub.execute();
                    }
            }
        }
        // Both processes, with all their tables, are committed together.
        tx.commit();
    }
};

TreeDb &treeDb()
{
    static TreeDb db;
    return db;
}

// Holds each benchmark's iteration times in seconds, keyed by the name passed to timed.
std::map<std::string, std::vector<double>> &times()
{
    static std::map<std::string, std::vector<double>> t;
    return t;
}

// v is taken by value, so sorting leaves the caller's samples alone. For an even count it returns
// the upper of the two middle values, and it returns 0 when v is empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Printed after the other figures, when the program ends.
void printFigure()
{
    // operator[] adds an empty entry for a missing name, which then reads as not measured. This
    // happens when only one of the two benchmarks is run.
    auto &t = times();
    if (t["views"].empty() || t["raw"].empty())
        std::printf("tree_open_500_items: not measured\n");
    else
        std::printf("tree_open_500_items: %.2f\n", median(t["views"]) / median(t["raw"]));
    std::fflush(stdout);
}

// The times are made before the handler is registered, so they outlive it.
const int kAtExit = (times(), std::atexit(printFigure));

// Runs before() outside the measured span, then times run() alone. With manual time the library
// reports this figure, and each sample is also stored under name for the ratio printed at exit.
template <class B, class F>
void timed(benchmark::State &state, const char *name, B before, F run)
{
    for (auto _ : state) {
        before();
        const auto start = std::chrono::steady_clock::now();
        run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        times()[name].push_back(s);
    }
}

void BM_ArvoreBruta(benchmark::State &state)
{
    (void)kAtExit;
    db::Connection c;
    c.open(treeDb().temp.params());
    QStringList tables{QStringLiteral("PROC"), QStringLiteral("DUE"), QStringLiteral("ITEM")};
    for (int k = 1; k <= kSubTables; ++k)
        tables << subTable(k);
    // One read-only transaction serves the whole benchmark. The eleven statements are prepared
    // here once, outside the timing, in this order: process, declaration, items, then SUB1 to
    // SUB8.
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    std::vector<std::unique_ptr<db::Statement>> statements;
    for (const QString &t : tables)
        statements.push_back(std::make_unique<db::Statement>(tx, QStringLiteral("select * from %1 where COD_PROCESSO = ?").arg(t)));
    timed(state, "raw", [] {}, [&] {
        qint64 rows = 0;
        for (auto &st : statements) {
            // Each run rebinds process 1 and re-executes, so only execution and fetching are
            // timed. Every value is decoded and handed to DoNotOptimize, so that reading it is not
            // skipped.
            st->bindAll({1});
            st->execute();
            const int n = st->columnCount();
            while (st->fetch()) {
                for (int i = 0; i < n; ++i)
                    benchmark::DoNotOptimize(st->value(i));
                ++rows;
            }
        }
        // A short or long read is reported as an error instead of a valid time; process 1 must
        // yield 8,502 rows.
        if (rows != 1 + 1 + kItems + kSubTables * kItems * kRowsPerItem)
            state.SkipWithError("wrong row count");
    });
    // The statements are released before the transaction they were prepared on commits.
    statements.clear();
    tx.commit();
}

void BM_ArvoreVisoes(benchmark::State &state)
{
    db::Connection c;
    c.open(treeDb().temp.params());
    // The process view selects by the :NUM_CODIGO parameter, which is set below. Its fields come
    // from fieldsOf, so each view matches its table's columns.
    db::CachedView proc(c, QStringLiteral("cdsProc"), QStringLiteral("PROC"),
                        QStringLiteral("select * from PROC where COD_PROCESSO = :NUM_CODIGO"), fieldsOf(c, QStringLiteral("PROC")));
    db::CachedView due(c, QStringLiteral("cdsProc_DUE"), QStringLiteral("DUE"),
                       QStringLiteral("select * from DUE where COD_PROCESSO = :COD_PROCESSO order by COD_DUE"),
                       fieldsOf(c, QStringLiteral("DUE")));
    // Each detail view names its master and maps the master's key fields to its own parameters.
    // The declaration is keyed by process, the items by process and declaration, and each sub
    // table by all three keys.
    due.setMaster(&proc, QStringLiteral("sqlDUE"), {{QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_PROCESSO")}});
    // The tree SQL takes only the process as its parameter and orders by the full key, selecting
    // every row of the process at once. The SQL given to the constructor filters on every key
    // instead.
    due.setTreeSql(QStringLiteral("select * from DUE where COD_PROCESSO = :COD_PROCESSO order by COD_DUE"));
    db::CachedView item(c, QStringLiteral("cdsProc_DUE_Item"), QStringLiteral("ITEM"),
                        QStringLiteral("select * from ITEM where COD_PROCESSO = :COD_PROCESSO and COD_DUE = :COD_DUE "
                                       "order by COD_ITEM"),
                        fieldsOf(c, QStringLiteral("ITEM")));
    item.setMaster(&due, QStringLiteral("sqlItem"),
                   {{QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_PROCESSO")}, {QStringLiteral("COD_DUE"), QStringLiteral("COD_DUE")}});
    item.setTreeSql(QStringLiteral("select * from ITEM where COD_PROCESSO = :COD_PROCESSO order by COD_DUE, COD_ITEM"));
    std::vector<std::unique_ptr<db::CachedView>> subs;
    for (int k = 1; k <= kSubTables; ++k) {
        const QString t = subTable(k);
        auto v = std::make_unique<db::CachedView>(
            c, QStringLiteral("cdsProc_DUE_Item_%1").arg(t), t,
            QStringLiteral("select * from %1 where COD_PROCESSO = :COD_PROCESSO and COD_DUE = :COD_DUE and "
                           "COD_ITEM = :COD_ITEM order by COD_SUB")
                .arg(t),
            fieldsOf(c, t));
        v->setMaster(&item, QStringLiteral("sql") + t,
                     {{QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_PROCESSO")},
                      {QStringLiteral("COD_DUE"), QStringLiteral("COD_DUE")},
                      {QStringLiteral("COD_ITEM"), QStringLiteral("COD_ITEM")}});
        v->setTreeSql(QStringLiteral("select * from %1 where COD_PROCESSO = :COD_PROCESSO "
                                     "order by COD_DUE, COD_ITEM, COD_SUB")
                          .arg(t));
        subs.push_back(std::move(v));
    }
    // Set once, before timing, so every run reads process 1.
    proc.setParam(QStringLiteral("NUM_CODIGO"), 1);
    // Reads every value of every row of a view and returns the view's row count.
    auto readAll = [](const db::CachedView &v) {
        const int n = v.fieldCount();
        for (int r = 0; r < v.recordCount(); ++r)
            for (int f = 0; f < n; ++f)
                benchmark::DoNotOptimize(v.value(r, f));
        return v.recordCount();
    };
    // Freeing the previous rows is not part of opening.
    timed(state, "views", [&] { proc.close(); }, [&] {
        // Only the process view is opened here. The row check below also counts declaration, item
        // and sub-table rows, so opening it must fill the detail views too.
        proc.open();
        qint64 rows = readAll(proc) + readAll(due) + readAll(item);
        // Moving the item view's current row selects the sub views' rows. The total of 8,000 sub
        // rows is reached only if each sub view holds just the current item's 2 rows.
        for (int i = 0; i < item.recordCount(); ++i) {
            item.setCurrentIndex(i);
            for (auto &s : subs)
                rows += readAll(*s);
        }
        if (rows != 1 + 1 + kItems + kSubTables * kItems * kRowsPerItem)
            state.SkipWithError("wrong row count");
    });
}

// Alternating repetitions: a 2-core machine shared with other work is noisy.
BENCHMARK(BM_ArvoreBruta)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
// Each benchmark adds 3 × 5 = 15 timed samples to times(). printFigure then divides the views'
// median by the raw median.
BENCHMARK(BM_ArvoreVisoes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

} // namespace
