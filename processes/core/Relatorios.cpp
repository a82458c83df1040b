/*
 * Builds and shows the process reports. Definitions are copied from the program's resources into
 * the program folder's relatorios/ when missing, and are always loaded from that folder. They are
 * filled with the data module's views under the names in kFontes plus the office logo, then handed
 * to ServicosRelatorio::mostrar. The print commands first position the process view through
 * abrirProcesso and a reference filter, then check that the rows the report needs are there,
 * telling the user through the prompts when they are not. Each command returns false when nothing
 * was shown.
 */
#include "processes/core/Relatorios.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/io/Arquivo.h"
#include "platform/prompts/Prompts.h"
#include "processes/core/Processos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace vestra {

using db::CachedView;

namespace {

const QString kAtencao = QStringLiteral("Atenção");
const QString kNaoEncontrado = QStringLiteral("Processo não encontrado");
// Relative to the program folder; joined with a definition's file name both when installing and
// when loading.
const QString kPastaRelatorios = QStringLiteral("relatorios/");
// Qt resource prefix holding the shipped copy of each definition.
const QString kRecursos = QStringLiteral(":/relatorios/");

// The names the definitions read and the views behind them.
const char *const kFontes[][2] = {
    {"rvdsProcesso", "cdsProcesso"},
    {"rvdsProcesso_Capa", "cdsProcesso_Capa"},
    {"rvdsProcesso_Capa_Adicao", "cdsProcesso_Capa_Adicao"},
    {"rvdsProcesso_Capa_Item", "cdsProcesso_Capa_Item"},
    {"rvdsProcesso_Capa_Adicao_DB", "cdsProcesso_Capa_Adicao_DB"},
    {"rvdsProcesso_Capa_Drawback", "cdsProcesso_Capa_Drawback"},
    {"rvdsProcesso_Capa_Drawback_Nota", "cdsProcesso_Capa_Drawback_Nota"},
    {"rvdsProcesso_Fabricante", "cdsProcesso_Fabricante"},
    {"rvdsProcesso_CCPTC", "cdsProcesso_CCPTC"},
    {"rvdsProcesso_DDE", "cdsProcesso_DDE"},
    {"rvdsProcesso_DDE_Estab_NF", "cdsProcesso_DDE_Estab_NF"},
    {"rvdsProcesso_DDE_Volume", "cdsProcesso_DDE_Volume"},
    {"rvdsProcesso_DDE_RE", "cdsProcesso_DDE_RE"},
    {"rvdsProcesso_DDE_Outros_Docs", "cdsProcesso_DDE_Outros_Docs"},
    {"rvdsProcesso_DDE_Info_Compl", "cdsProcesso_DDE_Info_Compl"},
    {"rvdsProcesso_DDE_Info_Compl_Proc", "cdsProcesso_DDE_Info_Compl_Proc"},
    {"rvdscProcesso_DUE", "cdsProcesso_DUE"},
    {"rvdscProcesso_DUE_Capa_Item", "cdsProcesso_DUE_Capa_Item"},
    {"rvdscProcesso_DUE_Item", "cdsProcesso_DUE_Item"},
    {"rvdscProcesso_DUE_Item_Atributo", "cdsProcesso_DUE_Item_Atributo"},
    {"rvdscProcesso_DUE_Item_NF_Ref", "cdsProcesso_DUE_Item_NF_Ref"},
    {"rvdscProcesso_DUE_Item_NF_Compl", "cdsProcesso_DUE_Item_NF_Compl"},
    {"rvdscProcesso_DUE_Item_Drawback", "cdsProcesso_DUE_Item_Drawback"},
    {"rvdscProcesso_DUE_Item_LPCO", "cdsProcesso_DUE_Item_LPCO"},
    {"rvdscProcesso_DUE_Item_Doc_Imp", "cdsProcesso_DUE_Item_Doc_Imp"},
    {"rvdscProcesso_DUE_Item_Doc_Exp", "cdsProcesso_DUE_Item_Doc_Exp"},
    {"rvdscProcesso_DUE_Item_Exp_Temp", "cdsProcesso_DUE_Item_Exp_Temp"},
    {"rvdscProcesso_DUE_Acompanhamento", "cdsProcesso_DUE_Acompanhamento"},
    {"rvdscProcesso_DUE_Evento", "cdsProcesso_DUE_Evento"},
    {"rvdsProcessoFollowUp", "cdsProcesso_FollowUp"},
    {"rvdsProcessoNumerario", "cdsProcesso_Numerario"},
    {"rvdsProcessoNumerarioDespesa", "cdsProcesso_Numerario_Despesa"},
    {"rvdsClientes", "cdsClientes"},
    {"rvdsFabricante", "cdsFabricante"},
    {"rvdscImportador", "cdsImportador"},
    {"rvdscExportador", "cdsExportador"},
    {"rvdsVia", "cdsViaTransporte"},
    {"rvdsRF", "cdsRF"},
    {"rvdsUnidadeNCM", "cdsUnidadeNCM"},
    {"rvdsMoeda", "cdsMoeda"},
    {"rvdsEspecie", "cdsEspecie"},
    {"rvdscPais", "cdsPais"},
    {"rvdscRecinto", "cdsRecinto"},
    {"rvdscForma_Exportacao", "cdsFormaExportacao"},
    {"rvdscSituacaoEspecial", "cdsSituacaoEspeciais"},
    {"rvdscViaEspecialTransporte", "cdsViaEspecialTransporte"},
    {"rvdscPrioridadeCarga", "cdsPrioridadeCarga"},
    {"rvdscMotivoDispensaNF", "cdsMotivoDispensaNF"},
    {"rvdscTipoDocumentoFiscal", "cdsTipoDocumentoFiscal"},
};

// What a check report needs: the child view whose emptiness means there is nothing to print, the
// definition, the no-rows text, and the icon of the process-not-found message.
struct DadosConferencia {
    QString filho;      // the child view that must hold a row
    QString definicao;
    QString semDados;   // told when it holds none
    Icone iconeNaoEncontrado;
};

// RE and DE have their own cases; DUE, and any value outside the enum, falls to the return after
// the switch. Only the DE's process-not-found message uses the error icon, while the no-rows
// message is always a warning.
DadosConferencia dadosDe(Conferencia tipo)
{
    switch (tipo) {
    case Conferencia::RE:
        return {QStringLiteral("cdsProcesso_Capa"), kDefinicaoConferenciaRE,
                QStringLiteral("Processo não tem informações da RE."), Icone::Aviso};
    case Conferencia::DE:
        return {QStringLiteral("cdsProcesso_DDE"), kDefinicaoConferenciaDE,
                QStringLiteral("Processo não tem informações da DE."), Icone::Erro};
    case Conferencia::DUE:
        break;
    }
    return {QStringLiteral("cdsProcesso_DUE"), kDefinicaoConferenciaDUE,
            QStringLiteral("Processo não tem informações da DUE."), Icone::Aviso};
}

// The process view opened on `referencia` (and, with `cliente`, on every
// process of that client too). False when the user kept pending changes.
bool abrirProcesso(CachedView &p, const QString &referencia, const QVariant &cliente = {})
{
    // A view that cannot close keeps its rows, and the function stops before any parameter
    // changes.
    if (p.isOpen() && !p.close())
        return false;
    // A filter left by an earlier report is cleared so the reopened view is not narrowed before
    // the caller sets its own filter.
    p.clearFilter();
    p.clearParams();
    p.setParam(QStringLiteral("NUM_REFERENCIA"), referencia);
    // The client parameter is set only for a real value, so a process without a client reopens on
    // the reference alone.
    if (cliente.isValid() && !cliente.isNull())
        p.setParam(QStringLiteral("NUMCLIENTE"), cliente);
    return p.open();
}

// Builds the document with the data module's clock and passes it to the session's display step.
// Definition errors from montarRelatorio reach the caller.
void mostrar(TDM &dm, const ServicosRelatorio &s, const QString &arquivo, const QList<report::FonteDados> &fontes)
{
    const report::Documento doc = montarRelatorio(s.pastaPrograma, arquivo, fontes, dm.relogio());
    s.mostrar(doc);
}

} // namespace

