// de_period_csv_10k: the DE period report over 10,000 processes with a DE
// registered in the period (two RE covers each, and 2,000 more processes
// whose DE is outside it), with the list "P.REFERENCIA;D.NUMERO_DDE;R.NUM_RE;
// F.ETD": the stored list, the statements and the file's bytes, against one
// join per table prepared once and written as the same lines (checked byte
// for byte), in one run on the embedded engine.
//
// The ratio line is printed here when the run ends, from the medians of the
// repetitions of both sides.

#include "de/core/RelatorioPeriodoDe.h"
#include "schema/Catalogo.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QHash>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vestra;

namespace {

constexpr int kProcessos = 10000;
constexpr int kForaDoPeriodo = 2000;
constexpr int kCapas = 2;
const QDate kInicio(2024, 3, 1);
const QDate kFim(2024, 3, 31);
const QString kLista = QStringLiteral("P.REFERENCIA;D.NUMERO_DDE;R.NUM_RE;F.ETD");

bool temFollowUp()
{
    return schema::buscarTabela(QStringLiteral("PROCESSO_FOLLOWUP")) != nullptr;
}

struct PeriodoDeDb {
    fixtures::TempDatabase temp;
    PeriodoDeDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        db::Statement processo(tx, QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (?, ?)"));
        db::Statement capa(tx, QStringLiteral("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE) "
                                              "values (?, ?, ?)"));
        db::Statement de(tx, QStringLiteral("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, NUMERO_DDE, "
                                            "DATA_DDE_REGISTRO) values (?, 1, ?, ?)"));
        for (int p = 1; p <= kProcessos + kForaDoPeriodo; ++p) {
            processo.bindAll({p, QStringLiteral("EXP%1/24").arg(p, 5, 10, QLatin1Char('0'))});
            processo.execute();
            for (int k = 1; k <= kCapas; ++k) {
                capa.bindAll({p, k, QStringLiteral("21%1").arg(p * 10 + k, 10, 10, QLatin1Char('0'))});
                capa.execute();
            }
            // Every sixth process outside the period until 2,000 are.
            const bool fora = p % 6 == 0 && p / 6 <= kForaDoPeriodo;
            de.bindAll({p, QStringLiteral("2%1").arg(p, 10, 10, QLatin1Char('0')),
                        fora ? QDate(2024, 4, 1 + p % 20) : kInicio.addDays(p % 31)});
            de.execute();
        }
        tx.commit();
        de::gravarModeloCsv(c, de::kModeloPeriodoDe, kLista);
    }
};

PeriodoDeDb &periodoDe()
{
    static PeriodoDeDb db;
    return db;
}

// The report as "CSV" makes it, without the save dialog.
QByteArray relatorioPrograma(db::Connection &c)
{
    const QList<de::ItemCsv> itens = de::lerListaColunas(*de::lerModeloCsv(c, de::kModeloPeriodoDe));
    return conteudoCsv(de::cabecalhoListaColunas(itens), de::linhasPeriodoDe(c, itens, kInicio, kFim));
}

// One join per table, prepared once; the covers' and follow-ups' fields
// gathered by process, each DE's line written from them.
struct Cru {
    std::unique_ptr<db::Statement> des, capas, followUps;

    explicit Cru(db::Connection &c)
    {
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        des = std::make_unique<db::Statement>(
            tx, QStringLiteral("select d.COD_PROCESSO, p.REFERENCIA, d.NUMERO_DDE from PROCESSO_DDE d join PROCESSO p "
                               "on p.COD_PROCESSO = d.COD_PROCESSO where d.DATA_DDE_REGISTRO >= ? and "
                               "d.DATA_DDE_REGISTRO <= ? order by d.COD_PROCESSO, d.COD_DDE"));
        capas = std::make_unique<db::Statement>(
            tx, QStringLiteral("select c.COD_PROCESSO, c.NUM_RE from PROCESSO_CAPA c join PROCESSO_DDE d on "
                               "d.COD_PROCESSO = c.COD_PROCESSO where d.DATA_DDE_REGISTRO >= ? and "
                               "d.DATA_DDE_REGISTRO <= ? order by c.COD_PROCESSO, c.COD_CAPA"));
        if (temFollowUp())
            followUps = std::make_unique<db::Statement>(
                tx, QStringLiteral("select f.COD_PROCESSO, f.ETD from PROCESSO_FOLLOWUP f join PROCESSO_DDE d on "
                                   "d.COD_PROCESSO = f.COD_PROCESSO where d.DATA_DDE_REGISTRO >= ? and "
                                   "d.DATA_DDE_REGISTRO <= ? order by f.COD_PROCESSO, f.COD_FOLLOWUP"));
        tx.commit();
    }

