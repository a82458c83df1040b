/*
 * Drives the DU-E period report window end to end against a temporary database holding one
 * registered DU-E with two items, dated 29/02/2024, for exporter 5 and process 12. gtest gives
 * each test a fresh fixture. SetUp writes the rows through a direct connection, builds the data
 * module and shell on a clock fixed at 10/03/2024 09:41:05, and then shows the window. Dialog
 * answers are queued in PromptsGravados before the click that raises them, and Navegador records
 * each folder opened through the file URL handler. The tests check the choices, the saved CSV
 * lines read back as Windows-1252, the refusals, the menu entry and the drawn layout.
 */
#include "due/ui/TfrmRelatorio_Periodo_DUE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/TfrmPesquisa.h"
#include "app/ui/TfrmPrincipal.h"
#include "due/ui/AcoesDue.h"
#include "platform/io/CodePage.h"
#include "testing/Janelas.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;

namespace {

// Stands in for the file browser: records the folders the program opens.
class Navegador : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the slot named "abrir" by name, so it must stay a slot of this
    // Q_OBJECT class. The moc include at the end of the file is what makes that possible.
    Navegador() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir"); }
    // Unsetting the handler keeps later tests from calling into a destroyed object. Being the last
    // member, the navigator is destroyed first.
    ~Navegador() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList pastas;
public slots:
    void abrir(const QUrl &url) { pastas << url.toLocalFile(); }
};

// Prompts that also note where the save dialog starts.
class PromptsGravados : public fixtures::ScriptedPrompts {
public:
    QString propostoParaSalvar;
    QString salvarArquivo(const QString &titulo, const QString &caminho, const QString &filtro) override
    {
        // Kept so the test can check that the save dialog starts in PATH_XML_SAVE with a name
        // taken from the clock.
        propostoParaSalvar = caminho;
        EXPECT_EQ(filtro, QStringLiteral("Arquivo CSV (*.csv)"));
        return ScriptedPrompts::salvarArquivo(titulo, caminho, filtro);
    }
};

// Arms a handler for the next search window, which types the filter and accepts the selected row
// with Return. It is called before the click that opens the search, as escolherExportador does.
void escolherNaPesquisa(const QString &filtro)
{
    fixtures::quandoAparecer<TfrmPesquisa>([filtro](TfrmPesquisa *t) {
        QTest::keyClicks(t->findChild<QLineEdit *>(QStringLiteral("edtFiltro")), filtro);
        QTest::keyClick(t->findChild<QTableView *>(QStringLiteral("dbgPesquisa")), Qt::Key_Return);
    });
}

// Fixture members are built in declaration order: the database and folders first, then the prompts
// and clock that the data module and shell take by reference, and the window last.
class RelatorioPeriodoJanela : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    QTemporaryDir pasta;  // the program folder
    QTemporaryDir saida;  // where files are saved
    PromptsGravados prompts;
    FixedClock relogio{QDateTime(QDate(2024, 3, 10), QTime(9, 41, 5))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<TfrmRelatorio_Periodo_DUE> janela;
    Navegador navegador;

    void SetUp() override
    {
        {
            // The inner block ends this connection before TDM opens its own on the same database.
            db::Connection c;
            c.open(base.params());
            // The trailing slash lets the window join a file name straight onto the folder. The
            // proposed name CSV-10032024.csv then lands inside saida.
            c.executeDirect(QStringLiteral("insert into CONFIGURACOES (NR_SERIE, PATH_XML_SAVE) values (1, ?)"),
                            {saida.path() + QLatin1Char('/')});
            for (const char *sql : {
                     "insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE) values (12, 'EXP-0012/24', 'PO 1')",
                     "insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, NOME_RESUMIDO, CNPJ) values "
                     "(5, 'ACME EXPORTADORA LTDA', 'ACME', '11222333000181')",
                     "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, REG_DUE, REG_DATA, TOTAL_LE) values "
                     "(12, 1, 5, '24BR0000012345', '2024-02-29 17:30:00', 1000.5)",
                     "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, PRODUTO) values "
                     "(12, 1, 1, 'P1')",
                     "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, PRODUTO) values "
                     "(12, 1, 2, 'P2')",
                 })
                c.executeDirect(QString::fromUtf8(sql));
        }
        // The data module and the shell share the same fixed clock, so the proposed period and the
        // file name do not depend on the real date.
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        shell = std::make_unique<Shell>(prompts, relogio, pasta.path() + QLatin1Char('/'), QString());
        // The shell is given the data module before the window is built on both of them.
        shell->definirDM(dm.get());
        janela = std::make_unique<TfrmRelatorio_Periodo_DUE>(*shell, *dm);
        janela->show();
    }

    template <class T>
    T *filho(const char *nome)
    {
        // A missing child records a failure that names the widget, and the function then returns
        // null.
        T *f = janela->findChild<T *>(QString::fromLatin1(nome));
        EXPECT_TRUE(f) << nome;
        return f;
    }
    void clicar(const char *nome) { filho<QAbstractButton>(nome)->click(); }
    QLineEdit *campo() { return filho<QLineEdit>("edtProcessoCliente"); }
    void escolherExportador()
    {
        escolherNaPesquisa(QStringLiteral("ACME"));
        clicar("btnPesquisar");
    }
    // Only files are listed, so any temporary file left beside the CSV would show up here.
    QStringList arquivosSalvos() const { return QDir(saida.path()).entryList(QDir::Files); }
};

