// The DU-E window driven as a user drives it, headless: its pages and
// commands, loading a process by its reference, a look-up button, a
// sub-record panel saved through the window's own buttons, and one command of
// each kind run from its button or menu entry (XML, portal, NF-e, items, CSV).

#include "due/ui/TfrmDUE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/db/ViewModel.h"
#include "platform/io/Numero.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QFile>
#include <QTemporaryDir>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vestra;
using namespace vestra::due;
using State = db::CachedView::State;

namespace {

// Converts a UTF-8 literal to a QString, so accented captions such as "Observações" or "Comissão
// do agente (%)" compare equal to the texts the widgets show.
QString S(const char *texto) { return QString::fromUtf8(texto); }

// Each test gets a fresh temporary database with two currencies, one exporting client and process
// 1 (reference EXP-0001/24), a data module and shell over it, and the DU-E window already shown.
// Prompts are scripted: a test queues the expected messages and answers before acting, then checks
// atendido() to confirm they were all consumed.
class JanelaDue : public ::testing::Test {
protected:
    // Temporary database; its params() feed both the seeding connection in SetUp and the data
    // module, so both see the same rows.
    fixtures::TempDatabase base;
    // Temporary directory whose path, with a trailing slash added, is handed to the shell.
    QTemporaryDir pasta;
    fixtures::ScriptedPrompts prompts;
    // Fixed at 15 March 2024 10:00 and given to both the data module and the shell, so anything
    // they date reads the same time in every run.
    FixedClock relogio{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<TfrmDUE> janela;
    // Every search request the window makes, in order; tests compare its size before and after a
    // command to show whether a search was asked at all.
    QList<PedidoPesquisa> pesquisas;
    int registrosAbertos[2] = {0, 0}; // exporter and importer registers opened
    // What the search callback answers; empty unless a test sets it, so a search left unset comes
    // back with nothing chosen.
    QString respostaPesquisa;

    void SetUp() override
    {
        // Seeding uses its own connection, closed before the data module exists, so the rows are
        // already in the database when TDM opens its first views.
        db::Connection c;
        c.open(base.params());
        for (const char *sql : {
                 "insert into TB_MOEDA (CODIGO, DESCRICAO, SIMBOLO) values (220, 'DOLAR DOS EUA', 'USD')",
                 "insert into TB_MOEDA (CODIGO, DESCRICAO, SIMBOLO) values (978, 'EURO', 'EUR')",
                 "insert into CLIENTES (CODIGO, NOME_RES, NOME, TIPO_PESSOA, CNPJ, TIPO_IMP, TIPO_EXP, TIPO_FAB) "
                 "values (1, 'ACME', 'ACME LTDA', 'J', '11222333000181', 'N', 'S', 'N')",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, DATA) values "
                 "(1, 'EXP-0001/24', 1, DATE '2024-03-01')",
             })
            c.executeDirect(S(sql));
        c.close();
        // The data module is built only after seeding and opens its initial views before the shell
        // receives it; the window then takes both by reference.
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        shell = std::make_unique<Shell>(prompts, relogio, pasta.path() + QLatin1Char('/'), QString());
        shell->definirDM(dm.get());
        // The two callbacks only count calls into registrosAbertos, the first into [0] and the
        // second into [1], so a test can check how often each register was opened.
        janela = std::make_unique<TfrmDUE>(
            *shell, *dm, [this] { ++registrosAbertos[0]; }, [this] { ++registrosAbertos[1]; });
        // Replaces the interactive search: each request is recorded in pesquisas and answered at
        // once with respostaPesquisa, so look-up buttons work without a dialog.
        janela->definirPesquisador([this](const PedidoPesquisa &p) {
            pesquisas << p;
            return respostaPesquisa;
        });
        // Showing the window and handling pending events lays out and makes visible the widgets
        // before any test looks at enablement or focus.
        janela->show();
        QApplication::processEvents();
    }

    // Destroys the window explicitly while the shell, data module and database it references are
    // still alive.
    void TearDown() override { janela.reset(); }

    // Finds a descendant by object name anywhere under the window. A missing widget is reported
    // with its name through EXPECT, not ASSERT, so the test goes on and the null result must be
    // checked by callers that dereference it.
    template <class T = QWidget>
    T *filho(const QString &nome)
    {
        T *f = janela->findChild<T *>(nome);
        EXPECT_TRUE(f) << nome.toStdString();
        return f;
    }
    QAbstractButton *botao(const char *nome) { return filho<QAbstractButton>(S(nome)); }
    // Fails the test if the button is missing or disabled, because clicking a disabled button does
    // nothing and the test would otherwise pass silently.
    void clicar(const char *nome)
    {
        QAbstractButton *b = botao(nome);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << nome;
        b->click();
    }
    // Clears the field and then types key by key, so validators and edit handlers see the input
    // exactly as from a keyboard.
    void digitar(const char *nome, const QString &texto)
    {
        auto *e = filho<QLineEdit>(S(nome));
        ASSERT_TRUE(e);
        e->clear();
        QTest::keyClicks(e, texto);
    }
    // The Return key is what loads a process; typing a reference without it loads nothing, as the
    // Gerar XML test below relies on.
    void carregar(const QString &referencia)
    {
        auto *ref = filho<QLineEdit>(S("edtProcesso"));
        ref->clear();
        QTest::keyClicks(ref, referencia);
        QTest::keyClick(ref, Qt::Key_Return);
    }
    // Reads one value through the data module's own connection, so it sees what the window has
    // written.
    QVariant banco(const QString &consulta) { return dm->conexao().queryValue(consulta); }
    QTabWidget *paginas() { return filho<QTabWidget>(S("pgcDUE")); }
    // The window as the user has it: active, so focus moves as on screen.
    void ativar()
    {
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }
    // A mouse click on the tab, as the user switches pages.
    void clicarAba(QTabWidget *abas, int indice)
    {
        QTabBar *barra = abas->tabBar();
        // Clicks the centre of the tab's rectangle so the tab bar handles a real mouse click, then
        // handles pending events so the page switch has finished before the test looks.
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice).center());
        QApplication::processEvents();
    }
};

// Captions of all tabs in their visual order.
QStringList legendas(QTabWidget *abas)
{
    QStringList r;
    for (int i = 0; i < abas->count(); ++i)
        r << abas->tabText(i);
    return r;
}

