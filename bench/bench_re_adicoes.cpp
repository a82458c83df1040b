// re_additions_2000_items: "Gerar adição" with every apportionment answered
// Yes over a cover of 2,000 items (400 additions of five, each with a
// manufacturer and a drawback line), read and written through the data
// module's views; against writing the same computed rows (the old additions
// deleted, the items updated, the additions and their lines inserted) with
// statements prepared once, in one transaction. The cover's freight changes
// between runs (the user corrected it), so every item is written each time
// on both paths.

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompts.h"
#include "re/core/ComandoAdicoes.h"
#include "re/core/GeracaoAdicao.h"
#include "re/core/VisoesRe.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <memory>

using namespace vestra;
using namespace vestra::re;

namespace {

// Items in the seeded cover; with five per grouping tag they yield kItens / 5 = 400 additions,
// which both benchmarks check.
constexpr int kItens = 2000;

// The shared database, seeded once in one transaction: process 1, manufacturer code 7, which every
// item names, a cover whose totals are all apportioned ('Sim'), and kItens items.
struct AdicoesDb {
    fixtures::TempDatabase temp;
    AdicoesDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        auto executar = [&](const QString &sql) {
            db::Statement st(tx, sql);
            st.execute();
        };
        executar(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (1, 'EXP-0001/26')"));
        executar(QStringLiteral("INSERT INTO FABRICANTE (CODIGO_FABRICANTE, CODIGO, CNPJ, UF) VALUES (1, 7, "
                                "'44555666000110', 'MG')"));
        executar(QStringLiteral(
            "INSERT INTO PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, CONDICAO_VENDA_COD, EXP_CNPJ, PAGTOTAL_VALOR_TOTAL, "
            "PAGTOTAL_VALOR_FOB, PAGTOTAL_PESO_TOTAL, PAGTOTAL_PESO_OPCAO, PAGTOTAL_FRETE_TOTAL, PAGTOTAL_FRETE_OPCAO, "
            "PAGTOTAL_SEGURO_TOTAL, PAGTOTAL_SEGURO_OPCAO, PAGTOTAL_ACRESCIMO_TOTAL, PAGTOTAL_ACRESCIMO_OPCAO) VALUES "
            "(1, 1, 'FOB', '11222333000181', 2200000, 2100000, 50000, 'Sim', 60000, 'Sim', 40000, 'Sim', 100000, "
            "'Sim')"));
        // Prepared once and reused for every item, with six values bound per row.
        db::Statement item(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, NCM, SEPARA_ADICAO, PT_VALOR_CV, "
            "PT_VALOR_LE, PT_VALOR_COM_COBERTURA_CV, PT_VALOR_COM_COBERTURA_LE, ME_COMERCIALIZACAO, "
            "ME_COM_QUANTIDADE, ME_QUANTIDADE, PL_QUANTIDADE, FABRICANTE, DRAWBACK_ATO, DRAWBACK_ITEM, DESCRICAO) "
            "VALUES (1, 1, ?, '73181500', ?, ?, ?, ?, ?, 10, 10, 10, 10, 7, '20230001234', '001', 'Parafuso')"));
        for (int i = 1; i <= kItens; ++i) {
            // Five items per grouping tag: 400 additions.
            const int grupo = (i - 1) / 5;
            // Varies the values in a cycle of 13: i = 13 gives 1000, i = 14 gives 1001. The same
            // value goes to all four value columns.
            const double valor = 1000.0 + i % 13;
            item.bindAll({i, QStringLiteral("%1").arg(grupo, 2, 36, QLatin1Char('0')), valor, valor, valor, valor});
            item.execute();
        }
        tx.commit();
    }
};

// A function-local static, so seeding happens on first use and outside the timings.
AdicoesDb &base()
{
    static AdicoesDb db;
    return db;
}

