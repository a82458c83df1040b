// "&Gerar XML-RE" and "&Ler XML" on the data module: the check before a
// number is taken, the number taken in the database (two workstations at
// once included), the file and the cover's internal lot, a cancelled or
// failed save; the answer copied into the cover or refused.

#include "app/core/TDM.h"
#include "re/core/GeracaoLoteRe.h"
#include "re/core/VisoesRe.h"
#include "re/tests/ArvoreXml.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace vestra;
using namespace vestra::re;
using db::CachedView;
using fixtures::ScriptedPrompts;

namespace {

// Records the path each save dialog proposed.
class PromptsGravados : public ScriptedPrompts {
public:
    // Every path or folder a dialog proposed, in the order the dialogs opened. This is what the
    // code under test suggested before the scripted answer replaced it.
    QStringList propostos;
    // Records the proposed path, then hands back the queued scripted answer unchanged.
    QString salvarArquivo(const QString &titulo, const QString &caminho, const QString &filtro) override
    {
        propostos << caminho;
        return ScriptedPrompts::salvarArquivo(titulo, caminho, filtro);
    }
    // The open dialog receives a folder argument, and it goes into the same list as the save
    // paths.
    QString abrirArquivo(const QString &titulo, const QString &pasta, const QString &filtro) override
    {
        propostos << pasta;
        return ScriptedPrompts::abrirArquivo(titulo, pasta, filtro);
    }
};

// Each test gets a fresh temporary database and an empty output folder, used as both the save and
// the read folder. It also gets a clock fixed at 5 March 2026 14:07:09, which fixes the proposed
// file name.
class GeracaoLoteReTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    QTemporaryDir saida;
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))};
    // Held by pointer so the data module is built in SetUp, after the database and the clock
    // exist.
    std::unique_ptr<TDM> dm;
    // Filled by the three callbacks of acoes().
    QStringList abertos; // what the window would have opened

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        // Leaves exactly one configuration row: series 1, last lot 41, and the output folder for
        // both saving and reading, passed as bound parameters.
        sql("delete from CONFIGURACOES");
        dm->conexao().executeDirect(QStringLiteral("insert into CONFIGURACOES (NR_SERIE, LOTE_ID, PATH_XML_SAVE, "
                                                   "PATH_XML_LER) values (1, 41, ?, ?)"),
                                    {saida.path(), saida.path()});
        // The cached configuration view is refreshed so it sees the row written directly.
        dm->cdsConfiguracao->refresh();
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')");
        // The cover's total of 1000 equals its additions' 600 + 400, and its RE is stored with the
        // mask.
        sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE, PAGTOTAL_VALOR_TOTAL, PAGTOTAL_PESO_TOTAL, "
            "CONDICAO_VENDA_COD) values (1, 1, '16/0123456-001', 1000, 30, 'FOB')");
        sql("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, PT_VALOR_CV, PL_QUANTIDADE, "
            "IMP_NOME, NCM) values (1, 1, 1, 600, 10, 'A & B', '09011110')");
        sql("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, PT_VALOR_CV, PL_QUANTIDADE, "
            "IMP_NOME, NCM) values (1, 1, 2, 400, 20, 'C', '73181500')");
        // Only addition 1 gets a drawback row.
        sql("insert into PROCESSO_CAPA_ADICAO_DRAWBACK (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_DRAWBACK, NCM) "
            "values (1, 1, 1, 1, '09011110')");
        // Reopened with NUM_CODIGO 1 so that process 1 and its cover are the current records.
        CachedView &p = *dm->cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_CODIGO"), 1);
        p.open();
    }

    void sql(const QString &text) { dm->conexao().executeDirect(text); }
    // Converts as Latin-1, so only ASCII SQL belongs in this overload.
    void sql(const char *text) { sql(QString::fromLatin1(text)); }
    QVariant scalar(const char *text) { return dm->conexao().queryValue(QString::fromLatin1(text)); }

    // Each callback appends what it receives, and the one without arguments appends "Calculo".
    // abertos therefore shows which follow-ups ran and in what order.
    AcoesLoteRe acoes()
    {
        return {[this] { abertos << QStringLiteral("Calculo"); }, [this](const QString &p) { abertos << p; },
                [this](const QString &e) { abertos << e; }};
    }
    // Counts only files, so a folder created in the output directory does not count.
    QStringList arquivos() const { return QDir(saida.path()).entryList(QDir::Files); }
};

} // namespace

