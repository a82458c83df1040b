// The DE period report and the RE / DE CSV: the column-list language, the
// lines over a process with and without covers, the period's bounds, the
// stored list (and its editor) shared by two workstations, the files byte
// for byte, and the save dialog's outcomes.

#include "de/core/CsvReDe.h"
#include "de/core/RelatorioPeriodoDe.h"

#include "platform/io/CodePage.h"
#include "schema/Catalogo.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::de;

namespace {

// The period runs from the first to the last day of March 2024, both included, so DEs registered
// on 1 and 31 March fall inside.
const QDate kMarco(2024, 3, 1);
const QDate kFimMarco(2024, 3, 31);
// One item per source letter, P, D, R and F, in that order.
const QString kLista = QStringLiteral("P.REFERENCIA;D.NUMERO_DDE;R.NUM_RE;F.ETD");

// A missing file gives a marker text instead of an empty array, so the checks can tell "no file"
// from an empty file.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(sem arquivo)");
}

// The follow-up source exists only if the catalogue has its table; the statement count and the
// follow-up test depend on this.
bool temFollowUp()
{
    return schema::buscarTabela(QStringLiteral("PROCESSO_FOLLOWUP")) != nullptr;
}

TEST(ListaColunasCsv, ItemsHeadingAndSources)
{
    const struct {
        const char *descricao;
        const char *cabecalho;
        std::vector<FonteCsv> fontes;
    } casos[] = {
        {"P.REFERENCIA;D.NUMERO_DDE;R.NUM_RE;F.ETD", "REFERENCIA;NUMERO_DDE;NUM_RE;ETD",
         {FonteCsv::Processo, FonteCsv::De, FonteCsv::Capa, FonteCsv::FollowUp}},
        // The last line is the list; a trailing line break is no line.
        {"OLD;X\r\nP.REFERENCIA", "REFERENCIA", {FonteCsv::Processo}},
        {"OLD\nP-REFERENCIA;d_numero_dde\r\n", "REFERENCIA;numero_dde", {FonteCsv::Processo, FonteCsv::De}},
        // Any other letter, and blanks around or between items.
        {"X.FOO", "FOO", {FonteCsv::Nenhuma}},
        {" P.REFERENCIA ;; R.NUM_RE;", "REFERENCIA;NUM_RE", {FonteCsv::Processo, FonteCsv::Capa}},
        {"", "", {}},
    };
    for (const auto &c : casos) {
        const QList<ItemCsv> itens = lerListaColunas(QString::fromUtf8(c.descricao));
        EXPECT_EQ(cabecalhoListaColunas(itens), QString::fromUtf8(c.cabecalho)) << c.descricao;
        std::vector<FonteCsv> fontes;
        for (const ItemCsv &i : itens)
            fontes.push_back(i.fonte);
        EXPECT_EQ(fontes, c.fontes) << c.descricao;
    }
}

// Null is an empty field, a date is day/month/year, and decimals use a comma. Quotes are added
// only for ";", a quote or a line break, with inner quotes doubled; "," and "'" are left bare.
TEST(ListaColunasCsv, ValuesAsTextQuotedOnlyWhenTheyWouldSplitTheLine)
{
    const struct {
        QVariant valor;
        const char *texto;
    } casos[] = {
        {QVariant(), ""},
        {QVariant(QDate(2024, 3, 31)), "31/03/2024"},
        {QVariant(1500.25), "1500,25"},
        {QVariant(0.1 + 0.2), "0,3"},
        {QVariant(42), "42"},
        {QVariant(QStringLiteral("A;B")), "\"A;B\""},
        {QVariant(QStringLiteral("CAFÉ \"BOM\"")), "\"CAFÉ \"\"BOM\"\"\""},
        {QVariant(QStringLiteral("LINHA 1\r\nLINHA 2")), "\"LINHA 1\r\nLINHA 2\""},
        {QVariant(QStringLiteral("D'ÁVILA, LTDA.")), "D'ÁVILA, LTDA."},
    };
    for (const auto &c : casos)
        EXPECT_EQ(campoCsv(c.valor), QString::fromUtf8(c.texto)) << c.texto;
}

