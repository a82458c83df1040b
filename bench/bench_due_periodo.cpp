// due_period_report_10k: the detailed DU-E period report of 2,000 DU-Es with
// five items each (10,000 lines): the selection, the lines and the file's
// bytes, against the same two reads prepared once and written as the same
// lines (checked byte for byte), in one run, on the embedded engine.

#include "due/core/RelatorioPeriodoDue.h"
#include "platform/io/CodePage.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QHash>

#include <memory>
#include <vector>

using namespace vestra;

namespace {

// Each DU-E belongs to its own process, so there are 2,000 processes, each with DU-E code 1.
constexpr int kDues = 2000;
// Together with kDues this gives 2,000 × 5 = 10,000 item lines, which is kLinhas.
constexpr int kItensPorDue = 5;

// Fixture filled once, in one transaction, using prepared inserts. It first creates 20 exporters
// and 20 importers. Then, for each process, it adds one DU-E, two follow-ups and five items.
struct PeriodoDb {
    fixtures::TempDatabase temp;
    PeriodoDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        auto preparar = [&](const char *sql) { return std::make_unique<db::Statement>(tx, QString::fromUtf8(sql)); };
        auto exportador = preparar("insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, CNPJ) values (?, ?, ?)");
        auto importador = preparar("insert into IMPORTADOR (CODIGO_IMPORTADOR, NOME) values (?, ?)");
        // DU-E p uses party 1 + p % 20. For p = 1 that is 2, and for p = 20 it is 1, so all 20
        // exporters and importers are used.
        for (int i = 1; i <= 20; ++i) {
            exportador->bindAll({i, QStringLiteral("EXPORTADORA %1 LTDA").arg(i),
                                 QStringLiteral("112223330001%1").arg(i, 2, 10, QLatin1Char('0'))});
            exportador->execute();
            importador->bindAll({i, QStringLiteral("IMPORTER %1 INC").arg(i)});
            importador->execute();
        }
        auto processo = preparar("insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE) values (?, ?, ?)");
        auto due = preparar(
            "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, IMPORTADOR, UNIDADE_DESPACHO, "
            "UNIDADE_DESPACHO_RECINTO, UNIDADE_EMBARQUE, UNIDADE_EMBARQUE_RECINTO, MOEDA, REG_DUE, REG_RUC, "
            "REG_CHAVE_ACESSO, REG_DATA, TOTAL_LE, TOTAL_FRETE, TOTAL_SEGURO, TOTAL_CV, TOTAL_PESO) values "
            "(?, 1, ?, ?, '0817800', '8931356', '0817700', '8931318', 220, ?, ?, ?, ?, ?, 50, 10, ?, ?)");
        auto acompanhamento = preparar(
            "insert into PROCESSO_DUE_ACOMPANHAMENTO (PROCESSO, DUE, COD_ACOMPANHAMENTO, SITUACAO_DUE, CANAL) "
            "values (?, 1, ?, ?, ?)");
        auto item = preparar(
            "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, CHAVE_NFE, PRODUTO, "
            "NFE_DESCRICAO, DESCRICAO_COMPLEMENTAR, NFE_NCM, CFOP, NCM_UNIDADE_MEDIDA, QUANTIDADE_ME, "
            "ME_COMERCIALIZACAO, QUANTIDADE_MC, VALOR_CV, VALOR_LE, VALOR_REAL, PESO_LIQUIDO, ENQUADRAMENTO_1, "
            "CONDICAO_VENDA, COMISSAO_AGENTE_PERCENTUAL, COMISSAO_AGENTE_VALOR, PAIS_DESTINO) values "
            "(?, 1, ?, ?, ?, ?, 'SAFRA 2021', '09011110', '7101', 10, ?, 11, ?, ?, ?, ?, ?, '80000', 'FOB', 5, ?, "
            "'US')");
        const QDateTime inicio(QDate(2021, 3, 1), QTime(8, 0));
        for (int p = 1; p <= kDues; ++p) {
            processo->bindAll(
                {p, QStringLiteral("EXP-%1/21").arg(p, 4, 10, QLatin1Char('0')), QStringLiteral("PO %1").arg(p)});
            processo->execute();
            const double total = 1000.5 * p;
            // REG_DATA is inicio plus p × 600 seconds, so DU-Es are ten minutes apart. The last
            // one (p = 2000) is 1,200,000 seconds, about 13.9 days, after inicio, so every DU-E
            // lies inside the period of filtroMarco. total is bound as TOTAL_LE, total + 60 as
            // TOTAL_CV, and 250.12345 × p as TOTAL_PESO.
            due->bindAll({p, 1 + p % 20, 1 + p % 20, QStringLiteral("21BR%1").arg(p, 10, 10, QLatin1Char('0')),
                          QStringLiteral("1BR112223332%1").arg(p, 23, 10, QLatin1Char('0')),
                          QStringLiteral("CH%1").arg(p), inicio.addSecs(p * 600), total, total + 60, 250.12345 * p});
            due->execute();
            // The second follow-up has the higher COD_ACOMPANHAMENTO. The max() subquery of the
            // report picks it, so the report shows its state and channel.
            for (int a = 1; a <= 2; ++a) {
                const bool primeiro = a == 1;
                acompanhamento->bindAll({p, a,
                                         primeiro ? QStringLiteral("PARAMETRIZADA") : QStringLiteral("DESEMBARAÇADA"),
                                         primeiro ? QStringLiteral("AMARELO") : QStringLiteral("VERDE")});
                acompanhamento->execute();
            }
            for (int i = 1; i <= kItensPorDue; ++i) {
                const double valor = 200.1 * i;
                // The access key ends in p × 10 + i, padded to 19 digits. For p = 1 and i = 2 that
                // is 12, so every item gets a distinct key.
                const QString chave =
                    QStringLiteral("3521031122233300018155001%1").arg(p * 10 + i, 19, 10, QLatin1Char('0'));
                // The description contains accents and double quotes, so both valorCsv's quoting
                // and the code page conversion get exercised. Bind order: quantities 60 × i,
                // VALOR_CV valor + 10, VALOR_LE valor, VALOR_REAL valor × 5.3, weight 60 × i,
                // commission value valor × 0.05.
                item->bindAll({p, i, chave,
                               QStringLiteral("CAFE-%1").arg(i),
                               QStringLiteral("Café cru em grão, não descafeinado, tipo 2, peneira 17/18 \"especial\""),
                               60.0 * i, 60.0 * i, valor + 10, valor, valor * 5.3, 60.0 * i, valor * 0.05});
                item->execute();
            }
        }
        tx.commit();
    }
};

