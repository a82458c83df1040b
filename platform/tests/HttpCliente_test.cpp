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
    ASSERT_EQ(servidor.linhas().size(), 1);
    EXPECT_EQ(servidor.linhas()[0], QByteArray("GET /v1/cnpj/11222333000181 HTTP/1.1"));
    EXPECT_TRUE(servidor.pedidos()[0].contains("Content-Type: application/json"));

    servidor.responder(404, "nao achou");
    r = cliente.get(servidor.base() + QStringLiteral("/x"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.erro.isEmpty());
    EXPECT_EQ(r.status, 404);

    r = cliente.enviar("POST", servidor.base() + QStringLiteral("/y"), "{\"a\":1}", {{"Content-Type", "application/json"}});
    EXPECT_TRUE(servidor.pedidos().last().endsWith("{\"a\":1}"));
}

TEST(HttpCliente, UntrustedPeerAndSilentPeerFail)
{
    fixtures::ServidorHttp servidor;
    servidor.responder(200, "{}");
    // Without the test's root the self-made certificate is refused.
    net::RespostaHttp r = net::HttpCliente().get(servidor.base() + QStringLiteral("/"));
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.erro.isEmpty());

    net::OpcoesHttp opcoes;
    opcoes.autoridades = servidor.autoridade();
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
    EXPECT_FALSE(r.erro.isEmpty());
}
