/*
 * Hashes and checks user passwords with PBKDF2-HMAC-SHA256 through OpenSSL. gerarHashSenha draws a
 * random salt, derives 32 bytes with the fixed iteration count, and writes prefix, count, salt and
 * hash as one string. conferirSenha parses that string back and derives again with the stored
 * count and the stored hash's length. A hash made with another count therefore still verifies.
 */
#include "app/core/Senha.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace vestra {

namespace {

// Only new hashes use this count; conferirSenha reads the count from each stored value.
constexpr int kIteracoes = 600000; // current advice for PBKDF2-HMAC-SHA256
constexpr int kTamanhoSal = 16;
constexpr int kTamanhoHash = 32;
const QString kPrefixo = QStringLiteral("$pbkdf2-sha256$");

QByteArray derivar(const QString &senha, const QByteArray &sal, int iteracoes, int tamanho)
{
    // The password is hashed as its UTF-8 bytes.
    const QByteArray texto = senha.toUtf8();
    QByteArray saida(tamanho, '\0');
    // Any result other than 1 throws, so a failed derivation never yields the zero-filled buffer.
    if (PKCS5_PBKDF2_HMAC(texto.constData(), int(texto.size()), reinterpret_cast<const unsigned char *>(sal.constData()),
                          int(sal.size()), iteracoes, EVP_sha256(), tamanho,
                          reinterpret_cast<unsigned char *>(saida.data()))
        != 1)
        throw std::runtime_error("Falha ao calcular o resumo da senha");
    return saida;
}

} // namespace

QString gerarHashSenha(const QString &senha)
{
    QByteArray sal(kTamanhoSal, '\0');
    // The salt comes from OpenSSL's random generator. A failure throws instead of hashing with an
    // all-zero salt.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(sal.data()), kTamanhoSal) != 1)
        throw std::runtime_error("Falha ao gerar o sal da senha");
    const QByteArray hash = derivar(senha, sal, kIteracoes, kTamanhoHash);
    return kPrefixo + QString::number(kIteracoes) + QLatin1Char('$') + QString::fromLatin1(sal.toBase64())
           + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool ehHashSenha(const QString &armazenado)
{
    return armazenado.startsWith(kPrefixo);
}

bool conferirSenha(const QString &senha, const QString &armazenado)
{
    if (!ehHashSenha(armazenado))
        return false;
    // After the prefix there must be exactly three "$"-separated fields: iterations, salt and
    // hash. Any other count returns false.
    const QStringList partes = armazenado.mid(kPrefixo.size()).split(QLatin1Char('$'));
    if (partes.size() != 3)
        return false;
    bool ok = false;
    const int iteracoes = partes[0].toInt(&ok);
    // The iteration count must parse and lie between 1 and 100000000, which bounds the work one
    // stored value can demand.
    if (!ok || iteracoes < 1 || iteracoes > 100000000)
        return false;
    const QByteArray sal = QByteArray::fromBase64(partes[1].toLatin1());
    const QByteArray esperado = QByteArray::fromBase64(partes[2].toLatin1());
    // An empty salt or hash after decoding refuses the match without deriving.
    if (sal.isEmpty() || esperado.isEmpty())
        return false;
    // It derives exactly as many bytes as the stored hash holds, so the two buffers are the same
    // length.
    const QByteArray calculado = derivar(senha, sal, iteracoes, int(esperado.size()));
    // CRYPTO_memcmp compares all bytes in the same time wherever they differ.
    return CRYPTO_memcmp(calculado.constData(), esperado.constData(), size_t(esperado.size())) == 0;
}

} // namespace vestra