// Function-local static: both report benchmarks share one database, built on first use.
PeriodoDb &periodo()
{
    static PeriodoDb db;
    return db;
}

due::FiltroPeriodoDue filtroMarco()
{
    due::FiltroPeriodoDue f;
    f.inicio = QDate(2021, 3, 1);
    f.fim = QDate(2021, 3, 31);
    f.opcao = due::OpcaoPeriodo::Todos;
    f.registrado = true;
    return f;
}

// Expected number of item lines. The file itself holds one more CRLF-terminated line, for the
// header.
constexpr qsizetype kLinhas = kDues * kItensPorDue;

// The fastest raw path to the same file, read the way the program reads:
// our own statement layer with both statements prepared once (the DU-Es of
// the period with their latest follow-up, then their items), the items put
// under their DU-E through a hash of the two keys, the same lines.
QByteArray relatorioCru(db::Connection &c, db::Statement &dues, db::Statement &itens, const QVariantList &periodo)
{
    // Both reads run in one read-only transaction, so they see the same data.
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    // One entry per DU-E: its header fields already joined, plus the item lines built under it.
    // The vector keeps the order of the first query.
    struct Cabeca {
        QString inicio;
        QStringList linhas;
    };
    std::vector<Cabeca> cabecas;
    cabecas.reserve(kDues);
    // Maps a combined key to the DU-E's index in cabecas. COD_PROCESSO sits in the high 32 bits
    // and COD_DUE in the low 32; process 3, DU-E 1 gives (3 << 32) | 1.
    QHash<quint64, size_t> posicao;
    posicao.reserve(kDues);
    dues.setTransaction(tx);
    dues.bindAll(periodo);
    dues.execute();
    while (dues.fetch()) {
        QString inicio;
        // Columns 0 and 1 are the keys and are not written. Columns 2 to 13 (reference through
        // currency) become the twelve header fields, separated by ';'.
        for (int i = 2; i < 14; ++i) {
            if (i > 2)
                inicio += QLatin1Char(';');
            inicio += due::valorCsv(dues.value(i));
        }
        posicao.insert((quint64(quint32(dues.value(0).toInt())) << 32) | quint32(dues.value(1).toInt()), cabecas.size());
        cabecas.push_back({std::move(inicio), {}});
    }
    itens.setTransaction(tx);
    itens.bindAll(periodo);
    itens.execute();
    const int n = itens.columnCount();
    while (itens.fetch()) {
        const auto it =
            posicao.constFind((quint64(quint32(itens.value(0).toInt())) << 32) | quint32(itens.value(1).toInt()));
        // Items whose DU-E is not in the first result are dropped. Both queries use kOndePeriodo,
        // so with this data every item finds its DU-E.
        if (it == posicao.constEnd())
            continue;
        Cabeca &cabeca = cabecas[*it];
        QString linha = cabeca.inicio;
        // Reserves room for the item fields so the appends below seldom reallocate.
        linha.reserve(cabeca.inicio.size() + 400);
        // Column 2, CHAVE_NFE, is written between single quotes before valorCsv, matching the
        // program's output; the byte comparison in the raw benchmark checks this.
        linha += QLatin1Char(';') + due::valorCsv(QString(QLatin1Char('\'') + itens.value(2).toString() + QLatin1Char('\'')));
        // The remaining item columns are written in select order, from PRODUTO through
        // PAIS_DESTINO.
        for (int i = 3; i < n; ++i)
            linha += QLatin1Char(';') + due::valorCsv(itens.value(i));
        cabeca.linhas.append(std::move(linha));
    }
    tx.commit();
    QStringList linhas;
    linhas.reserve(kLinhas);
    // DU-Es appear in the first query's order, and each DU-E's items in the second query's order.
    for (Cabeca &cabeca : cabecas)
        linhas += std::move(cabeca.linhas);
    // Uses the program's own header and file writer, so only the reading and line building differ
    // from relatorioPrograma.
    return due::conteudoCsv(due::cabecalhoDetalhado(), linhas);
}

