// The Portal Único client against two local portals (production and
// validation) that require a client certificate, and through a real proxy
// with basic authentication; the readers of its answers on their own.

#include "app/core/Certificado.h"
#include "app/core/TDM.h"
#include "due/core/AtributosNcm.h"
#include "due/core/ComandosPortal.h"
#include "due/core/PortalUnico.h"
#include "platform/io/IniFile.h"
#include "platform/secrets/Cofre.h"
#include "testing/Certificados.h"
#include "testing/ScriptedPrompts.h"
#include "testing/ServidorHttp.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vestra;
using namespace vestra::due;

namespace {

// Reads a stored portal answer from the portal data folder. A file that cannot be opened records a
// non-fatal failure, and the test goes on with empty bytes.
QByteArray canned(const char *nome)
{
    QFile f(QStringLiteral(DUE_TESTS_DATA "/portal/") + QLatin1String(nome));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << nome;
    return f.readAll();
}

// The NFe access key used for every item and inside expected message texts. It has 44 characters,
// and the key tests cut it to 43.
const QString kChave = QStringLiteral("35240112345678000195550010000012341000012345");

// --------------------------------------------------------------- readers

TEST(PortalUnicoLeitura, RegistrationRectificationAndErrorAnswers)
{
    // A success answer yields the message, the number, the access key and a date. dataRegistro
    // turns that date into day/month/year with the time.
    const auto reg = lerRespostaRegistro(canned("registro_sucesso.xml"));
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->message, kSucessoRegistro);
    EXPECT_EQ(reg->due, "21BR0001234567");
    EXPECT_EQ(reg->chaveDeAcesso, "21BRA000123");
    EXPECT_EQ(dataRegistro(reg->date), "02/08/2021 10:20:30");
    // Input that is not XML gives an empty optional instead of an exception.
    EXPECT_FALSE(lerRespostaRegistro("not xml <"));
    EXPECT_EQ(lerDueRetificacao(canned("retificacao.xml")), "21BR0001234567");

    // Error answers come either as XML with a list of problems or as JSON with status, message,
    // code and tag. lerErroPortal takes the message from either form and the problem texts into
    // erros.
    const auto erro = lerErroPortal(canned("erro_problemas.xml"));
    ASSERT_TRUE(erro);
    EXPECT_EQ(erro->message, kProblemasEncontrados);
    EXPECT_EQ(erro->erros, QStringList({"E1", "E2"}));
    const auto json = lerErroPortal(R"({"status":422,"message":"Token expirado","code":"PLAT-ER0001","tag":"x"})");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->message, "Token expirado");

    // An entity declared by the answer is never expanded.
    const auto entidade = lerRespostaRegistro(
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><message>&x;</message></r>");
    ASSERT_TRUE(entidade);
    EXPECT_FALSE(entidade->message.contains("root"));
}

