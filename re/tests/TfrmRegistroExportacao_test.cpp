// The RE window driven as a user drives it, headless: the reference typed
// and Enter, the pages built when first shown, a new cover through the
// toolbar, the enquadramento entries following the codes typed, the
// description label, a page switched in the middle of an edit and a
// question answered No.

#include "re/ui/TfrmRegistroExportacao.h"


#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/CampoLista.h"
#include "platform/db/CachedView.h"
#include "re/core/VisoesRe.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QDialog>
#include <QFile>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;
using State = db::CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// Fixture: a configuration with a reference mask, process 1 with one cover (freight option Sim,
// total 40) and two items in additions 1 and 2, plus two countries for the cover's list. The
// window is built and shown, and pending events are processed, so the work done on showing has run
// before each test starts.
class JanelaRe : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    QTemporaryDir pasta;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<TfrmRegistroExportacao> janela;
    QList<PedidoPesquisa> pesquisas;

    void SetUp() override
    {
        db::Connection c;
        c.open(base.params());
        // With this mask, typing just 12 opens the process stored as EX0012/26, as the tests below
        // show.
        for (const char *sql : {
                 "insert into CONFIGURACOES (NR_SERIE, PROCESSO_MASCARA) values (1, 'EX%SEQ%/%ANO%')",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EX0012/26')",
                 "insert into TB_PAISES (CODIGO, DESCRICAO) values ('063', 'ARGENTINA')",
                 "insert into TB_PAISES (CODIGO, DESCRICAO) values ('249', 'ESTADOS UNIDOS')",
                 "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, REFERENCIA, PAGTOTAL_FRETE_OPCAO, "
                 "PAGTOTAL_FRETE_TOTAL) values (1, 1, 'EX0012/2-001', 'Sim', 40)",
                 "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, NCM, DESCRICAO) "
                 "values (1, 1, 1, 1, '09011110', 'Cafe')",
                 "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, NCM) "
                 "values (1, 1, 2, 2, '09011110')",
             })
            c.executeDirect(QString::fromUtf8(sql));
        // The seed connection is closed before the data module opens its own.
        c.close();
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        shell = std::make_unique<Shell>(prompts, relogio, pasta.path() + QLatin1Char('/'), QString());
        shell->definirDM(dm.get());
        janela = std::make_unique<TfrmRegistroExportacao>(*shell, *dm);
        // Every search request is recorded and answered with an empty string, so no search dialog
        // waits for a user.
        janela->definirPesquisador([this](const PedidoPesquisa &p) {
            pesquisas << p;
            return QString();
        });
        janela->show();
        // Lets queued work started by show() finish before the test inspects the window.
        QApplication::processEvents();
    }
    // The window is released here, before the shell and data module it refers to.
    void TearDown() override { janela.reset(); }

    template <class T>
    T *achar(const QString &nome) const
    {
        // The search goes by object name through all descendants. A miss is reported with its
        // name, and nullptr is still returned.
        T *w = janela->findChild<T *>(nome);
        EXPECT_TRUE(w) << nome.toStdString();
        return w;
    }
    QTabWidget *paginas() const { return achar<QTabWidget>(u"pgcRE"_s); }
    void digitarReferencia(const QString &texto)
    {
        auto *ref = achar<QLineEdit>(u"edtProcesso"_s);
        // The field gets focus and is typed into key by key. The reference is taken when Return is
        // pressed, as a user enters it.
        ref->setFocus(Qt::OtherFocusReason);
        ref->clear();
        QTest::keyClicks(ref, texto);
        QTest::keyClick(ref, Qt::Key_Return);
    }
    void clicar(const QString &nome)
    {
        auto *b = achar<QAbstractButton>(nome);
        // ASSERT inside a void helper only returns from the helper. The click is skipped when the
        // button is disabled, and the failure is recorded.
        ASSERT_TRUE(b->isEnabled()) << nome.toStdString();
        b->click();
    }
};

} // namespace

