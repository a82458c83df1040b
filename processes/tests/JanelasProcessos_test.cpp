// The follow-up, cash-advance and expense windows driven as a user drives
// them, headless: the reference typed and Return, the count label and the
// disabled page, a DE field typed for a process without DE, lines typed into
// the expense box (a wrong rate kept for correction), the total, "&Gerar"
// waiting for the report, and the expense register under the user's rights.

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "platform/db/CachedView.h"
#include "processes/core/VisoesProcessos.h"
#include "processes/ui/TfrmDespesa.h"
#include "processes/ui/TfrmFollowUp.h"
#include "processes/ui/TfrmNumerario.h"
#include "testing/QtPrint.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vestra;
using State = db::CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// Drives the follow-up, cash-advance and expense windows through their widgets, headless, against
// a temporary database with three processes. EXP0007/24 carries client data, EXP0009/24 has only a
// DU-E row, and EXP0008/24 is never stored. SetUp seeds the rows on its own connection, builds the
// data module, and hands it to a Shell working in a temporary folder. abrir creates each window
// under janela's ownership, so opening another destroys the previous one. Helpers find children by
// object name, type into line edits with QTest and query the database through the data module's
// connection.
class JanelasProcessos : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    QTemporaryDir pasta;
    fixtures::ScriptedPrompts prompts;
    // The 2024 clock makes the mask expand 7 to EXP0007/24.
    FixedClock relogio{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<QDialog> janela;

    void SetUp() override
    {
        db::Connection c;
        c.open(base.params());
        for (const char *sql : {
                 "update or insert into CONFIGURACOES (NR_SERIE, PROCESSO_MASCARA) values (1, 'EXP%SEQ%/%ANO%') "
                 "matching (NR_SERIE)",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE, CLIENTE_DESC) values (1, "
                 "'EXP0007/24', 'PO-77', 'METALURGICA XYZ LTDA')",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP0009/24')",
                 "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (2, 1)",
             })
            c.executeDirect(QString::fromUtf8(sql));
        c.close();
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        shell = std::make_unique<Shell>(prompts, relogio, pasta.path() + QLatin1Char('/'), QString());
        shell->definirDM(dm.get());
    }
    // Destroys the open window before the Shell and data module it was built on.
    void TearDown() override { janela.reset(); }

    template <class T>
    T *abrir(const QString &titulo)
    {
        // Ownership passes to janela at once, so a window opened earlier is destroyed here.
        auto *t = new T(*shell, *dm);
        janela.reset(t);
        // prepararJanela gets the bare title. The tests expect the window title to read "Vestra -
        // " followed by it.
        prepararJanela(t, titulo, &prompts);
        // Only window types that have definirPesquisador get the searcher, which answers every
        // search with an empty string. For the others the call is not compiled.
        if constexpr (requires { t->definirPesquisador(Pesquisador()); })
            t->definirPesquisador([](const PedidoPesquisa &) { return QString(); });
        t->show();
        // Lets the shown window handle its pending events before the test touches it.
        QApplication::processEvents();
        return t;
    }
    template <class T = QAbstractButton>
    T *achar(const QString &nome) const
    {
        T *w = janela->findChild<T *>(nome);
        // A missing child is reported with the object name that was sought.
        EXPECT_TRUE(w) << nome.toStdString();
        return w;
    }
    void digitar(const QString &nome, const QString &texto)
    {
        auto *e = achar<QLineEdit>(nome);
        e->setFocus();
        // Selecting first makes the typed text replace what the field held.
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    void referencia(const QString &texto)
    {
        auto *e = achar<QLineEdit>(u"edtReferencia"_s);
        e->clear();
        QTest::keyClicks(e, texto);
        // Return is what triggers the look-up of the typed reference.
        QTest::keyClick(e, Qt::Key_Return);
    }
    QVariant banco(const char *sql) { return dm->conexao().queryValue(QString::fromUtf8(sql)); }
};

} // namespace

