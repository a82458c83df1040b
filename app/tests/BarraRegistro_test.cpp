/*
 * GoogleTest cases for BarraRegistro, the button bar bound to a CachedView, and for the date field
 * built by criarCampoData. Each test gets a fresh temporary database with three TB_MOEDA rows. It
 * also gets a TDM built over that database with a fixed clock and its start views opened, scripted
 * prompts that expect given messages, and a dialog to parent the widgets. Tests drive the view
 * directly or click buttons, then check which buttons are enabled, the view's state and whether
 * the expected prompts appeared.
 */
#include "app/core/TDM.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDialog>
#include <QTest>

#include <array>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace vestra;
using State = db::CachedView::State;

namespace {

class Barra : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 0))};
    std::unique_ptr<TDM> dm;
    QDialog janela;

    void SetUp() override
    {
        db::Connection c;
        c.open(base.params());
        // Three currencies give the view distinct first, middle and last rows. They are written
        // through a direct connection that is closed before the TDM opens its own.
        for (int codigo : {220, 790, 978})
            c.executeDirect(QStringLiteral("insert into TB_MOEDA (CODIGO, DESCRICAO) values (?, ?)"),
                            {codigo, QStringLiteral("Moeda %1").arg(codigo)});
        c.close();
        dm = std::make_unique<TDM>(base.params(), relogio);
        // The start views are opened here so cdsMoeda already holds the seeded rows when a test
        // reads recordCount.
        dm->abrirVisoesIniciais();
    }

    bool habilitado(BarraRegistro &b, AcaoRegistro a) { return b.botao(a)->isEnabled(); }
};

// Which buttons a state allows: at the first row, in the middle, at the last,
// while editing.
TEST_F(Barra, ButtonsFollowTheViewStateAndTheCurrentRow)
{
    db::CachedView &v = *dm->cdsMoeda;
    ASSERT_GE(v.recordCount(), 3);
    BarraRegistro barra(v, prompts, &janela);
    const AcaoRegistro todas[] = {AcaoRegistro::Primeiro, AcaoRegistro::Anterior, AcaoRegistro::Proximo,
                                  AcaoRegistro::Ultimo,   AcaoRegistro::Inserir,  AcaoRegistro::Editar,
                                  AcaoRegistro::Salvar,   AcaoRegistro::Cancelar, AcaoRegistro::Excluir};
    int n = 0;
    for (AcaoRegistro a : todas)
        barra.adicionar(a, QByteArray("btn").append(QByteArray::number(n++)).constData(), QStringLiteral("x"));

    struct Caso {
        const char *onde;
        std::function<void()> ir;
        // Primeiro, Anterior, Proximo, Ultimo, Inserir, Editar, Salvar, Cancelar, Excluir
        std::array<bool, 9> esperado;
    };
    // The cases run in turn on the same view, and "editing" starts from the last row left by the
    // case before it. While editing, navigation, Inserir, Editar and Excluir are off, and Salvar
    // and Cancelar are on only then.
    const Caso casos[] = {
        {"first row", [&] { v.first(); }, {false, false, true, true, true, true, false, false, true}},
        {"middle row", [&] { v.setCurrentIndex(1); }, {true, true, true, true, true, true, false, false, true}},
        {"last row", [&] { v.last(); }, {true, true, false, false, true, true, false, false, true}},
        {"editing", [&] { v.edit(); }, {false, false, false, false, false, false, true, true, false}},
    };
    for (const Caso &c : casos) {
        c.ir();
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(habilitado(barra, todas[i]), c.esperado[size_t(i)]) << c.onde << " button " << i;
    }
    // The buttons act on the view.
    QTest::mouseClick(barra.botao(AcaoRegistro::Cancelar), Qt::LeftButton);
    EXPECT_EQ(v.state(), State::Browsing);
    QTest::mouseClick(barra.botao(AcaoRegistro::Primeiro), Qt::LeftButton);
    EXPECT_EQ(v.currentIndex(), 0);
}

TEST_F(Barra, AWindowReplacesAnActionAddsAConditionAndPlacesButtonsItself)
{
    db::CachedView &v = *dm->cdsMoeda;
    v.first();
    BarraRegistro barra(v, prompts, &janela);
    // criar parents the button to the widget given rather than to the bar, so the bar ends up with
    // no buttons of its own and stays hidden.
    QAbstractButton *editar = barra.criar(AcaoRegistro::Editar, "btnEditar", QStringLiteral("Editar"), &janela);
    EXPECT_EQ(editar->parent(), &janela);
    EXPECT_EQ(editar->objectName(), QStringLiteral("btnEditar"));
    EXPECT_TRUE(barra.isHidden()) << "a bar without buttons of its own takes no room";

    int chamadas = 0;
    barra.aoAcionar(AcaoRegistro::Editar, [&] { ++chamadas; });
    bool livre = false;
    // The extra condition is checked alongside the view's state and is read again on atualizar,
    // which is why the button turns on only after that call.
    barra.habilitarSe(AcaoRegistro::Editar, [&] { return livre; });
    EXPECT_FALSE(editar->isEnabled());
    livre = true;
    barra.atualizar();
    ASSERT_TRUE(editar->isEnabled());
    QTest::mouseClick(editar, Qt::LeftButton);
    EXPECT_EQ(chamadas, 1);
    // aoAcionar replaces the default action, so clicking Editar runs the window's callback and
    // leaves the view browsing.
    EXPECT_EQ(v.state(), State::Browsing) << "the window's own action ran instead of the view's";
}

