// The cash-advance rules without the window: the value in reais of a line
// and the total (after saves, changes and deletes), entries that are not
// numbers, the import from the DU-E, control numbers that never repeat, the
// delete question, standard texts kept when the process is left, and two workstations adding cash
// advances to one process.

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "processes/core/ControladorNumerario.h"
#include "processes/core/VisoesProcessos.h"
#include "testing/QtPrint.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

#include <deque>

using namespace vestra;
using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;
using Entrada = ControladorNumerario::EntradaDespesa;

namespace {

// Checks the cash-advance controller and the valorReal helper against a temporary database seeded
// from these rows: process EXP0007/24 for client 5, expense 1 described as Frete, and standard
// text 3. Estacao bundles a data module, scripted prompts, a queue of search answers and a
// controller. One station serves the fixture, and two share one database in duasEstacoes. The
// fixture loads the process by expanding "7" in SetUp. Tests then call inserir or novo,
// salvarDespesa, alterarDespesa, excluir and descarregar, and read results back through the
// station's connection.
const char *const kProcesso[] = {
    "update or insert into CONFIGURACOES (NR_SERIE, PROCESSO_MASCARA) values (1, 'EXP%SEQ%/%ANO%') "
    "matching (NR_SERIE)",
    "insert into CLIENTES (CODIGO, NOME, CONTATO) values (5, 'Metalúrgica XYZ Ltda', 'Ana')",
    "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (1, 'EXP0007/24', 5)",
    "insert into DESPESA (CODIGO, DESCRICAO) values (1, 'Frete')",
    "insert into TB_TEXTO (COD_TEXTO, REFERENCIA, DESCRICAO_RESUMIDA, DESCRICAO) values (3, 'T', 'curto', ' e mais')",
};

// One workstation: its data module, prompts and controller.
struct Estacao {
    fixtures::ScriptedPrompts prompts;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    std::deque<QString> escolhas; // the search answers, in order
    std::unique_ptr<ControladorNumerario> c;

    explicit Estacao(const db::ConnectionParams &params)
    {
        dm = std::make_unique<TDM>(params, clock);
        dm->abrirVisoesIniciais();
        // Hands out the queued answers front first, and an empty string once the queue is empty.
        // The lambda captures this, so the station is not to be moved after construction.
        c = std::make_unique<ControladorNumerario>(*dm, prompts, [this](const PedidoPesquisa &) {
            if (escolhas.empty())
                return QString();
            const QString r = escolhas.front();
            escolhas.pop_front();
            return r;
        });
    }
    // The controller goes before the data module it was built on.
    ~Estacao() { c.reset(); }
    QVariant banco(const QString &sql) { return dm->conexao().queryValue(sql); }
    // A new cash advance, the import declined, saved.
    void novo()
    {
        // Queued first, since inserir asks whether to import the process data; BotaoNao declines.
        prompts.mensagem(u"Deseja importar dados do processo?"_s, BotaoNao);
        c->inserir();
        c->salvar();
    }
};

// Seeds the kProcesso rows on a short-lived connection before any station opens.
void criar(const db::ConnectionParams &params)
{
    db::Connection con;
    con.open(params);
    for (const char *s : kProcesso)
        con.executeDirect(QString::fromUtf8(s));
    con.close();
}

class NumerarioTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    std::unique_ptr<Estacao> a;

    void SetUp() override
    {
        criar(temp.params());
        a = std::make_unique<Estacao>(temp.params());
        // Each test starts with the process loaded.
        ASSERT_TRUE(a->c->carregar(a->c->expandirReferencia(u"7"_s)));
    }
    ControladorNumerario &c() { return *a->c; }
    QVariant banco(const char *sql) { return a->banco(QString::fromUtf8(sql)); }
};

} // namespace

TEST(ValorReal, RateTimesAmountRoundedOrNull)
{
    // 525.0 = 5.25 × 100, and 5.3333 × 3 = 15.9999 rounds to 16.0.
    EXPECT_EQ(valorReal(5.25, 100.0), QVariant(525.0));
    EXPECT_EQ(valorReal(5.3333, 3.0), QVariant(16.0));
    EXPECT_EQ(valorReal(1.005, 1.0), QVariant(1.01)); // half away from zero on the decimal text
    // A missing rate or amount gives null rather than zero.
    EXPECT_TRUE(valorReal(QVariant(), 50.0).isNull());
    EXPECT_TRUE(valorReal(2.0, QVariant()).isNull());
}