// Answers every question with "Sim"; progress goes nowhere.
class SemPerguntas : public Prompts {
public:
    // Every question gets Sim, so every apportionment is confirmed.
    Botao mensagem(Icone, const QString &, const QString &, Botoes, Botao) override { return BotaoSim; }
    std::optional<QString> entrada(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString abrirArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString salvarArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString escolherPasta(const QString &, const QString &) override { return {}; }
    // A no-op progress that is never cancelled, so generation runs to the end.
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

// A tenth of the freight more or less: every item's share changes.
double freteDaVez(int k) { return 60000.0 + 6000.0 * k; }

// Selects and opens process 1 in the data module's process view.
void abrir(TDM &dm)
{
    dm.cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
    dm.cdsProcesso->open();
}

// An insert of the columns of `l` (in `colunas` order) plus the fixed ones.
QString insercao(const QString &tabela, const QStringList &fixas, const QStringList &colunas)
{
    // Fixed columns come first, then colunas, with one placeholder each. Callers must bind in that
    // order. Fixed {A, B} and columns {C} give "INSERT INTO T (A,B,C) VALUES (?,?,?)".
    const QStringList todas = fixas + colunas;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(tabela, todas.join(u','), QStringList(todas.size(), QStringLiteral("?")).join(u','));
}

QStringList colunasDe(const Linha &l, const QStringList &fora)
{
    // The row's keys minus the excluded ones, sorted so the column list and the bind loop over the
    // same list always agree.
    QStringList c = l.keys();
    for (const QString &f : fora)
        c.removeAll(f);
    c.sort();
    return c;
}

void BM_re_additions_2000_items_raw(benchmark::State &state)
{
    // The rows the command writes, computed once from the same input.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    // Computed before any timing. resultados[k] is generated with freight freteDaVez(k): k = 0
    // gives the seeded 60000, k = 1 gives 66000.
    ResultadoGeracao resultados[2];
    {
        TDM dm(base().temp.params(), clock);
        abrir(dm);
        SemPerguntas p;
        EntradaGeracao e = lerEntradaGeracao(dm);
        for (int k = 0; k < 2; ++k) {
            // Only the cover's freight differs between the two generations; the items and records
            // read from the views are reused.
            e.capa[QStringLiteral("PAGTOTAL_FRETE_TOTAL")] = freteDaVez(k);
            resultados[k] = gerarAdicoes(e.capa, e.itens, e.registros, p);
        }
    }
    const ResultadoGeracao &r = resultados[0];
    // Stops before preparing anything unless the generation produced kItens / 5 additions.
    if (r.adicoes.size() != kItens / 5) {
        state.SkipWithError("wrong addition count");
        return;
    }
    // The item columns the generation sets. This list orders both the UPDATE's SET clause and the
    // values bound to it.
    const QStringList colItem = {QStringLiteral("ADICAO"),        QStringLiteral("PL_QUANTIDADE"),
                                 QStringLiteral("ME_QUANTIDADE"), QStringLiteral("PT_VALOR_FRETE"),
                                 QStringLiteral("PT_VALOR_SEGURO"), QStringLiteral("PT_VALOR_ACRESCIMO"),
                                 QStringLiteral("PT_VALOR_LE"),   QStringLiteral("PT_VALOR_CV"),
                                 QStringLiteral("PT_VALOR_COM_COBERTURA_CV"), QStringLiteral("PT_VALOR_COM_COBERTURA_LE")};
    // Column lists come from the first addition's first manufacturer and drawback rows. This
    // relies on every row of a kind having the same keys, and on that first addition having at
    // least one of each.
    const QStringList colAdicao = colunasDe(r.adicoes[0].linha, {QStringLiteral("COD_ADICAO")});
    const QStringList colFab = colunasDe(r.adicoes[0].fabricantes[0], {});
    // COD_DRAWBACK is bound among the fixed key columns from each row, so it is left out of the
    // rest.
    const QStringList colDb = colunasDe(r.adicoes[0].drawbacks[0], {QStringLiteral("COD_DRAWBACK")});
    QStringList sets;
    for (const QString &c : colItem)
        sets << c + QStringLiteral(" = ?");

    // Statements are prepared in their own committed transaction, then rebound to each iteration's
    // transaction through setTransaction.
    db::Connection c;
    c.open(base().temp.params());
    std::unique_ptr<db::Statement> apagar, item, adicao, fabricante, drawback;
    {
        db::Transaction tx(c);
        apagar = std::make_unique<db::Statement>(
            tx, QStringLiteral("DELETE FROM PROCESSO_CAPA_ADICAO WHERE COD_PROCESSO = 1 AND COD_CAPA = 1"));
        item = std::make_unique<db::Statement>(
            tx, QStringLiteral("UPDATE PROCESSO_CAPA_ITEM SET %1 WHERE COD_PROCESSO = ? AND COD_CAPA = ? AND COD_ITEM = ?")
                    .arg(sets.join(u',')));
        adicao = std::make_unique<db::Statement>(
            tx, insercao(QStringLiteral("PROCESSO_CAPA_ADICAO"),
                         {QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_CAPA"), QStringLiteral("COD_ADICAO")}, colAdicao));
        fabricante = std::make_unique<db::Statement>(
            tx, insercao(QStringLiteral("PROCESSO_FABRICANTE"),
                         {QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_CAPA"), QStringLiteral("COD_ADICAO"),
                          QStringLiteral("COD_FABRICANTE")},
                         colFab));
        drawback = std::make_unique<db::Statement>(
            tx, insercao(QStringLiteral("PROCESSO_CAPA_ADICAO_DRAWBACK"),
                         {QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_CAPA"), QStringLiteral("COD_ADICAO"),
                          QStringLiteral("COD_DRAWBACK")},
                         colDb));
        tx.commit();
    }
    int vez = 0;
    for (auto _ : state) {
        // ++vez % 2 picks resultados[1] (freight 66000) first, then alternates, so every run
        // writes item shares that differ from the ones stored.
        const ResultadoGeracao &r = resultados[++vez % 2];
        db::Transaction tx(c);
        for (db::Statement *s : {apagar.get(), item.get(), adicao.get(), fabricante.get(), drawback.get()})
            s->setTransaction(tx);
        // All additions of cover 1 are deleted before the inserts, so the same COD_ADICAO numbers
        // can be inserted again.
        apagar->execute();
        // Manufacturer rows are numbered 1, 2, … over all additions of one run.
        int chaveFabricante = 0;
        for (const AdicaoGerada &a : r.adicoes) {
            const int numero = a.linha.value(QStringLiteral("COD_ADICAO")).toInt();
            // The fixed keys 1, 1 and the addition number lead, matching the fixed column order
            // given to insercao.
            QVariantList v{1, 1, numero};
            for (const QString &col : colAdicao)
                v << a.linha.value(col);
            adicao->bindAll(v);
            adicao->execute();
            for (const Linha &f : a.fabricantes) {
                QVariantList w{1, 1, numero, ++chaveFabricante};
                for (const QString &col : colFab)
                    w << f.value(col);
                fabricante->bindAll(w);
                fabricante->execute();
            }
            for (const Linha &d : a.drawbacks) {
                QVariantList w{1, 1, numero, d.value(QStringLiteral("COD_DRAWBACK"))};
                for (const QString &col : colDb)
                    w << d.value(col);
                drawback->bindAll(w);
                drawback->execute();
            }
        }
        for (const Linha &l : r.itens) {
            QVariantList v;
            for (const QString &col : colItem)
                v << l.value(col);
            // The three keys are bound last, because the WHERE placeholders follow the SET ones.
            v << 1 << 1 << l.value(QStringLiteral("COD_ITEM"));
            item->bindAll(v);
            item->execute();
        }
        tx.commit();
    }
    // Counts items rather than runs, so the rate reads as items per second.
    state.SetItemsProcessed(state.iterations() * kItens);
}

// Opens the data module once. Each untimed setup edits and posts the cover's freight, and only
// gerarAdicao is timed.
void BM_re_additions_2000_items(benchmark::State &state)
{
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TDM dm(base().temp.params(), clock);
    abrir(dm);
    SemPerguntas prompts;
    int vez = 0;
    for (auto _ : state) {
        state.PauseTiming(); // the freight the user corrected
        db::CachedView &capa = *visoesRe(dm).cdsProcesso_Capa;
        capa.edit();
        // The first run sets 66000 against the seeded 60000, and later runs alternate, so every
        // item's share changes.
        capa.setValue(QStringLiteral("PAGTOTAL_FRETE_TOTAL"), freteDaVez(++vez % 2));
        capa.post();
        state.ResumeTiming();
        // A run fails when gerarAdicao returns false, when the process view still holds unsaved
        // changes, or when the addition count is not 400.
        if (!gerarAdicao(dm, prompts) || dm.cdsProcesso->hasPendingChanges()
            || visoesRe(dm).cdsProcesso_Capa_Adicao->recordCount() != kItens / 5)
            state.SkipWithError("the additions were not written");
    }
    state.SetItemsProcessed(state.iterations() * kItens);
}

} // namespace

// Five repetitions of at least one second each, in milliseconds.
BENCHMARK(BM_re_additions_2000_items_raw)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_re_additions_2000_items)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
