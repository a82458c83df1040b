/*
 * Runs "Gerar XML-RE" and "Ler XML" on the current cover of the RE views. gerarXmlRe posts the
 * views' edits and applies the process's updates, then reads the cover back as a snapshot and
 * checks its totals against its additions. It asks whether to send the lot as an alteration, takes
 * a lot number and builds the document, then writes it to the file the user picks. Last, it stores
 * the lot number in the cover. lerXmlRe reads the site's answer file and shows its lines. When the
 * RE is registered and the user agrees, it copies the RE, lot, file id and date into the same
 * cover row.
 */
#include "re/core/GeracaoLoteRe.h"

#include "app/core/TDM.h"
#include "platform/io/Arquivo.h"
#include "platform/prompts/Prompts.h"
#include "re/core/VisoesRe.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace vestra::re {

namespace {

using db::CachedView;
using State = CachedView::State;

// The caption of every message box in both runs.
const QString kAtencao = QStringLiteral("Atenção");

// What is typed in the RE tree reaches the database before the snapshot is
// read from it.
void gravarArvore(TDM &dm)
{
    VisoesRe &re = visoesRe(dm);
    // Only views with an open edit are posted. A null view is skipped, so a view that is not
    // created does no harm.
    for (CachedView *v : {re.cdsProcesso_Capa, re.cdsProcesso_Capa_Item, re.cdsProcesso_Capa_Adicao,
                          re.cdsProcesso_Capa_Adicao_DB, re.cdsProcesso_Fabricante, re.cdsProcesso_CCPTC})
        if (v && (v->state() == State::Editing || v->state() == State::Inserting))
            v->post();
    // This runs after the posts above, so the rows just posted count as pending changes and reach
    // the database that the snapshot reads.
    if (dm.cdsProcesso->hasPendingChanges())
        dm.cdsProcesso->applyUpdates(true);
}

// Returns empty when the configuration view is closed or has no row. The callers then pass an
// empty folder to QDir, which leaves only the proposed file name.
QString configuracao(TDM &dm, const QString &coluna)
{
    CachedView &c = *dm.cdsConfiguracao;
    return c.isOpen() && !c.isEmpty() ? c.text(coluna) : QString();
}

} // namespace

// The check is case-sensitive: "lote.XML" becomes "lote.XML.xml", while "lote.xml" is kept as it
// is.
QString nomeArquivoLote(const QString &escolhido)
{
    return escolhido.endsWith(QLatin1String(".xml"), Qt::CaseSensitive) ? escolhido : escolhido + QStringLiteral(".xml");
}

// Returns the empty result, with nothing written or taken, when the process or the cover is closed
// or has no current row.
GeracaoLoteRe gerarXmlRe(TDM &dm, Prompts &prompts, const AcoesLoteRe &acoes, const EnderecosRe &enderecos)
{
    GeracaoLoteRe r;
    CachedView &capa = *visoesRe(dm).cdsProcesso_Capa;
    if (!dm.cdsProcesso->isOpen() || !capa.isOpen() || !capa.currentRow())
        return r;
    gravarArvore(dm);
    const int codProcesso = capa.value(QStringLiteral("COD_PROCESSO")).toInt();
    const int codCapa = capa.value(QStringLiteral("COD_CAPA")).toInt();
    // The snapshot is keyed by the process and cover codes taken before the write-back, so it is
    // the same cover the user was on.
    const std::optional<RetratoLote> retrato = lerRetratoLote(dm.conexao(), codProcesso, codCapa);
    if (!retrato)
        return r; // removed by another workstation

    QVector<Linha> adicoes;
    for (const AdicaoLote &a : retrato->adicoes)
        adicoes << a.linha;
    // A divergence returns before tomarNumeroLote, so no lot number is spent. The calculation
    // window is opened when the caller gave one.
    if (!totaisConferem(retrato->capa, adicoes)) {
        r.divergente = true;
        prompts.mensagem(Icone::Erro, kAtencao, kDivergencia);
        if (acoes.abrirCalculo)
            acoes.abrirCalculo();
        return r;
    }

    TipoArquivoLote tipo = TipoArquivoLote::Inclusao;
    // The question is asked only when podeSerAlteracao accepts the cover's NUM_RE. No is the
    // default button, so anything but Yes sends an inclusion.
    if (podeSerAlteracao(retrato->capa.value(QStringLiteral("NUM_RE")).toString())
        && prompts.mensagem(Icone::Pergunta, kAtencao, kPerguntaAlteracao, BotaoSim | BotaoNao, BotaoNao) == BotaoSim)
        tipo = TipoArquivoLote::Alteracao;

    // Taken before the file is written: a cancelled save leaves it consumed.
    r.lote = tomarNumeroLote(dm.conexao());
    // Refreshed so that the PATH_XML_SAVE read below is the stored one.
    if (dm.cdsConfiguracao->isOpen())
        dm.cdsConfiguracao->refresh();
    try {
        // If building fails, the function returns with r.lote already set and r.documento empty.
        r.documento = montarLoteRe(*retrato, tipo, r.lote, enderecos);
    } catch (const std::exception &e) {
        prompts.mensagem(Icone::Erro, kAtencao,
                         QStringLiteral("Não foi possível montar o arquivo XML: %1").arg(QString::fromLocal8Bit(e.what())));
        return r;
    }

    const QString pasta = configuracao(dm, QStringLiteral("PATH_XML_SAVE"));
    // The proposed name is "XML", then today's date as ddMMyyyy from the module's clock, then
    // ".xml".
    const QString proposto = QStringLiteral("XML") + dm.relogio().today().toString(QStringLiteral("ddMMyyyy"))
                             + QStringLiteral(".xml");
    const QString escolhido = prompts.salvarArquivo(QStringLiteral("Salvar arquivo XML"), QDir(pasta).filePath(proposto),
                                                    QStringLiteral("Arquivo XML (*.xml)"));
    // A cancelled save returns with the lot number and document filled but arquivo empty.
    if (escolhido.isEmpty())
        return r;
    const QString arquivo = nomeArquivoLote(escolhido);
    // The value is engaged only on failure. In that case r.arquivo stays empty, and the cover does
    // not receive the lot number.
    if (const auto falha = io::gravarArquivo(arquivo, r.documento)) {
        prompts.mensagem(Icone::Erro, kAtencao,
                         QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                             .arg(QDir::toNativeSeparators(arquivo), falha->motivo));
        return r;
    }
    r.arquivo = arquivo;

    // The view may have been reopened by the write-back: find the cover again.
    if (!capa.currentRow() || capa.value(QStringLiteral("COD_CAPA")).toInt() != codCapa)
        capa.locate(QStringLiteral("COD_CAPA"), codCapa);
    // This is the text that lerXmlRe later compares with the answer file's id.
    capa.edit();
    capa.setValue(QStringLiteral("NUM_LOTE_INTERNO"), QString::number(r.lote));
    capa.post();

    // The folder offered is the absolute folder of the file just written.
    if (prompts.mensagem(Icone::Pergunta, kAtencao, QStringLiteral("XML gerada com sucesso na pasta.\rDeseja abrir a pasta?"),
                         BotaoSim | BotaoNao, BotaoNao)
            == BotaoSim
        && acoes.abrirPasta)
        acoes.abrirPasta(QFileInfo(arquivo).absolutePath());
    if (prompts.mensagem(Icone::Pergunta, kAtencao, QStringLiteral("Deseja abrir o site do NOVOEX?"), BotaoSim | BotaoNao,
                         BotaoNao)
            == BotaoSim
        && acoes.abrirEndereco)
        acoes.abrirEndereco(enderecos.logonNovoex);
    return r;
}