TEST(PortalUnicoLeitura, NumbersKeysAndTheBodySent)
{
    // In these cases a number is accepted with 14 characters, or with a dash before the last
    // digit, which is then dropped. Lower case, a short number, extra path text and empty input
    // are refused; a null due marks a refusal.
    struct Caso {
        const char *entrada;
        const char *due; // nullptr: refused
    } casos[] = {{"21BR000123456-7", "21BR0001234567"}, {"21BR0001234567", "21BR0001234567"},
                 {"21br0001234567", nullptr},           {"21BR000123456", nullptr},
                 {"21BR0001234567/../x", nullptr},      {"", nullptr}};
    for (const Caso &c : casos) {
        const auto n = numeroDueValido(QString::fromUtf8(c.entrada));
        EXPECT_EQ(n.has_value(), c.due != nullptr) << c.entrada;
        if (n && c.due)
            EXPECT_EQ(*n, QString::fromUtf8(c.due));
    }
    // The separators (dots, dash, blank, slash and backslash) are removed, and the 44 digits are
    // kept. 43 digits are refused, and so are 43 digits plus a symbol.
    EXPECT_EQ(chaveNFeValida("3524.0112-3456 7800/0195\\550010000012341000012345"), kChave);
    EXPECT_FALSE(chaveNFeValida(kChave.left(43)));
    EXPECT_FALSE(chaveNFeValida(kChave.left(43) + "&"));

    // documentoUtf8 re-encodes an ISO-8859-1 document: byte 0xE9 becomes the two bytes C3 A9, and
    // the declaration's encoding is rewritten to UTF-8.
    const QByteArray iso = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>Caf") + char(0xE9) + "</a>";
    EXPECT_EQ(documentoUtf8(iso), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>Caf\xC3\xA9</a>"));
}

TEST(PortalUnicoLeitura, FollowUpIsWalkedInMemberOrder)
{
    // The answer is walked member by member, and a later member for the same field overwrites an
    // earlier one. CONTROLE_CARGA ends as the last cargo situation, and NUMERO_RUC as ruc.numero.
    const auto a = lerAcompanhamento(canned("acompanhamento.json"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->valor("CANAL"), "Vermelho");
    EXPECT_EQ(a->valor("CONTROLE_CARGA"), "B"); // controleCarga, then the last listaSituacoesCarga
    EXPECT_EQ(a->valor("NUMERO_RUC"), "R1");    // numeroRuc, then ruc.numero
    EXPECT_EQ(a->valor("NUMERO_DUE"), "21BR0001234567");
    ASSERT_EQ(a->eventos.size(), 1u);
    EXPECT_EQ(a->eventos[0].evento, "Registro");
    // A time not in ISO form is cut to its last 21 characters, which here keeps a leading comma
    // and blank.
    EXPECT_EQ(a->eventos[0].dataHora, ", 02/08/2021 10:20:30"); // its last 21 characters
    EXPECT_TRUE(a->eventos[0].infoAdicionais.isEmpty());

    // A time written the ISO way is kept as people read it.
    const auto iso = lerAcompanhamento(
        R"({"listaHistorico":[{"dataHoraEvento":"2021-08-02T10:20:30.125-0300","evento":"Registro"}]})");
    ASSERT_TRUE(iso && iso->eventos.size() == 1u);
    EXPECT_EQ(iso->eventos[0].dataHora, "02/08/2021 10:20:30");
    // A time without seconds gets ":00", and a trailing Z is dropped. A time already in display
    // form passes through, and text that is no time comes back unchanged.
    const struct {
        const char *recebida, *exibida;
    } tempos[] = {{"2021-08-02T10:20:30", "02/08/2021 10:20:30"},
                  {"2021-08-02 10:20", "02/08/2021 10:20:00"},
                  {"2021-08-02T10:20:30Z", "02/08/2021 10:20:30"},
                  {"02/08/2021 10:20:30", "02/08/2021 10:20:30"},
                  {"ontem", "ontem"}};
    for (const auto &t : tempos)
        EXPECT_EQ(dataHoraExibida(QString::fromLatin1(t.recebida)), QString::fromLatin1(t.exibida)) << t.recebida;

    // Member order decides: the same members the other way round.
    const auto b = lerAcompanhamento(R"({"ruc":{"numero":"R1"},"numeroRuc":"R0","canalBD":0})");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->valor("NUMERO_RUC"), "R0");
    EXPECT_EQ(b->valor("CANAL"), "");

    // A canalBD of 9 gives no channel and adds one warning, while the other members are still
    // read.
    const auto fora = lerAcompanhamento(R"({"canalBD":9,"situacaoDue":"REGISTRADA"})");
    ASSERT_TRUE(fora);
    EXPECT_TRUE(fora->valor("CANAL").isEmpty());
    EXPECT_EQ(fora->avisos.size(), 1);
    EXPECT_EQ(fora->valor("SITUACAO_DUE"), "REGISTRADA");

    // None of these is a JSON object: an HTML page, an array, a bare string and empty input. Each
    // one gives an empty optional.
    for (const char *ruim : {"<html>erro</html>", "[1,2]", "\"texto\"", ""})
        EXPECT_FALSE(lerAcompanhamento(ruim)) << ruim;
}

TEST(PortalUnicoLeitura, CctChecksAndTheirTexts)
{
    // The stored stock answer has two entries. Joining them gives deposit sequence 16, which the
    // balance query later sends.
    const auto estoque = lerEstoqueCct(canned("estoque.json"));
    ASSERT_TRUE(estoque);
    EXPECT_FALSE(estoque->vazio);
    ASSERT_EQ(estoque->entradas.size(), 2u);
    EXPECT_EQ(juntarEntradas(estoque->entradas).sequenciaDeposito, "16");
    EXPECT_TRUE(lerEstoqueCct(canned("estoque_vazio.json"))->vazio);

    // Matching unit and recinto give no lines. Each mismatch gives one line with the CCT value,
    // the informed value, the key and the item number.
    EXPECT_EQ(conferirUnidades(estoque->entradas[0], "0817600", "8931356", kChave, "1"), QStringList());
    EXPECT_EQ(conferirUnidades(estoque->entradas[0], "0817800", "8931318", kChave, "2"),
              QStringList({"Embarque informado é diferente do recepcionado no CCT. No CCT: 0817600 , Informado: 0817800 , "
                           "Chave NFe: " + kChave + " , Item DU-E: 2",
                           "Recinto informado é diferente do recepcionado no CCT. No CCT: 8931356 , Informado: 8931318 , "
                           "Chave NFe: " + kChave + " , Item DU-E: 2"}));

    // The balance answer reads as "10". A SaldoCct holds the text first and the number second, as
    // the {"10.00", 10.0} case shows.
    const SaldoCct dez = *lerSaldoCct(canned("saldo.json"));
    EXPECT_EQ(dez.texto, "10");
    // Mostrar reports the quantity and the balance whatever they are. Incompativeis reports only a
    // quantity above the balance: 9.5 passes and 10.5 does not. ComoTexto reports any difference,
    // even a smaller quantity, in a shorter line without five-decimal figures. Five-decimal
    // figures are written with a comma, as in 9,50000.
    struct Caso {
        ModoSaldo modo;
        double quantidade;
        SaldoCct saldo;
        QString linha; // empty: none
    } casos[] = {
        {ModoSaldo::Mostrar, 9.5, dez,
         "Quantidade que consta no Estoque Pré-ACD. Chave NFe: " + kChave
             + " , Quantidade informada: 9,50000 , Saldo: 10,00000 , Item DU-E: 3"},
        {ModoSaldo::Incompativeis, 9.5, dez, {}},
        {ModoSaldo::Incompativeis, 10.000004, dez, {}}, // rounded to five decimals first
        {ModoSaldo::Incompativeis, 10.5, dez,
         "Quantidade incompatível com o que consta no Estoque Pré-ACD. Chave NFe: " + kChave
             + " , Quantidade informada: 10,50000 , Saldo: 10,00000 , Item DU-E: 3"},
        // Compared as numbers: 10 and "10" agree, 10.004 rounds to 10.00.
        {ModoSaldo::ComoTexto, 10, dez, {}},
        {ModoSaldo::ComoTexto, 10.004, {"10.00", 10.0}, {}},
        {ModoSaldo::ComoTexto, 9.5, dez,
         "Quantidade incompativel com o que consta no Estoque Pré-ACD. Chave NFe: " + kChave
             + " Quantidade informada: 9,5 Saldo: 10"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(conferirSaldo(c.modo, kChave, c.quantidade, c.saldo, "3").value_or(QString()), c.linha)
            << c.quantidade;
}

// ------------------------------------------------------------ local portal

// The first certificate of a PEM file, alone: the roots the portal trusts
// for its clients.
QByteArray primeiroCertificado(const QString &pem)
{
    QFile f(pem);
    f.open(QIODevice::ReadOnly);
    const QByteArray t = f.readAll();
    // The END marker's 25 characters are kept, and a newline is added. A file with no END marker
    // gives empty bytes.
    const qsizetype fim = t.indexOf("-----END CERTIFICATE-----");
    return fim < 0 ? QByteArray() : t.left(fim + 25) + '\n';
}

// Each test gets a temporary folder holding the settings file and a client certificate imported
// into an in-memory vault. Two local HTTPS servers demand that certificate. A TDM runs on a
// temporary database with one process, one DU-E header and three items. The ContextoPortal's
// certificate chooser counts its calls and always picks record 1.
class PortalUnico : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    // The fixed clock lets the authentication test move time past the tokens' validity.
    FixedClock clock{QDateTime(QDate(2021, 8, 2), QTime(10, 0))};
    std::unique_ptr<TDM> dm;
    QTemporaryDir pasta;
    CofreMemoria cofre;
    fixtures::ScriptedPrompts prompts;
    QString arquivoPem;
    std::unique_ptr<fixtures::ServidorHttp> producao, validacao;
    // How many times the context had to ask which certificate to use.
    int escolhas = 0;
    std::unique_ptr<ContextoPortal> ctx;

    QString dados() const { return pasta.path() + QLatin1Char('/'); }
    // The settings file inside the data folder; ini writes one key of one section into it.
    QString talvor() const { return dados() + kArquivoTalvor; }
    void ini(const char *secao, const char *chave, const QString &valor)
    {
        io::gravarIni(talvor(), QString::fromLatin1(secao), QString::fromLatin1(chave), valor);
    }

    void SetUp() override
    {
        // The client certificate, imported as the program does.
        const QString pfx = pasta.filePath(QStringLiteral("cliente.pfx"));
        ASSERT_TRUE(fixtures::gerarPkcs12(pfx, QStringLiteral("senha")));
        // The imported PEM's file name is kept so it can be stored in CONFIGURACOES_CERTIFICADO
        // below.
        arquivoPem = importarPkcs12(pfx, QStringLiteral("senha"), pasta.path(), arquivoPemPara("Cliente"), cofre).arquivo;
        const QString clientes = pasta.filePath(QStringLiteral("clientes-ca.pem"));
        QFile ca(clientes);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        // Only the first certificate of that PEM is written to clientes-ca.pem, which both servers
        // use to accept client certificates.
        ca.write(primeiroCertificado(pasta.filePath(arquivoPem)));
        ca.close();

        producao = std::make_unique<fixtures::ServidorHttp>(true, clientes);
        validacao = std::make_unique<fixtures::ServidorHttp>(true, clientes);
        for (auto *s : {producao.get(), validacao.get()})
            responderPortal(*s);
        // The client trusts both portals' roots.
        QFile raizes(pasta.filePath(QStringLiteral("portais.pem")));
        ASSERT_TRUE(raizes.open(QIODevice::WriteOnly));
        // Each server's root is appended to one file, and AUTORIDADES points at it, so the client
        // accepts either portal.
        for (auto *s : {producao.get(), validacao.get()}) {
            QFile f(s->autoridade());
            f.open(QIODevice::ReadOnly);
            raizes.write(f.readAll());
        }
        raizes.close();
        // Both base addresses go into the settings; the environment chosen per test decides which
        // one is used.
        ini("PORTAL_UNICO", "PRODUCAO", producao->base());
        ini("PORTAL_UNICO", "VALIDACAO", validacao->base());
        ini("PORTAL_UNICO", "AUTORIDADES", raizes.fileName());

        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        sql("insert into CONFIGURACOES_CERTIFICADO (COD_CONFIGURACOES_CERT, NOME, ARQUIVO) values (1, 'Cliente', ?)",
            {arquivoPem});
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')");
        sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, UNIDADE_EMBARQUE, UNIDADE_EMBARQUE_RECINTO) values "
            "(1, 1, '0817800', '8931318')");
        // Three items share the key, with QUANTIDADE_ME 10, 20 and 30. These are the quantities
        // that appear in the CCT balance lines.
        for (int i : {1, 2, 3})
            sql("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, CHAVE_NFE, QUANTIDADE_ME) "
                "values (1, 1, ?, ?, ?)",
                {i, kChave, 10.0 * i});
        dm->cdsConfiguracoesCertificado->refresh();
        // Opening the process view on code 1 makes EXP-1 the process the portal commands work on.
        dm->cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
        dm->cdsProcesso->open();
        // The chooser always returns record 1 and counts its calls. With a single certificate
        // record, registration never reaches it.
        ctx = std::make_unique<ContextoPortal>(ContextoPortal{*dm, prompts, cofre, dados(), [this]() -> std::optional<int> {
                                                                  ++escolhas;
                                                                  return 1;
                                                              }});
        ctx->esperaMinimaEnvioMs = 5000;
    }

    void sql(const char *texto, const QVariantList &params = {})
    {
        dm->conexao().executeDirect(QString::fromUtf8(texto), params);
    }

    // Unknown routes answer 404. Authentication returns a Set-Token that carries the server's
    // port, so each server's token differs, together with CSRF token csrf-1. Registration returns
    // the stored success answer and a newer CSRF token, csrf-2.
    static void responderPortal(fixtures::ServidorHttp &s)
    {
        s.responder(404, "{}");
        s.rota("POST /portal/api/autenticar", 200, R"({"token":"csrf-1"})",
               "application/json", "Set-Token: eyJ.set." + QByteArray::number(s.porta()) + "\r\nX-CSRF-Token: csrf-1\r\n");
        s.rota("POST /due/api/ext/due", 200, canned("registro_sucesso.xml"), "application/xml",
               "X-CSRF-Token: csrf-2\r\n");
    }

    // A retrato good enough for the document: what the writer's tests use.
    RetratoDue retrato() const
    {
        RetratoDue d;
        CapaDue &c = d.capa;
        c.tipoDocumentoFiscal = 1;
        c.unidadeDespacho = QStringLiteral("0817700");
        c.unidadeDespachoAlfandegado = QStringLiteral("Sim");
        c.unidadeDespachoRecinto = QStringLiteral("8911101");
        c.unidadeEmbarque = QStringLiteral("0817800");
        c.unidadeEmbarqueRecinto = QStringLiteral("8931318");
        c.formaExportacao = QStringLiteral("1001");
        c.moeda = 220;
        c.moedaSimbolo = QStringLiteral("USD");
        ParteDue e;
        e.nome = QStringLiteral("Café Exportação Ltda");
        e.cnpj = QStringLiteral("12345678000195");
        e.endereco = QStringLiteral("Rua das Flores, 10");
        e.uf = QStringLiteral("SP");
        e.paisSigla = QStringLiteral("BR");
        d.exportador = e;
        ParteDue i;
        i.nome = QStringLiteral("Kaffee Handel GmbH");
        i.endereco = QStringLiteral("Hafenstraße 1");
        i.paisSigla = QStringLiteral("DE");
        d.importador = i;
        ItemDue it;
        it.codDueItem = 1;
        it.valorLe = 1000;
        it.item = 1;
        it.quantidadeMe = 60;
        it.valorCv = 1100;
        it.chaveNfe = kChave;
        it.enquadramento[0] = QStringLiteral("80000");
        it.paisDestino = QStringLiteral("DE");
        it.condicaoVenda = QStringLiteral("FOB");
        it.pesoLiquido = 60;
        it.nfeNcm = QStringLiteral("09011110");
        it.nfeDescricao = QStringLiteral("CAFE CRU EM GRAO");
        it.quantidadeMc = 1;
        it.unidadeComercializacao = QStringLiteral("SACA 60 KG");
        // The item carries the same key as the database items, which the lost-answer test relies
        // on for its look-up by key.
        d.itens.push_back(it);
        return d;
    }

    // Searches only the header part before the first blank line and matches the name
    // case-insensitively, followed by a colon. Lines are split on '\n', and trimmed removes the
    // trailing '\r'. It returns the first match, or empty bytes when none is found.
    static QByteArray cabecalho(const QByteArray &pedido, const QByteArray &nome)
    {
        for (const QByteArray &linha : pedido.left(pedido.indexOf("\r\n\r\n")).split('\n'))
            if (linha.toLower().startsWith(nome.toLower() + ":"))
                return linha.mid(nome.size() + 1).trimmed();
        return {};
    }
    // Everything after the first blank line of the raw request.
    static QByteArray corpo(const QByteArray &pedido) { return pedido.mid(pedido.indexOf("\r\n\r\n") + 4); }
};