QStringList definicoesDoPrograma()
{
    return {kDefinicaoCapa, kDefinicaoConferenciaRE, kDefinicaoConferenciaDE, kDefinicaoConferenciaDUE,
            kDefinicaoNumerario};
}

QStringList instalarDefinicoes(const QString &pastaPrograma)
{
    QStringList copiados;
    const QString pasta = QDir(pastaPrograma).filePath(kPastaRelatorios);
    for (const QString &nome : definicoesDoPrograma()) {
        const QString destino = pasta + nome;
        // A file already present, even an edited one, is never overwritten.
        if (QFileInfo::exists(destino))
            continue;
        QFile origem(kRecursos + nome);
        // A definition missing from the resources throws std::logic_error. The ones already copied
        // in this call stay where they are.
        if (!origem.open(QIODevice::ReadOnly))
            throw std::logic_error(("definição de relatório ausente do programa: " + nome).toStdString());
        io::gravarArquivoOuFalhar(destino, origem.readAll(), {.criarPasta = true});
        copiados << nome;
    }
    return copiados;
}

QList<report::FonteDados> fontesDados(TDM &dm)
{
    QList<report::FonteDados> fontes;
    // One source per kFontes pair, in table order. A view the data module lacks gives a source
    // with a null view rather than leaving the name out.
    for (const auto &f : kFontes)
        fontes.append({QString::fromLatin1(f[0]), dm.visao(QString::fromLatin1(f[1]))});
    return fontes;
}

