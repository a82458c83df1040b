/*
 * Tests the reference-table imports and the code-table views on a temporary database. It covers
 * each import member's rule for turning file lines into rows, and the whole file command with its
 * prompts, progress window and code-page copy under CSV. It also covers tables left unchanged
 * after a bad line, a refusal or a cancel, the recintos XML import, and key numbering when rows
 * are added or posted. Finally it checks the NCM description builder and the default database's
 * contents. The fixture opens a data module on a fresh database before each test; its helpers run
 * SQL, read rows as text, write files into a temporary folder and find a member's descriptor by
 * window name.
 */
#include "registers/core/ImportacaoTabela.h"
#include "app/core/PrimeiroInicio.h"
#include "app/core/TDM.h"
#include "platform/io/CodePage.h"
#include "platform/io/Csv.h"
#include "schema/DadosReferencia.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using db::CachedView;

namespace {

// Each test gets its own empty database and temporary folder. The clock is fixed to one instant,
// so the data module sees the same time on every run.
class Tabelas : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    QTemporaryDir pasta;
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        // The initial views are opened here because the tests use dm's cds views both to check
        // results and as targets of the import commands.
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
    }

    void sql(const QString &texto, const QVariantList &params = {}) { dm->conexao().executeDirect(texto, params); }

    // The table's rows as "value|value|...", fixed-length texts without their padding.
    QStringList linhas(const QString &select)
    {
        QStringList r;
        // Each query runs in a read-only transaction of its own, committed once all rows are
        // fetched.
        db::Transaction tx(dm->conexao(), db::Transaction::Mode::ReadOnly);
        db::Statement st(tx, select);
        st.execute();
        while (st.fetch()) {
            QStringList valores;
            for (int i = 0; i < st.columnCount(); ++i) {
                QString v = st.value(i).toString();
                // CHAR columns come back padded with spaces. Chopping the trailing spaces lets
                // expected rows be written plainly, for example "RJ|Rio de Janeiro".
                while (v.endsWith(QLatin1Char(' ')))
                    v.chop(1);
                valores << v;
            }
            // One string per row, with the columns joined by "|" in the order the select lists
            // them.
            r << valores.join(QLatin1Char('|'));
        }
        tx.commit();
        return r;
    }

    // Raw bytes are written, so each test controls the file's encoding and line ends exactly. A
    // failed open is reported, but the path is still returned.
    QString arquivo(const QString &nome, const QByteArray &bytes)
    {
        const QString caminho = pasta.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return caminho;
    }

    const DescritorImportacao &membro(const char *janela)
    {
        // Looks up the import descriptor registered under a window name; a failed lookup is
        // reported with that name.
        const DescritorImportacao *d = descritorImportacao(QString::fromLatin1(janela));
        EXPECT_NE(d, nullptr) << janela;
        return *d;
    }

    // The program folder, with its trailing slash; importarArquivo keeps its copy of each imported
    // file under CSV/ inside it.
    QString programa() const { return pasta.path() + QLatin1Char('/'); }
};

} // namespace

