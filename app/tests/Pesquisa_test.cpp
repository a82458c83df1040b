/*
 * Tests the search window, the alert and progress window, and the log analyser against a temporary
 * database. Each Sessao test seeds four clients, then builds a TDM on a fixed clock and a Shell
 * bound to it. A callback registered with quandoAparecer acts on the window while Pesquisar is
 * showing it: it types, clicks, reads row counts or closes the window. The test then checks what
 * the callback captured and the key value Pesquisar returned. The Alerta tests need no database:
 * they build TfrmAlerta directly or reach it through QtPrompts' progress interface.
 */
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/TfrmAnalisadorLog.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/prompts/QtPrompts.h"
#include "platform/prompts/TfrmAlerta.h"
#include "testing/Janelas.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QScrollBar>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vestra;

namespace {

using fixtures::quandoAparecer;

// Members are destroyed in reverse order of declaration, so the shell, which holds a pointer to
// dm, goes first, and dm goes before the temporary database it is connected to.
class Sessao : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    // A fixed clock keeps every timestamp the tests see the same on every run.
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;

    void SetUp() override
    {
        // Seeding uses its own connection, closed before TDM opens, so the views TDM opens at
        // start already hold these rows.
        db::Connection c;
        c.open(base.params());
        // The names hold a quote, a percent sign and an underscore so the search can be shown to
        // treat them as plain characters. Clients 1 and 3 both contain "agua" in any case, and
        // only the CNPJs of clients 2 and 3 contain "444".
        const struct {
            int codigo;
            const char *nome;
            const char *cnpj;
        } clientes[] = {{1, "D'AGUA-01", "11222333000181"}, {2, "Fazenda 100%", "22333444000172"},
                        {3, "Agua_Viva", "33444555000163"}, {17, "Outra", "44555666000154"}};
        for (const auto &k : clientes)
            c.executeDirect(QStringLiteral("insert into CLIENTES (CODIGO, NOME_RES, CNPJ) values (?, ?, ?)"),
                            {k.codigo, QString::fromUtf8(k.nome), QString::fromLatin1(k.cnpj)});
        c.close();
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        // Empty folder and INI paths: these tests only need the shell's prompts and clock.
        shell = std::make_unique<Shell>(prompts, relogio, QString(), QString());
        shell->definirDM(dm.get());
    }

    // Opens the client search and runs `fazer` on the window.
    QString pesquisarCliente(const std::function<void(TfrmPesquisa *)> &fazer)
    {
        // The callback must be registered before Pesquisar is called, because the window is shown
        // and closed within that call.
        quandoAparecer<TfrmPesquisa>(fazer);
        // The 3 matches the three search options the first test finds (nome_res, cnpj, cpf).
        // codigo is listed but not offered, and its value for the chosen row is what Pesquisar
        // returns.
        return Pesquisar(*shell, {QStringLiteral("clientes order by nome_res"),
                                  QStringLiteral("nome_res, cnpj, cpf, codigo"), 3, QStringLiteral("codigo")});
    }
};

} // namespace

