// The reference data a new database receives at first start, against a raw
// load of as many NCM rows through Qt's own Firebird driver, each on a fresh
// database in one transaction.
//
// reference_data_load: the whole load (files read, NCM texts built, every
// table written) against the raw insert of the 10,515 NCM rows alone.

#include "schema/DadosReferencia.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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
    int rodada = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto base = std::make_unique<fixtures::TempDatabase>();
        const QString nome = QStringLiteral("bruta%1").arg(++rodada);
        {
            QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
            qdb.setDatabaseName(base->params().database);
            qdb.setUserName(base->params().user);
            qdb.setPassword(base->params().password);
            if (!qdb.open()) {
                state.SkipWithError(qdb.lastError().text().toUtf8().constData());
                break;
            }
            state.ResumeTiming();
            qdb.transaction();
            QSqlQuery q(qdb);
            q.prepare(QStringLiteral("INSERT INTO TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO, UNIDADE_MEDIDA) "
                                     "VALUES (?, ?, ?, ?, ?)"));
            for (int i = 1; i <= kNcm; ++i) {
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("%1").arg(1010000 + i, 8, 10, QLatin1Char('0')));
                q.addBindValue(QString());
                q.addBindValue(QStringLiteral("Bovinos domésticos - Outros - Para reprodução - Outros"));
                q.addBindValue(11);
                if (!q.exec()) {
                    state.SkipWithError(q.lastError().text().toUtf8().constData());
                    break;
                }
            }
            qdb.commit();
            state.PauseTiming();
            qdb.close();
        }
        QSqlDatabase::removeDatabase(nome);
        base.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_CargaNcmBruta)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_CargaReferencia)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
