// Printed reports filled from the data module and read back from their PDF
// (pdftotext): the cover's selection of one client's processes, the check
// reports' messages and the DU-E's items, the cash-advance report with its
// lines, total and logo; the shipped definitions copied into the data folder.

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "processes/core/Relatorios.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using db::CachedView;
using db::FieldDef;
using db::FieldType;
using fixtures::ScriptedPrompts;

namespace {

// The text of a PDF as pdftotext reads it (layout kept), or of one tool's
// listing ("pdfimages -list").
QString ferramentaPdf(const QString &programa, const QStringList &opcoes, const QByteArray &pdf)
{
    // A fresh temporary folder per call holds the PDF. It is removed on return, after the tool has
    // finished.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("r.pdf"));
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    QProcess p;
    QStringList argumentos = opcoes;
    argumentos << arquivo;
    // pdftotext takes an output file argument, and '-' sends the text to standard output;
    // pdfimages -list already prints there.
    if (programa == QLatin1String("pdftotext"))
        argumentos << QStringLiteral("-"); // to standard output
    p.start(programa, argumentos);
    // Waits up to 30 seconds. If the tool is missing or fails, the output is empty and the
    // callers' contains() checks fail with the text printed.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
QString textoPdf(const QByteArray &pdf)
{
    // -layout keeps table columns on their lines, so a label and its value appear together.
    return ferramentaPdf(QStringLiteral("pdftotext"), {QStringLiteral("-layout")}, pdf);
}

class RelatoriosTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    QTemporaryDir programa;
    // A fixed time handed to the data module and to montarRelatorio, so the report output does not
    // depend on when the test runs.
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 30))};
    std::unique_ptr<TDM> dm;
    ScriptedPrompts prompts;
    QStringList respostas; // the search's answers, in order
    // Every search request in order, so tests can count them and read their 'de' source text.
    QList<PedidoPesquisa> pedidos;
    // PDFs and page counts from the output sink, one entry per printed report, kept across calls
    // within a test.
    QList<QByteArray> pdfs;
    QList<int> paginas;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        // Client 1 owns processes 1, 2 and 4, and client 2 owns process 3. Only process 1 has
        // REF_CLIENTE and a date.
        sql("insert into CLIENTES (CODIGO, NOME, CNPJ) values (1, 'Café Exportadora Ltda', '11222333000181')");
        sql("insert into CLIENTES (CODIGO, NOME) values (2, 'Outra Comercial')");
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE, CLIENTE, CLIENTE_DESC, DATA) values "
            "(1, 'EXP-0001/26', 'PO-77', 1, 'Café Exportadora Ltda', DATE '2026-12-01')");
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, CLIENTE_DESC) values "
            "(2, 'EXP-0002/26', 1, 'Café Exportadora Ltda')");
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, CLIENTE_DESC) values "
            "(3, 'EXP-0003/26', 2, 'Outra Comercial')");
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, CLIENTE_DESC) values "
            "(4, 'EXP-0004/26', 1, 'Café Exportadora Ltda')");
        // The initial views open after the inserts, so they see the seeded rows.
        dm->abrirVisoesIniciais();
        // Copies the shipped report definitions into the program folder's 'relatorios' subfolder;
        // DefinicoesCopiadasSoQuandoFaltam expects five files there.
        instalarDefinicoes(programa.path());
    }
    void sql(const char *text) { dm->conexao().executeDirect(QString::fromUtf8(text)); }
    ServicosRelatorio servicos()
    {
        // Built anew for each call, but every callback captures this. Answers are therefore
        // consumed from, and requests and PDFs appended to, the fixture's shared lists.
        return {prompts,
                [this](const PedidoPesquisa &p) {
                    pedidos << p;
                    // An empty answer means the search was closed without a choice, which ends the
                    // selection.
                    return respostas.isEmpty() ? QString() : respostas.takeFirst();
                },
                programa.path(),
                [this](const report::Documento &doc) {
                    pdfs << doc.pdf();
                    paginas << doc.paginas();
                }};
    }
};