TEST_F(PortalUnico, EnvironmentChoosesTheHostAndRegistrationIsStored)
{
    // Only the exact spelling "Homologação" selects the validation server. Lower case, no accent
    // or an empty value selects production.
    struct Caso {
        QString ambiente;
        bool validacao;
    } casos[] = {{QStringLiteral("Homologação"), true},
                 {QStringLiteral("homologação"), false},
                 {QStringLiteral("Homologacao"), false},
                 {QString(), false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ambiente.toStdString());
        ini("CONEXAO", "AMBIENTE", c.ambiente);
        // Forgetting the session forces a fresh authentication in each round, so every round sends
        // exactly two requests.
        sessaoPortal(*dm).esquecer();
        fixtures::ServidorHttp &alvo = c.validacao ? *validacao : *producao;
        fixtures::ServidorHttp &outro = c.validacao ? *producao : *validacao;
        const qsizetype antes = alvo.pedidos().size(), antesOutro = outro.pedidos().size();
        // The success box lists the number, RUC, key and time. The next two boxes are answered
        // "no": don't save the XML and don't query the history.
        prompts.mensagem("Operação realizada com sucesso.\r\nDUE: 21BR0001234567\r\nRUC: "
                         "1BR11222333200000000000000000000001\r\nChave de Acesso: 21BRA000123\r\nData: 02/08/2021 10:20:30")
            .mensagem("Deseja salvar o retorno do XML?", BotaoNao)
            .mensagem("Deseja consultar o histórico da DU-E?", BotaoNao);

        const ResultadoPortal r = enviarDue(*ctx, retrato());
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.limparPainel);
        // Each step adds its title, a blank, its outcome and a blank. The list ends with the
        // answer's title and a blank.
        EXPECT_EQ(r.painel, QStringList({kTituloAutenticando, "", "OK", "", kTituloEnviando, "", "OK", "", kTituloRetorno, ""}));
        EXPECT_EQ(r.documentoXml, canned("registro_sucesso.xml"));
        EXPECT_EQ(outro.pedidos().size(), antesOutro);
        const QList<QByteArray> pedidos = alvo.pedidos().mid(antes);
        ASSERT_EQ(pedidos.size(), 2);
        EXPECT_TRUE(pedidos[0].startsWith("POST /portal/api/autenticar HTTP/1.1\r\n"));
        // The authentication request carries the role and a JSON content type but no body.
        EXPECT_EQ(cabecalho(pedidos[0], "Role-Type"), "IMPEXP");
        EXPECT_EQ(cabecalho(pedidos[0], "Content-Type"), "application/json");
        EXPECT_TRUE(corpo(pedidos[0]).isEmpty());
        EXPECT_TRUE(pedidos[1].startsWith("POST /due/api/ext/due HTTP/1.1\r\n"));
        // Registration sends the Set-Token as Authorization and the CSRF token received at login.
        EXPECT_EQ(cabecalho(pedidos[1], "Authorization"), "eyJ.set." + QByteArray::number(alvo.porta()));
        EXPECT_EQ(cabecalho(pedidos[1], "X-CSRF-Token"), "csrf-1");
        EXPECT_EQ(cabecalho(pedidos[1], "Role-Type"), "IMPEXP");
        EXPECT_EQ(cabecalho(pedidos[1], "Content-Type"), "application/xml");
        // UTF-8, declared so.
        const QByteArray enviado = corpo(pedidos[1]);
        // The body is the document built from the same retrato and converted to UTF-8.
        EXPECT_EQ(enviado, documentoUtf8(montarXmlDue(retrato()).documento));
        EXPECT_TRUE(enviado.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
        // The newest X-CSRF-Token replaces the kept one.
        EXPECT_EQ(sessaoPortal(*dm).tokens(alvo.base())->csrf, "csrf-2");
        EXPECT_EQ(alvo.recusados(), 0);
    }
    EXPECT_EQ(escolhas, 0); // one certificate record: no dialog
    // REG_DATA holds the answer's registration time, and the view shows the stored number and
    // access key.
    const QVariant data = dm->conexao().queryValue(
        QStringLiteral("select REG_DATA from PROCESSO_DUE where COD_PROCESSO = 1 and COD_DUE = 1"));
    EXPECT_EQ(data.toDateTime(), QDateTime(QDate(2021, 8, 2), QTime(10, 20, 30)));
    EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE->text("REG_DUE"), "21BR0001234567");
    EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE->text("REG_CHAVE_ACESSO"), "21BRA000123");
}

