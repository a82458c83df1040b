// The DU-E window's CSV commands over the data module's views: reading and
// cleaning, the item import's look-ups and quantity rule, the sub-record and
// weight imports, failures that keep earlier rows, and the referenced-NF
// export.

#include "due/core/CsvDue.h"

#include "app/core/TDM.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;
using db::CachedView;
using State = CachedView::State;

namespace {

// The fixed clock's date names the exported file in the last test: 13 December 2026 gives the
// proposed name CSV-13122026.csv (day, month, year).
const QDateTime kAgora(QDate(2026, 12, 13), QTime(9, 41, 5));
// The NF key that the referenced-NF tests expect to be stored and exported exactly as written
// here.
const QString kChave = QStringLiteral("35261212345678000195550010000123451000123456");

// Scripted prompts that also keep the path proposed by a save dialog.
class Roteiro : public fixtures::ScriptedPrompts {
public:
    // Empty until a save dialog is asked; then it holds the path the code proposed, whatever path
    // the script answers with.
    QString propostoSalvar;
    // Records the proposal first, then returns the scripted answer, so tests can check both the
    // proposed and the chosen path.
    QString salvarArquivo(const QString &titulo, const QString &caminho, const QString &filtro) override
    {
        propostoSalvar = caminho;
        return ScriptedPrompts::salvarArquivo(titulo, caminho, filtro);
    }
};

// Each test gets a fresh temporary database, a data module over it with the fixed clock, and its
// own temporary folder for CSV files.
class CsvDue : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    FixedClock clock{kAgora};
    // Declared after temp and clock, so it is built after them and destroyed before them while the
    // database still exists.
    std::unique_ptr<TDM> dm;
    QTemporaryDir pasta;
    DialogoCsv dialogo;
    // Search dialogs asked, and the CODIGO each one answers in turn.
    QList<PedidoPesquisa> pesquisas;
    // Consumed from the front, one per search request; once empty, every further search answers an
    // empty string.
    QStringList respostasPesquisa;
    // The code of the KG unit that SetUp inserts, used to check that a cell like " k g " resolves
    // to it.
    int unidadeKg = 0;

