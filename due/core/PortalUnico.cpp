/*
 * Talks to the Portal Único web service and turns its answers into data. Base addresses come from
 * an INI section, and a session object kept as a named child of the TDM caches tokens per base
 * address. ClientePortal reuses tokens still valid for its certificate or authenticates for new
 * ones. It then sends declarations and queries with those tokens as headers or cookie, and
 * refreshes the CSRF token from each reply that carries one. Parsers read XML and JSON replies
 * into registration results, errors, follow-up columns and events, NF-e items and CCT stock and
 * balance. gravarAcompanhamento stores a follow-up in one transaction, and the conferir functions
 * compare informed values with CCT data and return messages.
 */
#include "due/core/PortalUnico.h"

#include "app/core/TDM.h"
#include "platform/db/Database.h"
#include "platform/io/IniFile.h"
#include "platform/io/Numero.h"

#include <QRegularExpression>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace vestra::due {

using json = nlohmann::ordered_json;

// ------------------------------------------------------------------ settings

EnderecosPortal lerEnderecosPortal(const QString &caminhoTalvor)
{
    const QString secao = QStringLiteral("PORTAL_UNICO");
    EnderecosPortal e;
    const QString producao = io::lerIni(caminhoTalvor, secao, QStringLiteral("PRODUCAO")).trimmed();
    const QString validacao = io::lerIni(caminhoTalvor, secao, QStringLiteral("VALIDACAO")).trimmed();
    // An empty INI value keeps the struct's default address. AUTORIDADES is taken as read, even
    // when empty.
    if (!producao.isEmpty())
        e.producao = producao;
    if (!validacao.isEmpty())
        e.validacao = validacao;
    e.autoridades = io::lerIni(caminhoTalvor, secao, QStringLiteral("AUTORIDADES")).trimmed();
    while (e.producao.endsWith(QLatin1Char('/')))
        e.producao.chop(1);
    while (e.validacao.endsWith(QLatin1Char('/')))
        e.validacao.chop(1);
    return e;
}

QString basePortal(const ConfigRede &rede, const EnderecosPortal &enderecos)
{
    return rede.homologacao ? enderecos.validacao : enderecos.producao;
}

// --------------------------------------------------------------------- tokens

std::optional<TokensPortal> SessaoPortal::tokens(const QString &base) const
{
    const auto it = m_tokens.constFind(base);
    return it == m_tokens.cend() ? std::nullopt : std::optional<TokensPortal>(*it);
}

std::optional<TokensPortal> SessaoPortal::validos(const QString &base, const QString &certificado,
                                                  const QDateTime &agora) const
{
    const auto t = tokens(base);
    // Tokens count only for the same certificate file and with more than 60 seconds left. A token
    // valid until 10:00:00 is already refused at 09:59:00, and an invalid expiry is always
    // refused.
    if (!t || t->certificado != certificado || !t->validoAte.isValid() || agora.addSecs(60) >= t->validoAte)
        return std::nullopt;
    return t;
}

void SessaoPortal::guardar(const QString &base, const TokensPortal &tokens)
{
    // Replaces any tokens stored earlier for the same base.
    m_tokens.insert(base, tokens);
}

void SessaoPortal::renovarCsrf(const QString &base, const QByteArray &csrf, const QDateTime &validoAte)
{
    const auto it = m_tokens.find(base);
    // A CSRF token that arrives before any authentication for this base is dropped.
    if (it == m_tokens.end())
        return;
    it->csrf = csrf;
    // An invalid expiry keeps the previous one.
    if (validoAte.isValid())
        it->validoAte = validoAte;
}

SessaoPortal &sessaoPortal(TDM &dm)
{
    // Looking the session up by object name among direct children lets every caller with the same
    // TDM share it. The first call creates it with dm as parent, so it lives as long as dm.
    if (auto *s = dm.findChild<SessaoPortal *>(QStringLiteral("sessaoPortal"), Qt::FindDirectChildrenOnly))
        return *s;
    auto *s = new SessaoPortal(&dm);
    s->setObjectName(QStringLiteral("sessaoPortal"));
    return *s;
}

// --------------------------------------------------------------------- client