QImage logoEscritorio(const QString &pastaPrograma)
{
    const QDir pasta(pastaPrograma);
    // The first path that loads as an image wins. A file that exists but cannot be read as an
    // image is skipped like a missing one.
    for (const QString &nome : {QStringLiteral("logo.bmp"), QStringLiteral("imagens/logo.bmp")}) {
        const QImage imagem(pasta.filePath(nome));
        if (!imagem.isNull())
            return imagem;
    }
    return {};
}

report::Documento montarRelatorio(const QString &pastaPrograma, const QString &arquivo,
                                  const QList<report::FonteDados> &fontes, const Clock &relogio)
{
    const report::Definicao definicao =
        report::Definicao::carregar(QDir(pastaPrograma).filePath(kPastaRelatorios + arquivo));
    report::Parametros parametros;
    parametros.insert(QStringLiteral("pLogo"), logoEscritorio(pastaPrograma));
    return report::preencher(definicao, fontes, parametros, relogio);
}

bool imprimirCapa(TDM &dm, const ServicosRelatorio &s)
{
    // The same search request is reused for every pick, and an empty answer means the search was
    // closed.
    const PedidoPesquisa pedido = pesquisaProcesso();
    const QString primeira = s.pesquisar(pedido).trimmed();
    if (primeira.isEmpty())
        return false;
    CachedView &p = *dm.cdsProcesso;
    if (!abrirProcesso(p, primeira))
        return false;
    // The first process's client brings all of its processes into the view.
    p.setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), primeira));
    // An empty view leaves cliente invalid, so the second open falls back to the reference alone
    // and the later empty check reports the process as not found.
    const QVariant cliente = p.isEmpty() ? QVariant() : p.value(QStringLiteral("CLIENTE"));
    if (!abrirProcesso(p, primeira, cliente))
        return false;

    QStringList escolhidas{primeira};
    db::Filter filtro = db::Filter::equals(QStringLiteral("REFERENCIA"), primeira);
    for (;;) {
        const QString outra = s.pesquisar(pedido).trimmed();
        if (outra.isEmpty())
            break;
        // Picks are compared ignoring case, so choosing "a1" after "A1" is dropped without a
        // message.
        if (escolhidas.contains(outra, Qt::CaseInsensitive))
            continue;
        escolhidas << outra;
        // Each new pick widens the filter with an OR, so the view shows exactly those chosen
        // processes that the reopened view holds.
        filtro = filtro.orElse(db::Filter::equals(QStringLiteral("REFERENCIA"), outra));
    }
    p.setFilter(filtro);
    // Empty here means none of the chosen references is among the rows the reopened view holds.
    if (p.isEmpty()) {
        s.prompts.mensagem(Icone::Aviso, kAtencao, kNaoEncontrado);
        return false;
    }
    QSet<QString> presentes;
    // References are trimmed and upper-cased so they can be compared ignoring case below.
    for (int i = 0; i < p.recordCount(); ++i)
        presentes.insert(p.value(i, p.fieldIndex(QStringLiteral("REFERENCIA"))).toString().trimmed().toUpper());
    // The report starts from the first filtered row, and one document covers all of them.
    p.first();
    mostrar(dm, s, kDefinicaoCapa, fontesDados(dm));

    QStringList deOutroCliente;
    // A pick absent from the view is named as belonging to another client. For example, with "A1"
    // first and "B2" absent, the cover prints for A1 and the message naming B2 comes after it.
    for (const QString &r : std::as_const(escolhidas))
        if (!presentes.contains(r.toUpper()))
            deOutroCliente << r;
    if (!deOutroCliente.isEmpty())
        s.prompts.mensagem(Icone::Aviso, kAtencao,
                           QStringLiteral("Capa não impressa: %1 de outro cliente que não o do processo %2:\n%3")
                               .arg(deOutroCliente.size() == 1 ? QStringLiteral("o processo abaixo é")
                                                               : QStringLiteral("os processos abaixo são"),
                                    primeira, deOutroCliente.join(QLatin1Char('\n'))));
    return true;
}

