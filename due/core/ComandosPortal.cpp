/*
 * Runs the Portal Único commands of the DU-E window and the data module: authentication, sending
 * and rectifying the DU-E, the history query, the NF-e query of referenced notes and the CCT stock
 * checks. Most commands pick a record of cdsConfiguracoesCertificado (escolherCertificado), build
 * a ClientePortal from the data folder, the data module's session and clock, with a delayed
 * progress window (cliente), then authenticate. They make their requests and turn the answers into
 * panel lines of a ResultadoPortal, writing to the DU-E views only where an answer is stored.
 * consultaNFe does not authenticate; it needs tokens already in the data module's session.
 * enviarDue can run consultarDue and fold its result in with juntar.
 */
#include "due/core/ComandosPortal.h"

#include "app/core/Certificado.h"
#include "app/core/TDM.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "platform/secrets/Cofre.h"
#include "due/core/VisoesDue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace vestra::due {

using db::CachedView;

// Folds a later command's result into this one: panel lines are appended and row counts summed,
// the XML document and the label are replaced only when the other result has one, and the
// follow-up flag is kept if either side set it; ok and limparPainel stay as this result set them.
void ResultadoPortal::juntar(const ResultadoPortal &outro)
{
    painel += outro.painel;
    // An empty document from the other result does not wipe the one already held.
    if (outro.documentoXml)
        documentoXml = outro.documentoXml;
    mostrarAcompanhamento = mostrarAcompanhamento || outro.mostrarAcompanhamento;
    if (!outro.rotuloAcompanhamento.isEmpty())
        rotuloAcompanhamento = outro.rotuloAcompanhamento;
    linhasGravadas += outro.linhasGravadas;
}

namespace {

const QString kAtencao = QStringLiteral("Atenção");
const QString kNenhumCertificado = QStringLiteral("Não foi escolhido uma opção de certificado. Tente novamente!");
const QString kCertificadoNaoLocalizado =
    QStringLiteral("Não foi localizado a configuração do certificado. Verifique as configurações!");

// The file kArquivoTalvor inside the program's data folder; cliente reads both its credentials and
// its addresses from it.
QString caminhoTalvor(const ContextoPortal &ctx)
{
    return QDir(ctx.pastaDados).filePath(kArquivoTalvor);
}

// How escolherCertificado reaches a record of cdsConfiguracoesCertificado.
enum class Escolha {
    Sempre,   // the dialog opens whatever the number of records
    SeVarios, // the dialog opens from two records on
    Atual,    // the current record, never the dialog
};

// The certificate record and its file. Nothing (after telling the user)
// when the choice was cancelled, the record is not found or its file is not
// one file of the program folder.
std::optional<CertificadoPortal> escolherCertificado(ContextoPortal &ctx, Escolha escolha, const QString &semEscolha)
{
    // The configuration view may not have been opened yet by the window; it is opened on first
    // use.
    CachedView &v = *ctx.dm.cdsConfiguracoesCertificado;
    if (!v.isOpen())
        v.open();
    // Example: with SeVarios and a single record the dialog is skipped and that record is used;
    // with two or more the user picks one.
    const bool dialogo = escolha == Escolha::Sempre || (escolha == Escolha::SeVarios && v.recordCount() >= 2);
    if (dialogo) {
        // With no chooser callback the dialog counts as cancelled, so the user gets the semEscolha
        // message.
        const std::optional<int> codigo = ctx.escolherCertificado ? ctx.escolherCertificado() : std::nullopt;
        if (!codigo) {
            ctx.prompts.mensagem(Icone::Erro, kAtencao, semEscolha);
            return std::nullopt;
        }
        // locate makes the chosen code the current record, so the reads below and any later
        // Escolha::Atual call see it.
        if (!v.locate(QStringLiteral("COD_CONFIGURACOES_CERT"), *codigo)) {
            ctx.prompts.mensagem(Icone::Erro, kAtencao, kCertificadoNaoLocalizado);
            return std::nullopt;
        }
    } else if (v.isEmpty()) {
        ctx.prompts.mensagem(Icone::Erro, kAtencao, kCertificadoNaoLocalizado);
        return std::nullopt;
    }
    CertificadoPortal c;
    c.codigo = v.value(QStringLiteral("COD_CONFIGURACOES_CERT")).toInt();
    c.nome = v.text(QStringLiteral("NOME"));
    const QString arquivo = v.text(QStringLiteral("ARQUIVO")).trimmed();
    // One file name of the program folder, nothing more.
    const bool seguro = !arquivo.isEmpty() && QFileInfo(arquivo).fileName() == arquivo
                        && arquivo != QLatin1String(".") && arquivo != QLatin1String("..")
                        && !arquivo.contains(QLatin1Char('\\'));
    // The path is built before the name is checked, but it is used only when the check below
    // passes.
    c.arquivo = QDir(ctx.pastaDados).filePath(arquivo);
    // Example: an ARQUIVO of "certs/a.pfx" gives the fileName "a.pfx", which differs, so it is
    // refused with the same message as a missing file.
    if (!seguro || !QFileInfo(c.arquivo).isFile()) {
        ctx.prompts.mensagem(Icone::Erro, kAtencao,
                             QStringLiteral("O arquivo do certificado \"%1\" não foi encontrado na pasta do programa. "
                                            "Verifique as configurações!")
                                 .arg(arquivo));
        return std::nullopt;
    }
    // The passphrase is kept in the cofre under a key made from the file name; when none is
    // stored, an empty phrase is passed on.
    c.frase = ctx.cofre.ler(segredoCertificado(arquivo)).value_or(QString());
    return c;
}

// The progress window of a request that takes a while: its step and the
// seconds gone, and "Cancelar", which aborts the transfer.
class AndamentoJanela : public AndamentoPortal {
public:
    // atrasoMs is how long one step may run before the window appears.
    AndamentoJanela(Prompts &prompts, int atrasoMs) : m_prompts(prompts), m_atrasoMs(atrasoMs) {}

