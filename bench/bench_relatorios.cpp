// report_due_check_1000_items_pdf: the DU-E check report of a 1,000-item
// DU-E written to PDF in memory (the shipped definition, its sources read
// from the data module's views with the process open), against the same
// item rows, read from the same views, written as a hand-built HTML table
// through QTextDocument to QPdfWriter. This file prints its own ratio line
// at the end of the run.

#include "app/core/TDM.h"
#include "bench/BaseDue.h"
#include "platform/db/CachedView.h"
#include "platform/io/Numero.h"
#include "processes/core/Relatorios.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace vestra;

namespace {

// Each repetition's mean time per iteration, by benchmark; the medians make
// the ratio printed when the program ends.
struct Tempos {
    std::map<std::string, std::vector<double>> ms;
    ~Tempos()
    {
        auto mediana = [this](const char *nome) {
            std::vector<double> v = ms[nome];
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        const double f = mediana("figure"), b = mediana("baseline");
        if (f > 0 && b > 0)
            std::printf("report_due_check_1000_items_pdf: %.2f (goal <= 1.5, %s)  median %.3f ms against %.3f ms\n",
                        f / b, f / b <= 1.5 ? "met" : "MISSED", f, b);
    }
};
Tempos tempos;

struct Base {
    DueDb due;
    QTemporaryDir programa;
    FixedClock relogio{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    std::unique_ptr<TDM> dm;
    Base()
    {
        dm = std::make_unique<TDM>(due.temp.params(), relogio);
        dm->abrirVisoesIniciais();
        instalarDefinicoes(programa.path());
        db::CachedView &p = *dm->cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_REFERENCIA"), QStringLiteral("EXP-0001/26"));
        p.open();
    }
};
Base &base()
{
    static Base b;
    return b;
}

template <class F>
void medir(benchmark::State &state, const char *nome, F &&f)
{
    const auto inicio = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(f());
    const std::chrono::duration<double, std::milli> total = std::chrono::steady_clock::now() - inicio;
    tempos.ms[nome].push_back(total.count() / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kItens);
}

void BM_report_due_check_1000_items_pdf(benchmark::State &state)
{
    Base &b = base();
    medir(state, "figure", [&b] {
        return montarRelatorio(b.programa.path(), kDefinicaoConferenciaDUE, fontesDados(*b.dm), b.relogio).pdf().size();
    });
}

// The baseline: the items of the same view in one HTML table, laid out and
// printed by QTextDocument itself.
void BM_report_due_check_1000_items_pdf_raw(benchmark::State &state)
{
    Base &b = base();
    db::CachedView &itens = *b.dm->visao(QStringLiteral("cdsProcesso_DUE_Item"));
    medir(state, "baseline", [&itens] {
        const QStringList colunas{QStringLiteral("ITEM"),          QStringLiteral("NFE_NCM"),
                                  QStringLiteral("NFE_DESCRICAO"), QStringLiteral("CHAVE_NFE"),
                                  QStringLiteral("QUANTIDADE_ME"), QStringLiteral("QUANTIDADE_MC"),
                                  QStringLiteral("PESO_LIQUIDO"),  QStringLiteral("VALOR_CV"),
                                  QStringLiteral("VALOR_LE")};
        QList<int> indices;
        for (const QString &c : colunas)
            indices << itens.fieldIndex(c);
        QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><thead><tr>");
        for (const QString &c : colunas)
            html += QStringLiteral("<th>") + c + QStringLiteral("</th>");
        html += QStringLiteral("</tr></thead>");
        for (int r = 0; r < itens.recordCount(); ++r) {
            html += QStringLiteral("<tr>");
            for (int i = 0; i < indices.size(); ++i) {
                const QVariant v = itens.value(r, indices[i]);
                const QString t = v.typeId() == QMetaType::Double
                                      ? io::formatarComMascara(v.toDouble(), itens.fields()[indices[i]].displayFormat)
                                      : v.toString().toHtmlEscaped();
                html += QStringLiteral("<td>") + t + QStringLiteral("</td>");
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter w(&buffer);
            w.setResolution(300);
            w.setPageSize(QPageSize(QPageSize::A4));
            w.setPageOrientation(QPageLayout::Landscape);
            QTextDocument doc;
            doc.setHtml(html);
            doc.print(&w);
        }
        return bytes.size();
    });
}

} // namespace

BENCHMARK(BM_report_due_check_1000_items_pdf_raw)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(BM_report_due_check_1000_items_pdf)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