TEST_F(PortalUnico, RegistrationErrorsAreShownAndTheDueStaysUnchanged)
{
    // A 422 answer with a problem list shows FALHA, then the raw answer, the error title and each
    // problem, and REG_DUE stays null.
    producao->rota("POST /due/api/ext/due", 422, canned("erro_problemas.xml"), "application/xml");
    const ResultadoPortal r = enviarDue(*ctx, retrato());
    EXPECT_FALSE(r.ok);
    const QString erro = QString::fromUtf8(canned("erro_problemas.xml"));
    EXPECT_EQ(r.painel, QStringList({kTituloAutenticando, "", "OK", "", kTituloEnviando, "", "FALHA", "", kTituloRetorno,
                                     "", erro, "", kTituloMsgErro, "", "E1", "E2"}));
    EXPECT_TRUE(dm->conexao().queryValue("select REG_DUE from PROCESSO_DUE where COD_DUE = 1").isNull());

    // Another answer that is not the success message is shown as it came.
    producao->rota("POST /due/api/ext/due", 200, "<r><message>Alerta: confirme o envio</message></r>", "application/xml");
    const ResultadoPortal alerta = enviarDue(*ctx, retrato());
    EXPECT_EQ(alerta.painel.last(), "Alerta: confirme o envio");
    EXPECT_TRUE(dm->conexao().queryValue("select REG_DUE from PROCESSO_DUE where COD_DUE = 1").isNull());
}

