// "Gerar adição" through the data module: the old additions replaced, the
// new ones numbered from 1 with their lines stored, the items pointing at
// them, and a second run leaving the same rows.

#include "app/core/TDM.h"
#include "re/core/ComandoAdicoes.h"
#include "re/core/VisoesRe.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;
using db::CachedView;
using fixtures::ScriptedPrompts;

namespace {

// Each test gets a new temporary database and a data module with a fixed clock, seeded with
// process 1's cover and items plus the leftovers of an earlier run.
class ComandoAdicoesTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')");
        sql("insert into FABRICANTE (CODIGO_FABRICANTE, CODIGO, CNPJ, UF) values (7, 7, '44555666000110', 'MG')");
        // The cover totals 1000 with freight 50 marked for apportioning and FOB 950; its exporter
        // CNPJ later appears as a manufacturer line of its own.
        sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, PAGTOTAL_VALOR_TOTAL, PAGTOTAL_VALOR_FOB, "
            "PAGTOTAL_FRETE_TOTAL, PAGTOTAL_FRETE_OPCAO, CONDICAO_VENDA_COD, EXP_CNPJ) "
            "values (1, 1, 1000, 950, 50, 'Sim', 'FOB', '11222333000181')");
        // An addition and a manufacturer line of an earlier run, to be replaced.
        sql("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, QTDE_ITEM) values (1, 1, 1, 9)");
        sql("insert into PROCESSO_FABRICANTE (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_FABRICANTE, CNPJ) "
            "values (1, 1, 1, 40, 'velho')");
        // Another process's line holds the largest manufacturer key.
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP-2')");
        // Process 2 holds manufacturer key 41, above process 1's 40, so new keys must be counted
        // over the whole table rather than per process.
        sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA) values (2, 1)");
        sql("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO) values (2, 1, 1)");
        sql("insert into PROCESSO_FABRICANTE (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_FABRICANTE, CNPJ) "
            "values (2, 1, 1, 41, 'outro')");
        // Items 1 and 2, of 570 and 380, share manufacturer 7, group A0 and a drawback act and are
        // expected in one addition; item 3, with no values and group B0, forms the second.
        const char *itens[] = {
            "(1, 1, 1, '73181500', 570, 570, 570, 7, 'A0', '20230001234', '001')",
            "(1, 1, 2, '73181500', 380, 380, 380, 7, 'A0', '20230001234', '001')",
            "(1, 1, 3, '73181500', 0, 0, 0, null, 'B0', null, null)",
        };
        for (const char *i : itens)
            sql(QStringLiteral("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, NCM, PT_VALOR_CV, "
                               "PT_VALOR_LE, PT_VALOR_COM_COBERTURA_CV, FABRICANTE, SEPARA_ADICAO, DRAWBACK_ATO, "
                               "DRAWBACK_ITEM) values ")
                + QString::fromLatin1(i));
        // Manufacturer 7 was inserted after the views opened, so that view is read again to
        // include it.
        dm->cdsFabricante->refresh();
        CachedView &p = *dm->cdsProcesso;
        // The process view is reopened on process 1, so the cover tree below it follows that
        // process.
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_CODIGO"), 1);
        p.open();
    }

    void sql(const QString &text) { dm->conexao().executeDirect(text); }
    void sql(const char *text) { sql(QString::fromLatin1(text)); }
    // Returns the first column of the query's first row.
    QVariant scalar(const char *text) { return dm->conexao().queryValue(QString::fromLatin1(text)); }

    void gerar()
    {
        ScriptedPrompts p;
        // Yes to apportioning the freight, no to lowering, zero freight both ways for item 3, and
        // no to the manufacturer question.
        p.mensagem(QStringLiteral("ratear o frete"), BotaoSim)
            .mensagem(QStringLiteral("diminuir"), BotaoNao)
            // The item without values counts as split between the two.
            .digitar(QStringLiteral("Frete com cobertura|Item: 3"), QStringLiteral("0"))
            .digitar(QStringLiteral("Frete sem cobertura|Item: 3"), QStringLiteral("0"))
            .mensagem(QStringLiteral("fabricante"), BotaoNao);
        ASSERT_TRUE(gerarAdicao(*dm, p));
    }
};

} // namespace