    // Called by the client while a request runs. It returns false when the user pressed Cancelar.
    // Example: atraso 1500 ms, step "Enviando" at 400 ms gives true and no window; at 2300 ms the
    // window opens with "Enviando... 2 s".
    bool continuar(const QString &passo) override
    {
        // A new step text, or a timer stopped by terminar, restarts the count, so the seconds
        // shown are those of the current step.
        if (passo != m_passo || !m_tempo.isValid()) {
            m_passo = passo;
            m_tempo.start();
        }
        // Short requests finish without the window ever being shown.
        if (!m_janela && m_tempo.elapsed() < m_atrasoMs)
            return true;
        const QString texto = QStringLiteral("%1... %2 s").arg(passo).arg(m_tempo.elapsed() / 1000);
        // Once open, the window stays up across step changes and only its text changes.
        if (!m_janela)
            m_janela = m_prompts.progresso(texto, 0);
        else
            m_janela->definirTexto(texto);
        m_janela->avancar();
        return !m_janela->cancelado();
    }

    // Closes the window and stops the timer so the next request starts with no window and a fresh
    // count.
    void terminar() override
    {
        if (m_janela)
            m_janela->fechar();
        m_janela.reset();
        m_tempo.invalidate();
    }

private:
    // Used to create the window lazily on the first slow step.
    Prompts &m_prompts;
    int m_atrasoMs;
    QString m_passo;
    // Invalid while no step is being timed; continuar starts it.
    QElapsedTimer m_tempo;
    // Null until a step outlasts the delay.
    std::unique_ptr<Progresso> m_janela;
};

// Each command builds its own client; the progress object is owned by the client it is attached
// to.
std::unique_ptr<ClientePortal> cliente(ContextoPortal &ctx, const CertificadoPortal &certificado)
{
    const QString talvor = caminhoTalvor(ctx);
    auto c = std::make_unique<ClientePortal>(lerTalvor(talvor, ctx.cofre), lerEnderecosPortal(talvor), certificado,
                                             sessaoPortal(ctx.dm), ctx.dm.relogio(), ctx.esperaMinimaEnvioMs);
    c->definirAndamento(std::make_unique<AndamentoJanela>(ctx.prompts, ctx.atrasoProgressoMs));
    return c;
}

// Shown instead of the portal's reason when the user cancelled the transfer.
const QString kCancelado = QStringLiteral("Operação cancelada pelo usuário.");

// The reason of a refused authentication, for the panel: the portal's
// message when it gave one.
QString motivoAutenticacao(const ClientePortal::Autenticacao &a)
{
    if (a.resposta.cancelado)
        return kCancelado;
    if (const auto e = lerErroPortal(a.resposta.corpo); e && !e->message.isEmpty())
        return e->message;
    if (a.resposta.ok())
        return QStringLiteral("O Portal Único não devolveu os tokens de acesso.");
    // trimmed drops the trailing space when the body is empty, e.g. "HTTP 401".
    return QStringLiteral("HTTP %1 %2").arg(a.resposta.status).arg(QString::fromUtf8(a.resposta.corpo)).trimmed();
}

// A process is loaded when its view is open with at least one row.
bool processoAberto(const TDM &dm)
{
    return dm.cdsProcesso->isOpen() && !dm.cdsProcesso->isEmpty();
}

// Besides an open process, the DU-E view must hold a row; the commands that read or write the DU-E
// check this first.
bool temDue(const TDM &dm)
{
    return processoAberto(dm) && visoesDue(dm).cdsProcesso_DUE->isOpen() && !visoesDue(dm).cdsProcesso_DUE->isEmpty();
}

// PATH_XML_SAVE of the configuration, or empty when the configuration is not loaded;
// oferecerSalvar prefixes it directly to the proposed file name.
QString pastaXml(const TDM &dm)
{
    CachedView &c = *dm.cdsConfiguracao;
    return c.isOpen() && !c.isEmpty() ? c.text(QStringLiteral("PATH_XML_SAVE")) : QString();
}

// "Deseja salvar o retorno do XML?" and the save dialog of the XML document.
void oferecerSalvar(ContextoPortal &ctx, const QByteArray &resposta, const QString &nomeProposto)
{
    // Declining the question, or cancelling the save dialog, leaves nothing written.
    if (ctx.prompts.mensagem(Icone::Pergunta, kAtencao, QStringLiteral("Deseja salvar o retorno do XML?"),
                             BotaoSim | BotaoNao, BotaoSim)
        != BotaoSim)
        return;
    const QString escolhido = ctx.prompts.salvarArquivo(QStringLiteral("Salvar arquivo XML"),
                                                        pastaXml(ctx.dm) + nomeProposto,
                                                        QStringLiteral("Arquivo XML (*.xml)"));
    if (escolhido.isEmpty())
        return;
    const QString destino = nomeArquivoXml(escolhido);
    // A failed write is reported with the path and the reason gravarXmlDue gave; the command's
    // result is not changed.
    if (const auto erro = gravarXmlDue(destino, resposta))
        ctx.prompts.erro(QStringLiteral("Não foi possível salvar o arquivo %1: %2").arg(destino, *erro));
}

// Step 8 of sending: the error answer of the portal.
void painelErro(ResultadoPortal &r, const net::RespostaHttp &resposta)
{
    // The raw body goes to the panel and becomes the document the window can save.
    const QString corpo = QString::fromUtf8(resposta.corpo);
    r.painel << QStringLiteral("FALHA") << QString() << kTituloRetorno << QString() << corpo;
    r.documentoXml = resposta.corpo;
    const auto erro = lerErroPortal(resposta.corpo);
    // When the portal reports kProblemasEncontrados, its list of errors is shown line by line
    // instead of the raw body.
    if (erro && erro->message == kProblemasEncontrados) {
        r.painel << QString() << kTituloMsgErro << QString();
        r.painel += erro->erros;
    } else {
        r.painel << corpo;
    }
}

// Authenticates for a send: the panel's heading and its result. False when
// it failed (the reason is in the panel).
bool autenticarEnvio(ClientePortal &c, ResultadoPortal &r)
{
    // Sending starts with a cleared panel, so the authentication heading comes first.
    r.limparPainel = true;
    r.painel << kTituloAutenticando << QString();
    const ClientePortal::Autenticacao a = c.autenticar();
    // The panel ends with FALHA and the reason; the caller then stops before sending.
    if (!a.ok) {
        r.painel << QStringLiteral("FALHA") << motivoAutenticacao(a);
        return false;
    }
    r.painel << QStringLiteral("OK");
    return true;
}

// Keys of the items come first; only when none is valid are the referenced notes of the items
// searched, in item order. Empty when no valid key exists.
QString primeiraChaveNFe(const RetratoDue &due)
{
    for (const ItemDue &i : due.itens)
        if (chaveNFeValida(i.chaveNfe))
            return i.chaveNfe;
    for (const ItemDue &i : due.itens)
        for (const NfReferenciada &n : i.nfReferenciadas)
            if (chaveNFeValida(n.chave))
                return n.chave;
    return {};
}

// The answer to a registration was lost: it may have gone through, so the
// portal is asked by the first NF-e key before anything is sent again.
void oferecerBuscaPorNFe(ContextoPortal &ctx, ClientePortal &c, const RetratoDue &due, ResultadoPortal &r)
{
    // The warning is always added to the panel, even when no query can be made.
    const QString chave = primeiraChaveNFe(due);
    const QString aviso = QStringLiteral("A resposta do Portal Único não chegou; a DU-E pode ter sido registrada.");
    r.painel << aviso;
    // Without a valid key the user can only be told to check the portal by hand.
    if (chave.isEmpty()) {
        ctx.prompts.mensagem(Icone::Aviso, kAtencao,
                             aviso + QStringLiteral("\r\nConsulte o Portal Único antes de enviar novamente."));
        return;
    }
    if (ctx.prompts.mensagem(Icone::Pergunta, kAtencao,
                             aviso + QStringLiteral("\r\nDeseja consultar no Portal Único as DU-E da NF-e %1 antes de "
                                                    "enviar novamente?")
                                         .arg(chave),
                             BotaoSim | BotaoNao, BotaoSim)
        != BotaoSim)
        return;
    const net::RespostaHttp resp = c.duesPorNFe(chave);
    // A transport error, or an HTTP failure other than 204, ends the check with a line in the
    // panel; 204 is taken as "no DU-E found".
    if (!resp.erro.isEmpty() || (!resp.ok() && resp.status != 204)) {
        r.painel << QStringLiteral("Falha na consulta das DU-E da NF-e %1: %2")
                        .arg(chave, resp.erro.isEmpty() ? QStringLiteral("HTTP %1").arg(resp.status) : resp.erro);
        return;
    }
    // A blank body counts the same as 204.
    if (resp.status == 204 || resp.corpo.trimmed().isEmpty()) {
        r.painel << QStringLiteral("Nenhuma DU-E encontrada no Portal Único para a NF-e %1.").arg(chave);
        return;
    }
    r.painel << QStringLiteral("DU-E encontradas no Portal Único para a NF-e %1:").arg(chave)
             << QString::fromUtf8(resp.corpo);
}

void executarModExterno(ContextoPortal &ctx)
{
    // The optional program modExterno of the data folder; when it is absent or not executable,
    // nothing happens.
    const QString programa = QDir(ctx.pastaDados).absoluteFilePath(QStringLiteral("modExterno"));
    if (!QFileInfo(programa).isFile() || !QFileInfo(programa).isExecutable())
        return;
    // QProcess::execute blocks until the program exits; it gets primeiroArgumento and the
    // process's REFERENCIA.
    QProcess::execute(programa, {ctx.primeiroArgumento, ctx.dm.cdsProcesso->text(QStringLiteral("REFERENCIA"))});
}

// Stores the registration on the DU-E row. A refusal keeps the numbers in
// front of the user so they are not lost.
void gravarRegistro(ContextoPortal &ctx, const RespostaRegistro &reg, const QString &data, ResultadoPortal &r)
{
    CachedView &due = *visoesDue(ctx.dm).cdsProcesso_DUE;
    // The numbers are assembled beforehand so the failure path can show them.
    const QString numeros = QStringLiteral("DUE: ") + reg.due + QStringLiteral("\r\nRUC: ") + reg.ruc
                            + QStringLiteral("\r\nChave de Acesso: ") + reg.chaveDeAcesso + QStringLiteral("\r\nData: ") + data;
    try {
        due.edit();
        due.setValue(QStringLiteral("REG_DUE"), reg.due);
        due.setValue(QStringLiteral("REG_RUC"), reg.ruc);
        due.setValue(QStringLiteral("REG_CHAVE_ACESSO"), reg.chaveDeAcesso);
        // The date as dataRegistro formatted it; text in another format stores a null REG_DATA
        // rather than failing.
        const QDateTime quando = QDateTime::fromString(data, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        due.setValue(QStringLiteral("REG_DATA"), quando.isValid() ? QVariant(quando) : QVariant());
        due.post();
        // Counted only when post went through.
        r.linhasGravadas += 1;
    } catch (const std::exception &e) {
        const QString texto = QStringLiteral("A DU-E foi registrada no Portal Único, mas o registro não pôde ser gravado: "
                                             "%1\r\nAnote os dados do registro:\r\n%2")
                                  .arg(QString::fromUtf8(e.what()), numeros);
        r.painel << texto.split(QStringLiteral("\r\n"));
        ctx.prompts.erro(texto, kAtencao);
    }
}

} // namespace

// ------------------------------------------------- data module functions

bool Portal_DUE_Autenticar(ContextoPortal &ctx)
{
    // Without an open process the certificate dialog is not opened.
    if (!processoAberto(ctx.dm)) {
        ctx.prompts.mensagem(Icone::Erro, kAtencao, kNenhumCertificado);
        return false;
    }
    // Authentication always opens the certificate dialog, whatever the number of records.
    const auto cert = escolherCertificado(ctx, Escolha::Sempre, kNenhumCertificado);
    if (!cert)
        return false;
    // The client is dropped after this call; consultaNFe later looks in the data module's session
    // for tokens.
    return cliente(ctx, *cert)->autenticar().ok;
}

std::optional<QByteArray> Portal_AtributosNcm(ContextoPortal &ctx)
{
    // Only a cancelled choice gives nullopt; a failed authentication or request throws with the
    // reason.
    const auto cert = escolherCertificado(ctx, Escolha::SeVarios, kNenhumCertificado);
    if (!cert)
        return std::nullopt;
    const auto c = cliente(ctx, *cert);
    const ClientePortal::Autenticacao a = c->autenticar();
    if (!a.ok)
        throw std::runtime_error(
            QStringLiteral("Falha na autenticação no Portal Único: %1").arg(motivoAutenticacao(a)).toStdString());
    const net::RespostaHttp r = c->atributosPorNcm();
    if (!r.ok())
        throw std::runtime_error(QStringLiteral("Falha ao obter os atributos por NCM do Portal Único: %1")
                                     .arg(r.erro.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status) : r.erro)
                                     .toStdString());
    return r.corpo;
}

