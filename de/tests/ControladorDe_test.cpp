// The DE window's rules without the window: the reference mask and the count
// label, a new DE from the RE covers, the operation's groups, invoices with
// the key check and the CSV and NF-e imports, volumes and their total, RE
// ranges, standard texts, BL/RV at the caret and deleting a DE.

#include "app/core/TDM.h"
#include "de/core/ControladorDe.h"
#include "de/core/VisoesDe.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testing/QtPrint.h"

#include <gtest/gtest.h>

#include <deque>


using namespace vestra;
using namespace vestra::de;
using db::CachedView;
using fixtures::ScriptedPrompts;

namespace {

// The two keys differ only in their last digit. The tests show that the first is saved with no
// question, and that the second raises the "erro na chave da NFe" question.
const QString kValida = QStringLiteral("35240111222333000181550010000012341000101236");
const QString kInvalida = QStringLiteral("35240111222333000181550010000012341000101230");

// Each test gets a fresh temporary database and data module. A fixed clock keeps the year that the
// reference mask fills in the same on every run.
class ControladorDeTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    QTemporaryDir pasta;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    ScriptedPrompts prompts;
    // Feeds the controller's search callback one answer per call. When the queue is empty, the
    // callback answers with an empty string, as if the search were closed.
    std::deque<QString> escolhas;       // the search answers, in order
    QList<PedidoPesquisa> pesquisas;    // what was searched
    std::unique_ptr<ControladorDe> c;

    void SetUp() override
    {
        // The views cache their rows, so rows inserted with direct SQL stay invisible until the
        // view is refreshed. The VIA row is what lets VIA_TRANSP_DESC resolve to "MARITIMA" later.
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        sql("insert into VIA (CODIGO, DESCRICAO) values (1, 'MARITIMA')");
        dm->cdsViaTransporte->refresh();
        // Records every search request, so a test can check what was asked for, such as the
        // "cod_capa" result column.
        c = std::make_unique<ControladorDe>(*dm, prompts, [this](const PedidoPesquisa &p) {
            pesquisas << p;
            if (escolhas.empty())
                return QString();
            const QString r = escolhas.front();
            escolhas.pop_front();
            return r;
        });
    }
    void TearDown() override { c.reset(); }

    // Takes UTF-8 because some inserts carry accented text ("Café Exportadora"). scalar is given
    // only ASCII queries.
    void sql(const char *text, const QVariantList &p = {}) { dm->conexao().executeDirect(QString::fromUtf8(text), p); }
    QVariant scalar(const char *text) { return dm->conexao().queryValue(QString::fromLatin1(text)); }
    // Reads the values from the cached view's rows, in view order, not from the database.
    QStringList coluna(CachedView &v, const QString &campo)
    {
        QStringList r;
        for (int i = 0; i < v.recordCount(); ++i)
            r << v.value(i, v.fieldIndex(campo)).toString();
        return r;
    }
    // A process with one DE, loaded, the DE in edit.
    void comDe()
    {
        // The rows are inserted before carregar, so the load picks them up. The DE is then put
        // into edit, which is the state the controller's save methods are tested in.
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP0012/24')");
        sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (1, 1)");
        ASSERT_TRUE(c->carregar(QStringLiteral("EXP0012/24")));
        c->dde().edit();
    }
};

} // namespace