// Each member's own rule, on a small file that shows it.
TEST_F(Tabelas, EachImportTakesItsFieldsByItsRule)
{
    // Each case names a member by its window and gives the file text, a select over the member's
    // table, and the expected rows as linhas() prints them. The cases cover: Estados taking the
    // code from the UF column and skipping the empty line, and InstrNeg ignoring its SEQ column.
    // They also cover NALADI numbering its keys 1 and 2 in file order, Moeda reading ";" and
    // skipping the repeated 220, Via storing "01" as the number 1, and Especie keeping "01" as
    // text.
    const struct {
        const char *janela;
        const char *arquivo;
        const char *select;
        QStringList esperado;
    } casos[] = {
        // Codes padded to three; a code that pads to one already taken is skipped.
        {"TfrmPaises", "CODIGO,SIGLA,NOME\n5,AF,Afeganistão\n005,XX,Repetido\n105,BR,\"Brasil, República\"\n",
         "select CODIGO, SIGLA, DESCRICAO from TB_PAISES order by CODIGO",
         {"005|AF|Afeganistão", "105|BR|Brasil, República"}},
        {"TfrmEstados", "IBGE,NOME,UF\n35,São Paulo,SP\n\n33,Rio de Janeiro,RJ\n",
         "select CODIGO, DESCRICAO from TB_UF order by CODIGO", {"RJ|Rio de Janeiro", "SP|São Paulo"}},
        // Only seven-character codes: the header and a short code are not taken.
        {"TfrmUniDesEmb", "CODIGO,NOME\n0817800,\"PORTO DE SANTOS, SP\"\n81780,CURTO\n0817600,GUARULHOS\n",
         "select CODIGO, DESCRICAO from TB_UNIDADESRF order by CODIGO",
         {"0817600|GUARULHOS", "0817800|PORTO DE SANTOS, SP"}},
        // The "not used" instrument comes first, then the file's.
        {"TfrmInstrNeg", "SEQ,CODIGO,DESCRICAO\n1,10,CARTA DE CRÉDITO\n",
         "select CODIGO, DESCRICAO from TB_INSTRUMENTONEGOCIACAO order by CODIGO",
         {"0|INSTRUMENTO NÃO UTILIZADO", "10|CARTA DE CRÉDITO"}},
        // The first two lines are never rows.
        {"TfrmDocumentoInstrutivo", "Tabela de documentos\nCODIGO,DESCRICAO\n3,FATURA COMERCIAL\n",
         "select CODIGO, DESCRICAO from DOCUMENTO_INSTRUTIVO", {"3|FATURA COMERCIAL"}},
        // A doubled quote inside a quoted field stands for one.
        {"TfrmEnquadramento", "CODIGO,DESCRICAO\n80000,\"EXPORTAÇÃO \"\"NORMAL\"\", SEM BENEFÍCIO\"\n",
         "select CODIGO, DESCRICAO from TB_ENQUADRAMENTO", {"80000|EXPORTAÇÃO \"NORMAL\", SEM BENEFÍCIO"}},
        {"TfrmCodNALADI", "NALADI,DESCRICAO\n01011000,Cavalos\n01019000,Outros\n",
         "select CODIGO, NALADI, DESCRICAO from TB_NALADI order by CODIGO",
         {"1|01011000|Cavalos", "2|01019000|Outros"}},
        {"TfrmMoeda", "CODIGO;DESCRICAO;SIMBOLO\n220;DOLAR DOS EUA;USD\n220;REPETIDO;XXX\n978;EURO;EUR\n",
         "select CODIGO, DESCRICAO, SIMBOLO from TB_MOEDA order by CODIGO", {"220|DOLAR DOS EUA|USD", "978|EURO|EUR"}},
        {"TfrmVia", "CODIGO,DESCRICAO\n01,MARITIMA\n04,AEREA\n", "select CODIGO, DESCRICAO from VIA order by CODIGO",
         {"1|MARITIMA", "4|AEREA"}},
        {"TfrmEspecie", "CODIGO,DESCRICAO\n01,AMARRADO\n", "select CODIGO, DESCRICAO from TB_ESPECIE", {"01|AMARRADO"}},
        // The first cell packs the NCM and its destaque; keys are numbered.
        {"TfrmNCM_Destaque", "CODIGO,DESCRICAO\n8471301901,\"Outros, com tela\"\n0901111000,Café\n",
         "select CODIGO, NCM, DESTAQUE, DESCRICAO from TB_NCM_DESTAQUE order by CODIGO",
         {"1|84713019|01|Outros, com tela", "2|09011110|00|Café"}},
    };
    // The lines are split from the UTF-8 text and fed straight to importarLinhas, with no prompts
    // or file reading, so only the member's parsing and storing rule is tested.
    for (const auto &c : casos) {
        const QStringList entrada = io::dividirLinhas(QString::fromUtf8(c.arquivo));
        importarLinhas(dm->conexao(), membro(c.janela), entrada);
        // Each member writes only its own table, so one fixture database serves every case without
        // the rows of one case showing in another's select.
        EXPECT_EQ(linhas(QString::fromLatin1(c.select)), c.esperado) << c.janela;
    }
}

