/*
 * Converts a PKCS#12 bundle into a PEM file holding the certificate, any chain certificates and
 * the private key. The key is re-encrypted under a freshly generated pass phrase, which is kept in
 * the secret store. OpenSSL objects live in unique_ptr wrappers, so every failure path that throws
 * through falhar frees them. File-name helpers derive the PEM name and the store key for its pass
 * phrase.
 */
#include "app/core/Certificado.h"

#include "platform/io/Arquivo.h"
#include "platform/secrets/Cofre.h"

#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace vestra {

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so each wrapper type below releases
// its object with the matching call.
template <class T, void (*F)(T *)>
struct Liberar {
    void operator()(T *p) const { F(p); }
};
using Bio = std::unique_ptr<BIO, Liberar<BIO, BIO_free_all>>;
using P12 = std::unique_ptr<PKCS12, Liberar<PKCS12, PKCS12_free>>;
using Chave = std::unique_ptr<EVP_PKEY, Liberar<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Liberar<X509, X509_free>>;
// A chain owns its certificates, so the stack is freed together with every X509 in it.
void liberarPilha(STACK_OF(X509) *s) { sk_X509_pop_free(s, X509_free); }
using Cadeia = std::unique_ptr<STACK_OF(X509), Liberar<STACK_OF(X509), liberarPilha>>;

// Older PFX files use RC2 or 3DES, which OpenSSL 3 keeps in its legacy
// provider; the default provider must then be loaded explicitly too.
void carregarProvedores()
{
    // The function-local static runs the loading once per process, even when the first calls
    // happen at the same time.
    static const bool carregados = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        return true;
    }();
    (void)carregados;
}

[[noreturn]] void falhar(const QString &mensagem)
{
    // Clears the OpenSSL error queue so the errors queued by this failure do not surface in a
    // later, unrelated call.
    ERR_clear_error();
    throw std::runtime_error(mensagem.toStdString());
}

QString textoBio(BIO *bio)
{
    char *dados = nullptr;
    // Reads the memory BIO in place and converts using the returned length, since the buffer is
    // not NUL-terminated.
    const long n = BIO_get_mem_data(bio, &dados);
    return QString::fromUtf8(dados, n);
}

} // namespace

QString nomeArquivoSeguro(const QString &nome)
{
    QString r;
    // Normalization form D splits accented letters into a base letter plus a combining mark. The
    // marks fail the ASCII test and are dropped, e.g. "Certificação 1" becomes "Certificacao1".
    for (QChar c : nome.normalized(QString::NormalizationForm_D)) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-')
            r += c;
    }
    return r;
}

QString arquivoPemPara(const QString &nome)
{
    const QString n = nomeArquivoSeguro(nome);
    return n.isEmpty() ? QString() : QStringLiteral("keyStore-") + n + QStringLiteral(".pem");
}

QString segredoCertificado(const QString &arquivoPem)
{
    return QStringLiteral("CERTIFICADO/") + arquivoPem;
}

CertificadoImportado importarPkcs12(const QString &origem, const QString &fraseSecreta, const QString &pasta,
                                    const QString &arquivoPem, CofreSegredos &cofre)
{
    // Rejects any name with a directory part (dirName then differs) or a leading dot, so the PEM
    // lands directly in the folder.
    if (arquivoPem.isEmpty() || arquivoPem != QDir(arquivoPem).dirName() || arquivoPem.startsWith(QLatin1Char('.')))
        falhar(QStringLiteral("Nome de arquivo de certificado inválido."));
    carregarProvedores();
    QFile f(origem);
    if (!f.open(QIODevice::ReadOnly))
        falhar(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(origem, f.errorString()));
    const QByteArray bytes = f.readAll();

    Bio entrada(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    P12 p12(d2i_PKCS12_bio(entrada.get(), nullptr));
    if (!p12)
        falhar(QStringLiteral("O arquivo escolhido não é um certificado PFX/P12."));
    const QByteArray frase = fraseSecreta.toUtf8();
    // The MAC is checked first so a wrong pass phrase gets its own message instead of the generic
    // parse failure.
    if (!PKCS12_verify_mac(p12.get(), frase.constData(), int(frase.size())))
        falhar(QStringLiteral("Senha do certificado incorreta."));
    EVP_PKEY *chaveBruta = nullptr;
    X509 *certBruto = nullptr;
    STACK_OF(X509) *cadeiaBruta = nullptr;
    if (!PKCS12_parse(p12.get(), frase.constData(), &chaveBruta, &certBruto, &cadeiaBruta))
        falhar(QStringLiteral("Não foi possível abrir o certificado: formato não suportado ou senha incorreta."));
    Chave chave(chaveBruta);
    Cert cert(certBruto);
    Cadeia cadeia(cadeiaBruta);
    if (!chave || !cert)
        falhar(QStringLiteral("O arquivo não contém um certificado com sua chave privada."));

    // A fresh pass phrase for the key in the PEM, kept in the secret store.
    unsigned char aleatorio[32];
    if (RAND_bytes(aleatorio, sizeof aleatorio) != 1)
        falhar(QStringLiteral("Falha ao gerar a senha da chave do certificado."));
    // The 32 random bytes become 43 base64 characters without padding; this text, not the raw
    // bytes, is the key's pass phrase.
    const QByteArray fraseNova =
        QByteArray(reinterpret_cast<const char *>(aleatorio), sizeof aleatorio).toBase64(QByteArray::OmitTrailingEquals);

    Bio saida(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509(saida.get(), cert.get()))
        falhar(QStringLiteral("Falha ao gravar o certificado."));
    // Chain certificates follow the leaf certificate; cadeia is null when the bundle carries none.
    for (int i = 0; cadeia && i < sk_X509_num(cadeia.get()); ++i)
        PEM_write_bio_X509(saida.get(), sk_X509_value(cadeia.get(), i));
    if (!PEM_write_bio_PKCS8PrivateKey(saida.get(), chave.get(), EVP_aes_256_cbc(), fraseNova.constData(),
                                       int(fraseNova.size()), nullptr, nullptr))
        falhar(QStringLiteral("Falha ao gravar a chave do certificado."));
    char *dados = nullptr;
    const long n = BIO_get_mem_data(saida.get(), &dados);

    Bio nomeBio(BIO_new(BIO_s_mem()));
    // Prints the subject on one line, with UTF-8 characters left unescaped because
    // ASN1_STRFLGS_ESC_MSB is masked out.
    X509_NAME_print_ex(nomeBio.get(), X509_get_subject_name(cert.get()), 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    const QString titular = textoBio(nomeBio.get());

    QDir().mkpath(pasta);
    const QString destino = QDir(pasta).absoluteFilePath(arquivoPem);
    // Stored under a key derived from the file name, the same one segredoCertificado gives the web
    // clients.
    cofre.gravar(segredoCertificado(arquivoPem), QString::fromLatin1(fraseNova));
    // soDono restricts the written file to its owner.
    if (const auto falha = io::gravarArquivo(destino, QByteArray(dados, int(n)), {.soDono = true}))
        falhar(falha->texto());
    // Clears any errors OpenSSL queued along the successful path.
    ERR_clear_error();
    return {arquivoPem, titular};
}

} // namespace vestra
