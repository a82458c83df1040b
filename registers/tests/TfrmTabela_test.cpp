/*
 * GoogleTest suite that drives the code-table windows (TfrmTabela) against a temporary database,
 * using the real widgets through QTest. The Janela fixture builds a TDM over the temporary
 * database with a fixed clock and a Shell over scripted prompts and a temporary folder. abrir then
 * opens the initial views and builds, prepares and shows one window from its descriptor. Tests
 * register prompt answers and search-window handlers before the click that raises them. They then
 * check the outcome either in the window or straight in the database through the sql and valor
 * helpers.
 */
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "registers/ui/AcoesCadastros.h"
#include "app/ui/TfrmPesquisa.h"
#include "registers/ui/TfrmTabela.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"
#include "testing/Janelas.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vestra;
using db::CachedView;

namespace {

using fixtures::quandoAparecer;

// Answers the next search windows in turn: picks the row holding each text,
// or closes the window with none for an empty text.
void escolherNaPesquisa(QStringList textos)
{
    // The recursion ends here, so each call consumes exactly one text and an empty list registers
    // no handler.
    if (textos.isEmpty())
        return;
    const QString texto = textos.takeFirst();
    // The remaining texts are captured by value, so each handler owns its own tail of the list.
    // With {"80000", ""} the first search window gets the code typed and the second is closed with
    // nothing chosen.
    quandoAparecer<TfrmPesquisa>([texto, textos](TfrmPesquisa *j) {
        if (texto.isEmpty()) {
            // An empty text answers the window by closing it, which the tests use as "nothing
            // chosen".
            j->close();
        } else {
            // Typing into the filter and then pressing Return in the result grid is how a row is
            // picked.
            QTest::keyClicks(j->findChild<QLineEdit *>(QStringLiteral("edtFiltro")), texto);
            QTest::keyClick(j->findChild<QTableView *>(QStringLiteral("dbgPesquisa")), Qt::Key_Return);
        }
        // The next handler is registered only after this window is answered, so it waits for the
        // following search window rather than this one.
        escolherNaPesquisa(textos);
    });
}

// Fixture shared by every test: one temporary database, scripted prompts, a fixed clock and a
// folder per test, with the window rebuilt by abrir.
class Janela : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    // A fixed clock makes anything the data layer stamps with the current time repeatable.
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    // Its path is handed to the Shell, and the import test finds the copied CSV under it.
    QTemporaryDir pasta;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;
    // Holds at most one open window; assigning a new one in abrir destroys the previous window.
    std::unique_ptr<TfrmTabela> janela;

    void SetUp() override
    {
        // The TDM needs both the database parameters and the clock before any view is opened.
        dm = std::make_unique<TDM>(base.params(), relogio);
        shell = std::make_unique<Shell>(prompts, relogio, pasta.path(), QString());
        // The shell only learns of the data module here, so this must follow both constructions.
        shell->definirDM(dm.get());
    }
    void TearDown() override
    {
        // The window is released first because it was built on shell and dm; dm is then released
        // while shell still exists.
        janela.reset();
        dm.reset();
    }

    // Both helpers go straight to the connection, bypassing the window, so setup rows and checks
    // do not depend on the code under test.
    void sql(const QString &texto, const QVariantList &params = {}) { dm->conexao().executeDirect(texto, params); }
    QVariant valor(const QString &texto) { return dm->conexao().queryValue(texto); }

    // Opens the initial views on every call, so rows inserted with sql beforehand are seen by the
    // new window.
    TfrmTabela &abrir(const char *classe)
    {
        dm->abrirVisoesIniciais();
        const DescritorJanela &d = descritorJanela(QString::fromLatin1(classe));
        janela = std::make_unique<TfrmTabela>(*shell, *dm, d);
        // Passing the scripted prompts lets the window's questions be answered by what the test
        // registered.
        prepararJanela(janela.get(), d.titulo, &prompts);
        janela->show();
        return *janela;
    }

    // Finds a child of the open window by object name, defaulting to buttons. A missing widget is
    // reported with its name as a non-fatal failure.
    template <class W = QAbstractButton>
    W *w(const char *nome)
    {
        W *x = janela->findChild<W *>(QString::fromLatin1(nome));
        EXPECT_NE(x, nullptr) << nome;
        return x;
    }