TEST_F(Tabelas, ImportReplacesTheRowsAndReopensTheViewOnItsFirstRow)
{
    // An old country row to be replaced. The refresh loads it into the view first, so the later
    // count of one shows the view was reopened rather than appended to.
    sql(QStringLiteral("insert into TB_PAISES (CODIGO, DESCRICAO) values ('999', 'Antigo')"));
    dm->cdsPais->refresh();
    // Windows-1252 text in a UTF-8 member's file, and a UTF-8 file with a byte-order mark in a member read in
    // the code page: both read as they were written. The copy under "CSV" is in the code page, lines ended
    // by CR LF.
    const QString estados = arquivo(QStringLiteral("uf.csv"), io::paraWindows1252(QStringLiteral("c,n,uf\n35,São Paulo,SP\n")));
    const QString paises = arquivo(QStringLiteral("paises.csv"), "\xEF\xBB\xBF" + QStringLiteral("c,s,n\n13,AF,Afeganistão\n").toUtf8());
    // Each import asks for a confirmation and then for a file; the scripted prompts answer Sim and
    // hand over the path, queued in the order the two imports will ask.
    prompts.mensagem(QStringLiteral("ATENÇÃO!!! Ao importar nova tabela"), BotaoSim).arquivo(QString(), estados);
    prompts.mensagem(QStringLiteral("ATENÇÃO!!!"), BotaoSim).arquivo(QString(), paises);

    EXPECT_EQ(importarArquivo(prompts, *dm->cdsUF, membro("TfrmEstados"), programa()), ResultadoImportacao::Importada);
    // The confirmation before the Estados import is shown with the warning icon.
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Aviso);
    EXPECT_EQ(importarArquivo(prompts, *dm->cdsPais, membro("TfrmPaises"), programa()), ResultadoImportacao::Importada);

    // TB_UF holds only the file's row, decoded from Windows-1252 as written.
    EXPECT_EQ(linhas(QStringLiteral("select CODIGO, DESCRICAO from TB_UF")), QStringList{QStringLiteral("SP|São Paulo")});
    // The old "999" row is gone, and the reopened view sits on the single imported row.
    EXPECT_EQ(dm->cdsPais->recordCount(), 1);
    EXPECT_EQ(dm->cdsPais->text(QStringLiteral("DESCRICAO")), QStringLiteral("Afeganistão"));
    // The Paises copy is named PAISLOCODE.CSV. It is written in Windows-1252 with CR LF line ends,
    // although the source was UTF-8 with a byte-order mark and LF ends.
    QFile copia(pasta.filePath(QStringLiteral("CSV/PAISLOCODE.CSV")));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), io::paraWindows1252(QStringLiteral("c,s,n\r\n13,AF,Afeganistão\r\n")));
    // One progress window per import. The second counts the file's one data row as its maximum and
    // is closed when the import ends.
    ASSERT_EQ(prompts.progressos().size(), 2u);
    EXPECT_EQ(prompts.progressos()[1]->texto, QStringLiteral("Importando arquivo..."));
    EXPECT_EQ(prompts.progressos()[1]->maximo, 1);
    EXPECT_TRUE(prompts.progressos()[1]->fechado);
}

// The destaque file is read as UTF-8 and its copy is kept in the code page.
TEST_F(Tabelas, DestaqueFileIsReadAsUtf8AndCopiedInTheCodePage)
{
    // A row that must disappear: the query below expects only the imported row, so the import
    // replaces the whole table.
    sql(QStringLiteral("insert into TB_NCM_DESTAQUE (CODIGO, NCM, DESTAQUE) values (7, '11111111', '99')"));
    const QString csv = arquivo(QStringLiteral("destaque.csv"),
                                QStringLiteral("CODIGO,DESCRICAO\n0901111001,Café torrado\n").toUtf8());
    prompts.mensagem(QStringLiteral("ATENÇÃO!!!"), BotaoSim).arquivo(QString(), csv);
    EXPECT_EQ(importarArquivo(prompts, *dm->cdsNCM_Destaque, membro("TfrmNCM_Destaque"), programa()),
              ResultadoImportacao::Importada);
    // "0901111001" splits into NCM 09011110 and destaque 01. "Café" arrives intact, which shows
    // the file was read as UTF-8.
    EXPECT_EQ(linhas(QStringLiteral("select NCM, DESTAQUE, DESCRICAO from TB_NCM_DESTAQUE")),
              QStringList{QStringLiteral("09011110|01|Café torrado")});
    QFile copia(pasta.filePath(QStringLiteral("CSV/DESTAQUE.CSV")));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), io::paraWindows1252(QStringLiteral("CODIGO,DESCRICAO\r\n0901111001,Café torrado\r\n")));
    // The fixture is fresh, so this is the test's only progress window; its maximum of 1 is the
    // file's single data line.
    ASSERT_EQ(prompts.progressos().size(), 1u);
    EXPECT_EQ(prompts.progressos()[0]->maximo, 1);
}

