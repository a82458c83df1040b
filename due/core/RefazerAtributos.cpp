/*
 * Fills DU-E items with attribute rows taken from the NCM attribute list, asking the user only
 * when an NCM has several candidates. refazerAtributos walks the chosen item rows, filters the
 * list by each item's NCM and picks a list row. adicionar then appends that row to the attribute
 * view after checking for a duplicate. Choices made during one run are cached per NCM, so later
 * items of that NCM reuse them without asking. The list's filter is cleared on every exit, and the
 * item view's current row is restored at the end.
 */
#include "due/core/RefazerAtributos.h"

#include "app/core/TDM.h"
#include "due/core/NFeTemp.h"
#include "platform/db/CachedView.h"
#include "platform/db/Filter.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

namespace vestra::due {

using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

QString aparado(const QVariant &v)
{
    return v.toString().trimmed();
}

QVariant valorEm(const CachedView &v, int linha, const QString &campo)
{
    return v.value(linha, v.fieldIndex(campo));
}

// Both sides are trimmed before comparing; returns -1 when no row matches, and callers treat that
// as nothing to add.
int linhaComCodigo(const CachedView &v, const QString &codigo)
{
    const int f = v.fieldIndex(u"CODIGO"_s);
    for (int r = 0; r < v.recordCount(); ++r)
        if (aparado(v.value(r, f)) == codigo.trimmed())
            return r;
    return -1;
}

// Checks every row the attribute view holds, with trimmed values; an empty atributo matches rows
// whose ATRIBUTO is empty or null.
bool itemTem(const CachedView &atr, const QString &codAtt, const QString &atributo)
{
    const int fCod = atr.fieldIndex(u"COD_ATT"_s), fAtr = atr.fieldIndex(u"ATRIBUTO"_s);
    for (int r = 0; r < atr.recordCount(); ++r)
        if (aparado(atr.value(r, fCod)) == codAtt && aparado(atr.value(r, fAtr)) == atributo)
            return true;
    return false;
}

// Adds row `linha` of the list to the current item with `atributo` as its
// value; false when the item holds that attribute already.
bool adicionar(TDM &dm, const CachedView &lista, int linha, const QString &atributo)
{
    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    CachedView &atr = *visoesDue(dm).cdsProcesso_DUE_Item_Atributo;
    const QString codAtt = aparado(valorEm(lista, linha, u"COD_ATT"_s));
    if (itemTem(atr, codAtt, atributo))
        return false;
    // The item is put in edit mode before the attribute row is appended; the caller posts the item
    // when something was added.
    if (item.state() == State::Browsing)
        item.edit();
    atr.append();
    atr.setValue(u"APRESENTACAO"_s, valorEm(lista, linha, u"APRESENTACAO"_s));
    // An empty value is stored as null, not as an empty string.
    atr.setValue(u"ATRIBUTO"_s, atributo.isEmpty() ? QVariant() : QVariant(atributo));
    atr.setValue(u"DESCRICAO"_s, valorEm(lista, linha, u"DESCRICAO"_s));
    atr.setValue(u"COD_ATRIBUTO"_s, valorEm(lista, linha, u"CODIGO"_s));
    atr.setValue(u"COD_ATT"_s, codAtt);
    atr.setValue(u"OBRIGATORIO"_s, valorEm(lista, linha, u"OBRIGATORIO"_s));
    atr.setValue(u"QTDE_MAXIMA"_s, valorEm(lista, linha, u"QTDE_MAXIMA"_s));
    atr.post();
    return true;
}

} // namespace