    // Which record buttons are enabled, in tool-bar order.
    QString habilitados()
    {
        // Builds one character per button, e.g. "0111001" on the first of two rows: Anterior off;
        // Próximo, Inserir and Editar on; Salvar and Cancelar off; Deletar on.
        QString r;
        for (const char *b : {"btnAnterior", "btnProximo", "btnInserir", "btnEditar", "btnSalvar", "btnCancelar",
                              "btnDeletar"})
            r += w(b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return r;
    }
};

// Walks the header in visual order and maps each position to its logical column. The result
// therefore follows what the user sees, hidden columns left out.
QStringList titulosVisiveis(QTableView *grade)
{
    QStringList r;
    QHeaderView *h = grade->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!grade->isColumnHidden(c))
            r << grade->model()->headerData(c, Qt::Horizontal).toString();
    }
    return r;
}

} // namespace

// Every code-table entry of the menu opens its window, built from its descriptor.
TEST_F(Janela, EveryMenuEntryOpensItsWindowWithItsToolBarAndList)
{
    // The menu's actions must contain every entry listed below.
    const AcoesMenu acoes = acoesDeCadastros();
    // One case per menu table. A null importar means the window must have no "btnImportar", and ws
    // says whether "btnImportarWS" exists.
    const struct {
        const char *entrada;
        const char *titulo;
        const char *pesquisar;
        const char *importar; // null: no button
        bool ws;
        QStringList colunas;
    } casos[] = {
        {"Paises1", "Tabela: Paises", "&Pesquisar", "&Importar", true, {"Codigo", "Descrição", "Sigla"}},
        {"Estados1", "Tabela: Estados", "&Pesquisar", "&Importar", false, {"Codigo", "Descrição"}},
        {"Incoterms", "Tabela: Incoterms", "&Pesquisar", "&Importar", true, {"Codigo", "Descrição"}},
        {"ModalidadedeTransacao", "Tabela: Modalidade de Transação", "&Pesquisar", "&Importar", true, {"Codigo", "Descrição"}},
        {"Moeda", "Tabela: Moeda Comercial", "&Pesquisar", "&Importar", true, {"Codigo", "Descrição", "Símbolo"}},
        {"NALADI", "Tabela: Naladi", "&Pesquisar", "&Importar", true, {"Naladi", "Descrição"}},
        {"NCM", "Tabela: NCM", "&Pesquisar", "Importar", true, {"NCM", "Destaque", "Descrição", "Naladi", "Unid. Medida"}},
        {"UnidMedida1", "Tabela: Unidade de Medida Estatistica", "&Pesquisar", "&Importar", true, {"Codigo", "Descrição", "Sigla"}},
        {"Enquadramento", "Tabela: Enquadramento de Operações", "&Pesquisar", "&Importar", true, {"Codigo", "Descrição"}},
        {"InstrumentodeNegociao", "Tabela: Instrumento de Negociação", "&Pesquisar", "&Importar", true, {"Codigo", "Descrição"}},
        {"UnidReceitaFederalRecinto", "Tabela: Unidade de Despacho/Embarque", "&Pesquisar", "&Importar", true, {"Codigo", "Descrição"}},
        {"Recinto1", "Tabela: Recinto", "&Pesquisar", "&Importar", true, {"Codigo", "Descrição", "Orgão RF"}},
        {"Especie1", "Tabela: Especie", "&Pesquisar", "&Importar", true, {"Código", "Descrição"}},
        {"Via1", "Tabela Vias de Transporte", "&Pesquisar", "&Importar", true, {"Código", "Descrição"}},
        {"DocumentoInstrutivo1", "Tabela: Documento Instrutivo", "&Pesquisar", "&Importar", true, {"Código", "Descrição"}},
        {"CFOP1", "Tabela: Enquadramento de Operações", "&Pesquisar", nullptr, false, {"CFOP", "Descrição"}},
        {"Textos", "Cadastro de Texto(s)", "PESQUISAR", nullptr, false, {"Referência", "Resumida", "Descrição"}},
        {"NCMAtributo1", "Tabela: NCM Atributo", "&Pesquisar", "&Importar", true,
         {"NCM", "Atributo", "Cód. ATT", "Descrição", "Obrigatório", "Apresentação", "Vigência",
          "Quantidade Máx de Atribrutos"}},
        {"NCMDestaque1", "Tabela: NCM Destaque", "&Pesquisar", "&Importar", true, {"NCM", "Destaque", "Descrição"}},
    };
    // Fails first if the menu gains or loses a table, so a new entry cannot go untested.
    ASSERT_EQ(tabelasDoMenu().size(), std::size(casos));
    // The views are opened once and shared by every window built in the loop.
    dm->abrirVisoesIniciais();
    for (const auto &c : casos) {
        const QString entrada = QString::fromLatin1(c.entrada);
        EXPECT_TRUE(acoes.contains(entrada)) << c.entrada;
        QString classe;
        // Linear lookup from menu entry to window class; classe stays empty if the entry is
        // absent.
        for (const auto &[e, k] : tabelasDoMenu())
            if (e == entrada)
                classe = k;
        // Built on the stack, each window is destroyed at the end of its iteration before the next
        // is built.
        TfrmTabela j(*shell, *dm, descritorJanela(classe));
        prepararJanela(&j, j.descritor().titulo);
        j.show();
        EXPECT_EQ(j.objectName(), classe);
        // Every title carries the "Vestra - " prefix before the descriptor's title.
        EXPECT_EQ(j.windowTitle(), QStringLiteral("Vestra - ") + QString::fromUtf8(c.titulo)) << c.entrada;
        EXPECT_EQ(j.findChild<QPushButton *>(QStringLiteral("btnPesquisar"))->text(), QString::fromUtf8(c.pesquisar));
        auto *importar = j.findChild<QPushButton *>(QStringLiteral("btnImportar"));
        // ASSERT stops the test here, so the text check below never reads a button that should not
        // exist.
        ASSERT_EQ(importar != nullptr, c.importar != nullptr) << c.entrada;
        if (importar)
            EXPECT_EQ(importar->text(), QString::fromUtf8(c.importar)) << c.entrada;
        EXPECT_EQ(j.findChild<QPushButton *>(QStringLiteral("btnImportarWS")) != nullptr, c.ws) << c.entrada;
        // Only a window whose subsystem gave it a service import has it enabled (none here).
        if (auto *ws = j.findChild<QPushButton *>(QStringLiteral("btnImportarWS")))
            EXPECT_FALSE(ws->isEnabled()) << c.entrada;
        QStringList dicas;
        for (const char *b : {"btnAnterior", "btnProximo", "btnInserir", "btnEditar", "btnSalvar", "btnCancelar",
                              "btnDeletar"})
            dicas << j.findChild<QToolButton *>(QString::fromLatin1(b))->toolTip();
        // The seven record buttons share the same tooltips in every window.
        EXPECT_EQ(dicas, (QStringList{"Registro anterior", "Próximo registro", "Inserir", "Editar", "Salvar", "Cancelar",
                                      "Deletar"}));
        auto *grade = j.findChild<QTableView *>(QStringLiteral("dbgTabela"));
        EXPECT_EQ(titulosVisiveis(grade), c.colunas) << c.entrada;
        // The list is read-only; editing happens only through the field widgets.
        EXPECT_EQ(grade->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
}

// Departure kept: every code table writes its rows back on post and on delete.
TEST_F(Janela, RecordButtonsFollowTheViewAndEveryChangeIsWrittenAtOnce)
{
    // Two rows, so the first row has a next one and Próximo starts enabled.
    sql(QStringLiteral("insert into TB_PAISES (CODIGO, DESCRICAO) values ('013', 'Afeganistão')"));
    sql(QStringLiteral("insert into TB_PAISES (CODIGO, DESCRICAO) values ('105', 'Brasil')"));
    abrir("TfrmPaises");
    EXPECT_EQ(habilitados(), QStringLiteral("0111001"));
    w("btnProximo")->click();
    // On the last row Próximo turns off and Anterior on: "1011001".
    EXPECT_EQ(habilitados(), QStringLiteral("1011001"));

    w("btnInserir")->click();
    // While inserting, only Salvar and Cancelar are enabled ("0000110"), so the user cannot move
    // off or delete the unsaved row.
    EXPECT_EQ(habilitados(), QStringLiteral("0000110"));
    QTest::keyClicks(w<QLineEdit>("dbCODIGO"), QStringLiteral("023"));
    QTest::keyClicks(w<QLineEdit>("dbDESCRICAO"), QStringLiteral("Alemanha"));
    QTest::keyClicks(w<QLineEdit>("dbSIGLA"), QStringLiteral("DE"));
    w("btnSalvar")->click();
    // Concatenating the two columns checks both typed fields with one query.
    EXPECT_EQ(valor(QStringLiteral("select DESCRICAO || SIGLA from TB_PAISES where CODIGO = '023'")).toString(),
              QStringLiteral("AlemanhaDE"));

    // Positioning the view directly makes Editar act on row '105' regardless of where the inserted
    // row landed.
    dm->cdsPais->locate(QStringLiteral("CODIGO"), QStringLiteral("105"));
    w("btnEditar")->click();
    EXPECT_EQ(habilitados(), QStringLiteral("0000110"));
    QLineEdit *descricao = w<QLineEdit>("dbDESCRICAO");
    // Selecting all first makes the typed text replace the description instead of appending to it.
    descricao->selectAll();
    QTest::keyClicks(descricao, QStringLiteral("Brasil (Republica Federativa)"));
    w("btnSalvar")->click();
    EXPECT_EQ(valor(QStringLiteral("select DESCRICAO from TB_PAISES where CODIGO = '105'")).toString(),
              QStringLiteral("Brasil (Republica Federativa)"));

    // The same line edit is reused; Cancelar must restore the last saved text in the view.
    w("btnEditar")->click();
    QTest::keyClicks(descricao, QStringLiteral(" - nao"));
    w("btnCancelar")->click();
    EXPECT_EQ(dm->cdsPais->text(QStringLiteral("DESCRICAO")), QStringLiteral("Brasil (Republica Federativa)"));

    // "Deletar" asks nothing (an unexpected prompt fails the test) and the row leaves the database at once.
    w("btnDeletar")->click();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from TB_PAISES where CODIGO = '105'")).toInt(), 0);
    // Nothing waits in the view's cache after the delete, so it was already written to the
    // database.
    EXPECT_FALSE(dm->cdsPais->hasPendingChanges());

    // A row the table refuses shows the data layer's error and stays being inserted.
    w("btnInserir")->click();
    // Saving an empty new row is scripted to produce a message mentioning CODIGO; the row stays in
    // Inserting and the prompt is shown with the error icon.
    prompts.mensagem(QStringLiteral("CODIGO"));
    w("btnSalvar")->click();
    EXPECT_EQ(dm->cdsPais->state(), CachedView::State::Inserting);
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Erro);
}

// Ctrl+Del in the list deletes the current row once the user says yes; No is
// preselected.
TEST_F(Janela, CtrlDelInTheListDeletesTheCurrentRowAfterAQuestion)
{
    sql(QStringLiteral("insert into TB_PAISES (CODIGO, DESCRICAO) values ('013', 'Afeganistão')"));
    sql(QStringLiteral("insert into TB_PAISES (CODIGO, DESCRICAO) values ('105', 'Brasil')"));
    abrir("TfrmPaises");
    auto *grade = w<QTableView>("dbgTabela");
    dm->cdsPais->locate(QStringLiteral("CODIGO"), QStringLiteral("105"));
    // The first answer is Não, so the count of 2 below proves the question came before any delete.
    prompts.mensagem(QStringLiteral("Excluir o registro?"), BotaoNao);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from TB_PAISES")).toInt(), 2);
    // With Sim the current row, '105', is the one removed, leaving exactly one row.
    prompts.mensagem(QStringLiteral("Excluir o registro?"), BotaoSim);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from TB_PAISES where CODIGO = '105'")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from TB_PAISES")).toInt(), 1);
    QTest::keyClick(grade, Qt::Key_Delete); // Del alone deletes nothing and asks nothing
    EXPECT_EQ(valor(QStringLiteral("select count(*) from TB_PAISES")).toInt(), 1);
}