TEST_F(JanelaRe, OpensAProcessAndBuildsPagesWhenShown)
{
    // The pages after the first stay disabled until a process is open.
    EXPECT_FALSE(paginas()->isTabEnabled(1)) << "pages wait for a process";
    // The items page is empty until first shown: no table is created in it yet.
    EXPECT_EQ(paginas()->widget(1)->findChild<QTableView *>(), nullptr) << "\"Itens\" is built when first shown";

    // The "not found" message is scripted for the unknown reference 99, which leaves the pages
    // disabled.
    prompts.mensagem(u"Processo não encontrado"_s);
    digitarReferencia(u"99"_s);
    EXPECT_FALSE(paginas()->isTabEnabled(1));

    digitarReferencia(u"12"_s);
    // The short entry is replaced by the full stored reference.
    EXPECT_EQ(achar<QLineEdit>(u"edtProcesso"_s)->text(), u"EX0012/26"_s);
    EXPECT_EQ(achar<QLabel>(u"lblStatus"_s)->text(), u"Há 1 RE\\s cadastradas."_s);
    ASSERT_TRUE(paginas()->isTabEnabled(1));
    EXPECT_EQ(achar<QLineEdit>(u"dbCapaReferencia"_s)->text(), u"EX0012/2-001"_s);
    // Freight option Sim enables the freight total. The insurance option was not seeded, so its
    // total stays disabled.
    EXPECT_TRUE(achar<QLineEdit>(u"dbCapaPagtotalFreteTotal"_s)->isEnabled()) << "freight option Sim";
    EXPECT_FALSE(achar<QLineEdit>(u"dbCapaPagtotalSeguroTotal"_s)->isEnabled());

    paginas()->setCurrentIndex(1);
    QApplication::processEvents();
    auto *grade = achar<QTableView>(u"grdItens"_s);
    EXPECT_EQ(grade->model()->rowCount(), 2);
    // Captions are read through the visual position mapped to the logical column, so the order the
    // user sees is what is checked.
    const auto legenda = [grade](int visual) {
        return grade->model()->headerData(grade->horizontalHeader()->logicalIndex(visual), Qt::Horizontal).toString();
    };
    EXPECT_EQ(legenda(0), u"Item(ns)"_s);
    EXPECT_EQ(legenda(1), u"Adição"_s);
    EXPECT_EQ(legenda(2), u"NCM"_s);
    // 4 is the length of "Cafe", the description of item 1, the current item.
    EXPECT_EQ(achar<QLabel>(u"lblTotalCaracteres"_s)->text(), u"Total de caracteres: 4"_s);
    // The imports while the items are browsed only.
    for (const char *nome : {"btnImportarProduto", "btnImportarXmlNfe", "btnImportarCsv"})
        EXPECT_TRUE(achar<QPushButton>(QString::fromLatin1(nome))->isEnabled());

    // Typing the description: the label follows each key.
    clicar(u"btnItemEditar"_s);
    // Entering the edit disables the imports.
    EXPECT_FALSE(achar<QPushButton>(u"btnImportarCsv"_s)->isEnabled());
    auto *descricao = achar<QPlainTextEdit>(u"dbItemDescricao"_s);
    descricao->setFocus();
    descricao->moveCursor(QTextCursor::End);
    QTest::keyClicks(descricao, u" verde"_s);
    // " verde" adds six characters: 4 + 6 = 10. The label is updated on each key.
    EXPECT_EQ(achar<QLabel>(u"lblTotalCaracteres"_s)->text(), u"Total de caracteres: 10"_s);

    // Another page in the middle of the edit keeps it; the save writes it.
    paginas()->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_NE(achar<QTabWidget>(u"pgcAdicao"_s), nullptr);
    paginas()->setCurrentIndex(1);
    // The save works on the edit that was left open while another page was shown.
    clicar(u"btnItemSalvar"_s);
    EXPECT_EQ(dm->conexao().queryValue(u"select DESCRICAO from PROCESSO_CAPA_ITEM where COD_ITEM = 1"_s).toString(),
              u"Cafe verde"_s);

    paginas()->setCurrentIndex(3);
    QApplication::processEvents();
    // No extract program sits beside the application in the test folder, so the automatic browser
    // button is disabled.
    EXPECT_FALSE(achar<QPushButton>(u"btnBrowserAutomatico"_s)->isEnabled()) << "no extract program beside";
    EXPECT_TRUE(achar<QPushButton>(u"btnGerarXml"_s)->isEnabled());
}