TEST(ListaColunasCsv, FieldsPerEntryOfTheManySources)
{
    const QStringList colProcesso{QStringLiteral("REFERENCIA")}, colDe{QStringLiteral("NUMERO_DDE")},
        colCapa{QStringLiteral("NUM_RE")}, colFollowUp{QStringLiteral("ETD"), QStringLiteral("SITUACAO")};
    const QVariantList processo{QStringLiteral("EXP0012/24")}, de{QStringLiteral("21012345678")};
    const QList<QVariantList> followUps{{QStringLiteral("15/03/2024"), QVariant()},
                                        {QStringLiteral("20/03/2024"), QStringLiteral("Agdo Embarque; navio")}};
    // Each source pairs its column names with its rows, given as a pointer and a count. Process
    // and DE have one row each; cover and follow-up have none.
    FontesLinhaDe fontes{{&colProcesso, {&processo, 1}}, {&colDe, {&de, 1}}, {&colCapa, {}}, {&colFollowUp, {}}};
    // "f.situacao" finds the column SITUACAO, so names are matched regardless of case.
    const QList<ItemCsv> itens = lerListaColunas(QStringLiteral("P.REFERENCIA;R.NUM_RE;F.ETD;f.situacao;D.NUMERO_DDE"));
    // No cover and no entry: one empty field each.
    EXPECT_EQ(linhaListaColunas(itens, fontes), QStringLiteral("EXP0012/24;;;;21012345678"));
    fontes.followUps.linhas = followUps;
    // With two entries, each follow-up item gives two fields in entry order: ETD gives
    // "15/03/2024;20/03/2024", SITUACAO gives an empty field and then the quoted text. Items keep
    // the list's order.
    EXPECT_EQ(linhaListaColunas(itens, fontes),
              QStringLiteral("EXP0012/24;;15/03/2024;20/03/2024;;\"Agdo Embarque; navio\";21012345678"));
}