TEST_F(Sessao, SearchFindsTypedTextLiterallyAndReturnsTheChosenRow)
{
    QStringList opcoes;
    QString titulo;
    const QString codigo = pesquisarCliente([&](TfrmPesquisa *j) {
        titulo = j->windowTitle();
        for (auto *r : j->findChildren<QRadioButton *>())
            opcoes << r->text();
        auto *filtro = j->findChild<QLineEdit *>(QStringLiteral("edtFiltro"));
        auto *grade = j->findChild<QTableView *>(QStringLiteral("dbgPesquisa"));
        // The leading quote is matched literally, so only "D'AGUA-01" contains "'agua" and the
        // grid shows one row.
        QTest::keyClicks(filtro, QStringLiteral("'agua"));
        EXPECT_EQ(grade->model()->rowCount(), 1);
        QTest::keyClick(grade, Qt::Key_Return);
    });
    EXPECT_EQ(titulo, QStringLiteral("Vestra - Pesquisar"));
    EXPECT_EQ(opcoes, (QStringList{QStringLiteral("Nome resumido"), QStringLiteral("CNPJ"), QStringLiteral("CPF")}))
        << "captions, not column names";
    EXPECT_EQ(codigo, QStringLiteral("1"));

    // "%" and "_" are characters like any other; the second column is searched when chosen.
    const struct {
        int coluna;
        const char *filtro;
        int linhas;
    } casos[] = {{0, "100%", 1}, {0, "a_v", 1}, {0, "%", 1}, {0, "AGUA", 2}, {1, "444", 2}, {1, "agua", 0}};
    for (const auto &c : casos) {
        int linhas = -1;
        pesquisarCliente([&](TfrmPesquisa *j) {
            // The option buttons come back in the order of the search columns, so the index picks
            // which column the filter applies to.
            j->findChildren<QRadioButton *>().at(c.coluna)->click();
            QTest::keyClicks(j->findChild<QLineEdit *>(QStringLiteral("edtFiltro")), QString::fromUtf8(c.filtro));
            linhas = j->findChild<QTableView *>(QStringLiteral("dbgPesquisa"))->model()->rowCount();
            // Closed without choosing: only the row count matters here, not the returned value.
            j->close();
        });
        EXPECT_EQ(linhas, c.linhas) << c.filtro;
    }
}

// People type without accents and in any case: "sao" finds "São Paulo".
TEST_F(Sessao, SearchIgnoresCaseAndAccents)
{
    // One row whose name has accents is added after setup. Every filter below must find exactly
    // this row, and "paulo caf" shows that a match can span the space between words.
    dm->conexao().executeDirect(QStringLiteral("insert into CLIENTES (CODIGO, NOME_RES) values (20, 'São Paulo Café')"));
    for (const char *filtro : {"sao", "SÃO", "cafe", "paulo caf"}) {
        int linhas = -1;
        pesquisarCliente([&](TfrmPesquisa *j) {
            QTest::keyClicks(j->findChild<QLineEdit *>(QStringLiteral("edtFiltro")), QString::fromUtf8(filtro));
            linhas = j->findChild<QTableView *>(QStringLiteral("dbgPesquisa"))->model()->rowCount();
            j->close();
        });
        EXPECT_EQ(linhas, 1) << filtro;
    }
}

// Typing narrows the rows at once; Return picks the row the grid shows as
// current, which the arrow keys move without leaving the filter.
TEST_F(Sessao, ReturnInTheFilterPicksTheCurrentRow)
{
    // After typing "agua", the current row is the first in nome_res order: "Agua_Viva" (code 3)
    // sorts before "D'AGUA-01" (code 1). One Down moves to code 1.
    for (const auto &[descer, esperado] : {std::pair{false, "3"}, std::pair{true, "1"}}) {
        bool fechou = false;
        // Before C++20 a structured binding cannot be captured by [&], so descer is copied in with
        // an init-capture.
        const QString codigo = pesquisarCliente([&, descer = descer](TfrmPesquisa *j) {
            auto *filtro = j->findChild<QLineEdit *>(QStringLiteral("edtFiltro"));
            QTest::keyClicks(filtro, QStringLiteral("agua"));
            ASSERT_EQ(j->findChild<QTableView *>(QStringLiteral("dbgPesquisa"))->model()->rowCount(), 2);
            if (descer)
                QTest::keyClick(filtro, Qt::Key_Down);
            QTest::keyClick(filtro, Qt::Key_Return);
            // Return should close the window. If it does not, the window is closed here so
            // Pesquisar still returns and the failure shows in fechou.
            fechou = !j->isVisible();
            if (!fechou)
                j->close();
        });
        EXPECT_TRUE(fechou) << descer;
        EXPECT_EQ(codigo, QString::fromLatin1(esperado)) << descer;
    }
}

