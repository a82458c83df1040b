/*
 * Serves HTTP or HTTPS on a system-chosen loopback port from its own thread. The constructor binds
 * and listens, then starts atender, which handles one connection at a time. For each one it reads
 * the request up to its Content-Length, records it, and answers with the default response or the
 * first matching route. The test's setters, pedidos() and the serving thread share those settings
 * and the recorded requests under m_mutex. The destructor sets m_parar and joins the thread.
 */
#include "testing/ServidorHttp.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace vestra::fixtures {

namespace {

// A self-signed certificate for 127.0.0.1 and localhost.
void criarCertificado(const QString &certPem, const QString &chavePem)
{
    EVP_PKEY *chave = EVP_RSA_gen(2048);
    X509 *cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, chave);
    X509_NAME *nome = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, nome);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const auto &[nid, valor] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, chave, EVP_sha256());
    FILE *f = fopen(certPem.toLocal8Bit().constData(), "wb");
    PEM_write_X509(f, cert);
    fclose(f);
    f = fopen(chavePem.toLocal8Bit().constData(), "wb");
    PEM_write_PrivateKey(f, chave, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    X509_free(cert);
    EVP_PKEY_free(chave);
}

} // namespace

ServidorHttp::ServidorHttp(bool tls, const QString &autoridadeClientes) : m_tls(tls)
{
    if (m_tls) {
        // The server certificate is written at the path autoridade() returns, so a client can be
        // given that file as the authority to trust.
        const QString cert = autoridade();
        const QString chave = m_dir.filePath(QStringLiteral("chave.pem"));
        criarCertificado(cert, chave);
        SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx, cert.toLocal8Bit().constData(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx, chave.toLocal8Bit().constData(), SSL_FILETYPE_PEM);
        // With a client authority file, a handshake without a client certificate it verifies
        // fails. atender then counts it in m_recusados.
        if (!autoridadeClientes.isEmpty()) {
            SSL_CTX_load_verify_locations(ctx, autoridadeClientes.toLocal8Bit().constData(), nullptr);
            SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        }
        m_ctx = ctx;
    }
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    int sim = 1;
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back into m_porta.
    addr.sin_port = 0;
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_socket, 16) != 0)
        throw std::runtime_error("servidor de teste: porta indisponível");
    socklen_t n = sizeof addr;
    getsockname(m_socket, reinterpret_cast<sockaddr *>(&addr), &n);
    m_porta = ntohs(addr.sin_port);
    // The thread starts last, once the socket listens, because atender polls m_socket right away.
    m_thread = std::thread([this] { atender(); });
}

ServidorHttp::~ServidorHttp()
{
    // The loop sees m_parar within its 50 ms poll timeout, and the silent waits check it too. A
    // connection blocked in a read can delay the join by up to the 2-second receive timeout.
    m_parar = true;
    m_thread.join();
    ::close(m_socket);
    if (m_ctx)
        SSL_CTX_free(static_cast<SSL_CTX *>(m_ctx));
}

QString ServidorHttp::base() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_porta);
}

void ServidorHttp::responder(int status, const QByteArray &corpo, const QByteArray &tipo)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_corpo = corpo;
    m_tipo = tipo;
}

void ServidorHttp::cabecalhos(const QByteArray &linhas)
{
    std::lock_guard lock(m_mutex);
    m_cabecalhos = linhas;
}

void ServidorHttp::gotejar(int partes, int intervaloMs)
{
    std::lock_guard lock(m_mutex);
    // A partes value below 1 is raised to 1, so the split in atender never divides by zero.
    m_partes = std::max(1, partes);
    m_intervaloMs = intervaloMs;
}

void ServidorHttp::rota(const QByteArray &inicio, int status, const QByteArray &corpo, const QByteArray &tipo,
                        const QByteArray &cabecalhos, int silencioMs)
{
    std::lock_guard lock(m_mutex);
    // Routes are prepended, so the latest route added for a prefix is tried before earlier ones.
    m_rotas.prepend({inicio, status, corpo, tipo, cabecalhos, silencioMs});
}

QList<QByteArray> ServidorHttp::pedidos() const
{
    std::lock_guard lock(m_mutex);
    return m_pedidos;
}

QList<QByteArray> ServidorHttp::linhas() const
{
    QList<QByteArray> r;
    for (const QByteArray &p : pedidos())
        r << p.left(p.indexOf("\r\n"));
    return r;
}

