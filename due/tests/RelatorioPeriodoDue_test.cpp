/*
 * Tests the period report of DU-Es over a temporary database. lerDuesPeriodo selects DU-Es by a
 * FiltroPeriodoDue (dates, registered or not, exporter or process, order) and, when asked, loads
 * their items; linhaResumo and linhasDetalhadas turn each DU-E into quoted, semicolon-separated
 * lines, and montarLinhas builds them under a progress that can be cancelled. valorCsv,
 * nomeArquivoPeriodo, comExtensaoCsv and gravarCsv format values, name files and write them. The
 * fixture seeds one process with one registered DU-E of three items; outraDue adds further DU-Es
 * without items, and marco builds the March 2021 filter most tests start from.
 */
#include "due/core/RelatorioPeriodoDue.h"

#include "platform/io/Csv.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;

namespace {

// The access key written into every item; the detailed line shows it between apostrophes.
const QString kChave = QStringLiteral("35210311222333000181550010000012341000001234");

// Process 12 "EXP-0012/21" of exporter 5 with one registered DU-E of three
// items and two follow-up snapshots, the later one current.
class RelatorioPeriodo : public ::testing::Test {
protected:
    // A temporary database; the connection c is opened on it first in SetUp, before any insert.
    fixtures::TempDatabase base;
    db::Connection c;

    void SetUp() override
    {
        c.open(base.params());
        // Exporter 6 and the importer exist so filters and party names can be checked; the DU-E
        // has a number, RUC, access key, a March 2021 date and header totals.
        for (const char *sql : {
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE) values (12, 'EXP-0012/21', 'PO 4471')",
                 "insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, CNPJ) values (5, 'ACME EXPORTADORA LTDA', "
                 "'11222333000181')",
                 "insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, CNPJ) values (6, 'OUTRA EXPORTADORA', "
                 "'99888777000166')",
                 "insert into IMPORTADOR (CODIGO_IMPORTADOR, NOME) values (9, 'GLOBEX TRADING INC')",
                 "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, IMPORTADOR, UNIDADE_DESPACHO, "
                 "UNIDADE_DESPACHO_RECINTO, UNIDADE_EMBARQUE, UNIDADE_EMBARQUE_RECINTO, MOEDA, REG_DUE, REG_RUC, "
                 "REG_CHAVE_ACESSO, REG_DATA, TOTAL_LE, TOTAL_FRETE, TOTAL_SEGURO, TOTAL_CV, TOTAL_PESO) values "
                 "(12, 1, 5, 9, '0817800', '8931356', '0817700', '8931318', 220, '21BR0000012345', "
                 "'1BR11222333200000000000000000012345', 'ABC123', '2021-03-15 10:20:00', 1000.5, 50, 10, 1060.5, "
                 "250.12345)",
                 // Read in insertion order, the older snapshot would come first.
                 "insert into PROCESSO_DUE_ACOMPANHAMENTO (PROCESSO, DUE, COD_ACOMPANHAMENTO, SITUACAO_DUE, CANAL) "
                 "values (12, 1, 1, 'PARAMETRIZADA', 'AMARELO')",
                 "insert into PROCESSO_DUE_ACOMPANHAMENTO (PROCESSO, DUE, COD_ACOMPANHAMENTO, SITUACAO_DUE, CANAL) "
                 "values (12, 1, 2, 'DESEMBARAÇADA', 'VERDE')",
             })
            c.executeDirect(QString::fromUtf8(sql));
        // Eight placeholders: process, DU-E, item code, access key, product, description,
        // QUANTIDADE_ME and VALOR_LE; every other column is a constant shared by all items.
        const QString item = QStringLiteral(
            "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, CHAVE_NFE, PRODUTO, "
            "NFE_DESCRICAO, DESCRICAO_COMPLEMENTAR, NFE_NCM, CFOP, NCM_UNIDADE_MEDIDA, QUANTIDADE_ME, "
            "ME_COMERCIALIZACAO, QUANTIDADE_MC, VALOR_CV, VALOR_LE, VALOR_REAL, PESO_LIQUIDO, ENQUADRAMENTO_1, "
            "CONDICAO_VENDA, COMISSAO_AGENTE_PERCENTUAL, COMISSAO_AGENTE_VALOR, PAIS_DESTINO) values "
            "(?, ?, ?, ?, ?, ?, 'SEM COSTURA', '73041900', '7101', 10, ?, 11, 200, 353.5, ?, 1700.25, 83.37, '80000', "
            "'FOB', 5, 16.675, 'US')");
        // Items 1 to 3 get products TB-1 to TB-3 and QUANTIDADE_ME 100.5, 201 and 301.5; the
        // description's double quote exercises CSV escaping.
        for (int i = 1; i <= 3; ++i)
            c.executeDirect(item, {12, 1, i, kChave, QStringLiteral("TB-%1").arg(i),
                                   QStringLiteral("TUBO 1/2\" AÇO"), 100.5 * i, 333.5});
    }

