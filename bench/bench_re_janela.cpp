// re_window_open_1000_items: the RE window shown on a process whose cover
// has 1,000 items in 200 additions, each addition with a manufacturer and a
// drawback line (built, shown, the process loaded by its reference, the
// "Capa" page painted, then the "Itens" page shown with its grid filled),
// against opening the same views for that reference without the window, in
// one run, with the same data module. Closing is not timed.

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompts.h"
#include "re/core/VisoesRe.h"
#include "re/ui/TfrmRegistroExportacao.h"
#include "testing/TempDatabase.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vestra;

namespace {

// Each item i is put in addition (i - 1) / 5 + 1, so these counts give five items per addition,
// matching QTDE_ITEM 5 below: item 6 goes to addition 2 and item 1000 to addition 200.
constexpr int kItensRe = 1000;
constexpr int kAdicoesRe = 200;
// Must equal the REFERENCIA inserted into PROCESSO below, since both benchmarks load the process
// by this value.
const QString kReferenciaRe = QStringLiteral("EXP-0007/26");

// The process on a temporary database, made once per run.
struct BaseRe {
    // Temporary database holding the rows; the data module of every EstacaoRe connects to it
    // through params().
    fixtures::TempDatabase temp;
    // Writes every row in one transaction committed at the end: the process, its cover, 200
    // additions with one manufacturer and one drawback line each, then 1,000 items.
    BaseRe()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        // Prepares, binds and runs a one-off statement; the default empty list serves the inserts
        // that take no parameters.
        auto executar = [&](const QString &sql, const QVariantList &valores = {}) {
            db::Statement st(tx, sql);
            st.bindAll(valores);
            st.execute();
        };
        executar(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA, DATA) VALUES (7, 'EXP-0007/26', "
                                "DATE '2026-12-13')"));
        executar(QStringLiteral(
            "INSERT INTO PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, REFERENCIA, DATA, EXP_EXPORTADOR, EXP_CNPJ, "
            "ENQ_ENQUADRAMENTO_1, PAIS_COD, PAIS_DESC, CONDICAO_VENDA_COD, PAGTOTAL_COM_COB_CAMBIAL, "
            "PAGTOTAL_VALOR_TOTAL, PAGTOTAL_FRETE_OPCAO, PAGTOTAL_FRETE_TOTAL, ALTERACAO) VALUES (7, 1, "
            "'EXP-0007-001', DATE '2026-12-13', 'Exportadora de Café Ltda', '11222333000181', '80000', '249', "
            "'Estados Unidos', 'FOB', 1500000, 1500000, 'Sim', 4000, '20261213094105')"));
        // The three per-addition statements are prepared once and rebound on each pass of the loop
        // below.
        db::Statement adicao(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, QTDE_ITEM, NCM, NCM_DESCRICAO, "
            "PT_VALOR_CV, PT_VALOR_LE, EXP_EXPORTADOR, EXP_CNPJ, PAIS_COD, OBS_EXP) VALUES (7, 1, ?, 5, '09011110', "
            "'Café não torrado', ?, ?, 'Exportadora de Café Ltda', '11222333000181', '249', ?)"));
        db::Statement fabricante(tx, QStringLiteral(
            "INSERT INTO PROCESSO_FABRICANTE (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_FABRICANTE, CNPJ, UF, PESO, "
            "QTDE, VALOR, OBS) VALUES (7, 1, ?, ?, '11222333000181', 'MG', 300, 300, ?, 'Fazenda Boa Vista')"));
        db::Statement drawback(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ADICAO_DRAWBACK (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_DRAWBACK, CNPJ, NCM, "
            "VALOR_RE_COM_COBERTURA, QUANTIDADE, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO) VALUES (7, 1, ?, 1, "
            "'11222333000181', 9011110, ?, 300, '20260001234', '001')"));
        for (int a = 1; a <= kAdicoesRe; ++a) {
            // Addition a gets value 7500 + a and 20 less for PT_VALOR_LE, so addition 1 has 7501
            // and 7481.
            const double valor = 7500.0 + a;
            adicao.bindAll({a, valor, valor - 20, QStringLiteral("Sacas de 60 kg, adição %1").arg(a)});
            adicao.execute();
            // The manufacturer code equals the addition number and its value equals the addition's
            // value; the drawback line gets the same value.
            fabricante.bindAll({a, a, valor});
            fabricante.execute();
            drawback.bindAll({a, valor});
            drawback.execute();
        }
        db::Statement item(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, REFERENCIA, DESCRICAO, NCM, "
            "NCM_DESTAQUE, NCM_DESCRICAO, NCM_UNIDADE_MEDIDA, PT_VALOR_CV, PT_VALOR_LE, PT_VALOR_COM_COBERTURA_CV, "
            "ME_COMERCIALIZACAO, ME_COM_QUANTIDADE, ME_QUANTIDADE, PL_QUANTIDADE, SEPARA_ADICAO, CHAVE_NFE) VALUES "
            "(7, 1, ?, ?, ?, ?, '09011110', '00', 'Café não torrado, não descafeinado, em grão', 10, ?, ?, ?, 11, "
            "?, ?, ?, ?, '35261212345678000195550010000123451000123456')"));
        // Items are numbered 1 to 1000 through one statement prepared once.
        for (int i = 1; i <= kItensRe; ++i) {
            const double valor = 1500.0 + i;
            // For item 12: addition 11 / 5 + 1 = 3, reference CAFE-0012 (padded to four digits),
            // values 1512 and 1508, and SEPARA_ADICAO "2"; that last text wraps at 100, so items
            // 501 to 505 get "0" again.
            item.bindAll({i, (i - 1) / 5 + 1, QStringLiteral("CAFE-%1").arg(i, 4, 10, QLatin1Char('0')),
                          QStringLiteral("Café cru em grão, arábica, tipo 2, peneira 17/18, safra 2026, sacas de "
                                         "60 kg - lote %1")
                              .arg(i),
                          valor, valor - 4, valor, 5.0, 300.0, 300.0, QString::number(((i - 1) / 5) % 100)});
            item.execute();
        }
        tx.commit();
    }
};