TEST(CsvReDe, TheItemsReNumber)
{
    const struct {
        QVariant adicao;
        const char *numero;
    } casos[] = {
        {7, "211234567007"}, {12, "211234567012"}, {1234, "2112345671234"}, {QVariant(), "211234567"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(numeroReItem(QStringLiteral("211234567003"), c.adicao), QString::fromLatin1(c.numero)) << c.numero;
    // An empty RE yields only the padded ADICAO.
    EXPECT_EQ(numeroReItem(QString(), 7), QStringLiteral("007"));
}

class RelatorioPeriodoDeTest : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    // The clock is fixed at 2 April 2024, 09:00, after the period.
    FixedClock relogio{QDateTime(QDate(2024, 4, 2), QTime(9, 0))};
    QTemporaryDir pasta;
    db::Connection conexao;

    void SetUp() override
    {
        conexao.open(base.params());
        // Three processes: 12 with two covers and DEs on the last day, the next day and never; 7
        // with no covers and DEs on the first day and mid-month; 9 whose only DE falls in
        // February.
        for (const char *s : {
                 // The process with two covers, its DE registered on the last day.
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (12, 'EXP0012/24')",
                 "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE, DATA_REGISTRO) "
                 "values (12, 1, '211234567003', '2024-03-05')",
                 "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE) values (12, 2, '211234568001')",
                 "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, NUMERO_DDE, DATA_DDE_REGISTRO) "
                 "values (12, 1, '21012345678', '2024-03-31')",
                 // Outside the period: the day after, and never registered.
                 "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, NUMERO_DDE, DATA_DDE_REGISTRO) "
                 "values (12, 2, '21099999999', '2024-04-01')",
                 "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, NUMERO_DDE) values (12, 3, '21088888888')",
                 // A process without covers, a lower key and two DEs of the
                 // period (the first on the first day), a value holding ";".
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (7, 'EXP0007;24')",
                 "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, NUMERO_DDE, DATA_DDE_REGISTRO) "
                 "values (7, 2, '21000000072', '2024-03-10')",
                 "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, NUMERO_DDE, DATA_DDE_REGISTRO) "
                 "values (7, 1, '21000000071', '2024-03-01')",
                 // Covers of a process whose DE is not in the period.
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (9, 'EXP0009/24')",
                 "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE) values (9, 1, '219999999001')",
                 "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, DATA_DDE_REGISTRO) values (9, 1, '2024-02-29')",
             })
            conexao.executeDirect(QString::fromUtf8(s));
    }

    QStringList linhas(const QString &lista)
    {
        // Lines of March for a list given in the column language.
        return linhasPeriodoDe(conexao, lerListaColunas(lista), kMarco, kFimMarco);
    }
};

TEST_F(RelatorioPeriodoDeTest, OneLinePerDeOfThePeriodWithAFieldPerCover)
{
    const quint64 antes = conexao.executedStatements();
    // Process 7 comes first and its DEs come out 71 then 72, the reverse of their insertion.
    // Process 12 gets one field per cover and an empty field for F.ETD; its DEs outside March and
    // process 9 give no line.
    EXPECT_EQ(linhas(kLista), (QStringList{
                                  "\"EXP0007;24\";21000000071;;",
                                  "\"EXP0007;24\";21000000072;;",
                                  "EXP0012/24;21012345678;211234567003;211234568001;",
                              }));
    // One statement for each table the list names, whatever the number of DEs.
    EXPECT_EQ(conexao.executedStatements() - antes, temFollowUp() ? 4u : 3u);

    // A name the source lacks: an empty field per cover; an unknown letter:
    // one empty field; a column of the DE as its text.
    EXPECT_EQ(linhas(QStringLiteral("P.REFERENCIA;R.NAO_EXISTE;X.FOO;d.data_dde_registro")),
              (QStringList{"\"EXP0007;24\";;;01/03/2024", "\"EXP0007;24\";;;10/03/2024",
                           "EXP0012/24;;;;31/03/2024"}));
    // Only the DEs read when the list names nothing else.
    const quint64 depois = conexao.executedStatements();
    // Only D is named, so only the DE table is queried: one statement.
    EXPECT_EQ(linhas(QStringLiteral("D.NUMERO_DDE")), (QStringList{"21000000071", "21000000072", "21012345678"}));
    EXPECT_EQ(conexao.executedStatements() - depois, 1u);
}

TEST_F(RelatorioPeriodoDeTest, FollowUpEntriesGiveAFieldEach)
{
    // Without the table there is no follow-up source to fill.
    if (!temFollowUp())
        GTEST_SKIP() << "the follow-up table is not in this build's catalogue";
    for (const char *s : {
             "insert into PROCESSO_FOLLOWUP (COD_PROCESSO, COD_FOLLOWUP, ETD, SITUACAO) "
             "values (12, 2, '20/03/2024', 'Agdo Embarque; navio atrasado')",
             "insert into PROCESSO_FOLLOWUP (COD_PROCESSO, COD_FOLLOWUP, ETD) values (12, 1, '15/03/2024')",
         })
        conexao.executeDirect(QString::fromUtf8(s));
    // The 15/03 entry comes before the 20/03 one, the reverse of insertion; the first entry's null
    // SITUACAO gives an empty field before the quoted one.
    EXPECT_EQ(linhas(QStringLiteral("P.REFERENCIA;F.ETD;F.SITUACAO")),
              (QStringList{"\"EXP0007;24\";;", "\"EXP0007;24\";;",
                           "EXP0012/24;15/03/2024;20/03/2024;;\"Agdo Embarque; navio atrasado\""}));
}

TEST_F(RelatorioPeriodoDeTest, TheFileOfThePeriod)
{
    // No list stored: the warning and nothing else.
    prompts.mensagem(QStringLiteral("Nenhuma configuração para esse relatório. Entre em contato com o suporte técnico!"));
    EXPECT_EQ(gerarRelatorioPeriodoDe(conexao, prompts, relogio, kMarco, kFimMarco, pasta.path()),
              ResultadoPeriodoDe::SemModelo);
    EXPECT_EQ(prompts.vistos().last(),
              QStringLiteral("Atenção!|Nenhuma configuração para esse relatório. Entre em contato com o suporte técnico!"));

    // Only the last line, "P.REFERENCIA;D.NUMERO_DDE", is used, as the file's header shows.
    gravarModeloCsv(conexao, kModeloPeriodoDe, QStringLiteral("OLD\r\nP.REFERENCIA;D.NUMERO_DDE"));
    // A name in capitals gets ".csv" as well.
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), pasta.filePath(QStringLiteral("DE.CSV")));
    QString caminho;
    ASSERT_EQ(gerarRelatorioPeriodoDe(conexao, prompts, relogio, kMarco, kFimMarco, pasta.path(), &caminho),
              ResultadoPeriodoDe::Gravado);
    // The suffix check is case-sensitive: "DE.CSV" becomes "DE.CSV.csv".
    EXPECT_EQ(caminho, pasta.filePath(QStringLiteral("DE.CSV.csv")));
    // Lines end in CRLF, with no trailing ";" on this report.
    EXPECT_EQ(lerArquivo(caminho), QByteArray("REFERENCIA;NUMERO_DDE\r\n"
                                              "\"EXP0007;24\";21000000071\r\n"
                                              "\"EXP0007;24\";21000000072\r\n"
                                              "EXP0012/24;21012345678\r\n"));

    // The dialog closed: no file.
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), QString());
    // An empty path from the dialog counts as cancelling.
    EXPECT_EQ(gerarRelatorioPeriodoDe(conexao, prompts, relogio, kMarco, kFimMarco, pasta.path()),
              ResultadoPeriodoDe::Cancelado);
    // The folder still holds only the earlier file.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("DE.CSV.csv")});

    // An unwritable place: the reason, no file.
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), pasta.filePath(QStringLiteral("nao/existe/de.csv")));
    // A folder that does not exist makes the call throw instead of returning a result.
    EXPECT_THROW(gerarRelatorioPeriodoDe(conexao, prompts, relogio, kMarco, kFimMarco, pasta.path()),
                 std::runtime_error);
}

