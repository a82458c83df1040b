/*
 * Checks the network settings reader and writers, the file-backed secret store, PKCS#12
 * certificate import and the user access rules. lerTalvor reads an INI file written by
 * io::gravarIni, gravarWebservice and gravarProxy, and takes the proxy password from a Cofre
 * rather than from the file. importarPkcs12 turns a PFX/P12 into a PEM in a program folder and
 * keeps the key's pass phrase in the store under segredoCertificado of the PEM name;
 * arquivoPemPara derives that name from typed text. The user tests run against a temporary
 * database through a TDM and check acessoTotal, duplicarAcesso and direitosDoRegistro.
 */
#include "app/core/Certificado.h"
#include "app/core/TDM.h"
#include "app/core/Talvor.h"
#include "app/core/Usuarios.h"
#include "platform/io/IniFile.h"
#include "platform/secrets/Cofre.h"
#include "testing/Certificados.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

using namespace vestra;

// The INI file does not exist yet, so the first reads show the built-in defaults. A web client
// gets 3000 ms for connect and reply, and a SOAP client gets 10000 ms. The web client's send and
// query times are 10000 ms, with no proxy, basic auth or homologation.
TEST(Talvor, DefaultsAndValuesThatAreNotWholeNumbers)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(kArquivoTalvor);
    CofreMemoria cofre;
    // The same missing file is read with two client types; only the connect and reply times differ
    // between them.
    ConfigRede web = lerTalvor(ini, cofre, TipoCliente::Web);
    ConfigRede soap = lerTalvor(ini, cofre, TipoCliente::Soap);
    EXPECT_EQ(web.conexaoMs, 3000);
    EXPECT_EQ(web.respostaMs, 3000);
    EXPECT_EQ(soap.conexaoMs, 10000);
    EXPECT_EQ(soap.respostaMs, 10000);
    EXPECT_EQ(web.envioMs, 10000);
    EXPECT_EQ(web.consultaConexaoMs, 10000);
    EXPECT_EQ(web.consultaLeituraMs, 10000);
    EXPECT_EQ(web.proxyPorta, 0);
    EXPECT_TRUE(web.proxyHost.isEmpty());
    EXPECT_FALSE(web.basicAuth);
    EXPECT_FALSE(web.homologacao);

    // Only a whole decimal number is accepted. A comma decimal, letters, an empty value or
    // exponent notation all fall back to the 3000 ms default. Surrounding spaces are ignored, so "
    // 700 " reads as 700.
    const struct {
        const char *chave;
        const char *valor;
        int esperado; // C-TIMEOUT read back by a plain web client
    } casos[] = {{"C-TIMEOUT", "4500", 4500}, {"C-TIMEOUT", "4,5", 3000}, {"C-TIMEOUT", "abc", 3000},
                 {"C-TIMEOUT", "", 3000},     {"C-TIMEOUT", " 700 ", 700},  {"C-TIMEOUT", "1e3", 3000}};
    for (const auto &c : casos) {
        // Each case overwrites the same key, so each read sees only that case's value.
        io::gravarIni(ini, QStringLiteral("CONEXAO"), QString::fromLatin1(c.chave), QString::fromLatin1(c.valor));
        // The raw value is streamed on failure so the failing case is named in the report.
        EXPECT_EQ(lerTalvor(ini, cofre).conexaoMs, c.esperado) << c.valor;
    }

    // Only the accented spelling "Homologação" turns homologacao on; the unaccented form,
    // production and an empty value all leave it off.
    const struct {
        const char *ambiente;
        bool homologacao;
    } ambientes[] = {{"Homologação", true}, {"Homologacao", false}, {"Produção", false}, {"", false}};
    for (const auto &a : ambientes) {
        // The three leading values are written again with each environment; the check after the
        // loop shows that the third one is read back as envioMs.
        gravarWebservice(ini, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QString::fromUtf8(a.ambiente));
        EXPECT_EQ(lerTalvor(ini, cofre).homologacao, a.homologacao) << a.ambiente;
    }
    // The last loop pass wrote "3" as the third gravarWebservice value, and it comes back as
    // envioMs 3.
    EXPECT_EQ(lerTalvor(ini, cofre).envioMs, 3);

    // The proxy password goes to the store, never into the file; a password
    // an older version left in the file is still used until replaced.
    io::gravarIni(ini, QStringLiteral("PROXY"), QStringLiteral("PASSWORD"), QStringLiteral("antiga"));
    // The store is still empty here, so the PROXY/PASSWORD value in the file is what gets read.
    EXPECT_EQ(lerTalvor(ini, cofre).proxySenha, QStringLiteral("antiga"));
    // The port is passed as text and read back as the integer 3128.
    gravarProxy(ini, cofre, QStringLiteral("proxy.local"), QStringLiteral("3128"), QStringLiteral("joao"),
                QStringLiteral("s3gr3do"));
    const ConfigRede p = lerTalvor(ini, cofre);
    EXPECT_EQ(p.proxyHost, QStringLiteral("proxy.local"));
    EXPECT_EQ(p.proxyPorta, 3128);
    EXPECT_EQ(p.proxyUsuario, QStringLiteral("joao"));
    EXPECT_EQ(p.proxySenha, QStringLiteral("s3gr3do"));
    // Writing the proxy also records BASIC-AUTH as "0", which matches the basicAuth default of
    // false.
    EXPECT_EQ(io::lerIni(ini, QStringLiteral("PROXY"), QStringLiteral("BASIC-AUTH")), QStringLiteral("0"));
    // The raw bytes are searched for both passwords, so the expectation requires gravarProxy to
    // drop the old PASSWORD value as well as keep the new one out of the file.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    EXPECT_FALSE(texto.contains("s3gr3do"));
    EXPECT_FALSE(texto.contains("antiga"));
}