// Every leaf entry of a menu, by its text.
void folhas(QMenu *menu, QHash<QString, QAction *> &saida)
{
    for (QAction *a : menu->actions()) {
        // Recurses into submenus and skips separators. Entries with the same text in different
        // submenus share one key, so only the last one found is kept.
        if (a->menu())
            folhas(a->menu(), saida);
        else if (!a->isSeparator())
            saida.insert(a->text(), a);
    }
}

} // namespace

// Before loading, every page but the first is disabled and the first page's contents are disabled;
// after loading, every page, sub-tab, command button, menu entry and look-up button exists and is
// enabled.
TEST_F(JanelaDue, OpensWithEveryPageAndEveryCommandAvailableOnceAProcessIsLoaded)
{
    // The spaces around " Capa " are part of the first caption and must match exactly.
    EXPECT_EQ(legendas(paginas()), (QStringList{S(" Capa "), S("Capa - Itens"), S("Itens"), S("Observações"),
                                                S("XML / Integração Siscomex"), S("Acompanhamento")}));
    EXPECT_EQ(legendas(filho<QTabWidget>(S("pgcItem"))),
              (QStringList{S("Capa"), S("Drawback"), S("Docs. Exp"), S("Docs. Imp"), S("Exp. Temporária"),
                           S("Justificativa"), S("LPCO"), S("NF Compl."), S("NF Referenciada"), S("Todos")}));
    // Nothing to edit before a process is loaded.
    EXPECT_FALSE(paginas()->widget(0)->isEnabled());
    // Only the first tab may stay selectable without a process, which is why its widget's
    // enablement is checked rather than the tab's.
    for (int i = 1; i < paginas()->count(); ++i)
        EXPECT_FALSE(paginas()->isTabEnabled(i)) << i;

    // Every page and sub-tab as the user opens them (they are built then).
    carregar(S("EXP-0001/24"));
    for (int i = 0; i < paginas()->count(); ++i)
        paginas()->setCurrentIndex(i);
    // Index 2 is the "Itens" page, the one that holds the pgcItem sub-tabs.
    paginas()->setCurrentIndex(2);
    for (int i = 0; i < filho<QTabWidget>(S("pgcItem"))->count(); ++i)
        filho<QTabWidget>(S("pgcItem"))->setCurrentIndex(i);

    // Expected object name and caption of each command button; the ampersand marks the keyboard
    // mnemonic and is part of text().
    const struct {
        const char *nome;
        const char *texto;
    } comandos[] = {{"btnGerarXML", "&Gerar XML-DUE"}, {"btnSoma", "Soma"},
                   {"btnAuthDUE", "Auth. DUE"},       {"btnEnviarDUE", "Enviar DUE"},
                   {"btnRetificarDUE", "Retificar DUE"}, {"btnConsultarDUE", "Consultar DUE"}};
    for (const auto &b : comandos) {
        QAbstractButton *w = botao(b.nome);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->text(), S(b.texto));
        EXPECT_TRUE(w->isEnabled()) << b.nome;
    }
    auto *opcoes = filho<QPushButton>(S("btnOpcoes"));
    ASSERT_TRUE(opcoes && opcoes->menu());
    // Emitting aboutToShow by hand runs whatever the menu does when it opens, so entries filled in
    // or enabled at that moment are present before being collected.
    emit opcoes->menu()->aboutToShow(); // as when it opens
    QHash<QString, QAction *> entradas;
    folhas(opcoes->menu(), entradas);
    // Several of these texts exist in more than one submenu; since folhas keeps one action per
    // text, each such check covers only one of them.
    for (const char *texto : {"Importar &XML NFe", "Importar Chave NFe", "Incluir NF Formulário", "Importar &CSV",
                              "Importar CSV - Peso", "Verificar soma", "Por Peso Líquido (KG)",
                              "No Valor LE e no Valor CV", "Remover todos os &itens", "Reorganizar Itens", "Completo",
                              "Apaga em todos os itens", "Importar CSV", "Importar XML NFe", "Consultar CCT",
                              "&Consultar CCT", "Refazer Atributos nos itens"}) {
        ASSERT_TRUE(entradas.contains(S(texto))) << texto;
        EXPECT_TRUE(entradas.value(S(texto))->isEnabled()) << texto;
    }
    // Every entry is a command; the sub-record menus keep their order.
    for (QAction *a : std::as_const(entradas))
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Walks "Outras opções" → "NF Referenciada" to compare that submenu's entries in their exact
    // order, which the flattened hash cannot show.
    QMenu *nfRef = nullptr;
    for (QAction *a : opcoes->menu()->actions())
        if (a->text() == S("Outras opções"))
            for (QAction *b : a->menu()->actions())
                if (b->text() == S("NF Referenciada"))
                    nfRef = b->menu();
    ASSERT_TRUE(nfRef);
    QStringList nfRefTextos;
    for (QAction *a : nfRef->actions())
        nfRefTextos << a->text();
    EXPECT_EQ(nfRefTextos, (QStringList{S("Importar XML NFe"), S("Incluir NF Formulário"), S("Consultar CCT"),
                                        S("Apagar em todos os itens"), S("Importar CSV")}));
    // The context menus of the two grids are the actions set on the views themselves; submenus
    // among them are flattened with folhas.
    for (const QString &nome : {S("dbgNFRef"), S("dbgTodos")}) {
        QHash<QString, QAction *> menu;
        for (QAction *a : filho<QTableView>(nome)->actions())
            if (a->menu())
                folhas(a->menu(), menu);
            else
                menu.insert(a->text(), a);
        // Entries are checked for enablement only where present; which grid has which entry is
        // fixed by the two checks below.
        for (const char *texto : {"Consultar CCT", "Consultar NFe / Sefaz", "Exportar CSV", "Por NCM", "Cancelar filtro",
                                  "&Selecionar todos itens"})
            if (menu.contains(S(texto)))
                EXPECT_TRUE(menu.value(S(texto))->isEnabled()) << texto;
        // "Exportar CSV" belongs only to the dbgNFRef grid, and "Cancelar filtro" only to
        // dbgTodos.
        EXPECT_EQ(menu.contains(S("Exportar CSV")), nome == S("dbgNFRef"));
        EXPECT_EQ(menu.contains(S("Cancelar filtro")), nome == S("dbgTodos"));
    }
    // One button per look-up rule of the window's rows.
    for (const RegraBusca &r : regrasBusca())
        EXPECT_TRUE(janela->findChild<QAbstractButton *>(r.nome)) << r.nome.toStdString();
}