TEST_F(NumerarioTest, LinesStoreTheirValueInReaisAndTheTotalFollowsEveryChange)
{
    a->novo();
    // Entries are text. The first names expense 1, the fifth is the rate with a decimal comma and
    // the sixth the amount.
    ASSERT_TRUE(c().salvarDespesa({u"1"_s, {}, u"porto"_s, u"220"_s, u"5,25"_s, u"100"_s}));
    ASSERT_TRUE(c().salvarDespesa({{}, {}, {}, {}, u"5,3333"_s, u"3"_s}));
    // Without a rate, this line's value in reais is null.
    ASSERT_TRUE(c().salvarDespesa({{}, {}, {}, {}, {}, u"50"_s}));
    EXPECT_EQ(banco("select list(coalesce(cast(VALOR_REAL as varchar(20)), 'nulo'), '|') from "
                    "(select VALOR_REAL from PROCESSO_NUMERARIO_DESPESA order by COD_DESPESA)")
                  .toString(),
              u"525.0000000000000|16.00000000000000|nulo"_s);
    // The total sums the non-null values: 525 + 16 = 541.
    EXPECT_DOUBLE_EQ(banco("select VALOR_TOTAL from PROCESSO_NUMERARIO").toDouble(), 541.0);
    EXPECT_EQ(c().despesas().text(u"DESPESA_DESC"_s), QString()); // the last line names no kind
    // Moving to the first line shows its kind's description from DESPESA.
    c().despesas().first();
    EXPECT_EQ(c().despesas().text(u"DESPESA_DESC"_s), u"Frete"_s);

    // Deleting a line takes it out of the total at once.
    c().excluirDespesa();
    // Deleting the current first line (525) leaves 16.
    EXPECT_DOUBLE_EQ(banco("select VALOR_TOTAL from PROCESSO_NUMERARIO").toDouble(), 16.0);

    // A changed line with its rate emptied has no value in reais any more.
    c().despesas().first();
    // The first line is now the 5,3333 × 3 one. alterarDespesa hands its fields back as entry text
    // for editing.
    const auto e = c().alterarDespesa();
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, (Entrada{{}, {}, {}, {}, u"5,3333"_s, u"3"_s}));
    // Saving with the rate emptied updates that line instead of adding one. Its value becomes null
    // and the total drops to 0.
    ASSERT_TRUE(c().salvarDespesa({{}, {}, {}, {}, {}, u"3"_s}));
    EXPECT_EQ(banco("select count(*) from PROCESSO_NUMERARIO_DESPESA").toInt(), 2);
    EXPECT_EQ(banco("select count(*) from PROCESSO_NUMERARIO_DESPESA where VALOR_REAL is null").toInt(), 2);
    EXPECT_DOUBLE_EQ(banco("select VALOR_TOTAL from PROCESSO_NUMERARIO").toDouble(), 0.0);
}

TEST_F(NumerarioTest, AnEntryThatIsNoNumberMakesNothing)
{
    a->novo();
    // Four entries the controller refuses. Each leaves the line view empty and browsing.
    for (const Entrada &e : {Entrada{{}, {}, {}, {}, u"abc"_s, u"100"_s}, Entrada{{}, {}, {}, {}, u"1"_s, u"1x"_s},
                             Entrada{u"x"_s, {}, {}, {}, u"1"_s, u"1"_s}, Entrada{{}, {}, {}, u"7,5"_s, {}, {}}}) {
        // A message is queued for each refusal.
        a->prompts.mensagem(u"não"_s);
        EXPECT_FALSE(c().salvarDespesa(e)) << e.taxa.toStdString();
        EXPECT_EQ(c().despesas().recordCount(), 0);
        EXPECT_EQ(c().despesas().state(), State::Browsing);
    }
    // Prompt 0 is the import question from novo, so prompt 1 is the first refusal, which quotes
    // the bad rate.
    ASSERT_GE(a->prompts.vistos().size(), 2);
    EXPECT_TRUE(a->prompts.vistos().at(1).contains(u"abc"_s)) << a->prompts.vistos().at(1).toStdString();
    EXPECT_EQ(banco("select count(*) from PROCESSO_NUMERARIO_DESPESA").toInt(), 0);
}

