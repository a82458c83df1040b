// The DU-E tree in the data module: keys within the parent, stamps, the
// stored commission, write-back through the parents and the cascades.

#include "app/core/TDM.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;
using db::CachedView;
using State = CachedView::State;

namespace {

// The fixed clock makes every CRIACAO and ALTERACAO stamp predictable, down to the second.
const QDateTime kAgora(QDate(2026, 12, 13), QTime(9, 41, 5));

// Each test gets its own temporary database, a clock that moves only when set, and a fresh data
// module; SetUp leaves processes 1 and 2 in the database, with no DU-E rows.
class ArvoreDue : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    FixedClock clock{kAgora};
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        // The initial views must be opened before cdsProcesso and its DU-E children can be used.
        dm->abrirVisoesIniciais();
        for (int p : {1, 2})
            sql(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (?, ?)"),
                {p, QStringLiteral("EXP-%1").arg(p)});
    }

    // sql and scalar go straight to the data module's connection, around the views, to plant rows
    // and to check what was really stored.
    void sql(const QString &text, const QVariantList &params = {}) { dm->conexao().executeDirect(text, params); }
    QVariant scalar(const QString &text, const QVariantList &params = {})
    {
        return dm->conexao().queryValue(text, params);
    }

    // The view is closed and its parameters cleared before the new code is set, so opening reads
    // that process again from the database instead of keeping the cached rows.
    void abrirProcesso(int codigo)
    {
        CachedView &p = *dm->cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_CODIGO"), codigo);
        p.open();
    }

    // Appends and posts a row in v; returns its own key.
    int novo(CachedView &v, const QString &chave, const QList<QPair<QString, QVariant>> &valores = {})
    {
        // The key is read after post, because it is only given then, counted within the current
        // parent row.
        v.append();
        for (const auto &[campo, valor] : valores)
            v.setValue(campo, valor);
        v.post();
        return v.value(chave).toInt();
    }
};

} // namespace

TEST_F(ArvoreDue, KeysAreCountedWithinTheirParent)
{
    abrirProcesso(1);
    CachedView &due = *visoesDue(*dm).cdsProcesso_DUE;
    // The new DU-E takes its parent's COD_PROCESSO and the first key of that process.
    EXPECT_EQ(novo(due, "COD_DUE"), 1);
    EXPECT_EQ(due.value("COD_PROCESSO").toInt(), 1);

    // A process holding DU-E 1 and 3 gets 4.
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (2, 1)");
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (2, 3)");
    abrirProcesso(2);
    ASSERT_EQ(due.recordCount(), 2);
    // The key is one above the highest, not one above the count: with DU-E 1 and 3 the count is 2,
    // yet the new key is 4.
    EXPECT_EQ(novo(due, "COD_DUE"), 4);

    // Items of two DU-Es of one process, and events of two follow-up rows of
    // one DU-E, are numbered each from 1.
    CachedView &item = *visoesDue(*dm).cdsProcesso_DUE_Item;
    CachedView &acomp = *visoesDue(*dm).cdsProcesso_DUE_Acompanhamento;
    CachedView &evento = *visoesDue(*dm).cdsProcesso_DUE_Evento;
    for (int d = 0; d < 2; ++d) {
        // Moving the current DU-E moves the item view to that DU-E's items, so each DU-E numbers
        // its items from 1.
        due.setCurrentIndex(d);
        EXPECT_EQ(novo(item, "COD_DUE_ITEM"), 1);
        EXPECT_EQ(novo(item, "COD_DUE_ITEM"), 2);
        EXPECT_EQ(item.value("COD_PROCESSO_DUE").toInt(), due.value("COD_DUE").toInt());
    }
    EXPECT_EQ(novo(acomp, "COD_ACOMPANHAMENTO"), 1);
    EXPECT_EQ(novo(acomp, "COD_ACOMPANHAMENTO"), 2);
    for (int a = 0; a < 2; ++a) {
        acomp.setCurrentIndex(a);
        EXPECT_EQ(novo(evento, "COD_EVENTO"), 1);
        EXPECT_EQ(novo(evento, "COD_EVENTO"), 2);
        EXPECT_EQ(evento.value("ACOMPANHAMENTO").toInt(), a + 1);
    }
    // Each post reached the database at once, through the parents.
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM where COD_PROCESSO = 2").toInt(), 4);
    // The list pairs COD_EVENTO with ACOMPANHAMENTO: events 1 and 2 under follow-up 1, then 1 and
    // 2 under follow-up 2.
    EXPECT_EQ(scalar("select list(COD_EVENTO || ':' || ACOMPANHAMENTO) from "
                     "(select * from PROCESSO_DUE_EVENTO order by ACOMPANHAMENTO, COD_EVENTO)")
                  .toString(),
              QStringLiteral("1:1,2:1,1:2,2:2"));

    // Reading the process again gives each level in key order.
    abrirProcesso(2);
    // Process 2 now holds DU-E 1, 3 and 4, and the view starts on DU-E 1.
    ASSERT_EQ(due.recordCount(), 3);
    EXPECT_EQ(due.value("COD_DUE").toInt(), 1);
    EXPECT_EQ(item.recordCount(), 2);
    EXPECT_EQ(item.value("COD_DUE_ITEM").toInt(), 1);
    due.next();
    EXPECT_EQ(due.value("COD_DUE").toInt(), 3);
    EXPECT_EQ(acomp.recordCount(), 2);
    acomp.last();
    EXPECT_EQ(evento.recordCount(), 2);
    due.last();
    EXPECT_EQ(due.value("COD_DUE").toInt(), 4);
    // DU-E 4 has no items, since the item loop only covered view indexes 0 and 1.
    EXPECT_EQ(item.recordCount(), 0);
}