TEST_F(RelatoriosTest, DefinicoesCopiadasSoQuandoFaltam)
{
    const QDir pasta(programa.filePath(QStringLiteral("relatorios")));
    EXPECT_EQ(pasta.entryList(QDir::Files).size(), 5);
    QFile propria(pasta.filePath(kDefinicaoCapa));
    // The cover definition is replaced with the office's own text and the cash-advance one is
    // deleted, so a second install must copy only what is missing.
    propria.open(QIODevice::WriteOnly | QIODevice::Truncate);
    propria.write("@corpo\nCapa do escritório\n");
    propria.close();
    QFile::remove(pasta.filePath(kDefinicaoNumerario));
    // The return value lists only the files copied on this call.
    EXPECT_EQ(instalarDefinicoes(programa.path()), QStringList{kDefinicaoNumerario});
    // The office's own cover survives unchanged.
    QFile lida(pasta.filePath(kDefinicaoCapa));
    lida.open(QIODevice::ReadOnly);
    EXPECT_EQ(lida.readAll(), QByteArray("@corpo\nCapa do escritório\n"));
}

TEST_F(RelatoriosTest, CapaDosProcessosDoClienteEOutroClienteNomeado)
{
    // R2 chosen twice; R3 belongs to another client; R4 is not chosen.
    respostas = {QStringLiteral("EXP-0001/26"), QStringLiteral("EXP-0002/26"), QStringLiteral("EXP-0003/26"),
                 QStringLiteral("exp-0002/26")};
    // Choosing R3, which belongs to client 2 while R1 is client 1's, raises a message naming R3;
    // it is scripted here before the call.
    prompts.mensagem(QStringLiteral("EXP-0003/26"));
    EXPECT_TRUE(imprimirCapa(*dm, servicos()));
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(paginas[0], 2); // one cover per process
    const QString texto = textoPdf(pdfs[0]);
    EXPECT_TRUE(texto.contains(QStringLiteral("EXP-0001/26"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("EXP-0002/26")));
    EXPECT_TRUE(texto.contains(QStringLiteral("PO-77")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Café Exportadora Ltda")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 2 de 2")));
    EXPECT_FALSE(texto.contains(QStringLiteral("EXP-0003/26")));
    EXPECT_FALSE(texto.contains(QStringLiteral("EXP-0004/26")));
    EXPECT_EQ(pedidos.size(), 5); // until the search is closed without a choice
    // The cover's search lists processes by reference, unlike the check reports, which list them
    // by descending code.
    EXPECT_EQ(pedidos[0].de, QStringLiteral("processo order by referencia"));
}

TEST_F(RelatoriosTest, NadaEscolhidoNadaMostrado)
{
    // With no answers the first search returns empty, so neither report prints and no message is
    // shown.
    EXPECT_FALSE(imprimirCapa(*dm, servicos()));
    EXPECT_FALSE(imprimirConferencia(*dm, servicos(), Conferencia::DUE));
    EXPECT_TRUE(pdfs.isEmpty());
    EXPECT_TRUE(prompts.vistos().isEmpty());
}

TEST_F(RelatoriosTest, ConferenciaSemDadosOuProcessoDesconhecido)
{
    // Process 1 exists but has no RE, DE or DU-E rows, which gives a warning for each kind. An
    // unknown reference gives 'Processo não encontrado', shown as a warning for RE but as an error
    // for DE.
    const struct {
        Conferencia tipo;
        const char *referencia;
        const char *mensagem;
        Icone icone;
    } casos[] = {
        {Conferencia::RE, "EXP-0001/26", "Processo não tem informações da RE.", Icone::Aviso},
        {Conferencia::DE, "EXP-0001/26", "Processo não tem informações da DE.", Icone::Aviso},
        {Conferencia::DUE, "EXP-0001/26", "Processo não tem informações da DUE.", Icone::Aviso},
        {Conferencia::RE, "NAO-EXISTE", "Processo não encontrado", Icone::Aviso},
        {Conferencia::DE, "NAO-EXISTE", "Processo não encontrado", Icone::Erro},
    };
    for (const auto &c : casos) {
        // Answers are reset for each case while pedidos keeps growing, hence last().
        respostas = {QString::fromUtf8(c.referencia)};
        prompts.mensagem(QString::fromUtf8(c.mensagem));
        EXPECT_FALSE(imprimirConferencia(*dm, servicos(), c.tipo)) << c.mensagem;
        EXPECT_EQ(prompts.ultimoIcone(), c.icone) << c.mensagem;
        EXPECT_EQ(pedidos.last().de, QStringLiteral("processo order by cod_processo desc"));
    }
    EXPECT_TRUE(pdfs.isEmpty());
}

