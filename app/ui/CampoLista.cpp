/*
 * Implements a read-only field with a trailing arrow that drops down a list built from the Fonte
 * callback. The model and completer are made the first time the list opens. Choosing a row emits
 * escolhido with that row's UserRole data, not its text. A click, F4 or Alt+Down opens the list,
 * and while it is down, typed letters search it.
 */
#include "app/ui/CampoLista.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>

namespace vestra {

namespace {

// One small arrow for every such field, drawn once.
QIcon seta()
{
    // Built once by a lambda-initialised static and shared by every field.
    static const QIcon icone = [] {
        QPixmap p(12, 12);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x40, 0x40, 0x40));
        g.drawPolygon(QPolygonF({QPointF(2, 4), QPointF(10, 4), QPointF(6, 9)}));
        return QIcon(p);
    }();
    return icone;
}

} // namespace

CampoLista::CampoLista(Fonte fonte, QWidget *pai) : QLineEdit(pai), m_fonte(std::move(fonte))
{
    setReadOnly(true);
    QAction *abrir = addAction(seta(), QLineEdit::TrailingPosition);
    abrir->setToolTip(QStringLiteral("Escolher da lista"));
    connect(abrir, &QAction::triggered, this, &CampoLista::abrirLista);
}

QAbstractItemModel *CampoLista::lista() const
{
    return m_modelo;
}

void CampoLista::abrirLista()
{
    if (!m_modelo) {
        m_modelo = new QStandardItemModel(this);
        m_completer = new QCompleter(m_modelo, this);
        m_completer->setWidget(this);
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        m_completer->setMaxVisibleItems(15);
        connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
                [this](const QModelIndex &i) { emit escolhido(i.data(Qt::UserRole)); });
    }
    // Read again while the source had nothing to give (not open yet).
    if (m_modelo->rowCount() == 0)
        for (const auto &[texto, dado] : m_fonte()) {
            // Each pair from the source gives the text shown and the value that escolhido will
            // carry.
            auto *item = new QStandardItem(texto);
            item->setData(dado, Qt::UserRole);
            item->setEditable(false);
            m_modelo->appendRow(item);
        }
    // With an empty prefix and unfiltered completion, every row is shown, whatever the field
    // holds.
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
    // The row whose text exactly matches the field (the first of several) is made current; with no
    // match, the popup opens with no row selected.
    const QList<QStandardItem *> atual = m_modelo->findItems(text());
    if (!atual.isEmpty())
        m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(atual.first()->row(), 0));
}

void CampoLista::mousePressEvent(QMouseEvent *evento)
{
    QLineEdit::mousePressEvent(evento);
    // The base handler runs first so the click still places the cursor; a disabled field never
    // opens the list.
    if (evento->button() == Qt::LeftButton && isEnabled())
        abrirLista();
}

void CampoLista::keyPressEvent(QKeyEvent *evento)
{
    const bool popupAberto = m_completer && m_completer->popup()->isVisible();
    // F4 or Alt+Down opens the list only while it is closed.
    if (!popupAberto && (evento->key() == Qt::Key_F4
                         || (evento->key() == Qt::Key_Down && (evento->modifiers() & Qt::AltModifier)))) {
        abrirLista();
        return;
    }
    // Letters typed while the list is down jump to the row they start.
    if (popupAberto && !evento->text().isEmpty() && evento->text().at(0).isPrint()) {
        // keyboardSearch jumps to the next row whose text starts with what was typed.
        m_completer->popup()->keyboardSearch(evento->text());
        return;
    }
    QLineEdit::keyPressEvent(evento);
}

} // namespace vestra
