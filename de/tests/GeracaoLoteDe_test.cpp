// "&Gerar XML-DE" and "&Ler XML-DE" on the data module: the rules checked
// before a number is taken, the number shared with the RE taken in the
// database, the file and the DE's internal lot, a cancelled save; the result
// file copied into the DE or refused with nothing changed.

#include "app/core/TDM.h"
#include "de/core/GeracaoLoteDe.h"
#include "de/core/VisoesDe.h"
#include "re/tests/ArvoreXml.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::de;
using db::CachedView;
using fixtures::ScriptedPrompts;

namespace {

// Records the path or folder each save or open dialog proposes, then gives the scripted answer.
class PromptsGravados : public ScriptedPrompts {
public:
    QStringList propostos;
    QString salvarArquivo(const QString &titulo, const QString &caminho, const QString &filtro) override
    {
        propostos << caminho;
        return ScriptedPrompts::salvarArquivo(titulo, caminho, filtro);
    }
    QString abrirArquivo(const QString &titulo, const QString &pasta, const QString &filtro) override
    {
        propostos << pasta;
        return ScriptedPrompts::abrirArquivo(titulo, pasta, filtro);
    }
};

class GeracaoLoteDeTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    QTemporaryDir saida;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    QStringList abertos;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        // Leaves a single configuration row: lot counter 41, with both XML folders set to the
        // temporary directory.
        sql("delete from CONFIGURACOES");
        dm->conexao().executeDirect(QStringLiteral("insert into CONFIGURACOES (NR_SERIE, LOTE_ID, PATH_XML_SAVE, "
                                                   "PATH_XML_LER) values (1, 41, ?, ?)"),
                                    {saida.path(), saida.path()});
        dm->cdsConfiguracao->refresh();
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP0012/24')");
        // The cover's NUM_LOTE '77' is what the read test's open dialog proposes as the file name.
        sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_LOTE) values (1, 1, '77')");
        // DE 1 holds enough data to pass the rules. DE 2 has only its keys.
        sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, CPFCNPJ, TP_OPERACAO, TP_OPERACAO_DETALHE, UL_DESPACHO, "
            "VIA_TRANSP, REALIZADO_TRANSITO, NF_TIPO, CARGA_TIPO, CARGA_GRANEL_PESO_BRUTO, CARGA_PESO_BRUTO_TOTAL) "
            "values (1, 1, '11222333000181', 1, 1, '0817600', '01', 'N', 1, 0, 1500, 0)");
        sql("insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE) values (1, 2)");
        sql("insert into PROCESSO_DDE_RE (COD_PROCESSO, COD_DDE, COD_RE, NUMERO_RE) values "
            "(1, 1, 1, '21/1234567-001 A 003')");
        sql("insert into PROCESSO_DDE_ESTAB_NF (COD_PROCESSO, COD_DDE, COD_NF, TIPO_NF, CHAVE_NFE) values "
            "(1, 1, 1, 0, '35240111222333000181550010000012341000012346')");
        // The process view is reopened for process 1 so that the DE views below it hold that
        // process's rows. The parameters are cleared and set while the view is closed.
        CachedView &p = *dm->cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_CODIGO"), 1);
        p.open();
    }

    CachedView &dde() { return *visoesDe(*dm).cdsProcesso_DDE; }
    void sql(const char *text) { dm->conexao().executeDirect(QString::fromLatin1(text)); }
    QVariant scalar(const char *text) { return dm->conexao().queryValue(QString::fromLatin1(text)); }
    AcoesLoteDe acoes()
    {
        // Both actions record what they are given: the first a folder, the second a site address.
        return {[this](const QString &p) { abertos << p; }, [this](const QString &e) { abertos << e; }};
    }
    QStringList arquivos() const { return QDir(saida.path()).entryList(QDir::Files); }
    QString caminho(const char *nome) const { return QDir(saida.path()).filePath(QString::fromLatin1(nome)); }
};

} // namespace

TEST_F(GeracaoLoteDeTest, RegrasQuebradasNaoGastamNumero)
{
    // DE 2 is given NF_TIPO 0 with no operation or instructive document, so it breaks three rules.
    ASSERT_TRUE(dde().locate(QStringLiteral("COD_DDE"), 2));
    dde().edit();
    dde().setValue(QStringLiteral("NF_TIPO"), 0);
    dde().post();
    ScriptedPrompts p;
    p.mensagem(QStringLiteral("CAPA - Operação não informada!\nCAPA - Detalhamento não informado!\nDOCUMENTOS "
                              "INSTRUTIVOS - É necessario utilizar um documento quando o tipo da NF for dispensada!"));
    const GeracaoLoteDe r = gerarXmlDe(*dm, p, acoes(), {});
    EXPECT_EQ(r.problemas.size(), 3);
    EXPECT_EQ(p.ultimoIcone(), Icone::Erro);
    EXPECT_TRUE(p.vistos().value(0).startsWith(QStringLiteral("XML não foi gerado|")));
    // The counter is still 41 and no file was written: broken rules spend no number.
    EXPECT_EQ(scalar("select LOTE_ID from CONFIGURACOES").toInt(), 41);
    EXPECT_TRUE(arquivos().isEmpty());
}