TEST_F(Sessao, NoMatchMeansDoubleClickDoesNothingAndAnEmptyResult)
{
    bool aindaAberta = false;
    const QString codigo = pesquisarCliente([&](TfrmPesquisa *j) {
        QTest::keyClicks(j->findChild<QLineEdit *>(QStringLiteral("edtFiltro")), QStringLiteral("zzz"));
        auto *grade = j->findChild<QTableView *>(QStringLiteral("dbgPesquisa"));
        // With no rows, a double click on the empty viewport and Return on the grid must both
        // leave the window open. Closing it then makes Pesquisar return an empty string.
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(grade, Qt::Key_Return);
        aindaAberta = j->isVisible();
        j->close();
    });
    EXPECT_TRUE(aindaAberta);
    EXPECT_EQ(codigo, QString());
}

TEST_F(Sessao, FullMessageListsTheSearchColumnsOfTheRow)
{
    // Row 0 is "Agua_Viva", first by nome_res. The message lists each search column in upper case
    // with that row's value, and its CPF was never set, so the last line ends after the colon.
    prompts.mensagem(QStringLiteral("NOME_RES: Agua_Viva\nCNPJ: 33444555000163\nCPF: "));
    pesquisarCliente([&](TfrmPesquisa *j) {
        j->findChild<QTableView *>(QStringLiteral("dbgPesquisa"))->selectRow(0);
        j->findChild<QAction *>(QStringLiteral("MostrarMensagemCompleta1"))->trigger();
        j->close();
    });
}

// Bad from clauses are refused with invalid_argument before any window opens, so no callback is
// registered: a second statement, an unknown name, and ordering by a number or an unknown column.
TEST_F(Sessao, SearchTakesOnlyNamesOfTheCatalogue)
{
    for (const auto &de : {"clientes; delete from USUARIOS", "nada", "clientes order by 1", "clientes order by x desc"})
        EXPECT_THROW(Pesquisar(*shell, {QString::fromLatin1(de), QStringLiteral("codigo"), 1, QStringLiteral("codigo")}),
                     std::invalid_argument)
            << de;
    // A column list holding anything but known column names, here a subquery, is refused the same
    // way.
    EXPECT_THROW(Pesquisar(*shell, {QStringLiteral("clientes"), QStringLiteral("codigo, (select senha from usuarios)"), 1,
                                    QStringLiteral("codigo")}),
                 std::invalid_argument);
    // A list that leaves out the key column codigo is refused too.
    EXPECT_THROW(Pesquisar(*shell, {QStringLiteral("clientes"), QStringLiteral("nome_res"), 1, QStringLiteral("codigo")}),
                 std::invalid_argument);
}

// Equality restrictions keep only the rows holding the bound values; the
// value is data, never statement text, and the column must be known.
TEST_F(Sessao, SearchKeepsRowsEqualToBoundValues)
{
    int linhas = -1;
    quandoAparecer<TfrmPesquisa>([&](TfrmPesquisa *j) {
        linhas = j->findChild<QTableView *>(QStringLiteral("dbgPesquisa"))->model()->rowCount();
        QTest::keyClick(j->findChild<QTableView *>(QStringLiteral("dbgPesquisa")), Qt::Key_Return);
    });
    // The fifth member holds column and value pairs. 22333444000172 is client 2's CNPJ, so one row
    // remains and Return picks code 2.
    const QString codigo = Pesquisar(*shell, {QStringLiteral("clientes order by nome_res"), QStringLiteral("nome_res, codigo"),
                                              1, QStringLiteral("codigo"), {{QStringLiteral("cnpj"), QStringLiteral("22333444000172")}}});
    EXPECT_EQ(linhas, 1);
    EXPECT_EQ(codigo, QStringLiteral("2"));

    quandoAparecer<TfrmPesquisa>([&](TfrmPesquisa *j) {
        linhas = j->findChild<QTableView *>(QStringLiteral("dbgPesquisa"))->model()->rowCount();
        j->close();
    });
    // The quoted text is compared as a value, so no client has that name and no row remains. The
    // upper-case NOME_RES is accepted as a known column.
    Pesquisar(*shell, {QStringLiteral("clientes"), QStringLiteral("nome_res, codigo"), 1, QStringLiteral("codigo"),
                       {{QStringLiteral("NOME_RES"), QStringLiteral("x' or '1'='1")}, {QStringLiteral("codigo"), 1}}});
    EXPECT_EQ(linhas, 0);

    // Text that is not a column name is refused even though the value is a plain number.
    EXPECT_THROW(Pesquisar(*shell, {QStringLiteral("clientes"), QStringLiteral("codigo"), 1, QStringLiteral("codigo"),
                                    {{QStringLiteral("1=1 or codigo"), 1}}}),
                 std::invalid_argument);
}