TEST_F(Janela, ImportButtonReplacesTheTableAndNeedsInsertAndDeleteRights)
{
    // A three-column CSV with a header and two rows, written with CRLF line ends.
    QFile f(pasta.filePath(QStringLiteral("paises.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CODIGO,SIGLA,NOME\r\n5,AF,Afeganistao\r\n105,BR,Brasil\r\n");
    f.close();
    abrir("TfrmPaises");
    // One confirmation answered Sim and then a file chooser answered with the CSV's path, in that
    // order.
    prompts.mensagem(QStringLiteral("Atenção|ATENÇÃO!!! Ao importar nova tabela"), BotaoSim).arquivo(QString(), f.fileName());
    w("btnImportar")->click();
    // The import leaves exactly the file's two rows in the view, positioned on the first.
    EXPECT_EQ(dm->cdsPais->recordCount(), 2);
    EXPECT_EQ(dm->cdsPais->currentIndex(), 0);
    // A copy of the imported file is kept under the shell's folder as CSV/PAISLOCODE.CSV.
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("CSV/PAISLOCODE.CSV"))));
    EXPECT_FALSE(w("btnImportarWS")->isEnabled());

    // A user who may not delete in this register sees neither "Deletar" nor the import.
    sql(QStringLiteral("insert into USUARIOS (CODIGO, USUARIO) values (1, 'ana')"));
    // User 1 gets permission code 1 on PAISES with EXCLUIR 'N'.
    sql(QStringLiteral("insert into USUARIOS_PERMISSAO (USUARIOS, COD_PERMISSAO, TABELA, EXCLUIR) values (1, 1, 'PAISES', 'N')"));
    // The user view is refreshed so the new permission row is seen by the data module.
    dm->cdsUsuario->refresh();
    // Rights are read when the window is built, so it must be closed and opened again to apply
    // them.
    janela.reset();
    abrir("TfrmPaises");
    EXPECT_FALSE(w("btnDeletar")->isVisible());
    EXPECT_FALSE(w("btnImportar")->isVisible());
    // Insert is still offered; only the delete-dependent buttons are hidden.
    EXPECT_TRUE(w("btnInserir")->isVisible());
}