namespace {

// A query's answer, or nothing with the reason why; an empty answer is
// returned with its reason too.
QByteArray corpoOuMotivo(const net::RespostaHttp &r, QString &motivo)
{
    // A transport error wins over the status as the reason. Example: a 200 with a blank body
    // returns the blank body and sets motivo to "resposta vazia"; callers test trimmed emptiness.
    if (!r.ok()) {
        motivo = r.erro.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status) : r.erro;
        return {};
    }
    if (r.corpo.trimmed().isEmpty())
        motivo = QStringLiteral("resposta vazia");
    return r.corpo;
}

// Portal_ConsultaHistorico with the reason of a failure, and whether the
// user cancelled it.
QByteArray consultaHistorico(ContextoPortal &ctx, const QString &numeroDue, QString &motivo,
                             bool *cancelada = nullptr)
{
    // motivo is set on each failure; cancelada is left as the caller set it when no certificate is
    // chosen.
    const auto cert = escolherCertificado(ctx, Escolha::SeVarios, kNenhumCertificado);
    if (!cert) {
        motivo = QStringLiteral("nenhum certificado escolhido");
        return {};
    }
    const auto c = cliente(ctx, *cert);
    const ClientePortal::Autenticacao a = c->autenticar();
    if (!a.ok) {
        motivo = motivoAutenticacao(a);
        // Reports whether the authentication itself was cancelled, so consultarDue can skip the
        // message box.
        if (cancelada)
            *cancelada = a.resposta.cancelado;
        return {};
    }
    const net::RespostaHttp resposta = c->consultarHistorico(numeroDue);
    // Set from the query on success as well, so a blank answer after a cancelled query stays
    // quiet.
    if (cancelada)
        *cancelada = resposta.cancelado;
    return corpoOuMotivo(resposta, motivo);
}

