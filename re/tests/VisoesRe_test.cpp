// The RE views in the data module: keys within the parent and over the whole
// table, new-row defaults and stamps, unit values that are never stored, the
// write-back of every level (cover drawback lines too), the cascades and two
// workstations adding to one cover.

#include "app/core/TDM.h"
#include "re/core/CopiaPadraoRe.h"
#include "re/core/VisoesRe.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

// PrintTo is declared in Qt's namespace so that googletest finds it by argument-dependent lookup
// and prints QString values as quoted text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace vestra;
using db::CachedView;

namespace {

// The fixed moment given to the clock. kCarimbo is that moment written as the fourteen digits the
// stamps hold.
const QDateTime kAgora(QDate(2026, 3, 5), QTime(14, 7, 9));
const QString kCarimbo = QStringLiteral("20260305140709");

// Fixture: a fresh temporary database and a data module on the fixed clock. Processes 1 (EXP-1)
// and 2 (EXP-2) are inserted directly, after the views have opened.
class VisoesReTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    FixedClock clock{kAgora};
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        for (int p : {1, 2})
            sql(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (?, ?)"),
                {p, QStringLiteral("EXP-%1").arg(p)});
    }

    VisoesRe &re() { return visoesRe(*dm); }
    void sql(const QString &text, const QVariantList &params = {}) { dm->conexao().executeDirect(text, params); }
    QVariant scalar(const QString &text, const QVariantList &params = {})
    {
        return dm->conexao().queryValue(text, params);
    }

    // Closing, clearing parameters and opening again reloads cdsProcesso and the views below it
    // for the given process. Clearing drops any parameter set by an earlier call.
    void abrirProcesso(int codigo)
    {
        CachedView &p = *dm->cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_CODIGO"), codigo);
        p.open();
    }

    // Appends and posts a row in v; returns its own key.
    int novo(CachedView &v, const QList<QPair<QString, QVariant>> &valores = {})
    {
        v.append();
        for (const auto &[campo, valor] : valores)
            v.setValue(campo, valor);
        v.post();
        return v.value(v.keyField()).toInt();
    }
};

} // namespace

