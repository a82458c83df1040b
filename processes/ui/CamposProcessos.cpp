/*
 * Widget helpers shared by the process windows. They create buttons and boxes with set object
 * names, give a line edit a read-only look, and bind a masked edit to a column of a `CachedView`
 * in both directions. For that binding, a row-following callback pushes the stored text in, and
 * typing writes back through `garantirEdicao`. `antesDeDigitar` installs one event filter and
 * button hooks so a callback runs before any key, paste or button press changes a field.
 */
#include "processes/ui/CamposProcessos.h"

#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/Campos.h"
#include "platform/db/CachedView.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vestra {

using State = db::CachedView::State;

QPushButton *botaoProcessos(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Without this, Enter pressed in a dialog field could trigger the button.
    b->setAutoDefault(false);
    return b;
}

QToolButton *botaoPesquisa(QWidget *pai, const char *nome, const QString &dica)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(QStringLiteral("..."));
    b->setToolTip(dica);
    return b;
}

QGroupBox *caixa(QWidget *pai, const char *nome, const QString &titulo)
{
    auto *g = new QGroupBox(titulo, pai);
    g->setObjectName(QString::fromLatin1(nome));
    return g;
}

void somenteLeitura(QLineEdit *e)
{
    e->setReadOnly(true);
    // ClickFocus drops the edit from the Tab order but still lets the mouse select its text.
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
}

void ligarTextoMascarado(QLineEdit *e, db::CachedView &visao, const QString &campo, Prompts &prompts,
                         const QString &mascara)
{
    // The ";_" suffix makes unfilled mask positions show as underscores.
    e->setInputMask(mascara + QStringLiteral(";_"));
    // The width fits the mask length plus one digit, plus 12 pixels for the frame. For example,
    // "99/99/9999" has 10 characters, giving the width of 11 zeros plus 12.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(mascara.size() + 1, QLatin1Char('0'))) + 12);
    acompanharLinha(e, visao, [e, &visao, campo] {
        // Typing not yet written in the focused edit is not overwritten by a row refresh.
        if (e->hasFocus() && e->isModified())
            return;
        const QString valor = temLinha(visao) ? visao.text(campo) : QString();
        if (e->text() != valor)
            e->setText(valor);
        // Clearing the modified flag after syncing stops `editingFinished` from writing the loaded
        // value back.
        e->setModified(false);
    });
    auto gravar = [e, &visao, campo] {
        garantirEdicao(visao);
        // If `garantirEdicao` could not leave the view editing or open, nothing is written.
        if (visao.state() == State::Browsing || !visao.isOpen())
            return;
        const QString t = e->text().trimmed();
        bool digitos = false;
        for (QChar c : t)
            digitos = digitos || c.isDigit();
        // Text with no digit at all, such as a blank mask showing only its literals, stores null.
        // Otherwise the trimmed text is stored with its literals.
        visao.setValue(campo, digitos ? QVariant(t) : QVariant());
        e->setModified(false);
    };
    QObject::connect(e, &QLineEdit::textEdited, e, [e, gravar] {
        try {
            gravar();
        } catch (const std::exception &) {
            // A failed write while typing leaves the flag set, so `editingFinished` retries
            // through `executarAcao`, which shows the error.
            e->setModified(true); // reported on leaving the edit
        }
    });
    QObject::connect(e, &QLineEdit::editingFinished, e, [e, gravar, &prompts] {
        // The retry only runs when something is still unwritten.
        if (e->isModified())
            executarAcao(prompts, gravar);
    });
}

namespace {

class AntesDeDigitar : public QObject {
public:
    AntesDeDigitar(QObject *dono, std::function<void()> antes) : QObject(dono), m_antes(std::move(antes)) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(e);
            // Keys that carry text, Backspace, Delete and the paste shortcut count as changes.
            // Tab, Return, Enter and Escape are excluded even though some of them carry text.
            const bool muda = !k->text().isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete
                              || k->matches(QKeySequence::Paste);
            const bool navega = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Return
                                || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape;
            if (muda && !navega)
                m_antes();
        } else if (e->type() == QEvent::InputMethod) {
            // Input-method composition changes the text without a KeyPress, so it also fires the
            // hook.
            m_antes();
        }
        // Returning false lets the event reach the edit; the hook only runs ahead of it.
        return false;
    }

private:
    std::function<void()> m_antes;
};

} // namespace

void antesDeDigitar(QWidget *campo, std::function<void()> antes)
{
    // A single filter, parented to `campo` so it is deleted with it, serves every edit found.
    auto *filtro = new AntesDeDigitar(campo, antes);
    QList<QLineEdit *> edits = campo->findChildren<QLineEdit *>();
    if (auto *e = qobject_cast<QLineEdit *>(campo))
        edits << e;
    for (QLineEdit *e : edits)
        e->installEventFilter(filtro);
    for (QAbstractButton *b : campo->findChildren<QAbstractButton *>())
        QObject::connect(b, &QAbstractButton::pressed, campo, antes);
}

} // namespace vestra
