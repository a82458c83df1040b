/*
 * Configures the CNPJ lookup, runs it and copies the answer into a client record.
 * configurarConsultaCnpj reads the base address and network settings from the INI and secret
 * store. consultarCnpj normalises the CNPJ, checks that the base is HTTPS, performs the GET and
 * hands the body to lerRespostaCnpj. lerRespostaCnpj maps the known reply names through kNomes to
 * CLIENTES columns. aplicarDadosCnpj then writes those pairs into the current CachedView record.
 */
#include "registers/core/ConsultaCnpj.h"

#include "app/core/Talvor.h"
#include "platform/db/CachedView.h"
#include "platform/io/IniFile.h"

#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace vestra {

namespace {

// The reply's names and the columns they fill.
const struct {
    // This is matched exactly, case included, against the names of the reply object.
    const char *nome;
    const char *coluna;
} kNomes[] = {
    {"nome", "NOME"},          {"fantasia", "NOME_RES"}, {"logradouro", "ENDERECO"}, {"numero", "NUMERO"},
    {"complemento", "COMPLEMENTO"}, {"bairro", "BAIRRO"}, {"cep", "CEP"},          {"municipio", "CIDADE"},
    {"uf", "UF"},              {"telefone", "TELEFONE"},
};

// A number comes back as its JSON text (42 becomes "42"), and null becomes empty. Arrays and
// objects are also dumped as JSON text.
QString textoDe(const nlohmann::ordered_json &valor)
{
    if (valor.is_string())
        return QString::fromStdString(valor.get<std::string>());
    if (valor.is_null())
        return {};
    return QString::fromStdString(valor.dump());
}

// Removes every occurrence of each listed character. For example, "01.310-100" with ".-" gives
// "01310100".
QString removerTodos(QString texto, const QString &caracteres)
{
    for (QChar c : caracteres)
        texto.remove(c);
    return texto;
}

} // namespace

ConsultaCnpj configurarConsultaCnpj(const QString &talvor, CofreSegredos &cofre)
{
    const ConfigRede rede = lerTalvor(talvor, cofre, TipoCliente::Web);
    ConsultaCnpj c;
    c.base = io::lerIni(talvor, QStringLiteral("CONEXAO"), kChaveEnderecoCnpj).trimmed();
    // A missing or blank key falls back to the default address.
    if (c.base.isEmpty())
        c.base = kEnderecoCnpjPadrao;
    while (c.base.endsWith(QLatin1Char('/')))
        c.base.chop(1);
    c.opcoes.proxyHost = rede.proxyHost;
    c.opcoes.proxyPorta = rede.proxyPorta;
    c.opcoes.proxyUsuario = rede.proxyUsuario;
    c.opcoes.proxySenha = rede.proxySenha;
    c.opcoes.proxyBasic = rede.basicAuth;
    c.opcoes.conexaoMs = rede.conexaoMs;
    c.opcoes.leituraMs = rede.respostaMs;
    return c;
}

std::optional<DadosCnpj> lerRespostaCnpj(const QByteArray &corpo)
{
    if (corpo.trimmed().isEmpty())
        return std::nullopt;
    // Exceptions are disabled here, so malformed JSON yields a discarded value instead of
    // throwing.
    const auto json = nlohmann::ordered_json::parse(corpo.constBegin(), corpo.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto status = json.find("status");
    // Only a string status equal to "ERROR" rejects the reply; any other status passes.
    if (status != json.end() && status->is_string() && status->get<std::string>() == "ERROR")
        return std::nullopt;
    DadosCnpj dados;
    // Looping over the reply first keeps the reply's order. Names absent from kNomes are dropped,
    // and an object with none of them yields an empty list rather than nothing.
    for (const auto &[nome, valor] : json.items()) {
        for (const auto &n : kNomes) {
            if (nome != n.nome)
                continue;
            const QString coluna = QString::fromLatin1(n.coluna);
            QString texto = textoDe(valor);
            if (coluna == QLatin1String("CEP"))
                texto = removerTodos(texto, QStringLiteral(".-"));
            else if (coluna == QLatin1String("TELEFONE"))
                texto = removerTodos(texto, QStringLiteral("()-"));
            dados.append({coluna, texto});
        }
    }
    return dados;
}

std::optional<DadosCnpj> consultarCnpj(const ConsultaCnpj &consulta, const QString &cnpj)
{
    // Only the 14 characters go into the address: twelve letters or digits
    // (the alphanumeric CNPJ) and two check digits.
    const QString digitos = removerTodos(cnpj.trimmed(), QStringLiteral("-./")).toUpper();
    // The regex is static, so it is compiled once. For example, "12.345.678/0001-95" becomes
    // "12345678000195" and matches; letters are accepted only in the first twelve positions.
    static const QRegularExpression catorze(QStringLiteral("^[0-9A-Z]{12}[0-9]{2}$"));
    if (!catorze.match(digitos).hasMatch())
        return std::nullopt;
    const QUrl base(consulta.base);
    // A bad or non-HTTPS base is rejected before any request is sent.
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty())
        return std::nullopt;
    const net::HttpCliente cliente(consulta.opcoes);
    const net::RespostaHttp r = cliente.get(consulta.base + QStringLiteral("/v1/cnpj/") + digitos,
                                            {{"Content-Type", "application/json"}});
    // When r.ok() is false the body is never parsed.
    if (!r.ok())
        return std::nullopt;
    return lerRespostaCnpj(r.corpo);
}

void aplicarDadosCnpj(db::CachedView &clientes, const DadosCnpj &dados)
{
    // Only a browsing record is switched to editing; a record already inserting or editing keeps
    // its state.
    if (clientes.state() == db::CachedView::State::Browsing)
        clientes.edit();
    auto gravar = [&clientes](const QString &coluna, const QString &texto) {
        const int tamanho = clientes.field(coluna).size;
        // A size of zero or less means no cut. For example, a 60-character name in a column of
        // size 50 keeps its first 50 characters. Empty text is stored as null.
        const QString t = tamanho > 0 ? texto.left(tamanho) : texto;
        clientes.setValue(coluna, t.isEmpty() ? QVariant() : QVariant(t));
    };
    for (const auto &[coluna, texto] : dados)
        gravar(coluna, texto);
    // This runs after all pairs are applied, so a NOME just taken from the reply fills an empty
    // NOME_RES.
    if (clientes.text(QStringLiteral("NOME_RES")).isEmpty())
        gravar(QStringLiteral("NOME_RES"), clientes.text(QStringLiteral("NOME")));
    // This is written on every call, even when dados is empty.
    gravar(QStringLiteral("COD_PAIS"), QStringLiteral("105"));
}

} // namespace vestra