namespace {

// A token goes into header lines: visible ASCII only.
bool tokenAceitavel(const QByteArray &t)
{
    if (t.isEmpty())
        return false;
    // Bytes outside 0x21–0x7e are refused, including spaces and control characters, whether char
    // is signed or not.
    for (const char c : t)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

// X-CSRF-Expiration: an instant in epoch milliseconds, or (a small number)
// the milliseconds still left. The token lives 60 minutes when it is absent.
QDateTime validadeCsrf(const QByteArray &expiracao, const QDateTime &agora)
{
    bool ok = false;
    const qint64 ms = expiracao.trimmed().toLongLong(&ok);
    // Values above 10^12 are read as epoch milliseconds. A smaller positive value is a duration,
    // so "3600000" gives now plus one hour. Text that is not a number, zero or negative falls to
    // the 60-minute default.
    if (ok && ms > 1'000'000'000'000LL)
        return QDateTime::fromMSecsSinceEpoch(ms);
    if (ok && ms > 0)
        return agora.addMSecs(ms);
    return agora.addSecs(60 * 60);
}

QString segmento(const QString &valor)
{
    // Percent-encodes every character except the unreserved ones, so a value cannot open a new
    // path segment or query parameter: "a/b&c" becomes "a%2Fb%26c".
    return QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

net::RespostaHttp semPedido(const QString &motivo)
{
    net::RespostaHttp r;
    r.erro = motivo;
    return r;
}

const QByteArray kRoleType = "IMPEXP";

} // namespace

ClientePortal::ClientePortal(const ConfigRede &rede, const EnderecosPortal &enderecos, CertificadoPortal certificado,
                             SessaoPortal &sessao, const Clock &relogio, int esperaMinimaEnvioMs)
    : m_rede(rede), m_enderecos(enderecos), m_certificado(std::move(certificado)), m_sessao(sessao),
      m_relogio(relogio), m_esperaMinimaEnvio(esperaMinimaEnvioMs), m_base(basePortal(rede, enderecos))
{
}

bool ClientePortal::temTokens() const
{
    return m_sessao.validos(m_base, m_certificado.arquivo, m_relogio.now()).has_value();
}

net::RespostaHttp ClientePortal::pedir(Espera espera, const QString &passo, const QByteArray &metodo,
                                       const QString &caminho, const QByteArray &corpo, net::Cabecalhos cabecalhos)
{
    net::OpcoesHttp o;
    o.proxyHost = m_rede.proxyHost;
    o.proxyPorta = m_rede.proxyPorta;
    o.proxyUsuario = m_rede.proxyUsuario;
    o.proxySenha = m_rede.proxySenha;
    o.proxyBasic = m_rede.basicAuth;
    // Envio's read timeout is at least the minimum for sending: respostaMs 30000 with a minimum of
    // 120000 gives 120000. Consulta has its own connect and read timeouts.
    switch (espera) {
    case Espera::Autenticacao:
        o.conexaoMs = m_rede.conexaoMs;
        o.leituraMs = m_rede.respostaMs;
        break;
    case Espera::Envio:
        o.conexaoMs = m_rede.conexaoMs;
        o.leituraMs = qMax(m_rede.respostaMs, m_esperaMinimaEnvio);
        break;
    case Espera::Consulta:
        o.conexaoMs = m_rede.consultaConexaoMs;
        o.leituraMs = m_rede.consultaLeituraMs;
        break;
    }
    o.autoridades = m_enderecos.autoridades;
    o.certificadoCliente = m_certificado.arquivo;
    o.fraseChave = m_certificado.frase;
    // The server certificate is checked against the host of the base URL.
    o.hostCertificado = QUrl(m_base).host();
    if (m_andamento)
        o.acompanhar = [a = m_andamento.get(), passo] { return a->continuar(passo); };
    net::RespostaHttp r = net::HttpCliente(o).enviar(metodo, m_base + caminho, corpo, cabecalhos);
    if (m_andamento)
        m_andamento->terminar();
    const QByteArray csrf = r.cabecalho("X-CSRF-Token");
    // Any reply without a transport error that carries an acceptable token refreshes the session,
    // error statuses included.
    if (r.erro.isEmpty() && tokenAceitavel(csrf))
        m_sessao.renovarCsrf(m_base, csrf, validadeCsrf(r.cabecalho("X-CSRF-Expiration"), m_relogio.now()));
    return r;
}

ClientePortal::Autenticacao ClientePortal::autenticar()
{
    Autenticacao a;
    // When stored tokens are reused, no request is sent and resposta stays empty.
    if (temTokens()) {
        a.ok = true;
        a.reutilizada = true;
        return a;
    }
    a.resposta = pedir(Espera::Autenticacao, QStringLiteral("Autenticando no Portal Único"), "POST",
                       QStringLiteral("/portal/api/autenticar"), QByteArray(),
                       {{"Role-Type", kRoleType}, {"Content-Type", "application/json"}});
    // A cancelled request returns with ok false, while a transport error throws.
    if (a.resposta.cancelado)
        return a;
    if (!a.resposta.erro.isEmpty())
        throw FalhaPortal(QStringLiteral("Falha na autenticação no Portal Único (%1): %2")
                              .arg(m_base, a.resposta.erro)
                              .toStdString());
    const QByteArray setToken = a.resposta.cabecalho("Set-Token");
    const QByteArray csrf = a.resposta.cabecalho("X-CSRF-Token");
    // Tokens are stored only on a success status with both headers acceptable. Otherwise ok stays
    // false and the caller inspects the reply.
    if (a.resposta.ok() && tokenAceitavel(setToken) && tokenAceitavel(csrf)) {
        const QDateTime agora = m_relogio.now();
        m_sessao.guardar(m_base, {setToken, csrf, validadeCsrf(a.resposta.cabecalho("X-CSRF-Expiration"), agora),
                                  m_certificado.arquivo});
        a.ok = true;
    }
    return a;
}

net::RespostaHttp ClientePortal::enviarDeclaracao(const QString &passo, const QByteArray &metodo,
                                                  const QString &caminho, const QByteArray &documento)
{
    // Uses whatever tokens are stored, without temTokens' expiry check, so autenticar must have
    // succeeded for this base first.
    const auto t = m_sessao.tokens(m_base);
    if (!t)
        return semPedido(QStringLiteral("Sem autenticação no Portal Único."));
    // The body is converted from Latin-1 to UTF-8, with its XML declaration changed to match.
    return pedir(Espera::Envio, passo, metodo, caminho, documentoUtf8(documento),
                 {{"Role-Type", kRoleType},
                  {"Authorization", t->setToken},
                  {"X-CSRF-Token", t->csrf},
                  {"Content-Type", "application/xml"}});
}

net::RespostaHttp ClientePortal::registrar(const QByteArray &documento)
{
    return enviarDeclaracao(QStringLiteral("Enviando a DU-E ao Portal Único"), "POST", QStringLiteral("/due/api/ext/due"),
                            documento);
}

net::RespostaHttp ClientePortal::retificar(const QString &numeroDue, const QByteArray &documento)
{
    // The number is normalized before it goes into the path, so hyphens and spaces typed by the
    // user are tolerated.
    const auto numero = numeroDueValido(numeroDue);
    if (!numero)
        return semPedido(QStringLiteral("Número de DU-E inválido: %1").arg(numeroDue));
    return enviarDeclaracao(QStringLiteral("Enviando a retificação da DU-E ao Portal Único"), "PUT",
                            QStringLiteral("/due/api/ext/due/") + segmento(*numero), documento);
}

net::RespostaHttp ClientePortal::consultar(const QString &passo, const QString &caminho)
{
    const auto t = m_sessao.tokens(m_base);
    if (!t)
        return semPedido(QStringLiteral("Sem autenticação no Portal Único."));
    // These queries send the token as a cookie instead of the Authorization header used by the
    // declaration calls.
    return pedir(Espera::Consulta, passo, "GET", caminho, {},
                 {{"Cookie", "PERFIL=IMPEXP; SESSION_TABS=0; JWTPCMX_USR=" + t->setToken},
                  {"X-CSRF-Token", t->csrf},
                  {"Content-Type", "application/json"}});
}

net::RespostaHttp ClientePortal::duesPorNFe(const QString &chave)
{
    const auto c = chaveNFeValida(chave);
    if (!c)
        return semPedido(QStringLiteral("Chave de NF-e inválida: %1").arg(chave));
    const auto t = m_sessao.tokens(m_base);
    if (!t)
        return semPedido(QStringLiteral("Sem autenticação no Portal Único."));
    // Unlike consultar, this query carries the token in the Authorization header.
    return pedir(Espera::Consulta, QStringLiteral("Consultando as DU-E da NF-e no Portal Único"), "GET",
                 QStringLiteral("/due/api/ext/due?nota-fiscal=") + segmento(*c), {},
                 {{"Role-Type", kRoleType}, {"Authorization", t->setToken}, {"X-CSRF-Token", t->csrf}});
}

net::RespostaHttp ClientePortal::consultarHistorico(const QString &numeroDue)
{
    const auto numero = numeroDueValido(numeroDue);
    if (!numero)
        return semPedido(QStringLiteral("Número de DU-E inválido: %1").arg(numeroDue));
    return consultar(QStringLiteral("Consultando a DU-E no Portal Único"),
                     QStringLiteral("/due/api/due/obterDueComItensResumidos?due=") + segmento(*numero));
}

net::RespostaHttp ClientePortal::consultarNFe(const QString &chave)
{
    const auto c = chaveNFeValida(chave);
    if (!c)
        return semPedido(QStringLiteral("Chave de NF-e inválida: %1").arg(chave));
    return consultar(QStringLiteral("Consultando a NF-e no Portal Único"),
                     QStringLiteral("/due/api/elaboracao/obter-nfe?danfe=") + segmento(*c));
}

net::RespostaHttp ClientePortal::estoqueCct(const QString &chave)
{
    const auto c = chaveNFeValida(chave);
    if (!c)
        return semPedido(QStringLiteral("Chave de NF-e inválida: %1").arg(chave));
    return consultar(QStringLiteral("Consultando o estoque do CCT"),
                     QStringLiteral("/cct/api/deposito-carga/consultar-estoque-antes-acd?numeroDocumentoNFE=")
                         + segmento(*c));
}

net::RespostaHttp ClientePortal::detalheCct(const QString &ano, const QString &sequencia)
{
    // Year and sequence are not validated, only percent-encoded.
    return consultar(QStringLiteral("Consultando o saldo do CCT"),
                     QStringLiteral("/cct/api/deposito-carga/consultar-detalhes-estoque-antes-acd?anoDeposito=")
                     + segmento(ano) + QStringLiteral("&sequenciaDeposito=") + segmento(sequencia));
}

net::RespostaHttp ClientePortal::atributosPorNcm()
{
    const auto t = m_sessao.tokens(m_base);
    if (!t)
        return semPedido(QStringLiteral("Sem autenticação no Portal Único."));
    // Asks for the attribute table as XML and returns the raw reply for the caller to parse.
    return pedir(Espera::Consulta, QStringLiteral("Obtendo os atributos por NCM do Portal Único"), "GET",
                 QStringLiteral("/cadatributos/api/ext/atributo-ncm/download/xml"), {},
                 {{"Role-Type", kRoleType},
                  {"Authorization", t->setToken},
                  {"X-CSRF-Token", t->csrf},
                  {"Accept", "application/xml"}});
}

// ---------------------------------------------------------- values checked

std::optional<QString> numeroDueValido(const QString &numero)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]{2}[A-Z]{2}[0-9]{10}$"));
    // After trimming and removing hyphens, the text must be 2 digits, 2 capital letters and 10
    // digits: " 24BR000000000-1 " becomes "24BR0000000001".
    QString n = numero.trimmed();
    n.remove(QLatin1Char('-'));
    return forma.match(n).hasMatch() ? std::optional<QString>(n) : std::nullopt;
}