TEST_F(PortalUnico, ARegisteredNumberIsNeverLost)
{
    // Another workstation removed the DU-E row meanwhile: storing is refused.
    sql("delete from PROCESSO_DUE where COD_DUE = 1");
    // When no row can be updated, the success box is followed by a box asking to note the
    // registration data. The panel still carries the number, and linhasGravadas reports that no
    // row was written.
    prompts.mensagem("Operação realizada com sucesso.")
        .mensagem("Anote os dados do registro:\r\nDUE: 21BR0001234567\r\nRUC: 1BR11222333200000000000000000000001"
                  "\r\nChave de Acesso: 21BRA000123\r\nData: 02/08/2021 10:20:30")
        .mensagem("Deseja salvar o retorno do XML?", BotaoNao)
        .mensagem("Deseja consultar o histórico da DU-E?", BotaoNao);
    const ResultadoPortal r = enviarDue(*ctx, retrato());
    EXPECT_EQ(r.linhasGravadas, 0);
    EXPECT_TRUE(r.painel.contains("DUE: 21BR0001234567"));
}

TEST_F(PortalUnico, RectificationPutsTheNumberWithoutDash)
{
    // The stored number has the dash, but the PUT path must carry it without.
    sql("update PROCESSO_DUE set REG_DUE = '21BR000123456-7'");
    dm->cdsProcesso->refresh();
    producao->rota("PUT /due/api/ext/due/", 200, canned("retificacao.xml"), "application/xml");
    // The confirmation is accepted, "yes" to saving, and the save dialog returns retorno.XML. The
    // file is written as retorno.XML.xml.
    prompts.mensagem("Retificação realizada com sucesso.\r\nDUE: 21BR0001234567\r\nConfirma a operação?")
        .mensagem("Deseja salvar o retorno do XML?", BotaoSim)
        .arquivo("Salvar arquivo XML", pasta.filePath("retorno.XML"));
    const ResultadoPortal r = retificarDue(*ctx, retrato());
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(producao->linhas().last().startsWith("PUT /due/api/ext/due/21BR0001234567 HTTP/1.1"));
    // The first six panel entries are the authentication and sending steps; after them come OK and
    // the raw answer.
    EXPECT_EQ(r.painel.mid(6), QStringList({"OK", QString::fromUtf8(canned("retificacao.xml"))}));
    QFile salvo(pasta.filePath("retorno.XML.xml"));
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    EXPECT_EQ(salvo.readAll(), canned("retificacao.xml"));

    // An answer for another number: no confirmation, no saving.
    producao->rota("PUT /due/api/ext/due/", 200, "<r><due>21BR0009999999</due></r>", "application/xml");
    EXPECT_FALSE(retificarDue(*ctx, retrato()).ok);
}

TEST_F(PortalUnico, FollowUpIsReplacedOnlyByAValidAnswer)
{
    sql("update PROCESSO_DUE set REG_DUE = '21BR000123456-7'");
    dm->cdsProcesso->refresh();
    // The query sends the number without the dash as the due parameter. It authenticates with a
    // cookie holding the profile, the tabs flag and the Set-Token, plus the CSRF header.
    producao->rota("GET /due/api/due/obterDueComItensResumidos", 200, canned("acompanhamento.json"));
    ResultadoPortal r = consultarDue(*ctx);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.rotuloAcompanhamento, "Consulta finalizada");
    const QByteArray pedido = producao->pedidos().last();
    EXPECT_TRUE(pedido.startsWith("GET /due/api/due/obterDueComItensResumidos?due=21BR0001234567 HTTP/1.1"));
    EXPECT_EQ(cabecalho(pedido, "Cookie"), "PERFIL=IMPEXP; SESSION_TABS=0; JWTPCMX_USR=eyJ.set."
                                               + QByteArray::number(producao->porta()));
    EXPECT_EQ(cabecalho(pedido, "X-CSRF-Token"), "csrf-1");

    // The parsed values land in the follow-up and event views. An event without additional
    // information leaves INFO_ADICIONAIS null.
    db::CachedView &acomp = *visoesDue(*dm).cdsProcesso_DUE_Acompanhamento;
    db::CachedView &evento = *visoesDue(*dm).cdsProcesso_DUE_Evento;
    ASSERT_EQ(acomp.recordCount(), 1);
    EXPECT_EQ(acomp.text("CANAL"), "Vermelho");
    EXPECT_EQ(acomp.text("CONTROLE_CARGA"), "B");
    EXPECT_EQ(acomp.text("NUMERO_RUC"), "R1");
    ASSERT_EQ(evento.recordCount(), 1);
    EXPECT_EQ(evento.text("EVENTO"), "Registro");
    EXPECT_TRUE(evento.isNull("INFO_ADICIONAIS"));

    // A second valid answer replaces the rows; an answer that is not JSON
    // or a failed query keeps them.
    consultarDue(*ctx);
    // A second valid answer leaves exactly one follow-up row, not two.
    EXPECT_EQ(dm->conexao().queryValue("select count(*) from PROCESSO_DUE_ACOMPANHAMENTO").toInt(), 1);
    // Each failure is told in a box as well as in the panel.
    producao->rota("GET /due/api/due/obterDueComItensResumidos", 200, "<html>manutenção</html>", "text/html");
    prompts.mensagem("não devolveu um acompanhamento válido");
    // An HTML answer fails with a single panel entry and the queued box.
    r = consultarDue(*ctx);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.painel.size(), 1);
    producao->rota("GET /due/api/due/obterDueComItensResumidos", 500, "");
    prompts.mensagem("Falha na consulta da DU-E 21BR000123456-7");
    // A 500 answer fails as well. The label stays at "Consultando", and the panel opens with the
    // failure text naming the stored number with its dash. The earlier follow-up and event rows
    // are untouched.
    r = consultarDue(*ctx);
    EXPECT_TRUE(prompts.atendido());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.rotuloAcompanhamento, "Consultando");
    EXPECT_TRUE(r.painel.value(0).startsWith("Falha na consulta da DU-E 21BR000123456-7"));
    EXPECT_EQ(dm->conexao().queryValue("select CANAL from PROCESSO_DUE_ACOMPANHAMENTO").toString(), "Vermelho");
    EXPECT_EQ(dm->conexao().queryValue("select count(*) from PROCESSO_DUE_EVENTO").toInt(), 1);

    // No number on the header: nothing is asked of the portal.
    sql("update PROCESSO_DUE set REG_DUE = null");
    dm->cdsProcesso->refresh();
    const qsizetype n = producao->pedidos().size();
    // Without REG_DUE, a box asks for the number and no request is sent.
    prompts.mensagem("Digite o número da DU-E na Capa!");
    consultarDue(*ctx);
    EXPECT_EQ(producao->pedidos().size(), n);
}