TEST_F(JanelaDue, TypedReferenceAndEnterLoadTheProcessAndEnableThePages)
{
    // Queued before the unknown reference, so the failed load must show this message; atendido()
    // after the second load shows it was consumed then and that the good load asked nothing.
    prompts.mensagem(S("Processo não encontrado"));
    carregar(S("EXP-9999/24"));
    // A failed load leaves the pages disabled.
    EXPECT_FALSE(paginas()->isTabEnabled(2));

    carregar(S("EXP-0001/24"));
    EXPECT_TRUE(prompts.atendido());
    for (int i = 0; i < paginas()->count(); ++i) {
        EXPECT_TRUE(paginas()->isTabEnabled(i)) << i;
        EXPECT_TRUE(paginas()->widget(i)->isEnabled()) << i;
    }
    // A successful load always starts on the first page.
    EXPECT_EQ(paginas()->currentIndex(), 0);
    // The loaded process row is the one in the data module's cdsProcesso view.
    EXPECT_EQ(dm->cdsProcesso->text(S("REFERENCIA")), S("EXP-0001/24"));
}

TEST_F(JanelaDue, LookUpButtonFillsItsFieldFromTheSearch)
{
    carregar(S("EXP-0001/24"));
    clicar("btnCapaInserir"); // a new DU-E; no template to import
    // The DU-E view must be in Inserting or Editing mode, because the look-up buttons are enabled
    // only while editing.
    ASSERT_TRUE(visoesDue(*dm).cdsProcesso_DUE->state() == State::Inserting || visoesDue(*dm).cdsProcesso_DUE->state() == State::Editing);

    // Picks the look-up rule whose target is the DU-E row and whose destination field is MOEDA; if
    // several match, the last one is used.
    const RegraBusca *moeda = nullptr;
    for (const RegraBusca &r : regrasBusca())
        if (r.alvo == AlvoBusca::Due && r.destino == S("MOEDA"))
            moeda = &r;
    ASSERT_TRUE(moeda);
    // 978 is the EURO row seeded in SetUp, so the description field below must show its SIMBOLO,
    // EUR.
    respostaPesquisa = S("978");
    QAbstractButton *b = janela->findChild<QAbstractButton *>(moeda->nome);
    ASSERT_TRUE(b && b->isEnabled());
    b->click();
    // Exactly one search request; its table name is compared in lower case, so the case it is sent
    // in does not matter.
    ASSERT_EQ(pesquisas.size(), 1);
    EXPECT_EQ(pesquisas[0].de.toLower(), S("tb_moeda"));
    EXPECT_EQ(filho<QLineEdit>(S("dbMoeda"))->text(), S("978"));
    EXPECT_EQ(filho<QLineEdit>(S("dbMoedaDesc"))->text(), S("EUR"));

    // Saving writes the chosen code to PROCESSO_DUE for process 1 and returns the view to
    // browsing, which disables the look-up button again.
    clicar("btnCapaSalvar");
    EXPECT_EQ(banco(S("select MOEDA from PROCESSO_DUE where COD_PROCESSO = 1")).toInt(), 978);

    // Browsing, the look-ups wait for "Editar".
    EXPECT_FALSE(b->isEnabled());
}

TEST_F(JanelaDue, PanelSaveWritesTheRowAndClearsTheEntries)
{
    carregar(S("EXP-0001/24"));
    clicar("btnCapaInserir");
    clicar("btnCapaSalvar");
    // Page 2 is "Itens"; the item panel works only after the DU-E header was inserted and saved
    // above.
    paginas()->setCurrentIndex(2);
    // Answering Não to the missing standard capa lets the item insert go on, as the item count of
    // 1 shows; answering Sim instead stops and opens "Capa - Itens", as ComandosDue tests.
    prompts.mensagem(S("Não existe uma capa padrão para os itens"), BotaoNao);
    clicar("btnItemInserir");
    clicar("btnItemSalvar");
    ASSERT_EQ(banco(S("select count(*) from PROCESSO_DUE_ITEM")).toInt(), 1);

    // Sub-tab 8 is "NF Referenciada" in the caption order checked by the first test.
    filho<QTabWidget>(S("pgcItem"))->setCurrentIndex(8);
    digitar("edtNFRefItem", S("3"));
    digitar("edtNFRefChave", S("35240312345678000195550010000123451000123456"));
    // The decimal comma is how quantities are typed; "10,5" is stored as 10.5.
    digitar("edtNFRefQtdeMedEstatistica", S("10,5"));
    clicar("btnNFRefSalvar");

    EXPECT_EQ(banco(S("select count(*) from PROCESSO_DUE_ITEM_NF_REF")).toInt(), 1);
    EXPECT_EQ(banco(S("select ITEM from PROCESSO_DUE_ITEM_NF_REF")).toInt(), 3);
    EXPECT_DOUBLE_EQ(banco(S("select QTDE_MED_ESTATISTICA from PROCESSO_DUE_ITEM_NF_REF")).toDouble(), 10.5);
    EXPECT_EQ(filho<QTableView>(S("dbgNFRef"))->model()->rowCount(), 1);
    EXPECT_TRUE(filho<QLineEdit>(S("edtNFRefChave"))->text().isEmpty());
    // The sum label uses a decimal comma and five decimals: 10.5 is shown as "10,50000". The
    // cleared key field shows the entries are emptied after saving.
    EXPECT_EQ(filho<QLabel>(S("lblSomaNFRef"))->text(), S("Soma (Qtde Med. Estatistica): 10,50000"));

    // A quantity that is no number is refused before anything is written.
    digitar("edtNFRefQtdeMedEstatistica", S("dez"));
    // The refusal message is queued before the click; the count staying at 1 shows the check runs
    // before anything is written.
    prompts.mensagem(S("não é um número válido"));
    clicar("btnNFRefSalvar");
    EXPECT_EQ(banco(S("select count(*) from PROCESSO_DUE_ITEM_NF_REF")).toInt(), 1);
}

