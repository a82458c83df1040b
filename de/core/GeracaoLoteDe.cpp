/*
 * Produces the DE lot XML for the current DE row and reads the resulting file back into that row.
 * gerarXmlDe first posts what is typed in the DE tree and applies the process view's changes. It
 * then reads a snapshot from the database, validates it, takes a lot number, builds the document,
 * writes it where the user chooses and stores the number in NUM_LOTE_INTERNO. lerXmlDe accepts a
 * result file only when its identifier equals that stored NUM_LOTE_INTERNO. After confirmation it
 * copies the lot, the DE number and the date into the DE row, so a row needs a generated lot
 * before its result can be read.
 */
#include "de/core/GeracaoLoteDe.h"

#include "app/core/Ambiente.h"
#include "app/core/TDM.h"
#include "de/core/VisoesDe.h"
#include "platform/io/Arquivo.h"
#include "platform/prompts/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace vestra::de {

namespace {

using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

const QString kAtencao = u"Atenção"_s;

// What is typed in the DE tree reaches the database before the snapshot is
// read from it.
void gravarArvore(TDM &dm)
{
    VisoesDe &de = visoesDe(dm);
    // The detail views are posted before the DE row itself. Views that are null, or not in edit or
    // insert, are skipped.
    for (CachedView *v : {de.cdsProcesso_DDE_Estab_NF, de.cdsProcesso_DDE_Volume, de.cdsProcesso_DDE_RE,
                          de.cdsProcesso_DDE_Outros_Docs, de.cdsProcesso_DDE_Info_Compl_Proc,
                          de.cdsProcesso_DDE_Info_Compl, de.cdsProcesso_DDE})
        if (v && (v->state() == State::Editing || v->state() == State::Inserting))
            v->post();
    // The process view's pending changes are applied last, so the snapshot read next sees
    // everything typed.
    if (dm.cdsProcesso->hasPendingChanges())
        dm.cdsProcesso->applyUpdates(true);
}

QString configuracao(TDM &dm, const QString &coluna)
{
    CachedView &c = *dm.cdsConfiguracao;
    // The configuration view is opened on demand. When it has no row, the text is empty and QDir
    // proposes the bare file name.
    if (!c.isOpen())
        c.open();
    return c.isEmpty() ? QString() : c.text(coluna);
}

// The DE row `codDde` current again (a write-back may have read the view anew).
void posicionar(CachedView &dde, int codDde)
{
    // The view is re-located only when there is no current row or the current row is a different
    // DE.
    if (!dde.currentRow() || dde.value(u"COD_DDE"_s).toInt() != codDde)
        dde.locate(u"COD_DDE"_s, codDde);
}

} // namespace

QString enderecoLoginDeWeb()
{
    const QSettings ini(caminhoVestraIni(), QSettings::IniFormat);
    QString host = ini.value(u"DE/HOST_EXPORTACAO"_s).toString().trimmed();
    if (!host.startsWith(QLatin1String("https://")))
        return {};
    if (host.endsWith(u'/'))
        host.chop(1);
    return host + u"/exportacao/login.jsf"_s;
}

QString nomeArquivoLoteDe(const QString &escolhido)
{
    // The match is case-sensitive, so "lote.XML" becomes "lote.XML.xml".
    return escolhido.endsWith(QLatin1String(".xml"), Qt::CaseSensitive) ? escolhido : escolhido + u".xml"_s;
}

GeracaoLoteDe gerarXmlDe(TDM &dm, Prompts &prompts, const AcoesLoteDe &acoes, const QString &enderecoLogin)
{
    GeracaoLoteDe r;
    CachedView &dde = *visoesDe(dm).cdsProcesso_DDE;
    // With nothing loaded, an empty result returns without any prompt.
    if (!dm.cdsProcesso->isOpen() || !dde.isOpen() || !dde.currentRow())
        return r;
    gravarArvore(dm);
    const int codProcesso = dde.value(u"COD_PROCESSO"_s).toInt();
    const int codDde = dde.value(u"COD_DDE"_s).toInt();
    std::optional<RetratoDe> retrato = lerRetratoDe(dm.conexao(), codProcesso, codDde);
    if (!retrato)
        return r; // removed by another workstation
    posicionar(dde, codDde);
    // The 1-based position of the DE row in the view; an index of -1 clamps to 0 and gives 1.
    retrato->sequencial = qMax(0, dde.currentIndex()) + 1;

    r.problemas = validarLoteDe(*retrato);
    // All problems are shown together, one per line, and no lot number is taken.
    if (!r.problemas.isEmpty()) {
        prompts.mensagem(Icone::Erro, kXmlNaoGerado, r.problemas.join(u'\n'));
        return r;
    }

    // Taken before the file is written: a cancelled save leaves it consumed.
    r.lote = tomarNumeroLote(dm.conexao());
    if (dm.cdsConfiguracao->isOpen())
        dm.cdsConfiguracao->refresh();
    r.documento = montarLoteDe(*retrato, r.lote);

    const QString pasta = configuracao(dm, u"PATH_XML_SAVE"_s);
    const QString escolhido =
        prompts.salvarArquivo(u"Salvar arquivo XML"_s, QDir(pasta).filePath(nomePropostoLoteDe(dm.relogio().today())),
                              u"Arquivo XML (*.xml)"_s);
    // A cancelled dialog returns with the document built and the lot number taken, but no file is
    // written.
    if (escolhido.isEmpty())
        return r;
    const QString arquivo = nomeArquivoLoteDe(escolhido);
    // On a failed write, r.arquivo stays empty and NUM_LOTE_INTERNO is left untouched.
    if (const auto falha = io::gravarArquivo(arquivo, r.documento)) {
        prompts.mensagem(Icone::Erro, kAtencao, falha->texto());
        return r;
    }
    r.arquivo = arquivo;

    // The lot is stored as text only after the file exists; this is the value lerXmlDe later
    // compares against.
    posicionar(dde, codDde);
    if (dde.state() != State::Editing && dde.state() != State::Inserting)
        dde.edit();
    dde.setValue(u"NUM_LOTE_INTERNO"_s, QString::number(r.lote));
    dde.post();

    // The folder opens only on "Sim" and only when the window supplied abrirPasta.
    if (prompts.mensagem(Icone::Aviso, kAtencao, u"XML gerada com sucesso na pasta.\nDeseja abrir a pasta?"_s,
                         BotaoSim | BotaoNao, BotaoNao)
            == BotaoSim
        && acoes.abrirPasta)
        acoes.abrirPasta(QFileInfo(arquivo).absolutePath());
    if (prompts.mensagem(Icone::Aviso, kAtencao, u"Deseja abrir o site DE-WEB?"_s, BotaoSim | BotaoNao, BotaoNao)
        == BotaoSim) {
        if (enderecoLogin.isEmpty())
            prompts.mensagem(Icone::Aviso, kAtencao,
                             u"O endereço do site DE-WEB não está configurado (VESTRA.INI, seção DE, chave "
                             "HOST_EXPORTACAO)."_s);
        else if (acoes.abrirEndereco)
            acoes.abrirEndereco(enderecoLogin);
    }
    return r;
}