// An error inside a button's action is reported, never thrown out of the
// event loop.
TEST_F(Barra, AFailingActionIsReported)
{
    db::CachedView &v = *dm->cdsMoeda;
    BarraRegistro barra(v, prompts, &janela);
    QAbstractButton *inserir = barra.adicionar(AcaoRegistro::Inserir, "btnInserir", QStringLiteral("Inserir"));
    barra.aoAcionar(AcaoRegistro::Inserir, [] { throw std::runtime_error("falhou"); });
    // The scripted prompt expects a message with the exception's text; atendido then confirms that
    // it was shown.
    prompts.mensagem(QStringLiteral("falhou"));
    QTest::mouseClick(inserir, Qt::LeftButton);
    EXPECT_TRUE(prompts.atendido());
}

} // namespace

// The one date field: empty shows empty, an impossible date is refused with
// a message, keeps the focus and the typing, and keeps the row from saving.
TEST_F(Barra, DateFieldRefusesAnImpossibleDateAndKeepsIt)
{
    db::Connection c;
    c.open(base.params());
    // A client row is inserted directly and the view refreshed, so the date field has a row to
    // bind to.
    c.executeDirect(QStringLiteral("insert into CLIENTES (CODIGO, NOME_RES) values (1, 'ACME')"));
    c.close();
    db::CachedView &v = *dm->cdsClientes;
    v.refresh();
    BarraRegistro barra(v, prompts, &janela);
    barra.adicionar(AcaoRegistro::Salvar, "btnSalvar", QStringLiteral("Salvar"));
    QWidget *campo = criarCampoData(&janela, QStringLiteral("dbProcuracao"), v, QStringLiteral("VENCTO_PROCURACAO"),
                                    prompts);
    auto *data = campo->findChild<QLineEdit *>(QStringLiteral("dbProcuracao"));
    auto *outro = new QLineEdit(&janela);
    auto *layout = new QVBoxLayout(&janela);
    for (QWidget *w : {static_cast<QWidget *>(&barra), campo, static_cast<QWidget *>(outro)})
        layout->addWidget(w);
    janela.show();
    QApplication::setActiveWindow(&janela);
    outro->setFocus();
    EXPECT_EQ(data->text(), QString()) << "no date shows empty";

    data->setFocus();
    QTest::keyClicks(data, QStringLiteral("31/02/2026"));
    EXPECT_EQ(data->text(), QStringLiteral("31/02/2026")) << "the slashes typed follow the mask";
    // The expected message is queued before the focus leaves, because leaving the field is what
    // triggers the check.
    prompts.mensagem(QStringLiteral("Data inválida: 31/02/2026"));
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(prompts.atendido());
    EXPECT_TRUE(data->hasFocus()) << "the focus comes back";
    EXPECT_EQ(data->text(), QStringLiteral("31/02/2026")) << "the typing is kept for correction";
    // The refused date is not written, so the field stays null.
    EXPECT_TRUE(v.isNull(QStringLiteral("VENCTO_PROCURACAO")));
    // Saving checks the field again and shows the shorter message; the row stays in editing.
    prompts.mensagem(QStringLiteral("Data inválida"));
    barra.botao(AcaoRegistro::Salvar)->click();
    EXPECT_EQ(v.state(), State::Editing) << "the row is not saved with a refused date";

    data->selectAll();
    // Digits typed without slashes fill the mask, and leaving the field accepts the valid date
    // into the row.
    QTest::keyClicks(data, QStringLiteral("28022026"));
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(v.value(QStringLiteral("VENCTO_PROCURACAO")).toDate(), QDate(2026, 2, 28));

    // The calendar opens on the field's date, or on today when it is empty.
    campo->findChild<QToolButton *>(QStringLiteral("dbProcuracaoCalendario"))->click();
    auto *calendario = data->findChild<QCalendarWidget *>();
    ASSERT_NE(calendario, nullptr);
    EXPECT_EQ(calendario->selectedDate(), QDate(2026, 2, 28));
    // The calendar is a child of the line edit; deleting it lets the next findChild reach the new
    // one.
    delete calendario;
    v.cancel();
    // After append the field is empty, so the calendar is expected to open on the system's current
    // date rather than on the fixed clock.
    v.append();
    campo->findChild<QToolButton *>(QStringLiteral("dbProcuracaoCalendario"))->click();
    calendario = data->findChild<QCalendarWidget *>();
    ASSERT_NE(calendario, nullptr);
    EXPECT_EQ(calendario->selectedDate(), QDate::currentDate()) << "not January 1900";
    delete calendario;
    v.cancel();
}
