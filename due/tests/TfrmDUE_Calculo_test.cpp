// The totals window: every item whatever the grid's filter, the colours of
// the differences, and a correction made from the grid's menu.

#include "app/core/Shell.h"
#include "due/core/SomaDue.h"
#include "due/tests/DueComItens.h"
#include "due/ui/TfrmDUE_Calculo.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>

using namespace vestra;
using namespace vestra::due;

namespace {

class TfrmDUE_CalculoTest : public fixtures::DueComItens {};

// The text colour of a box, which tells whether a difference is zero (blue) or not (red).
QColor corDoTexto(const QLineEdit *e) { return e->palette().color(QPalette::Text); }

} // namespace

// Though the filter leaves one item, the grid lists all three; freight 3 × 33.33 = 99.99 against
// 100 shows 0,01 in red, while LE 3 × 411.5 = 1234.5 matches the header and shows 0,00 in blue;
// header values carry a thousands dot and two decimals.
TEST_F(TfrmDUE_CalculoTest, ShowsEveryItemAndTheDifferencesInTheirColours)
{
    capa({{"TOTAL_FRETE", 100.0}, {"TOTAL_LE", 1234.5}});
    for (int i = 1; i <= 3; ++i)
        item(i, {{"VALOR_FRETE", 33.33}, {"NFE_NCM", i == 1 ? "09011110" : "17011400"}, {"VALOR_LE", 411.5}});
    abrir();
    itens().setFilter(db::Filter::equals("NFE_NCM", "09011110"));
    Shell shell(prompts, clock, temp.folder() + '/', QString());
    {
        // The window lives only in this block, so the last check runs after it is destroyed.
        TfrmDUE_Calculo janela(shell, *dm);
        EXPECT_EQ(janela.grade()->model()->rowCount(), 3);
        const int frete = 2, le = 1;
        EXPECT_EQ(janela.caixaCapa(le)->text(), "1.234,50");
        EXPECT_EQ(janela.caixaSoma(frete)->text(), "99,99");
        EXPECT_EQ(janela.caixaDiferenca(frete)->text(), "0,01");
        EXPECT_EQ(corDoTexto(janela.caixaDiferenca(frete)), QColor(Qt::red));
        EXPECT_EQ(janela.caixaDiferenca(le)->text(), "0,00");
        EXPECT_EQ(corDoTexto(janela.caixaDiferenca(le)), QColor(Qt::blue));

        QStringList legendas;
        QAction *alterarFrete = nullptr;
        // Collects the grid's menu captions and picks the freight correction by its caption.
        for (QAction *a : janela.grade()->actions()) {
            legendas << a->text();
            if (a->text() == "Alterar Valor do &Frete")
                alterarFrete = a;
        }
        EXPECT_EQ(legendas.size(), 9);
        EXPECT_EQ(legendas.last(), "Exportar p/ CSV");
        ASSERT_TRUE(alterarFrete);
        itens().setCurrentIndex(2);
        prompts.digitar("Frete|", "-");
        // Triggering the action on item 3 applies "-" and refreshes the boxes at once.
        alterarFrete->trigger();
        EXPECT_EQ(janela.caixaDiferenca(frete)->text(), "0,00");
        EXPECT_EQ(corDoTexto(janela.caixaDiferenca(frete)), QColor(Qt::blue));
        EXPECT_DOUBLE_EQ(banco(3, "VALOR_FRETE").toDouble(), 33.34);
    }
    // The DU-E window's filter is back.
    EXPECT_EQ(itens().recordCount(), 1);
}