TEST_F(RelatorioPeriodoDeTest, NoProcessNoFile)
{
    conexao.executeDirect(QStringLiteral("delete from PROCESSO"));
    gravarModeloCsv(conexao, kModeloPeriodoDe, kLista);
    // With no process left the result is SemProcesso.
    EXPECT_EQ(gerarRelatorioPeriodoDe(conexao, prompts, relogio, kMarco, kFimMarco, pasta.path()),
              ResultadoPeriodoDe::SemProcesso);
}

TEST_F(RelatorioPeriodoDeTest, TheListEditorAsksThenStores)
{
    const QString pergunta = QStringLiteral("Deseja mudar a configuração?");
    // Answering No leaves the editor at once with false.
    prompts.mensagem(pergunta, BotaoNao);
    EXPECT_FALSE(editarModeloPeriodoDe(conexao, prompts));
    // Yes, then cancelling the input: false, and nothing is stored, as the next line checks.
    prompts.mensagem(pergunta, BotaoSim).cancelarEntrada(QStringLiteral("Modelo"));
    EXPECT_FALSE(editarModeloPeriodoDe(conexao, prompts));
    EXPECT_FALSE(lerModeloCsv(conexao, kModeloPeriodoDe));

    prompts.mensagem(pergunta, BotaoSim).digitar(QStringLiteral("Modelo"), kLista);
    EXPECT_TRUE(editarModeloPeriodoDe(conexao, prompts));
    prompts.mensagem(pergunta, BotaoSim).digitar(QStringLiteral("Modelo"), QStringLiteral("D.NUMERO_DDE"));
    EXPECT_TRUE(editarModeloPeriodoDe(conexao, prompts));
    // The stored list was proposed; one row, changed in place.
    EXPECT_EQ(prompts.propostos(), (QStringList{QString(), QString(), kLista}));
    // Two saves leave one R_CSV row, code 1, holding the latest list.
    EXPECT_EQ(conexao.queryValue(QStringLiteral("select list(CODIGO || ':' || MODELO || ':' || DESCRICAO) from R_CSV"))
                  .toString(),
              QStringLiteral("1:PERIODO_DE_CSV:D.NUMERO_DDE"));
}