TEST_F(RelatoriosTest, ConferenciaDaDueComCadaItem)
{
    // One DU-E under process 2 with totals. REG_DUE '26BR0001234567' is expected to print as
    // '26BR000123456-7', with the last digit set off by a hyphen.
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, REG_DUE, TOTAL_CV, TOTAL_LE, TOTAL_PESO) values "
        "(2, 1, '26BR0001234567', 3735.06, 3700, 1500.125)");
    const char *itens[][4] = {{"1", "09011110", "1234.56", "Café verde em grãos"},
                              {"2", "12019000", "2500", "Soja em grãos"},
                              {"3", "47032900", "0.5", "Celulose"}};
    // COD_DUE_ITEM and ITEM both take the first column, and the value column is parsed to a double
    // for VALOR_CV.
    for (const auto &i : itens)
        dm->conexao().executeDirect(
            QStringLiteral("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, "
                           "NFE_NCM, VALOR_CV, NFE_DESCRICAO) values (2, 1, ?, ?, ?, ?, ?)"),
            {QString::fromLatin1(i[0]).toInt(), QString::fromLatin1(i[0]).toInt(), QString::fromLatin1(i[1]),
             QString::fromLatin1(i[2]).toDouble(), QString::fromUtf8(i[3])});
    respostas = {QStringLiteral("EXP-0002/26")};
    EXPECT_TRUE(imprimirConferencia(*dm, servicos(), Conferencia::DUE));
    ASSERT_EQ(pdfs.size(), 1);
    const QString texto = textoPdf(pdfs[0]);
    // Values print in Brazilian format: 1234.56 becomes '1.234,56', 2500 becomes '2.500,00' and
    // 0.5 becomes '0,50'. The weight 1500.125 keeps five decimals as '1.500,12500'.
    for (const char *esperado : {"09011110", "12019000", "47032900", "1.234,56", "2.500,00", "0,50", "3.735,06",
                                 "1.500,12500", "26BR000123456-7", "Soja em grãos", "Conferência da DU-E"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

TEST_F(RelatoriosTest, ConferenciasDoReEDaDe)
{
    // Process 1 gets an RE with one addition and two items, and a DE with one volume and one
    // linked RE. No note rows are added, so the DE report is expected to print 'Nenhuma nota'.
    sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE, EXP_EXPORTADOR, PAGTOTAL_VALOR_TOTAL, "
        "PAGTOTAL_PESO_TOTAL) values (1, 1, '261234567001', 'Café Exportadora Ltda', 98765.4, 12000)");
    sql("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, NCM, QTDE_ITEM, PT_VALOR_CV) values "
        "(1, 1, 1, '09011110', 2, 98765.4)");
    sql("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, NCM, DESCRICAO, PT_VALOR_CV) "
        "values (1, 1, 1, 1, '09011110', 'Café arábica tipo 2', 50000)");
    sql("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, NCM, DESCRICAO, PT_VALOR_CV) "
        "values (1, 1, 2, 1, '09011110', 'Café conilon', 48765.4)");
    sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, NUMERO_DDE, NOME_EXPORTADOR, CARGA_PESO_BRUTO_TOTAL) "
        "values (1, 1, '2260012345', 'Café Exportadora Ltda', 12500.5)");
    sql("insert into PROCESSO_DDE_VOLUME (COD_PROCESSO, COD_DDE, COD_VOLUME, ESPECIE, QUANTIDADE, MARCACAO) values "
        "(1, 1, 1, '19', 200, 'CAFE SANTOS')");
    sql("insert into PROCESSO_DDE_RE (COD_PROCESSO, COD_DDE, COD_RE, NUMERO_RE) values (1, 1, 1, "
        "'26/1234567-001')");
    // 98765.4 prints as '98.765,40', and the items' 50000 and 48765.4 print as '50.000,00' and
    // '48.765,40'.
    const struct {
        Conferencia tipo;
        std::vector<const char *> esperados;
    } casos[] = {
        {Conferencia::RE,
         {"Conferência do RE", "261234567001", "98.765,40", "50.000,00", "48.765,40", "Café conilon", "09011110"}},
        {Conferencia::DE, {"Conferência da DE", "2260012345", "CAFE SANTOS", "26/1234567-001", "Nenhuma nota"}},
    };
    for (const auto &c : casos) {
        respostas = {QStringLiteral("EXP-0001/26")};
        // ASSERT stops the test at the first report that does not print, before pdfs.last() is
        // read.
        ASSERT_TRUE(imprimirConferencia(*dm, servicos(), c.tipo));
        const QString texto = textoPdf(pdfs.last());
        for (const char *esperado : c.esperados)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    }
}