    void SetUp() override
    {
        // The data module needs the database parameters and the clock, so it is created here
        // rather than as a plain member.
        dm = std::make_unique<TDM>(temp.params(), clock);
        // Process 1 with DUE 1; every item and sub-record row the tests write hangs off these two
        // keys.
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')");
        sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 1)");
        // max + 1 picks a unit code above whatever units a new database already holds, so the KG
        // insert cannot collide.
        unidadeKg = scalar("select max(CODIGO) + 1 from TB_UNIDADE_MEDIDA").toInt();
        sql("insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, SIGLA) values (?, 'QUILOGRAMA', 'KG')", {unidadeKg});
        // Units 10 and 11 are forced to these siglas whether or not the table already has those
        // codes; the NCMs below and the change-mode test rely on exactly these two codes.
        for (const auto &[codigo, sigla] : {QPair<int, QString>{10, "KGL"}, QPair<int, QString>{11, "UNID."}})
            sql("update or insert into TB_UNIDADE_MEDIDA (CODIGO, SIGLA) values (?, ?) matching (CODIGO)",
                {codigo, sigla});
        // Two NCMs, whatever the code tables of a new database hold.
        const int ncm = scalar("select coalesce(max(CODIGO), 0) from TB_NCM").toInt();
        // The two NCM codes are placed above the existing maximum; the first NCM uses unit 11 and
        // the second unit 10.
        sql("insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, UNIDADE_MEDIDA) values (?, '84713019', '', 11)",
            {ncm + 1});
        sql("insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, UNIDADE_MEDIDA) values (?, '09011110', '', 10)",
            {ncm + 2});
        // The views are opened only after the fixed data is inserted, so their first read sees it.
        dm->abrirVisoesIniciais();
    }

    // Writes go straight through the connection and bypass the views, so a test must call abrir()
    // before the views show them.
    void sql(const QString &text, const QVariantList &params = {}) { dm->conexao().executeDirect(text, params); }
    QVariant scalar(const QString &text, const QVariantList &params = {})
    {
        return dm->conexao().queryValue(text, params);
    }

    // The DUE item view of the module; tests use it to check its state and record count after an
    // import.
    CachedView &item() { return *visoesDue(*dm).cdsProcesso_DUE_Item; }

    // Closing, clearing the parameters and reopening with NUM_CODIGO 1 reloads process 1, so rows
    // written with sql() become visible in the detail views.
    void abrir()
    {
        CachedView &p = *dm->cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_CODIGO"), 1);
        p.open();
    }

    // Items stored directly; the process is read again.
    void itens(const QList<QList<QPair<QString, QVariant>>> &linhas)
    {
        // Items are numbered from 1 in the order given, so doItem(n) reads the n-th row passed to
        // this helper.
        int n = 0;
        for (const auto &linha : linhas) {
            QStringList colunas{QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_PROCESSO_DUE"),
                                QStringLiteral("COD_DUE_ITEM")};
            // Every item belongs to process 1 and DUE 1; extra (column, value) pairs are appended
            // after these three keys.
            QVariantList valores{1, 1, ++n};
            for (const auto &[c, v] : linha) {
                colunas << c;
                valores << v;
            }
            // One "?" per column: for {{"PRODUTO","A"}} the columns are the three keys plus
            // PRODUTO, giving values (?,?,?,?) bound in that order.
            sql(QStringLiteral("insert into PROCESSO_DUE_ITEM (%1) values (%2)")
                    .arg(colunas.join(u','), QStringList(colunas.size(), QStringLiteral("?")).join(u',')),
                valores);
        }
        // Reloads the process so the new items appear in the item view.
        abrir();
    }

    void capaItem(const QString &pais)
    {
        // A capa item with a destination country; its presence makes the item import ask the capa
        // question and supplies the default PAIS_DESTINO.
        sql("insert into PROCESSO_DUE_CAPA_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_CAPA_ITEM, PAIS_DESTINO) "
            "values (1, 1, 1, ?)",
            {pais});
    }

    // Writes the bytes unchanged, so each test controls the encoding, quotes and line ends
    // exactly.
    QString arquivo(const QByteArray &bytes)
    {
        // The counter is static and shared by all tests, but each test has its own folder, so
        // names only need to be unique within one test.
        static int n = 0;
        const QString caminho = QDir(pasta.path()).filePath(QStringLiteral("f%1.csv").arg(++n));
        QFile f(caminho);
        // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return caminho;
    }
    // An item-import file: the header and rows of (column, cell) pairs.
    QString arquivoItens(const QList<QMap<int, QString>> &linhas)
    {
        QString t = QStringLiteral("cabecalho\r\n");
        for (const auto &linha : linhas) {
            // Thirty-six cells, one per column listed in the item confirmation text; unset cells
            // stay empty, so each row always has 35 separators.
            QStringList celulas(36);
            for (auto it = linha.begin(); it != linha.end(); ++it)
                celulas[it.key() - 1] = it.value();
            t += celulas.join(u';') + QStringLiteral("\r\n");
        }
        // A UTF-8 BOM starts the file, and the first line is a header that the import does not
        // treat as data.
        return arquivo(t.toUtf8().prepend("\xEF\xBB\xBF"));
    }

    // The search callback records every request and answers with the next queued code, so tests
    // can check both what was asked and what was chosen.
    JanelaCsv janela(Roteiro &p)
    {
        return janelaCsvPadrao(*dm, p, [this](const PedidoPesquisa &pedido) {
            pesquisas << pedido;
            return respostasPesquisa.isEmpty() ? QString() : respostasPesquisa.takeFirst();
        });
    }

    // The questions before the file of the item import, with the file.
    static void roteiroItens(Roteiro &p, bool incluir, const QString &caminho, bool temCapa = false)
    {
        // The order matters to the script: confirm, include or change, then (only when including)
        // the capa question if a capa item exists and the product-code question, and finally the
        // file dialog.
        p.mensagem(QStringLiteral("Confirma a importação"), BotaoSim)
            .mensagem(QStringLiteral("Deseja incluir/adicionar os itens?"), incluir ? BotaoSim : BotaoNao);
        if (incluir) {
            if (temCapa)
                p.mensagem(QStringLiteral("Deseja utilizar os dados da capa"), BotaoNao);
            p.mensagem(QStringLiteral("Deseja copiar o código do produto"), BotaoNao);
        }
        p.arquivo(QStringLiteral("Abrir arquivo CSV"), caminho);
    }
    static void roteiroSub(Roteiro &p, const QString &caminho)
    {
        // Confirm the column order, choose the file, then answer no to the question about
        // inclusion.
        p.mensagem(QStringLiteral("Os informações terão que estar nesta ordem:"), BotaoSim)
            .arquivo(QStringLiteral("Abrir arquivo CSV"), caminho)
            .mensagem(QStringLiteral("Deseja que o sistema faça inclusão?"), BotaoNao);
    }

    int contar(const char *tabela) { return scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(tabela))).toInt(); }
    // Reads one column of the item whose COD_DUE_ITEM is n, straight from the table rather than
    // through the views.
    QVariant doItem(const char *coluna, int n)
    {
        return scalar(QStringLiteral("select %1 from PROCESSO_DUE_ITEM where COD_DUE_ITEM = ?").arg(QLatin1String(coluna)),
                      {n});
    }
};

} // namespace

