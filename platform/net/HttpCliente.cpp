/*
 * Runs one HTTP request per call on a fresh libcurl easy handle set up from OpcoesHttp. The write,
 * header and progress callbacks share a Transferencia on enviar's stack. The body is capped at
 * limiteResposta, only the final reply's headers are kept, and the progress callback enforces an
 * idle time-out that any moved byte pushes back. With acompanhar set, the transfer runs through a
 * multi handle in acompanhada, so the caller gets control between steps. Any failure becomes the
 * erro text, with body and headers emptied.
 */
#include "platform/net/HttpCliente.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace vestra::net {

namespace {

void iniciarCurl()
{
    static std::once_flag uma;
    // Runs once per process before any easy handle is made; the constructor calls it.
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Relogio = std::chrono::steady_clock;

// What the callbacks of one transfer share.
struct Transferencia {
    RespostaHttp *resposta;
    qint64 limite;
    std::chrono::milliseconds ocioso;
    Relogio::time_point prazo;     // the idle time-out runs out here
    // Starting at -1 makes the first progress call, even at zero bytes, count as movement.
    curl_off_t vistos = -1;        // bytes moved both ways at the last look
    bool excedeu = false;
    bool parado = false;
    bool cancelado = false; // the caller asked to stop
};

size_t receber(char *dados, size_t tamanho, size_t n, void *destino)
{
    auto *t = static_cast<Transferencia *>(destino);
    const size_t bytes = tamanho * n;
    // A body of exactly limite bytes is kept. One byte more sets excedeu, which enviar reports as
    // the limit message instead of libcurl's write error.
    if (t->resposta->corpo.size() + qint64(bytes) > t->limite) {
        t->excedeu = true;
        return 0; // ends the transfer with a write error
    }
    t->resposta->corpo.append(dados, qsizetype(bytes));
    return bytes;
}

size_t receberCabecalho(char *dados, size_t tamanho, size_t n, void *destino)
{
    auto *t = static_cast<Transferencia *>(destino);
    const size_t bytes = tamanho * n;
    const QByteArray linha = QByteArray(dados, qsizetype(bytes)).trimmed();
    // Each status line starts a new header set, so only the final reply's headers remain. The
    // blank closing line, and any line without a name before ":", are skipped.
    if (linha.startsWith("HTTP/")) {
        t->resposta->cabecalhos.clear(); // an interim reply (100 Continue) came before
    } else if (const qsizetype dois = linha.indexOf(':'); dois > 0) {
        t->resposta->cabecalhos.append({linha.left(dois).trimmed(), linha.mid(dois + 1).trimmed()});
    }
    return bytes;
}

// Called often while the transfer runs: any byte moved restarts the idle
// time-out.
int progresso(void *destino, curl_off_t, curl_off_t baixados, curl_off_t, curl_off_t enviados)
{
    auto *t = static_cast<Transferencia *>(destino);
    if (t->cancelado)
        return 1; // aborts the transfer
    const auto agora = Relogio::now();
    // The deadline only moves forward. With leituraMs 3000, a byte at time T keeps it at least T +
    // 3 s, and the longer first deadline set in enviar is never shortened.
    if (baixados + enviados != t->vistos) {
        t->vistos = baixados + enviados;
        t->prazo = std::max(t->prazo, agora + t->ocioso);
        return 0;
    }
    // No byte has moved since the last change and the deadline has passed: parado lets enviar
    // report the idle time-out.
    if (agora > t->prazo) {
        t->parado = true;
        return 1; // aborts the transfer
    }
    return 0;
}

struct Lista {
    curl_slist *p = nullptr;
    // Frees the header list when enviar returns, after the transfer that uses it has ended.
    ~Lista() { curl_slist_free_all(p); }
};

} // namespace

QByteArray RespostaHttp::cabecalho(const QByteArray &nome) const
{
    for (const auto &c : cabecalhos)
        if (c.first.compare(nome, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

HttpCliente::HttpCliente(OpcoesHttp opcoes) : m_opcoes(std::move(opcoes))
{
    iniciarCurl();
}

// The transfer driven step by step, the caller's `acompanhar` between the
// steps; its "stop" makes the progress callback abort the transfer.
int HttpCliente::acompanhada(void *easy, void *transferencia) const
{
    CURL *c = static_cast<CURL *>(easy);
    auto &t = *static_cast<Transferencia *>(transferencia);
    // A private multi handle drives this one easy handle; the easy handle is removed from it
    // before it is cleaned up on return.
    std::unique_ptr<CURLM, CURLMcode (*)(CURLM *)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode resultado = CURLE_OK;
    for (;;) {
        int rodando = 0;
        if (curl_multi_perform(multi.get(), &rodando) != CURLM_OK) {
            resultado = CURLE_RECV_ERROR;
            break;
        }
        // Once nothing runs, the DONE message for this handle carries the transfer's real result
        // code.
        if (!rodando) {
            int restantes = 0;
            while (CURLMsg *m = curl_multi_info_read(multi.get(), &restantes))
                if (m->msg == CURLMSG_DONE && m->easy_handle == c)
                    resultado = m->data.result;
            break;
        }
        if (t.cancelado) {
            // The progress callback had its chance to end it; a transfer
            // still resolving or connecting is dropped here.
            resultado = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // After a false answer there is no wait. The progress callback aborts at its next call,
        // and if the transfer is still running after the next step, the cancel check above ends
        // the loop.
        if (!m_opcoes.acompanhar())
            t.cancelado = true;
        else
            curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    curl_multi_remove_handle(multi.get(), c);
    return resultado;
}

RespostaHttp HttpCliente::get(const QString &url, const Cabecalhos &cabecalhos) const
{
    return enviar(QByteArrayLiteral("GET"), url, {}, cabecalhos);
}

RespostaHttp HttpCliente::enviar(const QByteArray &metodo, const QString &url, const QByteArray &corpo,
                                 const Cabecalhos &cabecalhos) const
{
    RespostaHttp r;
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        r.erro = QStringLiteral("Falha ao iniciar o cliente HTTP");
        return r;
    }
    CURL *c = curl.get();
    const QByteArray endereco = url.toUtf8();
    // libcurl writes its detailed message here; the buffer outlives the transfer as a local of
    // this call.
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx comes back as the reply.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, m_opcoes.conexaoMs)));
    // No limit on the whole exchange: the read time-out is an idle time-out,
    // counted from the start for the connection plus the first bytes.
    Transferencia t{&r, qMax<qint64>(0, m_opcoes.limiteResposta), std::chrono::milliseconds(qMax(1, m_opcoes.leituraMs)),
                    Relogio::now() + std::chrono::milliseconds(qMax(1, m_opcoes.conexaoMs) + qMax(1, m_opcoes.leituraMs))};
    // Progress calls must be on for the idle time-out. With 3000 ms and 3000 ms, the first
    // deadline falls 6 s after the start, covering the connection and the first bytes.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // An announced length above the limit fails with CURLE_FILESIZE_EXCEEDED, which gets the same
    // limit message.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.limite)); // refused early when announced
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &receber);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &receberCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);