// Two store instances share one path. The first is destroyed at the end of the inner block, so the
// second sees only what reached the disk. The "sub" folder does not exist beforehand, so the store
// has to create it.
TEST(CofreArquivo, KeepsSecretsInAFileOnlyItsOwnerReads)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("sub/segredos"));
    {
        CofreArquivo c(caminho);
        // ler gives an empty result for an unknown key, which tests false.
        EXPECT_FALSE(c.ler(QStringLiteral("a")));
        c.gravar(QStringLiteral("a"), QStringLiteral("1"));
        c.gravar(QStringLiteral("b"), QStringLiteral("2"));
        // The apagar of "b" must persist too, so "b" is absent after the store is reopened.
        c.apagar(QStringLiteral("b"));
    }
    CofreArquivo c(caminho);
    EXPECT_EQ(c.ler(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_FALSE(c.ler(QStringLiteral("b")));
    // Masking with 0x0FFF drops Qt's owner flags. Clearing the user read and write flags must then
    // leave nothing: no execute bit for the user and no group or other access.
    EXPECT_EQ(QFile::permissions(caminho) & 0x0FFF & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

namespace {
// ASSERT_TRUE needs a function that returns void, so the fixture's bool result is checked here;
// legado selects the legacy form of the PKCS#12 file.
void gerarPkcs12(const QString &caminho, const char *senha, bool legado)
{
    ASSERT_TRUE(fixtures::gerarPkcs12(caminho, QString::fromLatin1(senha), legado));
}
} // namespace

// Runs the same import for a modern .p12 and a legacy .pfx. Both go into the same programa folder,
// each with its own PEM name and a fresh store.
TEST(Certificado, ModernAndLegacyFilesBecomeAPemWithAnEncryptedKey)
{
    QTemporaryDir dir;
    for (bool legado : {false, true}) {
        const QString origem = dir.filePath(legado ? QStringLiteral("velho.pfx") : QStringLiteral("novo.p12"));
        gerarPkcs12(origem, "senha pfx", legado);
        CofreMemoria cofre;
        const QString pasta = dir.filePath(QStringLiteral("programa"));
        const QString arquivo = arquivoPemPara(legado ? QStringLiteral("Filial Velha") : QStringLiteral("Matriz"));
        // r.titular carries the certificate holder's name, which is checked by substring.
        const CertificadoImportado r = importarPkcs12(origem, QStringLiteral("senha pfx"), pasta, arquivo, cofre);
        EXPECT_EQ(r.arquivo, arquivo);
        EXPECT_TRUE(r.titular.contains(QStringLiteral("EXPORTADORA TESTE LTDA"))) << r.titular.toStdString();

        const QString pem = QDir(pasta).filePath(arquivo);
        // Only owner and user read and write may be set on the PEM; any group, other or execute
        // flag fails the check.
        EXPECT_EQ(QFile::permissions(pem) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                  QFile::Permissions());
        QFile f(pem);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray conteudo = f.readAll();
        // The PEM must hold the certificate and an encrypted key block, and no unencrypted PRIVATE
        // KEY block.
        EXPECT_TRUE(conteudo.contains("BEGIN CERTIFICATE"));
        EXPECT_TRUE(conteudo.contains("BEGIN ENCRYPTED PRIVATE KEY"));
        EXPECT_FALSE(conteudo.contains("BEGIN PRIVATE KEY"));

        // The key opens with the pass phrase kept in the store, and only with it.
        const auto frase = cofre.ler(segredoCertificado(arquivo));
        ASSERT_TRUE(frase);
        const QByteArray fb = frase->toLatin1();
        // With no callback, PEM_read_bio_PrivateKey uses its last argument as the pass phrase and
        // skips the certificate block to reach the key. The const_cast is needed only because that
        // parameter is not const.
        BIO *bio = BIO_new_mem_buf(conteudo.constData(), int(conteudo.size()));
        EVP_PKEY *k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, const_cast<char *>(fb.constData()));
        EXPECT_TRUE(k);
        EVP_PKEY_free(k);
        BIO_free(bio);
    }
}

// Three failures are each expected to throw std::runtime_error carrying a message fragment: a
// wrong pass phrase, a file holding plain text, and a path that does not exist.
TEST(Certificado, WrongPassPhraseOrNotPkcs12IsToldAndWritesNothing)
{
    QTemporaryDir dir;
    const QString origem = dir.filePath(QStringLiteral("c.pfx"));
    gerarPkcs12(origem, "certa", false);
    const QString texto = dir.filePath(QStringLiteral("texto.pfx"));
    QFile t(texto);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("isto não é um certificado");
    t.close();
    CofreMemoria cofre;
    const QString pasta = dir.filePath(QStringLiteral("programa"));
    const struct {
        QString arquivo;
        const char *senha;
        const char *mensagem;
    } casos[] = {{origem, "errada", "Senha do certificado incorreta"},
                 {texto, "certa", "não é um certificado PFX/P12"},
                 {dir.filePath(QStringLiteral("nao-existe.pfx")), "certa", "Não foi possível ler"}};
    for (const auto &c : casos) {
        try {
            // If the call returns without throwing, the case fails and is named by its expected
            // message.
            importarPkcs12(c.arquivo, QString::fromLatin1(c.senha), pasta, QStringLiteral("keyStore-x.pem"), cofre);
            ADD_FAILURE() << c.mensagem;
        } catch (const std::runtime_error &e) {
            // Both sides are compared as UTF-8 because the expected fragments contain accented
            // letters.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.mensagem))) << e.what();
        }
    }
    // After all three failures, neither the PEM nor its pass phrase secret may exist.
    EXPECT_FALSE(QFile::exists(QDir(pasta).filePath(QStringLiteral("keyStore-x.pem"))));
    EXPECT_FALSE(cofre.ler(segredoCertificado(QStringLiteral("keyStore-x.pem"))));
}

// In these cases arquivoPemPara drops separators, dots, semicolons, spaces and tildes, folds
// accented letters and keeps underscore and hyphen, then wraps the result as keyStore-<name>.pem.
// For example, "a;rm -rf ~" becomes keyStore-arm-rf.pem. A name with nothing left, such as
// "../..", yields an empty string.
TEST(Certificado, TypedNamesCannotLeaveTheFolder)
{
    const struct {
        const char *nome;
        const char *arquivo;
    } casos[] = {{"../../etc/passwd", "keyStore-etcpasswd.pem"},
                 {"a;rm -rf ~", "keyStore-arm-rf.pem"},
                 {"João da Silva", "keyStore-JoaodaSilva.pem"},
                 {"Filial_01-SP", "keyStore-Filial_01-SP.pem"},
                 {"../..", ""},
                 {"", ""}};
    for (const auto &c : casos)
        EXPECT_EQ(arquivoPemPara(QString::fromUtf8(c.nome)), QString::fromLatin1(c.arquivo)) << c.nome;
    CofreMemoria cofre;
    // A target file name that climbs out of the folder, handed straight to importarPkcs12, must
    // raise runtime_error.
    EXPECT_THROW(importarPkcs12(QStringLiteral("x"), QString(), QStringLiteral("/tmp"), QStringLiteral("../x.pem"), cofre),
                 std::runtime_error);
}

// Each test gets a fresh temporary database and a clock fixed at one moment. SetUp opens the
// initial views so that cdsConfigUsuarios is ready.
class UsuariosTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    std::unique_ptr<TDM> dm;
    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
    }
    // Appends and posts a user row with only the name set. The view stays on that row, so its
    // CODIGO can be read right after.
    void usuario(const QString &nome)
    {
        auto &u = *dm->cdsConfigUsuarios;
        u.append();
        u.setValue(QStringLiteral("USUARIO"), nome);
        u.post();
    }
    // Runs a scalar query with positional parameters and returns the value as int, such as a
    // count.
    int contar(const QString &sql, const QVariantList &p = {})
    {
        return dm->conexao().queryValue(sql, p).toInt();
    }
};