TEST_F(ArvoreDue, ItemsStoreTheirCommissionAndStamps)
{
    abrirProcesso(1);
    CachedView &due = *visoesDue(*dm).cdsProcesso_DUE;
    CachedView &item = *visoesDue(*dm).cdsProcesso_DUE_Item;
    novo(due, "COD_DUE");
    const QString alteracaoDue = due.text("ALTERACAO");

    // The commission is VALOR_LE times the percentage over 100, so 1000 at 5 gives 50; a zero or
    // missing operand gives 0 rather than null.
    const struct {
        QVariant valorLe, percentual;
        double comissao;
    } casos[] = {
        {1000.0, 5.0, 50.0},
        {1000.0, 0.0, 0.0},
        {1000.0, QVariant(), 0.0},
        {QVariant(), 5.0, 0.0},
    };
    for (const auto &c : casos) {
        const int n = novo(item, "COD_DUE_ITEM",
                           {{"VALOR_LE", c.valorLe}, {"COMISSAO_AGENTE_PERCENTUAL", c.percentual}});
        // The computed value is checked in the view and then as stored in the database.
        EXPECT_DOUBLE_EQ(item.value("COMISSAO_AGENTE_VALOR").toDouble(), c.comissao) << n;
        EXPECT_DOUBLE_EQ(scalar("select COMISSAO_AGENTE_VALOR from PROCESSO_DUE_ITEM where COD_DUE_ITEM = ?", {n})
                             .toDouble(),
                         c.comissao)
            << n;
    }

    // The first post stamps both; a later one renews only ALTERACAO.
    item.first();
    // The stamp is kAgora as year, month, day, hour, minute and second digits, with no separators.
    EXPECT_EQ(item.text("CRIACAO"), QStringLiteral("20261213094105"));
    EXPECT_EQ(item.text("ALTERACAO"), item.text("CRIACAO"));
    // One second later, so a renewed ALTERACAO differs from CRIACAO.
    clock.set(kAgora.addSecs(1));
    item.edit();
    item.setValue("COMISSAO_AGENTE_PERCENTUAL", 10.0);
    // The commission follows the typing before the post.
    EXPECT_DOUBLE_EQ(item.value("COMISSAO_AGENTE_VALOR").toDouble(), 100.0);
    item.post();
    // Only ALTERACAO moves to the new second; CRIACAO keeps the first post's stamp.
    EXPECT_EQ(scalar("select CRIACAO || '|' || ALTERACAO || '|' || COMISSAO_AGENTE_VALOR from PROCESSO_DUE_ITEM "
                     "where COD_DUE_ITEM = 1")
                  .toString(),
              QStringLiteral("20261213094105|20261213094106|100.0000000000000"));

    // Posting an item writes the item: the DU-E and the process it put into
    // editing go back to browsing unstamped.
    EXPECT_EQ(due.state(), State::Browsing);
    EXPECT_EQ(dm->cdsProcesso->state(), State::Browsing);
    // The DU-E keeps the ALTERACAO of its own first post, so the item's post did not restamp it.
    EXPECT_EQ(scalar("select ALTERACAO from PROCESSO_DUE").toString(), alteracaoDue);
    EXPECT_TRUE(scalar("select ALTERACAO from PROCESSO where COD_PROCESSO = 1").isNull());

    // A sub-record stamps itself, and a change of the DU-E waiting in its
    // editing goes with it.
    due.edit();
    due.setValue("OBSERVACOES_GERAIS", QStringLiteral("Carga paletizada"));
    novo(*visoesDue(*dm).cdsProcesso_DUE_Item_LPCO, "COD_LPCO", {{"LPCO", QStringLiteral("E2100000001")}});
    // Posting the LPCO also wrote the DU-E's pending OBSERVACOES_GERAIS, stamped with the current
    // second.
    EXPECT_EQ(due.state(), State::Browsing);
    EXPECT_EQ(scalar("select OBSERVACOES_GERAIS || '|' || ALTERACAO from PROCESSO_DUE").toString(),
              QStringLiteral("Carga paletizada|20261213094106"));
    EXPECT_EQ(scalar("select CRIACAO from PROCESSO_DUE_ITEM_LPCO").toString(), QStringLiteral("20261213094106"));
}

