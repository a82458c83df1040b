/*
 * Tests the party registers' helpers that need no database, and the CNPJ lookup. It covers
 * splitting a phone into area code and number, reading a clients CSV file into column values
 * checked against the CLIENTES column sizes, and parsing a lookup reply. It also covers building
 * the lookup settings from TALVOR.INI and a secret store, and the one request the lookup sends to
 * a local HTTP server. Two helpers search a parsed line's column list by name, so the assertions
 * can read one column at a time.
 */
#include "registers/core/ConsultaCnpj.h"
#include "registers/core/Partes.h"
#include "app/core/Talvor.h"
#include "platform/io/CodePage.h"
#include "platform/io/IniFile.h"
#include "platform/secrets/Cofre.h"
#include "schema/Catalogo.h"
#include "testing/ServidorHttp.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;

namespace {

// A date is returned as ISO text, so expected dates are written as "yyyy-MM-dd". A column the line
// lacks gives "<ausente>", which matches no expected value, so a dropped column fails the
// comparison instead of passing as an empty string.
QString valorDe(const LinhaClienteCsv &l, const char *coluna)
{
    for (const auto &[c, v] : l.valores)
        if (c == QLatin1String(coluna))
            return v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
    return QStringLiteral("<ausente>");
}

// True only when the column is present and its value is invalid or null. An absent column gives
// false, so this check cannot pass for a column the reader left out.
bool nulo(const LinhaClienteCsv &l, const char *coluna)
{
    for (const auto &[c, v] : l.valores)
        if (c == QLatin1String(coluna))
            return !v.isValid() || v.isNull();
    return false;
}

} // namespace

TEST(Partes, PhoneSplitsIntoAreaCodeAndTheRestOfTheDigits)
{
    // Each case gives the input text, the expected area code and the expected number. An empty
    // QVariant stands for null, which the split returns when no digits are left for that part.
    const struct {
        const char *telefone;
        QVariant ddd;
        QVariant numero;
    } casos[] = {
        {"11987654321", 11, 987654321}, // mobile: no digit is lost
        {"1133334444", 11, 33334444},
        {"(11) 3333-4444", 11, 33334444},
        {"11", 11, QVariant()},
        {"", QVariant(), QVariant()},
    };
    // Punctuation does not count: "(11) 3333-4444" gives 11 and 33334444, the same as its bare
    // digits. Two digits alone fill only the area code, and an empty text leaves both parts null.
    for (const auto &c : casos) {
        const TelefoneRegistro t = dividirTelefone(QString::fromLatin1(c.telefone));
        EXPECT_EQ(t.ddd, c.ddd) << c.telefone;
        EXPECT_EQ(t.numero, c.numero) << c.telefone;
    }
}