TEST_F(VisoesReTest, KeysAreCountedWithinTheParent)
{
    abrirProcesso(1);
    CachedView &capa = *re().cdsProcesso_Capa;
    // The first cover of process 1 is numbered 1 and takes its parent's COD_PROCESSO.
    EXPECT_EQ(novo(capa), 1);
    EXPECT_EQ(capa.value("COD_PROCESSO").toInt(), 1);

    // A process holding covers 1 and 3 gets 4.
    sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA) values (2, 1)");
    sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA) values (2, 3)");
    abrirProcesso(2);
    ASSERT_EQ(capa.recordCount(), 2);
    // The new key is the highest key in the parent plus one, 3 + 1 = 4, not the row count plus
    // one, which would be 3.
    EXPECT_EQ(novo(capa), 4);

    // Every level below a cover counts from 1 within its own parent.
    struct Caso {
        CachedView *visao;
        CachedView *pai; // the level whose rows are walked
    };
    // Each level is paired with the view whose current row is its parent. Drawback comes before
    // its notes and Adicao before Adicao_DB, so the parent rows exist when the children are
    // posted.
    const Caso casos[] = {
        {re().cdsProcesso_Capa_Item, &capa},
        {re().cdsProcesso_Capa_Adicao, &capa},
        {re().cdsProcesso_Capa_Drawback, &capa},
        {re().cdsProcesso_Capa_Drawback_Nota, re().cdsProcesso_Capa_Drawback},
        {re().cdsProcesso_Capa_Adicao_DB, re().cdsProcesso_Capa_Adicao},
    };
    for (const Caso &c : casos)
        for (int p = 0; p < 2; ++p) {
            // Two parent rows are used in turn. Each count starts again at 1 under the new current
            // parent.
            c.pai->setCurrentIndex(p);
            EXPECT_EQ(novo(*c.visao), 1) << c.visao->name().toStdString();
            EXPECT_EQ(novo(*c.visao), 2) << c.visao->name().toStdString();
            // Whatever level is posted, the child carries the process and cover of the cover
            // view's current row.
            for (const QString &pai : {QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_CAPA")})
                EXPECT_EQ(c.visao->value(pai), capa.value(pai)) << c.visao->name().toStdString();
        }
    // Every post is written at once, so the process is left with nothing pending.
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
    // 4 items: two under each of the first two covers of process 2.
    EXPECT_EQ(scalar("select count(*) from PROCESSO_CAPA_ITEM where COD_PROCESSO = 2").toInt(), 4);
    // Notes are numbered within each drawback: drawbacks 1 and 2 each hold notes 1 and 2.
    EXPECT_EQ(scalar("select list(COD_DRAWBACK || ':' || COD_DRAWBACK_NOTA) from (select * from "
                     "PROCESSO_CAPA_DRAWBACK_NOTA where COD_PROCESSO = 2 order by COD_DRAWBACK, COD_DRAWBACK_NOTA)")
                  .toString(),
              QStringLiteral("1:1,1:2,2:1,2:2"));
}

// These two tables take their keys from the whole table rather than from the parent rows.
TEST_F(VisoesReTest, ManufacturerAndCcptcLinesAreCountedOverTheWholeTable)
{
    sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA) values (1, 1)");
    sql("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO) values (1, 1, 1)");
    sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA) values (2, 1)");
    sql("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO) values (2, 1, 1)");
    for (const char *tabela : {"PROCESSO_FABRICANTE", "PROCESSO_CCPTC"}) {
        const QString t = QString::fromLatin1(tabela);
        const QString chave = t == u"PROCESSO_FABRICANTE" ? QStringLiteral("COD_FABRICANTE") : QStringLiteral("COD_CCPTC");
        // 41 in another process, 7 in this one.
        sql(QStringLiteral("insert into %1 (COD_PROCESSO, COD_CAPA, COD_ADICAO, %2) values (1, 1, 1, 41)").arg(t, chave));
        sql(QStringLiteral("insert into %1 (COD_PROCESSO, COD_CAPA, COD_ADICAO, %2) values (2, 1, 1, 7)").arg(t, chave));
    }
    abrirProcesso(2);
    for (CachedView *v : {re().cdsProcesso_Fabricante, re().cdsProcesso_CCPTC}) {
        ASSERT_EQ(v->recordCount(), 1) << v->name().toStdString();
        // 41 + 1 = 42, and the next post gives 43. Both rows take the addition and process of the
        // current parent.
        EXPECT_EQ(novo(*v), 42) << v->name().toStdString();
        EXPECT_EQ(novo(*v), 43) << v->name().toStdString();
        EXPECT_EQ(v->value("COD_ADICAO").toInt(), 1);
        EXPECT_EQ(v->value("COD_PROCESSO").toInt(), 2);
    }
    // The seeded row plus the two posted ones make 3 rows in process 2.
    EXPECT_EQ(scalar("select count(*) from PROCESSO_FABRICANTE where COD_PROCESSO = 2").toInt(), 3);
}