TEST_F(GeracaoLoteDeTest, DuasGeracoesSeguidasECancelamento)
{
    ASSERT_TRUE(dde().locate(QStringLiteral("COD_DDE"), 1));
    {
        PromptsGravados p;
        p.arquivo(QStringLiteral("Salvar arquivo XML"), caminho("lote"))
            .mensagem(QStringLiteral("XML gerada com sucesso na pasta.\nDeseja abrir a pasta?"), BotaoSim)
            .mensagem(QStringLiteral("Deseja abrir o site DE-WEB?"), BotaoSim);
        const GeracaoLoteDe r = gerarXmlDe(*dm, p, acoes(), QStringLiteral("https://127.0.0.1/exportacao/login.jsf"));
        // The lot number is the counter plus one, 41 + 1 = 42. The proposed file name is "XML-DE-"
        // plus the clock's date as ddmmyyyy.
        EXPECT_EQ(r.lote, 42);
        EXPECT_EQ(p.propostos, QStringList{caminho("XML-DE-05032024.xml")});
        const QStringList a = fixtures::arvoreXml(r.documento);
        EXPECT_TRUE(a.contains(QStringLiteral("/lote@idArquivo=42")));
        // The RE range "21/1234567-001 A 003" is written as its digits alone.
        EXPECT_EQ(fixtures::valoresXml(a, "/lote/declaracao-exportacao/adicoes/adicao/numero-re"),
                  QStringList{"211234567001003"});
        // Yes to both questions opens the folder first, then the site.
        EXPECT_EQ(abertos, (QStringList{saida.path(), "https://127.0.0.1/exportacao/login.jsf"}));
    }
    EXPECT_EQ(scalar("select NUM_LOTE_INTERNO from PROCESSO_DDE where COD_DDE = 1").toString(), QStringLiteral("42"));
    {
        // The ending is compared exactly.
        PromptsGravados p;
        p.arquivo(QStringLiteral("Salvar arquivo XML"), caminho("LOTE.XML"))
            .mensagem(QStringLiteral("Deseja abrir a pasta?"), BotaoNao)
            .mensagem(QStringLiteral("Deseja abrir o site DE-WEB?"), BotaoNao);
        // The chosen name "LOTE.XML" does not end in ".xml" as compared, so ".xml" is appended.
        EXPECT_EQ(gerarXmlDe(*dm, p, acoes(), {}).lote, 43);
    }
    EXPECT_EQ(scalar("select NUM_LOTE_INTERNO from PROCESSO_DDE where COD_DDE = 1").toString(), QStringLiteral("43"));
    QStringList escritos = arquivos();
    escritos.sort();
    EXPECT_EQ(escritos, (QStringList{"LOTE.XML.xml", "lote.xml"}));
    {
        ScriptedPrompts p;
        p.arquivo(QStringLiteral("Salvar arquivo XML"), QString());
        // A cancelled save still takes number 44, but NUM_LOTE_INTERNO keeps 43 and no file is
        // added.
        EXPECT_EQ(gerarXmlDe(*dm, p, acoes(), {}).lote, 44);
    }
    EXPECT_EQ(scalar("select LOTE_ID from CONFIGURACOES").toInt(), 44);
    EXPECT_EQ(scalar("select NUM_LOTE_INTERNO from PROCESSO_DDE where COD_DDE = 1").toString(), QStringLiteral("43"));
    EXPECT_EQ(arquivos().size(), 2);
}

// ---------------------------------------------------------- "&Ler XML-DE"

namespace {

// Builds a lot result file from the lot identifier, the lot's situation and the content of one
// SeqLoteDE.
QByteArray resultado(const char *lote, const char *situacao, const char *seq)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<retornoLote><identificadorArquivo>") + lote
           + "</identificadorArquivo><indicadorSituacaoLote>" + situacao + "</indicadorSituacaoLote><seqLoteDEs>"
           + "<SeqLoteDE>" + seq + "</SeqLoteDE></seqLoteDEs></retornoLote>";
}

} // namespace