TEST_F(ArvoreDue, DeletedRowsTakeTheirChildrenWithThem)
{
    abrirProcesso(1);
    CachedView &due = *visoesDue(*dm).cdsProcesso_DUE;
    CachedView &item = *visoesDue(*dm).cdsProcesso_DUE_Item;
    CachedView &drawback = *visoesDue(*dm).cdsProcesso_DUE_Item_Drawback;
    CachedView &nfRef = *visoesDue(*dm).cdsProcesso_DUE_Item_NF_Ref;
    novo(due, "COD_DUE");
    novo(item, "COD_DUE_ITEM");
    novo(item, "COD_DUE_ITEM");
    // The drawback and the referenced NF hang under item 2, the current item after the two
    // inserts.
    novo(drawback, "COD_DRAWBACK", {{"TIPO", QStringLiteral("AC")}});
    novo(nfRef, "COD_DUE_ITEM_NF_REF", {{"QTDE_MED_ESTATISTICA", 10.0}});
    novo(*visoesDue(*dm).cdsProcesso_DUE_Capa_Item, "COD_DUE_CAPA_ITEM");
    novo(*visoesDue(*dm).cdsProcesso_DUE_Acompanhamento, "COD_ACOMPANHAMENTO");
    novo(*visoesDue(*dm).cdsProcesso_DUE_Evento, "COD_EVENTO");

    // Item 2 goes at once with its sub-records; the next item takes number 2
    // and starts empty, in the view and in the database.
    ASSERT_EQ(item.value("COD_DUE_ITEM").toInt(), 2);
    // The delete reaches the database at once and removes item 2's sub-records with it.
    item.remove();
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM_DRAWBACK").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM_NF_REF").toInt(), 0);
    // With only item 1 left, the highest key is 1, so the new item takes 2 again without
    // inheriting the old sub-records.
    EXPECT_EQ(novo(item, "COD_DUE_ITEM"), 2);
    EXPECT_EQ(drawback.recordCount(), 0);
    EXPECT_EQ(nfRef.recordCount(), 0);
    abrirProcesso(1);
    item.last();
    EXPECT_EQ(item.value("COD_DUE_ITEM").toInt(), 2);
    EXPECT_EQ(drawback.recordCount(), 0);
    EXPECT_EQ(nfRef.recordCount(), 0);

    // Deleting a process removes its whole DU-E tree and nothing of another.
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (2, 1)");
    sql("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM) values (2, 1, 1)");
    // A drawback under process 1's current item gives the cascade one more sub-record to remove.
    novo(drawback, "COD_DRAWBACK");
    // cdsProcesso is still on process 1, so this deletes process 1.
    dm->cdsProcesso->remove();
    const char *const tabelas[] = {"PROCESSO_DUE", "PROCESSO_DUE_ITEM", "PROCESSO_DUE_CAPA_ITEM",
                                   "PROCESSO_DUE_ITEM_DRAWBACK", "PROCESSO_DUE_ACOMPANHAMENTO", "PROCESSO_DUE_EVENTO"};
    for (const char *t : tabelas) {
        // The follow-up and event tables name their process column PROCESSO; the others use
        // COD_PROCESSO.
        const bool porProcesso = QByteArray(t).endsWith("ACOMPANHAMENTO") || QByteArray(t).endsWith("EVENTO");
        const QString coluna = porProcesso ? QStringLiteral("PROCESSO") : QStringLiteral("COD_PROCESSO");
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where %2 = 1").arg(QString::fromLatin1(t), coluna)).toInt(),
                  0)
            << t;
    }
    // Process 2's item survives the delete of process 1.
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM where COD_PROCESSO = 2").toInt(), 1);
}