QByteArray consultaNFe(ContextoPortal &ctx, const QString &chave, QString &motivo)
{
    // No dialog: the current record of cdsConfiguracoesCertificado is used, as left by an earlier
    // choice.
    const auto cert = escolherCertificado(ctx, Escolha::Atual, kNenhumCertificado);
    if (!cert) {
        motivo = QStringLiteral("nenhum certificado");
        return {};
    }
    const auto c = cliente(ctx, *cert);
    // Only tokens already held in the session for the client's base address are used; this query
    // never authenticates by itself.
    if (!sessaoPortal(ctx.dm).tokens(c->base())) {
        motivo = QStringLiteral("sem autenticação no Portal Único (use \"Auth. DUE\")");
        return {};
    }
    return corpoOuMotivo(c->consultarNFe(chave), motivo);
}

} // namespace

// Blank result on any failure; the reason is discarded.
QByteArray Portal_ConsultaHistorico(ContextoPortal &ctx, const QString &numeroDue)
{
    QString motivo;
    return consultaHistorico(ctx, numeroDue, motivo);
}

// Same as above for the NF-e query; callers only see a blank answer.
QByteArray Portal_ConsultaNFe(ContextoPortal &ctx, const QString &chave)
{
    QString motivo;
    return consultaNFe(ctx, chave, motivo);
}

// ---------------------------------------------------------- window buttons

ResultadoPortal autenticarDue(ContextoPortal &ctx)
{
    ResultadoPortal r;
    r.limparPainel = true;
    r.painel << kTituloAutenticando << QString();
    // The panel shows only OK or FALHA; the reason of a failure is not carried here.
    r.ok = Portal_DUE_Autenticar(ctx);
    r.painel << (r.ok ? QStringLiteral("OK") : QStringLiteral("FALHA"));
    return r;
}