// With the mask 'EXP%SEQ%/%ANO%', the digits "12" expand to "EXP0012/24": the sequence is padded
// to four digits and the year comes from the clock. Text that is not bare digits, such as "EXP-9",
// is returned as typed.
TEST_F(ControladorDeTest, MascaraEContagem)
{
    sql("update or insert into CONFIGURACOES (NR_SERIE, PROCESSO_MASCARA) values (1, 'EXP%SEQ%/%ANO%') "
        "matching (NR_SERIE)");
    dm->cdsConfiguracao->refresh();
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP0012/24')");
    sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (1, 1)");
    sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (1, 2)");
    EXPECT_EQ(c->expandirReferencia(QStringLiteral("12")), QStringLiteral("EXP0012/24"));
    EXPECT_EQ(c->expandirReferencia(QStringLiteral("EXP-9")), QStringLiteral("EXP-9"));
    ASSERT_TRUE(c->carregar(c->expandirReferencia(QStringLiteral("12"))));
    // The status counts the loaded process's DEs. The "\\s" is a literal backslash in the expected
    // text.
    EXPECT_EQ(c->textoStatus(), QStringLiteral("Há 2 DDE\\s cadastradas."));

    // A failed load must show this message and leave the status empty.
    prompts.mensagem(QStringLiteral("Processo não encontrado"));
    EXPECT_FALSE(c->carregar(QStringLiteral("EXP9999/24")));
    EXPECT_EQ(c->textoStatus(), QString());
}

// With no RE cover, the new DE stays in Inserting with only its reference. The reference keeps the
// process reference up to "/", drops the year and appends "-" plus the DE count plus one, in three
// digits: two DEs give "EXP0012/-003".
TEST_F(ControladorDeTest, NovaDeSemCapaFicaSoComAReferencia)
{
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP0012/21')");
    sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (1, 1)");
    sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (1, 2)");
    ASSERT_TRUE(c->carregar(QStringLiteral("EXP0012/21")));
    c->inserirDe();
    EXPECT_EQ(c->dde().state(), CachedView::State::Inserting);
    EXPECT_EQ(c->dde().text(QStringLiteral("REFERENCIA")), QStringLiteral("EXP0012/-003"));
    EXPECT_TRUE(c->dde().isNull(QStringLiteral("TP_OPERACAO")));
}

// With one cover and no other DE, the new DE is filled from the cover and posted at once. That is
// why the view is back in Editing and the RE rows are already in the database.
TEST_F(ControladorDeTest, NovaDeDaCapaDoRe)
{
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA, VIA_TRANSPORTE) values (1, 'EXP0012/24', 1)");
    sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_CNPJ, EXP_EXPORTADOR, DESPACHO_COD, EMBARQUE_COD, "
        "NUM_RE) values (1, 1, '11222333000181', 'Café Exportadora', '0817600', '0817800', '211234567003')");
    // The duplicate key differing only in case and the null key are both dropped: four item rows
    // give the invoices K1 and K2.
    const char *chaves[] = {"K1", "k1", nullptr, "K2"};
    for (int i = 0; i < 4; ++i)
        sql("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, CHAVE_NFE) values (1, 1, ?, ?)",
            {i + 1, chaves[i] ? QVariant(QString::fromLatin1(chaves[i])) : QVariant()});
    ASSERT_TRUE(c->carregar(QStringLiteral("EXP0012/24")));
    c->inserirDe();
    CachedView &d = c->dde();
    EXPECT_EQ(d.state(), CachedView::State::Editing);
    EXPECT_EQ(d.text(QStringLiteral("REFERENCIA")), QStringLiteral("EXP0012/-001"));
    EXPECT_EQ(d.text(QStringLiteral("CPFCNPJ")), QStringLiteral("11222333000181"));
    EXPECT_EQ(d.text(QStringLiteral("NOME_EXPORTADOR")), QStringLiteral("Café Exportadora"));
    EXPECT_EQ(d.text(QStringLiteral("UL_DESPACHO")), QStringLiteral("0817600"));
    EXPECT_EQ(d.text(QStringLiteral("UL_EMBARQUE")), QStringLiteral("0817800"));
    // The process's VIA_TRANSPORTE 1 is written zero-padded to two digits. Its description comes
    // from the VIA table.
    EXPECT_EQ(d.text(QStringLiteral("VIA_TRANSP")), QStringLiteral("01"));
    EXPECT_EQ(d.text(QStringLiteral("VIA_TRANSP_DESC")), QStringLiteral("MARITIMA"));
    EXPECT_EQ(d.text(QStringLiteral("REALIZADO_TRANSITO")), QStringLiteral("N"));
    EXPECT_EQ(d.value(QStringLiteral("TP_OPERACAO")).toInt(), 1);
    EXPECT_EQ(d.value(QStringLiteral("TP_OPERACAO_DETALHE")).toInt(), 1);
    EXPECT_EQ(coluna(c->notas(), QStringLiteral("CHAVE_NFE")), (QStringList{"K1", "K2"}));
    // The cover's NUM_RE '211234567003' gives one RE row per addition: its last three digits (003)
    // are the count, so rows 001 to 003 are created, each in the "21/1234567-nnn A" form.
    EXPECT_EQ(coluna(c->res(), QStringLiteral("NUMERO_RE")),
              (QStringList{"21/1234567-001 A", "21/1234567-002 A", "21/1234567-003 A"}));
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DDE_RE").toInt(), 3);
    EXPECT_EQ(c->textoStatus(), QStringLiteral("Há 1 DDE\\s cadastradas."));

    // Two covers, "No" and the second chosen: that cover alone.
    sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE, EXP_CNPJ) values (1, 2, '219876543001', '99')");
    // The current DE is posted before a second DE is inserted.
    d.post();
    // With two covers, answering No to linking all of them leads to a cover search. Its answer "2"
    // makes the new DE take that cover alone: its CNPJ, its single RE and none of cover 1's
    // invoices.
    prompts.mensagem(QStringLiteral("Deseja vincular todas REs?"), BotaoNao);
    escolhas.push_back(QStringLiteral("2"));
    c->inserirDe();
    EXPECT_EQ(pesquisas.last().resultado, QStringLiteral("cod_capa"));
    EXPECT_EQ(d.text(QStringLiteral("REFERENCIA")), QStringLiteral("EXP0012/-002"));
    EXPECT_EQ(d.text(QStringLiteral("CPFCNPJ")), QStringLiteral("99"));
    EXPECT_EQ(coluna(c->res(), QStringLiteral("NUMERO_RE")), QStringList{"21/9876543-001 A"});
    EXPECT_TRUE(c->notas().isEmpty());
}

