// due_window_open_1000_items: the DU-E window shown on a process whose DU-E
// has 1,000 items (built, shown, the process loaded by its reference, the
// first page painted and the grid of all items filled), against opening the
// same views for that reference without the window, in one run, with the
// same data module. Closing the window and the views is not timed.

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "bench/BaseDue.h"
#include "due/ui/TfrmDUE.h"
#include "platform/db/CachedView.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPixmap>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vestra;
using namespace vestra::due;

namespace {

// Opening a process asks nothing; any prompt spoils the figure.
class PromptsMudos : public Prompts {
public:
    int vistos = 0;
    Botao mensagem(Icone, const QString &, const QString &, Botoes, Botao padrao) override
    {
        ++vistos;
        return padrao;
    }
    std::optional<QString> entrada(const QString &, const QString &, const QString &, bool) override
    {
        ++vistos;
        return std::nullopt;
    }
    QString abrirArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString salvarArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString escolherPasta(const QString &, const QString &) override { return {}; }
    std::unique_ptr<Progresso> progresso(const QString &, int, int) override { return nullptr; }
};

const QString kReferencia = QStringLiteral("EXP-0001/26");

struct Estacao {
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    PromptsMudos prompts;
    QTemporaryDir pasta;
    TDM dm{baseDue().temp.params(), relogio};
    Shell shell{prompts, relogio, pasta.path() + QLatin1Char('/'), QString()};
    Estacao()
    {
        dm.abrirVisoesIniciais();
        shell.definirDM(&dm);
    }
};

void BM_due_window_open_1000_items_views(benchmark::State &state)
{
    Estacao e;
    db::CachedView &processo = *e.dm.cdsProcesso;
    for (auto _ : state) {
        state.PauseTiming();
        processo.close();
        processo.clearParams();
        state.ResumeTiming();
        processo.setParam(QStringLiteral("NUM_REFERENCIA"), kReferencia);
        processo.open();
        processo.setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), kReferencia));
        if (visoesDue(e.dm).cdsProcesso_DUE_Item->recordCount() != kItens)
            state.SkipWithError("wrong item count");
    }
}

void BM_due_window_open_1000_items(benchmark::State &state)
{
    Estacao e;
    for (auto _ : state) {
        auto janela = std::make_unique<TfrmDUE>(e.shell, e.dm);
        janela->resize(1220, 720);
        janela->show();
        if (!janela->carregarProcesso(kReferencia))
            state.SkipWithError("process not loaded");
        // The first page painted, as the user sees it.
        benchmark::DoNotOptimize(janela->grab());
        auto *todos = janela->findChild<QTableView *>(QStringLiteral("dbgTodos"));
        if (!todos || todos->model()->rowCount() != kItens)
            state.SkipWithError("item grid not filled");
        state.PauseTiming();
        janela.reset();
        e.dm.cdsProcesso->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (e.prompts.vistos > 0)
        state.SkipWithError("a prompt was shown while opening");
}

} // namespace

// Medians of repetitions: the machine is shared and noisy.
BENCHMARK(BM_due_window_open_1000_items_views)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_due_window_open_1000_items)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
