// re_period_report_10k: the RE period report over 10,000 covers of the
// period (2,500 processes of four covers, each cover with its additions and
// items counted): the selection, the lines and the file's bytes, against
// the same join prepared once and written as the same lines (checked byte
// for byte).
//
// re_duplicate_2000_items: "&Duplicar" of the RE menu on a process of four
// covers with 500 items each, through the views and their one batch,
// against reading the same source rows and inserting the same rows with
// statements prepared once, in one transaction.
//
// Both in one run, on the embedded engine.

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "re/core/DuplicacaoRe.h"
#include "re/core/RelatorioPeriodoRe.h"
#include "re/core/VisoesRe.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace vestra;

namespace {

// ------------------------------------------------------------ the report

constexpr int kProcessosPeriodo = 2500;
// kCapasPorProcesso also sets the counts per cover below: cover k gets k additions and 2k items.
// One process therefore holds 1+2+3+4 = 10 additions and 2+4+6+8 = 20 items.
constexpr int kCapasPorProcesso = 4;
// 2,500 × 4 = 10,000 covers, which is the number of report lines expected. It sizes the raw path's
// list and checks the program's line count.
constexpr int kCapasPeriodo = kProcessosPeriodo * kCapasPorProcesso;

// Builds the report database: every process, cover, addition and item goes in through four
// statements prepared in one transaction. The TempDatabase member owns the database for the
// object's lifetime.
struct PeriodoReDb {
    fixtures::TempDatabase temp;
    PeriodoReDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        db::Statement processo(tx, QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE) "
                                                  "values (?, ?, ?)"));
        db::Statement capa(tx, QStringLiteral(
                                   "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_EXPORTADOR, EXP_CNPJ, NUM_RE, "
                                   "DATA_REGISTRO, DESPACHO_COD) values (?, ?, ?, ?, ?, ?, '0817600')"));
        db::Statement adicao(tx, QStringLiteral("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO) "
                                                "values (?, ?, ?)"));
        db::Statement item(tx, QStringLiteral("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM) "
                                              "values (?, ?, ?)"));
        for (int p = 1; p <= kProcessosPeriodo; ++p) {
            // References are zero-padded to five digits ("EX00001/26"), so sorting by REFERENCIA
            // follows process number. REF_CLIENTE carries double quotes, so the byte comparison
            // also covers how such a value is written into the file.
            processo.bindAll({p, QStringLiteral("EX%1/26").arg(p, 5, 10, QLatin1Char('0')),
                              QStringLiteral("PO \"%1\"").arg(p)});
            processo.execute();
            for (int k = 1; k <= kCapasPorProcesso; ++k) {
                // The exporter name repeats every 50 processes and has an apostrophe and an
                // accented letter. The CNPJ ends in p % 100 as two digits. NUM_RE is "26" plus
                // p*10+k in ten digits, so p = 1, k = 1 gives "260000000011": never null, and
                // distinct per cover since k stays below 10.
                capa.bindAll({p, k, QStringLiteral("EXPORTADORA D'ÁVILA %1 LTDA").arg(p % 50),
                              QStringLiteral("112223330001%1").arg(p % 100, 2, 10, QLatin1Char('0')),
                              QStringLiteral("26%1").arg(p * 10 + k, 10, 10, QLatin1Char('0')),
                              QDate(2026, 2, 1).addDays((p + k) % 28)});
                // The date is February 1 plus (p + k) % 28 days, so it always falls between
                // February 1 and 28, the range of filtroFevereiro. For example, p = 1, k = 1 gives
                // February 3, and p = 26, k = 2 gives February 1.
                capa.execute();
                // Cover k gets additions 1..k and items 1..2k, so the two counted columns differ
                // from cover to cover: cover 3 has 3 additions and 6 items.
                for (int a = 1; a <= k; ++a) {
                    adicao.bindAll({p, k, a});
                    adicao.execute();
                }
                for (int i = 1; i <= 2 * k; ++i) {
                    item.bindAll({p, k, i});
                    item.execute();
                }
            }
        }
        // One commit for all 2,500 processes, 10,000 covers, 25,000 additions and 50,000 items.
        tx.commit();
    }
};

