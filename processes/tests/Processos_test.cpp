/*
 * Drives the process windows and functions through their widgets against a temporary database,
 * with scripted prompts answering the dialogs. Each fixture test starts from one configuration row
 * (mask 'EXP%SEQ%/%ANO%', sequence '0041') and client 7. It then checks the window, the stored
 * rows, the counter and the log that the shell writes into the temporary folder. A prompt is
 * scripted before the click that raises it, and escolherNaPesquisa is called before the call that
 * opens the search. A second Estacao on the same database and folder models two workstations
 * competing for one reference.
 */
#include "processes/core/Processos.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "processes/ui/TfrmAberturaProcesso.h"
#include "processes/ui/TfrmExcluirProcesso.h"
#include "app/ui/TfrmPesquisa.h"
#include "testing/Janelas.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vestra;

namespace {

// Picks the row holding `filtro` in the search window when it shows.
void escolherNaPesquisa(const QString &filtro)
{
    // The callback is only registered here and runs when the search window appears, so this must
    // be called before the code that opens the search. It types the filter, then presses Return on
    // the grid to accept the row it shows.
    fixtures::quandoAparecer<TfrmPesquisa>([filtro](TfrmPesquisa *t) {
        QTest::keyClicks(t->findChild<QLineEdit *>(QStringLiteral("edtFiltro")), filtro);
        QTest::keyClick(t->findChild<QTableView *>(QStringLiteral("dbgPesquisa")), Qt::Key_Return);
    });
}

// One workstation: its own data module and prompts on a shared database.
struct Estacao {
    // These two are declared before dm and shell, so they are constructed before, and destroyed
    // after, the objects they are handed to.
    fixtures::ScriptedPrompts prompts;
    // A fixed clock in 2026, so %ANO% yields 26 and a saved process gets this day as its DATA.
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;
    Estacao(const db::ConnectionParams &params, const QString &pasta)
    {
        // The data module opens its initial views before the shell receives it through definirDM.
        // The shell is given the shared folder, where the log read by the fixture's log() is
        // written.
        dm = std::make_unique<TDM>(params, relogio);
        dm->abrirVisoesIniciais();
        shell = std::make_unique<Shell>(prompts, relogio, pasta, QString());
        shell->definirDM(dm.get());
    }
};

class Processos : public ::testing::Test {
protected:
    // One temporary database for every station of a test; each station opens its own connection
    // from these parameters.
    fixtures::TempDatabase base;
    // This folder is handed to each station's shell, and log() reads the log file from it.
    QTemporaryDir pasta;
    std::unique_ptr<Estacao> a;