int refazerAtributos(TDM &dm, Prompts &prompts, const Pesquisador &pesquisar, const QList<int> &itens)
{
    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    CachedView &lista = *dm.cdsNCM_Atributo;
    // With no open items there is nothing to do: returns 0 without opening the list.
    if (!item.isOpen() || item.isEmpty())
        return 0;
    if (!lista.isOpen())
        lista.open();
    // Any pending edit of the current item is posted before the rows are walked.
    if (item.state() != State::Browsing)
        item.post();

    QList<int> linhas = itens;
    if (linhas.isEmpty())
        for (int r = 0; r < item.recordCount(); ++r)
            linhas << r;

    // The choices of this command, one per NCM.
    TabelaNFeTemp escolhas;
    auto escolha = [&](const QString &ncm) -> const NFeTemp * {
        for (const NFeTemp &e : std::as_const(escolhas))
            if (e.ncm == ncm)
                return &e;
        return nullptr;
    };

    const int atual = item.currentIndex();
    int adicionados = 0;
    // Clears the list filter whenever the function leaves, including through an exception from a
    // prompt or a view.
    struct Fim {
        CachedView &lista;
        ~Fim() { lista.clearFilter(); }
    } fim{lista};

    for (const int r : std::as_const(linhas)) {
        // Indexes outside the view are skipped; an item without NFE_NCM adds nothing.
        if (r < 0 || r >= item.recordCount())
            continue;
        item.setCurrentIndex(r);
        const QString ncm = item.text(u"NFE_NCM"_s).trimmed();
        if (ncm.isEmpty())
            continue;
        lista.setFilter(db::Filter::equals(u"NCM"_s, ncm));
        bool mudou = false;
        // Exactly one candidate: it is taken with its own ATRIBUTO value, without asking.
        if (lista.recordCount() == 1) {
            mudou = adicionar(dm, lista, 0, aparado(valorEm(lista, 0, u"ATRIBUTO"_s)));
        } else if (lista.recordCount() > 1) {
            if (const NFeTemp *e = escolha(ncm)) {
                // A cached choice is found again by its CODIGO. If that code is absent or no
                // longer in the filtered list, the item gets nothing and no question is asked.
                const int linha = e->atributoCodigo ? linhaComCodigo(lista, QString::number(*e->atributoCodigo)) : -1;
                if (linha >= 0)
                    mudou = adicionar(dm, lista, linha, e->atributo);
            } else {
                const QString codigo = pesquisar(PedidoPesquisa{
                    u"TB_NCM_ATRIBUTO"_s, u"NCM, ATRIBUTO, COD_ATT, DESCRICAO, APRESENTACAO, OBRIGATORIO, CODIGO"_s, 4,
                    u"CODIGO"_s, {{u"NCM"_s, ncm}}});
                // An empty answer from the search selects nothing and records no choice, so the
                // next item with this NCM asks again.
                const int linha = codigo.trimmed().isEmpty() ? -1 : linhaComCodigo(lista, codigo);
                if (linha >= 0) {
                    QString valor = aparado(valorEm(lista, linha, u"ATRIBUTO"_s));
                    bool escolhido = true;
                    // A candidate with no value of its own asks for one. Cancelling (nullopt)
                    // records no choice; confirming an empty box records and adds an empty value.
                    if (valor.isEmpty()) {
                        const std::optional<QString> digitado = prompts.entrada(
                            u"Atributo NCM"_s, valorEm(lista, linha, u"DESCRICAO"_s).toString(), QString());
                        escolhido = digitado.has_value();
                        valor = digitado.value_or(QString()).trimmed();
                    }
                    if (escolhido) {
                        NFeTemp e;
                        e.ncm = ncm;
                        // NFE_NCM_CODIGO is copied only when the item has it; the cache is looked
                        // up by ncm alone.
                        if (!item.isNull(u"NFE_NCM_CODIGO"_s))
                            e.ncmCodigo = item.value(u"NFE_NCM_CODIGO"_s).toInt();
                        e.atributo = valor;
                        e.atributoCodigo = valorEm(lista, linha, u"CODIGO"_s).toInt();
                        escolhas << e;
                        mudou = adicionar(dm, lista, linha, valor);
                    }
                }
            }
        }
        // At most one row is added per item, so the count equals the items changed; each changed
        // item is posted right away.
        if (mudou) {
            ++adicionados;
            if (item.state() != State::Browsing)
                item.post();
        }
    }
    // The old row is restored only when it still exists.
    if (atual >= 0 && atual < item.recordCount())
        item.setCurrentIndex(atual);
    return adicionados;
}

} // namespace vestra::due