// The Não radio prompts for the place of dispatch only while the header is being edited; after
// saving, the radios are disabled, so no prompt can appear while browsing.
TEST_F(JanelaDue, DispatchOutsideABondedAreaAsksForThePlaceOnlyWhileEditing)
{
    carregar(S("EXP-0001/24"));
    clicar("btnCapaInserir");
    auto *sim = filho<QAbstractButton>(S("rbDespachoSim"));
    auto *nao = filho<QAbstractButton>(S("rbDespachoNao"));
    ASSERT_TRUE(sim && nao && nao->isEnabled());
    // Sim, dispatch inside a bonded area, enables the list of bonded places.
    sim->click();
    EXPECT_TRUE(filho<QWidget>(S("cbDespachoRecinto"))->isEnabled());

    // Answers for the five prompts asked in order when Não is chosen; atendido() below confirms
    // all five were asked.
    prompts.digitar(S("CPF/CNPJ: "), S("12345678000195"))
        .digitar(S("Latitude: "), S("-23.95"))
        .digitar(S("Longitude: "), S("-46.33"))
        .digitar(S("Endereço: "), S("Av. Portuária, 100"))
        .digitar(S("Domiciliar: "), S("Não"));
    nao->click();
    EXPECT_TRUE(prompts.atendido());
    // With Não chosen, every control for picking a bonded place is disabled.
    for (const char *nome : {"dbUnidadeDespachoRecinto", "cbDespachoRecinto", "btnRecintoDespacho"})
        EXPECT_FALSE(filho<QWidget>(S(nome))->isEnabled()) << nome;

    clicar("btnCapaSalvar");
    // The saved row holds the answers given to the prompts, such as the typed address.
    EXPECT_EQ(banco(S("select UNIDADE_DESPACHO_ALFANDEGADO from PROCESSO_DUE")).toString(), S("Não"));
    EXPECT_EQ(banco(S("select UNIDADE_DESPACHO_ENDERECO from PROCESSO_DUE")).toString(), S("Av. Portuária, 100"));
    // Browsing, the switch waits for "Editar": nothing can ask meanwhile.
    EXPECT_FALSE(nao->isEnabled());
}

TEST_F(JanelaDue, AlterarLoadsTheRowIntoTheEntriesAndSaveWritesItBack)
{
    // Rows are written through the data module's connection before the process is loaded, so the
    // window's views read them. Item number 3 is stored as the string '3' and quantity as 12.5.
    for (const char *sql : {
             "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 1)",
             "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM) values (1, 1, 1)",
             "insert into PROCESSO_DUE_ITEM_DOC_EXP (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, "
             "COD_DOC_EXP, TIPO, NUMERO, QUANTIDADE, ITEM) values (1, 1, 1, 1, 'DDE', '2120000001', 12.5, '3')",
         })
        dm->conexao().executeDirect(S(sql));
    carregar(S("EXP-0001/24"));
    paginas()->setCurrentIndex(2);
    // Sub-tab 2 is "Docs. Exp".
    filho<QTabWidget>(S("pgcItem"))->setCurrentIndex(2);

    // Alterar is an action, not a button, so it is found as a QAction and triggered directly, as
    // its menu entry would be.
    auto *alterar = janela->findChild<QAction *>(S("miDocExpAlterar"));
    ASSERT_TRUE(alterar);
    alterar->trigger();
    EXPECT_EQ(filho<QComboBox>(S("cbDocExpTipo"))->currentText(), S("DDE"));
    EXPECT_EQ(filho<QLineEdit>(S("edtDocExpNumero"))->text(), S("2120000001"));
    // Quantities are shown with a decimal comma and five decimals: 12.5 becomes "12,50000".
    EXPECT_EQ(filho<QLineEdit>(S("edtDocExpQuantidade"))->text(), S("12,50000"));

    digitar("edtDocExpNumero", S("2120000002"));
    clicar("btnDocExpSalvar");
    // One row after saving shows that Salvar after Alterar updates the loaded row instead of
    // adding another; type and quantity keep their loaded values.
    EXPECT_EQ(banco(S("select count(*) from PROCESSO_DUE_ITEM_DOC_EXP")).toInt(), 1);
    // Compared after trimming, so padding in the stored type does not matter.
    EXPECT_EQ(banco(S("select TIPO from PROCESSO_DUE_ITEM_DOC_EXP")).toString().trimmed(), S("DDE"));
    EXPECT_EQ(banco(S("select NUMERO from PROCESSO_DUE_ITEM_DOC_EXP")).toString(), S("2120000002"));
    EXPECT_DOUBLE_EQ(banco(S("select QUANTIDADE from PROCESSO_DUE_ITEM_DOC_EXP")).toDouble(), 12.5);
    EXPECT_EQ(filho<QComboBox>(S("cbDocExpTipo"))->currentIndex(), -1) << "the entries are cleared";
}

// ------------------------------------------------------------ the commands

namespace {

// A DU-E of the process: the header with few data, its capa-item row and
// items with their CV values.
class ComandosDue : public JanelaDue {
protected:
    // Adds DU-E 1 (declarant 1, currency code 790, total freight 100), one capa-item row and items
    // 1 to 3 with products P-1 to P-3 and CV values 200, 100 and 300, then loads the process so
    // the window's views include them.
    void SetUp() override
    {
        JanelaDue::SetUp();
        sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, MOEDA, TOTAL_FRETE) values (1, 1, 1, 790, 100)");
        sql("insert into PROCESSO_DUE_CAPA_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_CAPA_ITEM) values (1, 1, 1)");
        // Bound in order: item code, product "P-" plus the code, CV value.
        for (const auto &[codigo, cv] : {std::pair{1, 200.0}, std::pair{2, 100.0}, std::pair{3, 300.0}})
            dm->conexao().executeDirect(S("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, "
                                          "PRODUTO, VALOR_CV) values (1, 1, ?, ?, ?)"),
                                        {codigo, S("P-%1").arg(codigo), cv});
        carregar(S("EXP-0001/24"));
    }
    void sql(const char *texto) { dm->conexao().executeDirect(S(texto)); }