TEST_F(VisoesReTest, NewRowsTakeTheirDefaultsAndStamps)
{
    abrirProcesso(1);
    CachedView &capa = *re().cdsProcesso_Capa;
    capa.append();
    const QString nao = QStringLiteral("Não");
    // Each option starts as Não on append, before any post.
    for (const char *opcao : {"PAGTOTAL_PESO_OPCAO", "PAGTOTAL_FRETE_OPCAO", "PAGTOTAL_SEGURO_OPCAO",
                              "PAGTOTAL_ACRESCIMO_OPCAO"})
        EXPECT_EQ(capa.value(opcao).toString(), nao) << opcao;
    // The three totals start at 0 rather than null. The weight total and ENQ_DATA_LIMITE are left
    // null.
    for (const char *total : {"PAGTOTAL_FRETE_TOTAL", "PAGTOTAL_SEGURO_TOTAL", "PAGTOTAL_ACRESCIMO_TOTAL"}) {
        EXPECT_FALSE(capa.isNull(total)) << total;
        EXPECT_EQ(capa.value(total).toDouble(), 0.0) << total;
    }
    EXPECT_TRUE(capa.isNull("PAGTOTAL_PESO_TOTAL"));
    EXPECT_TRUE(capa.isNull("ENQ_DATA_LIMITE"));
    capa.post();
    // ALTERACAO is stamped on the first post, and the default option reaches the table.
    EXPECT_EQ(scalar("select ALTERACAO || '|' || PAGTOTAL_SEGURO_OPCAO from PROCESSO_CAPA").toString(),
              kCarimbo + QStringLiteral("|Não"));

    // Every later post stamps the change again.
    clock.set(kAgora.addSecs(61));
    capa.edit();
    capa.setValue("NUM_RE", "260000001001");
    capa.post();
    EXPECT_EQ(scalar("select ALTERACAO from PROCESSO_CAPA").toString(), QStringLiteral("20260305140810"));

    // A template: CRIACAO when made, its key and ALTERACAO when posted.
    clock.set(kAgora);
    CachedView &padrao = *re().cdsPadrao_RE_Capa;
    padrao.setParam("NUM_CLIENTE", 5);
    padrao.open();
    padrao.append();
    // CRIACAO is set when the template row is appended. The key stays null until the row is
    // posted.
    EXPECT_EQ(padrao.value("CRIACAO").toString(), kCarimbo);
    EXPECT_TRUE(padrao.isNull("COD_PADRAO_RE_CAPA"));
    padrao.setValue("CLIENTE", 5);
    // The clock moves one second before the post, so ALTERACAO ends one second after CRIACAO.
    clock.set(kAgora.addSecs(1));
    padrao.post();
    EXPECT_EQ(padrao.value("COD_PADRAO_RE_CAPA").toInt(), 1);
    EXPECT_EQ(scalar("select CRIACAO || '|' || ALTERACAO from PADRAO_RE_CAPA").toString(),
              kCarimbo + QStringLiteral("|20260305140710"));

    // A product: its key while it is being inserted.
    sql("insert into PRODUTOS (COD_PRODUTOS, PRODUTO) values (9, 'CAFE')");
    CachedView &produtos = *re().cdsProdutos;
    produtos.open();
    produtos.append();
    // A product's key is already set while it is being inserted: the highest key 9 plus one.
    EXPECT_EQ(produtos.value("COD_PRODUTOS").toInt(), 10);
    produtos.setValue("PRODUTO", "ACUCAR");
    produtos.post();
    EXPECT_EQ(scalar("select count(*) from PRODUTOS").toInt(), 2);
}

