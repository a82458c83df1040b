/*
 * Builds the DU-E XML for the open process. It first checks that a process and a DU-E row exist,
 * then posts the tree's pending edits and writes the process back. It reads a fresh snapshot from
 * the database by the DU-E's COD_PROCESSO and COD_DUE and builds the document from that snapshot.
 * Problems become the panel's lines; with `salvarXml` a clean document goes to the chosen file, to
 * the clipboard action and to the folder offer. The snapshot is read from the database, not from
 * the views, so the write-back has to happen first.
 */
#include "due/core/GeracaoXml.h"

#include "app/core/TDM.h"
#include "due/core/LeituraDue.h"
#include "due/core/XmlDue.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

#include <QDir>
#include <QFileInfo>

namespace vestra::due {

namespace {

using State = db::CachedView::State;

// Everything typed in the DU-E tree reaches the database before the
// snapshot is read from it: the edit of each level is posted, top first,
// and the tree is written back.
void gravarArvore(TDM &dm)
{
    // A view that is missing or only browsing is skipped; the parents go before the eight detail
    // views.
    for (db::CachedView *v : {visoesDue(dm).cdsProcesso_DUE, visoesDue(dm).cdsProcesso_DUE_Capa_Item, visoesDue(dm).cdsProcesso_DUE_Item}) {
        if (v && (v->state() == State::Editing || v->state() == State::Inserting))
            v->post();
    }
    for (db::CachedView *v : {visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref, visoesDue(dm).cdsProcesso_DUE_Item_NF_Compl,
                              visoesDue(dm).cdsProcesso_DUE_Item_Drawback, visoesDue(dm).cdsProcesso_DUE_Item_LPCO,
                              visoesDue(dm).cdsProcesso_DUE_Item_Doc_Imp, visoesDue(dm).cdsProcesso_DUE_Item_Doc_Exp,
                              visoesDue(dm).cdsProcesso_DUE_Item_Exp_Temp, visoesDue(dm).cdsProcesso_DUE_Item_Atributo}) {
        if (v && (v->state() == State::Editing || v->state() == State::Inserting))
            v->post();
    }
    // Nothing goes to the database unless the process view holds pending changes.
    if (dm.cdsProcesso->hasPendingChanges())
        dm.cdsProcesso->applyUpdates(true);
}

} // namespace

GeracaoXml GerarXML(TDM &dm, Prompts &prompts, bool salvarXml, const AcoesGeracaoXml &acoes)
{
    GeracaoXml r;
    db::CachedView &due = *visoesDue(dm).cdsProcesso_DUE;
    // Both the process and its DU-E need a current row; otherwise the result carries the warning
    // and the no-DU-E panel, with no document and `ok` false.
    const bool temDue = dm.cdsProcesso->isOpen() && !dm.cdsProcesso->isEmpty() && due.isOpen() && !due.isEmpty();
    if (!temDue) {
        prompts.mensagem(Icone::Erro, QStringLiteral("Atenção"), kAvisoFaltando);
        r.painel = {kAvisoFaltando, kSemDue};
        return r;
    }
    // Must come before lerRetratoDue; without it, unsaved edits would be missing from the built
    // XML.
    gravarArvore(dm);
    std::optional<RetratoDue> retrato =
        lerRetratoDue(dm.conexao(), due.value(QStringLiteral("COD_PROCESSO")).toInt(),
                      due.value(QStringLiteral("COD_DUE")).toInt());
    if (!retrato) {
        // Removed by another workstation since the process was loaded.
        prompts.mensagem(Icone::Erro, QStringLiteral("Atenção"), kAvisoFaltando);
        r.painel = {kAvisoFaltando, kSemDue};
        return r;
    }
    XmlDue xml = montarXmlDue(*retrato);
    r.retrato = std::move(retrato);
    r.documento = std::move(xml.documento);
    // A build with problems still returns its document and snapshot; only `ok` stays false and the
    // panel lists the problems.
    if (!xml.ok()) {
        prompts.mensagem(Icone::Erro, QStringLiteral("Atenção"), kAvisoFaltando);
        r.painel = linhasPainel(xml.problemas);
        return r;
    }
    r.ok = true;
    if (!salvarXml)
        return r;

    // With no configuration row the folder is empty, so the dialog proposes the bare file name.
    const QString pasta = dm.cdsConfiguracao->isOpen() && !dm.cdsConfiguracao->isEmpty()
                              ? dm.cdsConfiguracao->text(QStringLiteral("PATH_XML_SAVE"))
                              : QString();
    const QString escolhido = prompts.salvarArquivo(QStringLiteral("Salvar arquivo XML"),
                                                    QDir(pasta).filePath(QStringLiteral("XML-DUE.xml")),
                                                    QStringLiteral("Arquivo XML (*.xml)"));
    if (escolhido.isEmpty())
        return r;
    const QString arquivo = nomeArquivoXml(escolhido);
    // A write failure keeps `ok` true but leaves `arquivo` empty, and nothing is copied or
    // offered.
    if (const auto erro = gravarXmlDue(arquivo, r.documento)) {
        prompts.erro(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(QDir::toNativeSeparators(arquivo), *erro));
        return r;
    }
    r.arquivo = arquivo;
    // The document's bytes are handed to the clipboard action as Latin-1 text.
    if (acoes.copiar)
        acoes.copiar(QString::fromLatin1(r.documento));
    if (prompts.mensagem(Icone::Pergunta, QStringLiteral("Atenção"),
                         QStringLiteral("XML gerada com sucesso na pasta.\rDeseja abrir a pasta?"), BotaoSim | BotaoNao,
                         BotaoNao)
            == BotaoSim
        && acoes.abrirPasta)
        acoes.abrirPasta(QFileInfo(arquivo).absolutePath());
    return r;
}

} // namespace vestra::due