QByteArray relatorioPrograma(db::Connection &c, const due::FiltroPeriodoDue &f)
{
    // Reads the period's DU-Es, then lerItensPeriodo fills their items into the same list before
    // the lines are built.
    QList<due::DuePeriodo> dues = due::lerDuesPeriodo(c, f, false);
    due::lerItensPeriodo(c, f, dues);
    QStringList linhas;
    linhas.reserve(kLinhas);
    for (const due::DuePeriodo &d : dues)
        linhas += due::linhasDetalhadas(d);
    return due::conteudoCsv(due::cabecalhoDetalhado(), linhas);
}

// A half-open range: at or after the start and before the bound that follows, so the whole last
// day is included. Both raw statements append this text and bind the same two values.
const QString kOndePeriodo = QStringLiteral("d.REG_DUE is not null and d.REG_DATA >= ? and d.REG_DATA < ?");

void BM_due_period_report_10k_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(periodo().temp.params());
    std::unique_ptr<db::Statement> dues, itens;
    {
        // Both statements are prepared once, outside the timed loop, and are later moved into each
        // read's own transaction.
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        dues = std::make_unique<db::Statement>(
            tx, QStringLiteral(
                    "select d.COD_PROCESSO, d.COD_DUE, p.REFERENCIA, p.REF_CLIENTE, e.NOME, e.CNPJ, i.NOME, "
                    "d.REG_DUE, d.REG_RUC, d.REG_CHAVE_ACESSO, d.REG_DATA, a.SITUACAO_DUE, a.CANAL, d.MOEDA "
                    "from PROCESSO_DUE d "
                    "left join PROCESSO p on p.COD_PROCESSO = d.COD_PROCESSO "
                    "left join EXPORTADOR e on e.CODIGO_EXPORTADOR = d.DECLARANTE "
                    "left join IMPORTADOR i on i.CODIGO_IMPORTADOR = d.IMPORTADOR "
                    "left join PROCESSO_DUE_ACOMPANHAMENTO a on a.PROCESSO = d.COD_PROCESSO and a.DUE = d.COD_DUE "
                    "and a.COD_ACOMPANHAMENTO = (select max(m.COD_ACOMPANHAMENTO) from PROCESSO_DUE_ACOMPANHAMENTO m "
                    "where m.PROCESSO = d.COD_PROCESSO and m.DUE = d.COD_DUE) where ")
                    + kOndePeriodo + QStringLiteral(" order by p.REFERENCIA, d.COD_PROCESSO, d.COD_DUE"));
        itens = std::make_unique<db::Statement>(
            tx, QStringLiteral(
                    "select t.COD_PROCESSO, t.COD_PROCESSO_DUE, t.CHAVE_NFE, t.PRODUTO, t.NFE_DESCRICAO, "
                    "t.DESCRICAO_COMPLEMENTAR, t.NFE_NCM, t.CFOP, t.NCM_UNIDADE_MEDIDA, t.QUANTIDADE_ME, "
                    "t.ME_COMERCIALIZACAO, t.QUANTIDADE_MC, t.VALOR_CV, t.VALOR_LE, t.VALOR_REAL, t.PESO_LIQUIDO, "
                    "t.ENQUADRAMENTO_1, t.ENQUADRAMENTO_2, t.ENQUADRAMENTO_3, t.ENQUADRAMENTO_4, "
                    "t.PRIORIDADE_CARGA, t.CONDICAO_VENDA, t.COMISSAO_AGENTE_PERCENTUAL, t.COMISSAO_AGENTE_VALOR, "
                    "t.TIPO_DECLARACAO, t.PAIS_DESTINO from PROCESSO_DUE_ITEM t "
                    "join PROCESSO_DUE d on d.COD_PROCESSO = t.COD_PROCESSO and d.COD_DUE = t.COD_PROCESSO_DUE where ")
                    + kOndePeriodo + QStringLiteral(" order by t.COD_PROCESSO, t.COD_PROCESSO_DUE, t.COD_DUE_ITEM"));
        tx.commit();
    }
    const due::FiltroPeriodoDue f = filtroMarco();
    // The upper bound is midnight of the day after f.fim, matching the "<" in kOndePeriodo.
    const QVariantList periodoMarco{QDateTime(f.inicio, QTime(0, 0)), QDateTime(f.fim.addDays(1), QTime(0, 0))};
    // Same bytes as the program's, or the ratio compares different work.
    const QByteArray programa = relatorioPrograma(c, f);
    // Header plus 10,000 item lines, all CRLF-terminated.
    if (programa.count("\r\n") != kLinhas + 1) {
        state.SkipWithError("wrong line count");
        return;
    }
    // The raw file must match the program's byte for byte before anything is timed. Otherwise the
    // benchmark is skipped.
    if (relatorioCru(c, *dues, *itens, periodoMarco) != programa) {
        state.SkipWithError("the raw path's file differs from the program's");
        return;
    }
    for (auto _ : state) {
        const QByteArray bytes = relatorioCru(c, *dues, *itens, periodoMarco);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_due_period_report_10k(benchmark::State &state)
{
    db::Connection c;
    c.open(periodo().temp.params());
    const due::FiltroPeriodoDue f = filtroMarco();
    // Each iteration reads through relatorioPrograma on one connection opened outside the loop.
    for (auto _ : state) {
        const QByteArray bytes = relatorioPrograma(c, f);
        benchmark::DoNotOptimize(bytes.data());
    }
}

} // namespace

// Medians of repetitions: the machine is shared and noisy.
BENCHMARK(BM_due_period_report_10k_raw)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
// Both report benchmarks run for at least two seconds per repetition, with five repetitions each.
BENCHMARK(BM_due_period_report_10k)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