TEST_F(PortalUnico, ASlowAnswerShowsTheProgressAndCancelAbortsIt)
{
    sql("update PROCESSO_DUE set REG_DUE = '21BR0001234567'");
    dm->cdsProcesso->refresh();
    QStringList rotulos;
    // Records each label the command shows, to check when the step label appears.
    ctx->mostrarRotulo = [&](const QString &t) { rotulos << t; };

    // An answer that comes after a while: the window shows the step and
    // the seconds gone while it is awaited.
    producao->rota("GET /due/api/due/obterDueComItensResumidos", 200, canned("acompanhamento.json"));
    producao->gotejar(4, 250);
    ResultadoPortal r = consultarDue(*ctx);
    EXPECT_TRUE(r.ok);
    // The label appears once, before the answer arrived.
    EXPECT_EQ(rotulos, QStringList{"Consultando"}) << "shown before the answer came";
    ASSERT_FALSE(prompts.progressos().empty());
    // The last progress box showed the step text with the seconds gone, advanced at least once,
    // and was closed at the end.
    const auto &visto = *prompts.progressos().back();
    EXPECT_TRUE(visto.texto.startsWith("Consultando a DU-E no Portal Único... ")) << visto.texto.toStdString();
    EXPECT_TRUE(visto.texto.endsWith(" s"));
    EXPECT_GT(visto.passos, 0);
    EXPECT_TRUE(visto.fechado);
    producao->gotejar(1, 0);

    // An answer that does not come: "Cancelar" aborts the transfer at once,
    // and the follow-up already stored stays as it was.
    sql("delete from PROCESSO_DUE_ACOMPANHAMENTO");
    // The route's last argument holds the answer back, so only the cancel press can end the query
    // within 3000 ms.
    producao->rota("GET /due/api/due/obterDueComItensResumidos", 200, canned("acompanhamento.json"),
                   "application/json", {}, 4000);
    // The scripted progress box presses Cancelar after a few updates.
    prompts.cancelarProgressoApos(3);
    QElapsedTimer tempo;
    tempo.start();
    r = consultarDue(*ctx);
    EXPECT_LT(tempo.elapsed(), 3000) << "the request was not awaited to its end";
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.painel.value(0).contains("cancelada pelo usuário")) << r.painel.join('\n').toStdString();
    // The deleted follow-up is not written back: the table stays empty, and linhasGravadas is 0.
    EXPECT_EQ(dm->conexao().queryValue("select count(*) from PROCESSO_DUE_ACOMPANHAMENTO").toInt(), 0);
    EXPECT_EQ(r.linhasGravadas, 0);
    EXPECT_TRUE(prompts.atendido()) << "a cancelled query asks nothing";
}

TEST_F(PortalUnico, AuthenticationIsOkOnlyWithBothTokens)
{
    // "Auth. DUE" always asks for the certificate.
    producao->rota("POST /portal/api/autenticar", 200, "{}", "application/json", "X-CSRF-Token: so-um\r\n");
    ResultadoPortal r = autenticarDue(*ctx);
    EXPECT_EQ(r.painel, QStringList({kTituloAutenticando, "", "FALHA"}));
    EXPECT_EQ(escolhas, 1);
    EXPECT_FALSE(sessaoPortal(*dm).tokens(producao->base()));

    // Restoring the normal routes lets the next authentication succeed.
    responderPortal(*producao);
    EXPECT_EQ(autenticarDue(*ctx).painel.last(), "OK");
    // A valid pair is reused: the portal refuses a new login within 60 s.
    const qsizetype n = producao->pedidos().size();
    EXPECT_EQ(autenticarDue(*ctx).painel.last(), "OK");
    // No new request was sent, because the kept pair was reused.
    EXPECT_EQ(producao->pedidos().size(), n);

    // Past its validity the pair is renewed; a refusal keeps the old one.
    clock.set(clock.now().addSecs(2 * 60 * 60));
    producao->rota("POST /portal/api/autenticar", 422, R"({"status":422,"message":"PLAT-ER2033","code":"x","tag":"y"})");
    EXPECT_EQ(autenticarDue(*ctx).painel.last(), "FALHA");
    EXPECT_EQ(sessaoPortal(*dm).tokens(producao->base())->setToken, "eyJ.set." + QByteArray::number(producao->porta()));
    EXPECT_EQ(prompts.vistos().size(), 0);
}

TEST_F(PortalUnico, UntrustedServerAndUnknownClientAreRefused)
{
    // The portal's root not trusted: the authentication itself fails.
    ini("PORTAL_UNICO", "AUTORIDADES", QString());
    // With no trusted roots, the handshake fails and FalhaPortal is thrown before any request
    // reaches the server.
    EXPECT_THROW(autenticarDue(*ctx), FalhaPortal);
    EXPECT_TRUE(producao->pedidos().isEmpty());

    // A portal that does not know the client's certificate.
    const QString outro = pasta.filePath(QStringLiteral("outro.pfx"));
    // A second certificate is generated. A new server trusts only that one, so it turns away the
    // context's client certificate during the handshake, and no request is recorded.
    ASSERT_TRUE(fixtures::gerarPkcs12(outro, QStringLiteral("x")));
    const QString pem = importarPkcs12(outro, QStringLiteral("x"), pasta.path(), QStringLiteral("keyStore-Outro.pem"), cofre).arquivo;
    QFile ca(pasta.filePath(QStringLiteral("outro-ca.pem")));
    ca.open(QIODevice::WriteOnly);
    ca.write(primeiroCertificado(pasta.filePath(pem)));
    ca.close();
    fixtures::ServidorHttp estranho(true, ca.fileName());
    responderPortal(estranho);
    ini("PORTAL_UNICO", "PRODUCAO", estranho.base());
    ini("PORTAL_UNICO", "AUTORIDADES", estranho.autoridade());
    EXPECT_THROW(autenticarDue(*ctx), FalhaPortal);
    EXPECT_TRUE(estranho.pedidos().isEmpty());

    // A certificate file name that leaves the program folder is refused.
    sql("update CONFIGURACOES_CERTIFICADO set ARQUIVO = '../cliente.pem'");
    dm->cdsConfiguracoesCertificado->refresh();
    // A stored path leading out of the data folder ends with this box and FALHA in the panel.
    prompts.mensagem("não foi encontrado na pasta do programa");
    EXPECT_EQ(autenticarDue(*ctx).painel.last(), "FALHA");
}