TEST_F(ControladorDeTest, OperacaoHabilitaOsGrupos)
{
    using E = EstadoOperacao;
    // Each case maps an operation and a detail to the six EstadoOperacao flags. A null operation
    // gives all flags false.
    const struct {
        QVariant operacao, detalhe;
        E esperado;
    } casos[] = {
        {1, 1, {false, false, true, true, false, false}},
        {1, 3, {false, false, true, true, false, true}},
        {1, 9, {false, false, true, true, true, false}},
        {4, 9, {false, false, false, true, false, false}},
        {2, 9, {true, false, false, false, false, false}},
        {3, {}, {false, true, false, false, false, false}},
        {{}, {}, {}},
    };
    for (const auto &k : casos)
        EXPECT_EQ(estadoOperacao(k.operacao, k.detalhe), k.esperado) << k.operacao.toInt() << "/" << k.detalhe.toInt();

    comDe();
    c->operacaoEscolhida(1);
    c->detalheEscolhido(9);
    EXPECT_TRUE(c->estado().sitEspeciais);
    // Changing the operation clears the detail chosen for the previous one.
    c->operacaoEscolhida(2);
    EXPECT_TRUE(c->dde().isNull(QStringLiteral("TP_OPERACAO_DETALHE")));
    EXPECT_TRUE(c->estado().posteriori);
}