    // The entry of the "Opções" menu at `caminho`.
    QAction *opcao(const QStringList &caminho)
    {
        auto *b = filho<QPushButton>(S("btnOpcoes"));
        QMenu *m = b ? b->menu() : nullptr;
        for (int i = 0; m && i < caminho.size(); ++i) {
            QAction *achada = nullptr;
            for (QAction *a : m->actions())
                if (a->text() == caminho[i])
                    achada = a;
            if (!achada || i == caminho.size() - 1) {
                EXPECT_TRUE(achada) << caminho.join(u'/').toStdString();
                return achada;
            }
            // An entry with no submenu before the end of the path makes m null; the loop then ends
            // and null is returned without a reported failure.
            m = achada->menu();
        }
        return nullptr;
    }
    QString painel() { return filho<QPlainTextEdit>(S("mmoMensagens"))->toPlainText(); }
    QTableView *todos() { return filho<QTableView>(S("dbgTodos")); }
    // Sorted because selectedRows() lists rows in the order they were selected, not in row order.
    QList<int> linhasMarcadas()
    {
        QList<int> r;
        for (const QModelIndex &i : todos()->selectionModel()->selectedRows())
            r << i.row();
        std::sort(r.begin(), r.end());
        return r;
    }
};

} // namespace

// The panel is pre-filled so that its later content proves the command replaces the text instead
// of appending to it.
TEST_F(ComandosDue, GerarXmlOnADueMissingDataFillsThePanelWithTheWarningAndTheProblems)
{
    // The page index comes from the controller's page enum rather than a literal.
    paginas()->setCurrentIndex(int(ControladorDue::Aba::Xml));
    filho<QPlainTextEdit>(S("mmoMensagens"))->setPlainText(S("texto antigo"));
    prompts.mensagem(S("ATENÇÃO!!! Algumas informações obrigatórias estão faltando"));
    clicar("btnGerarXML");
    const QStringList linhas = painel().split(u'\n');
    ASSERT_GE(linhas.size(), 2) << painel().toStdString();
    EXPECT_TRUE(linhas[0].startsWith(S("ATENÇÃO!!!"))) << painel().toStdString();
    EXPECT_FALSE(painel().contains(S("texto antigo")));
    EXPECT_FALSE(janela->xmlDue().isEmpty()); // built, though not saved
    EXPECT_TRUE(prompts.atendido());
}

// Auth. DUE searches the certificate configurations. respostaPesquisa is left empty, so nothing is
// chosen, the "no certificate chosen" message appears and the panel ends in FALHA. Sending a DU-E
// with missing data stops at the check before any search.
TEST_F(ComandosDue, PortalCommandsAskTheCertificateAndReportInThePanel)
{
    // A certificate row exists, so the search has something to offer even though none is picked.
    sql("insert into CONFIGURACOES_CERTIFICADO (COD_CONFIGURACOES_CERT, NOME, ARQUIVO) values (1, 'A', 'a.pem')");
    paginas()->setCurrentIndex(int(ControladorDue::Aba::Xml));
    // "Auth. DUE" always shows the certificate search; closing it ends the
    // authentication.
    prompts.mensagem(S("Não foi escolhido uma opção de certificado"));
    clicar("btnAuthDUE");
    ASSERT_FALSE(pesquisas.isEmpty());
    EXPECT_TRUE(pesquisas.last().de.startsWith(S("CONFIGURACOES_CERTIFICADO")));
    // Exact panel text: the heading line, a blank line, then FALHA.
    EXPECT_EQ(painel(), S("============ AUTENTICANDO PARA DUE =============\n\nFALHA"));

    // Sending checks the DU-E first: with data missing nothing goes out and
    // no certificate is asked.
    const qsizetype antes = pesquisas.size();
    prompts.mensagem(S("ATENÇÃO!!!"));
    clicar("btnEnviarDUE");
    // An unchanged search count proves no certificate was asked.
    EXPECT_EQ(pesquisas.size(), antes);
    EXPECT_TRUE(painel().startsWith(S("ATENÇÃO!!!"))) << painel().toStdString();
    EXPECT_TRUE(prompts.atendido());
}