TEST_F(ComandoAdicoesTest, SubstituiAsAdicoesEGuardaTudo)
{
    QStringList primeira;
    // Two runs must leave identical rows, since each run replaces the previous additions.
    for (int volta = 0; volta < 2; ++volta) {
        gerar();
        EXPECT_EQ(scalar("select count(*) from PROCESSO_CAPA_ADICAO where COD_PROCESSO = 1").toInt(), 2);
        EXPECT_EQ(scalar("select list(COD_ADICAO || ':' || QTDE_ITEM || ':' || cast(PT_VALOR_FRETE as numeric(18, 2)), ' ') "
                         "from (select * from PROCESSO_CAPA_ADICAO where COD_PROCESSO = 1 order by COD_ADICAO)")
                      .toString(),
                  QStringLiteral("1:2:50.00 2:1:0.00"));
        EXPECT_EQ(scalar("select list(COD_ITEM || ':' || ADICAO || ':' || cast(PT_VALOR_FRETE as numeric(18, 2)) || ':' "
                         "|| cast(PT_VALOR_CV as numeric(18, 2)), ' ') "
                         "from (select * from PROCESSO_CAPA_ITEM order by COD_ITEM)")
                      .toString(),
                  QStringLiteral("1:1:30.00:600.00 2:1:20.00:400.00 3:2:0.00:0.00"));
        // The earlier run's manufacturer line must be gone.
        EXPECT_EQ(scalar("select count(*) from PROCESSO_FABRICANTE where CNPJ = 'velho'").toInt(), 0);
        // One manufacturer line for the two items of manufacturer 7, one for
        // the exporter; keys past the whole table's largest.
        EXPECT_EQ(scalar("select list(COD_ADICAO || ':' || CNPJ || ':' || cast(VALOR as numeric(18, 2)), ' ') from "
                         "(select * from PROCESSO_FABRICANTE where COD_PROCESSO = 1 order by COD_ADICAO)")
                      .toString(),
                  QStringLiteral("1:44555666000110:950.00 2:11222333000181:0.00"));
        // New keys start past 41, the largest key in the whole table.
        EXPECT_GT(scalar("select min(COD_FABRICANTE) from PROCESSO_FABRICANTE where COD_PROCESSO = 1").toInt(), 41);
        EXPECT_EQ(scalar("select ATO_CONCESSORIO || ':' || COD_ADICAO || ':' || COD_DRAWBACK from "
                         "PROCESSO_CAPA_ADICAO_DRAWBACK")
                      .toString(),
                  QStringLiteral("20230001234:1:1"));
        // After gerarAdicao nothing is left pending in the cover tree, so every change was written
        // back.
        EXPECT_FALSE(visoesRe(*dm).cdsProcesso_Capa->root()->hasPendingChanges());
    }
}

TEST_F(ComandoAdicoesTest, CorrecaoDoCalculoGravaItemAdicaoELinhas)
{
    gerar();
    VisoesRe &re = visoesRe(*dm);
    // Item 1 is made the current row, the one alterarItemCalculo changes.
    ASSERT_TRUE(re.cdsProcesso_Capa_Item->locate(QStringLiteral("COD_ITEM"), 1));
    ScriptedPrompts p;
    p.digitar(QStringLiteral("Valor Frete"), QStringLiteral("32,50"));
    // Freight 30 becomes 32.50, raising the item's CV 600 to 602.50 and addition 1's freight 50 to
    // 52.50 and CV 1000 to 1002.50.
    ASSERT_TRUE(alterarItemCalculo(*dm, p, AlteracaoCalculo::Frete));
    EXPECT_EQ(scalar("select cast(PT_VALOR_FRETE as numeric(18,2)) || ':' || cast(PT_VALOR_CV as numeric(18,2)) "
                     "|| ':' || cast(PT_VALOR_COM_COBERTURA_CV as numeric(18,2)) from PROCESSO_CAPA_ITEM "
                     "where COD_ITEM = 1")
                  .toString(),
              QStringLiteral("32.50:602.50:602.50"));
    EXPECT_EQ(scalar("select cast(PT_VALOR_FRETE as numeric(18,2)) || ':' || cast(PT_VALOR_CV as numeric(18,2)) "
                     "from PROCESSO_CAPA_ADICAO where COD_PROCESSO = 1 and COD_ADICAO = 1")
                  .toString(),
              QStringLiteral("52.50:1002.50"));
    QString cv;
    for (const TotalCalculo &t : totaisDaCapa(*dm))
        if (t.capaColuna == QLatin1String("PAGTOTAL_VALOR_TOTAL"))
            cv = t.diferencaTexto;
    // The cover still says 1000, so the CV difference is -2,50.
    EXPECT_EQ(cv, QStringLiteral("-2,50"));

    // The item CSV of the cover, with the file name the user typed.
    const QString pasta = QDir::temp().filePath(QStringLiteral("vestra-calculo-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(pasta);
    ScriptedPrompts s;
    // The name is typed without an extension, and .csv is expected to be appended.
    s.arquivo(QStringLiteral("Salvar arquivo CSV"), pasta + QStringLiteral("/itens"));
    const std::optional<QString> arquivo = exportarCsvCalculo(*dm, s, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)), false);
    ASSERT_TRUE(arquivo);
    EXPECT_EQ(*arquivo, pasta + QStringLiteral("/itens.csv"));
    QFile f(*arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    // The second line is item 1, with 602,5, 570 and freight 32,5; it ends in \r because lines end
    // in CRLF and the split is on \n only.
    EXPECT_EQ(QString::fromLatin1(linhas.value(1)), QStringLiteral("1;1;;602,5;570;602,5;570;;;32,5;0;;;\r"));
    QDir(pasta).removeRecursively();
    ScriptedPrompts cancelado;
    // An empty path from the save dialog counts as a cancel, so no file is written and nothing is
    // returned.
    cancelado.arquivo(QStringLiteral("Salvar arquivo CSV"), QString());
    EXPECT_FALSE(exportarCsvCalculo(*dm, cancelado, QDateTime::currentDateTime(), true));
}