    void SetUp() override
    {
        // Seeding goes through a separate connection before station A exists, so A's data module
        // opens its initial views with this configuration and client already present. With
        // sequence '0041' and mask 'EXP%SEQ%/%ANO%', the first proposal under the fixed clock is
        // EXP0042/26.
        db::Connection c;
        c.open(base.params());
        c.executeDirect(QStringLiteral("insert into CONFIGURACOES (NR_SERIE, PROCESSO_MASCARA, PROCESSO_SEQUENCIA) "
                                       "values (1, 'EXP%SEQ%/%ANO%', '0041')"));
        c.executeDirect(QStringLiteral("insert into CLIENTES (CODIGO, NOME_RES, NOME) values (7, 'ACME', 'Acme Exportadora')"));
        a = std::make_unique<Estacao>(base.params(), pasta.path());
    }
    // Returns a single value from a query on station A's connection; used to check what actually
    // reached the database.
    QVariant banco(const QString &sql, const QVariantList &p = {}) { return a->dm->conexao().queryValue(sql, p); }
    template <class T>
    static T *filho(QWidget *w, const char *nome)
    {
        // Looks the child up by object name. A missing child is recorded as a non-fatal failure
        // that carries the name, and null is returned.
        T *f = w->findChild<T *>(QString::fromLatin1(nome));
        EXPECT_TRUE(f) << nome;
        return f;
    }
    QString log()
    {
        QFile f(pasta.filePath(kArquivoLog));
        // A missing log file reads as an empty string, so the contains() checks fail instead of
        // throwing.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

} // namespace

TEST(ReferenciaAutomatica, SequenceAndMask)
{
    // The cases cover an increment that keeps four digits, empty and non-numeric sequences
    // restarting at '0001', and '9999' having no successor.
    const struct {
        const char *sequencia;
        const char *proxima; // "" = exhausted
    } casos[] = {{"0041", "0042"}, {"", "0001"}, {"9998", "9999"}, {"9999", ""}, {"abc", "0001"}};
    // value_or turns an exhausted (empty) optional into an empty string, which is what the ""
    // entries compare against.
    for (const auto &c : casos)
        EXPECT_EQ(proximaSequencia(QString::fromLatin1(c.sequencia)).value_or(QString()), QString::fromLatin1(c.proxima))
            << c.sequencia;
    // Every %SEQ% is replaced, and %ANO% becomes the last two digits of the year: 2027 gives '27',
    // so the result is '0042-27/0042'.
    EXPECT_EQ(aplicarMascara(QStringLiteral("%SEQ%-%ANO%/%SEQ%"), QStringLiteral("0042"), QDate(2027, 1, 2)),
              QStringLiteral("0042-27/0042"));
}

TEST_F(Processos, AutomaticReferenceIsProposedAndTheCounterAdvancesOnSave)
{
    TfrmAberturaProcesso janela(*a->shell, *a->dm);
    janela.show();
    auto *referencia = filho<QLineEdit>(&janela, "dbReferencia");
    // Nothing to type before "Incluir", and the field looks it.
    const auto pareceSomenteLeitura = [](QLineEdit *e) {
        // A field counts as looking read-only when its base colour equals the window colour, that
        // is, when it is painted like the background.
        return e->palette().color(QPalette::Base) == e->palette().color(QPalette::Window);
    };
    EXPECT_TRUE(referencia->isReadOnly());
    EXPECT_TRUE(pareceSomenteLeitura(referencia));
    // Incluir proposes the next reference: sequence '0041' advances to '0042', and the mask with
    // the clock's year gives EXP0042/26.
    filho<QPushButton>(&janela, "btnIncluir")->click();
    EXPECT_EQ(referencia->text(), QStringLiteral("EXP0042/26"));
    EXPECT_TRUE(referencia->isReadOnly());
    EXPECT_TRUE(pareceSomenteLeitura(referencia)) << "the automatic reference is not typed";
    auto *cliente = filho<QLineEdit>(&janela, "dbClienteCodigo");
    EXPECT_FALSE(cliente->isReadOnly());
    EXPECT_FALSE(pareceSomenteLeitura(cliente));
    // Typing code 7 and Return looks up the client. The description shown is NOME in upper case,
    // not NOME_RES.
    QTest::keyClicks(cliente, QStringLiteral("7"));
    QTest::keyClick(cliente, Qt::Key_Return);
    EXPECT_EQ(filho<QLineEdit>(&janela, "dbCliente_Desc")->text(), QStringLiteral("ACME EXPORTADORA"));
    // Proposing a reference does not consume the counter; it stays at '0041' until the save.
    EXPECT_EQ(banco(QStringLiteral("select PROCESSO_SEQUENCIA from CONFIGURACOES")).toString(), QStringLiteral("0041"));

    // Scripted before the click because the confirmation is shown during the save.
    a->prompts.mensagem(QStringLiteral("Atenção|Processo salvo com sucesso!!"));
    filho<QPushButton>(&janela, "btnSalvar")->click();
    // The save stores the number it proposed, and the row keeps the reference, the client and the
    // clock's date.
    EXPECT_EQ(banco(QStringLiteral("select PROCESSO_SEQUENCIA from CONFIGURACOES")).toString(), QStringLiteral("0042"));
    EXPECT_EQ(banco(QStringLiteral("select REFERENCIA || '|' || CLIENTE || '|' || DATA from PROCESSO")).toString(),
              QStringLiteral("EXP0042/26|7|2026-12-13"));
    EXPECT_EQ(a->dm->cdsProcesso->recordCount(), 0); // emptied again
    // The log records the proposal and the save as separate lines.
    for (const char *r : {"Processo Automatico: Referencia: EXP0042/26", "Processo Automatico: Sequencia: 0042",
                          "Processo salvo: EXP0042/26"})
        EXPECT_TRUE(log().contains(QString::fromLatin1(r))) << r;
}

TEST_F(Processos, MaskWithoutSequenceRefusesTheSecondSaveWithoutConsumingANumber)
{
    banco(QStringLiteral("select 1 from rdb$database"));
    // 'FIXO' has no %SEQ%, so every proposal is the same reference and the second save collides
    // with the first.
    a->dm->conexao().executeDirect(QStringLiteral("update CONFIGURACOES set PROCESSO_MASCARA = 'FIXO'"));
    TfrmAberturaProcesso janela(*a->shell, *a->dm);
    janela.show();
    a->prompts.mensagem(QStringLiteral("Processo salvo com sucesso!!"));
    filho<QPushButton>(&janela, "btnIncluir")->click();
    filho<QPushButton>(&janela, "btnSalvar")->click();
    filho<QPushButton>(&janela, "btnIncluir")->click();
    a->prompts.mensagem(QStringLiteral("Processo já cadastrado no sistema, escolha outra referencia!!"));
    filho<QPushButton>(&janela, "btnSalvar")->click();
    // The refused save leaves the record in insert state and writes nothing. The counter stays at
    // the '0042' taken by the first save, so the failure consumes no number.
    EXPECT_EQ(a->dm->cdsProcesso->state(), db::CachedView::State::Inserting); // kept for correction
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO")).toInt(), 1);
    EXPECT_EQ(banco(QStringLiteral("select PROCESSO_SEQUENCIA from CONFIGURACOES")).toString(), QStringLiteral("0042"));
    EXPECT_TRUE(log().contains(QStringLiteral("Processo já cadastrado no sistema: FIXO")));
    // Cancel discards the pending insert.
    filho<QPushButton>(&janela, "btnCancelar")->click();
    EXPECT_EQ(a->dm->cdsProcesso->state(), db::CachedView::State::Browsing);
}

TEST_F(Processos, TwoWorkstationsInsertingAtOnceGetDifferentReferences)
{
    // Station B has its own data module and prompts but shares A's database and folder.
    Estacao b(base.params(), pasta.path());
    TfrmAberturaProcesso ja(*a->shell, *a->dm);
    TfrmAberturaProcesso jb(*b.shell, *b.dm);
    ja.show();
    jb.show();
    // Both stations insert before either saves, so both propose EXP0042/26.
    filho<QPushButton>(&ja, "btnIncluir")->click();
    filho<QPushButton>(&jb, "btnIncluir")->click();
    EXPECT_EQ(filho<QLineEdit>(&jb, "dbReferencia")->text(), QStringLiteral("EXP0042/26"));

    a->prompts.mensagem(QStringLiteral("Processo salvo com sucesso!!"));
    filho<QPushButton>(&ja, "btnSalvar")->click();
    // B's save finds its reference taken, moves to the next number and shows the new reference,
    // but stores nothing yet; the count stays at 1.
    b.prompts.mensagem(QStringLiteral("Nova referência: EXP0043/26"));
    filho<QPushButton>(&jb, "btnSalvar")->click();
    EXPECT_EQ(filho<QLineEdit>(&jb, "dbReferencia")->text(), QStringLiteral("EXP0043/26"));
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO")).toInt(), 1);
    b.prompts.mensagem(QStringLiteral("Processo salvo com sucesso!!"));
    // The second save on B stores EXP0043/26. The counter ends at '0043', one step per stored
    // process.
    filho<QPushButton>(&jb, "btnSalvar")->click();
    EXPECT_EQ(banco(QStringLiteral("select list(REFERENCIA, ',') from (select REFERENCIA from PROCESSO order by 1)"))
                  .toString(),
              QStringLiteral("EXP0042/26,EXP0043/26"));
    EXPECT_EQ(banco(QStringLiteral("select PROCESSO_SEQUENCIA from CONFIGURACOES")).toString(), QStringLiteral("0043"));
}

TEST_F(Processos, DuplicationCopiesTheHeaderOnlyAndRefusesATakenReference)
{
    db::Connection &c = a->dm->conexao();
    c.executeDirect(QStringLiteral("insert into DESPACHANTE (CODIGO, NOME) values (3, 'Fulano')"));
    // The source process has a full header, including SDA_EMITIDO, which the copy must not carry.
    c.executeDirect(QStringLiteral(
        "insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE, CLIENTE, CLIENTE_DESC, OPERACAO, VIA_TRANSPORTE, "
        "DATA, ALTERACAO, SINDICATO, DESPACHANTE, SDA_EMITIDO) values (1, 'ORIGEM', 'PO-9', 7, 'ACME', '2', 1, "
        "'2025-05-06', '20250506101010', 1, 3, 'SIM')"));
    // A second process, whose reference the first attempt collides with.
    c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'OUTRO')"));