QString ler(const QString &caminho)
{
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
    // The CSV is written in Windows-1252, so accents such as "ó" only compare equal after this
    // decoding.
    return io::deWindows1252(f.readAll());
}

} // namespace

TEST_F(RelatorioPeriodoJanela, ProposesThePreviousMonthAndTheOptionsRelabelTheChoice)
{
    // With the clock at 10/03/2024, the proposed period is the whole previous month. 2024 is a
    // leap year, so it ends on 29/02.
    EXPECT_EQ(filho<QLineEdit>("edtDataInicial")->text(), QStringLiteral("01/02/2024"));
    EXPECT_EQ(filho<QLineEdit>("edtDataFinal")->text(), QStringLiteral("29/02/2024"));
    EXPECT_TRUE(filho<QRadioButton>("rbClientes")->isChecked());
    EXPECT_TRUE(filho<QRadioButton>("rbOrdemProcesso")->isChecked());
    EXPECT_EQ(filho<QPushButton>("btnPesquisar")->toolTip(), QStringLiteral("Pesquisar Processos/Clientes"));
    EXPECT_EQ(filho<QPushButton>("btnCSV")->toolTip(), QStringLiteral("Gera arquivo *.CSV"));
    auto *rotulo = filho<QLabel>("lblProcessoCliente");
    EXPECT_EQ(rotulo->text(), QStringLiteral("Cliente"));

    // Picking ACME in the search fills the field with the full name and stores code 5.
    escolherExportador();
    EXPECT_EQ(campo()->text(), QStringLiteral("ACME EXPORTADORA LTDA"));
    EXPECT_EQ(janela->codigoEscolhido(), 5);

    // Switching the kind of choice clears the earlier choice, since an exporter code means nothing
    // as a process code.
    clicar("rbProcessos");
    EXPECT_EQ(rotulo->text(), QStringLiteral("Processo"));
    EXPECT_TRUE(campo()->text().isEmpty());
    EXPECT_FALSE(janela->codigoEscolhido());
    escolherNaPesquisa(QStringLiteral("EXP-0012"));
    clicar("btnPesquisar");
    // A process is shown by its code, 12, and not by its reference EXP-0012/24.
    EXPECT_EQ(campo()->text(), QStringLiteral("12"));
    EXPECT_EQ(janela->codigoEscolhido(), 12);

    // "All" puts its caption in the field and disables the label, the field and the search button.
    clicar("rbTodos");
    EXPECT_EQ(campo()->text(), QStringLiteral("Todos clientes / processos"));
    EXPECT_FALSE(janela->codigoEscolhido());
    for (const char *nome : {"lblProcessoCliente", "edtProcessoCliente", "btnPesquisar"})
        EXPECT_FALSE(filho<QWidget>(nome)->isEnabled()) << nome;

    // Going back to clients enables the field again but leaves it empty.
    clicar("rbClientes");
    EXPECT_EQ(rotulo->text(), QStringLiteral("Cliente"));
    EXPECT_TRUE(campo()->text().isEmpty());
    EXPECT_TRUE(campo()->isEnabled());
    // Typing in the field changes nothing: it only shows the choice.
    EXPECT_TRUE(campo()->isReadOnly());
}