// Opening a process reads its DU-E tree with one statement per table, however
// many DU-Es and items it has; each parent gets its own rows, in key order,
// and nothing of another process.
TEST_F(ArvoreDue, AProcessIsReadWithOneStatementPerTableOfItsTree)
{
    // These are the eight per-item sub-record views, each filled below with rows under the same
    // keys.
    CachedView *const subRegistros[] = {
        visoesDue(*dm).cdsProcesso_DUE_Item_NF_Ref,  visoesDue(*dm).cdsProcesso_DUE_Item_NF_Compl, visoesDue(*dm).cdsProcesso_DUE_Item_Drawback,
        visoesDue(*dm).cdsProcesso_DUE_Item_LPCO,    visoesDue(*dm).cdsProcesso_DUE_Item_Doc_Imp,  visoesDue(*dm).cdsProcesso_DUE_Item_Doc_Exp,
        visoesDue(*dm).cdsProcesso_DUE_Item_Exp_Temp, visoesDue(*dm).cdsProcesso_DUE_Item_Atributo,
    };
    // keyField is the view's own key column, used both in the inserts and in the expected rows.
    auto chave = [](const CachedView &v) { return v.keyField(); };
    for (int p : {1, 2})
        for (int d : {2, 1}) { // stored against key order, as are the rows below
            sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (?, ?)", {p, d});
            sql("insert into PROCESSO_DUE_CAPA_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_CAPA_ITEM) "
                "values (?, ?, 1)",
                {p, d});
            sql("insert into PROCESSO_DUE_ACOMPANHAMENTO (PROCESSO, DUE, COD_ACOMPANHAMENTO) values (?, ?, 1)", {p, d});
            for (int e : {2, 1})
                sql("insert into PROCESSO_DUE_EVENTO (PROCESSO, DUE, ACOMPANHAMENTO, COD_EVENTO) values (?, ?, 1, ?)",
                    {p, d, e});
            for (int i : {3, 1, 2}) {
                sql("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM) values (?, ?, ?)",
                    {p, d, i});
                // Item 2 has no sub-records; the others one row more than their number.
                for (int n = (i == 2 ? 0 : i + 1); n >= 1; --n)
                    for (const CachedView *v : subRegistros) {
                        // An imported document needs its type and number.
                        const bool docImp = v == visoesDue(*dm).cdsProcesso_DUE_Item_Doc_Imp;
                        // The statement takes the view's table and key column, adding TIPO and
                        // NUMERO only for the imported documents.
                        sql(QStringLiteral("insert into %1 (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, %2%3) "
                                           "values (?, ?, ?, ?%4)")
                                .arg(v->table(), chave(*v), docImp ? QStringLiteral(", TIPO, NUMERO") : QString(),
                                     docImp ? QStringLiteral(", 'DI', '1'") : QString()),
                            {p, d, i, n});
                    }
            }
        }

    // The connection's statement counter is taken before the open, so only the statements of
    // reading the process are counted.
    const quint64 antes = dm->conexao().executedStatements();
    abrirProcesso(1);
    CachedView &due = *visoesDue(*dm).cdsProcesso_DUE;
    CachedView &item = *visoesDue(*dm).cdsProcesso_DUE_Item;
    CachedView &acomp = *visoesDue(*dm).cdsProcesso_DUE_Acompanhamento;
    CachedView &evento = *visoesDue(*dm).cdsProcesso_DUE_Evento;
    // Each row as the key columns of its parents and its own.
    auto linhas = [](const CachedView &v, const QStringList &colunas) {
        QStringList lidas;
        for (int r = 0; r < v.recordCount(); ++r) {
            QStringList valores;
            for (const QString &c : colunas)
                valores << v.value(r, v.fieldIndex(c)).toString();
            lidas << valores.join(QLatin1Char('.'));
        }
        return lidas.join(QLatin1Char(' '));
    };
    const QStringList doItem{"COD_PROCESSO", "COD_PROCESSO_DUE", "COD_PROCESSO_DUE_ITEM"};
    QStringList lido, esperado;
    for (int d = 0; d < due.recordCount(); ++d) {
        due.setCurrentIndex(d);
        // The DU-E view holds every DU-E of the process, so section keeps only the row of the
        // current one.
        lido << linhas(due, {"COD_PROCESSO", "COD_DUE"}).section(QLatin1Char(' '), d, d)
             << linhas(*visoesDue(*dm).cdsProcesso_DUE_Capa_Item, {"COD_PROCESSO", "COD_PROCESSO_DUE", "COD_DUE_CAPA_ITEM"})
             << linhas(acomp, {"PROCESSO", "DUE", "COD_ACOMPANHAMENTO"})
             << linhas(evento, {"PROCESSO", "DUE", "ACOMPANHAMENTO", "COD_EVENTO"});
        esperado << QStringLiteral("1.%1").arg(d + 1) << QStringLiteral("1.%1.1").arg(d + 1)
                 << QStringLiteral("1.%1.1").arg(d + 1) << QStringLiteral("1.%1.1.1 1.%1.1.2").arg(d + 1);
        for (int i = 0; i < item.recordCount(); ++i) {
            item.setCurrentIndex(i);
            lido << linhas(item, {"COD_PROCESSO", "COD_PROCESSO_DUE", "COD_DUE_ITEM"}).section(QLatin1Char(' '), i, i);
            esperado << QStringLiteral("1.%1.%2").arg(d + 1).arg(i + 1);
            for (const CachedView *v : subRegistros) {
                lido << linhas(*v, doItem + QStringList{chave(*v)});
                QStringList rows;
                // i is the view index: index 0 is item 1 with two rows, index 1 is item 2 with
                // none, index 2 is item 3 with four, hence n up to i + 2 and nothing when i is 1.
                for (int n = 1; i != 1 && n <= i + 2; ++n)
                    rows << QStringLiteral("1.%1.%2.%3").arg(d + 1).arg(i + 1).arg(n);
                esperado << rows.join(QLatin1Char(' '));
            }
        }
    }
    EXPECT_EQ(lido, esperado);
    // Thirteen tables: the DU-E, its header items, follow-ups, events, items and the eight
    // sub-records.
    EXPECT_EQ(dm->conexao().executedStatements() - antes, 1 + 13); // the process, then each table of its tree
}