TEST_F(JanelasProcessos, FollowUpFindsTheProcessByItsNumberAndSavesTypedDeFields)
{
    auto *w = abrir<TfrmFollowUp>(u"FollowUp"_s);
    EXPECT_EQ(w->windowTitle(), u"Vestra - FollowUp"_s);
    QWidget *capa = achar<QTabWidget>(u"pgcFollowUp"_s)->widget(0);
    // Before any process is loaded, the first page of the tab widget is disabled.
    EXPECT_FALSE(capa->isEnabled());

    prompts.mensagem(u"Atenção|Processo não encontrado"_s);
    referencia(u"8"_s);
    // The box keeps the expanded reference even though no process has it.
    EXPECT_EQ(achar<QLineEdit>(u"edtReferencia"_s)->text(), u"EXP0008/24"_s);
    EXPECT_FALSE(capa->isEnabled());
    EXPECT_EQ(achar<QLabel>(u"lblQtdeFollowUp"_s)->text(), QString());

    referencia(u"7"_s);
    EXPECT_TRUE(capa->isEnabled());
    EXPECT_EQ(achar<QLabel>(u"lblQtdeFollowUp"_s)->text(), u"Há 1 FollowUps cadastrados."_s);
    EXPECT_EQ(achar<QLineEdit>(u"dbControle"_s)->text(), u"METALURGIC"_s);
    EXPECT_EQ(achar<QLineEdit>(u"dbReserva"_s)->text(), u"PO-77"_s);
    // Once a process is loaded, focus lands on the follow-up's CONTROLE field.
    EXPECT_EQ(janela->focusWidget(), achar<QLineEdit>(u"dbControle"_s));

    // The process has no DE: typing its number makes it, "Salvar" writes it.
    digitar(u"dbNumeroDde"_s, u"2240012345"_s);
    // The eight digits typed into the ETA field are stored as the text 10/03/2024, as the check
    // below reads it.
    digitar(u"dbEta"_s, u"10032024"_s);
    achar(u"btnSalvar"_s)->click();
    EXPECT_EQ(banco("select NUMERO_DDE from PROCESSO_DDE where COD_PROCESSO = 1").toString(), u"2240012345"_s);
    EXPECT_EQ(banco("select ETA from PROCESSO_FOLLOWUP where COD_PROCESSO = 1").toString(), u"10/03/2024"_s);
    // Only DE and follow-up fields were typed, so no cover row is written.
    EXPECT_EQ(banco("select count(*) from PROCESSO_CAPA").toInt(), 0);
}

TEST_F(JanelasProcessos, FollowUpOfADueOnlyProcessLeavesNoEmptyRows)
{
    abrir<TfrmFollowUp>(u"FollowUp"_s);
    // "9" loads EXP0009/24, the process with only a DU-E row.
    referencia(u"9"_s);
    // Clicking into the RE and DE fields is no typing.
    QTest::mouseClick(achar<QLineEdit>(u"dbNumRe"_s), Qt::LeftButton);
    QTest::mouseClick(achar<QLineEdit>(u"dbNumeroDde"_s), Qt::LeftButton);
    // Closing the window leaves no cover, DE or follow-up row for the untyped process.
    janela->close();
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(banco("select count(*) from PROCESSO_CAPA").toInt(), 0);
    EXPECT_EQ(banco("select count(*) from PROCESSO_DDE").toInt(), 0);
    EXPECT_EQ(banco("select count(*) from PROCESSO_FOLLOWUP").toInt(), 0);
}