TEST_F(JanelaRe, NewCoverAndEnquadramentoEntries)
{
    // The full reference opens the process as the short form does.
    digitarReferencia(u"EX0012/26"_s);
    // A new cover is put in edit with the next reference, -002 after the seeded -001.
    clicar(u"btnCapaInserir"_s);
    db::CachedView &capa = *visoesRe(*dm).cdsProcesso_Capa;
    EXPECT_EQ(capa.state(), State::Editing);
    EXPECT_EQ(achar<QLineEdit>(u"dbCapaReferencia"_s)->text(), u"EX0012/2-002"_s);
    // The count already includes the cover that has not been saved yet: 2.
    EXPECT_EQ(achar<QLabel>(u"lblStatus"_s)->text(), u"Há 2 RE\\s cadastradas."_s);

    auto *rv = achar<QLineEdit>(u"dbCapaEnqNumRv"_s);
    auto *dsi = achar<QLineEdit>(u"dbCapaEnqDsi"_s);
    EXPECT_FALSE(rv->isEnabled());
    auto *enq3 = achar<QLineEdit>(u"dbCapaEnqEnquadramento3"_s);
    enq3->setFocus();
    // The code is typed key by key and applied when Tab leaves the field. This code enables the RV
    // field and leaves DSI disabled.
    QTest::keyClicks(enq3, u"81301"_s);
    QTest::keyClick(enq3, Qt::Key_Tab);
    EXPECT_TRUE(rv->isEnabled());
    EXPECT_FALSE(dsi->isEnabled());
    rv->setFocus();
    QTest::keyClicks(rv, u"RV1"_s);
    enq3->setFocus();
    // All the text is selected so the new code replaces the old one instead of being appended to
    // it.
    enq3->selectAll();
    QTest::keyClicks(enq3, u"99108"_s);
    QTest::keyClick(enq3, Qt::Key_Tab);
    // The second code reverses the fields: RV is disabled and its text cleared, DSI and DI/RI are
    // enabled, and the margin stays disabled.
    EXPECT_FALSE(rv->isEnabled());
    EXPECT_TRUE(rv->text().isEmpty()) << "disabled and cleared";
    EXPECT_TRUE(dsi->isEnabled());
    EXPECT_TRUE(achar<QLineEdit>(u"dbCapaEnqDiRi"_s)->isEnabled());
    EXPECT_FALSE(achar<QLineEdit>(u"dbCapaEnqMargem"_s)->isEnabled());

    // The totals work out on save.
    auto *com = achar<QLineEdit>(u"dbCapaPagtotalComCobCambial"_s);
    com->setFocus();
    QTest::keyClicks(com, u"1000"_s);
    QTest::keyClick(com, Qt::Key_Tab);
    clicar(u"btnCapaSalvar"_s);
    EXPECT_EQ(capa.state(), State::Browsing);
    // FOB is worked out on save: 1000 minus the freight of 40 taken over from the seeded cover
    // gives 960.
    EXPECT_DOUBLE_EQ(capa.value(u"PAGTOTAL_VALOR_FOB"_s).toDouble(), 960) << "freight 40 kept from the clone";

    // Deleting asks, No keeps the cover.
    prompts.mensagem(u"ATENÇÃO!!! deseja remover todo o cadastro dessa RE ('EX0012/2-002')?"_s, BotaoNao);
    clicar(u"btnCapaDeletar"_s);
    // Both covers remain: the seeded one and the new one saved above.
    EXPECT_EQ(dm->conexao().queryValue(u"select count(*) from PROCESSO_CAPA"_s).toInt(), 2);
}