void ServidorHttp::atender()
{
    while (!m_parar) {
        pollfd pfd{m_socket, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0)
            continue;
        const int cliente = ::accept(m_socket, nullptr, nullptr);
        if (cliente < 0)
            continue;
        timeval tempo{2, 0};
        // The 2-second receive timeout keeps a client that sends nothing from blocking the loop,
        // and with it the destructor.
        setsockopt(cliente, SOL_SOCKET, SO_RCVTIMEO, &tempo, sizeof tempo);
        SSL *ssl = nullptr;
        auto ler = [&](char *buf, int n) { return ssl ? SSL_read(ssl, buf, n) : int(::recv(cliente, buf, size_t(n), 0)); };
        auto escrever = [&](const QByteArray &b) {
            if (ssl)
                SSL_write(ssl, b.constData(), int(b.size()));
            else
                ::send(cliente, b.constData(), size_t(b.size()), MSG_NOSIGNAL);
        };
        bool ok = true;
        if (m_tls) {
            ssl = SSL_new(static_cast<SSL_CTX *>(m_ctx));
            SSL_set_fd(ssl, cliente);
            ok = SSL_accept(ssl) == 1; // a client that refuses the certificate ends here
            if (!ok)
                ++m_recusados;
        }
        if (ok) {
            QByteArray pedido;
            char buf[4096];
            qsizetype fimCabecalho = -1;
            // Reads until the blank line that ends the headers. A read error or a closed
            // connection leaves fimCabecalho at -1, and the connection is closed unanswered.
            while (fimCabecalho < 0) {
                const int n = ler(buf, sizeof buf);
                if (n <= 0)
                    break;
                pedido.append(buf, n);
                fimCabecalho = pedido.indexOf("\r\n\r\n");
            }
            if (fimCabecalho >= 0) {
                const qsizetype i = pedido.toLower().indexOf("content-length:");
                // The header is searched case-insensitively. 15 is the length of
                // "content-length:", and a missing header means a body of 0.
                const int tamanho = i >= 0 ? pedido.mid(i + 15, pedido.indexOf("\r\n", i) - i - 15).trimmed().toInt() : 0;
                // Reads on until the headers, the 4-byte blank line and the whole declared body
                // are in.
                while (pedido.size() < fimCabecalho + 4 + tamanho) {
                    const int n = ler(buf, sizeof buf);
                    if (n <= 0)
                        break;
                    pedido.append(buf, n);
                }
                int status, partes, intervaloMs, silencioMs = 0;
                QByteArray corpo, tipo, extras;
                {
                    std::lock_guard lock(m_mutex);
                    m_pedidos << pedido;
                    status = m_status;
                    corpo = m_corpo;
                    tipo = m_tipo;
                    extras = m_cabecalhos;
                    partes = m_partes;
                    intervaloMs = m_intervaloMs;
                    // A route prefix matches the raw request start, e.g. "POST /api". A matched
                    // route replaces status, body and type, and adds its headers to the default
                    // ones.
                    for (const Rota &r : std::as_const(m_rotas)) {
                        if (pedido.startsWith(r.inicio)) {
                            status = r.status;
                            corpo = r.corpo;
                            tipo = r.tipo;
                            extras += r.cabecalhos;
                            silencioMs = r.silencioMs;
                            break;
                        }
                    }
                }
                // Route silence waits up to silencioMs and then closes with no answer. m_silencio
                // waits up to 10 seconds, or until it is cleared.
                if (silencioMs > 0) {
                    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(silencioMs);
                    while (!m_parar && std::chrono::steady_clock::now() < fim)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                } else if (m_silencio) {
                    // Hold the connection without answering until told to stop.
                    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!m_parar && m_silencio && std::chrono::steady_clock::now() < fim)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                } else {
                    escrever("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + tipo
                             + "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\n" + extras
                             + "Connection: close\r\n\r\n");
                    // The body is split into partes chunks, rounded up, with intervaloMs between
                    // them: 10 bytes in 3 parts gives 4, 4 and 2. An empty body gives parte 0, and
                    // the loop writes nothing.
                    const qsizetype parte = (corpo.size() + partes - 1) / partes;
                    for (qsizetype i = 0; i < corpo.size() && !m_parar; i += parte) {
                        if (i > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(intervaloMs));
                        escrever(corpo.mid(i, parte));
                    }
                }
            }
        }
        // Each connection is shut down and closed after one exchange, matching the Connection:
        // close header.
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::close(cliente);
    }
}

} // namespace vestra::fixtures