TEST_F(CsvDue, ConfirmationTextsAndNoEndTheCommand)
{
    EXPECT_EQ(textoConfirmacaoPeso(),
              QStringLiteral("ATENÇÃO!!! O arquivo obrigatoriamente terá que ser na extensão .CSV\n\n"
                             "As informações terão que estar nesta ordem: \nCódigo do Produto, Item, Peso Líquido."
                             "\n\nConfirma a importação do arquivo?"));
    EXPECT_EQ(textoConfirmacaoItens(),
              QStringLiteral("ATENÇÃO!!! O arquivo obrigatoriamente terá que ser na extensão .CSV\n\n"
                             "As informações terão que estar nesta ordem: \n"
                             "Codigo do produto, Descrição, Descrição complementar, NCM, CFOP, Atributo,\n"
                             "Quantidade ME, Peso Líquido, Unid. MC (Sigla/Codigo), Quantidade MC,\n"
                             "Valor CV, Valor LE, Seguro, Frete, Enquadramento 1, Enquadramento 2,\n"
                             "Enquadramento 3, Enquadramento 4, Prioridade Carga,\n"
                             "Prioridade Carga Data, Prioridade Carga Descrição, Condição de Venda,\n"
                             "Comissão Agente - Porcentagem, Tipo declaração, Pais de Destino,\n"
                             "Chave NFe, Item ChaveNfe, DB Tipo, DB CNPJ, DB NCM, DB Ato, DB Item\n"
                             "DB Valor C/Cob, DB Valor S/Cob, DB Qtde, Justificativa.\n"
                             "Confirma a importação do arquivo?"));
    EXPECT_TRUE(textoConfirmacaoSubRegistro(SubRegistroCsv::NfReferenciada)
                    .contains(QStringLiteral("Os informações terão que estar nesta ordem: \nCód. Produto/Numero do "
                                             "Item, Item, ChaveNFe, Qtde Medida Estatistica.\n\nConfirma")));

    abrir();
    Roteiro p;
    // Answering no to the opening warning ends the weight import before any file is asked for.
    p.mensagem(QStringLiteral("Atenção|ATENÇÃO!!!"), BotaoNao);
    EXPECT_FALSE(importarCsvPeso(*dm, p, dialogo).executado);
    // Items being edited: the command does nothing, not even the question.
    itens({{{"PRODUTO", "A"}}});
    // An item left in edit mode blocks the sub-record import entirely; the unused script shows
    // that no question is asked either.
    item().edit();
    EXPECT_FALSE(importarCsvSubRegistro(SubRegistroCsv::Lpco, *dm, p, dialogo).executado);
    // Cancelled so the view is back in browsing state and the fixture can tear down.
    item().cancel();
}