// Two workstations change different items of one DU-E: neither stamps the
// DU-E or the process, so neither finds its parent changed by the other.
TEST(ArvoreDueEstacoes, TwoWorkstationsPostDifferentItemsOfOneDue)
{
    // This test needs a server so that two data modules can hold their own connections to one
    // database.
    auto banco = fixtures::ServerDatabase::create();
    if (!banco)
        GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
    FixedClock clock{kAgora};
    TDM a(banco->params(), clock);
    TDM b(banco->params(), clock);
    a.conexao().executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')"));
    a.conexao().executeDirect(QStringLiteral("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 1)"));
    for (int i : {1, 2})
        a.conexao().executeDirect(QStringLiteral("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, "
                                                 "COD_DUE_ITEM) values (1, 1, ?)"),
                                  {i});
    for (TDM *dm : {&a, &b}) {
        dm->cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
        dm->cdsProcesso->open();
    }
    // b moves to item 2 while a stays on item 1, so each changes a different item of the same
    // DU-E.
    visoesDue(b).cdsProcesso_DUE_Item->last();
    for (TDM *dm : {&a, &b}) {
        CachedView &item = *visoesDue(*dm).cdsProcesso_DUE_Item;
        item.edit();
        // The value is 100 times the view index plus one: a writes 100 to item 1, b writes 200 to
        // item 2.
        item.setValue(QStringLiteral("VALOR_LE"), 100.0 * (item.currentIndex() + 1));
        // Each post gets its own second, so both would stamp differently if they stamped the
        // parents.
        clock.set(clock.now().addSecs(1));
        EXPECT_NO_THROW(item.post()) << item.currentIndex();
        EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
    }
    // Both values are stored, so neither post undid or blocked the other.
    EXPECT_EQ(a.conexao().queryValue(QStringLiteral("select list(VALOR_LE, '|') from "
                                                    "(select VALOR_LE from PROCESSO_DUE_ITEM order by COD_DUE_ITEM)"))
                  .toString(),
              QStringLiteral("100.0000000000000|200.0000000000000"));
}