TEST_F(Janela, SearchPositionsTheListOnTheChosenRow)
{
    // Two texts; searching "B" must land on the second, at grid row 1.
    sql(QStringLiteral("insert into TB_TEXTO (COD_TEXTO, REFERENCIA, DESCRICAO_RESUMIDA) values (1, 'A', 'Embalagem')"));
    sql(QStringLiteral("insert into TB_TEXTO (COD_TEXTO, REFERENCIA, DESCRICAO_RESUMIDA) values (2, 'B', 'Frete pago')"));
    abrir("TfrmTextos");
    escolherNaPesquisa({QStringLiteral("B")});
    w("btnPesquisar")->click();
    EXPECT_EQ(dm->cdsTexto->value(QStringLiteral("COD_TEXTO")).toInt(), 2);
    // The grid's current row follows the view's new position.
    EXPECT_EQ(w<QTableView>("dbgTabela")->currentIndex().row(), 1);
    // Nothing chosen: nothing moves.
    dm->cdsTexto->first();
    escolherNaPesquisa({QString()});
    w("btnPesquisar")->click();
    EXPECT_EQ(dm->cdsTexto->value(QStringLiteral("COD_TEXTO")).toInt(), 1);
}

TEST_F(Janela, NcmUnitListShowsTheUnitAndStoresItsCode)
{
    sql(QStringLiteral("insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO) values (10, 'QUILOGRAMA LIQUIDO')"));
    sql(QStringLiteral("insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO) values (11, 'NUMERO (UNIDADE)')"));
    // The NCM row stores unit code 11, which the combo must show as its description.
    sql(QStringLiteral("insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, UNIDADE_MEDIDA) values (1, '01012100', '', 11)"));
    abrir("TfrmCodNCM");
    auto *unidade = w<QComboBox>("dblUNIDADE_MEDIDA");
    EXPECT_EQ(unidade->currentText(), QStringLiteral("NUMERO (UNIDADE)"));
    w("btnEditar")->click();
    // Editar puts focus on the NCM field; any of the three ways focus can be reported is accepted.
    EXPECT_TRUE(w<QLineEdit>("dbNCM")->hasFocus() || QApplication::focusWidget() == w<QLineEdit>("dbNCM")
                || w<QLineEdit>("dbNCM") == janela->focusWidget());
    // setCurrentIndex alone does not emit activated, so the signal is emitted as a user pick
    // would. Index 0 must hold code 10 for the check below.
    unidade->setCurrentIndex(0);
    emit unidade->activated(0);
    w("btnSalvar")->click();
    EXPECT_EQ(valor(QStringLiteral("select UNIDADE_MEDIDA from TB_NCM")).toInt(), 10);
}

