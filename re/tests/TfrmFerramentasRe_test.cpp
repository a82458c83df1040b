// The "Drawback" and "Relatório - Período RE" windows: what they show on
// opening and how their controls reach the rules.

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "re/core/RelatorioPeriodoRe.h"
#include "re/core/VisoesRe.h"
#include "re/ui/TfrmDrawback.h"
#include "re/ui/TfrmRelatorio_Periodo_RE.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;

namespace {

// Fixture: process 1 with one cover and one addition, opened in cdsProcesso before any window is
// built. The shell is given the base's folder.
class TfrmFerramentasRe : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{QDateTime(QDate(2026, 3, 15), QTime(9, 0))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;

    void SetUp() override
    {
        {
            db::Connection k;
            k.open(base.params());
            // The Drawback window proposes its values from this cover and addition: the exporter
            // CNPJ, the NCM and the quantity 20.
            for (const char *s : {
                     "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EX0001/26')",
                     "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_CNPJ, PAGTOTAL_COM_COB_CAMBIAL) "
                     "values (1, 1, '12345678000195', 1000)",
                     "insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, NCM, ME_QUANTIDADE) "
                     "values (1, 1, 1, '09011110', 20)",
                 })
                k.executeDirect(QString::fromLatin1(s));
        }
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        // NUM_CODIGO picks process 1. The views below it follow the process that was opened.
        dm->cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
        dm->cdsProcesso->open();
        shell = std::make_unique<Shell>(prompts, relogio, base.folder() + u'/', QString());
    }
    template <class T>
    static T *filho(QWidget *w, const char *nome)
    {
        // A missing widget fails the test with its name, but nullptr is still returned to the
        // caller.
        T *c = w->findChild<T *>(QString::fromLatin1(nome));
        EXPECT_TRUE(c) << nome;
        return c;
    }
};

TEST_F(TfrmFerramentasRe, DrawbackWindowProposesSavesAndAlters)
{
    TfrmDrawback janela(*shell, *dm);
    // The question is scripted before show(). Answering Yes leads to the edits being filled from
    // the cover and addition checked next.
    prompts.mensagem(QStringLiteral("Deseja importar os dados para Drawback Integral?"), BotaoSim);
    janela.show();
    EXPECT_EQ(filho<QLineEdit>(&janela, "edtCNPJ")->text(), QStringLiteral("12345678000195"));
    EXPECT_EQ(filho<QLineEdit>(&janela, "edtNCM")->text(), QStringLiteral("09011110"));
    EXPECT_EQ(filho<QLineEdit>(&janela, "edtItem")->text(), QStringLiteral("1"));
    EXPECT_EQ(filho<QLineEdit>(&janela, "edtQuantidade")->text(), QStringLiteral("20"));
    auto *salvar = filho<QToolButton>(&janela, "btnSalvarDrawback");
    // The save button has no text, only its tooltip, so the tooltip is the check.
    EXPECT_EQ(salvar->toolTip(), QStringLiteral("Salvar"));

    filho<QLineEdit>(&janela, "edtAtoConcessorio")->setText(QStringLiteral("20260001234"));
    // QTest::mouseClick sends real press and release events, as a user's click would.
    QTest::mouseClick(salvar, Qt::LeftButton);
    auto *grade = filho<QTableView>(&janela, "dbgDrawback");
    EXPECT_EQ(grade->model()->rowCount(), 1);
    // After the first save the proposed values stay in the edits, so another line can be entered
    // from them.
    EXPECT_EQ(filho<QLineEdit>(&janela, "edtCNPJ")->text(), QStringLiteral("12345678000195")); // kept

    // The alter action hangs on the grid. Triggering it loads the current drawback line back into
    // the edits, including the act number just saved.
    filho<QAction>(grade, "mnuAlterarDrawback")->trigger();
    EXPECT_EQ(filho<QLineEdit>(&janela, "edtAtoConcessorio")->text(), QStringLiteral("20260001234"));
    // A comma decimal is typed; 21,5 is stored as 21.5.
    filho<QLineEdit>(&janela, "edtQuantidade")->setText(QStringLiteral("21,5"));
    QTest::mouseClick(salvar, Qt::LeftButton);
    // After a change is saved the edits are emptied, unlike after the first save.
    EXPECT_TRUE(filho<QLineEdit>(&janela, "edtCNPJ")->text().isEmpty()); // cleared after a change
    EXPECT_EQ(dm->conexao().queryValue(QStringLiteral("select QUANTIDADE from PROCESSO_CAPA_DRAWBACK")).toDouble(),
              21.5);

    filho<QLineEdit>(&janela, "edtNumero")->setText(QStringLiteral("123"));
    filho<QLineEdit>(&janela, "edtQtde")->setText(QStringLiteral("1,5"));
    // A note is saved under the drawback line; its quantity edit is emptied afterwards.
    QTest::mouseClick(filho<QToolButton>(&janela, "btnSalvarNota"), Qt::LeftButton);
    EXPECT_EQ(filho<QTableView>(&janela, "dbgNotas")->model()->rowCount(), 1);
    EXPECT_TRUE(filho<QLineEdit>(&janela, "edtQtde")->text().isEmpty());
}

TEST_F(TfrmFerramentasRe, PeriodWindowDatesOptionsAndTheChoiceOfTheRun)
{
    // Held in a unique_ptr so it can be destroyed partway through the test and a second window
    // built. This shows that the choice outlives a window within the run.
    auto janela = std::make_unique<TfrmRelatorio_Periodo_RE>(*shell, *dm);
    // The search is replaced: a request whose result field is "nome" gets "acme ltda", and any
    // other request gets "7".
    janela->definirPesquisador([](const PedidoPesquisa &p) {
        return p.resultado == QStringLiteral("nome") ? QStringLiteral("acme ltda") : QStringLiteral("7");
    });
    // The client is inserted after the window exists. The name is matched at search time, not when
    // the window is opened.
    dm->conexao().executeDirect(QStringLiteral("insert into CLIENTES (CODIGO, NOME) values (1, 'ACME LTDA')"));
    janela->show();
    // The dates start as the first and last days of the month before the fixed clock's month,
    // written day/month/year.
    EXPECT_EQ(filho<QLineEdit>(janela.get(), "edtDataInicial")->text(), QStringLiteral("01/02/2026"));
    EXPECT_EQ(filho<QLineEdit>(janela.get(), "edtDataFinal")->text(), QStringLiteral("28/02/2026"));
    auto *rotulo = filho<QLabel>(janela.get(), "lblProcessoCliente");
    auto *escolhido = filho<QLineEdit>(janela.get(), "edtProcessoCliente");
    auto *pesquisar = filho<QPushButton>(janela.get(), "btnPesquisar");
    EXPECT_EQ(rotulo->text(), QStringLiteral("Processo / Cliente"));
    EXPECT_TRUE(filho<QRadioButton>(janela.get(), "rbClientes")->isChecked());

    // The client as the register spells it; the process key as chosen.
    QTest::mouseClick(pesquisar, Qt::LeftButton);
    // The lower-case answer from the search is shown as the register spells it.
    EXPECT_EQ(escolhido->text(), QStringLiteral("ACME LTDA"));
    filho<QRadioButton>(janela.get(), "rbProcessos")->click();
    EXPECT_EQ(rotulo->text(), QStringLiteral("Processo"));
    // Switching to processes empties the chosen field.
    EXPECT_TRUE(escolhido->text().isEmpty());
    QTest::mouseClick(pesquisar, Qt::LeftButton);
    // For a process, the key returned by the search is shown as it is.
    EXPECT_EQ(escolhido->text(), QStringLiteral("7"));
    filho<QRadioButton>(janela.get(), "rbTodos")->click();
    EXPECT_EQ(rotulo->text(), QStringLiteral("Todos clientes / processos"));
    // With the all option, both the search button and the field are disabled.
    EXPECT_FALSE(pesquisar->isEnabled());
    EXPECT_FALSE(escolhido->isEnabled());
    // The stored choice shows again with its option.
    filho<QRadioButton>(janela.get(), "rbClientes")->click();
    // Going back to clients brings back the client chosen earlier and enables the search again.
    EXPECT_EQ(escolhido->text(), QStringLiteral("ACME LTDA"));
    EXPECT_TRUE(pesquisar->isEnabled());

    // A later opening in the same run shows (and uses) the same choice.
    janela.reset();
    // A new window built on the same shell and data module after the first was destroyed.
    TfrmRelatorio_Periodo_RE outra(*shell, *dm);
    EXPECT_EQ(filho<QLineEdit>(&outra, "edtProcessoCliente")->text(), QStringLiteral("ACME LTDA"));
    // escolhaPeriodoRe reads the stored choice through the data module. The process key 7 chosen
    // earlier is kept beside the client.
    EXPECT_EQ(escolhaPeriodoRe(*dm).processo, QStringLiteral("7"));
}

} // namespace