TEST_F(VisoesReTest, UnitValuesAreShownAndNeverStored)
{
    abrirProcesso(1);
    novo(*re().cdsProcesso_Capa);
    struct Caso {
        QVariant total, quantidade, esperado;
    };
    // Each case is a total, a quantity and the expected unit value, which is total / quantity. The
    // value is empty when the quantity is zero or null and when the total is zero or null; 7.5 /
    // 2.5 gives 3.
    const Caso casos[] = {
        {100.0, 0.0, QVariant()},
        {100.0, 4.0, 25.0},
        {0.0, 4.0, QVariant()},
        {QVariant(), 4.0, QVariant()},
        {100.0, QVariant(), QVariant()},
        {7.5, 2.5, 3.0},
    };
    // Each computed column with the total and quantity it is derived from, for both the CV and the
    // LE totals.
    const struct {
        const char *campo, *total, *quantidade;
    } colunas[] = {
        {"ME_COM_VALOR_CV", "PT_VALOR_CV", "ME_COM_QUANTIDADE"}, {"ME_VALOR_CV", "PT_VALOR_CV", "ME_QUANTIDADE"},
        {"PL_VALOR_CV", "PT_VALOR_CV", "PL_QUANTIDADE"},         {"ME_COM_VALOR_LE", "PT_VALOR_LE", "ME_COM_QUANTIDADE"},
        {"ME_VALOR_LE", "PT_VALOR_LE", "ME_QUANTIDADE"},         {"PL_VALOR_LE", "PT_VALOR_LE", "PL_QUANTIDADE"},
    };
    CachedView &produtos = *re().cdsProdutos;
    produtos.open();
    // The same checks run on the items and on the products: 6 cases × 6 columns = 36 rows each.
    for (CachedView *v : {re().cdsProcesso_Capa_Item, &produtos})
        for (const Caso &c : casos)
            for (const auto &u : colunas) {
                v->append();
                v->setValue(u.total, c.total);
                v->setValue(u.quantidade, c.quantidade);
                // The value is computed before the post, while the row is still being inserted,
                // and is the same after it.
                EXPECT_EQ(v->value(u.campo), c.esperado) << v->name().toStdString() << " " << u.campo;
                v->post();
                EXPECT_EQ(v->value(u.campo), c.esperado) << v->name().toStdString() << " " << u.campo;
                // Writing a computed column throws db::DbError.
                EXPECT_THROW(v->setValue(u.campo, 1.0), db::DbError);
            }
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
    // 36 rows posted as items, one per case and column.
    EXPECT_EQ(scalar("select count(*) from PROCESSO_CAPA_ITEM").toInt(), 36);
    // coalesce over the six unit columns is null for every row, so none of them were written to
    // either table.
    EXPECT_EQ(scalar("select count(*) from PROCESSO_CAPA_ITEM where coalesce(ME_COM_VALOR_CV, ME_VALOR_CV, "
                     "PL_VALOR_CV, ME_COM_VALOR_LE, ME_VALOR_LE, PL_VALOR_LE) is not null")
                  .toInt(),
              0);
    EXPECT_EQ(scalar("select count(*) from PRODUTOS where coalesce(ME_COM_VALOR_CV, ME_VALOR_CV, PL_VALOR_CV, "
                     "ME_COM_VALOR_LE, ME_VALOR_LE, PL_VALOR_LE) is not null")
                  .toInt(),
              0);

    // The cover's balance and commission value have no rule: empty, never written.
    CachedView &capa = *re().cdsProcesso_Capa;
    // Each field is checked in its own edit, which is cancelled afterwards, so the cover is left
    // as it was.
    for (const char *campo : {"PAGTOTAL_SALDO_TOTAL", "COMISSAO_VALOR"}) {
        EXPECT_TRUE(capa.value(campo).isNull()) << campo;
        capa.edit();
        EXPECT_THROW(capa.setValue(campo, 1.0), db::DbError) << campo;
        capa.cancel();
    }
}

TEST_F(VisoesReTest, ItemsLookUpTheirManufacturersNumbers)
{
    // CNPJ by the register's CODIGO, CPF by its CODIGO_FABRICANTE.
    sql("insert into FABRICANTE (CODIGO_FABRICANTE, CODIGO, CNPJ, CPF) values (3, 8, '11222333000181', '')");
    sql("insert into FABRICANTE (CODIGO_FABRICANTE, CODIGO, CNPJ, CPF) values (8, 30, '', '12345678909')");
    // The manufacturer view is refreshed so it sees the rows inserted directly with SQL.
    dm->cdsFabricante->refresh();
    abrirProcesso(1);
    novo(*re().cdsProcesso_Capa);
    CachedView &item = *re().cdsProcesso_Capa_Item;
    // Manufacturer 8 finds the CNPJ on the row whose CODIGO is 8 and the CPF on the row whose
    // CODIGO_FABRICANTE is 8; these are two different rows.
    novo(item, {{"FABRICANTE", 8}});
    EXPECT_EQ(item.value("FABRICANTE_CNPJ").toString(), QStringLiteral("11222333000181"));
    EXPECT_EQ(item.value("FABRICANTE_CPF").toString(), QStringLiteral("12345678909"));
    // 99 matches neither column, so the CNPJ comes back null.
    novo(item, {{"FABRICANTE", 99}});
    EXPECT_TRUE(item.value("FABRICANTE_CNPJ").isNull());
}