LeituraXmlRe lerXmlRe(TDM &dm, Prompts &prompts)
{
    LeituraXmlRe r;
    // Unlike the generation, only the cover view is checked here, because nothing is written back
    // before reading.
    CachedView &capa = *visoesRe(dm).cdsProcesso_Capa;
    if (!capa.isOpen() || !capa.currentRow())
        return r;
    const QString pasta = configuracao(dm, QStringLiteral("PATH_XML_LER"));
    // The proposed file is "Lote-" followed by the cover's NUM_LOTE, in the PATH_XML_LER folder.
    // The filter also accepts files without an extension.
    const QString arquivo = prompts.abrirArquivo(
        QStringLiteral("Abrir arquivo XML"), QDir(pasta).filePath(QStringLiteral("Lote-") + capa.text(QStringLiteral("NUM_LOTE"))),
        QStringLiteral("*.XML (DANFE) (*.XML *.xml);;*.* (Lote sem extensão) (*)"));
    // A cancelled dialog or a path that no longer exists returns with lido false.
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo))
        return r;
    // Read where it is: a file is never renamed over another.
    const LeituraResposta lida = lerArquivoRespostaLote(arquivo);
    // On a read error the error text is shown and lido stays false.
    if (!lida.resposta) {
        prompts.mensagem(Icone::Erro, kAtencao, lida.erro);
        return r;
    }
    const RespostaLote &resp = *lida.resposta;
    r.lido = true;
    // The file id is compared with the trimmed NUM_LOTE_INTERNO. When they differ and the user
    // declines, lido is still true but the viewer gets only the kNaoPertence line.
    if (resp.idArquivo != capa.text(QStringLiteral("NUM_LOTE_INTERNO")).trimmed()
        && prompts.mensagem(Icone::Pergunta, kAtencao,
                            QStringLiteral("O arquivo não pertence ao lote gerado. Deseja continuar mesmo assim?"),
                            BotaoSim | BotaoNao, BotaoNao)
               != BotaoSim) {
        r.visualizador = {kNaoPertence};
        return r;
    }
    r.visualizador = resp.linhas();
    // When the RE is not registered, the viewer shows the answer's lines and the cover is not
    // touched.
    if (!resp.registrada()) {
        prompts.mensagem(Icone::Erro, kAtencao, kReNaoRegistrada);
        return r;
    }
    const QString re = resp.ultimoReFormatado();
    const QString data = resp.dataRegistro.toString(QStringLiteral("dd/MM/yyyy"));
    // The question shows the process's REFERENCIA, the formatted RE and the registration date as
    // dd/MM/yyyy.
    const QString pergunta = QStringLiteral("Deseja importar as informações do LOTE ao PROCESSO (")
                             + dm.cdsProcesso->text(QStringLiteral("REFERENCIA")) + QStringLiteral(") ?\nRE: ") + re
                             + QStringLiteral("\nData: ") + data;
    if (prompts.mensagem(Icone::Pergunta, kAtencao, pergunta, BotaoSim | BotaoNao, BotaoNao) != BotaoSim)
        return r;
    // These are the four columns copied from the answer. importado is set only after the post.
    capa.edit();
    capa.setValue(QStringLiteral("NUM_RE"), re);
    capa.setValue(QStringLiteral("NUM_LOTE"), resp.numeroLote);
    capa.setValue(QStringLiteral("NUM_LOTE_INTERNO"), resp.idArquivo);
    capa.setValue(QStringLiteral("DATA_REGISTRO"), resp.dataRegistro);
    capa.post();
    r.importado = true;
    return r;
}

} // namespace vestra::re