TEST_F(JanelaRe, ItemMenuFiltersByAddition)
{
    digitarReferencia(u"12"_s);
    paginas()->setCurrentIndex(1);
    QApplication::processEvents();
    auto *grade = achar<QTableView>(u"grdItens"_s);
    // The filter action belongs to the items grid's menu and is looked up by its object name.
    QAction *filtrar = achar<QAction>(u"mnFiltrarAdicao"_s);
    EXPECT_EQ(filtrar->text(), u"&Filtrar por adição"_s);
    // The prompt answers are scripted before each trigger. Filter 2 keeps the one item of addition
    // 2.
    prompts.digitar(u"Filtro"_s, u"2"_s).digitar(u"Filtro"_s, u""_s);
    filtrar->trigger();
    EXPECT_EQ(grade->model()->rowCount(), 1);
    // Filter 0 brings both items back.
    prompts.digitar(u"Filtro"_s, u"0"_s);
    filtrar->trigger();
    EXPECT_EQ(grade->model()->rowCount(), 2);
}

// "Gerar adição" from either addition page: the counter and the current
// addition follow the rewritten additions; "Soma" opens the calculation
// window and the page follows it after it closes.
TEST_F(JanelaRe, GerarAdicaoAndSomaFromTheAdditionPages)
{
    digitarReferencia(u"12"_s);
    paginas()->setCurrentIndex(2);
    QApplication::processEvents();
    auto *atual = achar<QLabel>(u"lblAdicaoAtual"_s);
    // No additions exist before generation, so the label shows an empty current addition out of 0.
    EXPECT_EQ(atual->text(), u" / 0"_s);
    const auto adicoes = [this] {
        return dm->conexao().queryValue(u"select count(*) from PROCESSO_CAPA_ADICAO where COD_PROCESSO = 1"_s).toInt();
    };

    // The rateio and manufacturer questions asked during generation are both answered No.
    prompts.mensagem(u"ratear o frete"_s, BotaoNao).mensagem(u"fabricante"_s, BotaoNao);
    clicar(u"btnGerarAdicao"_s);
    const int n = adicoes();
    ASSERT_GE(n, 1);
    // The label reads current / count, placed on addition 1 after generating.
    EXPECT_EQ(atual->text(), u"1 / "_s + QString::number(n));

    // The same command on "Adição - Item(s)": the additions are replaced,
    // numbered from 1 again.
    auto *sub = achar<QTabWidget>(u"pgcAdicao"_s);
    sub->setCurrentIndex(1);
    QApplication::processEvents();
    prompts.mensagem(u"ratear o frete"_s, BotaoNao).mensagem(u"fabricante"_s, BotaoNao);
    clicar(u"btnGerarAdicaoItens"_s);
    // Generating again from the other page replaces the additions instead of adding to them, so
    // the count stays n.
    EXPECT_EQ(adicoes(), n);
    EXPECT_EQ(atual->text(), u"1 / "_s + QString::number(n));

    bool aberta = false;
    // The zero-delay timer is queued before the click. It runs inside the modal dialog's own event
    // loop, notes the dialog's class and rejects it, which lets the click return.
    QTimer::singleShot(0, [&aberta] {
        if (QDialog *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            aberta = d->inherits("vestra::re::TfrmCalculo");
            d->reject();
        }
    });
    clicar(u"btnSoma"_s);
    EXPECT_TRUE(aberta);
    // After the dialog closes, the label still shows addition 1 of n.
    EXPECT_EQ(atual->text(), u"1 / "_s + QString::number(n));
}