TEST_F(VisoesReTest, CoverDrawbackLinesAreWrittenAtOnceAndSurviveReopening)
{
    abrirProcesso(1);
    novo(*re().cdsProcesso_Capa);
    CachedView &drawback = *re().cdsProcesso_Capa_Drawback;
    CachedView &nota = *re().cdsProcesso_Capa_Drawback_Nota;
    // Drawback 1 with note 1, then drawback 2. Each is written when posted, without any call on
    // the process.
    EXPECT_EQ(novo(drawback, {{"ATO_CONCESSORIO", "20260000001"}}), 1);
    EXPECT_EQ(novo(nota, {{"NUMERO", "123"}}), 1);
    EXPECT_EQ(novo(drawback, {{"ATO_CONCESSORIO", "20260000002"}}), 2);
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());

    // Closing without writing anything more loses nothing.
    dm->cdsProcesso->close();
    abrirProcesso(1);
    ASSERT_EQ(drawback.recordCount(), 2);
    // After reopening, the first drawback is current and its note is listed.
    EXPECT_EQ(drawback.value("ATO_CONCESSORIO").toString(), QStringLiteral("20260000001"));
    ASSERT_EQ(nota.recordCount(), 1);
    EXPECT_EQ(nota.value("NUMERO").toString(), QStringLiteral("123"));
    drawback.last();
    EXPECT_EQ(drawback.value("COD_DRAWBACK").toInt(), 2);
    // Drawback 2 has no notes, so the note view shows 0 rows once the drawback moves.
    EXPECT_EQ(nota.recordCount(), 0);
}

TEST_F(VisoesReTest, DeletingACoverLeavesNothingOfItsSubtree)
{
    abrirProcesso(1);
    CachedView &capa = *re().cdsProcesso_Capa;
    // Two covers, each with one row at every level. Each row attaches to the current parent row,
    // so the parents are posted first.
    for (int c = 0; c < 2; ++c) {
        novo(capa);
        novo(*re().cdsProcesso_Capa_Item);
        novo(*re().cdsProcesso_Capa_Adicao);
        novo(*re().cdsProcesso_Fabricante);
        novo(*re().cdsProcesso_CCPTC);
        novo(*re().cdsProcesso_Capa_Adicao_DB);
        novo(*re().cdsProcesso_Capa_Drawback);
        novo(*re().cdsProcesso_Capa_Drawback_Nota);
    }
    const char *const tabelas[] = {"PROCESSO_CAPA", "PROCESSO_CAPA_ITEM", "PROCESSO_CAPA_ADICAO",
                                   "PROCESSO_FABRICANTE", "PROCESSO_CCPTC", "PROCESSO_CAPA_ADICAO_DRAWBACK",
                                   "PROCESSO_CAPA_DRAWBACK", "PROCESSO_CAPA_DRAWBACK_NOTA"};
    // For the given cover of process 1, counts the rows in each of the eight tables, in the order
    // listed.
    auto contar = [&](int codCapa) {
        QList<int> n;
        for (const char *t : tabelas)
            n << scalar(QStringLiteral("select count(*) from %1 where COD_PROCESSO = 1 and COD_CAPA = ?")
                            .arg(QString::fromLatin1(t)),
                        {codCapa})
                     .toInt();
        return n;
    };
    // Eight ones: one row in every table under cover 1.
    ASSERT_EQ(contar(1), QList<int>(8, 1));

    capa.first();
    // Removing the first cover deletes its rows at every level in the table at once, while cover 2
    // keeps all of its rows.
    capa.remove();
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
    EXPECT_EQ(contar(1), QList<int>(8, 0));
    EXPECT_EQ(contar(2), QList<int>(8, 1));
    // The cached tree lost the cover's rows too.
    ASSERT_EQ(capa.recordCount(), 1);
    EXPECT_EQ(capa.value("COD_CAPA").toInt(), 2);
    // The cached item view now holds only cover 2's item.
    EXPECT_EQ(re().cdsProcesso_Capa_Item->recordCount(), 1);

    // The process takes the rest with it.
    dm->cdsProcesso->remove();
    EXPECT_EQ(contar(2), QList<int>(8, 0));
}