TEST_F(RelatorioPeriodoJanela, SummaryAndDetailedFilesAreSavedAndTheirFolderOpened)
{
    escolherExportador();
    // Checking chkRegistrado selects registered DU-Es. The one seeded DU-E has REG_DUE set and is
    // therefore included.
    clicar("chkRegistrado");
    // Answering No gives the summary. The chosen name "resumo" has no extension, and the file is
    // saved as resumo.csv.
    prompts.mensagem(QStringLiteral("Salvando arquivo|Deseja que o relatório seja detalhado?"), BotaoNao)
        .arquivo(QStringLiteral("Salvar arquivo CSV"), saida.filePath(QStringLiteral("resumo")));
    clicar("btnCSV");
    ASSERT_TRUE(prompts.atendido());
    // The proposed name is "CSV-" followed by the clock's date as ddMMyyyy, which gives 10032024.
    EXPECT_EQ(prompts.propostoParaSalvar, saida.filePath(QStringLiteral("CSV-10032024.csv")));
    ASSERT_EQ(prompts.progressos().size(), 1u);
    const auto &progresso = *prompts.progressos()[0];
    EXPECT_EQ(progresso.texto, QStringLiteral("Gerando arquivo..."));
    // One DU-E gives a progress bar of one step, and the bar is closed afterwards.
    EXPECT_EQ(progresso.maximo, 1);
    EXPECT_EQ(progresso.passos, 1);
    EXPECT_TRUE(progresso.fechado);
    EXPECT_EQ(arquivosSalvos(), QStringList{QStringLiteral("resumo.csv")}); // no temporary file left
    const QStringList resumo = ler(saida.filePath(QStringLiteral("resumo.csv"))).split(QStringLiteral("\r\n"));
    // The lines end in CRLF, so splitting yields an empty last part after the single DU-E line.
    ASSERT_EQ(resumo.size(), 3); // header, one DU-E, and the end of the last line
    EXPECT_TRUE(resumo[0].startsWith(QLatin1String("PROCESSO;CLIENTE;CNPJ;")));
    // The amount 1000.5 is written with a decimal comma and the date as dd/MM/yyyy hh:mm:ss. The
    // line ends with "2", and the seeded DU-E has two items.
    EXPECT_EQ(resumo[1], QStringLiteral("\"EXP-0012/24\";\"ACME EXPORTADORA LTDA\";\"11222333000181\";\"PO 1\";"
                                        "\"24BR0000012345\";\"\";\"29/02/2024 17:30:00\";\"\";\"\";\"\";\"\";\"\";\"\";"
                                        "\"\";\"1000,5\";\"\";\"\";\"\";\"\";\"2\""));
    // After saving, the window opens the folder that holds the file.
    EXPECT_EQ(navegador.pastas, QStringList{saida.path()});

    prompts.mensagem(QStringLiteral("detalhado?"), BotaoSim)
        .arquivo(QStringLiteral("Salvar arquivo CSV"), saida.filePath(QStringLiteral("detalhe.csv")));
    // The detailed report writes one line per item, so the two items P1 and P2 give two lines.
    clicar("btnCSV");
    const QStringList detalhe = ler(saida.filePath(QStringLiteral("detalhe.csv"))).split(QStringLiteral("\r\n"));
    // The four parts are the header, two item lines and the empty part after the last CRLF.
    ASSERT_EQ(detalhe.size(), 4);
    EXPECT_TRUE(detalhe[0].startsWith(QLatin1String("PROCESSO;REF CLIENTE;CLIENTE(EXP);")));
    EXPECT_TRUE(detalhe[1].contains(QLatin1String(";\"''\";\"P1\";")));
    EXPECT_TRUE(detalhe[2].contains(QLatin1String(";\"''\";\"P2\";")));
    // Each save opens the folder once more.
    EXPECT_EQ(navegador.pastas.size(), 2);
}

TEST_F(RelatorioPeriodoJanela, CancellingTheSummaryWritesNothingAndOpensNoDialog)
{
    escolherExportador();
    clicar("chkRegistrado");
    // Cancelling the progress after its first step stops the summary before any save dialog. None
    // is scripted, so one showing up would fail.
    prompts.mensagem(QStringLiteral("detalhado?"), BotaoNao).cancelarProgressoApos(1);
    clicar("btnCSV"); // a save dialog now would fail the test as unexpected
    ASSERT_TRUE(prompts.atendido());
    ASSERT_EQ(prompts.progressos().size(), 1u);
    // The progress is closed even when it is cancelled.
    EXPECT_TRUE(prompts.progressos()[0]->fechado);
    EXPECT_TRUE(arquivosSalvos().isEmpty());
    EXPECT_TRUE(navegador.pastas.isEmpty());

    // Choosing no file writes nothing either.
    prompts.mensagem(QStringLiteral("detalhado?"), BotaoNao).arquivo(QStringLiteral("Salvar arquivo CSV"), QString());
    clicar("btnCSV");
    EXPECT_TRUE(arquivosSalvos().isEmpty());
    EXPECT_TRUE(navegador.pastas.isEmpty());
}