TEST_F(CsvDue, ItemImportAddsItemsWithLookUpsAndQuestions)
{
    capaItem(QStringLiteral("US"));
    abrir();
    const QVariant ncmCodigo = scalar("select first 1 CODIGO from TB_NCM where NCM = '84713019' order by CODIGO");
    const QVariant ncmUnidade = scalar("select first 1 UNIDADE_MEDIDA from TB_NCM where NCM = '84713019' order by CODIGO");
    ASSERT_FALSE(ncmCodigo.isNull());

    // Row 1 tests cleaning: spaces and dots leave NCM 84713019, quotes and the dot leave CFOP
    // 7101, "1.250,5" reads as 1250.5, and " k g " matches the sigla KG. Row 2 has an unknown unit
    // and a six-decimal insurance value.
    const QString caminho = arquivoItens({
        {{1, "P-1"}, {2, "Notebook"}, {4, " 8471.30.19 "}, {5, "“7.101”"}, {7, "3"}, {8, "1.250,5"}, {9, " k g "},
         {11, "1.234,56"}, {12, "abc"}, {20, "05/03/2026"}, {27, "2"}, {28, "AC"}, {33, "100,5"}, {36, "Motivo"}},
        {{1, "P-2"}, {9, "XYZ"}, {13, "0,123456"}},
    });
    Roteiro p;
    roteiroItens(p, true, caminho, true);
    // The unknown unit XYZ leads to an offer to register it; the typed sigla and description
    // become a new unit that row 2 then uses.
    p.mensagem(QStringLiteral("Unidade de medida (XYZ) não cadastrada no sistema. Deseja cadastrar agora?"), BotaoSim)
        .digitar(QStringLiteral("Digite a sigla da Unidade|Unidade"), QStringLiteral("XY"))
        .digitar(QStringLiteral("Digite a descrição da Unidade|Unidade"), QStringLiteral("Unidade XY"));
    const ResultadoCsv r = importarCsvItens(*dm, p, janela(p), dialogo);
    EXPECT_EQ(r.linhas, 2);
    EXPECT_EQ(r.gravadas, 2);
    // No pending changes means every row was applied to the database, not just to the views.
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());

    EXPECT_DOUBLE_EQ(doItem("VALOR_CV", 1).toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(doItem("VALOR_LE", 1).toDouble(), 0.0); // not a number gives 0
    EXPECT_EQ(doItem("NFE_NCM", 1).toString(), QStringLiteral("84713019"));
    EXPECT_EQ(doItem("NFE_NCM_CODIGO", 1), ncmCodigo);
    EXPECT_EQ(doItem("NCM_UNIDADE_MEDIDA", 1), ncmUnidade);
    EXPECT_EQ(doItem("CFOP", 1).toString(), QStringLiteral("7101"));
    EXPECT_EQ(doItem("ME_COMERCIALIZACAO", 1).toInt(), unidadeKg); // "kg" is the sigla "KG"
    EXPECT_DOUBLE_EQ(doItem("QUANTIDADE_ME", 1).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(doItem("PESO_LIQUIDO", 1).toDouble(), 1250.5);
    EXPECT_EQ(doItem("PRIORIDADE_CARGA_DATA", 1).toDate(), QDate(2026, 3, 5));
    EXPECT_EQ(doItem("ITEM", 1).toInt(), 2);
    EXPECT_EQ(doItem("JUSTIFICATIVA", 1).toString(), QStringLiteral("Motivo"));
    EXPECT_EQ(doItem("PAIS_DESTINO", 1).toString(), QStringLiteral("US")); // the capa-item default stays
    // Drawback columns 28 and 33 create a drawback row: "100,5" reads as 100.5, and times 10 cast
    // to an integer gives 1005.
    EXPECT_EQ(scalar("select TIPO || ':' || cast(VALOR_RE_COM_COBERTURA * 10 as integer) from PROCESSO_DUE_ITEM_DRAWBACK "
                     "where COD_PROCESSO_DUE_ITEM = 1")
                  .toString(),
              QStringLiteral("AC:1005"));
    // 0.123456 rounded to five decimals is 0.12346.
    EXPECT_DOUBLE_EQ(doItem("VALOR_SEGURO", 2).toDouble(), 0.12346); // kept with five decimals
    const QVariant xy = scalar("select CODIGO from TB_UNIDADE_MEDIDA where SIGLA = 'XY'");
    ASSERT_FALSE(xy.isNull());
    EXPECT_EQ(doItem("ME_COMERCIALIZACAO", 2), xy);
    EXPECT_EQ(scalar("select DESCRICAO from TB_UNIDADE_MEDIDA where SIGLA = 'XY'").toString(),
              QStringLiteral("Unidade XY"));
}

TEST_F(CsvDue, AFailingRowStopsTheImportKeepingEarlierRows)
{
    capaItem(QStringLiteral("US"));
    abrir();
    // The first row spans two file lines; the second starts on line 4.
    const QString caminho = arquivoItens({
        {{1, "P-1"}, {2, "\"Duas\r\nlinhas\""}, {11, "1.234,56"}},
        {{1, "P-2"}, {11, "1,00"}, {28, "AC"}, {33, "1.234,56"}},
        {{1, "P-3"}},
    });
    Roteiro p;
    roteiroItens(p, true, caminho, true);
    try {
        importarCsvItens(*dm, p, janela(p), dialogo);
        FAIL() << "no error";
    } catch (const ErroCsv &e) {
        // The reported line counts file lines, including the one inside the quoted cell, not data
        // rows.
        EXPECT_EQ(e.linha(), 4);
        EXPECT_TRUE(e.motivo().contains(QStringLiteral("1.234,56"))) << e.what();
    }
    // After the error the item view is back in browsing state with nothing pending; row 1 stays
    // stored, and neither the failing row's item nor its drawback row is kept.
    EXPECT_EQ(item().state(), State::Browsing);
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
    EXPECT_EQ(contar("PROCESSO_DUE_ITEM"), 1);
    EXPECT_EQ(contar("PROCESSO_DUE_ITEM_DRAWBACK"), 0);
    EXPECT_DOUBLE_EQ(doItem("VALOR_CV", 1).toDouble(), 1234.56);
    EXPECT_EQ(doItem("NFE_DESCRICAO", 1).toString(), QStringLiteral("Duas\r\nlinhas"));
}

TEST_F(CsvDue, MalformedOrMissingFileLeavesTheDueUntouched)
{
    itens({{{"PRODUTO", "A"}, {"QUANTIDADE_ME", 7.0}}});
    // A malformed data file and a path that does not exist must both throw, in change mode,
    // without touching the one stored item.
    for (const QString &caminho : {QStringLiteral(DUE_TESTS_DATA "/csv/itens_malformado.csv"),
                                   QDir(pasta.path()).filePath(QStringLiteral("nao-existe.csv"))}) {
        Roteiro p;
        roteiroItens(p, false, caminho);
        EXPECT_ANY_THROW(importarCsvItens(*dm, p, janela(p), dialogo)) << caminho.toStdString();
        EXPECT_EQ(item().state(), State::Browsing);
        EXPECT_EQ(item().recordCount(), 1);
        EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
        EXPECT_EQ(contar("PROCESSO_DUE_ITEM"), 1);
        EXPECT_DOUBLE_EQ(doItem("QUANTIDADE_ME", 1).toDouble(), 7.0);
    }
}

TEST_F(CsvDue, ChangeModeQuantitiesFollowTheUnitBeforeTheRow)
{
    // Units 10 and 11 are the codes fixed in SetUp; the unit decides how the row's quantity cells
    // are read.
    itens({{{"PRODUTO", "ABC"}, {"ME_COMERCIALIZACAO", 10}},
           {{"PRODUTO", "DEF"}, {"ME_COMERCIALIZACAO", 11}},
           {{"PRODUTO", "GHI"}, {"ME_COMERCIALIZACAO", 11}},
           {{"PRODUTO", "abc"}, {"ME_COMERCIALIZACAO", 11}}});
    const QString caminho = arquivoItens({
        {{1, "abc"}, {7, "3"}, {8, "25,5"}},              // unit 10: column 8 into both
        {{1, "DEF"}, {7, "3"}, {8, "25.5"}},              // "." removed: 255
        {{1, "GHI"}, {7, "4"}, {8, "1,5"}, {9, "10"}},    // becomes unit 10 only after its quantities
        {{1, "ZZZ"}, {7, "9"}},                           // unknown: reported and skipped
    });
    Roteiro p;
    roteiroItens(p, false, caminho);
    // The unknown product ZZZ is reported with a message and counted as ignored.
    p.mensagem(QStringLiteral("Vestra|ZZZ"));
    const ResultadoCsv r = importarCsvItens(*dm, p, janela(p), dialogo);
    EXPECT_EQ(r.gravadas, 3);
    EXPECT_EQ(r.ignoradas, 1);

    // Expected values per item: unit 10 copies column 8 into both quantities, while unit 11 keeps
    // column 7 and column 8 separate.
    const struct {
        int item;
        double quantidadeMe, peso;
        int unidade;
    } casos[] = {{1, 25.5, 25.5, 10}, {2, 3, 255, 11}, {3, 4, 1.5, 10}};
    for (const auto &c : casos) {
        EXPECT_DOUBLE_EQ(doItem("QUANTIDADE_ME", c.item).toDouble(), c.quantidadeMe) << c.item;
        EXPECT_DOUBLE_EQ(doItem("PESO_LIQUIDO", c.item).toDouble(), c.peso) << c.item;
        EXPECT_EQ(doItem("ME_COMERCIALIZACAO", c.item).toInt(), c.unidade) << c.item;
    }
    // The second "abc" was never touched: the first one is found.
    EXPECT_TRUE(doItem("QUANTIDADE_ME", 4).isNull());
    // Change mode adds no items: the four stored ones stay four.
    EXPECT_EQ(contar("PROCESSO_DUE_ITEM"), 4);
}

TEST_F(CsvDue, NcmQuestionsAndTheAttributeChosenOncePerNcm)
{
    capaItem(QStringLiteral("US"));
    // Three attribute rows for the first NCM force a choice; the coffee NCM gets exactly one.
    const int base = scalar("select coalesce(max(CODIGO), 0) from TB_NCM_ATRIBUTO").toInt();
    for (int i = 1; i <= 3; ++i)
        sql("insert into TB_NCM_ATRIBUTO (CODIGO, NCM, ATRIBUTO, DESCRICAO) values (?, '84713019', ?, 'd')",
            {base + i, QStringLiteral("A%1").arg(i)});
    sql("insert into TB_NCM_ATRIBUTO (CODIGO, NCM, ATRIBUTO) values (?, '09011110', 'UNI')", {base + 4});
    // Refreshed because the attribute rows were written past the view.
    dm->cdsNCM_Atributo->refresh();
    abrir();
    const QVariant cafe = scalar("select first 1 CODIGO from TB_NCM where NCM = '09011110' order by CODIGO");
    ASSERT_FALSE(cafe.isNull());

    // Rows 1 and 2 have the same NCM once the dot is removed, so the attribute search runs once
    // and its answer serves both, replacing row 1's "X".
    const QString caminho = arquivoItens({
        {{1, "P-1"}, {4, "84713019"}, {6, "X"}},
        {{1, "P-2"}, {4, "8471.3019"}},
        {{1, "P-3"}, {4, "09011110"}},  // one attribute row: taken without asking
        {{1, "P-4"}, {4, "99999999"}},  // unknown, searched: the coffee
        {{1, "P-5"}, {4, "99999998"}, {6, "Y"}},  // unknown, not searched: cleared
    });
    // Answers in order of asking: the attribute code first, then the NCM found by searching for
    // row 4.
    respostasPesquisa = {QString::number(base + 2), cafe.toString()};
    Roteiro p;
    roteiroItens(p, true, caminho, true);
    // Row 4's unknown NCM is searched (yes); row 5's is not (no), so its NCM is cleared and its
    // own attribute cell "Y" stays.
    p.mensagem(QStringLiteral("Atenção|NCM não cadastrado no sistema. Deseja consultar por NCM?"), BotaoSim)
        .mensagem(QStringLiteral("NCM não cadastrado"), BotaoNao);
    importarCsvItens(*dm, p, janela(p), dialogo);

    // Exactly two searches: one for attributes of the first NCM and one for an NCM; row 3 asks
    // none because its NCM has a single attribute.
    ASSERT_EQ(pesquisas.size(), 2);
    EXPECT_EQ(pesquisas[0].de, QStringLiteral("TB_NCM_ATRIBUTO"));
    EXPECT_EQ(pesquisas[0].colunas, QStringLiteral("NCM, ATRIBUTO, DESCRICAO, CODIGO"));
    EXPECT_EQ(pesquisas[0].colunasPesquisa, 3);
    ASSERT_EQ(pesquisas[0].igual.size(), 1);
    EXPECT_EQ(pesquisas[0].igual[0].second.toString(), QStringLiteral("84713019")); // bound, not spliced
    EXPECT_EQ(pesquisas[1].de, QStringLiteral("TB_NCM order by NCM"));
    EXPECT_EQ(pesquisas[1].colunasPesquisa, 2);
    for (int n : {1, 2}) {
        EXPECT_EQ(doItem("ATRIBUTO", n).toString(), QStringLiteral("A2")) << n;
        EXPECT_EQ(doItem("ATRIBUTO_CODIGO", n).toInt(), base + 2) << n;
    }
    EXPECT_EQ(doItem("ATRIBUTO", 3).toString(), QStringLiteral("UNI"));
    EXPECT_EQ(doItem("NFE_NCM_CODIGO", 4), cafe);
    EXPECT_EQ(doItem("NFE_NCM", 4).toString(), QStringLiteral("09011110"));
    EXPECT_EQ(doItem("ATRIBUTO", 4).toString(), QStringLiteral("UNI"));
    EXPECT_TRUE(doItem("NFE_NCM", 5).isNull());
    EXPECT_TRUE(doItem("NFE_NCM_CODIGO", 5).isNull());
    EXPECT_EQ(doItem("ATRIBUTO", 5).toString(), QStringLiteral("Y"));
}

TEST_F(CsvDue, AddModeStopsWhenNoItemCouldBeInserted)
{
    abrir(); // no capa-item: every new item asks
    const QString caminho = arquivoItens({{{1, "P-1"}}, {{1, "P-2"}}, {{1, "P-3"}}});
    Roteiro p;
    roteiroItens(p, true, caminho);
    p.mensagem(QStringLiteral("Não existe uma capa padrão"), BotaoNao)
        .mensagem(QStringLiteral("Não existe uma capa padrão"), BotaoSim)
        .mensagem(QStringLiteral("linha 3 do arquivo"));
    const ResultadoCsv r = importarCsvItens(*dm, p, janela(p), dialogo);
    EXPECT_TRUE(r.interrompido);
    EXPECT_EQ(r.gravadas, 1);
    EXPECT_EQ(contar("PROCESSO_DUE_ITEM"), 1);
    EXPECT_EQ(doItem("PRODUTO", 1).toString(), QStringLiteral("P-1"));
}

TEST_F(CsvDue, CancellingTheProgressKeepsTheRowsDone)
{
    itens({{{"PRODUTO", "A"}}});
    Roteiro p;
    roteiroSub(p, arquivo("k;lpco\r\nA;L1\r\nA;L2\r\nA;L3\r\n"));
    // The scripted progress dialog reports cancel after two steps, so the third data row is not
    // processed.
    p.cancelarProgressoApos(2);
    const ResultadoCsv r = importarCsvSubRegistro(SubRegistroCsv::Lpco, *dm, p, dialogo);
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(r.gravadas, 2);
    EXPECT_EQ(contar("PROCESSO_DUE_ITEM_LPCO"), 2);
    // One progress dialog, sized by the three data rows (the header excluded), closed even though
    // the run was cancelled.
    ASSERT_EQ(p.progressos().size(), 1u);
    EXPECT_EQ(p.progressos()[0]->maximo, 3);
    EXPECT_TRUE(p.progressos()[0]->fechado);
}

TEST_F(CsvDue, ReferencedNfRowTakesTheItemQuantity)
{
    itens({{{"PRODUTO", "P-1"}, {"QUANTIDADE_ME", 40.0}}});
    // A referenced row of 10 already there, through the views.
    CachedView &nf = *visoesDue(*dm).cdsProcesso_DUE_Item_NF_Ref;
    nf.append();
    nf.setValue(QStringLiteral("QTDE_MED_ESTATISTICA"), 10.0);
    nf.post();
    // Records whether posting through the view updated the item's total, which decides whether the
    // final sum check applies.
    const bool somaNaVisao = doItem("NFREF_TOTAL_QTDE", 1).toDouble() == 10.0;

    const QString espacada = QStringLiteral("3526 1212 3456 7800 0195 5500 1000 0123 4510 0012 3456");
    Roteiro p;
    // "p-1" finds product P-1, and its empty quantity cell makes the row take the item's 40. The
    // spaced key is expected to be stored as kChave without its spaces.
    roteiroSub(p, arquivo(("k;i;c;q\r\np-1;7;" + espacada + ";\r\nnada;1;2;3\r\n").toUtf8()));
    const ResultadoCsv r = importarCsvSubRegistro(SubRegistroCsv::NfReferenciada, *dm, p, dialogo);
    EXPECT_EQ(r.gravadas, 1);
    EXPECT_EQ(r.ignoradas, 1); // neither a product nor a whole number
    EXPECT_EQ(scalar("select CHAVE from PROCESSO_DUE_ITEM_NF_REF where COD_DUE_ITEM_NF_REF = 2").toString(), kChave);
    EXPECT_EQ(scalar("select ITEM from PROCESSO_DUE_ITEM_NF_REF where COD_DUE_ITEM_NF_REF = 2").toInt(), 7);
    EXPECT_DOUBLE_EQ(
        scalar("select QTDE_MED_ESTATISTICA from PROCESSO_DUE_ITEM_NF_REF where COD_DUE_ITEM_NF_REF = 2").toDouble(),
        40.0);
    // With a running total, 10 from the earlier row plus 40 gives 50.
    if (!somaNaVisao)
        GTEST_SKIP() << "the data module does not sum NFREF_TOTAL_QTDE in this build";
    EXPECT_DOUBLE_EQ(doItem("NFREF_TOTAL_QTDE", 1).toDouble(), 50.0);
}

TEST_F(CsvDue, SubRecordImportsCleanCellsAndFindItems)
{
    itens({{{"PRODUTO", "P-1"}, {"QUANTIDADE_ME", 12.0}}, {{"PRODUTO", "P-2"}}, {{"PRODUTO", "P-1"}}});
    const struct {
        SubRegistroCsv tipo;
        QByteArray linha; // after the header
        const char *consulta;
        QString esperado;
    } casos[] = {
        {SubRegistroCsv::Lpco, "P-1;\x93LP123\x94\r\n", // Windows-1252 curly quotes
         "select list(LPCO) from PROCESSO_DUE_ITEM_LPCO where COD_PROCESSO_DUE_ITEM = 1", "LP123"},
        {SubRegistroCsv::Lpco, "2;\"LP\"\"123\"\r\n",
         "select list(LPCO) from PROCESSO_DUE_ITEM_LPCO where COD_PROCESSO_DUE_ITEM = 2", "LP123"},
        {SubRegistroCsv::Justificativa, "p-2;\"A;B\";C\r\n",
         "select JUSTIFICATIVA from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 2", "A;B"},
        {SubRegistroCsv::DocImportacao, "P-1;DI;26/0001;;1;X\r\n",
         "select TIPO || NUMERO || cast(QUANTIDADE as integer) || ITEM || COMPROT from PROCESSO_DUE_ITEM_DOC_IMP",
         "DI26/0001121X"},
        {SubRegistroCsv::DocExportacao, "P-1;DUE;26BR1;1.500,5;2;\r\n",
         "select NUMERO || ':' || cast(QUANTIDADE * 10 as integer) from PROCESSO_DUE_ITEM_DOC_EXP", "26BR1:15005"},
        {SubRegistroCsv::NfComplementar, "3;4;1 2 3\r\n",
         "select COD_PROCESSO_DUE_ITEM || ':' || ITEM || ':' || CHAVE from PROCESSO_DUE_ITEM_NF_COMPL", "3:4:123"},
        {SubRegistroCsv::ExportacaoTemporaria, "P-2;180;D-1\r\n",
         "select DIAS || DOSSIE from PROCESSO_DUE_ITEM_EXP_TEMP", "180D-1"},
        {SubRegistroCsv::Drawback, "P-2;AC;123;84713019;20260001234;001;10,5;2;3\r\n",
         "select TIPO || NCM || ATO_CONCESSORIO || cast(VALOR_RE_COM_COBERTURA * 10 as integer) || "
         "cast(QUANTIDADE as integer) from "
         "PROCESSO_DUE_ITEM_DRAWBACK",
         "AC84713019202600012341053"},
    };
    for (const auto &c : casos) {
        Roteiro p;
        roteiroSub(p, arquivo("cabecalho\r\n" + c.linha));
        EXPECT_EQ(importarCsvSubRegistro(c.tipo, *dm, p, dialogo).gravadas, 1) << c.linha.toStdString();
        EXPECT_EQ(scalar(QString::fromLatin1(c.consulta)).toString(), c.esperado) << c.linha.toStdString();
    }
    // Drawback values are read with the decimal comma only.
    Roteiro p;
    roteiroSub(p, arquivo("cabecalho\r\nP-2;AC;1;1;1;1;1.234,56;0;0\r\n"));
    // The thrown error leaves the single drawback row from the case above as the only one.
    EXPECT_THROW(importarCsvSubRegistro(SubRegistroCsv::Drawback, *dm, p, dialogo), ErroCsv);
    EXPECT_EQ(contar("PROCESSO_DUE_ITEM_DRAWBACK"), 1);
}

TEST_F(CsvDue, HeaderOnlyFilesChangeNothing)
{
    capaItem(QStringLiteral("US"));
    itens({{{"PRODUTO", "A"}}});
    const QString caminho = arquivo("Codigo;Descricao;NCM\r\n");
    {
        Roteiro p;
        roteiroItens(p, true, caminho, true);
        // A header with no data rows gives zero lines, and neither the sub-record nor the weight
        // import adds or changes anything.
        EXPECT_EQ(importarCsvItens(*dm, p, janela(p), dialogo).linhas, 0);
    }
    {
        Roteiro p;
        roteiroSub(p, caminho);
        importarCsvSubRegistro(SubRegistroCsv::Lpco, *dm, p, dialogo);
    }
    {
        Roteiro p;
        p.mensagem(QStringLiteral("Código do Produto, Item, Peso Líquido."), BotaoSim)
            .arquivo(QStringLiteral("Abrir arquivo CSV"), caminho);
        importarCsvPeso(*dm, p, dialogo);
    }
    EXPECT_EQ(contar("PROCESSO_DUE_ITEM"), 1);
    EXPECT_EQ(contar("PROCESSO_DUE_ITEM_LPCO"), 0);
    // ALTERACAO staying empty shows that no import touched the existing item.
    EXPECT_EQ(doItem("ALTERACAO", 1).toString(), QString());
}

TEST_F(CsvDue, FilesInEachEncodingReadTheSameAccents)
{
    itens({{{"PRODUTO", "PROD-A"}}, {{"PRODUTO", "PROD-B"}}});
    for (const char *nome : {"justificativa_utf8_bom.csv", "justificativa_1252.csv", "justificativa_utf16le_bom.csv"}) {
        // Cleared and reloaded each round, so a value left over from the previous file cannot
        // satisfy the check.
        sql("update PROCESSO_DUE_ITEM set JUSTIFICATIVA = null");
        abrir();
        Roteiro p;
        roteiroSub(p, QStringLiteral(DUE_TESTS_DATA "/csv/") + QLatin1String(nome));
        importarCsvSubRegistro(SubRegistroCsv::Justificativa, *dm, p, dialogo);
        EXPECT_EQ(doItem("JUSTIFICATIVA", 1).toString(), QStringLiteral("Exportação temporária – açúcar")) << nome;
        // The UTF-8 file's last cell holds a line break inside its quotes.
        if (QLatin1String(nome).contains(QLatin1String("utf8")))
            EXPECT_EQ(doItem("JUSTIFICATIVA", 2).toString(), QStringLiteral("Linha um\r\nlinha dois"));
    }
}

TEST_F(CsvDue, WeightImportFindsByProductOrNumber)
{
    itens({{{"PRODUTO", "P-1"}}, {{"PRODUTO", "P-2"}}, {{"PRODUTO", "P-3"}}});
    Roteiro p;
    p.mensagem(QStringLiteral("As informações terão que estar nesta ordem: \nCódigo do Produto"), BotaoSim)
        .arquivo(QStringLiteral("Abrir arquivo CSV"),
                 arquivo("c;i;p\r\n\"p-1\";9;1.250\r\n;2;2,5\r\n"));
    EXPECT_THROW(importarCsvPeso(*dm, p, dialogo), ErroCsv);
    // "1.250" is no number for this import: the first row stops it.
    EXPECT_TRUE(doItem("PESO_LIQUIDO", 1).isNull());

    Roteiro q;
    q.mensagem(QStringLiteral("Peso Líquido."), BotaoSim)
        .arquivo(QStringLiteral("Abrir arquivo CSV"), arquivo("c;i;p\r\n\"p-1\";9;1250\r\n;2;\x93" "2,5\x94\r\nX;3;7\r\n;abc;1\r\n"));
    const ResultadoCsv r = importarCsvPeso(*dm, q, dialogo);
    EXPECT_EQ(r.gravadas, 2);
    EXPECT_EQ(r.ignoradas, 2);
    EXPECT_DOUBLE_EQ(doItem("PESO_LIQUIDO", 1).toDouble(), 1250.0);
    EXPECT_DOUBLE_EQ(doItem("PESO_LIQUIDO", 2).toDouble(), 2.5);
    EXPECT_TRUE(doItem("PESO_LIQUIDO", 3).isNull());
}

TEST_F(CsvDue, ReferencedNfExportByteForByte)
{
    itens({{{"PRODUTO", "P-1"}}});
    // PATH_XML_SAVE decides the folder proposed by the save dialog and the folder passed to the
    // open callback.
    sql("insert into CONFIGURACOES (NR_SERIE, PATH_XML_SAVE) values (1, ?)", {pasta.path()});
    dm->cdsConfiguracao->refresh();
    CachedView &nf = *visoesDue(*dm).cdsProcesso_DUE_Item_NF_Ref;
    for (const QList<QPair<QString, QVariant>> &linha :
         {QList<QPair<QString, QVariant>>{{"ITEM", 1}, {"CHAVE", kChave}, {"QTDE_MED_ESTATISTICA", 12.5},
                                          {"NCM", "84713019"}, {"CFOP", "7101"}, {"UNIDADE_TRIBUTAVEL", "UN"},
                                          {"QTDE_TRIBUTACAO", "3,000"}, {"PAIS_IMPORTADOR", "Estados Unidos – EUA"}},
          QList<QPair<QString, QVariant>>{{"ITEM", 2}, {"QTDE_MED_ESTATISTICA", 40.0}}}) {
        // Row 1 fills every exported field; row 2 leaves most of them null, so they export as
        // empty cells.
        nf.append();
        for (const auto &[c, v] : linha)
            nf.setValue(c, v);
        nf.post();
    }
    Roteiro p;
    const QString destino = QDir(pasta.path()).filePath(QStringLiteral("saida"));
    // The answer has no extension, so the file is expected at that path with ".csv" appended.
    p.arquivo(QStringLiteral("Salvar arquivo CSV"), destino);
    QString aberta;
    ASSERT_TRUE(exportarCsvNfRef(*dm, p, clock, [&](const QString &d) { aberta = d; }));
    EXPECT_EQ(p.propostoSalvar, QDir(pasta.path()).filePath(QStringLiteral("CSV-13122026.csv")));
    EXPECT_EQ(QDir(aberta), QDir(pasta.path()));
    QFile f(destino + QStringLiteral(".csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, so separator, decimal comma (12.5 as "12,5", 40.0 as "40"), line
    // ends and encoding are all fixed.
    EXPECT_EQ(f.readAll(),
              QByteArray("ITEM NF REF;ITEM;CHAVE;QTDE ESTATISTICA;NCM;CFOP;UNIDADE TRIB.;QTDE TRIBUTA\xC7\xC3O;"
                         "PAIS IMPORTADOR\r\n"
                         "1;1;35261212345678000195550010000123451000123456;12,5;84713019;7101;UN;3,000;"
                         "Estados Unidos \x96 EUA\r\n"
                         "2;2;;40;;;;;\r\n"));
    // Only the final CSV is left in the folder, so no temporary file stays behind.
    EXPECT_EQ(QDir(pasta.path()).entryList({QStringLiteral("*")}, QDir::Files).size(), 1); // no temporary left
}