    // Another process with one DU-E of exporter `declarante` (null: none).
    void outraDue(int processo, const QString &referencia, const QVariant &regDue, const QVariant &regData,
                  const QVariant &declarante = 5)
    {
        // The process is created only if absent, so calling twice with the same number adds a
        // second DU-E to it, as process 22 does.
        if (!c.queryValue(QStringLiteral("select 1 from PROCESSO where COD_PROCESSO = ?"), {processo}).isValid())
            c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (?, ?)"),
                            {processo, referencia});
        // The next DU-E code is the process's highest plus one, 1 for a new process.
        const int cod = c.queryValue(QStringLiteral("select coalesce(max(COD_DUE), 0) + 1 from PROCESSO_DUE "
                                                    "where COD_PROCESSO = ?"),
                                     {processo})
                            .toInt();
        // Only the number, date and declarant are set; the DU-E has no items, importer or totals.
        c.executeDirect(QStringLiteral("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, REG_DUE, REG_DATA) "
                                       "values (?, ?, ?, ?, ?)"),
                        {processo, cod, declarante, regDue, regData});
    }

    static FiltroPeriodoDue marco(OpcaoPeriodo opcao = OpcaoPeriodo::Todos, std::optional<int> codigo = {})
    {
        FiltroPeriodoDue f;
        f.inicio = QDate(2021, 3, 1);
        f.fim = QDate(2021, 3, 31);
        f.opcao = opcao;
        f.codigo = codigo;
        f.registrado = true;
        return f;
    }

    // Lists each DU-E as "reference/DU-E code" in the order read, without loading items.
    QStringList referencias(const FiltroPeriodoDue &f)
    {
        QStringList r;
        for (const DuePeriodo &d : lerDuesPeriodo(c, f, false))
            r << d.referencia.toString() + QLatin1Char('/') + QString::number(d.codDue);
        return r;
    }
};

// Reads an expected file from the test data folder; a file that will not open fails the test and
// yields an empty array.
QByteArray arquivo(const QString &nome)
{
    QFile f(QStringLiteral(DUE_TESTS_DATA "/") + nome);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    return f.readAll();
}

} // namespace

// Filtering by exporter 5 finds the fixture's DU-E; the header and its one summary line, joined by
// conteudoCsv, must equal periodo_resumo.csv byte for byte.
TEST_F(RelatorioPeriodo, SummaryFileIsByteForByteTheExpectedOne)
{
    const QList<DuePeriodo> dues = lerDuesPeriodo(c, marco(OpcaoPeriodo::Exportador, 5), false);
    ASSERT_EQ(dues.size(), 1);
    EXPECT_TRUE(dues[0].itens.isEmpty()); // the summary does not read them
    EXPECT_EQ(conteudoCsv(cabecalhoResumo(), {linhaResumo(dues[0])}), arquivo(QStringLiteral("periodo_resumo.csv")));
}