    escolherNaPesquisa(QStringLiteral("ORIGEM"));
    // The answer 'outro' is lower case yet is refused as OUTRO, so the typed reference is compared
    // regardless of case; the count stays at 2.
    a->prompts.digitar(QStringLiteral("Duplicar"), QStringLiteral("outro"))
        .mensagem(QStringLiteral("Processo já cadastrado no sistema, escolha outra referencia!!"));
    duplicarProcesso(*a->shell, *a->dm);
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO")).toInt(), 2);

    escolherNaPesquisa(QStringLiteral("ORIGEM"));
    // Accepted: the copy is stored as COPIA in upper case, with COD_PROCESSO 3.
    a->prompts.digitar(QStringLiteral("Duplicar"), QStringLiteral("copia"))
        .mensagem(QStringLiteral("Duplicação de RE|Registro duplicado !"));
    duplicarProcesso(*a->shell, *a->dm);
    // Header fields are copied except SDA_EMITIDO, which comes out null and shows as '-'.
    EXPECT_EQ(banco(QStringLiteral("select COD_PROCESSO || '|' || REF_CLIENTE || '|' || CLIENTE || '|' || CLIENTE_DESC "
                                   "|| '|' || OPERACAO || '|' || VIA_TRANSPORTE || '|' || DATA || '|' || SINDICATO || "
                                   "'|' || DESPACHANTE || '|' || coalesce(SDA_EMITIDO, '-') from PROCESSO "
                                   "where REFERENCIA = 'COPIA'"))
                  .toString(),
              QStringLiteral("3|PO-9|7|ACME|2|1|2025-05-06|1|3|-"));
    // Across both calls only one progress indicator appeared, and it was closed afterwards.
    ASSERT_EQ(a->prompts.progressos().size(), 1u);
    EXPECT_EQ(a->prompts.progressos()[0]->texto, QStringLiteral("Duplicando o processo"));
    EXPECT_TRUE(a->prompts.progressos()[0]->fechado);