// Function-local static: the database is built on the first call, which both report benchmarks
// make before their timed loops, and both then read the same rows.
PeriodoReDb &periodoRe()
{
    static PeriodoReDb db;
    return db;
}

re::FiltroPeriodoRe filtroFevereiro()
{
    re::FiltroPeriodoRe f;
    f.inicio = QDate(2026, 2, 1);
    f.fim = QDate(2026, 2, 28);
    f.opcao = re::OpcaoPeriodoRe::Todos;
    f.registrado = true;
    return f;
}

// A progress sink that shows nothing and never reports cancellation, so the program's paths run
// without a window and are never stopped early.
class SemJanela : public Progresso {
public:
    void definirMaximo(int) override {}
    void definirTexto(const QString &) override {}
    void avancar() override {}
    bool cancelado() const override { return false; }
    void fechar() override {}
};

// The program's path: lerCapasPeriodo reads the covers for the filter, montarLinhasPeriodoRe turns
// them into lines, and conteudoCsv joins them under cabecalhoPeriodoRe into the file's bytes.
QByteArray relatorioPrograma(db::Connection &c, const re::FiltroPeriodoRe &f)
{
    SemJanela progresso;
    const std::optional<QStringList> linhas = re::montarLinhasPeriodoRe(re::lerCapasPeriodo(c, f), progresso);
    return conteudoCsv(re::cabecalhoPeriodoRe(), *linhas);
}

// The same join and the same lines, the statement prepared once, each
// line written straight from the fetched row.
QByteArray relatorioCru(db::Connection &c, db::Statement &st, const QVariantList &periodo)
{
    // Each call runs in its own read-only transaction and rebinds the statement to it, because the
    // transaction the statement was prepared in was committed right after preparing.
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    st.setTransaction(tx);
    st.bindAll(periodo);
    st.execute();
    QStringList linhas;
    // One line per cover, so 10,000 here.
    linhas.reserve(kCapasPeriodo);
    // Columns in the order of the file's header.
    static constexpr int kOrdem[] = {0, 2, 3, 1, 4, 5, 7, 8, 6};
    // One line per fetched row, in the select's order, which is the order the file must have for
    // the byte comparison to hold.
    while (st.fetch()) {
        QString linha;
        linha.reserve(160);
        for (int i : kOrdem) {
            if (!linha.isEmpty())
                linha += QLatin1Char(';');
            linha += valorCsv(st.value(i));
        }
        linhas.append(std::move(linha));
    }
    // Ends the read-only transaction; the next call binds the same statement to a new one.
    tx.commit();
    return conteudoCsv(re::cabecalhoPeriodoRe(), linhas);
}

// Times the raw path only. The program's file is built once, before the loop, as the reference the
// raw file must match.
void BM_re_period_report_10k_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(periodoRe().temp.params());
    std::unique_ptr<db::Statement> st;
    {
        db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
        // Prepared once, in a transaction committed right away. The select counts additions and
        // items per cover with correlated subqueries, keeps covers with an RE number dated in the
        // range, and orders by reference, process and cover.
        st = std::make_unique<db::Statement>(
            tx, QStringLiteral(
                    "select p.REFERENCIA, p.REF_CLIENTE, c.EXP_EXPORTADOR, c.EXP_CNPJ, c.NUM_RE, c.DATA_REGISTRO, "
                    "c.DESPACHO_COD, (select count(*) from PROCESSO_CAPA_ADICAO a where a.COD_PROCESSO = "
                    "c.COD_PROCESSO and a.COD_CAPA = c.COD_CAPA), (select count(*) from PROCESSO_CAPA_ITEM i where "
                    "i.COD_PROCESSO = c.COD_PROCESSO and i.COD_CAPA = c.COD_CAPA) from PROCESSO_CAPA c left join "
                    "PROCESSO p on p.COD_PROCESSO = c.COD_PROCESSO where c.NUM_RE is not null and "
                    "c.DATA_REGISTRO >= ? and c.DATA_REGISTRO <= ? order by p.REFERENCIA, c.COD_PROCESSO, c.COD_CAPA"));
        tx.commit();
    }
    const re::FiltroPeriodoRe f = filtroFevereiro();
    const QVariantList periodo{f.inicio, f.fim};
    // Same bytes as the program's, or the ratio compares different work.
    const QByteArray programa = relatorioPrograma(c, f);
    // The file must hold one CRLF per line: 10,000 cover lines plus the header, 10,001 in all. Any
    // other count means the data or the filter no longer selects every cover.
    if (programa.count("\r\n") != kCapasPeriodo + 1) {
        state.SkipWithError("wrong line count");
        return;
    }
    // Runs the raw path once, untimed, and compares the whole byte arrays. On either failure the
    // benchmark is reported as an error instead of a time.
    if (relatorioCru(c, *st, periodo) != programa) {
        state.SkipWithError("the raw path's file differs from the program's");
        return;
    }
    for (auto _ : state) {
        const QByteArray bytes = relatorioCru(c, *st, periodo);
        // Keeps the compiler from dropping the unused result, so each iteration really builds the
        // file.
        benchmark::DoNotOptimize(bytes.data());
    }
}