// A cover description's list writes the chosen row's code, and only while
// the cover is edited.
TEST_F(JanelaRe, CoverDescriptionListWritesTheCode)
{
    digitarReferencia(u"12"_s);
    auto *lista = achar<CampoLista>(u"dbCapaPaisDesc"_s);
    ASSERT_TRUE(lista);
    // The list's model stays null until it is first dropped down; abrirLista reads it.
    EXPECT_EQ(lista->lista(), nullptr) << "read when it first drops down";
    lista->abrirLista();
    auto *completer = lista->findChild<QCompleter *>();
    ASSERT_TRUE(completer && completer->popup()->isVisible());
    // The popup is hidden so the choice below comes only from the signal emitted by hand.
    completer->popup()->hide();
    const QModelIndexList achados =
        lista->lista()->match(lista->lista()->index(0, 0), Qt::DisplayRole, u"ESTADOS UNIDOS"_s, 1, Qt::MatchExactly);
    ASSERT_EQ(achados.size(), 1);
    // The row is mapped into the completer's completion model, because activated carries indexes
    // of that model.
    const QModelIndex eua = completer->completionModel()->index(achados.first().row(), 0);
    // Emitting activated acts as if that row had been picked from the popup.
    const auto escolher = [&] { emit completer->activated(eua); };

    escolher();
    // While the cover is only browsed, the choice writes neither the code nor the list's text.
    EXPECT_EQ(achar<QLineEdit>(u"dbCapaPaisCod"_s)->text(), u""_s) << "browsing: nothing written";
    EXPECT_EQ(lista->text(), u""_s);

    clicar(u"btnCapaEditar"_s);
    escolher();
    // During the edit, the chosen row's code 249 is written to the code field and its description
    // to the list.
    EXPECT_EQ(achar<QLineEdit>(u"dbCapaPaisCod"_s)->text(), u"249"_s);
    EXPECT_EQ(lista->text(), u"ESTADOS UNIDOS"_s);
    clicar(u"btnCapaSalvar"_s);
    // Both the code and the description are saved with the cover.
    EXPECT_EQ(dm->conexao().queryValue(u"select PAIS_COD || ':' || PAIS_DESC from PROCESSO_CAPA"_s).toString(),
              u"249:ESTADOS UNIDOS"_s);
}

// "Importar &CSV" from the items page: the rows reach the grid at once.
TEST_F(JanelaRe, CsvImportButtonAddsToTheGrid)
{
    digitarReferencia(u"12"_s);
    paginas()->setCurrentIndex(1);
    QApplication::processEvents();
    const QString arquivo = pasta.filePath(u"produto.csv"_s);
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file holds a header line and one product row with code P1 and description Parafuso.
        f.write("Codigo;Descricao\r\nP1;Parafuso;0901.11.10;;;10;10;0;0;;1;1;1\r\n");
    }
    db::Connection &c = dm->conexao();
    // The NCM row is added only when the base lacks it. Its CODIGO is one above the highest one
    // present, so it does not clash with an existing row.
    if (c.queryValue(u"select count(*) from TB_NCM where NCM = '09011110'"_s).toInt() == 0)
        c.executeDirect(u"insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, UNIDADE_MEDIDA) values "
                        "((select coalesce(max(CODIGO), 0) + 1 from TB_NCM), '09011110', '', 10)"_s);
    // The answers are queued in the order the import asks its questions. The file dialog is
    // answered with the file written above. With the code-copy question answered Yes, the stored
    // description reads P1-Parafuso.
    prompts.mensagem(u"Confirma a importação do arquivo?"_s, BotaoSim)
        .mensagem(u"limitar"_s, BotaoNao)
        .mensagem(u"agrupar"_s, BotaoNao)
        .mensagem(u"copiar o código"_s, BotaoSim)
        .arquivo(u"Abrir arquivo CSV"_s, arquivo);
    clicar(u"btnImportarCsv"_s);
    // Two seeded items plus the one imported make 3 rows. The grid shows the new row without being
    // reopened, and the new item takes key 3.
    EXPECT_EQ(achar<QTableView>(u"grdItens"_s)->model()->rowCount(), 3);
    EXPECT_EQ(dm->conexao().queryValue(u"select DESCRICAO from PROCESSO_CAPA_ITEM where COD_ITEM = 3"_s).toString(),
              u"P1-Parafuso"_s);
}
