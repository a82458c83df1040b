#pragma once

// The Portal Único client: authentication with the client certificate,
// registration and rectification of a DU-E, its follow-up, NF-e data and the
// cargo-control (CCT) stock, over the program's one HTTP client. Below it,
// the readers of the portal's answers and the checks of the CCT stock, kept
// free of the network so they can be tested on their own.
//
// Tokens live in memory only (SessaoPortal): never in the panel, the log or
// a file.

#include "app/core/Talvor.h"
#include "platform/Clock.h"
#include "platform/net/HttpCliente.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vestra {
class TDM;
namespace db {
class Connection;
}
} // namespace vestra

namespace vestra::due {

// ------------------------------------------------------------------ settings

inline const QString kPortalProducao = QStringLiteral("https://portalunico.siscomex.gov.br");
inline const QString kPortalValidacao = QStringLiteral("https://val.portalunico.siscomex.gov.br");

// TALVOR.INI, section PORTAL_UNICO: PRODUCAO and VALIDACAO (base addresses,
// defaults the real hosts) and AUTORIDADES (a PEM file of trusted roots used
// besides the system's; empty: the system's only).
struct EnderecosPortal {
    QString producao = kPortalProducao;
    QString validacao = kPortalValidacao;
    QString autoridades;
};
EnderecosPortal lerEnderecosPortal(const QString &caminhoTalvor);

// The base address AMBIENTE chooses: exactly "Homologação" is the validation
// host, anything else production.
QString basePortal(const ConfigRede &rede, const EnderecosPortal &enderecos);

// The chosen client certificate: the PEM file in the data folder holding the
// certificate and its key, and the key's pass phrase from the secret store.
struct CertificadoPortal {
    int codigo = 0;
    QString nome;
    QString arquivo; // absolute path
    QString frase;
};

// --------------------------------------------------------------------- tokens

struct TokensPortal {
    QByteArray setToken;
    QByteArray csrf;
    QDateTime validoAte;
    QString certificado; // the file they were obtained with
};

// The kept token pairs, one per base address, in memory only. A pair is
// reused while valid (the portal refuses a new authentication within 60 s
// of the last), and the newest X-CSRF-Token of any answer replaces the kept
// one.
class SessaoPortal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::optional<TokensPortal> tokens(const QString &base) const;
    // The pair when valid at `agora` (with a minute to spare) and obtained
    // with this certificate.
    std::optional<TokensPortal> validos(const QString &base, const QString &certificado, const QDateTime &agora) const;
    void guardar(const QString &base, const TokensPortal &tokens);
    void renovarCsrf(const QString &base, const QByteArray &csrf, const QDateTime &validoAte);
    void esquecer() { m_tokens.clear(); }

private:
    QHash<QString, TokensPortal> m_tokens;
};

// The data module's session: created on first use, lives as long as it.
SessaoPortal &sessaoPortal(TDM &dm);

// --------------------------------------------------------------------- client

// Thrown for a failure of the authentication request itself (no answer,
// TLS refused): it ends the command in the general error report.
class FalhaPortal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the user sees while a request to the portal runs: `continuar` is
// called about every 50 ms with the step under way ("Consultando a DU-E no
// Portal Único"); false aborts the transfer, and nothing of it is used.
// `terminar` comes when the request has ended, whatever its end.
class AndamentoPortal {
public:
    virtual ~AndamentoPortal() = default;
    virtual bool continuar(const QString &passo) = 0;
    virtual void terminar() = 0;
};

class ClientePortal {
public:
    // `esperaMinimaEnvioMs`: registration and rectification wait at least
    // this long for their answer.
    ClientePortal(const ConfigRede &rede, const EnderecosPortal &enderecos, CertificadoPortal certificado,
                  SessaoPortal &sessao, const Clock &relogio, int esperaMinimaEnvioMs = 60000);

    const QString &base() const { return m_base; }
    // Shown while each request runs; none: the requests just block.
    void definirAndamento(std::unique_ptr<AndamentoPortal> andamento) { m_andamento = std::move(andamento); }

    struct Autenticacao {
        bool ok = false;         // a 2xx answer with both tokens, or a valid kept pair
        bool reutilizada = false;
        net::RespostaHttp resposta;
    };
    // POST /portal/api/autenticar unless a valid pair is kept. Throws
    // FalhaPortal when no answer came, unless the user cancelled it (then
    // not ok, the answer `cancelado`). A refused authentication leaves the
    // kept pair as it was.
    Autenticacao autenticar();
    bool temTokens() const;

    // Each needs tokens (else an answer with `erro` set and no request).
    // The document is the ISO-8859-1 DU-E document; it goes out as UTF-8.
    net::RespostaHttp registrar(const QByteArray &documento);
    net::RespostaHttp retificar(const QString &numeroDue, const QByteArray &documento);
    net::RespostaHttp duesPorNFe(const QString &chave);
    net::RespostaHttp consultarHistorico(const QString &numeroDue);
    net::RespostaHttp consultarNFe(const QString &chave);
    net::RespostaHttp estoqueCct(const QString &chave);
    net::RespostaHttp detalheCct(const QString &ano, const QString &sequencia);
    // The attributes-per-NCM catalogue (CADA), as XML.
    net::RespostaHttp atributosPorNcm();

private:
    enum class Espera { Autenticacao, Envio, Consulta };
    net::RespostaHttp pedir(Espera espera, const QString &passo, const QByteArray &metodo, const QString &caminho,
                            const QByteArray &corpo, net::Cabecalhos cabecalhos);
    net::RespostaHttp enviarDeclaracao(const QString &passo, const QByteArray &metodo, const QString &caminho,
                                       const QByteArray &documento);
    net::RespostaHttp consultar(const QString &passo, const QString &caminho);