std::optional<QString> chaveNFeValida(const QString &chave)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]{44}$"));
    QString c = chave;
    // Hyphens, dots, spaces and both slashes are removed, and then exactly 44 digits must remain.
    // Tabs or letters make the key invalid.
    for (const QChar x : {u'-', u'.', u' ', u'/', u'\\'})
        c.remove(x);
    return forma.match(c).hasMatch() ? std::optional<QString>(c) : std::nullopt;
}

QByteArray documentoUtf8(const QByteArray &documentoIso)
{
    // Reading as Latin-1 maps every byte to one character. The encoding attribute is replaced only
    // when the text starts with "<?xml"; the regex's backreference needs the same quote on both
    // sides. A declaration without an encoding attribute is left as it is.
    QString texto = QString::fromLatin1(documentoIso);
    const qsizetype fim = texto.indexOf(QLatin1String("?>"));
    if (texto.startsWith(QLatin1String("<?xml")) && fim > 0) {
        static const QRegularExpression declarada(QStringLiteral("encoding\\s*=\\s*([\"'])[^\"']*\\1"));
        QString cabeca = texto.left(fim);
        cabeca.replace(declarada, QStringLiteral("encoding=\"UTF-8\""));
        texto = cabeca + texto.mid(fim);
    }
    return texto.toUtf8();
}

