#include "platform/net/HttpCliente.h"

#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vestra::net {

namespace {

void iniciarCurl()
{
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t receber(char *dados, size_t tamanho, size_t n, void *destino)
{
    static_cast<QByteArray *>(destino)->append(dados, qsizetype(tamanho * n));
    return tamanho * n;
}

struct Lista {
    curl_slist *p = nullptr;
    ~Lista() { curl_slist_free_all(p); }
};

} // namespace

HttpCliente::HttpCliente(OpcoesHttp opcoes) : m_opcoes(std::move(opcoes))
{
    iniciarCurl();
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
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, m_opcoes.conexaoMs)));
    // The whole exchange gets the connect time plus the read time.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(qMax(1, m_opcoes.conexaoMs) + qMax(1, m_opcoes.leituraMs)));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &receber);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.corpo);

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
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(corpo.size()));
    }

    const CURLcode res = curl_easy_perform(c);
    if (res != CURLE_OK) {
        r.erro = QString::fromUtf8(*erro ? erro : curl_easy_strerror(res));
        r.corpo.clear();
        return r;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    return r;
}

} // namespace vestra::net