TEST_F(UsuariosTest, FullAccessTwiceLeaves27RowsAndDuplicationCopiesThem)
{
    usuario(QStringLiteral("ana"));
    const int ana = dm->cdsConfigUsuarios->value(QStringLiteral("CODIGO")).toInt();
    // Calling acessoTotal a second time must not add rows: the count stays at 27.
    acessoTotal(*dm);
    acessoTotal(*dm);
    // Every menu flag is granted too, and the user row is left posted.
    EXPECT_EQ(dm->cdsConfigUsuarios->state(), db::CachedView::State::Browsing);
    // An empty list from gravarPendentes means nothing was left unwritten.
    EXPECT_TRUE(dm->gravarPendentes().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("select count(*) from USUARIOS where CODIGO = ? and ACESSO_MOV_FOLLOWUP = 'S' "
                                    "and ACESSO_TAB_CLIENTE = 'S' and ACESSO_FER_USUARIO = 'S'"),
                     {ana}),
              1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from USUARIOS_PERMISSAO where USUARIOS = ?"), {ana}), 27);
    // RECINTO appears in two of the 27 rows, and both carry all four rights.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from USUARIOS_PERMISSAO where USUARIOS = ? and TABELA = 'RECINTO' "
                                    "and CONSULTAR = 'S' and INSERIR = 'S' and EDITAR = 'S' and EXCLUIR = 'S'"),
                     {ana}),
              2);

    // duplicarAcesso leaves a new, unposted row in Inserting state. Its ACESSO_TAB_CLIENTE reads N
    // although ana's is S. The 27 permission rows appear under the new code once the row is
    // posted.
    duplicarAcesso(*dm, ana);
    auto &u = *dm->cdsConfigUsuarios;
    EXPECT_EQ(u.state(), db::CachedView::State::Inserting);
    EXPECT_EQ(u.text(QStringLiteral("ACESSO_TAB_CLIENTE")), QStringLiteral("N"));
    u.setValue(QStringLiteral("USUARIO"), QStringLiteral("bia"));
    u.post();
    EXPECT_TRUE(dm->gravarPendentes().isEmpty());
    const int bia = u.value(QStringLiteral("CODIGO")).toInt();
    EXPECT_NE(bia, ana);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from USUARIOS_PERMISSAO where USUARIOS = ?"), {bia}), 27);

    // A user without permission rows is duplicated too.
    usuario(QStringLiteral("caio"));
    // After usuario posts caio, the current row is caio; he is duplicated even though he has no
    // permission rows.
    duplicarAcesso(*dm, u.value(QStringLiteral("CODIGO")).toInt());
    u.setValue(QStringLiteral("USUARIO"), QStringLiteral("dani"));
    u.post();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from USUARIOS where USUARIO = 'dani'")), 1);
}

