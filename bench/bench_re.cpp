// The RE tree through the data module's views, against our own statement
// layer reading the same rows, in one run, on the embedded engine.
//
// re_tree_open_1000_items: open a process whose cover has 1,000 items in 200
// additions (each with a manufacturer and a drawback line) and ten drawback
// lines with an invoice each, and visit every row of every level reading
// every value (the items' unit values included); against one prepared select
// per table of the tree for the process, fetched forward-only decoding every
// value.

#include "app/core/TDM.h"
#include "bench/BaseRe.h"
#include "re/core/VisoesRe.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vestra;

namespace {

// Every table of the tree, each read once for the whole process.
const char *const kSelectsRe[] = {
    "select * from PROCESSO where COD_PROCESSO = ?",
    "select * from PROCESSO_CAPA where COD_PROCESSO = ? order by COD_PROCESSO, COD_CAPA",
    "select * from PROCESSO_CAPA_ITEM where COD_PROCESSO = ? order by COD_PROCESSO, COD_CAPA, COD_ITEM",
    "select * from PROCESSO_CAPA_ADICAO where COD_PROCESSO = ? order by COD_PROCESSO, COD_CAPA, COD_ADICAO",
    "select * from PROCESSO_CAPA_DRAWBACK where COD_PROCESSO = ? order by COD_PROCESSO, COD_CAPA, COD_DRAWBACK",
    "select * from PROCESSO_CAPA_DRAWBACK_NOTA where COD_PROCESSO = ? order by COD_PROCESSO, COD_CAPA, "
    "COD_DRAWBACK, COD_DRAWBACK_NOTA",
    "select * from PROCESSO_CAPA_ADICAO_DRAWBACK where COD_PROCESSO = ? order by COD_PROCESSO, COD_CAPA, "
    "COD_ADICAO, COD_DRAWBACK",
    "select * from PROCESSO_FABRICANTE where COD_PROCESSO = ? order by COD_PROCESSO, COD_CAPA, COD_ADICAO, "
    "COD_FABRICANTE",
    "select * from PROCESSO_CCPTC where COD_PROCESSO = ? order by COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_CCPTC",
};

void BM_re_tree_open_1000_items_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(baseRe().temp.params());
    std::vector<std::unique_ptr<db::Statement>> selects;
    {
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        for (const char *sql : kSelectsRe)
            selects.push_back(std::make_unique<db::Statement>(tx, QString::fromLatin1(sql)));
        tx.commit();
    }
    for (auto _ : state) {
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        qint64 linhas = 0;
        for (auto &st : selects) {
            st->setTransaction(tx);
            st->bind(0, 1);
            st->execute();
            const int n = st->columnCount();
            while (st->fetch()) {
                for (int i = 0; i < n; ++i)
                    benchmark::DoNotOptimize(st->value(i));
                ++linhas;
            }
        }
        tx.commit();
        if (linhas != kLinhasRe)
            state.SkipWithError("wrong row count");
    }
}

void lerLinhas(const db::CachedView &v, qint64 &linhas)
{
    const int campos = v.fieldCount();
    for (int r = 0; r < v.recordCount(); ++r) {
        for (int f = 0; f < campos; ++f)
            benchmark::DoNotOptimize(v.value(r, f));
        ++linhas;
    }
}

void BM_re_tree_open_1000_items(benchmark::State &state)
{
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TDM dm(baseRe().temp.params(), clock);
    const VisoesRe &re = visoesRe(dm);
    db::CachedView &processo = *dm.cdsProcesso;
    db::CachedView &capa = *re.cdsProcesso_Capa;
    db::CachedView &adicao = *re.cdsProcesso_Capa_Adicao;
    db::CachedView &drawback = *re.cdsProcesso_Capa_Drawback;
    processo.setParam(QStringLiteral("NUM_CODIGO"), 1);
    for (auto _ : state) {
        state.PauseTiming(); // freeing the previous rows is not part of opening
        processo.close();
        state.ResumeTiming();
        processo.open();
        qint64 linhas = 0;
        lerLinhas(processo, linhas);
        lerLinhas(capa, linhas);
        lerLinhas(*re.cdsProcesso_Capa_Item, linhas);
        for (int r = 0; r < adicao.recordCount(); ++r) {
            adicao.setCurrentIndex(r);
            const int campos = adicao.fieldCount();
            for (int f = 0; f < campos; ++f)
                benchmark::DoNotOptimize(adicao.value(r, f));
            ++linhas;
            lerLinhas(*re.cdsProcesso_Fabricante, linhas);
            lerLinhas(*re.cdsProcesso_Capa_Adicao_DB, linhas);
            lerLinhas(*re.cdsProcesso_CCPTC, linhas);
        }
        for (int r = 0; r < drawback.recordCount(); ++r) {
            drawback.setCurrentIndex(r);
            const int campos = drawback.fieldCount();
            for (int f = 0; f < campos; ++f)
                benchmark::DoNotOptimize(drawback.value(r, f));
            ++linhas;
            lerLinhas(*re.cdsProcesso_Capa_Drawback_Nota, linhas);
        }
        if (linhas != kLinhasRe)
            state.SkipWithError("wrong row count");
    }
}

} // namespace

BENCHMARK(BM_re_tree_open_1000_items_raw)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_re_tree_open_1000_items)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