ResultadoPortal enviarDue(ContextoPortal &ctx, const RetratoDue &due)
{
    ResultadoPortal r;
    // The DU-E checks come first: the XML is built and validated before any certificate is asked
    // for or any request is made.
    if (!temDue(ctx.dm)) {
        ctx.prompts.mensagem(Icone::Aviso, kAtencao, kSemDue);
        return r;
    }
    const XmlDue xml = montarXmlDue(due);
    // The problems of the document replace the panel, and nothing is sent.
    if (!xml.ok()) {
        r.limparPainel = true;
        r.painel = linhasPainel(xml.problemas);
        return r;
    }
    const auto cert = escolherCertificado(ctx, Escolha::SeVarios, kNenhumCertificado);
    if (!cert)
        return r;
    const auto c = cliente(ctx, *cert);
    if (!autenticarEnvio(*c, r))
        return r;

    r.painel << QString() << kTituloEnviando << QString();
    const net::RespostaHttp resp = c->registrar(xml.documento);
    // After a cancelled transfer nothing is written and no search by NF-e is offered.
    if (resp.cancelado) {
        // Nothing is stored; the portal may have taken the document all the same.
        r.painel << QStringLiteral("CANCELADO") << resp.erro
                 << QStringLiteral("A DU-E pode ter chegado ao Portal Único; consulte-o antes de enviar novamente.");
        return r;
    }
    // A transport error without cancellation means the answer was lost, so the user is offered the
    // search by NF-e before sending again.
    if (!resp.erro.isEmpty()) {
        r.painel << QStringLiteral("FALHA") << resp.erro;
        oferecerBuscaPorNFe(ctx, *c, due, r);
        return r;
    }
    // An HTTP failure with a body from the portal.
    if (!resp.ok()) {
        painelErro(r, resp);
        return r;
    }
    r.painel << QStringLiteral("OK") << QString() << kTituloRetorno << QString();
    r.documentoXml = resp.corpo;
    const auto reg = lerRespostaRegistro(resp.corpo);
    // Only the exact kSucessoRegistro message counts as registered; anything else is shown as the
    // portal's message or the raw body.
    if (!reg || reg->message != kSucessoRegistro) {
        // Not the success message: show what the portal said.
        r.painel << (reg && !reg->message.isEmpty() ? reg->message : QString::fromUtf8(resp.corpo));
        return r;
    }
    const QString data = dataRegistro(reg->date);
    ctx.prompts.mensagem(Icone::Informacao, QStringLiteral("Confirmação"),
                         kSucessoRegistro + QStringLiteral("\r\nDUE: ") + reg->due + QStringLiteral("\r\nRUC: ") + reg->ruc
                             + QStringLiteral("\r\nChave de Acesso: ") + reg->chaveDeAcesso + QStringLiteral("\r\nData: ")
                             + data,
                         BotaoOk);
    // ok is set even when the registration could not be stored, since the DU-E is registered at
    // the portal either way; gravarRegistro then shows the numbers.
    gravarRegistro(ctx, *reg, data, r);
    r.ok = true;
    oferecerSalvar(ctx, resp.corpo, QStringLiteral("XML-DUE-RETORNO.xml"));
    if (ctx.prompts.mensagem(Icone::Pergunta, kAtencao, QStringLiteral("Deseja consultar o histórico da DU-E?"),
                             BotaoSim | BotaoNao, BotaoSim)
        == BotaoSim) {
        // Set before juntar; juntar keeps it true even when the query fails.
        r.mostrarAcompanhamento = true;
        r.juntar(consultarDue(ctx));
    }
    // Runs whatever the history query did.
    executarModExterno(ctx);
    return r;
}

ResultadoPortal retificarDue(ContextoPortal &ctx, const RetratoDue &due)
{
    ResultadoPortal r;
    if (!processoAberto(ctx.dm)) {
        ctx.prompts.erro(QStringLiteral("Abra um processo antes de retificar a DU-E."), kAtencao);
        return r;
    }
    if (!temDue(ctx.dm)) {
        ctx.prompts.mensagem(Icone::Aviso, kAtencao, kSemDue);
        return r;
    }
    const XmlDue xml = montarXmlDue(due);
    if (!xml.ok()) {
        r.limparPainel = true;
        r.painel = linhasPainel(xml.problemas);
        return r;
    }
    // The number registered on the Capa, checked before any certificate is asked for.
    const QString regDue = visoesDue(ctx.dm).cdsProcesso_DUE->text(QStringLiteral("REG_DUE"));
    const auto numero = numeroDueValido(regDue);
    if (!numero) {
        ctx.prompts.mensagem(Icone::Aviso, kAtencao,
                             QStringLiteral("O número da DU-E na Capa (\"%1\") não é um número de DU-E válido.").arg(regDue));
        return r;
    }
    // Unlike the send, a cancelled choice here shows kCertificadoNaoLocalizado.
    const auto cert = escolherCertificado(ctx, Escolha::SeVarios, kCertificadoNaoLocalizado);
    if (!cert)
        return r;
    const auto c = cliente(ctx, *cert);
    if (!autenticarEnvio(*c, r))
        return r;

    r.painel << QString() << kTituloEnviando << QString();
    const net::RespostaHttp resp = c->retificar(*numero, xml.documento);
    // Any transport error, cancelled or not, ends here: the answer did not arrive, so the user is
    // told to check the portal before retrying.
    if (!resp.erro.isEmpty()) {
        r.painel << (resp.cancelado ? QStringLiteral("CANCELADO") : QStringLiteral("FALHA")) << resp.erro
                 << QStringLiteral("A resposta do Portal Único não chegou; confira a DU-E no Portal Único antes de "
                                   "retificar novamente.");
        return r;
    }
    if (!resp.ok()) {
        painelErro(r, resp);
        return r;
    }
    r.painel << QStringLiteral("OK") << QString::fromUtf8(resp.corpo);
    r.documentoXml = resp.corpo;
    // ok only when the number in the answer equals the one sent; otherwise the panel and document
    // are filled but no confirmation is shown.
    const QString recebido = lerDueRetificacao(resp.corpo);
    if (recebido != *numero)
        return r;
    r.ok = true;
    ctx.prompts.mensagem(Icone::Informacao, QStringLiteral("Confirmação"),
                         QStringLiteral("Retificação realizada com sucesso.\r\nDUE: ") + recebido
                             + QStringLiteral("\r\nConfirma a operação?"),
                         BotaoOk);
    oferecerSalvar(ctx, resp.corpo, QStringLiteral("XML-DUE-RET-RETORNO.xml"));
    return r;
}

