// The start-up views on a database whose change log has grown, against the
// same on a new database, in one run.
//
// start_views_1m_log: building the data module (connection and every view it
// opens at start) on a database holding 1,000,000 change-log rows, one column
// before and after each, against the same on a new database. The peak
// resident memory of each is kept as counters (Memory.h).

#include "app/core/TDM.h"
#include "bench/Memory.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace vestra;

namespace {

constexpr int kLinhasLog = 1000000;

// One block in one transaction: a million rows of each log table in well
// under a minute, where a round trip per row would take many.
struct BaseComLog {
    fixtures::TempDatabase temp;
    BaseComLog()
    {
        db::Connection c;
        c.open(temp.params());
        c.executeDirect(QStringLiteral(
                            "execute block (n integer = ?) as "
                            "declare i integer = 0; declare carimbo varchar(14); begin "
                            "while (i < n) do begin i = i + 1; "
                            // a change every ~90 s over three years, oldest first
                            "carimbo = replace(replace(replace(substring(cast(dateadd(second, i * 90, "
                            "timestamp '2024-01-02 08:00:00') as varchar(24)) from 1 for 19), '-', ''), ' ', ''), "
                            "':', ''); "
                            "insert into LOG (COD_LOG, TABELA, USUARIO, CRIACAO, ALTERACAO) "
                            "values (:i, 'CLIENTES', 'operador', :carimbo, :carimbo); "
                            "insert into LOG_PRE (LOG, COD_LOG_PRE, CAMPO, VALOR) "
                            "values (:i, 1, 'NOME_RES', 'Cliente ' || :i); "
                            "insert into LOG_POS (LOG, COD_LOG_POS, CAMPO, VALOR) "
                            "values (:i, 1, 'NOME_RES', 'Cliente ' || (:i + 1)); "
                            "end end"),
                        {kLinhasLog});
        c.executeDirect(QStringLiteral("alter sequence SEQ_LOG restart with %1").arg(kLinhasLog));
    }
};

BaseComLog &baseComLog()
{
    static BaseComLog b;
    return b;
}

fixtures::TempDatabase &baseNova()
{
    static fixtures::TempDatabase b;
    return b;
}

void visoesIniciais(benchmark::State &state, const db::ConnectionParams &params)
{
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    double pico = 0;
    double antes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::releaseFreeMemory();
        antes = bench::residentMb();
        bench::resetPeak();
        state.ResumeTiming();
        {
            TDM dm(params, relogio);
            dm.abrirVisoesIniciais();
            state.PauseTiming(); // closing is not part of the start
            pico = bench::peakMb();
        }
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = pico;
    state.counters["growth_MB"] = pico - antes;
}

void BM_VisoesIniciaisBancoNovo(benchmark::State &state)
{
    visoesIniciais(state, baseNova().params());
}

void BM_VisoesIniciaisLog1M(benchmark::State &state)
{
    {
        db::Connection c;
        c.open(baseComLog().temp.params());
        if (c.queryValue(QStringLiteral("select count(*) from LOG")).toInt() != kLinhasLog) {
            state.SkipWithError("wrong log row count");
            return;
        }
    }
    visoesIniciais(state, baseComLog().temp.params());
}

} // namespace

// The log database is made before its first run, outside the timings.
BENCHMARK(BM_VisoesIniciaisLog1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_VisoesIniciaisBancoNovo)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