TEST_F(ControladorDeTest, FaixaDeRe)
{
    comDe();
    // A range "-005 A 007" saves one row per addition, 005, 006 and 007, each without the " A"
    // suffix. A single RE keeps its suffix and loses its trailing spaces.
    EXPECT_TRUE(c->salvarRe(QStringLiteral("21/1234567-005 A 007")));
    EXPECT_TRUE(c->salvarRe(QStringLiteral("21/1234567-009 A    ")));
    prompts.mensagem(QStringLiteral("A última adição (004) é menor que a primeira (008)"));
    // A range whose last addition is below its first is refused with a message naming both, and
    // nothing is saved.
    EXPECT_FALSE(c->salvarRe(QStringLiteral("21/1234567-008 A 004")));
    EXPECT_EQ(coluna(c->res(), QStringLiteral("NUMERO_RE")),
              (QStringList{"21/1234567-005", "21/1234567-006", "21/1234567-007", "21/1234567-009 A"}));
    // A row being edited is the first one written.
    c->res().setCurrentIndex(0);
    // alterarRe returns the current row's text. The next salvarRe writes the first RE of its range
    // over that row and appends the rest at the end, as the joined column shows.
    ASSERT_EQ(c->alterarRe(), QStringLiteral("21/1234567-005"));
    EXPECT_TRUE(c->salvarRe(QStringLiteral("22/7654321-001 A 002")));
    EXPECT_EQ(coluna(c->res(), QStringLiteral("NUMERO_RE")).join(u'|'),
              QStringLiteral("22/7654321-001|21/1234567-006|21/1234567-007|21/1234567-009 A|22/7654321-002"));
    // A non-digit in the addition throws instead of asking the user.
    EXPECT_THROW(c->salvarRe(QStringLiteral("21/1234567-0x5 A 007")), std::runtime_error);
}

TEST_F(ControladorDeTest, VolumesESeuPesoTotal)
{
    sql("insert into TB_ESPECIE (CODIGO, DESCRICAO) values ('01', 'AMARRADO')");
    dm->cdsEspecie->refresh();
    comDe();
    // The typed species code "1" is matched to the stored code '01'.
    EXPECT_EQ(c->descricaoEspecie(QStringLiteral("1")), QStringLiteral("AMARRADO"));
    // A volume without a species description is refused.
    EXPECT_FALSE(c->salvarVolume({QStringLiteral("1"), QString(), QStringLiteral("25"), QStringLiteral("1"), {}}));
    // The weights accept a comma or a point as the decimal mark: 10.5 + 20 + 0.25 gives the total
    // of 30.75.
    for (const char *peso : {"10,5", "20", "0.25"})
        ASSERT_TRUE(c->salvarVolume({QStringLiteral("1"), QStringLiteral("AMARRADO"), QStringLiteral("25"),
                                     QString::fromLatin1(peso), QStringLiteral("M")}));
    EXPECT_EQ(coluna(c->volumes(), QStringLiteral("ESPECIE")).value(0), QStringLiteral("01"));
    // The quantity "25" is stored padded to five digits.
    EXPECT_EQ(coluna(c->volumes(), QStringLiteral("QUANTIDADE")).value(0), QStringLiteral("00025"));
    EXPECT_DOUBLE_EQ(c->dde().value(QStringLiteral("CARGA_PESO_BRUTO_TOTAL")).toDouble(), 30.75);
    c->volumes().setCurrentIndex(1);
    // Deleting the second volume (20) takes the total to 10.75. Deleting every volume takes it to
    // 0.
    c->excluirVolume();
    EXPECT_DOUBLE_EQ(c->dde().value(QStringLiteral("CARGA_PESO_BRUTO_TOTAL")).toDouble(), 10.75);
    while (!c->volumes().isEmpty())
        c->excluirVolume();
    EXPECT_DOUBLE_EQ(c->dde().value(QStringLiteral("CARGA_PESO_BRUTO_TOTAL")).toDouble(), 0);
    EXPECT_THROW(c->salvarVolume({QStringLiteral("1"), QStringLiteral("AMARRADO"), {}, QStringLiteral("1.500"), {}}),
                 std::runtime_error);

    // The bulk weight is a whole number of kilograms.
    prompts.mensagem(QStringLiteral("tem fração"));
    // The bulk weight must be whole kilograms: "1500,5" is refused and "1500" is stored as the
    // integer 1500.
    EXPECT_FALSE(c->pesoGranelDigitado(QStringLiteral("1500,5")));
    EXPECT_TRUE(c->pesoGranelDigitado(QStringLiteral("1500")));
    EXPECT_EQ(c->dde().value(QStringLiteral("CARGA_GRANEL_PESO_BRUTO")).toInt(), 1500);
}

