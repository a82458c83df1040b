// The DU-E tree through the data module's views, against our own statement
// layer reading and writing the same rows, in one run, on the embedded engine.
//
// due_open_1000_items: open a process whose DU-E has 1,000 items, each with
// five sub-record rows (a referenced invoice, a drawback, an LPCO, an export
// document, an attribute), and visit every item reading every value of the
// item and of its sub-records; against one prepared select per table of the
// tree for the process, fetched forward-only decoding every value.
// due_post_item_of_1000: change one item of that DU-E and post it (stamp,
// commission, the write-back through the parents), against a prepared update
// of the same columns of that row and its commit.

#include "app/core/TDM.h"
#include "bench/BaseDue.h"
#include "due/core/VisoesDue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vestra;

namespace {

// Every table of the tree, each read once for the whole process.
const char *const kSelectsBrutos[] = {
    "select * from PROCESSO where COD_PROCESSO = ?",
    "select * from PROCESSO_DUE where COD_PROCESSO = ? order by COD_PROCESSO, COD_DUE",
    "select * from PROCESSO_DUE_ITEM where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM",
    "select * from PROCESSO_DUE_CAPA_ITEM where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, "
    "COD_DUE_CAPA_ITEM",
    "select * from PROCESSO_DUE_ACOMPANHAMENTO where PROCESSO = ? order by PROCESSO, DUE, COD_ACOMPANHAMENTO",
    "select * from PROCESSO_DUE_ITEM_NF_REF where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, "
    "COD_PROCESSO_DUE_ITEM, COD_DUE_ITEM_NF_REF",
    "select * from PROCESSO_DUE_ITEM_NF_COMPL where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, "
    "COD_PROCESSO_DUE_ITEM, COD_DUE_ITEM_NF_COMPL",
    "select * from PROCESSO_DUE_ITEM_DRAWBACK where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, "
    "COD_PROCESSO_DUE_ITEM, COD_DRAWBACK",
    "select * from PROCESSO_DUE_ITEM_LPCO where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, "
    "COD_PROCESSO_DUE_ITEM, COD_LPCO",
    "select * from PROCESSO_DUE_ITEM_DOC_IMP where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, "
    "COD_PROCESSO_DUE_ITEM, COD_DOC_IMP",
    "select * from PROCESSO_DUE_ITEM_DOC_EXP where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, "
    "COD_PROCESSO_DUE_ITEM, COD_DOC_EXP",
    "select * from PROCESSO_DUE_ITEM_EXP_TEMP where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, "
    "COD_PROCESSO_DUE_ITEM, COD_EXP_TEMP",
    "select * from PROCESSO_DUE_ITEM_ATRIBUTO where COD_PROCESSO = ? order by COD_PROCESSO, COD_PROCESSO_DUE, "
    "COD_PROCESSO_DUE_ITEM, COD_ITEM_ATRIBUTO",
};
constexpr qint64 kLinhasBrutas = 1 + 1 + kItens + 5 * kItens;

void BM_due_open_1000_items_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(baseDue().temp.params());
    std::vector<std::unique_ptr<db::Statement>> selects;
    {
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        for (const char *sql : kSelectsBrutos)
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
        if (linhas != kLinhasBrutas)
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

void BM_due_open_1000_items(benchmark::State &state)
{
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TDM dm(baseDue().temp.params(), clock);
    db::CachedView &processo = *dm.cdsProcesso;
    db::CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    const db::CachedView *const subRegistros[] = {
        visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref,  visoesDue(dm).cdsProcesso_DUE_Item_NF_Compl, visoesDue(dm).cdsProcesso_DUE_Item_Drawback,
        visoesDue(dm).cdsProcesso_DUE_Item_LPCO,    visoesDue(dm).cdsProcesso_DUE_Item_Doc_Imp,  visoesDue(dm).cdsProcesso_DUE_Item_Doc_Exp,
        visoesDue(dm).cdsProcesso_DUE_Item_Exp_Temp, visoesDue(dm).cdsProcesso_DUE_Item_Atributo,
    };
    processo.setParam(QStringLiteral("NUM_CODIGO"), 1);
    for (auto _ : state) {
        state.PauseTiming(); // freeing the previous rows is not part of opening
        processo.close();
        state.ResumeTiming();
        processo.open();
        qint64 linhas = 0;
        lerLinhas(processo, linhas);
        lerLinhas(*visoesDue(dm).cdsProcesso_DUE, linhas);
        for (int r = 0; r < item.recordCount(); ++r) {
            item.setCurrentIndex(r);
            const int campos = item.fieldCount();
            for (int f = 0; f < campos; ++f)
                benchmark::DoNotOptimize(item.value(r, f));
            ++linhas;
            for (const db::CachedView *v : subRegistros)
                lerLinhas(*v, linhas);
        }
        if (linhas != kLinhasBrutas)
            state.SkipWithError("wrong row count");
    }
}

void BM_due_post_item_of_1000_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(baseDue().temp.params());
    std::unique_ptr<db::Statement> update;
    {
        db::Transaction tx(c);
        update = std::make_unique<db::Statement>(
            tx, QStringLiteral("UPDATE PROCESSO_DUE_ITEM SET VALOR_LE = ?, COMISSAO_AGENTE_VALOR = ?, ALTERACAO = ? "
                               "WHERE COD_PROCESSO = 1 AND COD_PROCESSO_DUE = 1 AND COD_DUE_ITEM = 500"));
        tx.commit();
    }
    int vez = 0;
    for (auto _ : state) {
        const double valor = 1500.0 + (++vez % 2);
        db::Transaction tx(c);
        update->setTransaction(tx);
        update->bindAll({valor, valor * 0.05, QStringLiteral("20261213%1").arg(100000 + vez % 100000)});
        update->execute();
        tx.commit();
        if (update->rowsAffected() != 1)
            state.SkipWithError("row not found");
    }
}

void BM_due_post_item_of_1000(benchmark::State &state)
{
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TDM dm(baseDue().temp.params(), clock);
    dm.cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
    dm.cdsProcesso->open();
    db::CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    if (!item.locate(QStringLiteral("COD_DUE_ITEM"), 500)) {
        state.SkipWithError("item 500 not found");
        return;
    }
    int vez = 0;
    for (auto _ : state) {
        clock.set(clock.now().addSecs(1));
        item.edit();
        item.setValue(QStringLiteral("VALOR_LE"), 1500.0 + (++vez % 2));
        item.post();
        if (dm.cdsProcesso->hasPendingChanges())
            state.SkipWithError("the post was not written");
    }
}

} // namespace

// Medians of repetitions: the machine is shared and noisy.
BENCHMARK(BM_due_open_1000_items_raw)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_due_open_1000_items)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_due_post_item_of_1000_raw)->Unit(benchmark::kMicrosecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_due_post_item_of_1000)->Unit(benchmark::kMicrosecond)->MinTime(1)->Repetitions(5);
