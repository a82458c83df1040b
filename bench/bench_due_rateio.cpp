// due_apportion_1000_items: one freight apportionment by net weight over the
// 1,000 selected items of a DU-E, written back (share and sale-condition
// value of every item, in one transaction), through the data module's views;
// against computing the same shares over the same values held in memory and
// updating the rows with one update prepared once, in one transaction.

#include "app/core/TDM.h"
#include "due/core/RateioDue.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vestra;
using namespace vestra::due;

namespace {

// Every item of the DU-E is selected, so each apportionment touches all 1,000 rows.
constexpr int kItens = 1000;

// One process and one DU-E with TOTAL_FRETE 100, plus 1,000 items. VALOR_LE and VALOR_CV are 1000
// + i, the net weight is 60 + i % 7 (60 to 66), and VALOR_REAL is the value × 5.3.
struct RateioDb {
    fixtures::TempDatabase temp;
    RateioDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        auto executar = [&](const QString &sql) {
            db::Statement st(tx, sql);
            st.execute();
        };
        executar(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (1, 'EXP-0001/26')"));
        executar(QStringLiteral("INSERT INTO PROCESSO_DUE (COD_PROCESSO, COD_DUE, TOTAL_FRETE, CRIACAO, ALTERACAO) "
                                "VALUES (1, 1, 100, '20261213094105', '20261213094105')"));
        db::Statement item(tx, QStringLiteral(
            "INSERT INTO PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, VALOR_LE, VALOR_CV, "
            "PESO_LIQUIDO, VALOR_REAL, NFE_NCM, CRIACAO, ALTERACAO) VALUES (1, 1, ?, ?, ?, ?, ?, '09011110', "
            "'20261213094105', '20261213094105')"));
        for (int i = 1; i <= kItens; ++i) {
            const double valor = 1000.0 + i;
            item.bindAll({i, valor, valor, 60.0 + i % 7, valor * 5.3});
            item.execute();
        }
        tx.commit();
    }
};

// Function-local static: both apportionment benchmarks share this database.
RateioDb &base()
{
    static RateioDb db;
    return db;
}

// Answers every question with "Sim"; progress goes nowhere.
class SemPerguntas : public Prompts {
public:
    // Every question gets BotaoSim, so any confirmation inside ratear goes ahead.
    Botao mensagem(Icone, const QString &, const QString &, Botoes, Botao) override { return BotaoSim; }
    std::optional<QString> entrada(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString abrirArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString salvarArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString escolherPasta(const QString &, const QString &) override { return {}; }
    std::unique_ptr<Progresso> progresso(const QString &, int, int) override { return std::make_unique<Nenhum>(); }

private:
    struct Nenhum : Progresso {
        void definirMaximo(int) override {}
        void definirTexto(const QString &) override {}
        void avancar() override {}
        bool cancelado() const override { return false; }
        void fechar() override {}
    };
};

// Odd iterations give 101 and even ones give 100, so every run changes the total and writes new
// shares.
double totalDaVez(int vez) { return 100.0 + vez % 2; }

void BM_due_apportion_1000_items_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(base().temp.params());
    struct Linha {
        int codigo;
        double peso, cv;
    };
    // The items are read once. Each iteration then adds its shares to the in-memory cv values, so
    // they grow from run to run, as the stored rows do.
    std::vector<Linha> linhas;
    std::unique_ptr<db::Statement> update;
    {
        db::Transaction tx(c);
        db::Statement ler(tx, QStringLiteral("SELECT COD_DUE_ITEM, PESO_LIQUIDO, VALOR_CV FROM PROCESSO_DUE_ITEM WHERE "
                                             "COD_PROCESSO = 1 AND COD_PROCESSO_DUE = 1 ORDER BY COD_DUE_ITEM"));
        ler.execute();
        while (ler.fetch())
            linhas.push_back({ler.value(0).toInt(), ler.value(1).toDouble(), ler.value(2).toDouble()});
        update = std::make_unique<db::Statement>(
            tx, QStringLiteral("UPDATE PROCESSO_DUE_ITEM SET VALOR_FRETE = ?, VALOR_CV = ?, ALTERACAO = ? WHERE "
                               "COD_PROCESSO = 1 AND COD_PROCESSO_DUE = 1 AND COD_DUE_ITEM = ?"));
        tx.commit();
    }
    int vez = 0;
    for (auto _ : state) {
        const double total = totalDaVez(++vez);
        double soma = 0;
        // The running sum is rounded with io::R2 after every addition. For these weights the sum
        // is 60 × 1000 + 3003 = 63003.
        for (const Linha &l : linhas)
            soma = io::R2(soma + l.peso);
        // On the first run the total is 101, so fator = 101 / 63003 ≈ 0.001603. An item weighing
        // 61 then gets 0.0978 before io::R2.
        const double fator = total / soma;
        // The ALTERACAO stamp changes with vez; vez = 1 gives the suffix 100001.
        const QString carimbo = QStringLiteral("20261213%1").arg(100000 + vez % 100000);
        db::Transaction tx(c);
        update->setTransaction(tx);
        for (Linha &l : linhas) {
            const double parte = io::R2(l.peso * fator);
            l.cv = io::R2(l.cv + parte);
            update->bindAll({parte, l.cv, carimbo, l.codigo});
            update->execute();
            // Each update must hit exactly one item row.
            if (update->rowsAffected() != 1)
                state.SkipWithError("row not found");
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kItens);
}

void BM_due_apportion_1000_items(benchmark::State &state)
{
    // The clock is advanced one second per iteration, so every write carries a new time.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TDM dm(base().temp.params(), clock);
    SemPerguntas prompts;
    ContextoItensDue ctx{dm, prompts, {}};
    dm.cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
    dm.cdsProcesso->open();
    // Taken after process 1 is open, so the selection covers that DU-E's item view.
    const SelecaoItens todos = selecionarTodos(*visoesDue(dm).cdsProcesso_DUE_Item);
    if (todos.size() != kItens) {
        state.SkipWithError("wrong item count");
        return;
    }
    // The freight apportionment chosen by its three labels: normal kind, by net weight.
    const Rateio &frete = rateio({QStringLiteral("Frete"), QStringLiteral("Normal"), QString::fromUtf8("Por Peso Líquido (KG)")});
    int vez = 0;
    for (auto _ : state) {
        state.PauseTiming(); // the header total the user typed
        clock.set(clock.now().addSecs(1));
        db::CachedView &due = *visoesDue(dm).cdsProcesso_DUE;
        due.edit();
        due.setValue(QStringLiteral("TOTAL_FRETE"), totalDaVez(++vez));
        due.post();
        state.ResumeTiming();
        // Fails when ratear reports failure or leaves changes pending in the process view, because
        // then the shares were not written.
        if (!ratear(ctx, frete, todos) || dm.cdsProcesso->hasPendingChanges())
            state.SkipWithError("the apportionment was not written");
    }
    state.SetItemsProcessed(state.iterations() * kItens);
}

} // namespace

// Both apportionment benchmarks run for at least one second per repetition, with five repetitions
// each.
BENCHMARK(BM_due_apportion_1000_items_raw)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_due_apportion_1000_items)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