TEST_F(RelatoriosTest, LeituraDosFilhosDevolveOsCursores)
{
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 1)");
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 2)");
    // Two DU-Es under process 1 with three items each. The NCM is '1111' plus the DU-E and item
    // numbers, padded on the right with zeros to eight digits: DU-E 2, item 3 gives '111123', then
    // '11112300'.
    for (int d = 1; d <= 2; ++d)
        for (int i = 1; i <= 3; ++i)
            dm->conexao().executeDirect(QStringLiteral("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, "
                                                       "COD_DUE_ITEM, ITEM, NFE_NCM) values (1, ?, ?, ?, ?)"),
                                        {d, i, i, QStringLiteral("1111%1%2").arg(d).arg(i).leftJustified(8, u'0')});
    // These are the data module's own detail views, which the report reads while printing.
    CachedView *due = dm->visao(QStringLiteral("cdsProcesso_DUE"));
    CachedView *item = dm->visao(QStringLiteral("cdsProcesso_DUE_Item"));
    // The report command opens the process itself; here the second DU-E and
    // its third item are current before printing, and stay so.
    CachedView &p = *dm->cdsProcesso;
    p.close();
    // clearParams drops any parameter left from earlier opens, so NUM_REFERENCIA alone selects the
    // process.
    p.clearParams();
    p.setParam(QStringLiteral("NUM_REFERENCIA"), QStringLiteral("EXP-0001/26"));
    p.open();
    due->setCurrentIndex(1);
    item->setCurrentIndex(2);
    const report::Documento doc =
        montarRelatorio(programa.path(), kDefinicaoConferenciaDUE, fontesDados(*dm), clock);
    // The report must leave the detail cursors where it found them, down to the item value under
    // the cursor.
    EXPECT_EQ(due->currentIndex(), 1);
    EXPECT_EQ(item->currentIndex(), 2);
    EXPECT_EQ(item->value(QStringLiteral("NFE_NCM")).toString(), QStringLiteral("11112300"));
    const QString texto = textoPdf(doc.pdf());
    // Each DU-E lists its own items.
    const qsizetype segunda = texto.indexOf(QStringLiteral("11112100"));
    ASSERT_GE(segunda, 0);
    for (const char *ncm : {"11111100", "11111200", "11111300"})
        EXPECT_LT(texto.indexOf(QString::fromLatin1(ncm)), segunda) << ncm;
    EXPECT_EQ(doc.paginas(), 2);
}

// The cash-advance tables as the cash-advance window's views show them,
// built here from literal rows.
std::unique_ptr<CachedView> visaoLiteral(db::Connection &c, const QString &nome, const QString &sql,
                                         QVector<FieldDef> campos)
{
    return std::make_unique<CachedView>(c, nome, QString(), sql, std::move(campos));
}

FieldDef campo(const char *nome, FieldType tipo, const QString &formato = {})
{
    // Text fields get size 150 and other fields 0. The nested field's name is the one setMaster
    // uses to tie the expense view to the advance view.
    FieldDef f = db::storedField(QString::fromLatin1(nome), tipo, tipo == FieldType::Text ? 150 : 0);
    f.displayFormat = formato;
    if (tipo == FieldType::Nested)
        f.kind = db::FieldKind::Nested;
    return f;
}