TEST_F(Janela, ConversionGroupFollowsTheBoxAndKeepsItsValues)
{
    // The unit table starts empty, so the saved row is the only one.
    abrir("TfrmUnidadeMedida");
    w("btnInserir")->click();
    QTest::keyClicks(w<QLineEdit>("dbDESCRICAO"), QStringLiteral("DUZIA"));
    auto *caixa = w<QCheckBox>("dbCONVERSAO");
    auto *grupo = w<QGroupBox>("gbConversao");
    // The conversion group stays disabled until the box is checked.
    EXPECT_FALSE(grupo->isEnabled());
    caixa->click();
    EXPECT_TRUE(grupo->isEnabled());
    w<QRadioButton>("rbDividir")->click();
    w<QRadioButton>("rbPesoLiquido")->click();
    // The decimal comma is accepted and stored as 12.5.
    QTest::keyClicks(w<QLineEdit>("dbFATOR"), QStringLiteral("12,5"));
    // Unchecking and checking again must keep the radio choices and the factor already entered.
    caixa->click();
    EXPECT_FALSE(grupo->isEnabled());
    caixa->click();
    w("btnSalvar")->click();
    // An empty code takes the next one when the row is saved.
    EXPECT_EQ(valor(QStringLiteral("select CODIGO || '|' || CONVERSAO || '|' || OPERACAO || '|' || BASE "
                                   "from TB_UNIDADE_MEDIDA")).toString(),
              QStringLiteral("1|Sim|1|1"));
    EXPECT_EQ(valor(QStringLiteral("select FATOR from TB_UNIDADE_MEDIDA")).toDouble(), 12.5);
    // After saving, the group still follows the checked box and the radio choice is shown again.
    EXPECT_TRUE(grupo->isEnabled());
    EXPECT_TRUE(w<QRadioButton>("rbDividir")->isChecked());
}