// Times the program's whole path on each iteration (reading, building lines and joining) on its
// own connection to the shared database.
void BM_re_period_report_10k(benchmark::State &state)
{
    db::Connection c;
    c.open(periodoRe().temp.params());
    const re::FiltroPeriodoRe f = filtroFevereiro();
    for (auto _ : state) {
        const QByteArray bytes = relatorioPrograma(c, f);
        benchmark::DoNotOptimize(bytes.data());
    }
}

// ------------------------------------------------------- the duplication

constexpr int kCapasDuplicadas = 4;
// 4 covers × 500 items = 2,000 items copied per duplication, the count the raw benchmark checks
// for.
constexpr int kItensPorCapa = 500;

// The item columns the source fills (and every copy must carry).
const QString kColunasItem = QStringLiteral(
    "ADICAO, REFERENCIA, DESCRICAO, NCM_CODIGO, NCM, NCM_DESCRICAO, NCM_UNIDADE_MEDIDA, PT_VALOR_CV, PT_VALOR_LE, "
    "ME_COMERCIALIZACAO, ME_COM_QUANTIDADE, ME_QUANTIDADE, PL_QUANTIDADE, FABRICANTE, SEPARA_ADICAO, DRAWBACK_ATO, "
    "DRAWBACK_ITEM, PT_VALOR_FRETE, PT_VALOR_SEGURO, ENQ_ENQUADRAMENTO_1, ENQ_ENQUADRAMENTO_1D, CFOP, CHAVE_NFE, "
    "PT_VALOR_COM_COBERTURA_CV, PT_VALOR_COM_COBERTURA_LE, PT_VALOR_SEM_COBERTURA_CV, PT_VALOR_SEM_COBERTURA_LE");
// Must equal the number of names in kColunasItem (27), because marcadores(kValoresItem) gives the
// inserts their placeholders and the raw copy reads that many values per item.
constexpr int kValoresItem = 27;
const QString kColunasCapa = QStringLiteral(
    "ADICAO_RE_LOTE, REFERENCIA, DATA, EXP_CODIGO_EXPORTADOR, EXP_EXPORTADOR, EXP_CNPJ, DESPACHO_COD, DESPACHO_DESC, "
    "EMBARQUE_COD, EMBARQUE_DESC, PAIS_COD, PAIS_DESC, CONDICAO_VENDA_COD, CONDICAO_VENDA_DESC, "
    "PAGTOTAL_COM_COB_CAMBIAL, PAGTOTAL_SEM_COB_CAMBIAL, PAGTOTAL_VALOR_TOTAL, PAGTOTAL_MOEDA_COD, "
    "PAGTOTAL_PESO_OPCAO, PAGTOTAL_FRETE_TOTAL, PAGTOTAL_FRETE_OPCAO, PAGTOTAL_SEGURO_TOTAL, PAGTOTAL_SEGURO_OPCAO, "
    "PAGTOTAL_ACRESCIMO_TOTAL, PAGTOTAL_ACRESCIMO_OPCAO, ENQ_ENQUADRAMENTO_1, ENQ_ENQUADRAMENTO_1D");