TEST_F(Tabelas, BadLineOrRefusalLeavesTheTableAsItWas)
{
    sql(QStringLiteral("insert into TB_PAISES (CODIGO, DESCRICAO) values ('105', 'Brasil')"));
    dm->cdsPais->refresh();
    // A snapshot of every column, compared after each failed, refused or cancelled attempt below.
    const QStringList antes = linhas(QStringLiteral("select * from TB_PAISES"));

    // Line 3 holds a code that does not fit the column.
    const QString ruim = arquivo(QStringLiteral("ruim.csv"), "c,s,n\n13,AF,Afeganistao\n1234,XX,Longo\n");
    prompts.mensagem(QStringLiteral("ATENÇÃO"), BotaoSim).arquivo(QString(), ruim);
    try {
        importarArquivo(prompts, *dm->cdsPais, membro("TfrmPaises"), programa());
        ADD_FAILURE() << "a linha ruim passou";
    } catch (const ErroImportacao &e) {
        EXPECT_EQ(e.linha(), 3);
        EXPECT_TRUE(e.texto().contains(QStringLiteral("linha 3"))) << e.texto().toStdString();
        EXPECT_TRUE(e.texto().contains(QStringLiteral("CODIGO"))) << e.texto().toStdString();
    }
    // The progress window is closed even though the import threw.
    EXPECT_TRUE(prompts.progressos().back()->fechado);
    EXPECT_EQ(linhas(QStringLiteral("select * from TB_PAISES")), antes);

    // A repeated key where the member does not skip repeats is refused by the database.
    EXPECT_THROW(importarLinhas(dm->conexao(), membro("TfrmEstados"), {"h", "1,A,SP", "2,B,SP"}), ErroImportacao);
    // No, and a file dialog closed without a file, change nothing.
    prompts.mensagem(QStringLiteral("ATENÇÃO"), BotaoNao);
    // A No answer gives Recusada and an empty path from the file dialog gives SemArquivo. Neither
    // opens a progress window's work on the table.
    EXPECT_EQ(importarArquivo(prompts, *dm->cdsPais, membro("TfrmPaises"), programa()), ResultadoImportacao::Recusada);
    prompts.mensagem(QStringLiteral("ATENÇÃO"), BotaoSim).arquivo(QString(), QString());
    EXPECT_EQ(importarArquivo(prompts, *dm->cdsPais, membro("TfrmPaises"), programa()), ResultadoImportacao::SemArquivo);
    // The user stops it in the progress window.
    const QString bom = arquivo(QStringLiteral("bom.csv"), "c,s,n\n13,AF,A\n17,AL,B\n");
    // The user stops after the first step. A message holding "cancelada" is expected next, and the
    // row already read is not kept.
    prompts.mensagem(QStringLiteral("ATENÇÃO"), BotaoSim).arquivo(QString(), bom).cancelarProgressoApos(1);
    prompts.mensagem(QStringLiteral("cancelada"));
    EXPECT_EQ(importarArquivo(prompts, *dm->cdsPais, membro("TfrmPaises"), programa()), ResultadoImportacao::Cancelada);
    // After every attempt TB_PAISES matches the snapshot, and TB_UF stays empty, since the
    // repeated-key run left nothing behind.
    EXPECT_EQ(linhas(QStringLiteral("select * from TB_PAISES")), antes);
    EXPECT_EQ(linhas(QStringLiteral("select * from TB_UF")), QStringList());
}