// Static local: the database is built on the first call and shared by both benchmarks for the rest
// of the run.
BaseRe &baseRe()
{
    static BaseRe base;
    return base;
}

// Answers every prompt without a user: messages return the given default button, inputs return
// nothing, file and folder choices are empty and no progress object is made. vistos counts
// messages and inputs so the window benchmark can fail if opening asked anything.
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

// Members are initialized in declaration order, so the clock, prompts and folder exist before dm
// and shell take them; dm's initializer is what first builds the shared database.
struct EstacaoRe {
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    PromptsMudos prompts;
    QTemporaryDir pasta;
    TDM dm{baseRe().temp.params(), relogio};
    // The folder path is passed with a trailing slash.
    Shell shell{prompts, relogio, pasta.path() + QLatin1Char('/'), QString()};
    EstacaoRe()
    {
        // The initial views are opened before the shell is handed the data module.
        dm.abrirVisoesIniciais();
        shell.definirDM(&dm);
    }
};

// Timed part: setting the reference parameter and filter, opening cdsProcesso and the count check;
// closing and clearing parameters run with the timer paused so each iteration opens from a closed
// view.
void BM_re_window_open_1000_items_views(benchmark::State &state)
{
    EstacaoRe e;
    db::CachedView &processo = *e.dm.cdsProcesso;
    for (auto _ : state) {
        state.PauseTiming();
        processo.close();
        processo.clearParams();
        state.ResumeTiming();
        processo.setParam(QStringLiteral("NUM_REFERENCIA"), kReferenciaRe);
        processo.setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), kReferenciaRe));
        processo.open();
        // Passes only if opening the process view leaves the item view with 1,000 rows and the
        // addition view with 200.
        if (visoesRe(e.dm).cdsProcesso_Capa_Item->recordCount() != kItensRe
            || visoesRe(e.dm).cdsProcesso_Capa_Adicao->recordCount() != kAdicoesRe)
            state.SkipWithError("wrong item or addition count");
    }
}

void BM_re_window_open_1000_items(benchmark::State &state)
{
    EstacaoRe e;
    for (auto _ : state) {
        // The window is built inside the timed region, once per iteration.
        auto janela = std::make_unique<re::TfrmRegistroExportacao>(e.shell, e.dm);
        // Fixed size so every iteration lays out and paints the same area.
        janela->resize(1280, 740);
        janela->show();
        if (!janela->carregarProcesso(kReferenciaRe))
            state.SkipWithError("process not loaded");
        // The first page painted, as the user sees it; then the items.
        benchmark::DoNotOptimize(janela->grab());
        auto *paginas = janela->findChild<QTabWidget *>(QStringLiteral("pgcRE"));
        // Index 1 is the second page of pgcRE; its grid grdItens is checked next.
        paginas->setCurrentIndex(1);
        auto *itens = janela->findChild<QTableView *>(QStringLiteral("grdItens"));
        if (!itens || itens->model()->rowCount() != kItensRe)
            state.SkipWithError("item grid not filled");
        // Untimed teardown: destroying the window, closing cdsProcesso so the next load starts
        // over, and handling events left queued so they are not counted in the next iteration.
        state.PauseTiming();
        janela.reset();
        e.dm.cdsProcesso->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // Checked once after all iterations: a single prompt in any iteration marks the whole run as
    // failed.
    if (e.prompts.vistos > 0)
        state.SkipWithError("a prompt was shown while opening");
}

} // namespace

// Medians of repetitions: the machine is shared and noisy.
BENCHMARK(BM_re_window_open_1000_items_views)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
// Same settings as the views benchmark, so the two medians compare directly.
BENCHMARK(BM_re_window_open_1000_items)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