// The same rule holds for kColunasCapa: 27 names, 27 placeholders and 27 values read per cover.
constexpr int kValoresCapa = 27;

// Comma-separated placeholders: n = 3 gives "?, ?, ?", and n = 0 gives an empty string.
QString marcadores(int n)
{
    QString m;
    for (int i = 0; i < n; ++i)
        m += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return m;
}

// Builds the duplication source: process 1, "EX0001/26", with four covers sharing one NUM_RE and
// 500 items each. Every listed cover and item column is filled, all in one transaction.
struct DuplicacaoDb {
    fixtures::TempDatabase temp;
    DuplicacaoDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        db::Statement(tx, QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE, CLIENTE, DATA) "
                                         "values (1, 'EX0001/26', 'PO-1', 1, DATE '2026-12-13')"))
            .execute();
        db::Statement capa(tx, QStringLiteral("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE, %1) "
                                              "values (1, ?, '260000000001', %2)")
                                   .arg(kColunasCapa, marcadores(kValoresCapa)));
        db::Statement item(tx, QStringLiteral("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, %1) "
                                              "values (1, ?, ?, %2)")
                                   .arg(kColunasItem, marcadores(kValoresItem)));
        for (int k = 1; k <= kCapasDuplicadas; ++k) {
            // The 27 values follow kColunasCapa in order. The two payment values 1,200,000 and
            // 50,000 add up to the 1,250,000 in the total column.
            capa.bindAll({k, QStringLiteral("N"), QStringLiteral("EX0001/2-00%1").arg(k), QDate(2026, 12, 13), 1,
                          QStringLiteral("Exportadora de Café Ltda"), QStringLiteral("12345678000195"),
                          QStringLiteral("0817800"), QStringLiteral("Porto de Santos"), QStringLiteral("0817800"),
                          QStringLiteral("Porto de Santos"), QStringLiteral("249"), QStringLiteral("Estados Unidos"),
                          QStringLiteral("FOB"), QStringLiteral("Free on board"), 1200000.0, 50000.0, 1250000.0,
                          QStringLiteral("220"), QStringLiteral("Não"), 0.0, QStringLiteral("Não"), 0.0,
                          QStringLiteral("Não"), 0.0, QStringLiteral("Não"), QStringLiteral("80000"),
                          QStringLiteral("Exportação comum")});
            capa.execute();
            for (int i = 1; i <= kItensPorCapa; ++i) {
                const double valor = 1000.0 + i;
                // ADICAO is (i - 1) / 5 + 1, so items 1-5 go to 1, items 6-10 to 2, and item 500
                // to 100. valor = 1000 + i feeds the value columns, and PT_VALOR_SEM_COBERTURA_LE
                // is always 100.0, which conteudoCopia sums.
                item.bindAll({k, i, (i - 1) / 5 + 1, QStringLiteral("CAFE-%1").arg(i),
                              QStringLiteral("Café cru em grão, não descafeinado, tipo 2, peneira 17/18, safra 2026, "
                                             "sacas de 60 kg - lote %1")
                                  .arg(i),
                              812, QStringLiteral("09011110"), QStringLiteral("Café não torrado, não descafeinado"), 10,
                              valor, valor - 10, 10, 60.0 * i, 60.0 * i, 60.0 * i, 1, QStringLiteral("S%1").arg(i % 7),
                              QStringLiteral("20260000001"), QStringLiteral("001"), 1.25, 0.5, QStringLiteral("80000"),
                              QStringLiteral("Exportação comum"), QStringLiteral("7101"),
                              QStringLiteral("3526121234567800019555001000012345100012345"), valor - 100, valor - 110,
                              100.0, 100.0});
                item.execute();
            }
        }
        tx.commit();
    }
};

// Function-local static, built on first use before either duplication benchmark's loop and shared
// by both.
DuplicacaoDb &duplicacao()
{
    static DuplicacaoDb db;
    return db;
}

// The reference of the copy that both paths create and apagarCopia removes.
const QString kCopia = QStringLiteral("EX0002/26");

