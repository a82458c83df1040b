// "Relatório - Período DE" as a user drives it, headless: the proposed
// dates, the options relabelling the field, "CSV" without a stored list,
// F12 storing one, a date that is no date, and "&Sair".

#include "de/ui/TfrmRelatorio_Periodo_DE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "de/core/RelatorioPeriodoDe.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::de;

namespace {

template <class T>
T *filho(QWidget *w, const char *nome)
{
    T *c = w->findChild<T *>(QString::fromLatin1(nome));
    EXPECT_TRUE(c) << nome;
    return c;
}

TEST(TfrmRelatorioPeriodoDe, DatesOptionsListAndCsv)
{
    fixtures::TempDatabase base;
    QTemporaryDir pasta;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    TDM dm(base.params(), relogio);
    dm.abrirVisoesIniciais();
    dm.conexao().executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP0001/24')"));
    Shell shell(prompts, relogio, pasta.path() + QLatin1Char('/'), QString());
    shell.definirDM(&dm);

    TfrmRelatorio_Periodo_DE janela(shell, dm);
    janela.show();
    QApplication::processEvents();
    auto *inicial = filho<QLineEdit>(&janela, "edtDataInicial");
    auto *final = filho<QLineEdit>(&janela, "edtDataFinal");
    EXPECT_EQ(inicial->text(), QStringLiteral("01/02/2024"));
    EXPECT_EQ(final->text(), QStringLiteral("29/02/2024"));

    auto *rotulo = filho<QLabel>(&janela, "lblProcessoCliente");
    auto *pesquisar = filho<QPushButton>(&janela, "btnPesquisar");
    EXPECT_EQ(rotulo->text(), QStringLiteral("Processo / Cliente"));
    filho<QRadioButton>(&janela, "rbTodos")->click();
    EXPECT_EQ(rotulo->text(), QStringLiteral("Todos clientes / processos"));
    EXPECT_FALSE(pesquisar->isEnabled());
    filho<QRadioButton>(&janela, "rbProcessos")->click();
    EXPECT_EQ(rotulo->text(), QStringLiteral("Processo"));
    EXPECT_TRUE(pesquisar->isEnabled());
    EXPECT_FALSE(filho<QPushButton>(&janela, "btnImprimir")->isEnabled());

    auto *csv = filho<QPushButton>(&janela, "btnCSV");
    prompts.mensagem(QStringLiteral("Nenhuma configuração para esse relatório."));
    QTest::mouseClick(csv, Qt::LeftButton);

    // F12 in the first date: the question, then the list.
    prompts.mensagem(QStringLiteral("Deseja mudar a configuração?"), BotaoSim)
        .digitar(QStringLiteral("Modelo"), QStringLiteral("P.REFERENCIA"));
    QTest::keyClick(inicial, Qt::Key_F12);
    EXPECT_EQ(lerModeloCsv(dm.conexao(), kModeloPeriodoDe), QStringLiteral("P.REFERENCIA"));

    // The dialog closed: nothing written, nothing said.
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), QString());
    QTest::mouseClick(csv, Qt::LeftButton);
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());

    // A date that is no date ends the command before anything is read.
    final->setText(QStringLiteral("31/02/2024"));
    prompts.mensagem(QStringLiteral("não é uma data válida"));
    QTest::mouseClick(csv, Qt::LeftButton);
    EXPECT_TRUE(prompts.atendido());

    QTest::mouseClick(filho<QPushButton>(&janela, "btnSair"), Qt::LeftButton);
    EXPECT_FALSE(janela.isVisible());
}

} // namespace
