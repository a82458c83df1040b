/*
 * Builds a self-signed RSA certificate and key for a fixed subject and writes both as one
 * DER-encoded PKCS#12 file, with the older RC2/3DES encryption when legado is set.
 */
#include "testing/Certificados.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

namespace vestra::fixtures {

bool gerarPkcs12(const QString &caminho, const QString &senha, bool legado)
{
    // The legacy provider supplies the RC2 and 3DES ciphers. Loading any provider explicitly stops
    // the default one from loading implicitly, so default is loaded too.
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    EVP_PKEY *chave = EVP_RSA_gen(2048);
    if (!chave)
        return false;
    X509 *cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, chave);
    X509_NAME *nome = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("EXPORTADORA TESTE LTDA:11222333000181"), -1,
                               -1, 0);
    // Issuer equals subject, so the certificate signs itself.
    X509_set_issuer_name(cert, nome);
    X509_sign(cert, chave, EVP_sha256());
    // 0 leaves PKCS12_create to use its own default algorithms.
    const int nidCert = legado ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
    const int nidChave = legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
    const QByteArray s = senha.toUtf8();
    PKCS12 *p12 = PKCS12_create(s.constData(), "teste", chave, cert, nullptr, nidChave, nidCert, 0, 0, 0);
    bool ok = false;
    if (p12) {
        unsigned char *der = nullptr;
        const int n = i2d_PKCS12(p12, &der);
        QFile f(caminho);
        // ok is true only when encoding succeeded and all n bytes were written. Every object is
        // freed whatever the outcome.
        ok = n > 0 && f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char *>(der), n) == n;
        OPENSSL_free(der);
        PKCS12_free(p12);
    }
    X509_free(cert);
    EVP_PKEY_free(chave);
    return ok;
}

} // namespace vestra::fixtures