// Removes the copy's process row by its reference so the next copy can reuse kCopia. Both
// benchmarks call it only outside the loop or with timing paused.
void apagarCopia(db::Connection &c)
{
    c.executeDirect(QStringLiteral("delete from PROCESSO where REFERENCIA = ?"), {kCopia});
}

// What a copy must hold, for checking both paths did the same work.
QString conteudoCopia(db::Connection &c)
{
    // One text of four parts joined with '|': item count, sum of PT_VALOR_SEM_COBERTURA_LE, sum of
    // COD_ITEM × COD_CAPA, and the smallest CHAVE_NFE. Here the count is 2,000, the first sum is
    // 2,000 × 100, and the second is (1+2+3+4) × 125,250 = 1,252,500.
    return c
        .queryValue(QStringLiteral(
            "select count(*) || '|' || sum(i.PT_VALOR_SEM_COBERTURA_LE) || '|' || sum(i.COD_ITEM * i.COD_CAPA) || '|' "
            "|| min(i.CHAVE_NFE) from PROCESSO_CAPA_ITEM i join PROCESSO p on p.COD_PROCESSO = i.COD_PROCESSO where "
            "p.REFERENCIA = ?"),
                    {kCopia})
        .toString();
}

// The raw path: the process row, its covers and their items read with one
// statement each and written with one insert each, all prepared once, in
// one transaction; keys as the key rule gives them to a new process.
struct CopiaCrua {
    // Seven statements owned by the object, prepared in the constructor and reused by every copiar
    // call.
    std::unique_ptr<db::Statement> chave, lerProcesso, lerCapas, lerItens, processo, capa, item;
    // Prepares every statement inside one transaction and commits it; copiar later rebinds them
    // all to its own transaction.
    CopiaCrua(db::Connection &c)
    {
        db::Transaction tx(c);
        auto preparar = [&](const QString &sql) { return std::make_unique<db::Statement>(tx, sql); };
        // One more than the highest COD_PROCESSO, so with only the source process (1) the copy
        // gets 2.
        chave = preparar(QStringLiteral("select coalesce(max(COD_PROCESSO), 0) + 1 from PROCESSO"));
        lerProcesso = preparar(QStringLiteral("select COD_PROCESSO, REF_CLIENTE, CLIENTE, CLIENTE_DESC, OPERACAO, "
                                              "VIA_TRANSPORTE, DATA, SINDICATO, DESPACHANTE from PROCESSO where "
                                              "REFERENCIA = ?"));
        lerCapas = preparar(QStringLiteral("select COD_CAPA, %1 from PROCESSO_CAPA where COD_PROCESSO = ? "
                                           "order by COD_CAPA")
                                .arg(kColunasCapa));
        lerItens = preparar(QStringLiteral("select COD_CAPA, COD_ITEM, %1 from PROCESSO_CAPA_ITEM where "
                                           "COD_PROCESSO = ? order by COD_CAPA, COD_ITEM")
                                .arg(kColunasItem));
        // ALTERACAO is a fixed text for 2026-12-13 09:41:05, the instant of the FixedClock given
        // to the program path.
        processo = preparar(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE, CLIENTE, "
                                           "CLIENTE_DESC, OPERACAO, VIA_TRANSPORTE, DATA, SINDICATO, DESPACHANTE, "
                                           "ALTERACAO) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '20261213094105')"));
        capa = preparar(QStringLiteral("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, %1, ALTERACAO) values "
                                       "(?, ?, %2, '20261213094105')")
                            .arg(kColunasCapa, marcadores(kValoresCapa)));
        item = preparar(QStringLiteral("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, %1) values "
                                       "(?, ?, ?, %2)")
                            .arg(kColunasItem, marcadores(kValoresItem)));
        tx.commit();
    }
    void copiar(db::Connection &c)
    {
        db::Transaction tx(c);
        // Every statement is moved onto this one transaction, so the reads and the 1 + 4 + 2,000
        // inserts commit together.
        for (auto *st : {chave.get(), lerProcesso.get(), lerCapas.get(), lerItens.get(), processo.get(), capa.get(),
                         item.get()})
            st->setTransaction(tx);
        chave->execute();
        chave->fetch();
        const int novo = chave->value(0).toInt();
        lerProcesso->bindAll({QStringLiteral("EX0001/26")});
        lerProcesso->execute();
        lerProcesso->fetch();
        // The source key comes from the first row with reference EX0001/26. Columns 1 to 8 of that
        // row follow the new key and kCopia, giving the ten values the process insert takes.
        const int origem = lerProcesso->value(0).toInt();
        QVariantList p{novo, kCopia};
        for (int i = 1; i < 9; ++i)
            p << lerProcesso->value(i);
        // Reads any further rows to the end; only the first row's values were kept.
        while (lerProcesso->fetch()) {
        }
        processo->bindAll(p);
        processo->execute();
        lerCapas->bindAll({origem});
        lerCapas->execute();
        // One insert per source cover, in COD_CAPA order: the new key, the cover's own COD_CAPA,
        // and its 27 values from columns 1 to 27.
        while (lerCapas->fetch()) {
            QVariantList v{novo, lerCapas->value(0)};
            for (int i = 1; i <= kValoresCapa; ++i)
                v << lerCapas->value(i);
            capa->bindAll(v);
            capa->execute();
        }
        lerItens->bindAll({origem});
        lerItens->execute();
        // All 2,000 items come from one ordered read. Each insert takes the new key, the source
        // COD_CAPA and COD_ITEM, then the 27 values from columns 2 to 28.
        while (lerItens->fetch()) {
            QVariantList v{novo, lerItens->value(0), lerItens->value(1)};
            for (int i = 2; i < kValoresItem + 2; ++i)
                v << lerItens->value(i);
            item->bindAll(v);
            item->execute();
        }
        tx.commit();
    }
};

