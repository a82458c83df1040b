/*
 * Binds the edits of the party windows to columns of a db::CachedView: masked line edits whose
 * catalogue masks are translated into Qt input masks, a date picker where the minimum date means
 * no value, and the J/F/E person-type radio group. Each binding redraws its widget from the
 * current row through acompanharLinha and writes changes back with garantirEdicao and setValue,
 * while executarAcao reports failures through Prompts. The file also holds an upper-casing
 * validator, an event filter that turns wheel notches into arrow keys while its window shows, and
 * a lookup of the logged-in user's rights.
 */
#include "registers/ui/CamposParte.h"

#include "registers/core/Partes.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/core/Usuarios.h"
#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/Campos.h"
#include "platform/db/CachedView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QWheelEvent>

namespace vestra {

using State = db::CachedView::State;

namespace {

// Keys as the database compares them: fixed-length texts come padded.
QString textoChave(const QVariant &v)
{
    QString s = v.toString();
    // Only trailing spaces are removed; for example, 'J  ' becomes 'J', and leading spaces stay.
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// kMetaQt lists the characters that are mask syntax in Qt and need a backslash to show as
// literals; kEntradaQt is the subset that stands for a typed position.
const QString kMetaQt = QStringLiteral("AaNnXx90Dd#HhBb<>!\\[]{}");
const QString kEntradaQt = QStringLiteral("AaNnXx90Dd#HhBb");

// Whether each character shown by a Qt input mask is typed (true) or a literal.
QList<bool> posicoesDigitadas(const QString &mascaraQt)
{
    QList<bool> posicoes;
    for (int i = 0; i < mascaraQt.size(); ++i) {
        const QChar c = mascaraQt[i];
        // A backslash makes the next character a shown literal, so that character is skipped and
        // one non-typed position is recorded. For example, '99\.999' gives true, true, false,
        // true, true, true.
        if (c == QLatin1Char('\\')) {
            ++i;
            posicoes << false;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            // Case markers change how letters are typed but take no place in the displayed text.
            continue;
        } else {
            posicoes << kEntradaQt.contains(c);
        }
    }
    return posicoes;
}

// Delete on the date picker empties the date.
class ApagarData : public QObject {
public:
    using QObject::QObject;

protected:
    // Only Delete is swallowed and every other key reaches the picker. Setting the minimum date
    // shows the blank special text, and the binding stores that as null.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Delete) {
                auto *data = static_cast<QDateEdit *>(objeto);
                data->setDate(data->minimumDate());
                return true;
            }
        }
        return false;
    }
};

} // namespace

// Translates the catalogue mask and drops its keep-literals part; the blank is the first character
// of the third part, or '_' when that part is empty. Example: '00000\-000;0;_' gives
// '99999-999;_', because '-' is not Qt syntax and needs no escape.
QString mascaraQt(const QString &mascara)
{
    const QStringList partes = mascara.split(QLatin1Char(';'));
    const QString delphi = partes.value(0);
    const QString branco = partes.value(2).isEmpty() ? QStringLiteral("_") : partes.value(2).left(1);
    QString qt;
    for (int i = 0; i < delphi.size(); ++i) {
        const QChar c = delphi[i];
        // Literals that Qt would read as syntax get a backslash: a literal 'A' becomes '\A', while
        // '.' or '/' pass as they are.
        auto literal = [&qt](QChar l) {
            if (kMetaQt.contains(l))
                qt += QLatin1Char('\\');
            qt += l;
        };
        switch (c.unicode()) {
        case '\\':
            if (i + 1 < delphi.size())
                literal(delphi[++i]);
            break;
        case '0': qt += QLatin1Char('9'); break; // a digit that must be typed
        case '9': qt += QLatin1Char('0'); break; // a digit that may be typed
        case '#': qt += QLatin1Char('#'); break;
        case 'L': qt += QLatin1Char('A'); break;
        case 'l': qt += QLatin1Char('a'); break;
        case 'A': qt += QLatin1Char('N'); break;
        case 'a': qt += QLatin1Char('n'); break;
        case 'C': qt += QLatin1Char('X'); break;
        case 'c': qt += QLatin1Char('x'); break;
        // '><' or '<>' written together turn case conversion off, which Qt writes as '!'.
        case '>':
            if (i + 1 < delphi.size() && delphi[i + 1] == QLatin1Char('<')) {
                ++i;
                qt += QLatin1Char('!');
            } else {
                qt += QLatin1Char('>');
            }
            break;
        case '<':
            if (i + 1 < delphi.size() && delphi[i + 1] == QLatin1Char('>')) {
                ++i;
                qt += QLatin1Char('!');
            } else {
                qt += QLatin1Char('<');
            }
            break;
        case '!': break; // blanks of optional characters trimmed: nothing to say in Qt
        default: literal(c); break;
        }
    }
    return qt + QLatin1Char(';') + branco;
}

