/*
 * Checks the HTTP client against a local test server that serves a self-made certificate, which is
 * accepted only when the server's authority is given in the options. The server fixture is told
 * beforehand how to answer: status, body, extra headers, silence or a trickled body. It records
 * each request line and each whole request, so a test checks both what went out and what came
 * back. A 404 reply leaves `erro` empty, while a refused certificate, a silent server or a closed
 * port fill it.
 */
#include "platform/net/HttpCliente.h"
#include "testing/ServidorHttp.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace vestra;

TEST(HttpCliente, VerifiedGetAndStatusesAsTheyCome)
{
    fixtures::ServidorHttp servidor;
    net::OpcoesHttp opcoes;
    opcoes.autoridades = servidor.autoridade();
    const net::HttpCliente cliente(opcoes);

    servidor.responder(200, R"({"nome":"ACME"})");
    net::RespostaHttp r = cliente.get(servidor.base() + QStringLiteral("/v1/cnpj/11222333000181"),
                                      {{"Content-Type", "application/json"}});
    EXPECT_TRUE(r.ok()) << r.erro.toStdString();
    EXPECT_EQ(r.corpo, QByteArray(R"({"nome":"ACME"})"));
    // One request line after one call: the client reached the server with a single request.
    ASSERT_EQ(servidor.linhas().size(), 1);
    EXPECT_EQ(servidor.linhas()[0], QByteArray("GET /v1/cnpj/11222333000181 HTTP/1.1"));
    EXPECT_TRUE(servidor.pedidos()[0].contains("Content-Type: application/json"));

    servidor.responder(404, "nao achou");
    r = cliente.get(servidor.base() + QStringLiteral("/x"));
    EXPECT_FALSE(r.ok());
    // A 404 is an answer, not a failed exchange: ok() is false, the code is in `status` and `erro`
    // stays empty.
    EXPECT_TRUE(r.erro.isEmpty());
    EXPECT_EQ(r.status, 404);

    r = cliente.enviar("POST", servidor.base() + QStringLiteral("/y"), "{\"a\":1}", {{"Content-Type", "application/json"}});
    // The last recorded request ends with the body, so the body follows the headers byte for byte.
    EXPECT_TRUE(servidor.pedidos().last().endsWith("{\"a\":1}"));
}

TEST(HttpCliente, UntrustedPeerAndSilentPeerFail)
{
    fixtures::ServidorHttp servidor;
    servidor.responder(200, "{}");
    // Without the test's root the self-made certificate is refused.
    net::RespostaHttp r = net::HttpCliente().get(servidor.base() + QStringLiteral("/"));
    // The default options carry no authority for the test certificate, so the handshake fails and
    // `erro` says why.
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.erro.isEmpty());

    net::OpcoesHttp opcoes;
    opcoes.autoridades = servidor.autoridade();
    // Time-outs of 300 ms keep the silent case short, and the 5000 ms bound below shows that the
    // wait ends through them.
    opcoes.conexaoMs = 300;
    opcoes.leituraMs = 300;
    servidor.silenciar(true);
    QElapsedTimer t;
    t.start();
    r = net::HttpCliente(opcoes).get(servidor.base() + QStringLiteral("/lento"));
    servidor.silenciar(false);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.erro.isEmpty());
    EXPECT_LT(t.elapsed(), 5000);

    // Nothing listening.
    r = net::HttpCliente(opcoes).get(QStringLiteral("http://127.0.0.1:1/"));
    // Port 1 on loopback has no listener, so the connection itself fails.
    EXPECT_FALSE(r.erro.isEmpty());
}

TEST(HttpCliente, ASlowReplyStillSendingIsReadToTheEnd)
{
    // Connection 1 s, idle time-out 2 s; the reply trickles for 4 s in pieces
    // 0.25 s apart, so only an idle time-out lets it through.
    fixtures::ServidorHttp servidor;
    net::OpcoesHttp opcoes;
    opcoes.autoridades = servidor.autoridade();
    opcoes.conexaoMs = 1000;
    opcoes.leituraMs = 2000;
    const QByteArray corpo(17, 'x');
    servidor.responder(200, corpo);
    // 17 pieces 250 ms apart take about 17 × 0.25 = 4.25 s, past both the 1 s and 2 s limits,
    // while each gap of 0.25 s stays under the 2 s idle limit.
    servidor.gotejar(17, 250);
    const net::RespostaHttp r = net::HttpCliente(opcoes).get(servidor.base() + QStringLiteral("/lento"));
    EXPECT_TRUE(r.ok()) << r.erro.toStdString();
    EXPECT_EQ(r.corpo, corpo);
}

TEST(HttpCliente, HeadersOfTheReplyAndItsSizeLimit)
{
    fixtures::ServidorHttp servidor;
    net::OpcoesHttp opcoes;
    opcoes.autoridades = servidor.autoridade();
    servidor.cabecalhos("Set-Token: abc.def\r\nX-CSRF-Token: 123\r\n");
    servidor.responder(200, QByteArray(1000, 'a'));

    net::RespostaHttp r = net::HttpCliente(opcoes).get(servidor.base() + QStringLiteral("/portal/api/autenticar"));
    ASSERT_TRUE(r.ok()) << r.erro.toStdString();
    // Header names are matched without regard to case, and a header that is absent gives an empty
    // value.
    EXPECT_EQ(r.cabecalho("set-token"), QByteArray("abc.def"));
    EXPECT_EQ(r.cabecalho("X-CSRF-Token"), QByteArray("123"));
    EXPECT_EQ(r.cabecalho("Content-Length"), QByteArray("1000"));
    EXPECT_TRUE(r.cabecalho("Ausente").isEmpty());

    // The body has 1000 bytes, so a limit of 1000 passes and 999 fails with an empty body: a body
    // of exactly the limit is allowed.
    for (const qint64 limite : {qint64(999), qint64(1000)}) {
        opcoes.limiteResposta = limite;
        r = net::HttpCliente(opcoes).get(servidor.base() + QStringLiteral("/grande"));
        EXPECT_EQ(r.ok(), limite >= 1000) << limite << " " << r.erro.toStdString();
        EXPECT_EQ(r.corpo.size(), limite >= 1000 ? 1000 : 0);
    }
}
