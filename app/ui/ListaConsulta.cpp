/*
 * Binds a non-editable combo box to one field of a cached view, with its items taken from another
 * view: each item shows fonte's descricao and carries its chave. preencher rebuilds the items on
 * each reset or row change of fonte. mostrar then selects the item whose key matches the field. A
 * user's pick writes the item's key into the field through executarAcao.
 */
#include "app/ui/ListaConsulta.h"

#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/Campos.h"
#include "platform/db/CachedView.h"

#include <QComboBox>

namespace vestra {

namespace {

// Keys as the database compares them: fixed-length texts come padded.
QString textoChave(const QVariant &v)
{
    // Only trailing blanks are removed; leading ones still count.
    QString s = v.toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

void ligarListaConsulta(QComboBox *lista, db::CachedView &visao, const QString &campo, db::CachedView &fonte,
                        const QString &chave, const QString &descricao, Prompts &prompts)
{
    lista->setEditable(false);
    auto mostrar = [lista, &visao, campo] {
        // Signals are blocked so that setting the index is not taken for a pick. An empty field or
        // no match selects nothing (-1), and with duplicate keys the last match wins.
        const QSignalBlocker bloqueio(lista);
        const QString atual = temLinha(visao) ? textoChave(visao.value(campo)) : QString();
        int indice = -1;
        for (int i = 0; !atual.isEmpty() && i < lista->count(); ++i)
            if (textoChave(lista->itemData(i)) == atual)
                indice = i;
        lista->setCurrentIndex(indice);
    };
    auto preencher = [lista, &fonte, chave, descricao, mostrar] {
        const QSignalBlocker bloqueio(lista);
        lista->clear();
        const int k = fonte.fieldIndex(chave);
        const int d = fonte.fieldIndex(descricao);
        for (int i = 0; i < fonte.recordCount(); ++i)
            lista->addItem(fonte.value(i, d).toString(), fonte.value(i, k));
        mostrar();
    };
    QObject::connect(&fonte, &db::CachedView::reset, lista, preencher);
    QObject::connect(&fonte, &db::CachedView::rowChanged, lista, preencher);
    // Fires only on a user's choice. When garantirEdicao leaves the view browsing or closed,
    // nothing is written.
    QObject::connect(lista, &QComboBox::activated, lista, [lista, &visao, campo, &prompts](int i) {
        executarAcao(prompts, [&] {
            garantirEdicao(visao);
            if (visao.state() == db::CachedView::State::Browsing || !visao.isOpen())
                return;
            visao.setValue(campo, lista->itemData(i));
        });
    });
    acompanharLinha(lista, visao, mostrar);
    preencher();
}

} // namespace vestra