ResultadoPortal consultarDue(ContextoPortal &ctx)
{
    ResultadoPortal r;
    CachedView &due = *visoesDue(ctx.dm).cdsProcesso_DUE;
    // Without a loaded DU-E the number reads as empty, so the user is asked to type it on the
    // Capa.
    const QString regDue = temDue(ctx.dm) ? due.text(QStringLiteral("REG_DUE")) : QString();
    if (regDue.trimmed().isEmpty()) {
        ctx.prompts.mensagem(Icone::Aviso, kAtencao, QStringLiteral("Digite o número da DU-E na Capa!"));
        return r;
    }
    if (!numeroDueValido(regDue)) {
        ctx.prompts.mensagem(Icone::Aviso, kAtencao,
                             QStringLiteral("O número da DU-E na Capa (\"%1\") não é um número de DU-E válido.").arg(regDue));
        return r;
    }
    r.rotuloAcompanhamento = QStringLiteral("Consultando");
    // The window's label callback is optional; the label is also returned in the result.
    if (ctx.mostrarRotulo)
        ctx.mostrarRotulo(r.rotuloAcompanhamento);
    QString motivo;
    bool cancelada = false;
    const QByteArray resposta = consultaHistorico(ctx, regDue, motivo, &cancelada);
    // A failure is told in a box and kept in the panel; a cancelled query
    // only in the panel, the user knows why.
    const auto falha = [&](const QString &texto) {
        r.painel << texto;
        if (!cancelada)
            ctx.prompts.mensagem(Icone::Aviso, kAtencao, texto);
    };
    // A blank answer covers every failure of consultaHistorico, with its reason in motivo.
    if (resposta.trimmed().isEmpty()) {
        falha(QStringLiteral("Falha na consulta da DU-E %1: %2").arg(regDue, motivo));
        return r;
    }
    const auto a = lerAcompanhamento(resposta);
    // An unreadable answer writes nothing, so the stored history stays as it was.
    if (!a) {
        falha(QStringLiteral("A consulta da DU-E %1 não devolveu um acompanhamento válido; os dados anteriores "
                             "foram mantidos.")
                  .arg(regDue));
        return r;
    }
    r.painel += a->avisos;
    // Writes the history on the process and DU-E codes of the current DU-E row, outside the views,
    // with the data module's clock.
    gravarAcompanhamento(ctx.dm.conexao(), due.value(QStringLiteral("COD_PROCESSO")).toInt(),
                         due.value(QStringLiteral("COD_DUE")).toInt(), *a, ctx.dm.relogio());
    // One header row plus one per event; example: 3 events count 4 rows.
    r.linhasGravadas = 1 + int(a->eventos.size());
    // The views are reloaded from the database so the window shows what was just written.
    visoesDue(ctx.dm).cdsProcesso_DUE_Acompanhamento->refresh();
    visoesDue(ctx.dm).cdsProcesso_DUE_Evento->first();
    r.rotuloAcompanhamento = QStringLiteral("Consulta finalizada");
    r.ok = true;
    return r;
}

namespace {

// Fills the current referenced-NF row from an NF-e answer. False (with a
// line for the panel) when the row's item is not in it.
bool preencherNfRef(CachedView &nf, const QByteArray &resposta, const QString &chave, ResultadoPortal &r)
{
    // The answer may list several items; the row's ITEM picks one of them.
    const auto itens = lerItensNFe(resposta);
    if (!itens) {
        r.painel << QStringLiteral("A consulta da NF-e %1 não devolveu dados válidos.").arg(chave);
        return false;
    }
    const int item = nf.value(QStringLiteral("ITEM")).toInt();
    // ITEM is 1-based; example: ITEM 3 against an answer with 2 items is refused, with nothing
    // written.
    if (item < 1 || item > int(itens->size())) {
        r.painel << QStringLiteral("O item %1 não consta na NF-e %2.").arg(item).arg(chave);
        return false;
    }
    const ItemNFePortal &i = (*itens)[size_t(item - 1)];
    nf.edit();
    // Each value is cut to the length the row takes: 10 for NCM and CFOP, 50 for the others.
    nf.setValue(QStringLiteral("NCM"), i.ncm.left(10));
    nf.setValue(QStringLiteral("CFOP"), i.cfop.left(10));
    nf.setValue(QStringLiteral("UNIDADE_TRIBUTAVEL"), i.unidadeTributavel.left(50));
    nf.setValue(QStringLiteral("QTDE_TRIBUTACAO"), i.qtTributacao.left(50));
    nf.setValue(QStringLiteral("PAIS_IMPORTADOR"), i.descricaoPaisImportador.left(50));
    nf.post();
    r.linhasGravadas += 1;
    return true;
}

// The row whose key is the next higher one of the same item, or -1.
int proximaNfRef(const CachedView &nf, int atual)
{
    // Scans every row for the smallest key above the current one. Example: keys 10, 12 and 15 with
    // the row of 12 current give the row of 15; from 15 the result is -1.
    const int campo = nf.fieldIndex(QStringLiteral("COD_DUE_ITEM_NF_REF"));
    const int chave = nf.value(atual, campo).toInt();
    int melhor = -1;
    for (int i = 0; i < nf.recordCount(); ++i) {
        const int k = nf.value(i, campo).toInt();
        if (k > chave && (melhor < 0 || k < nf.value(melhor, campo).toInt()))
            melhor = i;
    }
    return melhor;
}

} // namespace