    ConfigRede m_rede;
    EnderecosPortal m_enderecos;
    CertificadoPortal m_certificado;
    SessaoPortal &m_sessao;
    const Clock &m_relogio;
    int m_esperaMinimaEnvio;
    QString m_base;
    std::unique_ptr<AndamentoPortal> m_andamento;
};

// ---------------------------------------------------------- values checked

// The DU-E number without "-" when it has the portal's form (2 digits, 2
// letters, 10 digits: "21BR0001234567"); nullopt otherwise.
std::optional<QString> numeroDueValido(const QString &numero);
// The NF-e key without "-", ".", " ", "/" and "\" when 44 digits remain.
std::optional<QString> chaveNFeValida(const QString &chave);

// The declaration as sent: UTF-8 text whose declaration says so.
QByteArray documentoUtf8(const QByteArray &documentoIso);

// ------------------------------------------------------------------ answers

inline const QString kSucessoRegistro = QStringLiteral("Operação realizada com sucesso.");
inline const QString kProblemasEncontrados = QStringLiteral("Problemas encontrados: ");

struct RespostaRegistro {
    QString message;
    QString due;
    QString ruc;
    QString chaveDeAcesso;
    QString date;
};
// Children of the answer's root element; nullopt when it is not XML.
std::optional<RespostaRegistro> lerRespostaRegistro(const QByteArray &resposta);
// The `due` of a rectification answer; empty when absent or not XML.
QString lerDueRetificacao(const QByteArray &resposta);

struct ErroPortal {
    QString message;
    QStringList erros; // `message` of each detail/error, in order
};
// The error body: XML (root `message`, `detail` with `error` children), or
// the JSON the other portal services use (`message`, `detail[]`).
std::optional<ErroPortal> lerErroPortal(const QByteArray &resposta);

// "2021-08-02T10:20:30.125-03:00" -> "02/08/2021 10:20:30"; the characters
// as received, nothing converted.
QString dataRegistro(const QString &recebida);

// -------------------------------------------------------------- follow-up

// An event's time as people read it, "dd/mm/yyyy hh:nn:ss": a time written
// the ISO way ("2021-08-02T10:20:30", with or without fraction and zone) is
// rewritten with its own wall-clock digits; any other text is returned as
// it is.
QString dataHoraExibida(const QString &dataHora);

struct EventoDue {
    QString dataHora;
    QString evento;
    QString infoAdicionais;
    QString responsavel;
};

struct AcompanhamentoDue {
    // Column -> value, the last member read for a column winning, each cut
    // to its column's size.
    QList<QPair<QString, QString>> colunas;
    std::vector<EventoDue> eventos;
    QStringList avisos; // what was left out, for the panel
    QString valor(const QString &coluna) const;
};

// The channel's name for a canalBD code 0 to 5 ("" for 0); nullopt beyond.
std::optional<QString> nomeCanal(qint64 codigo);

// Walks the answer's members in order; nullopt when it is not a JSON object.
std::optional<AcompanhamentoDue> lerAcompanhamento(const QByteArray &resposta);

// Replaces the DU-E's follow-up rows (and their events) by `a` in one
// transaction; returns the code of the new follow-up row.
int gravarAcompanhamento(db::Connection &conexao, int codProcesso, int codDue, const AcompanhamentoDue &a,
                         const Clock &relogio);

// ------------------------------------------------------------------- NF-e

struct ItemNFePortal {
    QString ncm, cfop, unidadeTributavel, qtTributacao, descricaoPaisImportador;
};
// The items of the answer's first array member; nullopt when not a JSON object.
std::optional<std::vector<ItemNFePortal>> lerItensNFe(const QByteArray &resposta);

// -------------------------------------------------------------------- CCT

struct EntradaEstoque {
    QString anoDeposito, sequenciaDeposito, codigoURF, codigoRA;
};
// The stock answer: `vazio` for {"lista":[]}; the entries of its array
// members in order. nullopt when not JSON.
struct EstoqueCct {
    bool vazio = false;
    std::vector<EntradaEstoque> entradas;
};
std::optional<EstoqueCct> lerEstoqueCct(const QByteArray &resposta);
// Every entry read in turn, a later value replacing an earlier one.
EntradaEstoque juntarEntradas(const std::vector<EntradaEstoque> &entradas);

struct SaldoCct {
    QString texto; // as received
    std::optional<double> valor;
};
// `saldo` of the detail answer; nullopt when absent or not JSON.
std::optional<SaldoCct> lerSaldoCct(const QByteArray &resposta);

inline const QString kNaoConstaEstoque = QStringLiteral("Não consta no Estoque Pré-ACD: ");

// The unit and recinto lines for one key.
QStringList conferirUnidades(const EntradaEstoque &e, const QString &unidadeEmbarque, const QString &recinto,
                             const QString &chave, const QString &item);

enum class ModoSaldo { Mostrar, Incompativeis, ComoTexto };
// The balance line for one key, or nothing.
std::optional<QString> conferirSaldo(ModoSaldo modo, const QString &chave, double quantidade, const SaldoCct &saldo,
                                     const QString &item);

} // namespace vestra::due