TEST_F(Tabelas, RecintosComePaddedOnceAndEntitiesAreNotResolved)
{
    // A file whose contents must never reach the table: the XML below declares an external entity
    // that points at it.
    const QString segredo = arquivo(QStringLiteral("segredo.txt"), "SEGREDO-DO-SISTEMA");
    const QByteArray xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE Recintos [<!ENTITY x SYSTEM \"file://%1\">]>\n"
        "<Recintos>\n"
        "  <cabecalho>ignorado</cabecalho>\n"
        "  <RecintoAduaneiro><codigo>123</codigo><descricao>Porto Seco &amp; Cia</descricao></RecintoAduaneiro>\n"
        "  <RecintoAduaneiro><codigo>0000123</codigo><descricao>Repetido</descricao></RecintoAduaneiro>\n"
        "  <RecintoAduaneiro><codigo>8911101</codigo><descricao>&x;</descricao></RecintoAduaneiro>\n"
        "  <RecintoAduaneiro><codigo>7</codigo><descricao></descricao></RecintoAduaneiro>\n"
        "</Recintos>\n").arg(segredo).toUtf8();
    // Four recintos give 3 stored rows. 123 is padded to 0000123, and the later 0000123 is a
    // repeat, so it is skipped. The entity is not resolved, so 8911101's description is empty. 7
    // pads to 0000007. The cabecalho element is ignored, and "&amp;" is decoded.
    EXPECT_EQ(importarRecintosXml(dm->conexao(), xml), 3);
    EXPECT_EQ(linhas(QStringLiteral("select CODIGO, DESCRICAO from TB_RECINTO order by CODIGO")),
              (QStringList{"0000007|", "0000123|Porto Seco & Cia", "8911101|"}));

    // A code longer than seven characters stops the import; what was there stays.
    const QByteArray longo = "<r><RecintoAduaneiro><codigo>1</codigo></RecintoAduaneiro>\n"
                             "<RecintoAduaneiro><codigo>12345678</codigo></RecintoAduaneiro></r>";
    try {
        importarRecintosXml(dm->conexao(), longo);
        ADD_FAILURE() << "o código longo passou";
    } catch (const ErroImportacao &e) {
        EXPECT_EQ(e.linha(), 2);
    }
    // The earlier rows remain, and the code 1 from the failed run was not stored.
    EXPECT_EQ(linhas(QStringLiteral("select CODIGO from TB_RECINTO order by CODIGO")),
              (QStringList{"0000007", "0000123", "8911101"}));
    // Blank input returns -1 rather than throwing or returning 0.
    EXPECT_EQ(importarRecintosXml(dm->conexao(), "  \n"), -1);
    // XML that breaks off inside an element throws std::runtime_error.
    EXPECT_THROW(importarRecintosXml(dm->conexao(), "<r><RecintoAduaneiro>"), std::runtime_error);

    // The whole command reopens the view.
    prompts.mensagem(QStringLiteral("ATENÇÃO"), BotaoSim).arquivo(QString(), arquivo(QStringLiteral("r.xml"), xml));
    // importarRecintos asks through the prompts, reads the chosen file and reopens cdsRecinto,
    // which then shows the three rows.
    EXPECT_EQ(importarRecintos(prompts, *dm->cdsRecinto), ResultadoImportacao::Importada);
    EXPECT_EQ(dm->cdsRecinto->recordCount(), 3);
    // A path to a file that does not exist gives SemArquivo, the same result as no path.
    prompts.mensagem(QStringLiteral("ATENÇÃO"), BotaoSim).arquivo(QString(), pasta.filePath(QStringLiteral("nao-existe.xml")));
    EXPECT_EQ(importarRecintos(prompts, *dm->cdsRecinto), ResultadoImportacao::SemArquivo);
}

TEST_F(Tabelas, StatisticalUnitKeepsAPositiveCodeAndNumbersTheOthers)
{
    CachedView &u = *dm->cdsUnidadeNCM;
    // A code that is not positive, or missing, takes one more than the highest stored key. Traced:
    // 0 gives 1 on the empty table, null gives 2, and 50 is kept. After that, -3 gives 51 and an
    // empty text gives 52.
    const struct {
        QVariant codigo;
        int esperado;
    } casos[] = {{0, 1}, {QVariant(), 2}, {50, 50}, {-3, 51}, {QString(), 52}};
    for (const auto &c : casos) {
        u.append();
        u.setValue(QStringLiteral("CODIGO"), c.codigo);
        u.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Unidade"));
        // Each post writes to the database at once, so the next numbering already counts the row
        // posted before it.
        u.post();
        EXPECT_EQ(u.value(QStringLiteral("CODIGO")).toInt(), c.esperado) << c.codigo.toString().toStdString();
    }
    // Every post reached the database at once.
    EXPECT_EQ(linhas(QStringLiteral("select CODIGO from TB_UNIDADE_MEDIDA order by CODIGO")),
              (QStringList{"1", "2", "50", "51", "52"}));
    EXPECT_FALSE(u.hasPendingChanges());
}

