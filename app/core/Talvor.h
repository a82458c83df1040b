#pragma once

// TALVOR.INI of the workstation: proxy, time-outs and the environment of
// the web clients, read in one place by every client each time it connects.
// The proxy password lives in the secret store, not in the file.

#include <QString>

namespace vestra {

class CofreSegredos;

inline const QString kArquivoTalvor = QStringLiteral("TALVOR.INI");
inline const QString kSegredoProxy = QStringLiteral("TALVOR/PROXY/PASSWORD");

enum class TipoCliente { Web, Soap };

struct ConfigRede {
    QString proxyHost;
    int proxyPorta = 0;
    QString proxyUsuario;
    QString proxySenha;
    bool basicAuth = false;
    int conexaoMs = 3000;
    int respostaMs = 3000;
    int envioMs = 10000;
    QString ambiente;
    bool homologacao = false;         // AMBIENTE = "Homologação"
    int consultaConexaoMs = 10000;    // DU-E history and NF-e queries
    int consultaLeituraMs = 10000;
};

// A value that is not a whole number counts as missing. A password still
// kept in the file by an older version is used when the store has none.
ConfigRede lerTalvor(const QString &caminho, CofreSegredos &cofre, TipoCliente tipo = TipoCliente::Web);

// "Aplicar" of the proxy box: BASIC-AUTH "0", the other keys from the
// edits, the password into the store (and out of the file).
void gravarProxy(const QString &caminho, CofreSegredos &cofre, const QString &host, const QString &porta,
                 const QString &usuario, const QString &senha);
// "Aplicar" of the web-service box.
void gravarWebservice(const QString &caminho, const QString &conexao, const QString &resposta, const QString &envio,
                      const QString &ambiente);

} // namespace vestra