TEST_F(Janela, CfopLinksToAllExportersAndRemovesThemOnRequest)
{
    // One enquadramento and one exporter, so each search has a single row to pick.
    sql(QStringLiteral("insert into TB_ENQUADRAMENTO (CODIGO, DESCRICAO) values ('80000', 'NORMAL')"));
    sql(QStringLiteral("insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME) values (7, 'EXPORTADORA SUL')"));
    abrir("TfrmCFOP");
    // The code is typed through its mask; the dot is shown, not stored.
    w("btnInserir")->click();
    auto *cfop = w<QLineEdit>("dbCFOP");
    QTest::keyClicks(cfop, QStringLiteral("71010"));
    // The mask inserts the dot for display while the stored value keeps only the five digits.
    EXPECT_EQ(cfop->displayText(), QStringLiteral("7.1010"));
    QTest::keyClicks(w<QLineEdit>("dbDESCRICAO"), QStringLiteral("Venda de producao"));
    w("btnSalvar")->click();
    EXPECT_EQ(valor(QStringLiteral("select CFOP from CFOP")).toString(), QStringLiteral("71010"));

    // No exporter picked: linked to every exporter on "Sim".
    CachedView &vinculos = *dm->cdsCFOP_Enquadramento;
    // Two search windows follow: the enquadramento gets "80000" and the exporter window is closed
    // with none.
    escolherNaPesquisa({QStringLiteral("80000"), QString()});
    prompts.mensagem(QStringLiteral("Atenção|Deseja vincular a todos exportadores?"), BotaoSim);
    w("btnIncluirEnquadramento")->click();
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Aviso);
    // A single row with EXPORTADOR 0 records the link to every exporter.
    EXPECT_EQ(valor(QStringLiteral("select EXPORTADOR || '|' || CFOP || '|' || ENQUADRAMENTO from CFOP_ENQUADRAMENTO"))
                  .toString(),
              QStringLiteral("0|71010|80000"));
    EXPECT_EQ(w<QTableView>("dbgEnquadramento")->model()->rowCount(), 1);
    // Adding a link leaves the CFOP row in browse mode rather than editing.
    EXPECT_EQ(dm->cdsCFOP->state(), CachedView::State::Browsing);

    // An exporter picked: that exporter, shown by name.
    escolherNaPesquisa({QStringLiteral("80000"), QStringLiteral("SUL")});
    w("btnIncluirEnquadramento")->click();
    // ASSERT guarantees the second link exists before moving to it with last().
    ASSERT_EQ(vinculos.recordCount(), 2);
    vinculos.last();
    EXPECT_EQ(vinculos.text(QStringLiteral("EXPORTADOR_DESC")), QStringLiteral("EXPORTADORA SUL"));
    EXPECT_EQ(vinculos.text(QStringLiteral("ENQUADRAMENTO_DESC")), QStringLiteral("NORMAL"));

    // No enquadramento picked: nothing is added, whatever the answer.
    escolherNaPesquisa({QString(), QString()});
    prompts.mensagem(QStringLiteral("Deseja vincular a todos exportadores?"), BotaoSim);
    w("btnIncluirEnquadramento")->click();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from CFOP_ENQUADRAMENTO")).toInt(), 2);

    // Removing asks first; "Não" keeps the link, "Sim" removes it from the database at once.
    prompts.mensagem(QStringLiteral("Atenção|Deseja realmente excluir?"), BotaoNao);
    w("btnExcluirEnquadramento")->click();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from CFOP_ENQUADRAMENTO")).toInt(), 2);
    // Sim removes the current link, the exporter 7 row that was made current above, leaving only
    // the row with exporter 0.
    prompts.mensagem(QStringLiteral("Deseja realmente excluir?"), BotaoSim);
    w("btnExcluirEnquadramento")->click();
    EXPECT_EQ(valor(QStringLiteral("select EXPORTADOR from CFOP_ENQUADRAMENTO")).toInt(), 0);
    EXPECT_EQ(dm->cdsCFOP->state(), CachedView::State::Browsing);

    // Deleting the CFOP takes its links with it.
    w("btnDeletar")->click();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from CFOP_ENQUADRAMENTO")).toInt(), 0);
}