TEST_F(Tabelas, CodeTablesWriteOnPostAndDeleteAndKeysComeAtNewRow)
{
    // On append, each of these views fills CODIGO with 1 on its empty table before any value is
    // typed; cancel then drops the row.
    const struct {
        CachedView *visao;
        const char *tabela;
    } casos[] = {{dm->cdsNCM, "TB_NCM"}, {dm->cdsNaladi, "TB_NALADI"}, {dm->cdsDocumentoInstrutivo, "DOCUMENTO_INSTRUTIVO"},
                 {dm->cdsNavio, "NAVIO"}};
    for (const auto &c : casos) {
        c.visao->append();
        EXPECT_EQ(c.visao->value(QStringLiteral("CODIGO")).toInt(), 1) << c.tabela;
        c.visao->cancel();
    }
    // A table the Part left to the program's end writes at once too.
    CachedView &m = *dm->cdsMoeda;
    // The currency row reaches TB_MOEDA on post and leaves it on remove, with no separate apply
    // step in between.
    m.append();
    m.setValue(QStringLiteral("CODIGO"), 220);
    m.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("DOLAR"));
    m.post();
    EXPECT_EQ(linhas(QStringLiteral("select CODIGO from TB_MOEDA")), QStringList{QStringLiteral("220")});
    m.remove();
    EXPECT_TRUE(linhas(QStringLiteral("select CODIGO from TB_MOEDA")).isEmpty());
    // A row without its required key stays being edited.
    dm->cdsPais->append();
    EXPECT_THROW(dm->cdsPais->post(), db::DbError);
    EXPECT_EQ(dm->cdsPais->state(), CachedView::State::Inserting);
}