LeituraXmlDe lerXmlDe(TDM &dm, Prompts &prompts, const std::function<void(const QStringList &)> &mostrar)
{
    LeituraXmlDe r;
    CachedView &dde = *visoesDe(dm).cdsProcesso_DDE;
    if (!dde.isOpen() || !dde.currentRow())
        return r;
    // The proposed name follows the RE cover's lot, which the DE part does
    // not read itself: the process's first cover, from the database.
    const QString loteRe =
        dm.conexao()
            .queryValue(u"select first 1 NUM_LOTE from PROCESSO_CAPA where COD_PROCESSO = ? order by COD_CAPA"_s,
                        {dde.value(u"COD_PROCESSO"_s)})
            .toString();
    const QString arquivo =
        prompts.abrirArquivo(u"Abrir arquivo XML"_s, QDir(configuracao(dm, u"PATH_XML_LER"_s)).filePath(u"Lote-"_s + loteRe),
                             u"*.XML (DANFE) (*.XML *.xml);;*.* (Lote sem extensão) (*)"_s);
    // A cancelled dialog, or a path that no longer exists, returns a result with lido false.
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo))
        return r;
    const LeituraResultadoDe lida = lerArquivoResultadoDe(arquivo);
    if (!lida.resultado) {
        prompts.mensagem(Icone::Erro, kAtencao, lida.erro);
        return r;
    }
    const ResultadoDe &res = *lida.resultado;
    const QString loteInterno = dde.text(u"NUM_LOTE_INTERNO"_s).trimmed();
    // The comparison is exact against the trimmed NUM_LOTE_INTERNO, so a file from another lot is
    // refused before anything is shown.
    if (res.identificadorArquivo != loteInterno) {
        prompts.mensagem(Icone::Erro, kAtencao,
                         u"Esse arquivo contém um lote ("_s + res.identificadorArquivo
                             + u") que não pertece ao Lote ("_s + loteInterno + u") gerado. Verifique!"_s);
        return r;
    }
    // Situation "P" is reported as not processed, and nothing is shown or imported.
    if (res.indicadorSituacaoLote == u"P") {
        prompts.mensagem(Icone::Aviso, kAtencao, kNaoProcessado);
        return r;
    }
    // The lines are shown even when the lot carries no DE number; the check below only stops the
    // import.
    r.lido = true;
    r.visualizador = res.linhas();
    if (mostrar)
        mostrar(r.visualizador);
    if (res.numeroDE.isEmpty()) {
        prompts.mensagem(Icone::Erro, kAtencao, kDeNaoRegistrada);
        return r;
    }
    const QString pergunta = u"Deseja importar as informações do LOTE ao PROCESSO ("_s
                             + dm.cdsProcesso->text(u"REFERENCIA"_s) + u") ?"_s;
    // "Não" is the default button, and declining leaves the DE row untouched.
    if (prompts.mensagem(Icone::Pergunta, kAtencao, pergunta, BotaoSim | BotaoNao, BotaoNao) != BotaoSim)
        return r;
    if (dde.state() != State::Editing && dde.state() != State::Inserting)
        dde.edit();
    // NUM_LOTE takes the result's own number, while NUM_LOTE_INTERNO keeps the number used when
    // the lot was generated.
    dde.setValue(u"NUM_LOTE"_s, res.numero);
    dde.setValue(u"NUMERO_DDE"_s, res.numeroDdeColuna());
    dde.setValue(u"DATA_DDE_REGISTRO"_s, res.data);
    dde.post();
    r.importado = true;
    return r;
}

} // namespace vestra::de