// Two workstations on one database: a list stored on one is used and
// changed by the other at once; a list of another report keeps its row.
void listaCompartilhada(const db::ConnectionParams &params)
{
    // Two separate connections to one database, standing for two workstations.
    db::Connection a, b;
    a.open(params);
    b.open(params);
    gravarModeloCsv(a, QStringLiteral("OUTRO"), QStringLiteral("P.X"));
    // A list of another report does not answer for this one.
    EXPECT_FALSE(lerModeloCsv(b, kModeloPeriodoDe));
    gravarModeloCsv(a, kModeloPeriodoDe, kLista);
    // What one connection stores, the other reads at once.
    EXPECT_EQ(lerModeloCsv(b, kModeloPeriodoDe), kLista);
    gravarModeloCsv(b, kModeloPeriodoDe, QStringLiteral("P.REFERENCIA"));
    EXPECT_EQ(lerModeloCsv(a, kModeloPeriodoDe), QStringLiteral("P.REFERENCIA"));
    EXPECT_EQ(lerModeloCsv(a, QStringLiteral("OUTRO")), QStringLiteral("P.X"));
    // "OUTRO" took code 1 and the period list code 2; the second save changed row 2 in place, so
    // the codes stay "1,2".
    EXPECT_EQ(a.queryValue(QStringLiteral("select list(CODIGO) from (select CODIGO from R_CSV order by CODIGO)"))
                  .toString(),
              QStringLiteral("1,2"));
}

TEST(ModeloCsvEstacoes, TwoConnectionsEmbedded)
{
    fixtures::TempDatabase base;
    listaCompartilhada(base.params());
}

TEST(ModeloCsvEstacoes, TwoConnectionsOnTheServer)
{
    auto banco = fixtures::ServerDatabase::create();
    // Skipped when no server is available.
    if (!banco)
        GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
    listaCompartilhada(banco->params());
}

class CsvReDeTest : public RelatorioPeriodoDeTest {
protected:
    void SetUp() override
    {
        RelatorioPeriodoDeTest::SetUp();
        // Cover 1 gets three items inserted out of COD_ITEM order, one without ADICAO; cover 2
        // gets one item.
        for (const char *s : {
                 "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, REFERENCIA, ADICAO) "
                 "values (12, 1, 2, 'PROD-B', 12)",
                 "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, REFERENCIA, ADICAO) "
                 "values (12, 1, 1, 'PROD-A', 7)",
                 "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, REFERENCIA) "
                 "values (12, 1, 3, 'PROD-C')",
                 // Items of the second cover are not listed.
                 "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, REFERENCIA, ADICAO) "
                 "values (12, 2, 1, 'PROD-Z', 1)",
             })
            conexao.executeDirect(QString::fromUtf8(s));
    }
    Pesquisador escolher(const QString &referencia)
    {
        // Records each search request as source|columns|search-column count|result column and
        // answers with the given reference; an empty reference stands for no choice.
        return [referencia, this](const PedidoPesquisa &p) {
            pedidos << p.de + QLatin1Char('|') + p.colunas + QLatin1Char('|') + QString::number(p.colunasPesquisa)
                           + QLatin1Char('|') + p.resultado;
            return referencia;
        };
    }
    QStringList pedidos;
};