// ------------------------------------------------------------------ answers

namespace {

struct LiberarDoc {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using Documento = std::unique_ptr<xmlDoc, LiberarDoc>;

// No network, no entities, no DTD: outside XML.
Documento lerXml(const QByteArray &texto)
{
    // Blank text returns null without parsing. A parse failure also yields a null document, since
    // errors and warnings are silenced.
    if (texto.trimmed().isEmpty())
        return nullptr;
    return Documento(xmlReadMemory(texto.constData(), int(texto.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

QString textoNo(xmlNode *no)
{
    // The node's whole text content is copied, then the libxml buffer is freed.
    xmlChar *c = xmlNodeGetContent(no);
    const QString r = QString::fromUtf8(reinterpret_cast<const char *>(c));
    xmlFree(c);
    return r;
}

bool nomeDe(const xmlNode *no, const char *nome)
{
    return no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, reinterpret_cast<const xmlChar *>(nome)) == 0;
}

xmlNode *filho(xmlNode *pai, const char *nome)
{
    // Returns the first element child with that name. A null parent gives null.
    for (xmlNode *n = pai ? pai->children : nullptr; n; n = n->next)
        if (nomeDe(n, nome))
            return n;
    return nullptr;
}

QString textoFilho(xmlNode *pai, const char *nome)
{
    xmlNode *n = filho(pai, nome);
    return n ? textoNo(n) : QString();
}

std::optional<json> lerJson(const QByteArray &texto)
{
    // With exceptions disabled, bad input gives a discarded value instead of throwing.
    json j = json::parse(texto.constData(), texto.constData() + texto.size(), nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

QString q(const std::string &s)
{
    return QString::fromStdString(s);
}

// A value as text: strings as they are, other scalars as written in JSON,
// null as nothing.
QString textoJson(const json &v)
{
    if (v.is_string())
        return q(v.get<std::string>());
    if (v.is_null())
        return {};
    // Numbers and booleans come out as JSON text, 1.5 as "1.5" and true as "true". Arrays and
    // objects would be dumped whole.
    return q(v.dump());
}

QString membro(const json &o, const char *nome)
{
    // A non-object and a missing member both give empty text.
    if (!o.is_object())
        return {};
    const auto it = o.find(nome);
    return it == o.end() ? QString() : textoJson(*it);
}

} // namespace

std::optional<RespostaRegistro> lerRespostaRegistro(const QByteArray &resposta)
{
    const Documento d = lerXml(resposta);
    xmlNode *raiz = d ? xmlDocGetRootElement(d.get()) : nullptr;
    // Unparsable or empty replies give nullopt. Missing children just leave empty fields.
    if (!raiz)
        return std::nullopt;
    return RespostaRegistro{textoFilho(raiz, "message"), textoFilho(raiz, "due"), textoFilho(raiz, "ruc"),
                            textoFilho(raiz, "chaveDeAcesso"), textoFilho(raiz, "date")};
}

QString lerDueRetificacao(const QByteArray &resposta)
{
    const Documento d = lerXml(resposta);
    xmlNode *raiz = d ? xmlDocGetRootElement(d.get()) : nullptr;
    return raiz ? textoFilho(raiz, "due") : QString();
}

std::optional<ErroPortal> lerErroPortal(const QByteArray &resposta)
{
    // XML is tried first and JSON only when that fails. The XML error list comes from the message
    // of each error element under detail.
    if (const Documento d = lerXml(resposta)) {
        xmlNode *raiz = xmlDocGetRootElement(d.get());
        if (!raiz)
            return std::nullopt;
        ErroPortal e;
        e.message = textoFilho(raiz, "message");
        for (xmlNode *n = filho(raiz, "detail") ? filho(raiz, "detail")->children : nullptr; n; n = n->next)
            if (nomeDe(n, "error"))
                e.erros << textoFilho(n, "message");
        return e;
    }
    const auto j = lerJson(resposta);
    if (!j || !j->is_object())
        return std::nullopt;
    ErroPortal e;
    e.message = membro(*j, "message");
    // A detail entry that is not an object adds an empty message.
    if (const auto it = j->find("detail"); it != j->end() && it->is_array())
        for (const json &x : *it)
            e.erros << membro(x, "message");
    return e;
}

QString dataRegistro(const QString &r)
{
    // Reorders by fixed positions: year from characters 0–3, month 5–6, day 8–9 and time 11–18,
    // giving "DD/MM/YYYY hh:mm:ss". Shorter input just yields shorter pieces.
    return r.mid(8, 2) + QLatin1Char('/') + r.mid(5, 2) + QLatin1Char('/') + r.left(4) + QLatin1Char(' ') + r.mid(11, 8);
}

// -------------------------------------------------------------- follow-up

namespace {

struct Coluna {
    const char *chave;
    const char *coluna;
    int tamanho;
};

// Scalar members and the columns they fill (sizes as in the table).
constexpr Coluna kColunas[] = {
    {"numero", "NUMERO_DUE", 20},
    {"numeroRuc", "NUMERO_RUC", 100},
    {"indicadorExigencia", "INDICADOR_EXIGENCIA", 3},
    {"indicadorInspecao", "INDICADOR_INSPECAO", 3},
    {"situacaoDue", "SITUACAO_DUE", 100},
    {"retificada", "RETIFICADA", 3},
    {"indicadorImpedeEmbarqueTA", "INDICADOR_IMPEDE_EMBARQUE_TA", 3},
    {"temBloqueio", "POSSUI_BLOQUEIO", 3},
    {"controleCarga", "CONTROLE_CARGA", 100},
    {"descricaoResultadoProcessamentoTA", "PROCESSAMENTO_TA", 100},
};

void definir(AcompanhamentoDue &a, const QString &coluna, const QString &valor, int tamanho)
{
    // Cuts the value first, then overwrites an entry already present for the column. Later values
    // win, and columns keep the order they first appeared in.
    const QString v = valor.left(tamanho);
    for (auto &par : a.colunas) {
        if (par.first == coluna) {
            par.second = v;
            return;
        }
    }
    a.colunas.append({coluna, v});
}

} // namespace

QString AcompanhamentoDue::valor(const QString &coluna) const
{
    for (const auto &par : colunas)
        if (par.first == coluna)
            return par.second;
    return {};
}

std::optional<QString> nomeCanal(qint64 codigo)
{
    // The code is the list index, so 0 gives an empty name rather than nullopt, and anything
    // outside 0–5 gives nullopt.
    static const QStringList nomes{QString(), QStringLiteral("Verde"), QStringLiteral("Amarelo"),
                                   QStringLiteral("Vermelho"), QStringLiteral("Cinza"), QStringLiteral("Seladuana")};
    if (codigo < 0 || codigo >= nomes.size())
        return std::nullopt;
    return nomes[codigo];
}

QString dataHoraExibida(const QString &dataHora)
{
    // Accepts an ISO date-time with optional seconds, fraction and zone. The fraction and zone are
    // dropped without any conversion, missing seconds become "00", and text that does not match
    // comes back unchanged.
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2})(?::(\\d{2}))?(?:[.,]\\d+)?(?:Z|[+-]\\d{2}:?\\d{2})?\\s*$"));
    const auto m = iso.match(dataHora);
    if (!m.hasMatch())
        return dataHora;
    const QString segundos = m.captured(6).isEmpty() ? QStringLiteral("00") : m.captured(6);
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(m.captured(3), m.captured(2), m.captured(1), m.captured(4), m.captured(5), segundos);
}

std::optional<AcompanhamentoDue> lerAcompanhamento(const QByteArray &resposta)
{
    const auto j = lerJson(resposta);
    if (!j || !j->is_object())
        return std::nullopt;
    AcompanhamentoDue a;
    for (const auto &[chave, valor] : j->items()) {
        if (chave == "canalBD") {
            bool ok = false;
            // A code that is not an integer, or is out of range, adds a warning and does not stop
            // the parse.
            const qint64 codigo = textoJson(valor).toLongLong(&ok);
            const auto nome = ok ? nomeCanal(codigo) : std::nullopt;
            if (nome)
                definir(a, QStringLiteral("CANAL"), *nome, 50);
            else
                a.avisos << QStringLiteral("Canal desconhecido no retorno: %1").arg(textoJson(valor));
        } else if (chave == "listaHistorico" && valor.is_array()) {
            for (const json &e : valor) {
                EventoDue ev;
                const QString dataHora = membro(e, "dataHoraEvento");
                // An ISO time is kept as people read it; any other text by
                // its last 21 characters.
                const QString exibida = dataHoraExibida(dataHora);
                ev.dataHora = exibida != dataHora ? exibida : dataHora.right(21).left(25);
                // Event fields are cut to 150, 150 and 50 characters.
                ev.evento = membro(e, "evento").left(150);
                ev.infoAdicionais = membro(e, "informacoesAdicionais").left(150);
                ev.responsavel = membro(e, "responsavel").left(50);
                a.eventos.push_back(ev);
            }
        } else if (chave == "listaSituacoesCarga" && valor.is_array()) {
            // Each situation overwrites CONTROLE_CARGA, so the last one with a descricao remains.
            // ordered_json keeps document order, so this and the scalar controleCarga also
            // overwrite each other in that order.
            for (const json &s : valor)
                if (s.is_object() && s.contains("descricao"))
                    definir(a, QStringLiteral("CONTROLE_CARGA"), membro(s, "descricao"), 100);
        } else if (chave == "ruc" && valor.is_object()) {
            if (valor.contains("numero"))
                definir(a, QStringLiteral("NUMERO_RUC"), membro(valor, "numero"), 100);
        } else if (!valor.is_structured()) {
            for (const Coluna &c : kColunas)
                if (chave == c.chave)
                    definir(a, QString::fromLatin1(c.coluna), textoJson(valor), c.tamanho);
        }
    }
    return a;
}

int gravarAcompanhamento(db::Connection &conexao, int codProcesso, int codDue, const AcompanhamentoDue &a,
                         const Clock &relogio)
{
    const QString carimbo = relogio.stamp();
    db::Transaction tx(conexao);
    {
        // The delete and all the inserts share one transaction, committed only at the end.
        db::Statement apagar(tx, QStringLiteral("delete from PROCESSO_DUE_ACOMPANHAMENTO where PROCESSO = ? and DUE = ?"));
        apagar.bindAll({codProcesso, codDue});
        apagar.execute();
    }
    int codigo = 1;
    {
        // The query runs after the delete in the same transaction. codigo stays 1 when no row is
        // fetched.
        db::Statement maior(tx, QStringLiteral("select coalesce(max(COD_ACOMPANHAMENTO), 0) + 1 from "
                                               "PROCESSO_DUE_ACOMPANHAMENTO where PROCESSO = ? and DUE = ?"));
        maior.bindAll({codProcesso, codDue});
        maior.execute();
        if (maior.fetch())
            codigo = maior.value(0).toInt();
    }
    QStringList colunas{QStringLiteral("PROCESSO"), QStringLiteral("DUE"), QStringLiteral("COD_ACOMPANHAMENTO"),
                        QStringLiteral("CRIACAO"), QStringLiteral("ALTERACAO")};
    QVariantList valores{codProcesso, codDue, codigo, carimbo, carimbo};
    // Values are bound as parameters. Only the column names are spliced into the SQL, and they
    // come from kColunas or literals above.
    for (const auto &[coluna, valor] : a.colunas) { // column names come from this file's table only
        colunas << coluna;
        valores << valor;
    }
    {
        db::Statement inserir(tx, QStringLiteral("insert into PROCESSO_DUE_ACOMPANHAMENTO (%1) values (%2)")
                                      .arg(colunas.join(QStringLiteral(", ")),
                                           QStringList(colunas.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
        inserir.bindAll(valores);
        inserir.execute();
    }
    int n = 0;
    for (const EventoDue &e : a.eventos) {
        db::Statement inserir(tx, QStringLiteral("insert into PROCESSO_DUE_EVENTO (PROCESSO, DUE, ACOMPANHAMENTO, "
                                                 "COD_EVENTO, DATA_HORA, EVENTO, INFO_ADICIONAIS, RESPONSAVEL, CRIACAO, "
                                                 "ALTERACAO) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Empty text is stored as NULL. Events are numbered from 1 in the order received.
        auto valor = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
        inserir.bindAll({codProcesso, codDue, codigo, ++n, valor(e.dataHora), valor(e.evento), valor(e.infoAdicionais),
                         valor(e.responsavel), carimbo, carimbo});
        inserir.execute();
    }
    tx.commit();
    // Returns the code given to the new follow-up row.
    return codigo;
}

// ------------------------------------------------------------------- NF-e

std::optional<std::vector<ItemNFePortal>> lerItensNFe(const QByteArray &resposta)
{
    const auto j = lerJson(resposta);
    if (!j || !j->is_object())
        return std::nullopt;
    std::vector<ItemNFePortal> itens;
    // Only the first member holding an array is read, in document order. An object with no array
    // gives an empty list, not nullopt.
    for (const auto &[chave, valor] : j->items()) {
        if (!valor.is_array())
            continue;
        for (const json &i : valor)
            itens.push_back({membro(i, "ncm"), membro(i, "cfop"), membro(i, "unidadeTributavel"),
                             membro(i, "qtTributacao"), membro(i, "descricaoPaisImportador")});
        break;
    }
    return itens;
}

// -------------------------------------------------------------------- CCT

std::optional<EstoqueCct> lerEstoqueCct(const QByteArray &resposta)
{
    const auto j = lerJson(resposta);
    if (!j || !(j->is_object() || j->is_array()))
        return std::nullopt;
    EstoqueCct e;
    // Exactly {"lista": []} marks an empty stock, which is told apart from a reply where no
    // entries could be read.
    if (j->is_object() && j->size() == 1 && j->contains("lista") && (*j)["lista"].is_array() && (*j)["lista"].empty()) {
        e.vazio = true;
        return e;
    }
    auto lerLista = [&e](const json &lista) {
        for (const json &x : lista)
            if (x.is_object())
                e.entradas.push_back({membro(x, "anoDeposito"), membro(x, "sequenciaDeposito"), membro(x, "codigoURF"),
                                      membro(x, "codigoRA")});
    };
    // A top-level array is read directly. Otherwise the objects of every array member are
    // collected, and non-objects are skipped.
    if (j->is_array())
        lerLista(*j);
    else
        for (const auto &[chave, valor] : j->items())
            if (valor.is_array())
                lerLista(valor);
    return e;
}

EntradaEstoque juntarEntradas(const std::vector<EntradaEstoque> &entradas)
{
    EntradaEstoque r;
    for (const EntradaEstoque &e : entradas) {
        // Later non-empty fields win, field by field: {ano "A", URF ""} followed by {ano "", URF
        // "X"} gives ano "A", URF "X".
        for (auto [de, para] : {std::pair{&e.anoDeposito, &r.anoDeposito}, std::pair{&e.sequenciaDeposito, &r.sequenciaDeposito},
                                std::pair{&e.codigoURF, &r.codigoURF}, std::pair{&e.codigoRA, &r.codigoRA}})
            if (!de->isEmpty())
                *para = *de;
    }
    return r;
}

std::optional<SaldoCct> lerSaldoCct(const QByteArray &resposta)
{
    const auto j = lerJson(resposta);
    if (!j || !j->is_object())
        return std::nullopt;
    const auto it = j->find("saldo");
    // saldo must be a non-null scalar. Numbers are used as they are, and text goes through
    // io::lerNumero.
    if (it == j->end() || it->is_null() || it->is_structured())
        return std::nullopt;
    SaldoCct s;
    s.texto = textoJson(*it);
    if (it->is_number())
        s.valor = it->get<double>();
    else
        s.valor = io::lerNumero(s.texto).valor;
    return s;
}

QStringList conferirUnidades(const EntradaEstoque &e, const QString &unidadeEmbarque, const QString &recinto,
                             const QString &chave, const QString &item)
{
    QStringList linhas;
    auto conferir = [&](const QString &cct, const QString &informado, const QString &inicio) {
        // Empty CCT codes are not compared.
        if (cct.isEmpty())
            return;
        // The CCT code is left-padded with zeros to 7 characters before the comparison: "817600"
        // becomes "0817600".
        const QString cod = cct.rightJustified(7, QLatin1Char('0'));
        if (cod != informado)
            linhas << inicio + cod + QStringLiteral(" , Informado: ") + informado + QStringLiteral(" , Chave NFe: ") + chave
                          + QStringLiteral(" , Item DU-E: ") + item;
    };
    conferir(e.codigoURF, unidadeEmbarque,
             QStringLiteral("Embarque informado é diferente do recepcionado no CCT. No CCT: "));
    conferir(e.codigoRA, recinto, QStringLiteral("Recinto informado é diferente do recepcionado no CCT. No CCT: "));
    return linhas;
}

std::optional<QString> conferirSaldo(ModoSaldo modo, const QString &chave, double quantidade, const SaldoCct &saldo,
                                     const QString &item)
{
    if (modo == ModoSaldo::ComoTexto) {
        // Compared as numbers (the quantity rounded to two decimals): "10"
        // and 10,00 are the same balance.
        if (saldo.valor && io::R2(quantidade) == io::R2(*saldo.valor))
            return std::nullopt;
        return QStringLiteral("Quantidade incompativel com o que consta no Estoque Pré-ACD. Chave NFe: ") + chave
               + QStringLiteral(" Quantidade informada: ") + io::comoTexto(quantidade, io::Separador::Virgula)
               + QStringLiteral(" Saldo: ") + saldo.texto;
    }
    const QString resto = chave + QStringLiteral(" , Quantidade informada: ")
                          + io::formatarNumero(quantidade, 5, false, io::Separador::Virgula) + QStringLiteral(" , Saldo: ")
                          + (saldo.valor ? io::formatarNumero(*saldo.valor, 5, false, io::Separador::Virgula) : saldo.texto)
                          + QStringLiteral(" , Item DU-E: ") + item;
    // Mostrar always returns a message, with quantity and balance shown to 5 decimals with a
    // comma.
    if (modo == ModoSaldo::Mostrar)
        return QStringLiteral("Quantidade que consta no Estoque Pré-ACD. Chave NFe: ") + resto;
    // Otherwise a message is returned only when the quantity, rounded to 5 decimals, exceeds a
    // numeric balance. An equal or lower quantity passes, and so does a balance that is not
    // numeric.
    if (saldo.valor && io::R5(quantidade) > *saldo.valor)
        return QStringLiteral("Quantidade incompatível com o que consta no Estoque Pré-ACD. Chave NFe: ") + resto;
    return std::nullopt;
}

} // namespace vestra::due
