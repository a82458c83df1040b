// The check window over a generated cover: the totals in their colours, a
// correction from the item grid's menu, the item filter by addition.

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "re/core/VisoesRe.h"
#include "re/ui/TfrmCalculo.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;

namespace {

// The difference box signals its state through the text colour of its palette, so the test reads
// that colour.
QColor cor(const QLineEdit *e) { return e->palette().color(QPalette::Text); }

// Looks up one of the grid's context actions by its exact text, including the mnemonic ampersand.
// Returns nullptr when no action matches.
QAction *acao(QTableView *g, const QString &texto)
{
    for (QAction *a : g->actions())
        if (a->text() == texto)
            return a;
    return nullptr;
}

} // namespace

// A cover whose totals are 1000 in value and 50 in freight, with two additions and two items that
// add up to the same amounts. The difference therefore starts at zero.
TEST(TfrmCalculo, TotaisCoresCorrecaoEFiltro)
{
    fixtures::TempDatabase temp;
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))};
    fixtures::ScriptedPrompts prompts;
    TDM dm(temp.params(), clock);
    dm.abrirVisoesIniciais();
    // The additions and items split the value as 600 plus 400 and the freight as 30 plus 20. Item
    // 1 sits in addition 1 and item 2 in addition 2.
    for (const char *sql : {
             "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')",
             "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, PAGTOTAL_VALOR_TOTAL, PAGTOTAL_FRETE_TOTAL) "
             "values (1, 1, 1000, 50)",
             "insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, PT_VALOR_CV, PT_VALOR_FRETE) "
             "values (1, 1, 1, 600, 30)",
             "insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, PT_VALOR_CV, PT_VALOR_FRETE) "
             "values (1, 1, 2, 400, 20)",
             "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, PT_VALOR_CV, "
             "PT_VALOR_COM_COBERTURA_CV, PT_VALOR_FRETE) values (1, 1, 1, 1, 600, 600, 30)",
             "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, PT_VALOR_CV, "
             "PT_VALOR_COM_COBERTURA_CV, PT_VALOR_FRETE) values (1, 1, 2, 2, 400, 400, 20)",
         })
        dm.conexao().executeDirect(QString::fromLatin1(sql));
    // Process 1 is opened before the window is built, so the totals are already filled in when the
    // window is constructed.
    dm.cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
    dm.cdsProcesso->open();
    Shell shell(prompts, clock, temp.folder() + u'/', QString());

    TfrmCalculo janela(shell, dm);
    // The row indexes the test gives to caixaCapa, caixaSoma and caixaDiferenca for the CV value
    // and for freight.
    const int cv = 1, frete = 5;
    // Amounts are shown with a comma and two decimal places.
    EXPECT_EQ(janela.caixaCapa(cv)->text(), QStringLiteral("1000,00"));
    EXPECT_EQ(janela.caixaSoma(cv)->text(), QStringLiteral("1000,00"));
    EXPECT_EQ(janela.caixaDiferenca(cv)->text(), QStringLiteral("0,00"));
    // A zero difference is shown in blue.
    EXPECT_EQ(cor(janela.caixaDiferenca(cv)), QColor(Qt::blue));
    EXPECT_EQ(janela.gradeItens()->model()->rowCount(), 2);

    // Freight of item 1 from 30,00 to 32,50: the CV sum moves with it.
    ASSERT_TRUE(visoesRe(dm).cdsProcesso_Capa_Item->locate(QStringLiteral("COD_ITEM"), 1));
    // The answer to the freight prompt is scripted before the action is triggered, so the action
    // reads 32,50 without a dialog.
    prompts.digitar(QStringLiteral("Valor Frete|"), QStringLiteral("32,50"));
    QAction *alterar = acao(janela.gradeItens(), QStringLiteral("Alterar Valor &Frete"));
    ASSERT_TRUE(alterar);
    alterar->trigger();
    // The CV sum grows by 2,50 to 1002,50. The difference is the cover minus the sum, 1000 −
    // 1002,50 = −2,50, and it turns red.
    EXPECT_EQ(janela.caixaDiferenca(cv)->text(), QStringLiteral("-2,50"));
    EXPECT_EQ(cor(janela.caixaDiferenca(cv)), QColor(Qt::red));
    // Freight sum: 32,50 + 20,00 = 52,50.
    EXPECT_EQ(janela.caixaSoma(frete)->text(), QStringLiteral("52,50"));

    // The items of the second addition only, then all again.
    ASSERT_TRUE(visoesRe(dm).cdsProcesso_Capa_Adicao->locate(QStringLiteral("COD_ADICAO"), 2));
    acao(janela.gradeAdicoes(), QStringLiteral("&Filtrar itens por adição"))->trigger();
    // Only item 2 has ADICAO 2.
    EXPECT_EQ(janela.gradeItens()->model()->rowCount(), 1);
    acao(janela.gradeAdicoes(), QStringLiteral("&Cancelar filtro"))->trigger();
    // Cancelling the filter shows both items again.
    EXPECT_EQ(janela.gradeItens()->model()->rowCount(), 2);
}