// At the size a broker works in, the list reads in one line per row: every
// column as wide as its content and caption, the description taking what is left.
TEST_F(Janela, GridRowsAreOneLineAndTheDescriptionTakesTheFreeWidth)
{
    // A long description that must still fit on one line.
    sql(QStringLiteral("insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO) values "
                       "(1, '09011110', '00', 'Café não torrado, não descafeinado, em grão, arábica')"));
    // A typical screen size; processEvents lets the resize and column sizing run before measuring.
    abrir("TfrmCodNCM").resize(1366, 768);
    QApplication::processEvents();
    auto *grade = w<QTableView>("dbgTabela");
    QHeaderView *h = grade->horizontalHeader();
    // The grid's model is taken to be a db::ViewModel so columns can be found by field name.
    auto *modelo = static_cast<db::ViewModel *>(grade->model());
    const int descricao = modelo->columnOf(QStringLiteral("DESCRICAO"));
    int soma = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!grade->isColumnHidden(c)) {
            soma += h->sectionSize(c);
            const QString titulo = modelo->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(h->sectionSize(c), grade->fontMetrics().horizontalAdvance(titulo)) << titulo.toStdString();
        }
    // The visible columns together fill the viewport exactly, with no leftover strip.
    EXPECT_EQ(soma, grade->viewport()->width()) << "no empty band beside the columns";
    // The description column is wider than its own text because it absorbs the free width.
    EXPECT_GT(h->sectionSize(descricao), grade->fontMetrics().horizontalAdvance(
                                             modelo->index(0, descricao).data().toString()));
    EXPECT_FALSE(grade->wordWrap());
    EXPECT_LT(grade->rowHeight(0), 2 * grade->fontMetrics().height()) << "one line per row";

    // A width the user sets is kept for the window on this workstation.
    const int ncm = modelo->columnOf(QStringLiteral("NCM"));
    // The right edge of the NCM section in viewport coordinates, minus one so the press lands on
    // its resize handle.
    const int borda = h->sectionViewportPosition(ncm) + h->sectionSize(ncm) - 1;
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(borda, 5));
    QTest::mouseMove(h->viewport(), QPoint(borda + 40, 5));
    // Dragging the edge 40 pixels right changes the stored width of the NCM column.
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(borda + 40, 5));
    const int arrastada = h->sectionSize(ncm);
    EXPECT_NE(arrastada, 0);
    // Closing and reopening the window must restore the dragged width.
    janela.reset();
    abrir("TfrmCodNCM").resize(1366, 768);
    QApplication::processEvents();
    EXPECT_EQ(w<QTableView>("dbgTabela")->horizontalHeader()->sectionSize(ncm), arrastada);
}

TEST_F(Janela, CurrentRowIsSelectedAndInSightWhereverTheSearchLands)
{
    // 800 rows, with NCM codes from 09000001 to 09000800, so row i sits at index i - 1. The 748th
    // row, "09000748", is at index 747.
    for (int i = 1; i <= 800; ++i)
        sql(QStringLiteral("insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO) values (?, ?, '00', ?)"),
            {i, QStringLiteral("%1").arg(9000000 + i, 8, 10, QLatin1Char('0')), QStringLiteral("Item %1").arg(i)});
    abrir("TfrmCodNCM").resize(1366, 768);
    QApplication::processEvents();
    auto *grade = w<QTableView>("dbgTabela");
    escolherNaPesquisa({QStringLiteral("09000748")});
    w("btnPesquisar")->click();
    QApplication::processEvents();
    // A row counts as in sight when it is current and selected and its first visible cell lies
    // inside the viewport.
    auto emVista = [grade](int linha) {
        const QRect r = grade->visualRect(grade->model()->index(linha, grade->horizontalHeader()->logicalIndex(0)));
        return grade->currentIndex().row() == linha && grade->selectionModel()->isRowSelected(linha)
               && grade->viewport()->rect().contains(r);
    };
    // The search scrolls far down the list, at index 747 of 800.
    EXPECT_EQ(dm->cdsNCM->currentIndex(), 747);
    EXPECT_TRUE(emVista(747));
    // Próximo moves both the view and the grid by one and keeps the row in sight.
    w("btnProximo")->click();
    QApplication::processEvents();
    EXPECT_TRUE(emVista(748));
    // Moving the view directly, not through the grid, must still scroll the grid back to row 0.
    dm->cdsNCM->first();
    QApplication::processEvents();
    EXPECT_TRUE(emVista(0));
}