TEST_F(VisoesReTest, ATemplateGivesACoverItsHeader)
{
    sql("insert into PADRAO_RE_CAPA (COD_PADRAO_RE_CAPA, CLIENTE, EXPORTADOR, REFERENCIA, EXP_CNPJ, "
        "PAGTOTAL_SALDO_TOTAL, COMISSAO_VALOR, OBS_EXP, CRIACAO, ALTERACAO) values "
        "(1, 5, 6, 'CAFE', '11222333000181', 10, 20, 'embarque parcial', '20250101000000', '20250101000000')");
    sql("insert into PADRAO_RE_CAPA (COD_PADRAO_RE_CAPA, CLIENTE, REFERENCIA) values (2, 7, 'SOJA')");
    CachedView &padrao = *re().cdsPadrao_RE_Capa;
    // By client, exporter or name.
    struct Caso {
        const char *parametro;
        QVariant valor;
        int esperados;
    };
    // Templates can be found by client, by exporter or by reference; client 8 has none.
    for (const Caso &c : {Caso{"NUM_CLIENTE", 5, 1}, Caso{"NUM_EXPORTADOR", 6, 1}, Caso{"NUM_REFERENCIA", "SOJA", 1},
                          Caso{"NUM_CLIENTE", 8, 0}}) {
        padrao.close();
        padrao.clearParams();
        padrao.setParam(c.parametro, c.valor);
        padrao.open();
        EXPECT_EQ(padrao.recordCount(), c.esperados) << c.parametro;
    }
    padrao.close();
    padrao.clearParams();
    padrao.setParam("NUM_CLIENTE", 5);
    padrao.open();

    // colunasDoPadrao lists the columns copied from a template: REFERENCIA first and OBS_EXP last,
    // without the balance or ALTERACAO.
    const QStringList colunas = re::colunasDoPadrao();
    EXPECT_EQ(colunas.first(), QStringLiteral("REFERENCIA"));
    EXPECT_EQ(colunas.last(), QStringLiteral("OBS_EXP"));
    EXPECT_FALSE(colunas.contains(QStringLiteral("PAGTOTAL_SALDO_TOTAL")));
    EXPECT_FALSE(colunas.contains(QStringLiteral("ALTERACAO")));

    abrirProcesso(1);
    CachedView &capa = *re().cdsProcesso_Capa;
    capa.append();
    // Copies the current template, client 5's, into the new cover before it is posted.
    re::copiarPadrao(padrao, capa);
    capa.post();
    // The template's balance of 10 is not copied and reads as 0 through coalesce. ALTERACAO holds
    // the fixed clock's stamp rather than the template's own.
    EXPECT_EQ(scalar("select REFERENCIA || '|' || EXP_CNPJ || '|' || OBS_EXP || '|' || ALTERACAO || '|' || "
                     "coalesce(cast(PAGTOTAL_SALDO_TOTAL as integer), 0) from PROCESSO_CAPA")
                  .toString(),
              QStringLiteral("CAFE|11222333000181|embarque parcial|") + kCarimbo + QStringLiteral("|0"));
}

TEST(VisoesReEstacoes, TwoWorkstationsAddItemsToOneCover)
{
    // This test needs a server shared by two connections; without one it is skipped.
    auto banco = fixtures::ServerDatabase::create();
    if (!banco)
        GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
    FixedClock clock{kAgora};
    // Two data modules on the same database stand for two workstations.
    TDM a(banco->params(), clock);
    TDM b(banco->params(), clock);
    a.conexao().executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')"));
    a.conexao().executeDirect(QStringLiteral("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA) values (1, 1)"));
    for (TDM *dm : {&a, &b}) {
        dm->cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
        dm->cdsProcesso->open();
    }
    // Both start an item before either is written.
    CachedView &ia = *visoesRe(a).cdsProcesso_Capa_Item;
    CachedView &ib = *visoesRe(b).cdsProcesso_Capa_Item;
    // Both items are appended before either one is posted.
    ia.append();
    ib.append();
    ia.setValue(QStringLiteral("REFERENCIA"), QStringLiteral("de A"));
    ib.setValue(QStringLiteral("REFERENCIA"), QStringLiteral("de B"));
    ia.post();
    // B's post succeeds although A already took key 1: A's item is numbered 1 and B's item 2.
    EXPECT_NO_THROW(ib.post());
    EXPECT_FALSE(a.cdsProcesso->hasPendingChanges());
    EXPECT_FALSE(b.cdsProcesso->hasPendingChanges());
    EXPECT_EQ(a.conexao().queryValue(QStringLiteral("select list(COD_ITEM || ':' || REFERENCIA, '|') from "
                                                    "(select * from PROCESSO_CAPA_ITEM order by COD_ITEM)"))
                  .toString(),
              QStringLiteral("1:de A|2:de B"));
}