TEST_F(GeracaoLoteDeTest, LerXmlDeCopiaONumeroOuNaoMudaNada)
{
    // The DE's internal lot 42 is what an incoming file's identifier must match.
    sql("update PROCESSO_DDE set NUM_LOTE_INTERNO = '42' where COD_DDE = 1");
    dm->cdsProcesso->refresh();
    ASSERT_TRUE(dde().locate(QStringLiteral("COD_DDE"), 1));
    const QString arquivo = caminho("Lote-77");
    const auto ler = [&](const QByteArray &xml, ScriptedPrompts &p) {
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
        f.close();
        return lerXmlDe(*dm, p);
    };
    // Joins the three columns an import writes, with "-" for null, so one comparison shows that
    // nothing changed.
    const auto colunas = [&] {
        return scalar("select coalesce(NUM_LOTE, '-') || '|' || coalesce(NUMERO_DDE, '-') || '|' || "
                      "coalesce(DATA_DDE_REGISTRO, '-') from PROCESSO_DDE where COD_DDE = 1")
            .toString();
    };
    const QString nada = QStringLiteral("-|-|-");
    const char *registrado = "<numero>2024000123</numero><dataRegistro>05/03/2024 14:07:09</dataRegistro>"
                             "<numeroDE>2240012345/6</numeroDE>";
    {
        // Another lot, a lot not processed, a bad date: nothing changes.
        ScriptedPrompts p;
        p.arquivo(QStringLiteral("Abrir arquivo XML"), arquivo)
            .mensagem(QStringLiteral("Esse arquivo contém um lote (41) que não pertece ao Lote (42) gerado. Verifique!"));
        // A file for lot 41 is refused with an error, and the message names both numbers.
        EXPECT_FALSE(ler(resultado("41", "F", registrado), p).lido);
        EXPECT_EQ(p.ultimoIcone(), Icone::Erro);
        p.arquivo(QStringLiteral("Abrir arquivo XML"), arquivo).mensagem(kNaoProcessado);
        EXPECT_FALSE(ler(resultado("42", "P", registrado), p).lido);
        p.arquivo(QStringLiteral("Abrir arquivo XML"), arquivo).mensagem(QStringLiteral("dataRegistro"));
        // Day 32 is not a valid registration date, so the file is refused.
        EXPECT_FALSE(ler(resultado("42", "F", "<numero>1</numero><dataRegistro>32/03/2024 14:07:09</dataRegistro>"
                                              "<numeroDE>2240012345/6</numeroDE>"),
                         p)
                         .lido);
        p.arquivo(QStringLiteral("Abrir arquivo XML"), arquivo).mensagem(QStringLiteral("DTD"));
        // A file that declares an external DTD is refused.
        EXPECT_FALSE(ler("<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/r.dtd\">\n<r/>", p).lido);
    }
    EXPECT_EQ(colunas(), nada);
    {
        ScriptedPrompts p;
        p.arquivo(QStringLiteral("Abrir arquivo XML"), arquivo).mensagem(kDeNaoRegistrada);
        // An empty numeroDE with rejection reasons is reported as not registered. From index 5 on,
        // the viewer lists one line per reason, and nothing is stored.
        const LeituraXmlDe r =
            ler(resultado("42", "F", "<numero>77</numero><numeroDE/><motivosRejeicaoLoteDE><MotivoRejeicaoLoteDE>"
                                     "<motivoDaRejeicao>ERRO A</motivoDaRejeicao></MotivoRejeicaoLoteDE>"
                                     "<MotivoRejeicaoLoteDE><motivoDaRejeicao>ERRO B</motivoDaRejeicao>"
                                     "</MotivoRejeicaoLoteDE></motivosRejeicaoLoteDE>"),
                p);
        EXPECT_EQ(p.ultimoIcone(), Icone::Erro);
        EXPECT_EQ(r.visualizador.mid(5),
                  (QStringList{"Mensagem de Erro.....: ERRO A", "Mensagem de Erro.....: ERRO B"}));
    }
    EXPECT_EQ(colunas(), nada);
    {
        PromptsGravados p;
        p.arquivo(QStringLiteral("Abrir arquivo XML"), arquivo)
            .mensagem(QStringLiteral("Deseja importar as informações do LOTE ao PROCESSO (EXP0012/24) ?"), BotaoSim);
        const LeituraXmlDe r = ler(resultado("42", "F", registrado), p);
        // The open dialog proposes "Lote-" plus the cover's NUM_LOTE, in the configured reading
        // folder.
        EXPECT_EQ(p.propostos, QStringList{caminho("Lote-77")});
        EXPECT_TRUE(r.importado);
        EXPECT_EQ(r.visualizador.size(), 5);
        EXPECT_EQ(p.ultimoIcone(), Icone::Pergunta);
    }
    // The import stores numero as NUM_LOTE, numeroDE without its "/" (22400123456) and the date
    // part of dataRegistro.
    EXPECT_EQ(colunas(), QStringLiteral("2024000123|22400123456|2024-03-05"));
}