ResultadoPortal consultarNFeSefaz(ContextoPortal &ctx)
{
    ResultadoPortal r;
    CachedView &nf = *visoesDue(ctx.dm).cdsProcesso_DUE_Item_NF_Ref;
    if (!nf.isOpen() || nf.isEmpty())
        return r;
    // Yes walks the rows from the current one on; No queries only the current row.
    const bool todas = ctx.prompts.mensagem(Icone::Pergunta, kAtencao,
                                            QStringLiteral("Deseja consultar todas as notas referenciadas?"),
                                            BotaoSim | BotaoNao, BotaoSim)
                       == BotaoSim;
    if (!todas) {
        // A row without a key asks for one; cancelling the prompt ends the command with an empty
        // result.
        QString chave = nf.text(QStringLiteral("CHAVE"));
        if (chave.trimmed().isEmpty()) {
            const auto digitada = ctx.prompts.entrada(QStringLiteral("Importar NFe"), QStringLiteral("Chave NFe: "));
            if (!digitada)
                return r;
            chave = *digitada;
        }
        QString motivo;
        // The single query uses the current certificate and the tokens of an earlier
        // authentication.
        const QByteArray resposta = consultaNFe(ctx, chave, motivo);
        if (resposta.trimmed().isEmpty()) {
            r.painel << QStringLiteral("Falha na consulta da NF-e %1: %2").arg(chave, motivo);
            ctx.prompts.mensagem(Icone::Aviso, kAtencao, QStringLiteral("A consulta da NF-e falhou: %1").arg(motivo));
            return r;
        }
        r.ok = preencherNfRef(nf, resposta, chave, r);
        if (r.ok)
            ctx.prompts.mensagem(Icone::Aviso, kAtencao, QStringLiteral("Procedimento finalizado!"));
        return r;
    }
    // Authenticates once with the dialog; its locate leaves the chosen certificate current, which
    // each consultaNFe in the loop reads through Escolha::Atual.
    if (!Portal_DUE_Autenticar(ctx)) {
        r.painel << QStringLiteral("Falha na autenticação no Portal Único; nenhuma NF-e consultada.");
        return r;
    }
    // From the current row on, in key order, across gaps in the numbering.
    for (int linha = nf.currentIndex(); linha >= 0; linha = proximaNfRef(nf, nf.currentIndex())) {
        nf.setCurrentIndex(linha);
        const QString chave = nf.text(QStringLiteral("CHAVE"));
        QString motivo;
        const QByteArray resposta = consultaNFe(ctx, chave, motivo);
        if (resposta.trimmed().isEmpty())
            r.painel << QStringLiteral("Falha na consulta da NF-e %1: %2").arg(chave, motivo);
        else if (preencherNfRef(nf, resposta, chave, r))
            r.ok = true;
    }
    return r;
}

// ------------------------------------------------------------------- CCT

namespace {

// One stock query to make: the key, the quantity to compare with the balance, and the item code
// used in the panel lines.
struct ChaveCct {
    QString chave;
    double quantidade = 0;
    QString item;      // COD_DUE_ITEM, for the lines
    int posicao = 0;   // ITEM of the referenced NF (1-based); 0: every entry
};

// Which window command started the check; it decides the questions, the unit check and the closing
// message.
enum class ComandoCct { Itens, NfReferenciada, Todas };

ResultadoPortal conferirCct(ContextoPortal &ctx, ComandoCct comando, const std::vector<ChaveCct> &chaves)
{
    ResultadoPortal r;
    // The whole-DU-E check asks nothing and uses ComoTexto; the other two ask whether every
    // balance is shown.
    ModoSaldo modo = ModoSaldo::ComoTexto;
    if (comando != ComandoCct::Todas)
        modo = ctx.prompts.mensagem(Icone::Pergunta, kAtencao, QStringLiteral("Deseja mostrar o saldo em todas as consultas?"),
                                    BotaoSim | BotaoNao, BotaoSim)
                       == BotaoSim
                   ? ModoSaldo::Mostrar
                   : ModoSaldo::Incompativeis;
    const auto cert = escolherCertificado(ctx, Escolha::SeVarios, kNenhumCertificado);
    if (!cert)
        return r;
    const auto c = cliente(ctx, *cert);
    const ClientePortal::Autenticacao a = c->autenticar();
    // A failed authentication adds one panel line and stops before any key is queried.
    if (!a.ok) {
        r.painel << QStringLiteral("Falha na autenticação no Portal Único: %1").arg(motivoAutenticacao(a));
        return r;
    }
    CachedView &due = *visoesDue(ctx.dm).cdsProcesso_DUE;
    // Unit and place of shipment of the DU-E, compared with each stock entry.
    const QString unidade = due.text(QStringLiteral("UNIDADE_EMBARQUE"));
    const QString recinto = due.text(QStringLiteral("UNIDADE_EMBARQUE_RECINTO"));
    for (const ChaveCct &k : chaves) {
        const net::RespostaHttp resp = c->estoqueCct(k.chave);
        // A failure on one key adds a line and moves on to the next; the remaining keys are still
        // queried.
        if (!resp.ok()) {
            r.painel << QStringLiteral("Falha na consulta do Estoque Pré-ACD. Chave NFe: %1 , Item DU-E: %2 (%3)")
                            .arg(k.chave, k.item, resp.erro.isEmpty() ? QStringLiteral("HTTP %1").arg(resp.status) : resp.erro);
            continue;
        }
        const auto estoque = lerEstoqueCct(resp.corpo);
        if (!estoque) {
            r.painel << QStringLiteral("Retorno inválido do Estoque Pré-ACD. Chave NFe: %1 , Item DU-E: %2").arg(k.chave, k.item);
            continue;
        }
        if (estoque->vazio) {
            r.painel << kNaoConstaEstoque + k.chave;
            continue;
        }
        EntradaEstoque e;
        // posicao 0 joins every entry of the key; otherwise the entry at that 1-based position is
        // used, and a position past the end is reported and skipped.
        if (k.posicao == 0) {
            e = juntarEntradas(estoque->entradas);
        } else if (k.posicao <= int(estoque->entradas.size())) {
            e = estoque->entradas[size_t(k.posicao - 1)];
        } else {
            r.painel << QStringLiteral("O item %1 não consta no Estoque Pré-ACD. Chave NFe: %2 , Item DU-E: %3")
                            .arg(k.posicao)
                            .arg(k.chave, k.item);
            continue;
        }
        std::optional<SaldoCct> saldo;
        // The balance is read only for an entry with both deposit year and sequence; without them,
        // or when its query fails, only the units are checked.
        if (!e.anoDeposito.isEmpty() && !e.sequenciaDeposito.isEmpty()) {
            const net::RespostaHttp det = c->detalheCct(e.anoDeposito, e.sequenciaDeposito);
            if (det.ok())
                saldo = lerSaldoCct(det.corpo);
            else
                r.painel << QStringLiteral("Falha na consulta do saldo do Estoque Pré-ACD. Chave NFe: %1 , Item DU-E: %2")
                                .arg(k.chave, k.item);
        }
        // The whole-DU-E check compares no units.
        if (comando != ComandoCct::Todas)
            r.painel += conferirUnidades(e, unidade, recinto, k.chave, k.item);
        if (saldo)
            if (const auto linha = conferirSaldo(modo, k.chave, k.quantidade, *saldo, k.item))
                r.painel << *linha;
    }
    // ok is true once authentication passed, even when every key failed; the failures are in the
    // panel.
    r.ok = true;
    if (comando == ComandoCct::Itens)
        ctx.prompts.mensagem(Icone::Aviso, kAtencao, QStringLiteral("Procedimento realizado!"));
    else if (comando == ComandoCct::NfReferenciada)
        ctx.prompts.mensagem(Icone::Aviso, kAtencao, QStringLiteral("Procedimento finalizado!"));
    return r;
}

} // namespace