// Literals are kept unless the second part is '0'. A mask with no second part keeps them, because
// value(1) is then empty.
bool mascaraGuardaLiterais(const QString &mascara)
{
    return mascara.split(QLatin1Char(';')).value(1).trimmed() != QLatin1String("0");
}

// Without literals, walks the displayed text position by position and keeps the typed positions
// that do not hold the blank. Example: mask '99999-999;_' showing '01310-200' gives '01310200',
// and a half-filled '0131_-___' gives '0131'.
QString valorMascarado(const QLineEdit *edit, bool guardarLiterais)
{
    if (guardarLiterais || edit->inputMask().isEmpty())
        return edit->text();
    const QString mascara = edit->inputMask();
    const int fim = mascara.lastIndexOf(QLatin1Char(';'));
    // A mask without ';' falls back to a space as the blank.
    const QChar branco = fim >= 0 && fim + 1 < mascara.size() ? mascara[fim + 1] : QLatin1Char(' ');
    const QList<bool> digitadas = posicoesDigitadas(fim >= 0 ? mascara.left(fim) : mascara);
    const QString mostrado = edit->displayText();
    QString valor;
    for (int i = 0; i < mostrado.size() && i < digitadas.size(); ++i)
        if (digitadas[i] && mostrado[i] != branco)
            valor += mostrado[i];
    return valor;
}

void ligarCampoMascara(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts,
                       const QString &mascara)
{
    // A mask given by the caller wins over the column's editMask.
    const QString m = mascara.isEmpty() ? visao.field(campo).editMask : mascara;
    edit->setInputMask(mascaraQt(m));
    // Wide enough for the whole mask filled in (digits, the usual content).
    edit->setMinimumWidth(
        edit->fontMetrics().horizontalAdvance(QString(edit->displayText().size(), QLatin1Char('0'))) + 16);
    const bool guardar = mascaraGuardaLiterais(m);
    acompanharLinha(edit, visao, [edit, &visao, campo, guardar] {
        // The row's value is not pushed into the edit while the user is typing in it, so a row
        // refresh does not wipe unsaved text.
        if (edit->hasFocus() && edit->isModified())
            return;
        // Setting the same value again would move the cursor past the mask.
        const QString valor = temLinha(visao) ? visao.text(campo) : QString();
        if (valorMascarado(edit, guardar) != valor)
            edit->setText(valor);
        edit->setModified(false);
    });
    // Stores the edit's value, or null when nothing was typed. Nothing is written if
    // garantirEdicao leaves the view browsing or the view is closed.
    auto gravar = [edit, &visao, campo, guardar] {
        garantirEdicao(visao);
        if (visao.state() == State::Browsing || !visao.isOpen())
            return;
        const QString valor = valorMascarado(edit, guardar);
        visao.setValue(campo, valor.isEmpty() ? QVariant() : QVariant(valor));
        edit->setModified(false);
    };
    // Each keystroke is written at once. A refused write keeps the edit marked modified, so the
    // editingFinished handler below runs gravar again through executarAcao.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, gravar] {
        try {
            gravar();
        } catch (const std::exception &) {
            edit->setModified(true); // reported on leaving the edit
        }
    });
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, gravar, &prompts] {
        if (edit->isModified())
            executarAcao(prompts, gravar);
    });
}

void ligarData(QDateEdit *data, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    data->setCalendarPopup(true);
    data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // 1900-01-01 is the earliest date on offer and also stands for the empty value, so that day
    // itself reads and stores as no date.
    data->setMinimumDate(QDate(1900, 1, 1));
    data->setSpecialValueText(QStringLiteral(" ")); // the minimum stands for no date
    // The filter is parented to the picker and goes with it.
    data->installEventFilter(new ApagarData(data));
    acompanharLinha(data, visao, [data, &visao, campo] {
        // Signals are blocked so that showing the row's date does not fire dateChanged and write
        // the date back.
        const QSignalBlocker bloqueio(data);
        const QVariant v = temLinha(visao) ? visao.value(campo) : QVariant();
        data->setDate(v.isValid() && !v.isNull() ? v.toDate() : data->minimumDate());
    });
    // Every date change, typed or picked, is written at once, and the minimum date is written as
    // null.
    QObject::connect(data, &QDateEdit::dateChanged, data, [data, &visao, campo, &prompts](const QDate &d) {
        executarAcao(prompts, [&] {
            garantirEdicao(visao);
            if (visao.state() == State::Browsing || !visao.isOpen())
                return;
            visao.setValue(campo, d == data->minimumDate() ? QVariant() : QVariant(d));
        });
    });
}

