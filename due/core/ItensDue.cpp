/*
 * Runs the item commands of a DU-E over the data module's item view: batch edits of the selected
 * or shown items, filling of sub-records ("Completo"), removals, renumbering, selections and
 * filters. A selection is a list of COD_DUE_ITEM codes, turned into row indices with linhaPorItem.
 * Each command asks all of its questions through Prompts first and returns false on any cancel
 * before touching a row. It then visits the items with paraCadaSelecionado or paraCadaItem. These
 * make each item current in turn inside one emLote transaction, so sub-record rows are added or
 * deleted while their item is the current row. Commands return true when something was written.
 */
#include "due/core/ItensDue.h"

#include "app/core/TDM.h"
#include "due/core/NFeTemp.h"
#include "due/core/Ncm.h"
#include "due/core/PercursoItens.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

#include <algorithm>

namespace vestra::due {

using db::CachedView;
using State = CachedView::State;
using namespace percurso;

namespace {

// The item key column: the codes in every selection and the value that reorganizarItens rewrites.
const QString kCodItem = QStringLiteral("COD_DUE_ITEM");
const QString kAtencao = QStringLiteral("Atenção");

CachedView &itens(ContextoItensDue &c) { return *visoesDue(c.dm).cdsProcesso_DUE_Item; }

// A progress window for long loops; none for a few items. Cancelling stops
// the loop after the item in hand, and what was done is kept.
std::unique_ptr<Progresso> progressoDe(ContextoItensDue &c, int itens)
{
    // The window appears only above 200 items: a selection of 200 gets none, one of 201 gets one.
    if (itens <= 200)
        return nullptr;
    return c.prompts.progresso(QStringLiteral("Atualizando itens..."), itens);
}

// Visits the selected items in order (each the current item in turn),
// within one transaction. Items no longer in the view are passed over.
void paraCadaSelecionado(ContextoItensDue &c, const SelecaoItens &selecao, const std::function<void(CachedView &)> &f)
{
    CachedView &item = itens(c);
    SemFiltro semFiltro(item);
    // Codes are mapped to row indices once, before the transaction opens.
    const QHash<int, int> linhas = linhaPorItem(item);
    const std::unique_ptr<Progresso> progresso = progressoDe(c, int(selecao.size()));
    emLote(item, [&] {
        for (int codigo : selecao) {
            // Cancellation is checked before each item, so the item in hand is always finished.
            // The progress advances even for codes with no row, so its count matches the size of
            // the selection.
            if (progresso && progresso->cancelado())
                break;
            const auto l = linhas.constFind(codigo);
            if (l != linhas.constEnd()) {
                item.setCurrentIndex(l.value());
                f(item);
            }
            if (progresso)
                progresso->avancar();
        }
    });
    // The window is closed after the transaction ends, whether the loop was cancelled or not.
    if (progresso)
        progresso->fechar();
}

// Visits every item the view shows, from the first, within one transaction.
void paraCadaItem(ContextoItensDue &c, const std::function<void(CachedView &)> &f)
{
    CachedView &item = itens(c);
    // The progress maximum is the row count at the start. The loop itself reads recordCount again
    // on every pass.
    const std::unique_ptr<Progresso> progresso = progressoDe(c, item.recordCount());
    emLote(item, [&] {
        for (int i = 0; i < item.recordCount(); ++i) {
            if (progresso && progresso->cancelado())
                break;
            item.setCurrentIndex(i);
            f(item);
            if (progresso)
                progresso->avancar();
        }
    });
    if (progresso)
        progresso->fechar();
    // Leaves the view on its first row after the visit. An empty view is not moved.
    if (!item.isEmpty())
        item.first();
}

// Sets the current item's columns, putting it into editing first; true when
// a value changed.
bool alterarItem(CachedView &item, const QList<QPair<QString, QVariant>> &valores)
{
    // Only a browsing row is put into editing. A row already being edited or inserted keeps its
    // state, and concluir then posts it.
    if (item.state() == State::Browsing)
        item.edit();
    for (const auto &[campo, valor] : valores)
        item.setValue(campo, valor);
    return concluir(item);
}

// A number asked in an input box: none when cancelled or left empty; a text
// that is no number is told and asked again.
std::optional<double> perguntarNumero(Prompts &prompts, const QString &titulo, const QString &rotulo,
                                      const QString &padrao = {})
{
    // Both a cancelled box (no result) and an empty answer (no valor) come back as nothing.
    const auto r = prompts.entradaNumero(titulo, rotulo, padrao);
    return r ? r->valor : std::nullopt;
}

// Appends one row to `v`, sets the columns in the given order and posts it at once.
void novaLinha(CachedView &v, const QList<QPair<QString, QVariant>> &valores)
{
    v.append();
    for (const auto &[campo, valor] : valores)
        v.setValue(campo, valor);
    v.post();
}

// The questions of a "Completo" command, in order: label and default.
using Perguntas = QList<QPair<QString, QString>>;

// Asks each question under `titulo`; none when one is cancelled.
std::optional<QStringList> perguntar(Prompts &prompts, const QString &titulo, const Perguntas &perguntas)
{
    // Answers keep the order of the questions. A cancel on any of them discards the earlier
    // answers too.
    QStringList respostas;
    for (const auto &[rotulo, padrao] : perguntas) {
        const std::optional<QString> r = prompts.entrada(titulo, rotulo, padrao);
        if (!r)
            return std::nullopt;
        respostas << *r;
    }
    return respostas;
}

// A quantity typed in a "Completo" question (read by the number box
// already): empty takes `vazio`.
QVariant quantidade(const NumeroDigitado &n, const QVariant &vazio)
{
    return n.valor ? QVariant(*n.valor) : vazio;
}

// Asks one set of answers per distinct NCM, then gives each selected item a single drawback row
// built from its NCM's answers.
bool completoDrawback(ContextoItensDue &c, const SelecaoItens &selecao)
{
    CachedView &item = itens(c);
    // The NCMs of the selected items, in the order they first come.
    QStringList ncms;
    {
        SemFiltro semFiltro(item);
        const QHash<int, int> linhas = linhaPorItem(item);
        const int f = item.fieldIndex(QStringLiteral("NFE_NCM"));
        for (int codigo : selecao)
            if (const auto l = linhas.constFind(codigo); l != linhas.constEnd()) {
                // NCMs are trimmed, so " 8471" and "8471" are asked once. Codes with no row in the
                // view are passed over.
                const QString ncm = item.value(l.value(), f).toString().trimmed();
                if (!ncms.contains(ncm))
                    ncms << ncm;
            }
    }
    // When no selected item is found, nothing is asked.
    if (ncms.isEmpty())
        return false;

    // The answers of each NCM, kept as the invoice import keeps the acts it
    // reads: a value left empty takes the item's LE value, "0" none.
    TabelaNFeDrawbackTemp respostas;
    const QString titulo = QStringLiteral("Drawback");
    for (const QString &ncm : std::as_const(ncms)) {
        const auto r = perguntar(c.prompts, titulo,
                                 {{QStringLiteral("Tipo do Ato: "), QStringLiteral("AC")},
                                  {QStringLiteral("CNPJ: "), {}},
                                  {QStringLiteral("Ato concessorio: "), {}},
                                  {QStringLiteral("Item do Ato: "), QStringLiteral("001")}});
        if (!r)
            return false;
        NFeDrawbackTemp d;
        d.ncm = ncm;
        d.tipo = r->at(0);
        d.cnpj = r->at(1);
        d.atoConcessorio = r->at(2);
        d.itemAtoConcessorio = r->at(3);
        // Values follow the one decimal rule; a cancel ends the command.
        const auto comCob = c.prompts.entradaNumero(titulo, QStringLiteral("Valor c/ cobertura: "));
        if (!comCob)
            return false;
        d.valorComCob = comCob->valor;
        d.valorSemCob = 0.0;
        // "Valor s/ cobertura" is asked only when "c/ cobertura" was given a value. Left empty,
        // valorComCob is nothing and valorSemCob stays 0.0, which writes the item's VALOR_LE and a
        // null column. With 500 typed and the second box left empty, the row gets 500 and the
        // item's VALOR_LE.
        if (comCob->valor) {
            const auto semCob = c.prompts.entradaNumero(titulo, QStringLiteral("Valor s/ cobertura: "));
            if (!semCob)
                return false;
            d.valorSemCob = semCob->valor;
        }
        const std::optional<QString> enq = c.prompts.entrada(titulo, QStringLiteral("Enquadramento: "), QStringLiteral("81101"));
        if (!enq)
            return false;
        d.enquadramento = *enq;
        respostas << d;
    }

    // Read once. Used for every item whose answer left the CNPJ blank.
    const QString cnpjDeclarante = visoesDue(c.dm).cdsProcesso_DUE->text(QStringLiteral("DECLARANTE_CNPJ"));
    CachedView &drawback = *visoesDue(c.dm).cdsProcesso_DUE_Item_Drawback;
    bool mudou = false;
    paraCadaSelecionado(c, selecao, [&](CachedView &it) {
        const QString ncm = it.text(QStringLiteral("NFE_NCM")).trimmed();
        const auto d = std::find_if(respostas.cbegin(), respostas.cend(), [&](const NFeDrawbackTemp &x) { return x.ncm == ncm; });
        auto valorDoItem = [&](const std::optional<double> &v) -> QVariant {
            if (!v)
                return it.value(QStringLiteral("VALOR_LE"));
            return *v == 0.0 ? QVariant() : QVariant(*v);
        };
        // The item's existing drawback rows are deleted first, so the command replaces them rather
        // than adding to them.
        apagarTodas(drawback);
        // The NCM column is written null when ncmOitoDigitos gives nothing or an empty text.
        const std::optional<QString> ncmTexto = due::ncmOitoDigitos(ncm);
        novaLinha(drawback, {{QStringLiteral("TIPO"), d->tipo},
                             {QStringLiteral("CNPJ"), d->cnpj.trimmed().isEmpty() ? cnpjDeclarante : d->cnpj},
                             {QStringLiteral("NCM"), ncmTexto && !ncmTexto->isEmpty() ? QVariant(*ncmTexto) : QVariant()},
                             {QStringLiteral("ATO_CONCESSORIO"), d->atoConcessorio},
                             {QStringLiteral("ITEM_ATO_CONCESSORIO"), d->itemAtoConcessorio},
                             {QStringLiteral("QUANTIDADE"), it.value(QStringLiteral("QUANTIDADE_ME"))},
                             {QStringLiteral("VALOR_RE_COM_COBERTURA"), valorDoItem(d->valorComCob)},
                             {QStringLiteral("VALOR_RE_SEM_COBERTURA"), valorDoItem(d->valorSemCob)}});
        // A blank enquadramento leaves ENQUADRAMENTO_1 as it was.
        if (!d->enquadramento.trimmed().isEmpty())
            alterarItem(it, {{QStringLiteral("ENQUADRAMENTO_1"), d->enquadramento}});
        // Every visited item counts as changed, because its drawback row was rewritten.
        mudou = true;
    });
    return mudou;
}

// "Doc. Exportação" and "Doc. Importação".
bool completoDocumento(ContextoItensDue &c, const SelecaoItens &selecao, bool exportacao)
{
    const QString titulo = exportacao ? QStringLiteral("Doc. Exportação") : QStringLiteral("Doc. Importação");
    // The questions come in this order: Tipo, Número, Qtde, Item, Comprot, then Apagar.
    const auto r1 = perguntar(c.prompts, titulo,
                              {{QStringLiteral("Tipo: "), exportacao ? QStringLiteral("RE") : QStringLiteral("DI")},
                               {QStringLiteral("Número: "), {}}});
    if (!r1)
        return false;
    const auto qtde = c.prompts.entradaNumero(titulo, QStringLiteral("Qtde: "));
    if (!qtde)
        return false;
    const auto r2 = perguntar(c.prompts, titulo,
                              {{QStringLiteral("Item: "), {}},
                               {QStringLiteral("Comprot: "), {}},
                               {exportacao ? QStringLiteral("Apagar: ") : QStringLiteral("Apaga: "), QStringLiteral("Sim")}});
    if (!r2)
        return false;
    // Answers in question order, so index 5 is the delete answer. Qtde keeps its typed text here,
    // but the QUANTIDADE column takes the parsed value through quantidade().
    const QStringList respostas = {r1->at(0), r1->at(1), qtde->texto, r2->at(0), r2->at(1), r2->at(2)};
    const QStringList *r = &respostas;
    // Only the exact answer "Sim" deletes; "sim" or "S" keeps the existing documents.
    const bool apagar = r->at(5) == QStringLiteral("Sim");
    CachedView &docs = exportacao ? *visoesDue(c.dm).cdsProcesso_DUE_Item_Doc_Exp : *visoesDue(c.dm).cdsProcesso_DUE_Item_Doc_Imp;
    bool mudou = false;
    paraCadaSelecionado(c, selecao, [&](CachedView &it) {
        // With deletion, each item's documents are cleared before its new row is added. Each item
        // ends up with exactly one document.
        if (apagar)
            apagarTodas(docs);
        novaLinha(docs, {{QStringLiteral("TIPO"), r->at(0)},
                         {QStringLiteral("NUMERO"), r->at(1)},
                         {QStringLiteral("QUANTIDADE"), quantidade(*qtde, it.value(QStringLiteral("QUANTIDADE_ME")))},
                         {QStringLiteral("ITEM"), r->at(3)},
                         {QStringLiteral("COMPROT"), r->at(4)}});
        mudou = true;
    });
    return mudou;
}

} // namespace

// Rows are sorted and duplicates dropped, and indices outside the view are ignored. With rows {2,
// 0, 2, 5} on a view of 3 records, the codes of rows 0 and 2 are returned, in that order.
SelecaoItens itensDasLinhas(const CachedView &item, QList<int> linhas)
{
    std::sort(linhas.begin(), linhas.end());
    linhas.erase(std::unique(linhas.begin(), linhas.end()), linhas.end());
    SelecaoItens r;
    const int f = item.fieldIndex(kCodItem);
    for (int l : std::as_const(linhas))
        if (l >= 0 && l < item.recordCount())
            r << item.value(l, f).toInt();
    return r;
}

// Codes with no row in the view are dropped. The rows come back sorted, not in selection order.
QList<int> linhasDosItens(const CachedView &item, const SelecaoItens &itensSelecionados)
{
    const QHash<int, int> linhas = linhaPorItem(item);
    QList<int> r;
    for (int codigo : itensSelecionados)
        if (const auto l = linhas.constFind(codigo); l != linhas.constEnd())
            r << l.value();
    std::sort(r.begin(), r.end());
    return r;
}

bool incluirTextoComplementar(ContextoItensDue &c, const SelecaoItens &selecao)
{
    // The first answer chooses whether the text is put before the existing description or after
    // it. "Sim" is the default.
    const bool inicio = c.prompts.mensagem(Icone::Pergunta, kAtencao, QStringLiteral("Deseja incluir o texto no incio?"),
                                           BotaoSim | BotaoNao, BotaoSim)
                        == BotaoSim;
    QString texto;
    if (c.prompts.perguntar(QStringLiteral("Deseja ler do cadastro de texto?"), kAtencao, false)) {
        // Reading from the register needs a search function. Without one the command stops.
        if (!c.pesquisar)
            return false;
        const QString codigo = c.pesquisar({QStringLiteral("tb_texto"),
                                            QStringLiteral("referencia, descricao_resumida, cod_texto"), 2,
                                            QStringLiteral("cod_texto")});
        // An empty code means the search was closed.
        if (codigo.isEmpty())
            return false;
        texto = c.dm.conexao()
                    .queryValue(QStringLiteral("select DESCRICAO from TB_TEXTO where COD_TEXTO = ?"), {codigo.toInt()})
                    .toString();
    } else {
        const std::optional<QString> r = c.prompts.entrada(QStringLiteral("Texto padrão"), QStringLiteral("Informe o texto: "));
        if (!r)
            return false;
        texto = *r;
    }
    bool mudou = false;
    paraCadaSelecionado(c, selecao, [&](CachedView &it) {
        const QString antes = it.text(QStringLiteral("DESCRICAO_COMPLEMENTAR"));
        // The parts are always joined by one space, even when the old description is empty.
        const QString novo = inicio ? texto + QLatin1Char(' ') + antes : antes + QLatin1Char(' ') + texto;
        mudou |= alterarItem(it, {{QStringLiteral("DESCRICAO_COMPLEMENTAR"), novo}});
    });
    return mudou;
}

bool removerChaveNFe(ContextoItensDue &c)
{
    bool mudou = false;
    // Works on every item the view shows, not on a selection.
    paraCadaItem(c, [&](CachedView &it) { mudou |= alterarItem(it, {{QStringLiteral("CHAVE_NFE"), QVariant()}}); });
    return mudou;
}

bool removerAtributos(ContextoItensDue &c)
{
    int apagadas = 0;
    // Counts the attribute rows deleted across all items. True only if at least one row went.
    paraCadaItem(c, [&](CachedView &) { apagadas += apagarTodas(*visoesDue(c.dm).cdsProcesso_DUE_Item_Atributo); });
    return apagadas > 0;
}

bool removerTodosItens(ContextoItensDue &c)
{
    CachedView &item = itens(c);
    if (item.isEmpty())
        return false;
    // The confirmation defaults to "Não".
    if (!c.prompts.perguntar(QStringLiteral("Deseja remover todos os itens?"), kAtencao, false))
        return false;
    emLote(item, [&] { apagarTodas(item); });
    return true;
}

bool refazerCapaItem(ContextoItensDue &c, const SelecaoItens &selecao)
{
    // The capa-item columns copied onto each selected item.
    static const char *const campos[] = {"ENQUADRAMENTO_1", "ENQUADRAMENTO_2", "ENQUADRAMENTO_3", "ENQUADRAMENTO_4",
                                         "PRIORIDADE_CARGA", "PRIORIDADE_CARGA_DATA", "PRIORIDADE_CARGA_DESC",
                                         "CONDICAO_VENDA", "COMISSAO_AGENTE_PERCENTUAL", "TIPO_DECLARACAO",
                                         "PAIS_DESTINO"};
    const CachedView &capa = *visoesDue(c.dm).cdsProcesso_DUE_Capa_Item;
    QList<QPair<QString, QVariant>> valores;
    for (const char *nome : campos) {
        const QString campo = QString::fromLatin1(nome);
        QVariant v;
        // With no capa-item row, or a blank capa value, the item's column is set to null rather
        // than kept.
        if (!capa.isEmpty() && !capa.text(campo).trimmed().isEmpty())
            v = capa.value(campo);
        valores.append({campo, v});
    }
    bool mudou = false;
    paraCadaSelecionado(c, selecao, [&](CachedView &it) { mudou |= alterarItem(it, valores); });
    return mudou;
}

bool refazerPesoLiquido(ContextoItensDue &c, const SelecaoItens &selecao)
{
    bool mudou = false;
    // A cancel or an empty answer stops the questions for the remaining items. The loop still
    // visits them without changes, and the weights already set are kept.
    bool fim = false;
    paraCadaSelecionado(c, selecao, [&](CachedView &it) {
        if (fim)
            return;
        const QVariant atual = it.value(QStringLiteral("PESO_LIQUIDO"));
        const std::optional<double> peso =
            perguntarNumero(c.prompts, QStringLiteral("Peso Líquido"), QStringLiteral("Informe o peso líquido: "),
                            atual.isNull() ? QString() : io::comoTexto(atual.toDouble(), io::Separador::Virgula));
        if (!peso) {
            fim = true;
            return;
        }
        mudou |= alterarItem(it, {{QStringLiteral("PESO_LIQUIDO"), io::R5(*peso)}});
    });
    return mudou;
}

bool recalcularComNovaTaxa(ContextoItensDue &c, const SelecaoItens &selecao)
{
    double taxa = 0;
    for (;;) {
        const auto r = c.prompts.entradaNumero(QStringLiteral("Taxa"), QStringLiteral("Informe a nova taxa: "));
        // A cancel or an empty answer ends the command before any item is touched.
        if (!r || !r->valor)
            return false;
        // A rate of 0 or below is asked again.
        if (*r->valor > 0) {
            taxa = *r->valor;
            break;
        }
    }
    bool mudou = false;
    paraCadaSelecionado(c, selecao, [&](CachedView &it) {
        // VALOR_LE and VALOR_CV both become VALOR_REAL divided by the new rate, through io::R2.
        // For example, 1000 at rate 4 gives 250.
        const double valor = io::R2(numero(it.value(QStringLiteral("VALOR_REAL"))) / taxa);
        mudou |= alterarItem(it, {{QStringLiteral("VALOR_LE"), valor}, {QStringLiteral("VALOR_CV"), valor}});
    });
    return mudou;
}

bool reorganizarItens(ContextoItensDue &c)
{
    CachedView &item = itens(c);
    SemFiltro semFiltro(item);
    const QHash<int, int> linhas = linhaPorItem(item);
    // Hash keys come in no set order, hence the sort. Codes 2, 5 and 6 become 1, 2 and 3, and a
    // code already equal to its position is skipped.
    QList<int> codigos = linhas.keys();
    std::sort(codigos.begin(), codigos.end());
    bool mudou = false;
    // Ascending, each item takes a number no greater than its own, which the
    // items before it have already left: no two items ever share a number.
    // The database carries each new number to the item's sub-records.
    emLote(item, [&] {
        for (int i = 0; i < codigos.size(); ++i) {
            if (codigos[i] == i + 1)
                continue;
            item.setCurrentIndex(linhas.value(codigos[i]));
            mudou |= alterarItem(item, {{kCodItem, i + 1}});
        }
    });
    return mudou;
}

// The codes of the rows the view shows, in view order.
SelecaoItens selecionarTodos(const CachedView &item)
{
    SelecaoItens r;
    const int f = item.fieldIndex(kCodItem);
    for (int i = 0; i < item.recordCount(); ++i)
        r << item.value(i, f).toInt();
    return r;
}

SelecaoItens selecionarPesoZerado(const CachedView &item)
{
    SelecaoItens r;
    const int f = item.fieldIndex(kCodItem);
    const int p = item.fieldIndex(QStringLiteral("PESO_LIQUIDO"));
    // Zero is judged by the five-decimal text of the weight, not by exact equality with 0.
    const QString zero = io::formatarNumero(0.0, 5, false);
    for (int i = 0; i < item.recordCount(); ++i)
        if (io::formatarNumero(numero(item.value(i, p)), 5, false) == zero)
            r << item.value(i, f).toInt();
    return r;
}

bool preencherCompleto(ContextoItensDue &c, due::SubRegistroDue tipo, const SelecaoItens &selecao)
{
    // An empty selection returns false before any question.
    if (selecao.isEmpty())
        return false;
    switch (tipo) {
    case due::SubRegistroDue::Drawback:
        return completoDrawback(c, selecao);
    case due::SubRegistroDue::DocExportacao:
        return completoDocumento(c, selecao, true);
    case due::SubRegistroDue::DocImportacao:
        return completoDocumento(c, selecao, false);
    case due::SubRegistroDue::ExportacaoTemporaria: {
        const auto r = perguntar(c.prompts, QStringLiteral("Exp. Temporária"),
                                 {{QStringLiteral("Dias: "), QStringLiteral("120")}, {QStringLiteral("Dossiê: "), {}}});
        if (!r)
            return false;
        // One row is added per selected item found. The command returns true even when none of
        // them is in the view.
        paraCadaSelecionado(c, selecao, [&](CachedView &) {
            novaLinha(*visoesDue(c.dm).cdsProcesso_DUE_Item_Exp_Temp, {{QStringLiteral("DIAS"), r->at(0)}, {QStringLiteral("DOSSIE"), r->at(1)}});
        });
        return true;
    }
    case due::SubRegistroDue::Justificativa: {
        // Refused while the item view is being edited or inserted.
        if (itens(c).state() != State::Browsing)
            return false;
        const std::optional<QString> r = c.prompts.entrada(QStringLiteral("Justificativa"), QStringLiteral("Justificativa"));
        if (!r)
            return false;
        bool mudou = false;
        paraCadaSelecionado(c, selecao, [&](CachedView &it) { mudou |= alterarItem(it, {{QStringLiteral("JUSTIFICATIVA"), *r}}); });
        return mudou;
    }
    case due::SubRegistroDue::Lpco: {
        if (itens(c).state() != State::Browsing)
            return false;
        const std::optional<QString> r = c.prompts.entrada(QStringLiteral("LPCO"), QStringLiteral("Informe o número LPCO: "));
        if (!r)
            return false;
        paraCadaSelecionado(c, selecao, [&](CachedView &) { novaLinha(*visoesDue(c.dm).cdsProcesso_DUE_Item_LPCO, {{QStringLiteral("LPCO"), *r}}); });
        return true;
    }
    // These two kinds are not filled here and return false.
    case due::SubRegistroDue::NfComplementar:
    case due::SubRegistroDue::NfReferenciada:
        break;
    }
    return false;
}

bool apagarEmTodosItens(ContextoItensDue &c, due::SubRegistroDue tipo)
{
    // An empty view returns false before anything is deleted.
    if (itens(c).isEmpty())
        return false;
    bool mudou = false;
    // The justification is a column of the item, not a sub-record, so it is cleared instead of
    // deleted.
    if (tipo == due::SubRegistroDue::Justificativa) {
        paraCadaItem(c, [&](CachedView &it) { mudou |= alterarItem(it, {{QStringLiteral("JUSTIFICATIVA"), QVariant()}}); });
        return mudou;
    }
    // Every other kind deletes the rows of its own sub-record view on each item the view shows.
    CachedView &sub = *due::visaoSubRegistro(c.dm, tipo);
    paraCadaItem(c, [&](CachedView &it) {
        mudou |= apagarTodas(sub) > 0;
        // The referenced invoices' total goes with them.
        if (tipo == due::SubRegistroDue::NfReferenciada)
            mudou |= alterarItem(it, {{QStringLiteral("NFREF_TOTAL_QTDE"), 0.0}});
    });
    return mudou;
}

bool filtrarItens(ContextoItensDue &c, FiltroItens filtro)
{
    CachedView &item = itens(c);
    // Filters change only while the item view is browsing.
    if (item.state() != State::Browsing)
        return false;
    QString campo, rotulo;
    switch (filtro) {
    case FiltroItens::PorNCM:
        campo = QStringLiteral("NFE_NCM");
        rotulo = QStringLiteral("Por NCM:");
        break;
    case FiltroItens::PorChaveNFe:
        campo = QStringLiteral("CHAVE_NFE");
        rotulo = QStringLiteral("Por Chave NF-e:");
        break;
    case FiltroItens::PorProduto:
        campo = QStringLiteral("PRODUTO");
        rotulo = QStringLiteral("Por Produto:");
        break;
    }
    const std::optional<QString> r = c.prompts.entrada(QStringLiteral("Filtro"), rotulo);
    if (!r)
        return false;
    const QString valor = r->trimmed();
    // An empty answer or "0" removes the filter. Any other answer filters on the trimmed text as
    // an exact match.
    if (valor.isEmpty() || valor == QStringLiteral("0"))
        item.clearFilter();
    else
        item.setFilter(db::Filter::equals(campo, valor));
    return true;
}

bool cancelarFiltro(ContextoItensDue &c)
{
    CachedView &item = itens(c);
    // Returns false when no filter is set, so there was nothing to cancel.
    if (item.filter().isEmpty())
        return false;
    item.clearFilter();
    return true;
}

} // namespace vestra::due