TEST_F(PortalUnico, LostRegistrationAnswerOffersTheLookUpByNFeKey)
{
    // The settings' R-TIMEOUT and the context's minimum send wait are both lowered to 300, and the
    // route holds its answer back, so registration gets no answer. The box is answered "yes",
    // which runs the look-up by the item's key.
    ini("CONEXAO", "R-TIMEOUT", "300");
    ctx->esperaMinimaEnvioMs = 300;
    producao->rota("POST /due/api/ext/due", 200, "", "application/xml", {}, 1500);
    producao->rota("GET /due/api/ext/due?nota-fiscal=", 200,
                   R"([{"href":"/due/api/ext/due/numero-da-due/21BR0001234567","rel":"self"}])");
    prompts.mensagem("a DU-E pode ter sido registrada", BotaoSim);
    const ResultadoPortal r = enviarDue(*ctx, retrato());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.painel.contains("FALHA"));
    // The panel ends with the number taken from the link's href, yet REG_DUE stays null.
    EXPECT_TRUE(r.painel.last().contains("21BR0001234567"));
    const QByteArray pedido = producao->pedidos().last();
    // The look-up puts the key in nota-fiscal and sends the Set-Token as Authorization.
    EXPECT_TRUE(pedido.startsWith("GET /due/api/ext/due?nota-fiscal=" + kChave.toLatin1() + " HTTP/1.1"));
    EXPECT_EQ(cabecalho(pedido, "Authorization"), "eyJ.set." + QByteArray::number(producao->porta()));
    EXPECT_TRUE(dm->conexao().queryValue("select REG_DUE from PROCESSO_DUE where COD_DUE = 1").isNull());
}

TEST_F(PortalUnico, CctStockAndNFeQueries)
{
    producao->rota("GET /cct/api/deposito-carga/consultar-estoque-antes-acd", 200, canned("estoque.json"));
    producao->rota("GET /cct/api/deposito-carga/consultar-detalhes-estoque-antes-acd", 200, canned("saldo.json"));
    // Started on item 2 of 3: items 2 and 3 only.
    visoesDue(*dm).cdsProcesso_DUE_Item->setCurrentIndex(1);
    // Answering "no" lists only incompatible quantities: 20 and 30 are above the balance of 10.
    prompts.mensagem("Deseja mostrar o saldo em todas as consultas?", BotaoNao).mensagem("Procedimento realizado!");
    ResultadoPortal r = consultarCctItens(*ctx);
    const QString padrao = "Chave NFe: " + kChave;
    // The last entry of the answer wins: its unit and recinto are the ones
    // informed, its balance is below items 2 and 3.
    EXPECT_EQ(r.painel, QStringList({"Quantidade incompatível com o que consta no Estoque Pré-ACD. " + padrao
                                         + " , Quantidade informada: 20,00000 , Saldo: 10,00000 , Item DU-E: 2",
                                     "Quantidade incompatível com o que consta no Estoque Pré-ACD. " + padrao
                                         + " , Quantidade informada: 30,00000 , Saldo: 10,00000 , Item DU-E: 3"}));
    // The balance query uses the year and the sequence 16 taken from the joined stock entries.
    EXPECT_TRUE(producao->linhas().last().startsWith(
        "GET /cct/api/deposito-carga/consultar-detalhes-estoque-antes-acd?anoDeposito=2024&sequenciaDeposito=16 "));

    producao->rota("GET /cct/api/deposito-carga/consultar-estoque-antes-acd", 200, canned("estoque_vazio.json"));
    prompts.mensagem("Deseja mostrar o saldo", BotaoSim).mensagem("Procedimento realizado!");
    visoesDue(*dm).cdsProcesso_DUE_Item->last();
    r = consultarCctItens(*ctx);
    // Started on the last item with an empty stock, only item 3's key is checked and reported as
    // absent.
    EXPECT_EQ(r.painel, QStringList({"Não consta no Estoque Pré-ACD: " + kChave}));

    // Referenced NF rows 1 and 3 of item 1 (a gap at 2): "Todas" reads both.
    visoesDue(*dm).cdsProcesso_DUE_Item->first();
    db::CachedView &nf = *visoesDue(*dm).cdsProcesso_DUE_Item_NF_Ref;
    // Rows for ITEM 2 and ITEM 5 are posted. The second row's code is then set to 3, leaving a gap
    // at 2.
    for (int k : {1, 3}) {
        nf.append();
        nf.setValue("CHAVE", kChave);
        nf.setValue("ITEM", k == 1 ? 2 : 5);
        nf.post();
        if (k == 1)
            nf.first();
    }
    sql("update PROCESSO_DUE_ITEM_NF_REF set COD_DUE_ITEM_NF_REF = 3 where ITEM = 5");
    visoesDue(*dm).cdsProcesso_DUE_Item_NF_Ref->refresh();
    nf.first();
    // Without tokens the query says it failed.
    sessaoPortal(*dm).esquecer();
    // "No" to all notes, then the failure box, because there are no tokens.
    prompts.mensagem("Deseja consultar todas as notas referenciadas?", BotaoNao).mensagem("A consulta da NF-e falhou");
    r = consultarNFeSefaz(*ctx);
    EXPECT_FALSE(r.ok);

    producao->rota("GET /due/api/elaboracao/obter-nfe?danfe=", 200, canned("nfe.json"));
    prompts.mensagem("Deseja consultar todas as notas referenciadas?", BotaoSim);
    // With "yes", both rows are queried. ITEM 2 takes its NCM from the answer and counts as the
    // one written row. ITEM 5 is not in the NF-e and gets a panel line. Two obter-nfe requests
    // show the gap did not stop the walk.
    r = consultarNFeSefaz(*ctx);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.linhasGravadas, 1);
    EXPECT_EQ(r.painel, QStringList({"O item 5 não consta na NF-e " + kChave + "."}));
    EXPECT_EQ(dm->conexao().queryValue("select NCM from PROCESSO_DUE_ITEM_NF_REF where ITEM = 2").toString(), "09012100");
    const QList<QByteArray> linhas = producao->linhas();
    EXPECT_EQ(std::count_if(linhas.cbegin(), linhas.cend(), [](const QByteArray &l) { return l.contains("obter-nfe"); }),
              2);
}

// ------------------------------------------------------------------ proxy

sockaddr_in local(int porta)
{
    // A loopback address with the port in network byte order.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(porta));
    return a;
}