// The defaults are checked first: a 10 s interval, 600 by 100 pixels, on top and frameless. With a
// 50 ms interval, Cancel sets Fecha but leaves the window visible, and the timer hides it well
// within the 2 s wait.
TEST(Alerta, CancelSetsTheFlagAndTheTimerClosesTheWindowWhenTheLoopDoesNot)
{
    TfrmAlerta janela;
    EXPECT_EQ(janela.intervalo(), 10000);
    EXPECT_EQ(janela.size(), QSize(600, 100));
    EXPECT_TRUE(janela.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(janela.windowFlags() & Qt::FramelessWindowHint);
    janela.definirIntervalo(50);
    janela.show();
    EXPECT_FALSE(janela.Fecha);
    janela.findChild<QPushButton *>(QStringLiteral("btnCancelar"))->click();
    EXPECT_TRUE(janela.Fecha);
    EXPECT_TRUE(janela.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!janela.isVisible(), 2000);
    // Showing the window again clears Fecha.
    janela.show(); // shown again: not cancelled
    EXPECT_FALSE(janela.Fecha);

    // Escape cancels the same way and never just hides the window.
    janela.definirIntervalo(10000);
    // The interval goes back to 10 s so the timer cannot hide the window before the checks below.
    QTest::keyClick(&janela, Qt::Key_Escape);
    EXPECT_TRUE(janela.Fecha);
    EXPECT_TRUE(janela.isVisible());
}

TEST(Alerta, LoopThroughTheProgressInterfaceStopsAtTheNextCheck)
{
    QtPrompts prompts;
    auto progresso = prompts.progresso(QStringLiteral("Duplicando o processo"), 10, 50);
    TfrmAlerta *janela = nullptr;
    // The progress object does not hand out its window, so the visible TfrmAlerta is found among
    // the top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = dynamic_cast<TfrmAlerta *>(w); a && a->isVisible())
            janela = a;
    ASSERT_TRUE(janela);
    EXPECT_EQ(janela->lblDescricao->text(), QStringLiteral("Duplicando o processo"));
    int passos = 0;
    // The loop runs as a caller would. Cancel is clicked during the third step, that step's
    // avancar still runs, and the cancelado check then ends the loop. Both the step count and the
    // gauge end at 3.
    for (int i = 0; i < 10; ++i) {
        ++passos;
        if (i == 2) {
            janela->findChild<QPushButton *>(QStringLiteral("btnCancelar"))->click();
            QTest::qWait(150); // a step longer than the timer: the timer closes the window first
            EXPECT_FALSE(janela->isVisible());
        }
        progresso->avancar();
        if (progresso->cancelado()) {
            progresso->fechar();
            break;
        }
    }
    EXPECT_EQ(passos, 3);
    EXPECT_EQ(janela->Gauge1->value(), 3);
}

// coresValorAntes colours a before-value by comparing it with the after-rows. Row 0 (NOME_RES,
// "Antigo" before, "Novo" after) is red on white whether selected or not. Row 1 (CIDADE, "Santos"
// both) is black on white, or white on blue when selected. Row 2 (UF, no after-row) keeps the
// normal colours. Bold follows the selection.
TEST_F(Sessao, LogAnalyzerColoursValuesBeforeAndClearsTheLog)
{
    db::Connection &c = dm->conexao();
    c.executeDirect(QStringLiteral("delete from LOG")); // what the client inserts above logged
    c.executeDirect(QStringLiteral("insert into LOG (COD_LOG, TABELA) values (1000, 'CLIENTES')"));
    const struct {
        const char *tabela;
        int n;
        const char *campo;
        const char *valor;
    } linhas[] = {{"LOG_PRE", 1, "NOME_RES", "Antigo"}, {"LOG_POS", 1, "nome_res", "Novo"},
                  {"LOG_PRE", 2, "CIDADE", "Santos"},   {"LOG_POS", 2, "CIDADE", "Santos"},
                  {"LOG_PRE", 3, "UF", "SP"}};
    for (const auto &l : linhas)
        c.executeDirect(QStringLiteral("insert into %1 (LOG, COD_%1, CAMPO, VALOR) values (1000, ?, ?, ?)")
                            .arg(QString::fromLatin1(l.tabela)),
                        {l.n, QString::fromLatin1(l.campo), QString::fromLatin1(l.valor)});
    // Refreshing and moving to the first row makes the before and after views follow log entry
    // 1000.
    dm->cdsLog->refresh();
    dm->cdsLog->first();
    ASSERT_EQ(dm->cdsLog_PRE->recordCount(), 3);

    const struct {
        int linha;
        bool selecionada;
        bool normal;
        Qt::GlobalColor fundo;
        Qt::GlobalColor texto;
    } cores[] = {
        {0, false, false, Qt::red, Qt::white},   {0, true, false, Qt::red, Qt::white},
        {1, false, false, Qt::white, Qt::black}, {1, true, false, Qt::blue, Qt::white},
        {2, false, true, Qt::white, Qt::black},
    };
    for (const auto &k : cores) {
        const CoresCelula r = coresValorAntes(*dm->cdsLog_PRE, *dm->cdsLOG_POS, k.linha, k.selecionada);
        EXPECT_EQ(r.normal, k.normal) << k.linha;
        if (!k.normal) {
            EXPECT_EQ(r.fundo, QColor(k.fundo)) << k.linha;
            EXPECT_EQ(r.texto, QColor(k.texto)) << k.linha;
            EXPECT_EQ(r.negrito, k.selecionada) << k.linha;
        }
    }

    // Apagar tudo empties the view and the three tables at once. The second click, on an empty
    // log, must change nothing.
    TfrmAnalisadorLog janela(*shell, *dm);
    janela.show();
    auto *apagar = janela.findChild<QPushButton *>(QStringLiteral("btnApagarTudo"));
    apagar->click();
    EXPECT_EQ(dm->cdsLog->recordCount(), 0);
    apagar->click(); // empty: nothing happens
    // In the database at once, children included; nothing left pending.
    for (const char *t : {"LOG", "LOG_PRE", "LOG_POS"})
        EXPECT_EQ(c.queryValue(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t))).toInt(), 0) << t;
    EXPECT_FALSE(dm->cdsLog->hasPendingChanges());
}

