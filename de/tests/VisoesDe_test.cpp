// The DE views in the data module: keys within the parent, the parents' keys
// and the stamp, the write-back of every level through the DE, the cascades,
// and two workstations adding to one DE.

#include "app/core/TDM.h"
#include "de/core/VisoesDe.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;
using db::CachedView;

namespace {

// The ALTERACAO stamp written on post renders this moment as "20260305140709".
const QDateTime kAgora(QDate(2026, 3, 5), QTime(14, 7, 9));

int novo(CachedView &v, const QList<QPair<QString, QVariant>> &valores = {})
{
    // After post the view holds the key it assigned, read back through keyField().
    v.append();
    for (const auto &[campo, valor] : valores)
        v.setValue(campo, valor);
    v.post();
    return v.value(v.keyField()).toInt();
}

void abrirProcesso(TDM &dm, int codigo)
{
    // The process is reopened with the NUM_CODIGO parameter. The test relies on the DE views
    // following the process that this loads.
    CachedView &p = *dm.cdsProcesso;
    p.close();
    // Parameters are cleared first so one from an earlier call cannot linger.
    p.clearParams();
    p.setParam(QStringLiteral("NUM_CODIGO"), codigo);
    p.open();
}

} // namespace

TEST(VisoesDe, EveryLevelIsKeyedWithinItsParentAndWrittenAtOnce)
{
    fixtures::TempDatabase temp;
    FixedClock clock{kAgora};
    TDM dm(temp.params(), clock);
    dm.abrirVisoesIniciais();
    const auto sql = [&](const char *t) { dm.conexao().executeDirect(QString::fromLatin1(t)); };
    const auto valor = [&](const char *t) { return dm.conexao().queryValue(QString::fromLatin1(t)); };
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')");
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP-2')");
    // DE codes 1 and 3 leave a gap at 2. The new DE gets 4, the next code after the highest, not
    // the gap.
    sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (2, 1)");
    sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (2, 3)");
    abrirProcesso(dm, 2);
    VisoesDe &de = visoesDe(dm);
    CachedView &dde = *de.cdsProcesso_DDE;
    ASSERT_EQ(dde.recordCount(), 2);
    EXPECT_EQ(novo(dde, {{QStringLiteral("REFERENCIA"), QStringLiteral("EXP-2-004")}}), 4);
    EXPECT_EQ(dde.text(QStringLiteral("ALTERACAO")), QStringLiteral("20260305140709"));

    // Each child level numbers its rows from 1 within this DE and copies both parent keys, DE 4 of
    // process 2.
    for (CachedView *v : {de.cdsProcesso_DDE_Estab_NF, de.cdsProcesso_DDE_Volume, de.cdsProcesso_DDE_RE,
                          de.cdsProcesso_DDE_Outros_Docs, de.cdsProcesso_DDE_Info_Compl}) {
        EXPECT_EQ(novo(*v), 1) << v->name().toStdString();
        EXPECT_EQ(novo(*v), 2) << v->name().toStdString();
        EXPECT_EQ(v->value(QStringLiteral("COD_DDE")).toInt(), 4);
        EXPECT_EQ(v->value(QStringLiteral("COD_PROCESSO")).toInt(), 2);
    }
    CachedView &proc = *de.cdsProcesso_DDE_Info_Compl_Proc;
    // The process row is keyed under the info row posted last, which is info 2.
    EXPECT_EQ(novo(proc, {{QStringLiteral("TIPO"), 0}}), 1);
    EXPECT_EQ(proc.value(QStringLiteral("COD_INFO_COMPL")).toInt(), 2);
    // No pending changes and the counts in the database show each post is written at once.
    EXPECT_FALSE(dm.cdsProcesso->hasPendingChanges());
    EXPECT_EQ(valor("select count(*) from PROCESSO_DDE_VOLUME where COD_PROCESSO = 2 and COD_DDE = 4").toInt(), 2);
    EXPECT_EQ(valor("select COD_INFO_COMPL from PROCESSO_DDE_INFO_COMPL_PROC").toInt(), 2);

    // The other document's type shows its description.
    sql("insert into DOCUMENTO_INSTRUTIVO (CODIGO, DESCRICAO) values (7, 'Romaneio')");
    // The refresh is needed so the new type is visible when TIPO_DESCRICAO is resolved.
    dm.cdsDocumentoInstrutivo->refresh();
    CachedView &docs = *de.cdsProcesso_DDE_Outros_Docs;
    docs.edit();
    docs.setValue(QStringLiteral("TIPO"), QStringLiteral("7"));
    docs.post();
    EXPECT_EQ(docs.text(QStringLiteral("TIPO_DESCRICAO")), QStringLiteral("Romaneio"));

    // Deleting the DE leaves none of its rows; the process's other DEs stay.
    abrirProcesso(dm, 2);
    ASSERT_TRUE(dde.locate(QStringLiteral("COD_DDE"), 4));
    // Removing DE 4 deletes all six child tables' rows, which were only rows of DE 4, while DEs 1
    // and 3 stay.
    dde.remove();
    EXPECT_FALSE(dm.cdsProcesso->hasPendingChanges());
    for (const char *t : {"PROCESSO_DDE_ESTAB_NF", "PROCESSO_DDE_VOLUME", "PROCESSO_DDE_RE", "PROCESSO_DDE_OUTROS_DOCS",
                          "PROCESSO_DDE_INFO_COMPL", "PROCESSO_DDE_INFO_COMPL_PROC"})
        EXPECT_EQ(dm.conexao().queryValue(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t))).toInt(), 0)
            << t;
    EXPECT_EQ(valor("select list(COD_DDE) from PROCESSO_DDE").toString(), QStringLiteral("1,3"));
    // A process removed takes its DEs along.
    sql("delete from PROCESSO where COD_PROCESSO = 2");
    EXPECT_EQ(valor("select count(*) from PROCESSO_DDE").toInt(), 0);
}

TEST(VisoesDeEstacoes, TwoWorkstationsAddRowsToOneDe)
{
    auto banco = fixtures::ServerDatabase::create();
    // The test needs a shared server so that two data modules can hold separate connections.
    if (!banco)
        GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
    FixedClock clock{kAgora};
    TDM a(banco->params(), clock);
    TDM b(banco->params(), clock);
    a.conexao().executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')"));
    a.conexao().executeDirect(QStringLiteral("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (1, 1)"));
    for (TDM *dm : {&a, &b})
        abrirProcesso(*dm, 1);
    // Both start an RE row before either is written.
    CachedView &ra = *visoesDe(a).cdsProcesso_DDE_RE;
    CachedView &rb = *visoesDe(b).cdsProcesso_DDE_RE;
    // Both rows are started before either is posted. The result "1:de A|2:de B" shows B's post
    // gets key 2 instead of repeating A's 1.
    ra.append();
    rb.append();
    ra.setValue(QStringLiteral("NUMERO_RE"), QStringLiteral("de A"));
    rb.setValue(QStringLiteral("NUMERO_RE"), QStringLiteral("de B"));
    ra.post();
    EXPECT_NO_THROW(rb.post());
    EXPECT_FALSE(a.cdsProcesso->hasPendingChanges());
    EXPECT_FALSE(b.cdsProcesso->hasPendingChanges());
    EXPECT_EQ(a.conexao()
                  .queryValue(QStringLiteral("select list(COD_RE || ':' || NUMERO_RE, '|') from "
                                             "(select * from PROCESSO_DDE_RE order by COD_RE)"))
                  .toString(),
              QStringLiteral("1:de A|2:de B"));
}
