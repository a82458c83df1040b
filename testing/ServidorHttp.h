#pragma once

// A small HTTP or HTTPS server on 127.0.0.1 for tests of the web clients:
// it answers every request with the reply set, records the requests, and
// can keep silent to test time-outs. HTTPS uses a certificate made for
// 127.0.0.1 and localhost, whose file `autoridade()` names. With
// `autoridadeClientes` set, a client must present a certificate issued by
// (or being) one of that file's certificates, or the handshake fails.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>

namespace vestra::fixtures {

class ServidorHttp {
public:
    explicit ServidorHttp(bool tls = true, const QString &autoridadeClientes = {});
    ~ServidorHttp();

    int porta() const { return m_porta; }
    QString base() const; // "https://127.0.0.1:port"
    QString autoridade() const { return m_dir.filePath(QStringLiteral("ca.pem")); }

    void responder(int status, const QByteArray &corpo, const QByteArray &tipo = "application/json");
    void silenciar(bool silencio) { m_silencio = silencio; }
    // Header lines ("Nome: valor\r\n" each) added to every reply.
    void cabecalhos(const QByteArray &linhas);
    // The body goes out in `partes` pieces with `intervaloMs` between them.
    void gotejar(int partes, int intervaloMs);
    // The reply to the requests whose line starts with `inicio` (e.g.
    // "POST /portal/api/autenticar"), in place of the common one; the most
    // recently set matching route wins. `silencioMs` > 0 holds the request
    // that long and closes the connection without a reply.
    void rota(const QByteArray &inicio, int status, const QByteArray &corpo, const QByteArray &tipo = "application/json",
              const QByteArray &cabecalhos = {}, int silencioMs = 0);
    // Requests that came without a client certificate or were refused in the
    // handshake.
    int recusados() const { return m_recusados; }

    // Request lines ("GET /path HTTP/1.1") and whole requests received.
    QList<QByteArray> linhas() const;
    QList<QByteArray> pedidos() const;

private:
    void atender();

    bool m_tls;
    QTemporaryDir m_dir;
    int m_socket = -1;
    int m_porta = 0;
    void *m_ctx = nullptr;
    std::atomic<bool> m_parar{false};
    std::atomic<bool> m_silencio{false};
    mutable std::mutex m_mutex;
    int m_status = 200;
    QByteArray m_corpo;
    QByteArray m_tipo = "application/json";
    QByteArray m_cabecalhos;
    int m_partes = 1;
    int m_intervaloMs = 0;
    QList<QByteArray> m_pedidos;
    struct Rota {
        QByteArray inicio;
        int status;
        QByteArray corpo, tipo, cabecalhos;
        int silencioMs;
    };
    QList<Rota> m_rotas;
    std::atomic<int> m_recusados{0};
    std::thread m_thread;
};

} // namespace vestra::fixtures