TEST_F(RelatorioPeriodo, DetailedLinesOnePerItemSharingTheDueColumns)
{
    EXPECT_EQ(cabecalhoDetalhado(),
              QStringLiteral("PROCESSO;REF CLIENTE;CLIENTE(EXP);CNPJ(EXP);IMPORTADOR;NUM DUE;NUM RUC;PROTOCOLO;DATA DUE;"
                             "SITUAÇÃO DUE;CANAL;MOEDA;CHAVE_NFE;PRODUTO;NFE DESCRIÇÃO; DESCRIÇÃO COMPLEMENTAR;NFE_NCM;"
                             "CFOP;NCM_UNIDADE_MEDIDA;QUANTIDADE_ME;ME_COMERCIALIZACAO;QUANTIDADE_MC;VALOR_CV;VALOR_LE;"
                             "VALOR REAL;PESO LÍQUIDO;ENQUADRAMENTO 1; ENQUADRAMENTO 2;ENQUADRAMENTO 3;ENQUADRAMENTO 4;"
                             "PRIORIDADE CARGA;CONDICAO VENDA;COMSISAO AGENTE PERCENTUAL; COMISSAO AGENTE VALOR; "
                             "TIPO DECLARACAO;PAIS DESTINO"));
    // 36 columns: 35 separators plus one.
    EXPECT_EQ(cabecalhoDetalhado().count(QLatin1Char(';')) + 1, 36);

    const QList<DuePeriodo> dues = lerDuesPeriodo(c, marco(OpcaoPeriodo::Processo, 12), true);
    ASSERT_EQ(dues.size(), 1);
    const QStringList linhas = linhasDetalhadas(dues[0]);
    ASSERT_EQ(linhas.size(), 3);
    // Every field is quoted, with the description's inner quote doubled, decimals written with a
    // comma (100,5 and 353,5), the key between apostrophes, the date as dd/MM/yyyy HH:mm:ss, and
    // empty quotes for null columns; status and channel come from snapshot 2.
    EXPECT_EQ(linhas[0],
              QStringLiteral("\"EXP-0012/21\";\"PO 4471\";\"ACME EXPORTADORA LTDA\";\"11222333000181\";"
                             "\"GLOBEX TRADING INC\";\"21BR0000012345\";\"1BR11222333200000000000000000012345\";"
                             "\"ABC123\";\"15/03/2021 10:20:00\";\"DESEMBARAÇADA\";\"VERDE\";\"220\";"
                             "\"'35210311222333000181550010000012341000001234'\";\"TB-1\";\"TUBO 1/2\"\" AÇO\";"
                             "\"SEM COSTURA\";\"73041900\";\"7101\";\"10\";\"100,5\";\"11\";\"200\";\"353,5\";"
                             "\"333,5\";\"1700,25\";\"83,37\";\"80000\";\"\";\"\";\"\";\"\";\"FOB\";\"5\";\"16,675\";"
                             "\"\";\"US\""));
    // dividirCampos undoes the quoting, so the line splits into 36 fields and the description
    // reads back with a single quote.
    const QStringList primeira = io::dividirCampos(linhas[0], QLatin1Char(';'));
    ASSERT_EQ(primeira.size(), 36);
    EXPECT_EQ(primeira[14], QStringLiteral("TUBO 1/2\" AÇO")); // read back as it was
    for (int i = 1; i < 3; ++i) {
        const QStringList campos = io::dividirCampos(linhas[i], QLatin1Char(';'));
        ASSERT_EQ(campos.size(), 36);
        // The first 12 columns, from process to currency, belong to the DU-E and repeat unchanged
        // on each item line.
        EXPECT_EQ(campos.mid(0, 12), primeira.mid(0, 12));
        EXPECT_EQ(campos[13], QStringLiteral("TB-%1").arg(i + 1)); // items in key order
    }

    // A DU-E without items gives no detailed line.
    outraDue(13, QStringLiteral("EXP-0013/21"), QStringLiteral("21BR0000099999"), QDateTime(QDate(2021, 3, 2), {}));
    // The new DU-E of process 13 comes second; it yields no detailed line, and its summary line
    // ends with "0".
    const QList<DuePeriodo> todas = lerDuesPeriodo(c, marco(), true);
    ASSERT_EQ(todas.size(), 2);
    EXPECT_TRUE(linhasDetalhadas(todas[1]).isEmpty());
    EXPECT_TRUE(linhaResumo(todas[1]).endsWith(QLatin1String(";\"0\"")));
}

TEST_F(RelatorioPeriodo, MissingPartiesShowASingleApostrophe)
{
    // With exporter 5 deleted and no importer, the DU-E is still found by its declarant 5, and
    // each missing name and CNPJ shows as a single apostrophe.
    c.executeDirect(QStringLiteral("delete from EXPORTADOR where CODIGO_EXPORTADOR = 5"));
    c.executeDirect(QStringLiteral("update PROCESSO_DUE set IMPORTADOR = null"));
    FiltroPeriodoDue f = marco(OpcaoPeriodo::Exportador, 5);
    const QList<DuePeriodo> dues = lerDuesPeriodo(c, f, true);
    ASSERT_EQ(dues.size(), 1);
    EXPECT_TRUE(linhaResumo(dues[0]).startsWith(QLatin1String("\"EXP-0012/21\";\"'\";\"'\";\"PO 4471\";")));
    EXPECT_TRUE(linhasDetalhadas(dues[0])[0].startsWith(
        QLatin1String("\"EXP-0012/21\";\"PO 4471\";\"'\";\"'\";\"'\";\"21BR0000012345\";")));
    // An exporter that exists but has no CNPJ is not a missing one.
    c.executeDirect(QStringLiteral("insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME) values (5, 'ACME')"));
    EXPECT_TRUE(linhaResumo(lerDuesPeriodo(c, f, false)[0]).startsWith(QLatin1String("\"EXP-0012/21\";\"ACME\";\"\";")));
}