TEST_F(ControladorDeTest, ChaveDaNFeEImportacoes)
{
    comDe();
    ControladorDe::EntradaNota e;
    e.chave = kValida;
    EXPECT_TRUE(c->salvarNota(e));
    const QString pergunta = QStringLiteral("Existe algum erro na chave da NFe, deseja manter a chave?");
    prompts.mensagem(pergunta, BotaoNao);
    e.chave = kInvalida;
    // Answering No keeps the invoice row in Inserting, so the key can be corrected. Only a Yes
    // saves the invalid key.
    EXPECT_FALSE(c->salvarNota(e));
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Erro);
    EXPECT_EQ(c->notas().state(), CachedView::State::Inserting);
    prompts.mensagem(pergunta, BotaoSim);
    EXPECT_TRUE(c->salvarNota(e));
    EXPECT_EQ(coluna(c->notas(), QStringLiteral("CHAVE_NFE")), (QStringList{kValida, kInvalida}));

    // A paper invoice with a range.
    ControladorDe::EntradaNota papel{false, {}, QStringLiteral("11222333000181"), QStringLiteral("2024"),
                                     QStringLiteral("1"), {}, QStringLiteral("100"), QStringLiteral("120")};
    // A paper invoice, with the first EntradaNota member false, is stored with TIPO_NF 1 and its
    // number range. It is the third invoice, so COD_NF is 3.
    EXPECT_TRUE(c->salvarNota(papel));
    EXPECT_EQ(scalar("select TIPO_NF || ':' || FAIXA_INICIO || '-' || FAIXA_FIM from PROCESSO_DDE_ESTAB_NF where "
                     "COD_NF = 3")
                  .toString(),
              QStringLiteral("1:100-120"));

    // The CSV: a heading and a blank line give no key; digits only.
    const QString csv = pasta.filePath(QStringLiteral("chaves.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The heading line and the blank line give no key. The spaces and the ";" are stripped from
    // the one key line, so exactly one invoice is imported.
    f.write("CHAVE\r\n3524 0111 2223 3300 0181 5500 1000 0012 3410 0010 1236;\r\n\r\n");
    f.close();
    prompts.arquivo(QStringLiteral("CSV"), csv);
    EXPECT_EQ(c->importarCsvNotas(), 1);
    EXPECT_EQ(coluna(c->notas(), QStringLiteral("CHAVE_NFE")).last(), kValida);

    // The NF-e file goes through the shared reader: its key for the field.
    prompts.arquivo(QStringLiteral("XML"), QStringLiteral(DE_FISCAL_DATA "/nfe/nfe_layout4.xml"));
    EXPECT_EQ(c->importarXmlNota(), QStringLiteral("43180906929383000163550010000000261000010301"));
    // An empty path from the file dialog gives no key.
    prompts.arquivo(QStringLiteral("XML"), QString());
    EXPECT_EQ(c->importarXmlNota(), std::nullopt);

    prompts.mensagem(QStringLiteral("Deseja apagar todos registros?"), BotaoSim);
    EXPECT_TRUE(c->excluirTodasNotas());
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DDE_ESTAB_NF").toInt(), 0);
}

TEST_F(ControladorDeTest, TextosPadraoEBlNoCursor)
{
    sql("insert into TB_TEXTO (COD_TEXTO, DESCRICAO) values (1, 'ART. 1')");
    sql("insert into TB_TEXTO (COD_TEXTO, DESCRICAO) values (2, 'ART. 2')");
    dm->cdsTexto->refresh();
    comDe();
    using A = ControladorDe::AlvoTexto;
    // Four search answers are consumed by the four buscarTexto calls below, in order.
    escolhas = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("99")};
    EXPECT_TRUE(c->buscarTexto(A::Dispensa));
    prompts.mensagem(QStringLiteral("Deseja apagar o texto anterior?"), BotaoNao);
    // Answering No to clearing the field appends the second text directly, with no separator.
    EXPECT_TRUE(c->buscarTexto(A::Dispensa));
    EXPECT_EQ(c->dde().text(QStringLiteral("NF_DISPENSADA")), QStringLiteral("ART. 1ART. 2"));
    prompts.mensagem(QStringLiteral("Deseja apagar o texto anterior?"), BotaoSim);
    EXPECT_TRUE(c->buscarTexto(A::Dispensa));
    EXPECT_EQ(c->dde().text(QStringLiteral("NF_DISPENSADA")), QStringLiteral("ART. 2"));
    EXPECT_FALSE(c->buscarTexto(A::Dispensa)); // a code not in the texts
    EXPECT_EQ(c->dde().text(QStringLiteral("NF_DISPENSADA")), QStringLiteral("ART. 2"));
    // 95 characters plus the 6 of "ART. 2" make 101, over the limit of 100, so the join is
    // refused.
    EXPECT_EQ(juntarTexto(QString(95, u'x'), QStringLiteral("ART. 2"), false, 100), std::nullopt);

    // The complementary row is started by the first text.
    escolhas = {QStringLiteral("1")};
    // No complementary information row exists yet. The first chosen text creates it.
    EXPECT_TRUE(c->buscarTexto(A::InfoCompl));
    EXPECT_EQ(c->info().text(QStringLiteral("INFO_COMPL")), QStringLiteral("ART. 1"));

    c->definirAcompanhamento([](const QString &coluna) {
        return coluna == u"BL_NUMERO" ? QStringLiteral("BL-77") : QStringLiteral("RV-9");
    });
    // The follow-up value for BL_NUMERO is inserted at position 13, which is the end of "ART.
    // 1\nNAVIO " (6 + 1 + 6 characters).
    EXPECT_EQ(c->inserirAcompanhamento(QStringLiteral("BL_NUMERO"), QStringLiteral("ART. 1\nNAVIO "), 13),
              QStringLiteral("ART. 1\nNAVIO BL-77"));
    EXPECT_EQ(inserirNoCursor(QStringLiteral("AB"), 1, QStringLiteral("x")), QStringLiteral("AxB"));
    // A position past the end (9 in a two-character text) appends.
    EXPECT_EQ(inserirNoCursor(QStringLiteral("AB"), 9, QStringLiteral("x")), QStringLiteral("ABx"));
}