TEST_F(GeracaoLoteReTest, GeraComONumeroSeguinteEGuardaOLoteNaCapa)
{
    PromptsGravados p;
    // Answers in the order asked: confirm the change, save as "lote" without an extension, Yes to
    // opening the folder, Yes to the NOVOEX site.
    p.mensagem(kPerguntaAlteracao, BotaoSim)
        .arquivo(QStringLiteral("Salvar arquivo XML"), QDir(saida.path()).filePath(QStringLiteral("lote")))
        .mensagem(QStringLiteral("XML gerada com sucesso na pasta.\rDeseja abrir a pasta?"), BotaoSim)
        .mensagem(QStringLiteral("Deseja abrir o site do NOVOEX?"), BotaoSim);
    EnderecosRe e;
    const GeracaoLoteRe r = gerarXmlRe(*dm, p, acoes(), e);
    // LOTE_ID was 41 in SetUp, so the number taken is 42.
    EXPECT_EQ(r.lote, 42);
    // The proposed name is XML plus the clock's date as ddMMyyyy (05032026), in the save folder.
    EXPECT_EQ(p.propostos, QStringList{QDir(saida.path()).filePath(QStringLiteral("XML05032026.xml"))});
    // ".xml" appended; no temporary file left.
    EXPECT_EQ(arquivos(), QStringList{"lote.xml"});
    QFile f(r.arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList a = fixtures::arvoreXml(f.readAll());
    EXPECT_TRUE(a.contains(QStringLiteral("/lote@idArquivo=42")));
    EXPECT_TRUE(a.contains(QStringLiteral("/lote@tipoArquivo=A")));
    // The mask characters are dropped from 16/0123456-001, and the second addition's number ends
    // in 002 instead.
    EXPECT_EQ(fixtures::valoresXml(a, "/lote/registro-exportacao/numero-re"), (QStringList{"160123456001", "160123456002"}));
    // The ampersand comes back as plain text after parsing, so the writer escaped it.
    EXPECT_EQ(fixtures::valoresXml(a, "/lote/registro-exportacao/nome-importador").value(0), QStringLiteral("A & B"));
    EXPECT_EQ(fixtures::valoresXml(a, "/lote/registro-exportacao/drawback/ncm"), QStringList{"09011110"});

    // The table and the cached view both hold 42, and the cover keeps it as text in
    // NUM_LOTE_INTERNO.
    EXPECT_EQ(scalar("select LOTE_ID from CONFIGURACOES").toInt(), 42);
    EXPECT_EQ(dm->cdsConfiguracao->value(QStringLiteral("LOTE_ID")).toInt(), 42);
    EXPECT_EQ(scalar("select NUM_LOTE_INTERNO from PROCESSO_CAPA").toString(), QStringLiteral("42"));
    // Yes to the folder question opens the output folder. Yes to the site question opens the
    // default logon address of EnderecosRe.
    EXPECT_EQ(abertos, (QStringList{saida.path(), e.logonNovoex}));
}

TEST_F(GeracaoLoteReTest, DivergenciaAbreOCalculoSemGastarNumero)
{
    // The additions now sum to 999.99 against the cover's 1000.
    sql("update PROCESSO_CAPA_ADICAO set PT_VALOR_CV = 399.99 where COD_ADICAO = 2");
    // Needed because the update bypassed the cached view.
    dm->cdsProcesso->refresh();
    PromptsGravados p;
    p.mensagem(kDivergencia);
    const GeracaoLoteRe r = gerarXmlRe(*dm, p, acoes());
    EXPECT_TRUE(r.divergente);
    EXPECT_EQ(p.ultimoIcone(), Icone::Erro);
    // vistos() holds each prompt as title|text.
    EXPECT_EQ(p.vistos().value(0), QStringLiteral("Atenção|") + kDivergencia);
    EXPECT_EQ(abertos, QStringList{"Calculo"});
    // Still 41: the check runs before any number is taken.
    EXPECT_EQ(scalar("select LOTE_ID from CONFIGURACOES").toInt(), 41);
    EXPECT_TRUE(arquivos().isEmpty());
}

TEST_F(GeracaoLoteReTest, SalvarCanceladoOuRecusadoGastaONumeroSemMudarACapa)
{
    // A RE of mask characters only: an inclusion, without the question.
    sql("update PROCESSO_CAPA set NUM_RE = '__/_______-___'");
    dm->cdsProcesso->refresh();
    {
        PromptsGravados p;
        // An empty path is a cancelled dialog, yet the number 42 is still spent.
        p.arquivo(QStringLiteral("Salvar arquivo XML"), QString());
        EXPECT_EQ(gerarXmlRe(*dm, p, acoes()).lote, 42);
    }
    {
        PromptsGravados p;
        // The folder "nada" does not exist, so the write fails after 43 has been taken.
        p.arquivo(QStringLiteral("Salvar arquivo XML"), QDir(saida.path()).filePath(QStringLiteral("nada/lote.xml")))
            .mensagem(QStringLiteral("Não foi possível gravar o arquivo"));
        EXPECT_TRUE(gerarXmlRe(*dm, p, acoes()).arquivo.isEmpty());
        EXPECT_EQ(p.ultimoIcone(), Icone::Erro);
        // The second entry of vistos() is the error, titled Atenção.
        EXPECT_TRUE(p.vistos().value(1).startsWith(QStringLiteral("Atenção|")));
    }
    // 41 plus one number for each of the two attempts.
    EXPECT_EQ(scalar("select LOTE_ID from CONFIGURACOES").toInt(), 43);
    EXPECT_TRUE(scalar("select NUM_LOTE_INTERNO from PROCESSO_CAPA").isNull());
    EXPECT_TRUE(arquivos().isEmpty());
    // No follow-up callback ran for either attempt.
    EXPECT_TRUE(abertos.isEmpty());
}

namespace {

// Two workstations take numbers at the same time: every number once.
void doisAoMesmoTempo(const db::ConnectionParams &params)
{
    {
        // A separate connection resets the counter to 41. Its scope closes it before the stations
        // start.
        db::Connection c;
        c.open(params);
        c.executeDirect(QStringLiteral("delete from CONFIGURACOES"));
        c.executeDirect(QStringLiteral("insert into CONFIGURACOES (NR_SERIE, LOTE_ID) values (1, 41)"));
    }
    constexpr int kCada = 25;
    // Each station has its own list and error text, so the threads share no container.
    QList<qint64> numeros[2];
    std::string falhas[2];
    // Each station opens its own connection, as a second workstation would, and takes 25 numbers
    // in a row.
    auto estacao = [&](int i) {
        try {
            db::Connection c;
            c.open(params);
            for (int n = 0; n < kCada; ++n)
                numeros[i] << tomarNumeroLote(c);
        } catch (const std::exception &e) {
            falhas[i] = e.what();
        }
    };
    std::thread a(estacao, 0), b(estacao, 1);
    a.join();
    b.join();
    EXPECT_EQ(falhas[0], "");
    EXPECT_EQ(falhas[1], "");
    QSet<qint64> todos;
    for (const auto &l : numeros)
        for (qint64 n : l)
            todos.insert(n);
    // 50 distinct values means no number was handed out twice.
    EXPECT_EQ(todos.size(), 2 * kCada);
    db::Connection c;
    c.open(params);
    // The stored counter ends at 41 + 50 = 91, so no number was skipped either.
    EXPECT_EQ(c.queryValue(QStringLiteral("select LOTE_ID from CONFIGURACOES")).toInt(), 41 + 2 * kCada);
}

} // namespace

TEST(LoteReEstacoes, DuasEstacoesNuncaRepetemONumero)
{
    // The embedded database always runs. The server run is skipped only when no server is
    // configured, after the embedded check has already passed or failed.
    fixtures::TempDatabase embutido;
    doisAoMesmoTempo(embutido.params());
    auto banco = fixtures::ServerDatabase::create();
    if (!banco)
        GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
    doisAoMesmoTempo(banco->params());
}

// ----------------------------------------------------------- "&Ler XML"

namespace {

// Builds a lot answer whose id-arquivo is id, with lot number 2016000123 and a processing time on
// 31 March 2016; res becomes the body.
QByteArray resposta(const char *id, const char *res)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resposta-lote id-arquivo=\"") + id
           + "\" numero-lote=\"2016000123\" dt-hora-processamento=\"2016-03-31T14:05:09\" qtd-res=\"1\">" + res
           + "</resposta-lote>";
}

