// The DE window driven as a user drives it, headless: the reference typed
// and Enter, the count label, a new DE through the toolbar, the operation
// enabling its groups, volumes saved from the entry fields, a page switched
// in the middle of an edit, a question answered No and a save cancelled.

#include "de/ui/TfrmDE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "de/core/VisoesDe.h"
#include "platform/db/CachedView.h"
#include "testing/QtPrint.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::de;
using State = db::CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// Members are destroyed in reverse order: window, shell, data module, then the database. TearDown
// drops the window even earlier, while everything it refers to is still alive.
class JanelaDe : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    QTemporaryDir pasta;
    fixtures::ScriptedPrompts prompts;
    // The fixed clock's year 2024 matches the "/24" the test expects when "12" is expanded through
    // the mask.
    FixedClock relogio{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<TfrmDE> janela;

    void SetUp() override
    {
        // The seed rows go through a separate connection that is closed before the data module
        // opens its views, so their first read already sees them.
        db::Connection c;
        c.open(base.params());
        // The seed creates the reference mask and a lot counter at 41, which the XML step later
        // expects as 42. It also adds process 1 with one DE of operation 2 ("Posteriori") and one
        // species, '01'.
        for (const char *sql : {
                 "update or insert into CONFIGURACOES (NR_SERIE, PROCESSO_MASCARA, LOTE_ID) values (1, "
                 "'EXP%SEQ%/%ANO%', 41) matching (NR_SERIE)",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP0012/24')",
                 "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, REFERENCIA, TP_OPERACAO) values (1, 1, "
                 "'EXP0012/-001', 2)",
                 "insert into TB_ESPECIE (CODIGO, DESCRICAO) values ('01', 'AMARRADO')",
             })
            c.executeDirect(QString::fromUtf8(sql));
        c.close();
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        shell = std::make_unique<Shell>(prompts, relogio, pasta.path() + QLatin1Char('/'), QString());
        shell->definirDM(dm.get());
        janela = std::make_unique<TfrmDE>(*shell, *dm);
        // An empty-result searcher keeps any search dialog from opening in the headless run.
        janela->definirPesquisador([](const PedidoPesquisa &) { return QString(); });
        janela->show();
        QApplication::processEvents();
    }
    void TearDown() override { janela.reset(); }

    // A missing child fails the test through EXPECT but still returns null, so the caller's next
    // dereference crashes there.
    template <class T>
    T *achar(const QString &nome) const
    {
        T *w = janela->findChild<T *>(nome);
        EXPECT_TRUE(w) << nome.toStdString();
        return w;
    }
    QTabWidget *paginas() const { return achar<QTabWidget>(u"pgcDE"_s); }
    // The text is typed key by key so textEdited handlers, such as uppercasing, run as they would
    // for a user.
    void digitar(const QString &nome, const QString &texto)
    {
        auto *e = achar<QLineEdit>(nome);
        e->setFocus(Qt::OtherFocusReason);
        e->clear();
        QTest::keyClicks(e, texto);
    }
    void clicar(const QString &nome)
    {
        auto *b = achar<QAbstractButton>(nome);
        // click() on a disabled button does nothing, so the assertion turns that into a failure.
        // ASSERT leaves only this helper, not the test.
        ASSERT_TRUE(b->isEnabled()) << nome.toStdString();
        b->click();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(JanelaDe, LoadsAProcessAndEditsItsDe)
{
    EXPECT_FALSE(paginas()->isTabEnabled(1)) << "pages wait for a process";
    EXPECT_EQ(paginas()->currentIndex(), 0);
    EXPECT_FALSE(achar<QAbstractButton>(u"btnInserir"_s)->isEnabled());
    EXPECT_EQ(janela->findChild<QAbstractButton *>(u"btnBrowser"_s)->isEnabled(), false);
    // The message is queued before the unknown reference "99" is submitted. The pages then stay
    // disabled.
    prompts.mensagem(u"Processo não encontrado"_s);
    digitar(u"edtProcesso"_s, u"99"_s);
    QTest::keyClick(achar<QLineEdit>(u"edtProcesso"_s), Qt::Key_Return);
    EXPECT_FALSE(paginas()->isTabEnabled(1));

    digitar(u"edtProcesso"_s, u"12"_s);
    QTest::keyClick(achar<QLineEdit>(u"edtProcesso"_s), Qt::Key_Return);
    EXPECT_EQ(achar<QLineEdit>(u"edtProcesso"_s)->text(), u"EXP0012/24"_s);
    // One DE already exists for the process, so the count label reports 1.
    EXPECT_EQ(achar<QLabel>(u"lblStatus"_s)->text(), u"Há 1 DDE\\s cadastradas."_s);
    ASSERT_TRUE(paginas()->isTabEnabled(1));
    EXPECT_TRUE(achar<QAbstractButton>(u"btnInserir"_s)->isEnabled());
    EXPECT_EQ(achar<QLineEdit>(u"dbReferencia"_s)->text(), u"EXP0012/-001"_s);
    // "Posteriori": its list on, the detailing and the units off.
    EXPECT_TRUE(achar<QRadioButton>(u"rbOperacao2"_s)->isChecked());
    EXPECT_FALSE(achar<QGroupBox>(u"rgDetalhamento"_s)->isEnabled());
    EXPECT_FALSE(achar<QGroupBox>(u"grpUnidades"_s)->isEnabled());

    clicar(u"btnEditar"_s);
    // "Normal" (code 1) goes through the controller and enables detailing and units. The
    // establishment group still waits for detail 3.
    achar<QRadioButton>(u"rbOperacao0"_s)->click(); // "Normal"
    QApplication::processEvents();
    EXPECT_TRUE(achar<QGroupBox>(u"rgDetalhamento"_s)->isEnabled());
    EXPECT_TRUE(achar<QGroupBox>(u"grpUnidades"_s)->isEnabled());
    EXPECT_FALSE(achar<QGroupBox>(u"grpEstabelecimento"_s)->isEnabled());
    // rbDetalhamento2 is the third button, code 3, which enables grpEstabelecimento.
    achar<QRadioButton>(u"rbDetalhamento2"_s)->click(); // the exporter's establishment
    QApplication::processEvents();
    EXPECT_TRUE(achar<QGroupBox>(u"grpEstabelecimento"_s)->isEnabled());

    // Packed cargo; a page switched in the middle of typing a volume.
    paginas()->setCurrentIndex(2);
    // Page 2 is "Carga". rbCargaTipo1 is "Solta", code 1, which enables the volumes group.
    achar<QRadioButton>(u"rbCargaTipo1"_s)->click();
    QApplication::processEvents();
    ASSERT_TRUE(achar<QGroupBox>(u"grpVolumes"_s)->isEnabled());
    digitar(u"edtEspecie"_s, u"1"_s);
    // Switching to "RE Vinculada" and back before Tab checks that the typed species survives and
    // still resolves to AMARRADO.
    paginas()->setCurrentIndex(3);
    paginas()->setCurrentIndex(2);
    QTest::keyClick(achar<QLineEdit>(u"edtEspecie"_s), Qt::Key_Tab);
    EXPECT_EQ(achar<QLineEdit>(u"edtEspecieDesc"_s)->text(), u"AMARRADO"_s);
    digitar(u"edtQuantidade"_s, u"25"_s);
    // A comma decimal is typed. The posted total shows it as "10,50000".
    digitar(u"edtPesoVolume"_s, u"10,5"_s);
    clicar(u"btnSalvarVolume"_s);
    EXPECT_TRUE(achar<QLineEdit>(u"edtEspecie"_s)->text().isEmpty());
    EXPECT_EQ(achar<QTableView>(u"gridVolumes"_s)->model()->rowCount(), 1);
    EXPECT_EQ(achar<QLineEdit>(u"dbCargaPesoBrutoTotal"_s)->text(), u"10,50000"_s);

    // An RE range through the masked field.
    paginas()->setCurrentIndex(3);
    // Digits fill the masked RE field. The single entry is expected to yield three grid rows.
    digitar(u"edtNumeroRe"_s, u"211234567005007"_s);
    clicar(u"btnSalvarRe"_s);
    EXPECT_EQ(achar<QTableView>(u"gridRe"_s)->model()->rowCount(), 3);

    clicar(u"btnSalvar"_s);
    // "1/3/1" is operation Normal, detail 3 (the exporter's establishment) and cargo Solta, as
    // chosen above.
    EXPECT_EQ(dm->conexao().queryValue(u"select TP_OPERACAO || '/' || TP_OPERACAO_DETALHE || '/' || CARGA_TIPO from "
                                       "PROCESSO_DDE"_s)
                  .toString(),
              u"1/3/1"_s);

    // Deleting answered No keeps the DE; a lot file whose save is cancelled
    // consumes its number and leaves the DE as it was.
    prompts.mensagem(u"Desejar apagar essa DE?"_s, BotaoNao);
    // The queued answer is No, so the DE count stays 1.
    clicar(u"btnDeletar"_s);
    EXPECT_EQ(achar<QLabel>(u"lblStatus"_s)->text(), u"Há 1 DDE\\s cadastradas."_s);
    paginas()->setCurrentIndex(5);
    // An empty path answers the save dialog, as a cancel would.
    prompts.arquivo(u"Salvar arquivo XML"_s, QString());
    clicar(u"btnGerarXml"_s);
    // The counter moves from 41 to 42 although nothing was saved, and the DE's internal lot stays
    // null.
    EXPECT_EQ(dm->conexao().queryValue(u"select LOTE_ID from CONFIGURACOES"_s).toInt(), 42);
    EXPECT_TRUE(dm->conexao().queryValue(u"select NUM_LOTE_INTERNO from PROCESSO_DDE"_s).isNull());

    // A new DE starts with its reference.
    clicar(u"btnInserir"_s);
    EXPECT_EQ(visoesDe(*dm).cdsProcesso_DDE->state(), State::Inserting);
    // The new DE's reference takes the next sequence after "EXP0012/-001".
    EXPECT_EQ(achar<QLineEdit>(u"dbReferencia"_s)->text(), u"EXP0012/-002"_s);
    // Cancel drops the pending insert, so the DE count in the database stays at 1.
    clicar(u"btnCancelar"_s);
}