// The start day counts from midnight and the end day up to 23:59:59.999; the last second of the
// day before and the first instant of April 1 are left out.
TEST_F(RelatorioPeriodo, PeriodCountsTheWholeEndDay)
{
    const struct {
        const char *referencia;
        QDateTime data;
        bool listada;
    } casos[] = {
        {"ANTES", QDateTime(QDate(2021, 2, 28), QTime(23, 59, 59)), false},
        {"INICIO", QDateTime(QDate(2021, 3, 1), QTime(0, 0)), true},
        {"FIM", QDateTime(QDate(2021, 3, 31), QTime(15, 0)), true},
        {"ULTIMO", QDateTime(QDate(2021, 3, 31), QTime(23, 59, 59, 999)), true},
        {"DEPOIS", QDateTime(QDate(2021, 4, 1), QTime(0, 0)), false},
    };
    // Processes 101 to 105, one DU-E each, numbered 21BR101 to 21BR105.
    int processo = 100;
    for (const auto &caso : casos)
        outraDue(++processo, QString::fromLatin1(caso.referencia), QStringLiteral("21BR%1").arg(processo), caso.data);
    const QStringList listadas = referencias(marco());
    for (const auto &caso : casos)
        EXPECT_EQ(listadas.contains(QString::fromLatin1(caso.referencia) + QStringLiteral("/1")), caso.listada)
            << caso.referencia;
}

TEST_F(RelatorioPeriodo, RegisteredOrNotAndTheOptionsCode)
{
    const QDateTime dia(QDate(2021, 3, 20), QTime(9, 0));
    outraDue(20, QStringLiteral("SEM-NUMERO"), {}, dia);
    outraDue(21, QStringLiteral("SEM-NADA"), {}, {});
    outraDue(22, QStringLiteral("OUTRO-EXP"), QStringLiteral("21BR0000022222"), dia, 6);
    outraDue(22, QStringLiteral("OUTRO-EXP"), QStringLiteral("21BR0000022223"), dia, QVariant());

    // With registrado set, DU-Es with a number are listed, OUTRO-EXP/2 included though its
    // declarant is null; SEM-NUMERO has no number and SEM-NADA neither number nor date.
    FiltroPeriodoDue f = marco();
    EXPECT_EQ(referencias(f), (QStringList{"EXP-0012/21/1", "OUTRO-EXP/1", "OUTRO-EXP/2"}));
    f.registrado = false; // only those without a number, and only with a date
    EXPECT_EQ(referencias(f), QStringList{"SEM-NUMERO/1"});

    // Exporter filters go by the DU-E's declarant, so exporter 6 finds OUTRO-EXP/1 only; process
    // 21 gives nothing, its only DU-E having no number.
    EXPECT_EQ(referencias(marco(OpcaoPeriodo::Exportador, 6)), QStringList{"OUTRO-EXP/1"});
    EXPECT_EQ(referencias(marco(OpcaoPeriodo::Exportador, 5)), QStringList{"EXP-0012/21/1"});
    EXPECT_EQ(referencias(marco(OpcaoPeriodo::Processo, 22)), (QStringList{"OUTRO-EXP/1", "OUTRO-EXP/2"}));
    EXPECT_TRUE(referencias(marco(OpcaoPeriodo::Processo, 21)).isEmpty());

    EXPECT_EQ(validarFiltro(marco(OpcaoPeriodo::Exportador)), QStringLiteral("Selecione o cliente/exportador."));
    EXPECT_EQ(validarFiltro(marco(OpcaoPeriodo::Processo)), QStringLiteral("Selecione o processo."));
    EXPECT_FALSE(validarFiltro(marco()));
    EXPECT_THROW(lerDuesPeriodo(c, marco(OpcaoPeriodo::Processo), false), std::invalid_argument);
}

TEST_F(RelatorioPeriodo, OrderByReferenceNumberOrDate)
{
    // Reference, number and date each put the three in another order.
    outraDue(30, QStringLiteral("A-0001"), QStringLiteral("21BR0000099999"), QDateTime(QDate(2021, 3, 10), QTime(8, 0)));
    outraDue(31, QStringLiteral("Z-0001"), QStringLiteral("21BR0000050000"), QDateTime(QDate(2021, 3, 5), QTime(8, 0)));
    // Worked order: references sort A, EXP, Z; numbers ending 12345, 50000 and 99999 give EXP, Z,
    // A; dates March 5, 10 and 15 give Z, A, EXP.
    const struct {
        OrdemPeriodo ordem;
        QStringList esperado;
    } casos[] = {
        {OrdemPeriodo::Processo, {"A-0001/1", "EXP-0012/21/1", "Z-0001/1"}},
        {OrdemPeriodo::NumeroDue, {"EXP-0012/21/1", "Z-0001/1", "A-0001/1"}},
        {OrdemPeriodo::DataRegistro, {"Z-0001/1", "A-0001/1", "EXP-0012/21/1"}},
    };
    for (const auto &caso : casos) {
        FiltroPeriodoDue f = marco();
        f.ordem = caso.ordem;
        EXPECT_EQ(referencias(f), caso.esperado) << int(caso.ordem);
    }
}

