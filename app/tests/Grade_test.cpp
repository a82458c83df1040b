#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace vestra;

namespace {

class GradeNumeros : public ::testing::Test {
protected:
    fixtures::TempDatabase temp{fixtures::TempDatabase::Schema::Empty};
    db::Connection c;
    std::unique_ptr<db::CachedView> v;
    fixtures::ScriptedPrompts prompts;
    QTableView grade;

    void SetUp() override
    {
        c.open(temp.params());
        c.executeDirect(QStringLiteral("CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, VALOR DOUBLE PRECISION)"));
        c.executeDirect(QStringLiteral("INSERT INTO V VALUES (1, 12.34567)"));
        c.executeDirect(QStringLiteral("INSERT INTO V VALUES (2, ?)"), {12 * 2.72875});
        db::FieldDef valor = db::storedField(QStringLiteral("VALOR"), db::FieldType::Double);
        valor.displayFormat = QStringLiteral("#,##0.00");
        v = std::make_unique<db::CachedView>(
            c, QStringLiteral("cdsV"), QStringLiteral("V"), QStringLiteral("select * from V order by ID"),
            QVector<db::FieldDef>{db::storedField(QStringLiteral("ID"), db::FieldType::Integer, 0, true), valor});
        v->open();
        ligarGrade(&grade, *v, &prompts);
        grade.show();
    }

    // Opens the cell's editor, types `texto` (nothing: leaves it as it came)
    // and presses Enter.
    void editar(int linha, const QString &texto = {})
    {
        const QModelIndex celula = grade.model()->index(linha, 1);
        grade.setCurrentIndex(celula);
        grade.edit(celula);
        auto *editor = grade.viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        if (!texto.isNull()) {
            editor->selectAll();
            QTest::keyClicks(editor, texto);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits and closes in a queued call
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor goes

    }
};

} // namespace

TEST_F(GradeNumeros, CellsShowTheRoundingRuleAndEditingKeepsEveryDigit)
{
    EXPECT_EQ(grade.model()->index(0, 1).data().toString(), QStringLiteral("12,35"));
    EXPECT_EQ(grade.model()->index(1, 1).data().toString(), QStringLiteral("32,75"));

    editar(0);
    EXPECT_EQ(v->value(0, 1).toDouble(), 12.34567);
    EXPECT_FALSE(v->hasPendingChanges());

    // A refused text is shown and the value stays; a good one is taken.
    prompts.mensagem(QStringLiteral("use a vírgula"));
    editar(0, QStringLiteral("12.345"));
    EXPECT_TRUE(prompts.atendido());
    EXPECT_EQ(v->value(0, 1).toDouble(), 12.34567);
    editar(0, QStringLiteral("12,345"));
    EXPECT_DOUBLE_EQ(v->value(0, 1).toDouble(), 12.345);
    v->cancel();
}

// The headers measure one caption where the stock header measures them all:
// the room they ask for must be what the stock header would give, also with
// a caption broken into two lines and with many rows.
TEST_F(GradeNumeros, HeadersAskForTheRoomOfTheirWidestCaption)
{
    for (int i = 3; i <= 120; ++i)
        c.executeDirect(QStringLiteral("INSERT INTO V VALUES (?, ?)"), {i, i * 1.5});
    v->close();
    v->open();
    ASSERT_EQ(grade.model()->rowCount(), 120);
    const auto comoQt = [&](Qt::Orientation o) {
        QHeaderView estoque(o);
        estoque.setModel(grade.model());
        return estoque.sizeHint();
    };
    EXPECT_EQ(grade.verticalHeader()->sizeHint().width(), comoQt(Qt::Vertical).width());
    EXPECT_EQ(grade.horizontalHeader()->sizeHint().height(), comoQt(Qt::Horizontal).height());
    grade.model()->setHeaderData(1, Qt::Horizontal, QStringLiteral("Valor\nem reais"));
    EXPECT_EQ(grade.horizontalHeader()->sizeHint().height(), comoQt(Qt::Horizontal).height());
    EXPECT_GT(grade.horizontalHeader()->sizeHint().height(), grade.fontMetrics().height() * 2);
}