bool imprimirConferencia(TDM &dm, const ServicosRelatorio &s, Conferencia tipo)
{
    // "cod_processo desc" lists the highest process code first.
    const QString referencia = s.pesquisar(pesquisaProcesso(QStringLiteral("cod_processo desc"))).trimmed();
    if (referencia.isEmpty())
        return false;
    return imprimirConferencia(dm, s, tipo, referencia);
}

bool imprimirConferencia(TDM &dm, const ServicosRelatorio &s, Conferencia tipo, const QString &referencia)
{
    const DadosConferencia dados = dadosDe(tipo);
    CachedView &p = *dm.cdsProcesso;
    if (!abrirProcesso(p, referencia))
        return false;
    // The filter narrows the view to the chosen reference before the emptiness check.
    p.setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), referencia));
    if (p.isEmpty()) {
        s.prompts.mensagem(dados.iconeNaoEncontrado, kAtencao, kNaoEncontrado);
        return false;
    }
    // The child view is checked as it stands after the process reopened. A missing, closed or
    // empty child means there is nothing of that kind to print.
    CachedView *filho = dm.visao(dados.filho);
    if (!filho || !filho->isOpen() || filho->isEmpty()) {
        s.prompts.mensagem(Icone::Aviso, kAtencao, dados.semDados);
        return false;
    }
    mostrar(dm, s, dados.definicao, fontesDados(dm));
    return true;
}

bool imprimirNumerario(TDM &dm, const ServicosRelatorio &s, CachedView &numerario, CachedView &despesas)
{
    // A closed view counts as no cash advance.
    if (!numerario.isOpen() || numerario.isEmpty())
        return false;
    QList<report::FonteDados> fontes = fontesDados(dm);
    // Only the two cash-advance sources are pointed at the caller's views, which may be other than
    // the data module's; every other source stays as fontesDados gave it.
    for (report::FonteDados &f : fontes) {
        if (f.nome == QLatin1String("rvdsProcessoNumerario"))
            f.visao = &numerario;
        else if (f.nome == QLatin1String("rvdsProcessoNumerarioDespesa"))
            f.visao = &despesas;
    }
    mostrar(dm, s, kDefinicaoNumerario, fontes);
    return true;
}

} // namespace vestra
