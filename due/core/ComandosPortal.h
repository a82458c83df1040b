#pragma once

// The Portal Único commands of the DU-E window, one function per button.
// Each works on the data module's DU-E views (the current process, DU-E,
// item and referenced-NF rows), asks through the prompts, and hands back
// the lines for the message panel; the window only shows them.

#include "due/core/PortalUnico.h"
#include "due/core/XmlDue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vestra {
class CofreSegredos;
class Prompts;
class TDM;
} // namespace vestra

namespace vestra::due {

struct ContextoPortal {
    TDM &dm;
    Prompts &prompts;
    CofreSegredos &cofre;
    // The program folder, with its trailing separator: TALVOR.INI, the
    // certificate files and the sibling programs.
    QString pastaDados;
    // The search dialog on the certificate table: the chosen
    // COD_CONFIGURACOES_CERT, nothing when closed without a choice.
    std::function<std::optional<int>()> escolherCertificado;
    // Registration and rectification wait at least this long for the answer.
    int esperaMinimaEnvioMs = 60000;
    // The program's own first command-line argument, passed on to modExterno.
    QString primeiroArgumento;
    // Shows a status on the tab "Acompanhamento" at once ("Consultando"),
    // before the request that follows.
    std::function<void(const QString &)> mostrarRotulo;
    // A request still running after this long shows the progress window,
    // with its step, the seconds gone and "Cancelar".
    int atrasoProgressoMs = 300;
};

struct ResultadoPortal {
    bool limparPainel = false;
    QStringList painel; // lines added to the message panel, in order
    // The portal's answer, which replaces the window's XML document.
    std::optional<QByteArray> documentoXml;
    bool mostrarAcompanhamento = false; // switch to the tab "Acompanhamento"
    QString rotuloAcompanhamento;       // the tab's status label; empty: unchanged
    int linhasGravadas = 0;             // rows written to the database
    bool ok = false;

    void juntar(const ResultadoPortal &outro);
};

// ------------------------------------------------- data module functions

// Stand-alone authentication that keeps the tokens for the rest of the run.
// True only for a real authentication (or a valid kept pair).
bool Portal_DUE_Autenticar(ContextoPortal &ctx);
// Authenticates and reads the follow-up; empty when the query fails.
QByteArray Portal_ConsultaHistorico(ContextoPortal &ctx, const QString &numeroDue);
// Reads an NF-e with the kept tokens; empty when the query fails.
QByteArray Portal_ConsultaNFe(ContextoPortal &ctx, const QString &chave);

// The attributes-per-NCM catalogue ("&Importar WS" of the NCM attribute
// list): chooses the certificate (the dialog from two records on),
// authenticates and fetches it. Nothing when no certificate was chosen (the
// user was told); throws std::runtime_error with the reason when the portal
// refused or did not answer.
std::optional<QByteArray> Portal_AtributosNcm(ContextoPortal &ctx);

// ---------------------------------------------------------- window buttons

ResultadoPortal autenticarDue(ContextoPortal &ctx);                     // "Auth. DUE"
ResultadoPortal enviarDue(ContextoPortal &ctx, const RetratoDue &due);  // "Enviar DUE"
ResultadoPortal retificarDue(ContextoPortal &ctx, const RetratoDue &due); // "Retificar DUE"
ResultadoPortal consultarDue(ContextoPortal &ctx);                      // "Consultar DUE"
ResultadoPortal consultarNFeSefaz(ContextoPortal &ctx);                 // "Consultar NFe / Sefaz"
ResultadoPortal consultarCctItens(ContextoPortal &ctx);        // "&Consultar CCT" (item options)
ResultadoPortal consultarCctNfReferenciada(ContextoPortal &ctx); // "Consultar CCT" (referenced-NF grid)
ResultadoPortal consultarCctTodasNfReferenciadas(ContextoPortal &ctx); // "Consultar CCT" (item options, "NF Referenciada")

inline const QString kTituloAutenticando = QStringLiteral("============ AUTENTICANDO PARA DUE =============");
inline const QString kTituloEnviando = QStringLiteral("============ ENVIANDO PARA DUE =============");
inline const QString kTituloRetorno = QStringLiteral("============ RETORNO DA DUE =============");
inline const QString kTituloMsgErro = QStringLiteral("============ MSG ERRO =============");

} // namespace vestra::due