TEST_F(ControladorDeTest, ApagarDeNaoDeixaLinhas)
{
    comDe();
    // Fills three of the DE's child tables so the delete can be checked across all of them.
    c->salvarRe(QStringLiteral("21/1234567-001 A 002"));
    c->salvarOutroDoc(QStringLiteral("1"), QStringLiteral("X"));
    c->salvarProcesso({0, QStringLiteral("123"), QStringLiteral("Liminar")});
    ASSERT_EQ(scalar("select count(*) from PROCESSO_DDE_INFO_COMPL_PROC").toInt(), 1);
    prompts.mensagem(QStringLiteral("Desejar apagar essa DE?"), BotaoNao);
    // Answering No leaves the DE and its children in place.
    EXPECT_FALSE(c->excluirDe());
    prompts.mensagem(QStringLiteral("Desejar apagar essa DE?"), BotaoSim);
    EXPECT_TRUE(c->excluirDe());
    EXPECT_EQ(c->textoStatus(), QStringLiteral("Há 0 DDE\\s cadastradas."));
    // Deleting a DE removes its rows from every child table listed, not just from the cached
    // views.
    for (const char *t : {"PROCESSO_DDE", "PROCESSO_DDE_RE", "PROCESSO_DDE_OUTROS_DOCS", "PROCESSO_DDE_INFO_COMPL",
                          "PROCESSO_DDE_INFO_COMPL_PROC"})
        EXPECT_EQ(dm->conexao().queryValue(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t))).toInt(),
                  0)
            << t;
    // A DE inserted after the delete shows no rows left over from the deleted one.
    c->inserirDe();
    EXPECT_TRUE(c->res().isEmpty());
    EXPECT_TRUE(c->outrosDocs().isEmpty());
    EXPECT_TRUE(c->processos().isEmpty());
}