TEST_F(CsvReDeTest, TheLinesOfTheFirstCoverWithTheFirstDe)
{
    const QString destino = pasta.filePath(QStringLiteral("rede"));
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), destino).mensagem(QStringLiteral("Arquivo salvo com sucesso!"));
    // A name without ".csv" gets it; the call returns the full path it wrote.
    EXPECT_EQ(gerarCsvReDe(conexao, prompts, escolher(QStringLiteral("EXP0012/24")), pasta.path()),
              destino + QStringLiteral(".csv"));
    // One search, over processes with the newest first.
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("processo order by cod_processo desc|referencia, ref_cliente, "
                                                  "cod_processo|2|referencia")});
    EXPECT_EQ(prompts.vistos().last(), QStringLiteral("Salvando arquivo|Arquivo salvo com sucesso!"));
    // Items by COD_ITEM (PROD-A first though inserted second), each RE from numeroReItem and cover
    // 1's date. The DE is COD_DDE 1 with its date, AVERB DE stays empty, and every line ends in
    // ";".
    EXPECT_EQ(lerArquivo(destino + QStringLiteral(".csv")),
              QByteArray("REFERENCIA;COD. PRODUTO;NR RE;DATA RE;NR DE;AVERB DE;DATA DE;\r\n"
                         "EXP0012/24;PROD-A;211234567007;05/03/2024;21012345678;;31/03/2024;\r\n"
                         "EXP0012/24;PROD-B;211234567012;05/03/2024;21012345678;;31/03/2024;\r\n"
                         "EXP0012/24;PROD-C;211234567;05/03/2024;21012345678;;31/03/2024;\r\n"));
}

TEST_F(CsvReDeTest, TextInTheSystemCodePageAndEmptyFiles)
{
    // Gives item 1 a reference with non-ASCII letters.
    conexao.executeDirect(QStringLiteral("update PROCESSO_CAPA_ITEM set REFERENCIA = 'ÇÃO' where COD_ITEM = 1"));
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), pasta.filePath(QStringLiteral("a.csv")))
        .mensagem(QStringLiteral("Arquivo salvo com sucesso!"));
    gerarCsvReDe(conexao, prompts, escolher(QStringLiteral("EXP0012/24")), pasta.path());
    // The expected bytes are those of the text in the system code page, not UTF-8.
    EXPECT_TRUE(lerArquivo(pasta.filePath(QStringLiteral("a.csv"))).contains("\r\nEXP0012/24;\xC7\xC3O;"));

    // No process chosen, or one without items: an empty file all the same.
    for (const QString &ref : {QString(), QStringLiteral("EXP0007;24")}) {
        // Names are told apart by the reference's length: "vazio0.csv" for the empty one,
        // "vazio10.csv" for "EXP0007;24".
        const QString nome = pasta.filePath(QStringLiteral("vazio%1.csv").arg(ref.size()));
        prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), nome).mensagem(QStringLiteral("Arquivo salvo com sucesso!"));
        // No process chosen, or process 7 with no covers: the file is still written, empty with no
        // header, and its path returned.
        EXPECT_EQ(gerarCsvReDe(conexao, prompts, escolher(ref), pasta.path()), nome);
        EXPECT_EQ(lerArquivo(nome), QByteArray());
    }

    // The dialog closed: no file and no success; a failed write: no success.
    const qsizetype vistos = prompts.vistos().size();
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), QString());
    // Cancelling the dialog gives no path.
    EXPECT_FALSE(gerarCsvReDe(conexao, prompts, escolher(QStringLiteral("EXP0012/24")), pasta.path()));
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), pasta.filePath(QStringLiteral("nao/existe/b")));
    // A folder that does not exist makes the call throw.
    EXPECT_THROW(gerarCsvReDe(conexao, prompts, escolher(QStringLiteral("EXP0012/24")), pasta.path()),
                 std::runtime_error);
    // Neither the cancelled nor the failed run showed the success message.
    for (qsizetype i = vistos; i < prompts.vistos().size(); ++i)
        EXPECT_FALSE(prompts.vistos()[i].contains(QStringLiteral("sucesso"))) << prompts.vistos()[i].toStdString();
}

} // namespace