QButtonGroup *ligarTipoPessoa(QGroupBox *grupo, db::CachedView &visao, Prompts &prompts,
                              std::function<void(const QString &)> aoMudar)
{
    // Button ids 0, 1 and 2 index this array, so the ids, the button order and the stored codes
    // all line up.
    static const char *const tipos[] = {"J", "F", "E"};
    auto *botoes = new QButtonGroup(grupo);
    auto *layout = new QHBoxLayout(grupo);
    for (int i = 0; i < 3; ++i) {
        const QString tipo = QString::fromLatin1(tipos[i]);
        auto *b = new QRadioButton(QLatin1Char('&') + tipo, grupo);
        b->setObjectName(QStringLiteral("rbTipo") + tipo);
        botoes->addButton(b, i);
        layout->addWidget(b);
    }
    auto mostrar = [botoes, &visao, aoMudar] {
        // The stored type is compared with its padding trimmed. No row, or any value other than J,
        // F or E, clears all three buttons.
        const QString tipo = temLinha(visao) ? textoChave(visao.value(QStringLiteral("TIPO_PESSOA"))) : QString();
        int id = -1;
        for (int i = 0; i < 3; ++i)
            if (tipo == QLatin1String(tipos[i]))
                id = i;
        const QSignalBlocker bloqueio(botoes);
        if (id >= 0) {
            botoes->button(id)->setChecked(true);
        } else {
            // An exclusive group will not let its checked button be unchecked, so exclusivity is
            // lifted while the buttons are cleared.
            botoes->setExclusive(false);
            for (QAbstractButton *b : botoes->buttons())
                b->setChecked(false);
            botoes->setExclusive(true);
        }
        // The callback runs on every redraw, even when the type is empty.
        aoMudar(tipo);
    };
    acompanharLinha(grupo, visao, mostrar);
    QObject::connect(botoes, &QButtonGroup::idClicked, grupo, [&visao, &prompts, mostrar](int id) {
        // The chosen code goes to definirTipoPessoa, and any error it raises is reported by
        // executarAcao.
        executarAcao(prompts, [&] { definirTipoPessoa(visao, QString::fromLatin1(tipos[id])); });
        mostrar(); // a refused change shows the row's type again
    });
    return botoes;
}

QValidator::State Maiusculas::validate(QString &texto, int &) const
{
    // Never rejects: the text is only rewritten in place, so length and other limits stay with the
    // edit.
    texto = texto.toUpper();
    return Acceptable;
}

RodaComoSetas::RodaComoSetas(QWidget *janela) : QObject(janela), m_janela(janela)
{
    // Watching the window itself catches its Show and Hide events; the application-wide filter
    // added on Show sees wheel events aimed at any child.
    janela->installEventFilter(this);
    // A window that is already visible will not send a Show event, so the application filter is
    // added now.
    if (janela->isVisible())
        qApp->installEventFilter(this);
}

bool RodaComoSetas::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_janela && evento->type() == QEvent::Show) {
        qApp->installEventFilter(this);
        return false;
    }
    if (objeto == m_janela && evento->type() == QEvent::Hide) {
        qApp->removeEventFilter(this);
        // A leftover partial notch is dropped so it does not carry into the next showing.
        m_acumulado = 0;
        return false;
    }
    if (evento->type() != QEvent::Wheel)
        return false;
    auto *alvo = qobject_cast<QWidget *>(objeto);
    // Wheel events for widgets outside this window pass on untouched.
    if (!alvo || (alvo != m_janela && !m_janela->isAncestorOf(alvo)))
        return false;
    // One arrow per notch; fine-grained wheels add up to a notch first.
    m_acumulado += static_cast<QWheelEvent *>(evento)->angleDelta().y();
    QWidget *foco = m_janela->focusWidget();
    // A notch is 120 angle units. Deltas of 60 and then 60 send one Up key, a single 240 sends
    // two, and -50 sends nothing and is kept.
    while (m_acumulado >= 120 || m_acumulado <= -120) {
        const int tecla = m_acumulado > 0 ? Qt::Key_Up : Qt::Key_Down;
        m_acumulado += m_acumulado > 0 ? -120 : 120;
        // With no focused control the notch is still used up, just not sent anywhere.
        if (!foco)
            continue;
        QKeyEvent aperto(QEvent::KeyPress, tecla, Qt::NoModifier);
        QCoreApplication::sendEvent(foco, &aperto);
        QKeyEvent soltura(QEvent::KeyRelease, tecla, Qt::NoModifier);
        QCoreApplication::sendEvent(foco, &soltura);
    }
    // Every wheel event inside the window is eaten, even one below a full notch, so nothing in the
    // window scrolls.
    return true;
}

Direitos direitosDoUsuario(Shell &shell, const QString &registro)
{
    TDM *dm = shell.dm();
    // No data module, a closed user data set, or a data set with no rows yields a default
    // Direitos. Otherwise the rights are looked up by the CODIGO of the current user row.
    if (!dm || !dm->cdsUsuario || !dm->cdsUsuario->isOpen() || dm->cdsUsuario->recordCount() == 0)
        return {};
    return direitosDoRegistro(dm->conexao(), dm->cdsUsuario->value(QStringLiteral("CODIGO")).toInt(), registro);
}

} // namespace vestra
