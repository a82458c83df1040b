#pragma once

// The company data of a CNPJ from the public CNPJ lookup: an HTTPS GET of
// "/v1/cnpj/" + the 14 digits, answered with one JSON object.

#include "platform/net/HttpCliente.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vestra {

class CofreSegredos;
namespace db {
class CachedView;
}

// TALVOR.INI, section CONEXAO: the lookup's base address.
inline const QString kChaveEnderecoCnpj = QStringLiteral("CNPJ-URL");
inline const QString kEnderecoCnpjPadrao = QStringLiteral("https://receitaws.com.br");

struct ConsultaCnpj {
    QString base;          // "https://host[:port]"
    net::OpcoesHttp opcoes; // proxy and time-outs
};

// Base address, proxy and time-outs of the workstation's TALVOR.INI, the
// proxy password from the secret store.
ConsultaCnpj configurarConsultaCnpj(const QString &talvor, CofreSegredos &cofre);

// (column, text) pairs of CLIENTES, in the reply's order.
using DadosCnpj = QList<QPair<QString, QString>>;

// The reply read whole: nothing unless it is one JSON object that is not
// an error object ("status": "ERROR").
std::optional<DadosCnpj> lerRespostaCnpj(const QByteArray &corpo);

// Asks the lookup for `cnpj` (punctuation allowed); nothing when it is not
// 14 digits, the base address is not HTTPS, or the request or its reply
// failed.
std::optional<DadosCnpj> consultarCnpj(const ConsultaCnpj &consulta, const QString &cnpj);

// Stores the reply in the current client, put into editing when browsing;
// texts are cut to their columns. An empty NOME_RES takes NOME; COD_PAIS
// becomes Brazil's.
void aplicarDadosCnpj(db::CachedView &clientes, const DadosCnpj &dados);

} // namespace vestra