TEST_F(Sessao, LogAnalyzerReadsTheLogWhenShownNewestFirstByPages)
{
    db::Connection &c = dm->conexao();
    // The log view stays closed until the analyser window is shown.
    EXPECT_FALSE(dm->cdsLog->isOpen()); // not read at start
    c.executeDirect(QStringLiteral("delete from LOG")); // what the fixture's inserts logged

    // A change made after the start, here and by another workstation.
    db::CachedView &cli = *dm->cdsClientes;
    // The edit of client 17 goes through the cached view, so it is logged.
    ASSERT_TRUE(cli.locate(QStringLiteral("CODIGO"), 17));
    cli.edit();
    cli.setValue(QStringLiteral("NOME_RES"), QStringLiteral("Outra Ltda"));
    cli.post();
    {
        // A second TDM on the same database stands for another workstation. Its scope ends before
        // the window opens.
        TDM outra(base.params(), relogio);
        outra.conexao().executeDirect(QStringLiteral("update CLIENTES set CIDADE = 'Santos' where CODIGO = 2"));
    }
    auto janela = std::make_unique<TfrmAnalisadorLog>(*shell, *dm);
    janela->show();
    db::CachedView &log = *dm->cdsLog;
    ASSERT_TRUE(log.isOpen());
    // Both changes are read, newest first. The other workstation's CIDADE change is current, and
    // next moves to the NOME_RES change.
    ASSERT_EQ(log.recordCount(), 2);
    EXPECT_EQ(log.text(QStringLiteral("TABELA")), QStringLiteral("CLIENTES"));
    // The current row's values only: the row's key and the changed column.
    ASSERT_EQ(dm->cdsLOG_POS->recordCount(), 2);
    ASSERT_TRUE(dm->cdsLOG_POS->locate(QStringLiteral("CAMPO"), QStringLiteral("CIDADE")));
    EXPECT_EQ(dm->cdsLOG_POS->text(QStringLiteral("VALOR")), QStringLiteral("Santos"));
    log.next();
    ASSERT_TRUE(dm->cdsLOG_POS->locate(QStringLiteral("CAMPO"), QStringLiteral("NOME_RES")));
    EXPECT_EQ(dm->cdsLOG_POS->text(QStringLiteral("VALOR")), QStringLiteral("Outra Ltda"));
    // Destroying the window closes the log view.
    janela.reset();
    EXPECT_FALSE(log.isOpen()); // its rows go with the window

    // 450 more rows, three per day from 01/11/2026 on; keys follow the
    // trigger's, so the last one made is the newest.
    c.executeDirect(QStringLiteral(
        "execute block as declare i integer = 0; declare k integer; begin "
        "select max(COD_LOG) from LOG into :k; "
        "while (i < 450) do begin i = i + 1; "
        "insert into LOG (COD_LOG, TABELA, CRIACAO) values (:k + :i, 'LOTE', "
        "replace(cast(dateadd(day, (:i - 1) / 3, date '2026-11-01') as varchar(10)), '-', '') || '120000'); "
        "insert into LOG_PRE (LOG, COD_LOG_PRE, CAMPO, VALOR) values (:k + :i, 1, 'N', :i); end end"));
    // Keys run k+1 to k+450, so the largest key belongs to the 450th row, whose before-value is
    // "450".
    const int maior = c.queryValue(QStringLiteral("select max(COD_LOG) from LOG")).toInt();
    janela = std::make_unique<TfrmAnalisadorLog>(*shell, *dm);
    janela->resize(900, 400);
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
    EXPECT_EQ(log.recordCount(), TDM::kPaginaLog);
    EXPECT_EQ(log.value(QStringLiteral("COD_LOG")).toInt(), maior);
    EXPECT_EQ(dm->cdsLog_PRE->text(QStringLiteral("VALOR")), QStringLiteral("450"));

    // Scrolling to the end reads the next page and keeps the current row.
    auto *grade = janela->findChild<QTableView *>(QStringLiteral("dbgLOG"));
    // Current row 5 holds key maior-5 because the keys are consecutive and read newest first.
    // Scrolling to the end reads the next page without moving the current row.
    log.setCurrentIndex(5);
    QCoreApplication::processEvents();
    QScrollBar *barra = grade->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    barra->setValue(barra->maximum());
    EXPECT_EQ(log.recordCount(), 2 * TDM::kPaginaLog);
    EXPECT_EQ(log.currentIndex(), 5);
    EXPECT_EQ(log.value(QStringLiteral("COD_LOG")).toInt(), maior - 5);
    // 452 is the 450 batch rows plus the two changes logged earlier.
    janela->lerMais();
    EXPECT_EQ(log.recordCount(), 452);
    janela->lerMais(); // all read: nothing more to ask for
    EXPECT_EQ(log.recordCount(), 452);

    // A period: only the rows created in its days.
    janela->findChild<QDateEdit *>(QStringLiteral("dtpDe"))->setDate(QDate(2026, 11, 2));
    janela->findChild<QDateEdit *>(QStringLiteral("dtpAte"))->setDate(QDate(2026, 11, 3));
    janela->findChild<QCheckBox *>(QStringLiteral("chkPeriodo"))->click();
    ASSERT_EQ(log.recordCount(), 6);
    // CRIACAO is the date without dashes followed by 120000. Newest first puts 3 November at the
    // top and 2 November last.
    EXPECT_EQ(log.text(QStringLiteral("CRIACAO")), QStringLiteral("20261103120000"));
    log.last();
    EXPECT_EQ(log.text(QStringLiteral("CRIACAO")), QStringLiteral("20261102120000"));
}