TEST(Partes, ClientsFileInTheWindowsCodePageWithQuotedFields)
{
    const QString cab = QStringLiteral("Referencia;Nome Resumido;Imp;Exp;Fab;Nome;Endereço;Número;Complemento;Bairro;"
                                       "CEP;Cidade;UF;Cod Pais;Nome Pais;Contato;Telefone;Procuração;Tipo;CNPJ;CPF;"
                                       "Exterior;IE;IM");
    const QString texto =
        cab + QStringLiteral("\r\n")
        // A quoted name holding the delimiter and a doubled quote; punctuated identifiers.
        + QStringLiteral("\"R-1\";Ação;N;S;N;\"ACME; \"\"FILIAL\"\"\";Rua A;10;;Centro;01310-100;São Paulo;SP;;;"
                         "Zé;(11) 98765-4321;31/12/2027;J;\"11.222.333/0001-81\";;;123;456\r\n")
        + QStringLiteral("\r\n") // skipped
        + QStringLiteral("R-2;Beta;N;N;N;BETA;;;;;;;;249;EUA;;;31/02/2027;E;;;BETA INC;;\r\n")
        + QStringLiteral("R-3;Gama;N;N;N;GAMA;Rua B;123456;;;;;;;;;;;J;;;;;\r\n") // NUMERO holds 5
        + QStringLiteral("R-4;curta\r\n");
    // The text is encoded to Windows-1252 bytes with no byte-order mark, so the reader takes its
    // 8-bit code page path. The column sizes come from the CLIENTES schema.
    const QList<LinhaClienteCsv> linhas =
        lerClientesCsv(io::paraWindows1252(texto), schema::tabela(QStringLiteral("CLIENTES")).colunas);
    // The file has a heading and six lines, one of them empty. The empty line is dropped from the
    // results but still counted when the remaining lines are numbered.
    ASSERT_EQ(linhas.size(), 4);

    const LinhaClienteCsv &a = linhas[0];
    EXPECT_EQ(a.linha, 2);
    EXPECT_TRUE(a.erro.isEmpty()) << a.erro.toStdString();
    EXPECT_EQ(valorDe(a, "REFERENCIA"), QStringLiteral("R-1"));
    EXPECT_EQ(valorDe(a, "NOME_RES"), QStringLiteral("Ação"));
    EXPECT_EQ(valorDe(a, "NOME"), QStringLiteral("ACME; \"FILIAL\""));
    EXPECT_EQ(valorDe(a, "CIDADE"), QStringLiteral("São Paulo"));
    EXPECT_EQ(valorDe(a, "CONTATO"), QStringLiteral("Zé"));
    EXPECT_EQ(valorDe(a, "CNPJ"), QStringLiteral("11222333000181"));
    EXPECT_EQ(valorDe(a, "CEP"), QStringLiteral("01310100"));
    EXPECT_EQ(valorDe(a, "TELEFONE"), QStringLiteral("11987654321"));
    EXPECT_EQ(valorDe(a, "VENCTO_PROCURACAO"), QStringLiteral("2027-12-31"));
    EXPECT_EQ(valorDe(a, "TIPO_EXP"), QStringLiteral("S"));
    EXPECT_EQ(valorDe(a, "INSCRICAO_MUNICIPAL_RG"), QStringLiteral("456"));
    // An empty field, such as Complemento here, is stored as a null value rather than an empty
    // string.
    EXPECT_TRUE(nulo(a, "COMPLEMENTO"));

    const LinhaClienteCsv &b = linhas[1];
    EXPECT_EQ(b.linha, 4) << "numbered as in the file, the empty line counted";
    EXPECT_TRUE(b.erro.isEmpty());
    EXPECT_TRUE(nulo(b, "VENCTO_PROCURACAO")) << "31/02 is no date";
    EXPECT_EQ(valorDe(b, "EXTERIOR"), QStringLiteral("BETA INC"));

    EXPECT_EQ(linhas[2].linha, 5);
    EXPECT_TRUE(linhas[2].erro.contains(QStringLiteral("NUMERO"))) << linhas[2].erro.toStdString();
    EXPECT_TRUE(linhas[2].valores.isEmpty());
    EXPECT_EQ(linhas[3].linha, 6);
    // A line with too few fields is refused, and its message carries the expected field count, 24,
    // the size of the heading.
    EXPECT_TRUE(linhas[3].erro.contains(QStringLiteral("24"))) << linhas[3].erro.toStdString();

    // A heading alone gives nothing.
    EXPECT_TRUE(lerClientesCsv(io::paraWindows1252(cab + QStringLiteral("\r\n")),
                               schema::tabela(QStringLiteral("CLIENTES")).colunas)
                    .isEmpty());
}

// Only known fields are kept: "qsa", "ignorado" and "status" do not reach the map. CEP is reduced
// to digits, and the phone becomes area code, a space, then the number.
TEST(ConsultaCnpj, ReplyIsTakenWholeOrNotAtAll)
{
    const auto dados = lerRespostaCnpj(R"({"status":"OK","nome":"ACME LTDA","uf":"SP","cep":"01.310-100",
        "telefone":"(11) 3333-4444","qsa":[{"nome":"X"}],"numero":"10","ignorado":"x"})");
    ASSERT_TRUE(dados);
    const DadosCnpj esperado = {{QStringLiteral("NOME"), QStringLiteral("ACME LTDA")},
                                {QStringLiteral("UF"), QStringLiteral("SP")},
                                {QStringLiteral("CEP"), QStringLiteral("01310100")},
                                {QStringLiteral("TELEFONE"), QStringLiteral("11 33334444")},
                                {QStringLiteral("NUMERO"), QStringLiteral("10")}};
    EXPECT_EQ(*dados, esperado);

    // Empty or blank input, HTML, a JSON array, a bare string, a truncated object and a reply with
    // status ERROR each give no data at all, never a partial map.
    for (const char *ruim : {"", "   ", "<html>erro</html>", "[1,2]", "\"texto\"", "{\"nome\":\"ACME\"",
                             R"({"status":"ERROR","message":"CNPJ inválido"})"})
        EXPECT_FALSE(lerRespostaCnpj(QByteArray(ruim))) << ruim;
}

