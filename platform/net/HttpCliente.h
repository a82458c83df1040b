#pragma once

// The program's one HTTP client (libcurl with OpenSSL): peers verified
// against the system's trusted roots, proxy with basic authentication,
// connect and read time-outs, and a client certificate offered only to the
// host it is meant for.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace vestra::net {

struct OpcoesHttp {
    QString proxyHost; // empty: no proxy
    int proxyPorta = 0;
    QString proxyUsuario;
    QString proxySenha;
    bool proxyBasic = false;
    int conexaoMs = 3000;
    // Idle time-out: the longest wait for the next bytes of the reply. A
    // slow server that keeps sending is read to the end.
    int leituraMs = 3000;
    // The largest reply body taken; a longer one fails the request.
    qint64 limiteResposta = 64 * 1024 * 1024;
    // Extra trusted roots (a PEM file), besides the system's.
    QString autoridades;
    // Client certificate (PEM holding the certificate and its encrypted key)
    // and the only host it is offered to.
    QString certificadoCliente;
    QString fraseChave;
    QString hostCertificado;
    // Called about every 50 ms while the transfer runs, where the window may
    // show its progress and process its events; false aborts the transfer
    // (the reply then has `cancelado` set). Without it the request blocks
    // until the reply or the time-outs.
    std::function<bool()> acompanhar;
};

using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;

struct RespostaHttp {
    long status = 0;
    QByteArray corpo;
    Cabecalhos cabecalhos; // of the final reply, names as sent
    QString erro; // transport failure; empty when a reply came
    bool cancelado = false; // aborted by `acompanhar` (erro says so too)
    bool ok() const { return erro.isEmpty() && status >= 200 && status < 300; }
    // The first header of that name (any case); empty when absent.
    QByteArray cabecalho(const QByteArray &nome) const;
};

class HttpCliente {
public:
    explicit HttpCliente(OpcoesHttp opcoes = {});
    RespostaHttp get(const QString &url, const Cabecalhos &cabecalhos = {}) const;
    RespostaHttp enviar(const QByteArray &metodo, const QString &url, const QByteArray &corpo,
                        const Cabecalhos &cabecalhos = {}) const;
    const OpcoesHttp &opcoes() const { return m_opcoes; }

private:
    int acompanhada(void *curl, void *transferencia) const; // a CURLcode
    OpcoesHttp m_opcoes;
};

} // namespace vestra::net