TEST_F(RelatorioPeriodoJanela, RefusalsBadDatesAndAnEmptySelection)
{
    // With clients selected and none chosen, the window refuses with this message and writes
    // nothing.
    prompts.mensagem(QStringLiteral("Selecione o cliente/exportador."));
    clicar("btnCSV");
    clicar("rbProcessos");
    prompts.mensagem(QStringLiteral("Selecione o processo."));
    clicar("btnCSV");
    ASSERT_TRUE(prompts.atendido());

    clicar("rbTodos");
    auto *fim = filho<QLineEdit>("edtDataFinal");
    // February 2024 has no 31st, so the end date does not parse.
    fim->setText(QStringLiteral("31/02/2024"));
    prompts.mensagem(QStringLiteral("Vestra|'31/02/2024' não é uma data válida"));
    clicar("btnCSV");
    ASSERT_TRUE(prompts.atendido());
    // The bad date is reported with the error icon.
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Erro);

    // Unregistered DU-Es of February: none, and nothing is said.
    fim->setText(QStringLiteral("29/02/2024"));
    clicar("btnCSV");
    // No progress was shown, so the query returned nothing and no file was started.
    EXPECT_TRUE(prompts.progressos().empty());
    EXPECT_TRUE(arquivosSalvos().isEmpty());
}

TEST_F(RelatorioPeriodoJanela, OpensFromTheReportsMenu)
{
    // The fixture's own window is dropped so that the handler below only sees the window opened
    // from the menu.
    janela.reset();
    TfrmPrincipal principal(*shell, *dm, acoesDeDue());
    // The menu entry is looked up by its object name, "Porperodo3".
    QAction *entrada = principal.item(QStringLiteral("Porperodo3"));
    ASSERT_TRUE(entrada);
    EXPECT_TRUE(entrada->isEnabled());
    QString titulo;
    // The handler records the title and closes the window, so the trigger below can return.
    fixtures::quandoAparecer<TfrmRelatorio_Periodo_DUE>([&](TfrmRelatorio_Periodo_DUE *j) {
        titulo = j->windowTitle();
        j->close();
    });
    entrada->trigger();
    EXPECT_EQ(titulo, QStringLiteral("Vestra - Relatório - Período DUE"));
}

// The window as a user sees it: captioned, nothing cut off or outside it.
TEST_F(RelatorioPeriodoJanela, LooksWhole)
{
    // The fixture's window is released so that it does not share the screen with this one.
    janela.reset();
    auto *j = new TfrmRelatorio_Periodo_DUE(*shell, *dm);
    // The raw pointer is handed to a unique_ptr of QDialog, so the window is deleted when the test
    // ends.
    std::unique_ptr<QDialog> dono(j);
    // prepararJanela receives the bare caption, and the title checked below shows it prefixed with
    // "Vestra - ".
    prepararJanela(j, QStringLiteral("Relatório - Período DUE"));
    j->show();
    // Pending events are processed so that the layout and painting are done before the grab.
    QApplication::processEvents();
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Vestra - Relatório - Período DUE"));
    const QImage foto = j->grab().toImage();
    ASSERT_FALSE(foto.isNull());
    // The grab is in device pixels, so its size is the widget size times the device pixel ratio.
    EXPECT_EQ(foto.size(), j->size() * foto.devicePixelRatio());
    int claros = 0, escuros = 0;
    // Every third pixel in each direction is sampled, enough to tell a drawn window from a blank
    // one.
    for (int y = 0; y < foto.height(); y += 3)
        for (int x = 0; x < foto.width(); x += 3)
            (qGray(foto.pixel(x, y)) > 128 ? claros : escuros)++;
    EXPECT_GT(escuros, 50); // text and frames drawn, not a blank window
    EXPECT_GT(claros, escuros);

    const QRect area = j->rect();
    for (QWidget *w : j->findChildren<QWidget *>()) {
        // Hidden widgets and Qt's own helper children, named with "qt_", are skipped.
        if (!w->isVisible() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // The position is mapped into the window's coordinates so it can be compared with the
        // window's rect.
        const QRect r(w->mapTo(j, QPoint(0, 0)), w->size());
        EXPECT_TRUE(area.contains(r)) << w->objectName().toStdString();
        // Captions are not cut: a push button holds its text, the rest their size hint.
        if (auto *b = qobject_cast<QPushButton *>(w))
            EXPECT_GT(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))))
                << w->objectName().toStdString();
        else if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w))
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    }
    // The buttons of the bottom row do not overlap.
    const auto *csv = j->findChild<QWidget *>(QStringLiteral("btnCSV"));
    // The button geometries share the window as their parent, so they can be compared directly.
    const auto *imprimir = j->findChild<QWidget *>(QStringLiteral("btnImprimir"));
    const auto *sair = j->findChild<QWidget *>(QStringLiteral("btnSair"));
    EXPECT_FALSE(csv->geometry().intersects(imprimir->geometry()));
    EXPECT_FALSE(imprimir->geometry().intersects(sair->geometry()));
    // Printing is present but disabled in this window.
    EXPECT_FALSE(imprimir->isEnabled());
}

#include "TfrmRelatorio_Periodo_DUE_test.moc"
