// The records of the subsystems against the main window's menu.

#include "main/Subsistemas.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "platform/Clock.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAction>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vestra;

namespace {

class Menu : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    QTemporaryDir pasta;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    TDM dm{base.params(), relogio};
    Shell shell{prompts, relogio, pasta.path() + QLatin1Char('/'), QString()};
};

} // namespace

// A key that names no entry would leave its window out of reach: every key
// of every record names an entry, which the key enables.
TEST_F(Menu, EveryActionKeyNamesAMenuEntry)
{
    const AcoesMenu acoes = acoesDoMenu();
    TfrmPrincipal principal(shell, dm, acoes);
    EXPECT_EQ(principal.acoesSemEntrada(), QStringList());
    for (auto it = acoes.cbegin(); it != acoes.cend(); ++it) {
        QAction *entrada = principal.item(it.key());
        ASSERT_TRUE(entrada) << it.key().toStdString();
        entrada->setVisible(true); // entries shown later (rights, sibling programs) are hidden until then
        EXPECT_TRUE(entrada->isEnabled()) << it.key().toStdString();
    }

    // A misspelt key is caught, and its entry stays disabled.
    AcoesMenu erradas = acoes;
    const auto abrir = erradas.take(QStringLiteral("Clientes1"));
    erradas.insert(QStringLiteral("Cliente1"), abrir);
    TfrmPrincipal outra(shell, dm, erradas);
    EXPECT_EQ(outra.acoesSemEntrada(), QStringList({QStringLiteral("Cliente1")}));
    EXPECT_FALSE(outra.item(QStringLiteral("Clientes1"))->isEnabled());
}

// Two records claiming one entry: the program refuses to put them together.
TEST_F(Menu, AnEntryClaimedTwiceIsRefused)
{
    QList<Subsistema> todos = subsistemas();
    Subsistema outro;
    outro.nome = QStringLiteral("outro");
    outro.acoes.insert(QStringLiteral("Abertura1"), [](TfrmPrincipal &) {});
    todos << outro;
    EXPECT_THROW(juntarAcoes(todos), std::logic_error);
}