TEST(DadosReferencia, NcmTextTakesItsParentsWhileItSaysTooLittle)
{
    // Each case lists the NCM levels from the heading down to the item, with the text expected.
    // The item's own text ends the result, and parents are put in front of it, nearest first,
    // while the text so far does not speak for itself.
    const struct {
        QStringList niveis;
        const char *esperado;
    } casos[] = {
        {{"Cavalos, asininos e muares, vivos", "Cavalos", "Outros"}, "Cavalos, asininos e muares, vivos - Cavalos - Outros"},
        {{"Cavalos, asininos e muares, vivos", "Outros"}, "Cavalos, asininos e muares, vivos - Outros"},
        {{"Animais bovinos", "Bovinos domésticos", "Outros", "Para reprodução", "Outros"},
         "Bovinos domésticos - Outros - Para reprodução - Outros"},
        {{"Cavalos, asininos e muares, vivos", "Cavalos", "Reprodutores de raça pura"},
         "Cavalos - Reprodutores de raça pura"},
        {{"Cabeça", "Máquinas automáticas para processamento de dados, portáteis"},
         "Máquinas automáticas para processamento de dados, portáteis"},
        // A long text is enough on its own, even when it starts as "Outros".
        {{"Outros compostos", "Outros", "Outros compostos que contenham um átomo de fósforo ligado a um grupo alquila"},
         "Outros compostos que contenham um átomo de fósforo ligado a um grupo alquila"},
        // A parent that makes it too long goes when the next part speaks for itself.
        {{"Carnes de animais da espécie ovina, frescas, refrigeradas ou congeladas",
          "Outras carnes de animais da espécie ovina, frescas ou refrigeradas", "Carcaças e meias-carcaças"},
         "Outras carnes de animais da espécie ovina, frescas ou refrigeradas - Carcaças e meias-carcaças"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(schema::descricaoNcm(c.niveis), QString::fromUtf8(c.esperado));
    // Too long: the heading is cut, the item's own text stays whole.
    const QString longa = schema::descricaoNcm({QString(150, QLatin1Char('x')), QStringLiteral("Outros")});
    EXPECT_EQ(longa.size(), 100);
    EXPECT_TRUE(longa.endsWith(QStringLiteral("… - Outros"))) << longa.toStdString();
    // A single level longer than 100 characters is cut to 100 as well.
    EXPECT_EQ(schema::descricaoNcm({QString(150, QLatin1Char('x'))}).size(), 100);
}

TEST(PrimeiroInicio, DefaultDatabaseHoldsThePublicTables)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VESTRA.INI"));
    // Builds the default database under dados/ and returns its path; afterwards no file with the
    // ".novo" suffix remains beside it.
    const QString database = prepararBancoPadrao(ini, dir.filePath(QStringLiteral("dados/")));
    EXPECT_FALSE(QFile::exists(database + QStringLiteral(".novo")));
    db::Connection c;
    c.open(fixtures::testAccount(database));
    // Trimmed, so that CHAR padding does not enter the comparisons.
    auto valor = [&](const char *sql) { return c.queryValue(QString::fromUtf8(sql)).toString().trimmed(); };
    EXPECT_EQ(valor("select count(*) from TB_NCM"), QStringLiteral("10515"));
    // As many distinct NCM codes as rows, so no NCM appears twice.
    EXPECT_EQ(valor("select count(distinct NCM) from TB_NCM"), QStringLiteral("10515"));
    EXPECT_EQ(valor("select DESCRICAO from TB_PAISES where CODIGO = '105'"), QStringLiteral("Brasil"));
    EXPECT_EQ(valor("select SIGLA from TB_PAISES where CODIGO = '105'"), QStringLiteral("BR"));
    EXPECT_EQ(valor("select DESCRICAO from TB_UNIDADESRF where CODIGO = '0817800'"), QStringLiteral("PORTO DE SANTOS"));
    EXPECT_EQ(valor("select DESCRICAO || '|' || UNIDADE_MEDIDA from TB_NCM where NCM = '01012900'"),
              QStringLiteral("Cavalos, asininos e muares, vivos - Cavalos - Outros|11"));
    EXPECT_EQ(valor("select SIGLA from TB_UNIDADE_MEDIDA where CODIGO = 10"), QStringLiteral("KGL"));
    // 105 NCMs carry no statistical unit, and the join below finds no unit code missing from
    // TB_UNIDADE_MEDIDA.
    EXPECT_EQ(valor("select count(*) from TB_NCM where UNIDADE_MEDIDA is null"), QStringLiteral("105"));
    EXPECT_EQ(valor("select count(*) from TB_NCM n left join TB_UNIDADE_MEDIDA u on u.CODIGO = n.UNIDADE_MEDIDA "
                    "where n.UNIDADE_MEDIDA is not null and u.CODIGO is null"),
              QStringLiteral("0"));
    EXPECT_EQ(valor("select count(*) from TB_UF"), QStringLiteral("27"));
    EXPECT_EQ(valor("select DESCRICAO || '|' || CODIGO_UF from TB_UF where CODIGO = 'SP'"), QStringLiteral("São Paulo|35"));
    EXPECT_EQ(valor("select count(*) from TB_ESTADOS"), QStringLiteral("27"));
    EXPECT_EQ(valor("select SIMBOLO from TB_MOEDA where CODIGO = 220"), QStringLiteral("USD"));
    EXPECT_EQ(valor("select DESCRICAO from VIA where CODIGO = 1"), QStringLiteral("MARITIMA"));
    EXPECT_EQ(valor("select DESCRICAO from TB_INCOTERMS where CODIGO = 'FOB'"), QStringLiteral("FREE ON BOARD"));
    EXPECT_EQ(valor("select count(*) from TB_INCOTERMS"), QStringLiteral("14"));
    // The list is built over an ordered subquery, so the three document types compare as one
    // string in code order.
    EXPECT_EQ(valor("select list(CODIGO || ' ' || DESCRICAO, '|') from "
                    "(select * from TB_TIPO_DOCUMENTO_FISCAL order by CODIGO)"),
              QStringLiteral("1 Com NF-e|2 Com nota fiscal formulário|3 Sem nota fiscal"));
    EXPECT_EQ(valor("select DESCRICAO from TB_FORMA_EXPORTACAO where CODIGO = '1001'"), QStringLiteral("Por conta própria"));
    // The public recintos and enquadramentos (closed ones kept) ship too.
    EXPECT_EQ(valor("select count(*) from TB_RECINTO"), QStringLiteral("950"));
    EXPECT_EQ(valor("select count(*) from TB_ENQUADRAMENTO"), QStringLiteral("101"));
    // Tables with no public source start empty.
    for (const char *t : {"TB_OPERACAO_POSTERIORI", "TB_OPERACAO_EMB_ANTECIPADO", "TB_OPERACAO_SIT_ESPECIAIS"})
        EXPECT_EQ(c.queryValue(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t))).toInt(), 0) << t;
}