TEST_F(NumerarioTest, ImportTakesClientAndDueValues)
{
    const struct {
        const char *due; // TOTAL_CV, TOTAL_FRETE, TOTAL_SEGURO
        bool fobNulo;
        double fob;
    } casos[] = {{"10000, 800, 50", false, 9150}, {"0, 800, 50", true, 0}};
    // With TOTAL_CV 10000, freight 800 and insurance 50, FOB is 10000 − 800 − 50 = 9150. With
    // TOTAL_CV 0, FOB is left null.
    for (const auto &k : casos) {
        // Each case replaces the DU-E row.
        a->dm->conexao().executeDirect(u"delete from PROCESSO_DUE"_s);
        a->dm->conexao().executeDirect(
            u"insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, TOTAL_CV, TOTAL_FRETE, TOTAL_SEGURO) values (1, 1, %1)"_s
                .arg(QString::fromLatin1(k.due)));
        // BotaoSim accepts the import, so the new advance takes the client, its contact, the fixed
        // clock's date and the DU-E values.
        a->prompts.mensagem(u"Atenção|Deseja importar dados do processo?"_s, BotaoSim);
        c().inserir();
        CachedView &n = c().numerario();
        EXPECT_EQ(n.value(u"CLIENTE"_s).toInt(), 5) << k.due;
        EXPECT_EQ(n.text(u"CLIENTE_CONTATO"_s), u"Ana"_s);
        EXPECT_EQ(n.value(u"DATA_EMISSAO"_s).toDate(), QDate(2024, 3, 5));
        EXPECT_DOUBLE_EQ(n.value(u"FRETE"_s).toDouble(), 800);
        EXPECT_EQ(n.isNull(u"FOB"_s), k.fobNulo) << k.due;
        if (!k.fobNulo)
            EXPECT_DOUBLE_EQ(n.value(u"FOB"_s).toDouble(), k.fob);
        c().salvar();
    }
    // Both imported advances were saved, and only the second has no FOB.
    EXPECT_EQ(banco("select count(*) from PROCESSO_NUMERARIO where FOB is null").toInt(), 1);
}

TEST_F(NumerarioTest, ControlNumbersNeverRepeatAndDeletingAsksWithTheControl)
{
    for (int i = 0; i < 3; ++i)
        a->novo();
    // Controls 1 to 3 exist. The second gets a line, so deleting it shows whether the line goes
    // too.
    ASSERT_TRUE(c().numerario().locate(u"CONTROLE"_s, u"2"_s));
    ASSERT_TRUE(c().salvarDespesa({{}, {}, {}, {}, u"1"_s, u"10"_s}));

    // The question names the control, and declining keeps all three advances.
    a->prompts.mensagem(u"Deseja excluir o numerário, controle ( 2 ) ?"_s, BotaoNao);
    EXPECT_FALSE(c().excluir());
    EXPECT_EQ(banco("select count(*) from PROCESSO_NUMERARIO").toInt(), 3);
    a->prompts.mensagem(u"Atenção|Deseja excluir o numerário, controle ( 2 ) ?"_s, BotaoSim);
    EXPECT_TRUE(c().excluir());
    EXPECT_EQ(banco("select list(CONTROLE, ',') from (select CONTROLE from PROCESSO_NUMERARIO order by "
                    "COD_NUMERARIO)")
                  .toString(),
              u"1,3"_s);
    // The deleted advance's line went with it.
    EXPECT_EQ(banco("select count(*) from PROCESSO_NUMERARIO_DESPESA").toInt(), 0);

    a->prompts.mensagem(u"Deseja importar"_s, BotaoNao);
    c().inserir();
    // With 1 and 3 left, the next control is 4, not the freed 2.
    EXPECT_EQ(c().numerario().text(u"CONTROLE"_s), u"4"_s);
}