    // Nothing chosen, or the same reference: not duplicated.
    escolherNaPesquisa(QStringLiteral("ORIGEM"));
    a->prompts.digitar(QStringLiteral("Duplicar"), QStringLiteral("ORIGEM"))
        .mensagem(QStringLiteral("Registro não duplicado, tente novamente !"));
    duplicarProcesso(*a->shell, *a->dm);
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO")).toInt(), 3);
}

TEST_F(Processos, DeletionRemovesTheProcessAndWhatHangsBelowIt)
{
    db::Connection &c = a->dm->conexao();
    c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')"));
    c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP-2')"));
    // Process 1 gets two DU-E rows; process 2 has none and must survive the deletion.
    for (int d : {1, 2})
        c.executeDirect(QStringLiteral("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, ?)"), {d});

    TfrmExcluirProcesso janela(*a->shell, *a->dm);
    janela.show();
    auto *excluir = filho<QPushButton>(&janela, "spdExcluir");
    // The delete button stays disabled until a reference is typed. Typing EXP-1 enables it, and
    // the label counts its two DU-Es.
    EXPECT_FALSE(excluir->isEnabled());
    QTest::keyClicks(filho<QLineEdit>(&janela, "edtReferencia"), QStringLiteral("EXP-1"));
    EXPECT_TRUE(excluir->isEnabled());
    EXPECT_EQ(filho<QLabel>(&janela, "lblQtdeRE")->text(), QStringLiteral("Há 2 DU-Es cadastradas."));

    // Answering Não leaves both processes in place.
    a->prompts.mensagem(QStringLiteral("Deseja excluir esse \"Processo\", todas DU-E vinculadas a ele serão excluidas?"),
                        BotaoNao);
    excluir->click();
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO")).toInt(), 2);

    // This time the confirmation is answered Sim, and only its opening words are scripted.
    a->prompts.mensagem(QStringLiteral("Deseja excluir esse"), BotaoSim);
    excluir->click();
    // Process 1 and all its DU-E rows are removed. Afterwards the field is cleared and the button
    // is disabled again.
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO")).toInt(), 1);
    EXPECT_EQ(banco(QStringLiteral("select count(*) from PROCESSO_DUE")).toInt(), 0);
    EXPECT_TRUE(filho<QLineEdit>(&janela, "edtReferencia")->text().isEmpty());
    EXPECT_FALSE(excluir->isEnabled());
    EXPECT_TRUE(log().contains(QStringLiteral("Processo: EXP-1 removido com sucesso!")));
}

TEST_F(Processos, TheDatabaseRefusesARepeatedReference)
{
    db::Connection &c = a->dm->conexao();
    c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')"));
    // The uniqueness rule holds in the database itself, apart from the windows' checks. The second
    // insert must throw, and ADD_FAILURE runs only if it does not.
    try {
        c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP-1')"));
        ADD_FAILURE() << "repeated reference accepted";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
    }
}