ResultadoPortal consultarCctItens(ContextoPortal &ctx)
{
    // An empty result means nothing was asked or shown.
    CachedView &item = *visoesDue(ctx.dm).cdsProcesso_DUE_Item;
    if (!temDue(ctx.dm) || !item.isOpen() || item.isEmpty())
        return {};
    std::vector<ChaveCct> chaves;
    const int chave = item.fieldIndex(QStringLiteral("CHAVE_NFE"));
    const int qtde = item.fieldIndex(QStringLiteral("QUANTIDADE_ME"));
    const int cod = item.fieldIndex(QStringLiteral("COD_DUE_ITEM"));
    // From the current item to the last; posicao 0 joins every stock entry of each key.
    for (int i = item.currentIndex(); i < item.recordCount(); ++i)
        chaves.push_back({item.value(i, chave).toString(), item.value(i, qtde).toDouble(), item.value(i, cod).toString(), 0});
    return conferirCct(ctx, ComandoCct::Itens, chaves);
}

ResultadoPortal consultarCctNfReferenciada(ContextoPortal &ctx)
{
    CachedView &nf = *visoesDue(ctx.dm).cdsProcesso_DUE_Item_NF_Ref;
    if (!temDue(ctx.dm) || !nf.isOpen() || nf.isEmpty())
        return {};
    // Every line carries the code of the current item.
    const QString item = visoesDue(ctx.dm).cdsProcesso_DUE_Item->text(QStringLiteral("COD_DUE_ITEM"));
    std::vector<ChaveCct> chaves;
    const int chave = nf.fieldIndex(QStringLiteral("CHAVE"));
    const int qtde = nf.fieldIndex(QStringLiteral("QTDE_MED_ESTATISTICA"));
    const int pos = nf.fieldIndex(QStringLiteral("ITEM"));
    // From the current referenced note to the last, each with its ITEM as the stock position.
    for (int i = nf.currentIndex(); i < nf.recordCount(); ++i)
        chaves.push_back({nf.value(i, chave).toString(), nf.value(i, qtde).toDouble(), item, nf.value(i, pos).toInt()});
    return conferirCct(ctx, ComandoCct::NfReferenciada, chaves);
}

ResultadoPortal consultarCctTodasNfReferenciadas(ContextoPortal &ctx)
{
    CachedView &item = *visoesDue(ctx.dm).cdsProcesso_DUE_Item;
    CachedView &nf = *visoesDue(ctx.dm).cdsProcesso_DUE_Item_NF_Ref;
    if (!temDue(ctx.dm) || !item.isOpen() || item.isEmpty())
        return {};
    std::vector<ChaveCct> chaves;
    // The current item is remembered so the walk below can move it and then put it back.
    const int atual = item.currentIndex();
    for (int i = 0; i < item.recordCount(); ++i) {
        // The referenced-NF rows are read after each item becomes current, and taken as that
        // item's notes.
        item.setCurrentIndex(i);
        const QString cod = item.text(QStringLiteral("COD_DUE_ITEM"));
        const int chave = nf.fieldIndex(QStringLiteral("CHAVE"));
        const int qtde = nf.fieldIndex(QStringLiteral("QTDE_MED_ESTATISTICA"));
        const int pos = nf.fieldIndex(QStringLiteral("ITEM"));
        for (int j = 0; j < nf.recordCount(); ++j)
            chaves.push_back({nf.value(j, chave).toString(), nf.value(j, qtde).toDouble(), cod,
                              qMax(1, nf.value(j, pos).toInt())});
    }
    item.setCurrentIndex(atual);
    // No referenced notes in any item: nothing is asked and an empty result is returned.
    if (chaves.empty())
        return {};
    return conferirCct(ctx, ComandoCct::Todas, chaves);
}

} // namespace vestra::due