TEST_F(NumerarioTest, StandardTextsReplaceOrAppend)
{
    a->novo();
    a->escolhas = {u"3"_s, u"3"_s, u"3"_s};
    EXPECT_FALSE(c().buscarTexto(ControladorNumerario::Texto::Observacao)); // not in edit
    // Refilled so the calls below start from the same three answers, whatever the refused call
    // took.
    a->escolhas = {u"3"_s, u"3"_s, u"3"_s};
    c().editar();
    ASSERT_TRUE(c().buscarTexto(ControladorNumerario::Texto::Observacao));
    // Into the empty observation, text 3's description " e mais" goes as it is.
    EXPECT_EQ(c().numerario().text(u"OBSERVACAO"_s), u" e mais"_s);
    a->prompts.mensagem(u"Deseja apagar o texto anterior?"_s, BotaoNao);
    // With text already present the controller asks. BotaoNao appends, and BotaoSim below
    // replaces.
    ASSERT_TRUE(c().buscarTexto(ControladorNumerario::Texto::Observacao));
    EXPECT_EQ(c().numerario().text(u"OBSERVACAO"_s), u" e mais e mais"_s);
    a->prompts.mensagem(u"Deseja apagar o texto anterior?"_s, BotaoSim);
    ASSERT_TRUE(c().buscarTexto(ControladorNumerario::Texto::Observacao));
    EXPECT_EQ(c().numerario().text(u"OBSERVACAO"_s), u" e mais"_s);
    // Leaving the process never drops the typing.
    ASSERT_TRUE(c().descarregar());
    EXPECT_EQ(banco("select OBSERVACAO from PROCESSO_NUMERARIO").toString(), u" e mais"_s);
}

// Two workstations with the same process open each add a cash advance: both
// are stored, with different keys and control numbers. A line changed on one
// after the other deleted it is refused and kept.
static void duasEstacoes(const db::ConnectionParams &params)
{
    // Both stations work on one database, seeded once.
    criar(params);
    Estacao a(params), b(params);
    ASSERT_TRUE(a.c->carregar(u"EXP0007/24"_s));
    ASSERT_TRUE(b.c->carregar(u"EXP0007/24"_s));
    // Each station adds an advance from its own view, and the controls come out as 1 and 2 in key
    // order.
    a.novo();
    b.novo();
    // B's line of 2 × 10 makes its advance total 20.
    ASSERT_TRUE(b.c->salvarDespesa({{}, {}, {}, {}, u"2"_s, u"10"_s}));
    EXPECT_EQ(a.banco(u"select list(CONTROLE, ',') from (select CONTROLE from PROCESSO_NUMERARIO order by "
                      "COD_NUMERARIO)"_s)
                  .toString(),
              u"1,2"_s);
    EXPECT_DOUBLE_EQ(a.banco(u"select VALOR_TOTAL from PROCESSO_NUMERARIO where COD_NUMERARIO = 2"_s).toDouble(), 20);

    // A deletes B's line; B's change of it is refused and stays for
    // correction, the total showing what B's lines hold.
    ASSERT_TRUE(a.c->carregar(u"EXP0007/24"_s));
    ASSERT_TRUE(a.c->numerario().locate(u"COD_NUMERARIO"_s, 2));
    a.c->excluirDespesa();
    ASSERT_TRUE(b.c->alterarDespesa());
    // B's save of the line A deleted fails on write-back with db::WriteBackError.
    EXPECT_THROW(b.c->salvarDespesa({{}, {}, {}, {}, u"3"_s, u"10"_s}), db::WriteBackError);
    EXPECT_EQ(b.c->despesas().recordCount(), 1);
    // The refused change stays in B's view: 3 × 10 = 30, as both the line's value and the advance
    // total.
    EXPECT_DOUBLE_EQ(b.c->despesas().value(u"VALOR_REAL"_s).toDouble(), 30);
    EXPECT_DOUBLE_EQ(b.c->numerario().value(u"VALOR_TOTAL"_s).toDouble(), 30);
    EXPECT_EQ(a.banco(u"select count(*) from PROCESSO_NUMERARIO_DESPESA"_s).toInt(), 0);
}

TEST(NumerarioEstacoes, TwoWorkstationsEmbedded)
{
    fixtures::TempDatabase temp;
    duasEstacoes(temp.params());
}

TEST(NumerarioEstacoes, TwoWorkstationsThroughTheServer)
{
    auto banco = fixtures::ServerDatabase::create();
    // Skipped when no server is configured; the scenario then runs only on the embedded database.
    if (!banco)
        GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
    duasEstacoes(banco->params());
}
