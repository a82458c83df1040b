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
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vestra;

namespace {

constexpr int kItens = 1000;

struct DueDb {
    fixtures::TempDatabase temp;
    DueDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        auto executar = [&](const QString &sql, const QVariantList &valores = {}) {
            db::Statement st(tx, sql);
            st.bindAll(valores);
            st.execute();
        };
        executar(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, DATA) VALUES (1, 'EXP-0001/26', 1, "
                                "DATE '2026-12-13')"));
        executar(QStringLiteral("INSERT INTO PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, UNIDADE_DESPACHO, "
                                "UNIDADE_EMBARQUE, FORMA_EXPORTACAO, MOEDA, TIPO_DOCUMENTO_FISCAL, TOTAL_LE, CRIACAO, "
                                "ALTERACAO) VALUES (1, 1, 1, '0817800', '0817800', '1001', 220, 1, 1250000, "
                                "'20261213094105', '20261213094105')"));
        db::Statement item(tx, QStringLiteral(
            "INSERT INTO PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, VALOR_LE, ITEM, QUANTIDADE_ME, "
            "VALOR_CV, CHAVE_NFE, ENQUADRAMENTO_1, PESO_LIQUIDO, COMISSAO_AGENTE_PERCENTUAL, COMISSAO_AGENTE_VALOR, "
            "NFE_NCM, NFE_NCM_CODIGO, NFE_DESCRICAO, NFE_EXPORTADOR_CNPJ, NFE_EXPORTADOR_NOME, PAIS_DESTINO, "
            "CONDICAO_VENDA, ME_COMERCIALIZACAO, QUANTIDADE_MC, NCM_UNIDADE_MEDIDA, PRODUTO, CFOP, VALOR_REAL, "
            "NFREF_TOTAL_QTDE, CRIACAO, ALTERACAO) VALUES (1, 1, ?, ?, ?, ?, ?, ?, '80000', ?, 5, ?, '09011110', 812, "
            "?, '12345678000195', 'Exportadora de Café Ltda', 'US', 'FOB', 10, ?, 10, ?, '7101', ?, ?, "
            "'20261213094105', '20261213094105')"));
        const QString chave = QStringLiteral("3526121234567800019555001000012345100012345");
        for (int i = 1; i <= kItens; ++i) {
            const double valor = 1000.0 + i;
            item.bindAll({i, valor, i, 60.0 * i, valor, chave + QString::number(i % 10), 60.0 * i, valor * 0.05,
                          QStringLiteral("Café cru em grão, não descafeinado, tipo 2, peneira 17/18, safra 2026, "
                                         "sacas de 60 kg - lote %1")
                              .arg(i),
                          60.0 * i, QStringLiteral("CAFE-%1").arg(i), valor * 5.3, 60.0 * i});
            item.execute();
        }
        const QString chaveItem = QStringLiteral("COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM");
        const QString fim = QStringLiteral("'20261213094105', '20261213094105')");
        db::Statement nfRef(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_NF_REF (%1, COD_DUE_ITEM_NF_REF, ITEM, "
                                               "CHAVE, QTDE_MED_ESTATISTICA, NCM, CFOP, CRIACAO, ALTERACAO) VALUES "
                                               "(1, 1, ?, 1, 1, ?, ?, '09011110', '5501', %2")
                                    .arg(chaveItem, fim));
        db::Statement drawback(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_DRAWBACK (%1, COD_DRAWBACK, TIPO, CNPJ, "
                                                  "NCM, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO, QUANTIDADE, "
                                                  "VALOR_RE_COM_COBERTURA, CRIACAO, ALTERACAO) VALUES (1, 1, ?, 1, 'AC', "
                                                  "'12345678000195', 812, '20260001234', '001', ?, ?, %2")
                                       .arg(chaveItem, fim));
        db::Statement lpco(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_LPCO (%1, COD_LPCO, LPCO, CRIACAO, "
                                              "ALTERACAO) VALUES (1, 1, ?, 1, 'E2600001234', %2")
                                   .arg(chaveItem, fim));
        db::Statement docExp(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_DOC_EXP (%1, COD_DOC_EXP, TIPO, NUMERO, "
                                                "QUANTIDADE, ITEM, CRIACAO, ALTERACAO) VALUES (1, 1, ?, 1, 'DUE', "
                                                "'26BR0001234567', ?, '1', %2")
                                     .arg(chaveItem, fim));
        db::Statement atributo(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_ATRIBUTO (%1, COD_ITEM_ATRIBUTO, "
                                                  "DESCRICAO, COD_ATRIBUTO, COD_ATT, ATRIBUTO, OBRIGATORIO, CRIACAO, "
                                                  "ALTERACAO) VALUES (1, 1, ?, 1, 'Tipo de café', 17, 'ATT_1234', "
                                                  "'Arábica', 'Sim', %2")
                                       .arg(chaveItem, fim));
        for (int i = 1; i <= kItens; ++i) {
            nfRef.bindAll({i, chave + QString::number(i % 10), 60.0 * i});
            nfRef.execute();
            drawback.bindAll({i, 60.0 * i, 1000.0 + i});
            drawback.execute();
            for (db::Statement *st : {&lpco, &atributo}) {
                st->bindAll({i});
                st->execute();
            }
            docExp.bindAll({i, 60.0 * i});
            docExp.execute();
        }
        tx.commit();
    }
};

DueDb &due()
{
    static DueDb db;
    return db;
}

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
    c.open(due().temp.params());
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
    TDM dm(due().temp.params(), clock);
    db::CachedView &processo = *dm.cdsProcesso;
    db::CachedView &item = *dm.cdsProcesso_DUE_Item;
    const db::CachedView *const subRegistros[] = {
        dm.cdsProcesso_DUE_Item_NF_Ref,  dm.cdsProcesso_DUE_Item_NF_Compl, dm.cdsProcesso_DUE_Item_Drawback,
        dm.cdsProcesso_DUE_Item_LPCO,    dm.cdsProcesso_DUE_Item_Doc_Imp,  dm.cdsProcesso_DUE_Item_Doc_Exp,
        dm.cdsProcesso_DUE_Item_Exp_Temp, dm.cdsProcesso_DUE_Item_Atributo,
    };
    processo.setParam(QStringLiteral("NUM_CODIGO"), 1);
    for (auto _ : state) {
        state.PauseTiming(); // freeing the previous rows is not part of opening
        processo.close();
        state.ResumeTiming();
        processo.open();
        qint64 linhas = 0;
        lerLinhas(processo, linhas);
        lerLinhas(*dm.cdsProcesso_DUE, linhas);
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
    c.open(due().temp.params());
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
    TDM dm(due().temp.params(), clock);
    dm.cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
    dm.cdsProcesso->open();
    db::CachedView &item = *dm.cdsProcesso_DUE_Item;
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