// Leaving a window or a row with an unsaved edit asks; nothing typed is lost silently.
TEST_F(Janela, UnsavedEditAsksBeforeTheWindowOrTheRowIsLeft)
{
    sql(QStringLiteral("insert into TB_PAISES (CODIGO, DESCRICAO) values ('013', 'Afeganistão')"));
    sql(QStringLiteral("insert into TB_PAISES (CODIGO, DESCRICAO) values ('105', 'Brasil')"));
    // The same question guards closing the window, moving to another row and Esc.
    const QString pergunta = QStringLiteral("Atenção|Deseja salvar as alterações?");
    auto descricao = [this] { return valor(QStringLiteral("select DESCRICAO from TB_PAISES where CODIGO = '013'")).toString(); };
    abrir("TfrmPaises");
    auto editar = [this](const QString &texto) {
        w("btnEditar")->click();
        QTest::keyClicks(w<QLineEdit>("dbDESCRICAO"), texto);
    };

    // Edits the first row, '013', by appending " 1" to its description.
    editar(QStringLiteral(" 1"));
    prompts.mensagem(pergunta, BotaoCancelar);
    janela->close();
    // Cancelar refuses the close and leaves the edit in progress.
    EXPECT_TRUE(janela->isVisible()) << "Cancelar keeps the window";
    EXPECT_EQ(dm->cdsPais->state(), CachedView::State::Editing);

    // The grid does not move off the row being edited either.
    prompts.mensagem(pergunta, BotaoCancelar);
    auto *grade = w<QTableView>("dbgTabela");
    // Clicking another row is refused the same way: both the view and the grid stay on row 0.
    grade->setCurrentIndex(grade->model()->index(1, 1));
    QApplication::processEvents();
    EXPECT_EQ(dm->cdsPais->currentIndex(), 0);
    EXPECT_EQ(grade->currentIndex().row(), 0);

    prompts.mensagem(pergunta, BotaoNao);
    // Esc in the field closes the window once the question is answered; Não discards the typed
    // text.
    QTest::keyClick(w<QLineEdit>("dbDESCRICAO"), Qt::Key_Escape);
    EXPECT_FALSE(janela->isVisible()) << "Esc leaves after the answer";
    EXPECT_EQ(descricao(), QStringLiteral("Afeganistão")) << "Não discards";
    EXPECT_EQ(dm->cdsPais->state(), CachedView::State::Browsing);

    janela.reset();
    abrir("TfrmPaises");
    editar(QStringLiteral(" 2"));
    // Sim writes the edit before the window closes, leaving "Afeganistão 2".
    prompts.mensagem(pergunta, BotaoSim);
    janela->close();
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(descricao(), QStringLiteral("Afeganistão 2")) << "Sim saves";

    // "Editar" with nothing typed has nothing to ask.
    janela.reset();
    abrir("TfrmPaises");
    // No question is scripted here; closing without typing must raise none.
    w("btnEditar")->click();
    janela->close();
    EXPECT_FALSE(janela->isVisible());
    EXPECT_TRUE(prompts.atendido());
}

// A number column takes only what it can hold: "12x3" cannot be typed.
TEST_F(Janela, IntegerCodeTakesOnlyDigits)
{
    // Moeda's CODIGO is a number column and SIMBOLO a short text column.
    abrir("TfrmMoeda");
    w("btnInserir")->click();
    auto *codigo = w<QLineEdit>("dbCODIGO");
    QTest::keyClicks(codigo, QStringLiteral("12x3"));
    // The letter is rejected as typed, and the digits reach the view's value at once as 123.
    EXPECT_EQ(codigo->text(), QStringLiteral("123"));
    EXPECT_EQ(dm->cdsMoeda->value(QStringLiteral("CODIGO")).toInt(), 123);
    QTest::keyClicks(w<QLineEdit>("dbSIMBOLO"), QStringLiteral("abcd"));
    // SIMBOLO holds three characters here, so the fourth is refused.
    EXPECT_EQ(w<QLineEdit>("dbSIMBOLO")->text(), QStringLiteral("abc")) << "text columns stop at their size";
}
