/*
 * Reads and writes the network settings of TALVOR.INI through io::lerIni and io::gravarIni,
 * keeping the proxy password in the secret store. lerTalvor gathers the PROXY and CONEXAO sections
 * into one ConfigRede and fills in a default for each number that is missing or not numeric.
 * gravarProxy and gravarWebservice write back what the two settings boxes hold. Saving the proxy
 * always blanks the file's PASSWORD, so after one save the store is the only place the password
 * can come from.
 */
#include "app/core/Talvor.h"

#include "platform/io/IniFile.h"
#include "platform/secrets/Cofre.h"

#include <optional>

namespace vestra {

namespace {

// Yields nullopt when the trimmed value does not parse as an int (empty, "12a" or out of int
// range), so each caller picks its default with value_or; " 8080 " yields 8080.
std::optional<int> inteiro(const QString &caminho, const QString &secao, const QString &chave)
{
    bool ok = false;
    const int v = io::lerIni(caminho, secao, chave).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Only "1" or "true", in any letter case and with blanks around it, count as true; "yes", "S" or
// an empty value give false.
bool verdadeiro(const QString &texto)
{
    const QString t = texto.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true");
}

} // namespace

ConfigRede lerTalvor(const QString &caminho, CofreSegredos &cofre, TipoCliente tipo)
{
    const QString proxy = QStringLiteral("PROXY");
    const QString conexao = QStringLiteral("CONEXAO");
    // Connect and response time-outs default to 10000 ms for Soap clients and 3000 ms for Web
    // clients; the send time-out and both query time-outs default to 10000 for either type.
    const int padrao = tipo == TipoCliente::Soap ? 10000 : 3000;
    ConfigRede c;
    c.proxyHost = io::lerIni(caminho, proxy, QStringLiteral("SERVER"));
    c.proxyPorta = inteiro(caminho, proxy, QStringLiteral("PORT")).value_or(0);
    c.proxyUsuario = io::lerIni(caminho, proxy, QStringLiteral("USERNAME"));
    // The store's password wins, and the file's PASSWORD is used only when the store has none; the
    // file is read in either case, because the argument of value_or is evaluated before the call.
    c.proxySenha = cofre.ler(kSegredoProxy).value_or(io::lerIni(caminho, proxy, QStringLiteral("PASSWORD")));
    c.basicAuth = verdadeiro(io::lerIni(caminho, proxy, QStringLiteral("BASIC-AUTH")));
    c.conexaoMs = inteiro(caminho, conexao, QStringLiteral("C-TIMEOUT")).value_or(padrao);
    c.respostaMs = inteiro(caminho, conexao, QStringLiteral("R-TIMEOUT")).value_or(padrao);
    c.envioMs = inteiro(caminho, conexao, QStringLiteral("S-TIMEOUT")).value_or(10000);
    c.ambiente = io::lerIni(caminho, conexao, QStringLiteral("AMBIENTE"));
    // An exact comparison on the untrimmed text, so a value in other letter case or with
    // surrounding blanks leaves homologacao false.
    c.homologacao = c.ambiente == QStringLiteral("Homologação");
    c.consultaConexaoMs = inteiro(caminho, conexao, QStringLiteral("CONNECTTIMEOUT")).value_or(10000);
    c.consultaLeituraMs = inteiro(caminho, conexao, QStringLiteral("READTIMEOUT")).value_or(10000);
    return c;
}

void gravarProxy(const QString &caminho, CofreSegredos &cofre, const QString &host, const QString &porta,
                 const QString &usuario, const QString &senha)
{
    // An empty password removes the secret rather than storing an empty one. A later lerTalvor
    // then falls back to the file's PASSWORD, which the lines below blank.
    if (senha.isEmpty())
        cofre.apagar(kSegredoProxy);
    else
        cofre.gravar(kSegredoProxy, senha);
    const QString proxy = QStringLiteral("PROXY");
    io::gravarIni(caminho, proxy, QStringLiteral("BASIC-AUTH"), QStringLiteral("0"));
    io::gravarIni(caminho, proxy, QStringLiteral("PASSWORD"), QString());
    // The port is stored as trimmed text; anything that is not a whole number is read back by
    // lerTalvor as port 0.
    io::gravarIni(caminho, proxy, QStringLiteral("PORT"), porta.trimmed());
    io::gravarIni(caminho, proxy, QStringLiteral("SERVER"), host.trimmed());
    io::gravarIni(caminho, proxy, QStringLiteral("USERNAME"), usuario);
}

void gravarWebservice(const QString &caminho, const QString &conexao, const QString &resposta, const QString &envio,
                      const QString &ambiente)
{
    const QString secao = QStringLiteral("CONEXAO");
    io::gravarIni(caminho, secao, QStringLiteral("C-TIMEOUT"), conexao.trimmed());
    io::gravarIni(caminho, secao, QStringLiteral("R-TIMEOUT"), resposta.trimmed());
    io::gravarIni(caminho, secao, QStringLiteral("S-TIMEOUT"), envio.trimmed());
    // The environment is written untrimmed, and lerTalvor compares it exactly when it sets
    // homologacao.
    io::gravarIni(caminho, secao, QStringLiteral("AMBIENTE"), ambiente);
}

} // namespace vestra
