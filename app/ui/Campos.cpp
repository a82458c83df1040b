#include "app/ui/Campos.h"

#include "app/ui/Acao.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vestra {

void garantirEdicao(db::CachedView &visao)
{
    if (visao.state() == db::CachedView::State::Browsing && visao.recordCount() > 0)
        visao.edit();
}

namespace {

bool temLinha(const db::CachedView &v)
{
    return v.isOpen() && (v.recordCount() > 0 || v.state() == db::CachedView::State::Inserting);
}

// Calls `mostrar` whenever the view's current row or its values change.
template <class W, class F>
void acompanhar(W *widget, db::CachedView &visao, F mostrar)
{
    QObject::connect(&visao, &db::CachedView::reset, widget, mostrar);
    QObject::connect(&visao, &db::CachedView::currentChanged, widget, mostrar);
    QObject::connect(&visao, &db::CachedView::stateChanged, widget, mostrar);
    QObject::connect(&visao, &db::CachedView::rowChanged, widget, [&visao, mostrar](int linha) {
        if (linha == visao.currentIndex())
            mostrar();
    });
    mostrar();
}

// Stores typed text; a value the field refuses is reported when the user
// leaves the edit, and stays on screen for correction.
void gravarTexto(db::CachedView &visao, const QString &campo, const QString &texto)
{
    garantirEdicao(visao);
    if (visao.state() == db::CachedView::State::Browsing || !visao.isOpen())
        return;
    visao.setValue(campo, texto.isEmpty() ? QVariant() : QVariant(texto));
}

QString textoExibido(const db::CachedView &visao, const QString &campo)
{
    if (!temLinha(visao))
        return {};
    const int i = visao.fieldIndex(campo);
    const QVariant v = visao.value(campo);
    if (v.typeId() == QMetaType::Double && i >= 0)
        return db::formatForDisplay(v, visao.fields().at(i).displayFormat);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return visao.text(campo);
}

} // namespace

void ligarCampo(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    acompanhar(edit, visao, [edit, &visao, campo] {
        if (!edit->hasFocus() || !edit->isModified())
            edit->setText(textoExibido(visao, campo));
        edit->setModified(false);
    });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, &visao, campo] {
        try {
            gravarTexto(visao, campo, edit->text());
            edit->setModified(false);
        } catch (const std::exception &) {
            edit->setModified(true); // reported on leaving the edit
        }
    });
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, &visao, campo, &prompts] {
        if (!edit->isModified())
            return;
        executarAcao(prompts, [&] {
            gravarTexto(visao, campo, edit->text());
            edit->setModified(false);
        });
    });
}

void ligarCampo(QPlainTextEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    acompanhar(edit, visao, [edit, &visao, campo] {
        const QString t = textoExibido(visao, campo);
        if (edit->toPlainText() != t)
            edit->setPlainText(t);
    });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, &visao, campo, &prompts] {
        if (!edit->hasFocus())
            return;
        executarAcao(prompts, [&] { gravarTexto(visao, campo, edit->toPlainText()); });
    });
}

void ligarCampo(QCheckBox *caixa, db::CachedView &visao, const QString &campo, Prompts &prompts,
                const QString &marcado, const QString &desmarcado)
{
    acompanhar(caixa, visao, [caixa, &visao, campo, marcado] {
        const QSignalBlocker bloqueio(caixa);
        caixa->setChecked(temLinha(visao) && visao.text(campo) == marcado);
    });
    QObject::connect(caixa, &QCheckBox::clicked, caixa, [caixa, &visao, campo, marcado, desmarcado, &prompts] {
        executarAcao(prompts, [&] { gravarTexto(visao, campo, caixa->isChecked() ? marcado : desmarcado); });
    });
}

void ligarCampo(QComboBox *lista, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    acompanhar(lista, visao, [lista, &visao, campo] {
        const QSignalBlocker bloqueio(lista);
        lista->setCurrentIndex(temLinha(visao) ? lista->findText(visao.text(campo)) : -1);
    });
    QObject::connect(lista, &QComboBox::activated, lista, [lista, &visao, campo, &prompts] {
        executarAcao(prompts, [&] { gravarTexto(visao, campo, lista->currentText()); });
    });
}

void ligarLista(QComboBox *lista, db::CachedView &visao, const QString &campo, Prompts &prompts,
                const QList<QPair<QString, QVariant>> &entradas)
{
    lista->clear();
    for (const auto &e : entradas)
        lista->addItem(e.first, e.second);
    acompanhar(lista, visao, [lista, &visao, campo] {
        const QSignalBlocker bloqueio(lista);
        int indice = -1;
        if (temLinha(visao) && !visao.isNull(campo)) {
            const QString atual = visao.text(campo);
            for (int i = 0; i < lista->count(); ++i)
                if (lista->itemData(i).toString() == atual)
                    indice = i;
        }
        lista->setCurrentIndex(indice);
    });
    QObject::connect(lista, &QComboBox::activated, lista, [lista, &visao, campo, &prompts] {
        executarAcao(prompts, [&] {
            garantirEdicao(visao);
            if (visao.state() != db::CachedView::State::Browsing)
                visao.setValue(campo, lista->currentData());
        });
    });
}

} // namespace vestra