TEST_F(RelatoriosTest, NumerarioComDespesasTotalELogo)
{
    // A solid 120×40 logo saved as logo.bmp in the program folder; removing it later changes the
    // image count.
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(QColor(20, 60, 140));
    ASSERT_TRUE(logo.save(programa.filePath(QStringLiteral("logo.bmp")), "BMP"));

    // The display format for money fields; under it the report prints 1575 as '1.575,00'.
    const QString moeda = QStringLiteral("###,###,###0.00");
    // One advance row, whose VALOR_TOTAL of 1575 is the sum of the two expense lines, 1050 + 525.
    auto numerario = visaoLiteral(
        dm->conexao(), QStringLiteral("cdsProcesso_Numerario"),
        QStringLiteral("select cast(2 as integer) as COD_PROCESSO, cast(1 as integer) as COD_NUMERARIO, "
                       "cast('0007' as varchar(15)) as CONTROLE, cast('Despachos Silva' as varchar(50)) as EMITENTE, "
                       "cast('Café Exportadora Ltda' as varchar(150)) as CLIENTE_DESC, "
                       "DATE '2026-12-10' as DATA_EMISSAO, DATE '2026-12-20' as DATA_VENCIMENTO, "
                       "cast(1575 as double precision) as VALOR_TOTAL, cast(10000 as double precision) as FOB "
                       "from rdb$database"),
        {campo("COD_PROCESSO", FieldType::Integer), campo("COD_NUMERARIO", FieldType::Integer),
         campo("CONTROLE", FieldType::Text), campo("EMITENTE", FieldType::Text),
         campo("CLIENTE_DESC", FieldType::Text), campo("DATA_EMISSAO", FieldType::Date),
         campo("DATA_VENCIMENTO", FieldType::Date), campo("VALOR_TOTAL", FieldType::Double, moeda),
         campo("FOB", FieldType::Double, moeda), campo("sqlProcesso_Numerario_Despesa", FieldType::Nested)});
    // Two expense rows filtered by :COD_NUMERARIO, which the master link supplies from the current
    // advance.
    auto despesas = visaoLiteral(
        dm->conexao(), QStringLiteral("cdsProcesso_Numerario_Despesa"),
        QStringLiteral("select * from (select cast(1 as integer) as NUMERARIO, cast(1 as integer) as COD_DESPESA, "
                       "cast('Armazenagem' as varchar(100)) as DESPESA_DESC, cast(1050 as double precision) as "
                       "VALOR_REAL from rdb$database union all select 1, 2, 'Frete rodoviário', 525 from "
                       "rdb$database) where NUMERARIO = :COD_NUMERARIO order by COD_DESPESA"),
        {campo("NUMERARIO", FieldType::Integer), campo("COD_DESPESA", FieldType::Integer),
         campo("DESPESA_DESC", FieldType::Text), campo("VALOR_REAL", FieldType::Double, moeda)});
    // Links NUMERARIO in the details to COD_NUMERARIO in the master through the nested field.
    despesas->setMaster(numerario.get(), QStringLiteral("sqlProcesso_Numerario_Despesa"),
                        {{QStringLiteral("NUMERARIO"), QStringLiteral("COD_NUMERARIO")}});

    // The process view is opened on EXP-0002/26 so that its reference appears in the report.
    CachedView &p = *dm->cdsProcesso;
    p.close();
    p.clearParams();
    p.setParam(QStringLiteral("NUM_REFERENCIA"), QStringLiteral("EXP-0002/26"));
    p.open();
    EXPECT_FALSE(imprimirNumerario(*dm, servicos(), *numerario, *despesas)); // not open: nothing to print
    numerario->open();
    despesas->open();
    // With both views open the report prints, and the due date DATE '2026-12-20' shows as
    // '20/12/2026'.
    EXPECT_TRUE(imprimirNumerario(*dm, servicos(), *numerario, *despesas));
    ASSERT_EQ(pdfs.size(), 1);
    const QString texto = textoPdf(pdfs[0]);
    for (const char *esperado : {"SOLICITAÇÃO DE NUMERÁRIO", "0007", "EXP-0002/26", "Armazenagem", "1.050,00",
                                 "Frete rodoviário", "525,00", "1.575,00", "10.000,00", "20/12/2026"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // Counts the non-empty lines of the image listing to tell whether the logo was embedded.
    const QString imagens = ferramentaPdf(QStringLiteral("pdfimages"), {QStringLiteral("-list")}, pdfs[0]);
    EXPECT_EQ(imagens.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3) << imagens.toStdString(); // 2 heading lines + the logo

    // Without the logo file the report still prints, and the listing keeps only its two heading
    // lines, with no image.
    QFile::remove(programa.filePath(QStringLiteral("logo.bmp")));
    EXPECT_TRUE(imprimirNumerario(*dm, servicos(), *numerario, *despesas));
    EXPECT_EQ(ferramentaPdf(QStringLiteral("pdfimages"), {QStringLiteral("-list")}, pdfs[1])
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                  .size(),
              2);
}

} // namespace