    static QHash<int, QString> campos(db::Transaction &tx, db::Statement &st)
    {
        QHash<int, QString> porProcesso;
        st.setTransaction(tx);
        st.bindAll({kInicio, kFim});
        st.execute();
        while (st.fetch()) {
            QString &texto = porProcesso[st.value(0).toInt()];
            texto += QLatin1Char(';');
            texto += campoCsv(st.value(1));
        }
        return porProcesso;
    }

    QByteArray relatorio(db::Connection &c)
    {
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        const QHash<int, QString> re = campos(tx, *capas);
        const QHash<int, QString> fu = followUps ? campos(tx, *followUps) : QHash<int, QString>();
        const QString vazio(QLatin1Char(';'));
        QStringList linhas;
        linhas.reserve(kProcessos);
        des->setTransaction(tx);
        des->bindAll({kInicio, kFim});
        des->execute();
        while (des->fetch()) {
            const int processo = des->value(0).toInt();
            QString linha = campoCsv(des->value(1));
            linha += QLatin1Char(';');
            linha += campoCsv(des->value(2));
            linha += re.value(processo, vazio);
            linha += fu.value(processo, vazio);
            linhas.append(std::move(linha));
        }
        tx.commit();
        return conteudoCsv(QStringLiteral("REFERENCIA;NUMERO_DDE;NUM_RE;ETD"), linhas);
    }
};

// Mean time per iteration of each repetition, for the ratio line.
std::vector<double> g_cru, g_programa;

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void imprimirRazao()
{
    if (g_cru.empty() || g_programa.empty()) {
        std::printf("de_period_csv_10k: not measured\n");
        return;
    }
    const double programa = mediana(g_programa), cru = mediana(g_cru);
    const double r = programa / cru;
    std::printf("de_period_csv_10k: %.2f (goal <= 2.0, %s)  median %.3f ms against %.3f ms\n", r,
                r <= 2.0 ? "met" : "MISSED", programa, cru);
}

// The ratio line once, when the run ends.
void imprimirAoFim()
{
    static const bool registrado = std::atexit(imprimirRazao) == 0;
    (void)registrado;
}

template <class F>
void medir(benchmark::State &state, std::vector<double> &tempos, F &&corpo)
{
    imprimirAoFim();
    const auto inicio = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    for (auto _ : state) {
        const QByteArray bytes = corpo();
        benchmark::DoNotOptimize(bytes.data());
        ++n;
    }
    if (n > 0)
        tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count()
                         / double(n));
}

void BM_de_period_csv_10k_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(periodoDe().temp.params());
    Cru cru(c);
    // Same bytes as the program's, or the ratio compares different work.
    const QByteArray programa = relatorioPrograma(c);
    if (programa.count("\r\n") != kProcessos + 1) {
        state.SkipWithError("wrong line count");
        return;
    }
    if (cru.relatorio(c) != programa) {
        state.SkipWithError("the raw path's file differs from the program's");
        return;
    }
    medir(state, g_cru, [&] { return cru.relatorio(c); });
}

void BM_de_period_csv_10k(benchmark::State &state)
{
    db::Connection c;
    c.open(periodoDe().temp.params());
    medir(state, g_programa, [&] { return relatorioPrograma(c); });
}

} // namespace

// Medians of repetitions: the machine is shared and noisy.
BENCHMARK(BM_de_period_csv_10k_raw)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
BENCHMARK(BM_de_period_csv_10k)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