TEST_F(RelatorioPeriodo, CancellingStopsTheSummaryButNotTheDetail)
{
    // Two more DU-Es without items, so three DU-Es are read and only the fixture's has items.
    outraDue(40, QStringLiteral("B"), QStringLiteral("21BR1"), QDateTime(QDate(2021, 3, 2), QTime(8, 0)));
    outraDue(41, QStringLiteral("C"), QStringLiteral("21BR2"), QDateTime(QDate(2021, 3, 3), QTime(8, 0)));
    const QList<DuePeriodo> dues = lerDuesPeriodo(c, marco(), true);
    fixtures::ScriptedPrompts prompts;
    // The scripted progress cancels after one step; the summary then gives up, returns nothing and
    // has taken one step.
    prompts.cancelarProgressoApos(1);
    auto resumo = prompts.progresso(QStringLiteral("x"), 3);
    EXPECT_FALSE(montarLinhas(dues, false, *resumo));
    EXPECT_EQ(prompts.progressos().back()->passos, 1);

    prompts.cancelarProgressoApos(1);
    // With the same cancel, the detail still runs to three steps, and its three lines are the
    // fixture's items, since B and C have none.
    auto detalhe = prompts.progresso(QStringLiteral("x"), 3);
    const auto linhas = montarLinhas(dues, true, *detalhe);
    ASSERT_TRUE(linhas);
    EXPECT_EQ(linhas->size(), 3); // three items of the first DU-E, none of the others
    EXPECT_EQ(prompts.progressos().back()->passos, 3);
}

// Worked values: doubles use a decimal comma and drop trailing zeros (50.0 gives "50"), -0.0 gives
// "0", inner quotes are doubled, null gives empty quotes, and a timestamp at midnight is written
// as its date only.
TEST(RelatorioPeriodoTexto, ValuesNamesAndWriting)
{
    const struct {
        QVariant valor;
        const char *texto;
    } casos[] = {
        {QVariant(), "\"\""},
        {QStringLiteral("A \"B\" C"), "\"A \"\"B\"\" C\""},
        {1000.5, "\"1000,5\""},
        {250.12345, "\"250,12345\""},
        {50.0, "\"50\""},
        {-0.0, "\"0\""},
        {220, "\"220\""},
        {QVariant::fromValue(db::Timestamp::fromDateTime(QDateTime(QDate(2021, 3, 5), QTime(7, 2, 9)))),
         "\"05/03/2021 07:02:09\""},
        {QVariant::fromValue(db::Timestamp::fromDateTime(QDateTime(QDate(2021, 3, 5), QTime(0, 0)))), "\"05/03/2021\""},
        {QDate(2024, 2, 29), "\"29/02/2024\""},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(valorCsv(caso.valor), QString::fromUtf8(caso.texto)) << caso.texto;

    // The file name is "CSV-" plus the date as ddMMyyyy; comExtensaoCsv compares the extension
    // case-sensitively, so ".CSV" gets ".csv" appended.
    EXPECT_EQ(nomeArquivoPeriodo(QDate(2024, 3, 10)), QStringLiteral("CSV-10032024.csv"));
    EXPECT_EQ(comExtensaoCsv(QStringLiteral("/x/rel")), QStringLiteral("/x/rel.csv"));
    EXPECT_EQ(comExtensaoCsv(QStringLiteral("/x/rel.csv")), QStringLiteral("/x/rel.csv"));
    EXPECT_EQ(comExtensaoCsv(QStringLiteral("/x/rel.CSV")), QStringLiteral("/x/rel.CSV.csv"));

    // A failed write leaves nothing behind and says why.
    QTemporaryDir pasta;
    // gravarCsv returns a value on failure and none on success: writing into a missing folder
    // fails, the plain write succeeds, and the folder ends with just rel.csv.
    EXPECT_TRUE(gravarCsv(pasta.filePath(QStringLiteral("falta/rel.csv")), "x"));
    EXPECT_FALSE(gravarCsv(pasta.filePath(QStringLiteral("rel.csv")), "a;b\r\n"));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{"rel.csv"});
}