TEST(ConsultaCnpj, SettingsComeFromTalvorAndTheSecretStore)
{
    QTemporaryDir pasta;
    const QString talvor = pasta.filePath(QStringLiteral("TALVOR.INI"));
    CofreMemoria cofre;
    ConsultaCnpj c = configurarConsultaCnpj(talvor, cofre);
    EXPECT_EQ(c.base, kEnderecoCnpjPadrao);
    // With no TALVOR.INI in the folder, the defaults apply: the standard address and 3000 ms each
    // for connecting and for reading.
    EXPECT_EQ(c.opcoes.conexaoMs, 3000);
    EXPECT_EQ(c.opcoes.leituraMs, 3000);

    io::gravarIni(talvor, QStringLiteral("CONEXAO"), kChaveEnderecoCnpj, QStringLiteral("https://127.0.0.1:4443/"));
    io::gravarIni(talvor, QStringLiteral("CONEXAO"), QStringLiteral("C-TIMEOUT"), QStringLiteral("700"));
    io::gravarIni(talvor, QStringLiteral("PROXY"), QStringLiteral("SERVER"), QStringLiteral("proxy.local"));
    io::gravarIni(talvor, QStringLiteral("PROXY"), QStringLiteral("PORT"), QStringLiteral("3128"));
    // The proxy password is read from the secret store, not from the INI file.
    cofre.gravar(kSegredoProxy, QStringLiteral("s3gredo"));
    c = configurarConsultaCnpj(talvor, cofre);
    // The configured address loses its trailing slash, so the request path can be appended with
    // its own leading "/".
    EXPECT_EQ(c.base, QStringLiteral("https://127.0.0.1:4443"));
    EXPECT_EQ(c.opcoes.conexaoMs, 700);
    EXPECT_EQ(c.opcoes.proxyHost, QStringLiteral("proxy.local"));
    EXPECT_EQ(c.opcoes.proxyPorta, 3128);
    EXPECT_EQ(c.opcoes.proxySenha, QStringLiteral("s3gredo"));
}

TEST(ConsultaCnpj, OnlyFourteenDigitsGoOutAndOnlyOverVerifiedHttps)
{
    fixtures::ServidorHttp servidor;
    servidor.responder(200, R"({"nome":"ACME"})");
    ConsultaCnpj c;
    c.base = servidor.base();
    // The test server's own certificate authority is the one trusted, so the HTTPS connection is
    // verified against it.
    c.opcoes.autoridades = servidor.autoridade();

    // The dots, slash and dash are removed before sending, so the request path carries the 14
    // digits only.
    ASSERT_TRUE(consultarCnpj(c, QStringLiteral("11.222.333/0001-81")));
    ASSERT_EQ(servidor.linhas().size(), 1);
    EXPECT_EQ(servidor.linhas()[0], QByteArray("GET /v1/cnpj/11222333000181 HTTP/1.1"));
    EXPECT_TRUE(servidor.pedidos()[0].contains("Content-Type: application/json"));

    // Nothing else is sent.
    for (const char *ruim : {"", "1122233300018", "112223330001812", "11222333000181?x=1", "../../admin/0001",
                             "11 222 333 0001 81"})
        EXPECT_FALSE(consultarCnpj(c, QString::fromLatin1(ruim))) << ruim;
    // The same settings over plain http are refused before anything is sent, so the server still
    // holds just its one request line.
    ConsultaCnpj http = c;
    http.base = QStringLiteral("http://127.0.0.1:%1").arg(servidor.porta());
    EXPECT_FALSE(consultarCnpj(http, QStringLiteral("11222333000181")));
    EXPECT_EQ(servidor.linhas().size(), 1);
}