TEST_F(JanelasProcessos, NumerarioLinesAreTypedCheckedAndTotalled)
{
    auto *w = abrir<TfrmNumerario>(u"Relatórios: Numerário"_s);
    EXPECT_EQ(w->windowTitle(), u"Vestra - Relatórios: Numerário"_s);
    // The cash-advance group stays disabled until a process is loaded.
    EXPECT_FALSE(achar<QGroupBox>(u"gbNumerario"_s)->isEnabled());
    referencia(u"7"_s);
    EXPECT_TRUE(achar<QGroupBox>(u"gbNumerario"_s)->isEnabled());
    // With no cash advance in the process yet, Gerar is disabled.
    EXPECT_FALSE(achar(u"btnGerar"_s)->isEnabled());

    // Declines the import question that btnInserir asks.
    prompts.mensagem(u"Deseja importar dados do processo?"_s, BotaoNao);
    achar(u"btnInserir"_s)->click();
    EXPECT_TRUE(achar<QGroupBox>(u"gbControle"_s)->isEnabled());
    // The first cash advance of the process gets control number 1.
    EXPECT_EQ(achar<QLineEdit>(u"dbControle"_s)->text(), u"1"_s);
    achar(u"btnSalvar"_s)->click();
    EXPECT_FALSE(achar<QGroupBox>(u"gbControle"_s)->isEnabled());

    digitar(u"edtTaxa"_s, u"abc"_s);
    digitar(u"edtValor"_s, u"100"_s);
    // Queues the message that quotes the rejected rate.
    prompts.mensagem(u"abc"_s);
    achar(u"btnSalvarDespesa"_s)->click();
    // A rate that is not a number is refused. Both boxes keep their text for correction, and no
    // line is added.
    EXPECT_EQ(achar<QLineEdit>(u"edtTaxa"_s)->text(), u"abc"_s);
    EXPECT_EQ(achar<QLineEdit>(u"edtValor"_s)->text(), u"100"_s);
    EXPECT_EQ(achar<QTableView>(u"dbgDespesas"_s)->model()->rowCount(), 0);

    digitar(u"edtTaxa"_s, u"5,25"_s);
    achar(u"btnSalvarDespesa"_s)->click();
    // A saved line clears both boxes for the next one.
    EXPECT_EQ(achar<QLineEdit>(u"edtTaxa"_s)->text(), QString());
    EXPECT_EQ(achar<QLineEdit>(u"edtValor"_s)->text(), QString());
    digitar(u"edtTaxa"_s, u"5,3333"_s);
    digitar(u"edtValor"_s, u"3"_s);
    achar(u"btnSalvarDespesa"_s)->click();
    EXPECT_EQ(achar<QTableView>(u"dbgDespesas"_s)->model()->rowCount(), 2);
    // 5,25 × 100 = 525, plus 5,3333 × 3 = 15,9999 rounded to 16, gives 541,00, shown with a
    // decimal comma.
    EXPECT_EQ(achar<QLineEdit>(u"dbValorTotal"_s)->text(), u"541,00"_s);

    // "&Excluir" of the grid's menu: the total follows at once.
    auto *grade = achar<QTableView>(u"dbgDespesas"_s);
    grade->selectRow(0);
    QMenu *menu = achar<QMenu>(u"dbgDespesasMenu"_s);
    // Action 1 of the grid's menu deletes the selected first line (525). That leaves 16,00 on
    // screen and in VALOR_TOTAL.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(achar<QLineEdit>(u"dbValorTotal"_s)->text(), u"16,00"_s);
    EXPECT_DOUBLE_EQ(banco("select VALOR_TOTAL from PROCESSO_NUMERARIO").toDouble(), 16.0);

    // "&Gerar" prints the process's cash advances (the report itself is
    // tested with the reports).
    int impressos = 0;
    // Replaces the report printing with a counter, so the click can be checked without printing.
    definirImpressaoNumerario([&impressos](Shell &, TDM &) { ++impressos; });
    // The window is reopened and the process looked up by its full reference. Unlike on the first
    // opening, Gerar is now enabled.
    janela.reset();
    abrir<TfrmNumerario>(u"Relatórios: Numerário"_s);
    referencia(u"EXP0007/24"_s);
    ASSERT_TRUE(achar(u"btnGerar"_s)->isEnabled());
    achar(u"btnGerar"_s)->click();
    EXPECT_EQ(impressos, 1);
    // Resets the hook to an empty function, so no later code calls this lambda once its counter is
    // out of scope.
    definirImpressaoNumerario({});
}

TEST_F(JanelasProcessos, ExpenseRegisterFollowsTheUsersRights)
{
    abrir<TfrmDespesa>(u"Cadastro de Despesa"_s);
    EXPECT_EQ(janela->windowTitle(), u"Vestra - Cadastro de Despesa"_s);
    achar(u"btnInserir"_s)->click();
    // The first expense gets code 1.
    EXPECT_EQ(achar<QLineEdit>(u"dbCODIGO"_s)->text(), u"1"_s);
    digitar(u"dbDESCRICAO"_s, u"Armazenagem"_s);
    achar(u"btnSalvar"_s)->click();
    EXPECT_EQ(banco("select DESCRICAO from DESPESA where CODIGO = 1").toString(), u"Armazenagem"_s);

    // A user whose DESPESA permission denies both delete and insert.
    dm->conexao().executeDirect(u"insert into USUARIOS (CODIGO, USUARIO) values (1, 'ana')"_s);
    dm->conexao().executeDirect(u"insert into USUARIOS_PERMISSAO (USUARIOS, COD_PERMISSAO, TABELA, EXCLUIR, "
                                "INSERIR) values (1, 1, 'DESPESA', 'N', 'N')"_s);
    // Refreshing the user view makes the new permission rows available to the window opened next.
    dm->cdsUsuario->refresh();
    abrir<TfrmDespesa>(u"Cadastro de Despesa"_s);
    // The reopened window hides delete and insert but keeps edit.
    EXPECT_FALSE(achar(u"btnDeletar"_s)->isVisible());
    EXPECT_FALSE(achar(u"btnInserir"_s)->isVisible());
    EXPECT_TRUE(achar(u"btnEditar"_s)->isVisible());
}