// First checks that the raw copy and the program's copy hold the same content, then times the raw
// copy alone.
void BM_re_duplicate_2000_items_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(duplicacao().temp.params());
    CopiaCrua crua(c);
    // Clears any copy left on this shared database before taking the reference content.
    apagarCopia(c);
    crua.copiar(c);
    const QString esperado = conteudoCopia(c);
    apagarCopia(c);
    // Same rows as the program's copy, or the ratio compares different work.
    {
        FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
        TDM dm(duplicacao().temp.params(), relogio);
        SemJanela progresso;
        re::copiarRe(dm, QStringLiteral("EX0001/26"), kCopia, true, progresso);
        // The program's copy must give the same four-part text, and that text must start with
        // "2000|", so two copies that both lack items cannot match.
        if (conteudoCopia(c) != esperado || !esperado.startsWith(QStringLiteral("2000|"))) {
            state.SkipWithError("the raw copy differs from the program's");
            return;
        }
        // The process view is closed before the copy's rows are deleted, as the program benchmark
        // does after each copy.
        dm.cdsProcesso->close();
        apagarCopia(c);
    }
    for (auto _ : state) {
        crua.copiar(c);
        // Only copiar is timed; the delete that lets the next iteration reuse kCopia runs with the
        // clock paused.
        state.PauseTiming();
        apagarCopia(c);
        state.ResumeTiming();
    }
}

// Times re::copiarRe through one data module created outside the loop, with the same fixed clock
// used in the raw benchmark's check.
void BM_re_duplicate_2000_items(benchmark::State &state)
{
    db::Connection c;
    c.open(duplicacao().temp.params());
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    TDM dm(duplicacao().temp.params(), relogio);
    apagarCopia(c);
    for (auto _ : state) {
        SemJanela progresso;
        re::copiarRe(dm, QStringLiteral("EX0001/26"), kCopia, true, progresso);
        state.PauseTiming();
        dm.cdsProcesso->close();
        apagarCopia(c);
        state.ResumeTiming();
    }
}

} // namespace

// Medians of repetitions: the machine is shared and noisy.
BENCHMARK(BM_re_period_report_10k_raw)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
BENCHMARK(BM_re_period_report_10k)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
BENCHMARK(BM_re_duplicate_2000_items_raw)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
BENCHMARK(BM_re_duplicate_2000_items)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