    const QByteArray autoridades = m_opcoes.autoridades.toLocal8Bit();
    if (!autoridades.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, autoridades.constData());

    const QByteArray proxy = m_opcoes.proxyHost.toUtf8();
    const QByteArray proxyUsuario = m_opcoes.proxyUsuario.toUtf8();
    const QByteArray proxySenha = m_opcoes.proxySenha.toUtf8();
    if (!proxy.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        if (m_opcoes.proxyPorta > 0)
            curl_easy_setopt(c, CURLOPT_PROXYPORT, long(m_opcoes.proxyPorta));
        if (!proxyUsuario.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUsuario.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxySenha.constData());
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, m_opcoes.proxyBasic ? long(CURLAUTH_BASIC) : long(CURLAUTH_ANY));
        }
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, ""); // no proxy from the environment either
    }

    // The client certificate goes only to its own host.
    const QByteArray certificado = m_opcoes.certificadoCliente.toLocal8Bit();
    const QByteArray frase = m_opcoes.fraseChave.toUtf8();
    // The same PEM file serves as certificate and key; the host test ignores case, and an empty
    // hostCertificado never matches.
    if (!certificado.isEmpty()
        && QUrl(url).host().compare(m_opcoes.hostCertificado, Qt::CaseInsensitive) == 0
        && !m_opcoes.hostCertificado.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_SSLCERT, certificado.constData());
        curl_easy_setopt(c, CURLOPT_SSLKEY, certificado.constData());
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
        if (!frase.isEmpty())
            curl_easy_setopt(c, CURLOPT_KEYPASSWD, frase.constData());
    }

    Lista lista;
    for (const auto &h : cabecalhos)
        lista.p = curl_slist_append(lista.p, (h.first + ": " + h.second).constData());
    if (lista.p)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.p);

    if (metodo == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodo.constData());
        // Other verbs send corpo with its explicit size, so it may hold zero bytes; libcurl reads
        // it in place, and it lives for the whole call.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(corpo.size()));
    }

    const CURLcode res = m_opcoes.acompanhar ? CURLcode(acompanhada(c, &t)) : curl_easy_perform(c);
    if (res != CURLE_OK) {
        // The flags come before libcurl's code because they say why a callback aborted: the cancel
        // first, then the size cap, then the idle time-out, otherwise libcurl's own text.
        if (t.cancelado)
            r.erro = QStringLiteral("Operação cancelada pelo usuário.");
        else if (t.excedeu || res == CURLE_FILESIZE_EXCEEDED)
            r.erro = QStringLiteral("A resposta do servidor passa do limite de %1 bytes.").arg(t.limite);
        else if (t.parado)
            r.erro = QStringLiteral("O servidor parou de responder por mais de %1 ms.").arg(m_opcoes.leituraMs);
        else
            r.erro = QString::fromUtf8(*erro ? erro : curl_easy_strerror(res));
        r.cancelado = t.cancelado;
        // A failed request never returns a partial body or headers, and status stays 0.
        r.corpo.clear();
        r.cabecalhos.clear();
        return r;
    }
    // Any HTTP status, 4xx and 5xx included, counts as a reply with erro empty; ok() then checks
    // for 2xx.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    return r;
}

} // namespace vestra::net