// One RE registered under the unmasked number of the cover's RE.
const char *const kRegistrada = "<re seq=\"1\"><nr-processo-exportador>PX-7</nr-processo-exportador>"
                                "<numero-re>160123456001</numero-re><status>REGISTRADO</status></re>";

} // namespace

TEST_F(GeracaoLoteReTest, LerXmlCopiaORegistroParaACapa)
{
    // NUM_RE is cleared so the copy can be seen, and internal lot 42 matches the answer's id.
    sql("update PROCESSO_CAPA set NUM_RE = null, NUM_LOTE = '77', NUM_LOTE_INTERNO = '42'");
    dm->cdsProcesso->refresh();
    // A file without extension is read where it is.
    const QString arquivo = QDir(saida.path()).filePath(QStringLiteral("Lote-77"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(resposta("42", kRegistrada));
    f.close();

    PromptsGravados p;
    // The question shows the RE with its mask back and the processing date as dd/MM/yyyy.
    p.arquivo(QStringLiteral("Abrir arquivo XML"), arquivo)
        .mensagem(QStringLiteral("Deseja importar as informações do LOTE ao PROCESSO (EXP-1) ?\nRE: 16/0123456-001\n"
                                 "Data: 31/03/2016"),
                  BotaoSim);
    const LeituraXmlRe r = lerXmlRe(*dm, p);
    // The dialog was proposed "Lote-" plus the cover's NUM_LOTE 77, in the read folder.
    EXPECT_EQ(p.propostos, QStringList{QDir(saida.path()).filePath(QStringLiteral("Lote-77"))});
    EXPECT_TRUE(r.importado);
    EXPECT_EQ(r.visualizador.size(), 10);
    // Entry 7 of the viewer's ten lines.
    EXPECT_EQ(r.visualizador.value(7), QStringLiteral("RE.................: 160123456001"));
    // NUM_RE gets its mask back, and NUM_LOTE becomes the answer's numero-lote. The internal lot
    // stays, and DATA_REGISTRO takes the date part of dt-hora-processamento.
    EXPECT_EQ(scalar("select NUM_RE || '|' || NUM_LOTE || '|' || NUM_LOTE_INTERNO || '|' || DATA_REGISTRO "
                     "from PROCESSO_CAPA")
                  .toString(),
              QStringLiteral("16/0123456-001|2016000123|42|2016-03-31"));
    // Reading writes no file and leaves the answer's name as it was.
    EXPECT_EQ(arquivos(), QStringList{"Lote-77"});
}

TEST_F(GeracaoLoteReTest, LerXmlDeOutroLoteOuSemRegistroNaoMudaACapa)
{
    sql("update PROCESSO_CAPA set NUM_LOTE_INTERNO = '42'");
    dm->cdsProcesso->refresh();
    const QString arquivo = QDir(saida.path()).filePath(QStringLiteral("resposta.xml"));
    // Truncate matters: a shorter answer written over a longer one would otherwise keep its tail.
    const auto gravar = [&](const QByteArray &xml) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
    };
    {
        // An answer for lot 41, while the cover's internal lot is 42.
        gravar(resposta("41", kRegistrada));
        PromptsGravados p;
        p.arquivo(QStringLiteral("Abrir arquivo XML"), arquivo)
            .mensagem(QStringLiteral("O arquivo não pertence ao lote gerado. Deseja continuar mesmo assim?"), BotaoNao);
        const LeituraXmlRe r = lerXmlRe(*dm, p);
        EXPECT_EQ(r.visualizador, QStringList{kNaoPertence});
        EXPECT_FALSE(r.importado);
    }
    // Two answers: one with no RE at all, and one whose only RE has status ERRO and an empty
    // number.
    for (const char *res : {"", "<re seq=\"1\"><numero-re></numero-re><status>ERRO</status>"
                                "<erro-validacao><msg>NCM inválida</msg></erro-validacao></re>"}) {
        gravar(resposta("42", res));
        PromptsGravados p;
        p.arquivo(QStringLiteral("Abrir arquivo XML"), arquivo).mensagem(kReNaoRegistrada);
        const LeituraXmlRe r = lerXmlRe(*dm, p);
        EXPECT_EQ(p.ultimoIcone(), Icone::Erro);
        // The file was read in both cases, but there was no registered RE to copy.
        EXPECT_TRUE(r.lido);
        EXPECT_FALSE(r.importado);
    }
    // The masked RE from SetUp and the empty NUM_LOTE are both still in place.
    EXPECT_TRUE(scalar("select NUM_RE from PROCESSO_CAPA").toString().startsWith(QStringLiteral("16/")));
    EXPECT_TRUE(scalar("select NUM_LOTE from PROCESSO_CAPA").isNull());
}