// Worked numbers: the total freight of 100 is spread over the two marked items by CV value, 100
// and 300 out of 400, giving 25 and 75; the unmarked item keeps a null freight.
TEST_F(ComandosDue, RateioSpreadsTheTotalOverTheMarkedItemsOnly)
{
    paginas()->setCurrentIndex(int(ControladorDue::Aba::Itens));
    QTableView *g = todos();
    ASSERT_EQ(g->model()->rowCount(), 3);
    // ClearAndSelect then Select marks grid rows 1 and 2 only, which the results below tie to
    // items 2 and 3.
    g->selectionModel()->select(g->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    g->selectionModel()->select(g->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(linhasMarcadas(), (QList<int>{1, 2}));
    // The entry sits four levels deep: Rateios → Frete → Normal → Por Valor CV.
    QAction *a = opcao({S("Rateios"), S("Frete"), S("Normal"), S("Por Valor CV")});
    ASSERT_TRUE(a && a->isEnabled());
    a->trigger();
    // Unmarked items are not written at all: the freight stays null rather than 0.
    EXPECT_TRUE(banco(S("select VALOR_FRETE from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 1")).isNull());
    EXPECT_DOUBLE_EQ(banco(S("select VALOR_FRETE from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 2")).toDouble(), 25);
    EXPECT_DOUBLE_EQ(banco(S("select VALOR_FRETE from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 3")).toDouble(), 75);

    // A command that picks items marks them in the grid.
    opcao({S("Outras opções"), S("&Selecionar todos itens")})->trigger();
    // The select-all command marks every row of the grid, all three items.
    EXPECT_EQ(linhasMarcadas(), (QList<int>{0, 1, 2}));
}

TEST_F(ComandosDue, ImportarXmlNFeTurnsTheChosenFilesIntoItems)
{
    // Two files chosen at once in the dialog.
    prompts.arquivo(S("Abrir arquivo XML"),
                    S(NFE_TESTS_DATA "/nfe_layout4.xml\n" NFE_TESTS_DATA "/nfe_cpf.xml"))
        .mensagem(S("não parece ser uma nota de exportação"), BotaoSim)
        .mensagem(S("Exportador não cadastrado!"), BotaoNao)
        .mensagem(S("Importador não cadastrado!"), BotaoNao)
        .mensagem(S("Unidade de medida (UN) não cadastrada"), BotaoNao)
        .mensagem(S("Informações Adicionais"), BotaoNao)
        .mensagem(S("Unidade de medida (KG) não cadastrada"), BotaoNao);
    // The answer for the file dialog holds two paths separated by a newline, as when two files are
    // picked at once; the queued prompts must then appear in exactly that order.
    QAction *a = opcao({S("Importar &XML NFe")});
    ASSERT_TRUE(a);
    a->trigger();
    EXPECT_TRUE(prompts.atendido()) << prompts.vistos().join(u'\n').toStdString();
    // 3 seeded items plus 2 added by the import; the list of prompts seen is printed if the count
    // differs.
    EXPECT_EQ(banco(S("select count(*) from PROCESSO_DUE_ITEM")).toInt(), 3 + 2) << prompts.vistos().join(u'\n').toStdString();
    // The items view in the data module is refreshed with the new rows, not just the table.
    EXPECT_GT(visoesDue(*dm).cdsProcesso_DUE_Item->recordCount(), 3);
}

// Answering Sim to both "not registered" prompts adds one EXPORTADOR and one IMPORTADOR row and
// calls each register callback exactly once.
TEST_F(ComandosDue, PartiesAddedByAnNFeImportOpenTheirRegistersAfterwards)
{
    prompts.arquivo(S("Abrir arquivo XML"), S(NFE_TESTS_DATA "/nfe_layout4.xml"))
        .mensagem(S("não parece ser uma nota de exportação"), BotaoSim)
        .mensagem(S("Exportador não cadastrado!"), BotaoSim)
        .mensagem(S("Importador não cadastrado!"), BotaoSim)
        .mensagem(S("Unidade de medida (UN) não cadastrada"), BotaoNao)
        .mensagem(S("Informações Adicionais"), BotaoNao);
    opcao({S("Importar &XML NFe")})->trigger();
    EXPECT_TRUE(prompts.atendido()) << prompts.vistos().join(u'\n').toStdString();
    EXPECT_EQ(banco(S("select count(*) from EXPORTADOR")).toInt(), 1);
    EXPECT_EQ(banco(S("select count(*) from IMPORTADOR")).toInt(), 1);
    // The callbacks run once each, after the import.
    EXPECT_EQ(registrosAbertos[0], 1);
    EXPECT_EQ(registrosAbertos[1], 1);
}

TEST_F(ComandosDue, ChoosingToFillTheCapaItemFirstShowsItAndSaysTheImportStopped)
{
    // With no capa-item row, reloading makes the view empty, so the import must ask about the
    // standard capa.
    sql("delete from PROCESSO_DUE_CAPA_ITEM");
    carregar(S("EXP-0001/24"));
    ASSERT_TRUE(visoesDue(*dm).cdsProcesso_DUE_Capa_Item->isEmpty());
    prompts.arquivo(S("Abrir arquivo XML"), S(NFE_TESTS_DATA "/nfe_cpf.xml"))
        .mensagem(S("Não existe uma capa padrão para os itens"), BotaoSim)
        .mensagem(S("A importação foi interrompida para o cadastro da \"Capa - Itens\""));
    // Sim to the capa question stops the import, says so, and switches to the "Capa - Itens" page;
    // the item count staying at 3 proves nothing was imported.
    opcao({S("Importar &XML NFe")})->trigger();
    EXPECT_TRUE(prompts.atendido()) << prompts.vistos().join(u'\n').toStdString();
    EXPECT_EQ(paginas()->tabText(paginas()->currentIndex()), S("Capa - Itens"));
    EXPECT_EQ(banco(S("select count(*) from PROCESSO_DUE_ITEM")).toInt(), 3);
}

TEST_F(ComandosDue, RefazerAtributosAddsTheNcmAttributeToTheMarkedItemOnly)
{
    // Every item gets the same NCM, and the attribute table is given one attribute for it.
    sql("update PROCESSO_DUE_ITEM set NFE_NCM = '09011110'");
    sql("insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO) values (7, '09011110', 'ATT_1', '01', 'Tipo')");
    // The data module's NCM-attribute view may already be open; refreshing it makes the new
    // attribute visible to the command.
    if (dm->cdsNCM_Atributo->isOpen())
        dm->cdsNCM_Atributo->refresh();
    carregar(S("EXP-0001/24"));
    paginas()->setCurrentIndex(int(ControladorDue::Aba::Itens));
    // Only grid row 1 is marked; list() joins all attribute rows into one string, so exactly
    // "2:ATT_1:01" proves a single row was written, for item 2 only.
    todos()->selectionModel()->select(todos()->model()->index(1, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    opcao({S("Outras opções"), S("Refazer Atributos nos itens")})->trigger();
    EXPECT_EQ(banco(S("select list(COD_PROCESSO_DUE_ITEM || ':' || COD_ATT || ':' || ATRIBUTO) from "
                      "PROCESSO_DUE_ITEM_ATRIBUTO"))
                  .toString(),
              S("2:ATT_1:01"));
}

TEST_F(ComandosDue, SubRecordCsvImportAddsTheRowsToTheItemsItNames)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(S("lpco.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Semicolon-separated CSV with a header line and CRLF endings; products P-2 and P-3 match
    // items 2 and 3.
    f.write("Produto;LPCO\r\nP-2;E2400000001\r\nP-3;E2400000002\r\n");
    f.close();
    // Prompts in order: the column-order notice confirmed, the file chosen, then Não to the
    // question about inclusion; the LPCO rows for the named items are still written.
    prompts.mensagem(S("Os informações terão que estar nesta ordem:"), BotaoSim)
        .arquivo(S("Abrir arquivo CSV"), csv)
        .mensagem(S("Deseja que o sistema faça inclusão?"), BotaoNao);
    opcao({S("Outras opções"), S("LPCO"), S("Importar CSV")})->trigger();
    EXPECT_TRUE(prompts.atendido()) << prompts.vistos().join(u'\n').toStdString();
    // The ordered subquery fixes the order list() joins in, so the expected string is
    // deterministic.
    EXPECT_EQ(banco(S("select list(COD_PROCESSO_DUE_ITEM || ':' || LPCO) from (select * from PROCESSO_DUE_ITEM_LPCO "
                      "order by COD_PROCESSO_DUE_ITEM)"))
                  .toString(),
              S("2:E2400000001,3:E2400000002"));
}

TEST_F(ComandosDue, CtrlDelInASubRecordGridAsksThePanelsOwnQuestion)
{
    // One LPCO row for item 1, inserted before reloading so the grid shows it.
    sql("insert into PROCESSO_DUE_ITEM_LPCO (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, COD_LPCO, LPCO) "
        "values (1, 1, 1, 1, 'E2400000001')");
    carregar(S("EXP-0001/24"));
    paginas()->setCurrentIndex(int(ControladorDue::Aba::Itens));
    auto *abas = filho<QTabWidget>(S("pgcItem"));
    // Sub-tab 6 is "LPCO".
    abas->setCurrentIndex(6); // "LPCO"
    prepararJanela(janela.get(), S("DU-E"), &prompts); // as the launcher does
    QTableView *grade = filho<QTableView>(S("dbgLPCO"));
    ASSERT_TRUE(grade);
    ASSERT_EQ(grade->model()->rowCount(), 1);
    // Ctrl+Del goes to the focused grid; Não leaves the row and Sim deletes it, each after the
    // same question.
    grade->setFocus();
    prompts.mensagem(S("Deseja excluir o registro?"), BotaoNao);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(prompts.atendido());
    EXPECT_EQ(banco(S("select count(*) from PROCESSO_DUE_ITEM_LPCO")).toInt(), 1);
    prompts.mensagem(S("Deseja excluir o registro?"), BotaoSim);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(prompts.atendido());
    EXPECT_EQ(banco(S("select count(*) from PROCESSO_DUE_ITEM_LPCO")).toInt(), 0);
}

TEST_F(ComandosDue, ClickingAnotherTabKeepsTheProcessAndTheEditInProgress)
{
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, DATA) values (2, 'EXP-0002/24', 1, DATE '2024-03-02')");
    // The window must be active so that clicks on tabs move focus as on screen.
    ativar();
    clicarAba(paginas(), int(ControladorDue::Aba::Itens));
    // A data-bound field of the current item; typing into it puts the items view into Editing
    // mode.
    auto *peso = filho<QLineEdit>(S("dbItemPesoLiquido"));
    ASSERT_TRUE(peso);
    peso->setFocus();
    QTest::keyClicks(peso, S("12,5"));
    ASSERT_EQ(visoesDue(*dm).cdsProcesso_DUE_Item->state(), State::Editing);

    // Switching pages keeps the process loaded, the Itens page enabled, the unsaved 12.5 in the
    // view, and focus away from the reference field.
    clicarAba(paginas(), int(ControladorDue::Aba::Capa));
    EXPECT_EQ(paginas()->currentIndex(), int(ControladorDue::Aba::Capa));
    EXPECT_TRUE(janela->controlador().carregado());
    EXPECT_TRUE(paginas()->isTabEnabled(int(ControladorDue::Aba::Itens)));
    EXPECT_NE(QApplication::focusWidget(), filho<QLineEdit>(S("edtProcesso")));
    EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE_Item->state(), State::Editing) << "the edit is kept";
    EXPECT_DOUBLE_EQ(visoesDue(*dm).cdsProcesso_DUE_Item->value(S("PESO_LIQUIDO")).toDouble(), 12.5);

    // Another reference confirmed asks about the edit first: Cancelar stays
    // with the process and the edit.
    prompts.mensagem(S("Deseja salvar as alterações?"), BotaoCancelar);
    // Cancelar to the save question keeps process 1, its reference text and the edit in progress.
    carregar(S("EXP-0002/24"));
    EXPECT_TRUE(prompts.atendido());
    EXPECT_EQ(dm->cdsProcesso->value(S("COD_PROCESSO")).toInt(), 1);
    EXPECT_EQ(filho<QLineEdit>(S("edtProcesso"))->text(), S("EXP-0001/24"));
    EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE_Item->state(), State::Editing);
    // Sim saves it, then the other process is loaded.
    prompts.mensagem(S("Deseja salvar as alterações?"), BotaoSim);
    // Sim saves the pending weight of item 1, then process 2 is loaded; the database shows the
    // saved 12.5.
    carregar(S("EXP-0002/24"));
    EXPECT_TRUE(prompts.atendido());
    EXPECT_EQ(dm->cdsProcesso->value(S("COD_PROCESSO")).toInt(), 2);
    EXPECT_DOUBLE_EQ(banco(S("select PESO_LIQUIDO from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 1")).toDouble(), 12.5);
}

TEST_F(ComandosDue, AfterGerarXmlTheItemsTabShowsTheItems)
{
    // The Gerar XML button is clicked with the mouse while focused, as a user does, before
    // switching back to the items.
    ativar();
    clicarAba(paginas(), int(ControladorDue::Aba::Xml));
    QAbstractButton *gerar = botao("btnGerarXML");
    ASSERT_TRUE(gerar);
    gerar->setFocus();
    prompts.mensagem(S("ATENÇÃO!!!"));
    QTest::mouseClick(gerar, Qt::LeftButton);
    EXPECT_TRUE(prompts.atendido());

    clicarAba(paginas(), int(ControladorDue::Aba::Itens));
    EXPECT_EQ(paginas()->currentIndex(), int(ControladorDue::Aba::Itens));
    EXPECT_TRUE(janela->controlador().carregado());
    // All three seeded items are still listed after Gerar XML.
    EXPECT_EQ(todos()->model()->rowCount(), 3);
    EXPECT_NE(QApplication::focusWidget(), filho<QLineEdit>(S("edtProcesso")));
    // Entering the reference field and leaving it unloads nothing either.
    filho<QLineEdit>(S("edtProcesso"))->setFocus();
    // Partial text typed into the reference without Return; moving focus away leaves the process
    // loaded and puts the loaded reference back in the field.
    QTest::keyClicks(filho<QLineEdit>(S("edtProcesso")), S("EXP-0002"));
    todos()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(janela->controlador().carregado());
    EXPECT_EQ(filho<QLineEdit>(S("edtProcesso"))->text(), S("EXP-0001/24"));
}

TEST_F(ComandosDue, NumberFieldsRefuseWhatIsNoNumberAndNameTheFieldByItsCaption)
{
    ativar();
    // The freight field is bound to TOTAL_FRETE, which ComandosDue seeds with 100.
    auto *frete = filho<QLineEdit>(S("dbTotalFrete"));
    ASSERT_TRUE(frete);
    frete->setFocus();
    // Each refused text with the message it must raise: "1,234.56" and "12x3" are not numbers
    // where the comma is the decimal mark, and "12.345" could be thousands or decimals, so it is
    // called ambiguous. The message names the field by its caption, Frete.
    const struct {
        const char *texto, *mensagem;
    } recusados[] = {
        {"1,234.56", "\"1,234.56\" não é um número válido para o campo Frete."},
        {"12x3", "\"12x3\" não é um número válido para o campo Frete."},
        {"12.345", "\"12.345\" é ambíguo para o campo Frete"},
    };
    for (const auto &k : recusados) {
        frete->selectAll();
        QTest::keyClicks(frete, S(k.texto));
        // A refused text stays in the field as typed rather than being trimmed by a validator.
        EXPECT_EQ(frete->text(), S(k.texto)) << "nothing typed is dropped";
        prompts.mensagem(S(k.mensagem));
        QTest::keyClick(frete, Qt::Key_Return);
        EXPECT_TRUE(prompts.atendido()) << k.texto;
        // The bound value stays 100 after each refusal.
        EXPECT_DOUBLE_EQ(visoesDue(*dm).cdsProcesso_DUE->value(S("TOTAL_FRETE")).toDouble(), 100) << k.texto;
    }
    // The row cannot be saved while a field holds a refused text.
    prompts.mensagem(S("para o campo Frete"));
    // Saving is refused while the field holds refused text, with a message naming Frete; the
    // database keeps 100.
    clicar("btnCapaSalvar");
    EXPECT_TRUE(prompts.atendido());
    EXPECT_DOUBLE_EQ(banco(S("select TOTAL_FRETE from PROCESSO_DUE")).toDouble(), 100);

    frete->selectAll();
    // "1.234,56" uses the dot for thousands and the comma for decimals and is saved as 1234.56.
    QTest::keyClicks(frete, S("1.234,56"));
    QTest::keyClick(frete, Qt::Key_Return);
    clicar("btnCapaSalvar");
    EXPECT_DOUBLE_EQ(banco(S("select TOTAL_FRETE from PROCESSO_DUE")).toDouble(), 1234.56);

    // A percentage is 0 to 100.
    clicarAba(paginas(), int(ControladorDue::Aba::CapaItens));
    auto *comissao = filho<QLineEdit>(S("dbCapaItemComissaoAgentePercentual"));
    ASSERT_TRUE(comissao);
    comissao->setFocus();
    // 123 is outside the 0 to 100 range of a percentage and is refused; 12,5 is then accepted and
    // saved as 12.5.
    QTest::keyClicks(comissao, S("123"));
    prompts.mensagem(S("O campo Comissão do agente (%) aceita valores de 0 a 100."));
    QTest::keyClick(comissao, Qt::Key_Return);
    EXPECT_TRUE(prompts.atendido());
    comissao->selectAll();
    QTest::keyClicks(comissao, S("12,5"));
    QTest::keyClick(comissao, Qt::Key_Return);
    clicar("btnCapaItemSalvar");
    EXPECT_DOUBLE_EQ(banco(S("select COMISSAO_AGENTE_PERCENTUAL from PROCESSO_DUE_CAPA_ITEM")).toDouble(), 12.5);
}

TEST_F(ComandosDue, RegistrationDateTakesADateWithAnOptionalTime)
{
    ativar();
    auto *data = filho<QLineEdit>(S("dbRegData"));
    ASSERT_TRUE(data);
    data->setFocus();
    // The date field has an input mask, so only digits are typed and the separators come from the
    // mask.
    EXPECT_FALSE(data->inputMask().isEmpty()) << "typed into a mask";
    // Eight digits give day, month and year, 15/01/2026; with no time the saved value is midnight.
    QTest::keyClicks(data, S("15012026"));
    QTest::keyClick(data, Qt::Key_Return);
    clicar("btnCapaSalvar");
    EXPECT_EQ(banco(S("select REG_DATA from PROCESSO_DUE")).toDateTime(), QDateTime(QDate(2026, 1, 15), QTime(0, 0)));

    data->setFocus();
    data->selectAll();
    QTest::keyClicks(data, S("31022026"));
    // 31 February is refused by name of its caption, Data do registro; the check below shows the
    // column name REG_DATA appears in no prompt.
    prompts.mensagem(S("Data inválida: 31/02/2026 no campo Data do registro."));
    QTest::keyClick(data, Qt::Key_Return);
    EXPECT_TRUE(prompts.atendido());
    EXPECT_FALSE(prompts.vistos().join(u'\n').contains(S("REG_DATA")));

    data->selectAll();
    // Fourteen digits add hours, minutes and seconds: 02/08/2021 10:20:30, which is saved and
    // shown that way.
    QTest::keyClicks(data, S("02082021102030"));
    QTest::keyClick(data, Qt::Key_Return);
    clicar("btnCapaSalvar");
    EXPECT_EQ(banco(S("select REG_DATA from PROCESSO_DUE")).toDateTime(), QDateTime(QDate(2021, 8, 2), QTime(10, 20, 30)));
    EXPECT_EQ(data->text(), S("02/08/2021 10:20:30"));
}

TEST_F(ComandosDue, FollowUpTimesReadAsDates)
{
    sql("insert into PROCESSO_DUE_ACOMPANHAMENTO (PROCESSO, DUE, COD_ACOMPANHAMENTO) values (1, 1, 1)");
    // The event time is stored with milliseconds, .125.
    sql("insert into PROCESSO_DUE_EVENTO (PROCESSO, DUE, ACOMPANHAMENTO, COD_EVENTO, DATA_HORA, EVENTO) "
        "values (1, 1, 1, 1, '2021-08-02T10:20:30.125', 'Registro')");
    carregar(S("EXP-0001/24"));
    paginas()->setCurrentIndex(int(ControladorDue::Aba::Acompanhamento));
    auto *eventos = filho<QTableView>(S("dbgEventos"));
    ASSERT_TRUE(eventos);
    ASSERT_EQ(eventos->model()->rowCount(), 1);
    // The grid's model is the view model, whose columnOf maps the field name DATA_HORA to its
    // column.
    auto *m = qobject_cast<db::ViewModel *>(eventos->model());
    const QModelIndex i = m->index(0, m->columnOf(S("DATA_HORA")));
    auto *d = qobject_cast<QStyledItemDelegate *>(eventos->itemDelegateForColumn(i.column()));
    ASSERT_TRUE(d);
    // The column's delegate shows the time as a date with seconds, dropping the milliseconds:
    // "02/08/2021 10:20:30".
    EXPECT_EQ(d->displayText(i.data(), QLocale()), S("02/08/2021 10:20:30"));
}