// Binding port 0 lets the system choose a free port, which is read back before the socket is
// closed.
int portaLivre()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = local(0);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// True when a connection to the loopback port succeeds.
bool escutando(int porta)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = local(porta);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

TEST_F(PortalUnico, ProxyWithBasicAuthentication)
{
    // The test is skipped when the proxy binary is in neither folder.
    const QString binario = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"), {"/usr/bin", "/usr/sbin"});
    if (binario.isEmpty())
        GTEST_SKIP() << "tinyproxy is not installed";
    const int porta = portaLivre();
    const QString conf = pasta.filePath(QStringLiteral("tinyproxy.conf"));
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The proxy listens on loopback at the free port and allows only loopback. It requires basic
    // authentication for the user agente and logs to the temporary folder, so its log can be
    // checked.
    f.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                           "BasicAuth agente s3nha\nLogLevel Info\nLogFile \"%2\"\nPidFile \"%3\"\n")
                .arg(porta)
                .arg(pasta.filePath("tinyproxy.log"), pasta.filePath("tinyproxy.pid"))
                .toUtf8());
    f.close();
    QProcess proxy;
    proxy.start(binario, {QStringLiteral("-d"), QStringLiteral("-c"), conf});
    ASSERT_TRUE(proxy.waitForStarted());
    // Polls up to 100 times, 50 ms apart, until the port accepts connections.
    for (int i = 0; i < 100 && !escutando(porta); ++i) // until it listens
        QThread::msleep(50);

    ini("PROXY", "SERVER", "127.0.0.1");
    ini("PROXY", "PORT", QString::number(porta));
    ini("PROXY", "USERNAME", "agente");
    // A wrong password stored under kSegredoProxy gets the proxy's refusal: FalhaPortal is thrown,
    // and nothing reaches production.
    cofre.gravar(kSegredoProxy, QStringLiteral("errada"));
    EXPECT_THROW(autenticarDue(*ctx), FalhaPortal);
    EXPECT_TRUE(producao->pedidos().isEmpty());

    // With either BASIC-AUTH setting, the right password passes. The forgotten session forces a
    // real login each time, so production sees exactly two request lines.
    for (const char *basic : {"0", "1"}) {
        SCOPED_TRACE(basic);
        sessaoPortal(*dm).esquecer();
        ini("PROXY", "BASIC-AUTH", basic);
        cofre.gravar(kSegredoProxy, QStringLiteral("s3nha"));
        EXPECT_EQ(autenticarDue(*ctx).painel.last(), "OK");
    }
    EXPECT_EQ(producao->linhas().size(), 2);
    QFile log(pasta.filePath("tinyproxy.log"));
    log.open(QIODevice::ReadOnly);
    // CONNECT in the log shows the HTTPS requests were tunnelled through the proxy.
    EXPECT_TRUE(log.readAll().contains("CONNECT")) << "the requests went through the proxy";
    proxy.terminate();
    proxy.waitForFinished(3000);
}

} // namespace

// "&Importar WS" of the NCM attribute list: the catalogue fetched with the
// portal's tokens, read from "<?xml" on, saved and imported; "100" keeps the rows.
TEST_F(PortalUnico, AttributesPerNcmComeFromTheCatalogue)
{
    // A row for another NCM shows whether an import replaced the table.
    sql("insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT) values (1, '11111111', 'VELHO')");
    dm->cdsNCM_Atributo->refresh();
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><listaNcm><ncm><codigoNcm>8471.30.19</codigoNcm>"
                           "<listaAtributos><atributo><modalidade>Exportação</modalidade><codigo>ATT_1</codigo>"
                           "<formaPreenchimento>BOOLEANO</formaPreenchimento><objetivos><objetivo><descricao>Produto"
                           "</descricao></objetivo></objetivos></atributo></listaAtributos></ncm></listaNcm>";
    // An answer of "100" in plain text holds no XML. The import returns SemTabela and keeps the
    // old row.
    producao->rota("GET /cadatributos/api/ext/atributo-ncm/download/xml", 200, "100", "text/plain");
    const QString ncms = QStringLiteral("select count(*) from TB_NCM_ATRIBUTO where NCM = '84713019'");
    const QString velhos = QStringLiteral("select count(*) from TB_NCM_ATRIBUTO where NCM = '11111111'");
    auto obter = [this] { return Portal_AtributosNcm(*ctx); };

    prompts.mensagem(QStringLiteral("ATENÇÃO!!!"), BotaoSim);
    EXPECT_EQ(importarAtributosServico(prompts, *dm->cdsNCM_Atributo, obter, dados()), ResultadoAtributos::SemTabela);
    EXPECT_EQ(dm->conexao().queryValue(velhos).toInt(), 1);

    // A leading CRLF comes before the XML. The NCM written with dots is stored as 84713019, the
    // old row is gone, and the copy under XML-WS starts at "<?xml".
    producao->rota("GET /cadatributos/api/ext/atributo-ncm/download/xml", 200, "\r\n" + xml, "application/xml");
    prompts.mensagem(QStringLiteral("ATENÇÃO!!!"), BotaoSim);
    EXPECT_EQ(importarAtributosServico(prompts, *dm->cdsNCM_Atributo, obter, dados()), ResultadoAtributos::Importada);
    EXPECT_EQ(dm->conexao().queryValue(ncms).toInt(), 2);
    EXPECT_EQ(dm->conexao().queryValue(velhos).toInt(), 0);
    QFile copia(pasta.filePath(QStringLiteral("XML-WS/ATRIBUTOS_POR_NCM.XML")));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), xml);
    // The download carries the Set-Token as Authorization and the login's CSRF token.
    const QByteArray pedido = producao->pedidos().last();
    EXPECT_TRUE(pedido.startsWith("GET /cadatributos/api/ext/atributo-ncm/download/xml")) << pedido.constData();
    EXPECT_TRUE(pedido.contains("Authorization: eyJ.set.")) << pedido.constData();
    EXPECT_TRUE(pedido.contains("X-CSRF-Token: csrf-1")) << pedido.constData();

    // A refusal reaches the general error report and keeps the rows.
    producao->rota("GET /cadatributos/api/ext/atributo-ncm/download/xml", 500, "{}");
    prompts.mensagem(QStringLiteral("ATENÇÃO!!!"), BotaoSim);
    EXPECT_THROW(importarAtributosServico(prompts, *dm->cdsNCM_Atributo, obter, dados()), std::runtime_error);
    EXPECT_EQ(dm->conexao().queryValue(ncms).toInt(), 2);
}
