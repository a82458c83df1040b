// The reference data a new database receives at first start, against a raw
// load of as many NCM rows through our own statement layer (one insert
// prepared once and reused), each on a fresh database in one transaction.
//
// reference_data_load: the whole load (files read, NCM texts built, every
// table written) against the raw insert of the 10,515 NCM rows alone.

#include "schema/DadosReferencia.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace vestra;

namespace {

constexpr int kNcm = 10515;

void BM_CargaReferencia(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto base = std::make_unique<fixtures::TempDatabase>();
        db::Connection c;
        c.open(base->params());
        state.ResumeTiming();
        const QMap<QString, int> linhas = schema::carregarDadosReferencia(c);
        state.PauseTiming();
        if (linhas.value(QStringLiteral("TB_NCM")) != kNcm)
            state.SkipWithError("wrong NCM row count");
        c.close();
        base.reset();
        state.ResumeTiming();
    }
}

void BM_CargaNcmBruta(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto base = std::make_unique<fixtures::TempDatabase>();
        {
            db::Connection c;
            c.open(base->params());
            state.ResumeTiming();
            db::Transaction tx(c);
            db::Statement st(tx, QStringLiteral("INSERT INTO TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO, "
                                                "UNIDADE_MEDIDA) VALUES (?, ?, ?, ?, ?)"));
            for (int i = 1; i <= kNcm; ++i) {
                st.bindAll({i, QStringLiteral("%1").arg(1010000 + i, 8, 10, QLatin1Char('0')), QString(),
                            QStringLiteral("Bovinos domésticos - Outros - Para reprodução - Outros"), 11});
                st.execute();
            }
            tx.commit();
            state.PauseTiming();
        }
        base.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_CargaNcmBruta)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_CargaReferencia)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