// Only an exact uppercase N withholds a right. No row at all, S, or a lowercase n all grant it.
TEST_F(UsuariosTest, RegisterRightsWithholdOnlyExactlyN)
{
    db::Connection &c = dm->conexao();
    c.executeDirect(QStringLiteral("insert into USUARIOS (CODIGO, USUARIO) values (1, 'ana')"));
    const struct {
        const char *consultar, *inserir, *editar, *excluir;
        bool temLinha;
        Direitos esperado;
    } casos[] = {
        {"S", "S", "S", "S", false, {true, true, true, true}},
        {"N", "S", "S", "S", true, {false, true, true, true}},
        {"S", "N", "S", "S", true, {true, false, true, true}},
        {"S", "N", "N", "S", true, {true, false, false, true}},
        {"n", "n", "n", "n", true, {true, true, true, true}},
        {"S", "S", "S", "N", true, {true, true, true, false}},
    };
    for (const auto &k : casos) {
        c.executeDirect(QStringLiteral("delete from USUARIOS_PERMISSAO"));
        if (k.temLinha)
            c.executeDirect(QStringLiteral("insert into USUARIOS_PERMISSAO (USUARIOS, COD_PERMISSAO, TABELA, CONSULTAR, "
                                           "INSERIR, EDITAR, EXCLUIR) values (1, 1, 'CLIENTE', ?, ?, ?, ?)"),
                            {QString::fromLatin1(k.consultar), QString::fromLatin1(k.inserir),
                             QString::fromLatin1(k.editar), QString::fromLatin1(k.excluir)});
        const Direitos d = direitosDoRegistro(c, 1, QStringLiteral("CLIENTE"));
        EXPECT_EQ(d.consultar, k.esperado.consultar) << k.consultar << k.inserir << k.editar << k.excluir;
        EXPECT_EQ(d.inserir, k.esperado.inserir);
        EXPECT_EQ(d.editar, k.esperado.editar);
        EXPECT_EQ(d.excluir, k.esperado.excluir);
        // salvarCancelar is true when inserting or editing is allowed. For S,N,N,S both are
        // withheld, so it is false.
        EXPECT_EQ(d.salvarCancelar(), k.esperado.inserir || k.esperado.editar);
    }
    // A table with no row for the user grants every right, here inserir on EXPORTADOR.
    EXPECT_TRUE(direitosDoRegistro(c, 1, QStringLiteral("EXPORTADOR")).inserir);
}
