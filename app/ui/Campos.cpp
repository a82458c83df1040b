/*
 * Binds edit widgets to one column of a cached view's current row. Each ligarCampo overload,
 * ligarLista and criarCampoData register a refresh through acompanharLinha that writes the row's
 * value into the widget, and connect the widget's edit signals so that typed or chosen values are
 * stored after garantirEdicao puts the view into editing. Number and date edits also get a
 * behaviour object, parented to the edit, that checks the text and records a refusal reason in a
 * widget property. avisarRecusa tells the user about that reason once and takes the focus back,
 * and campoRecusado scans a window for any refused field before saving. Messages name a field by a
 * caption set with legendarCampo or by a buddy label.
 */
#include "app/ui/Campos.h"

#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"
#include "platform/io/Numero.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QPlainTextEdit>

namespace vestra {

// Only a view that is browsing a row is switched to editing; a view already inserting or editing
// is left alone. An empty view stays browsing, and callers test for that afterwards to skip the
// store.
void garantirEdicao(db::CachedView &visao)
{
    if (visao.state() == db::CachedView::State::Browsing && visao.recordCount() > 0)
        visao.edit();
}

namespace {

// Stores typed text; a value the field refuses is reported when the user
// leaves the edit, and stays on screen for correction.
void gravarTexto(db::CachedView &visao, const QString &campo, const QString &texto)
{
    garantirEdicao(visao);
    // If the view is still browsing after the attempt (it has no row) or is closed, no value is
    // taken, so typing on an empty view changes only the screen.
    if (visao.state() == db::CachedView::State::Browsing || !visao.isOpen())
        return;
    // Empty text is stored as a null QVariant rather than an empty string, so clearing a field
    // nulls the column.
    visao.setValue(campo, texto.isEmpty() ? QVariant() : QVariant(texto));
}

// Without a current row the text is empty. Doubles go through the column's display format, but
// only when the column is known (i >= 0). Dates and timestamps use the dd/MM/yyyy forms that
// lerData and lerDataHora read back, and anything else uses the view's own text.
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
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return visao.text(campo);
}

// A non-empty value of this widget property marks the field as refused; the behaviours,
// avisarRecusa and campoRecusado all read it.
const char *const kRecusa = "vestraRecusa";   // why the field's text was refused
// Keeps a repeated refusal of the same text from showing its message again on every focus-out or
// Return.
const char *const kAvisado = "vestraAvisado"; // the user was told already

// An empty reason also clears kAvisado, so the next refusal is announced again. Setting a reason
// leaves kAvisado as it was, so refusing twice in a row warns only once.
void recusar(QWidget *w, const QString &motivo)
{
    w->setProperty(kRecusa, motivo);
    if (motivo.isEmpty())
        w->setProperty(kAvisado, false);
}

// Tells the user once why the field's text was refused and gives it the focus.
void avisarRecusa(QWidget *w, Prompts &prompts)
{
    const QString motivo = w->property(kRecusa).toString();
    if (motivo.isEmpty())
        return;
    if (!w->property(kAvisado).toBool()) {
        w->setProperty(kAvisado, true);
        prompts.avisar(motivo);
    }
    // The focus is taken back even when the message was already shown, so the user stays on the
    // refused field.
    w->setFocus();
}

// How a message names a field: by the caption the user reads beside it (the
// label whose buddy it is, or the caption given with legendarCampo), never
// by its column.
QString legendaDe(QWidget *w, const QString &campo)
{
    // A caption given with legendarCampo wins over any label.
    const QString dada = w->property("vestraLegenda").toString();
    if (!dada.isEmpty())
        return dada;
    // Otherwise the first label in the window whose buddy is the widget, or contains it (such as
    // the box around a date edit), names it.
    if (QWidget *janela = w->window())
        for (QLabel *l : janela->findChildren<QLabel *>())
            if (l->buddy() && (l->buddy() == w || l->buddy()->isAncestorOf(w))) {
                QString t = l->text();
                // Drops each "&" not followed by another, so "&&" keeps one ampersand. For example
                // "&Nome:" becomes "Nome:", and the loop below then trims it to "Nome".
                t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
                t = t.trimmed();
                while (t.endsWith(QLatin1Char(':')))
                    t.chop(1);
                if (!t.isEmpty())
                    return t;
            }
    // With no caption found, the name comes from legendaColuna applied to the column name.
    return legendaColuna(campo);
}

// A number field takes any text and checks it by the program's one rule for
// decimal text (io::lerNumero): a character that is no part of a number is
// refused with a message, never dropped silently ("12x3" is not 123), and
// so is "1,234.56" (a "." after the decimal comma). A valid value is stored
// as it is typed; a refused one stays on screen, and the row cannot be
// saved, until it is corrected.
class ComportamentoNumero : public QObject {
public:
    // Parented to the edit, so it is deleted with it. The filter watches focus-out and Return, and
    // each user edit (textEdited, which setText does not emit) is checked at once.
    ComportamentoNumero(QLineEdit *edit, db::CachedView &visao, QString campo, bool inteiro, Prompts &prompts)
        : QObject(edit), m_edit(edit), m_visao(visao), m_campo(std::move(campo)), m_inteiro(inteiro),
          m_prompts(prompts)
    {
        edit->installEventFilter(this);
        QObject::connect(edit, &QLineEdit::textEdited, this, [this] { conferir(); });
    }

    void mostrar()
    {
        // A row refresh never overwrites text that the user is typing in the focused edit.
        if (m_edit->hasFocus() && m_edit->isModified())
            return;
        m_edit->setText(textoExibido(m_visao, m_campo));
        m_edit->setModified(false);
        recusar(m_edit, {});
        // Remembers the stored value so that a later refused text can put it back in the row.
        m_antes = temLinha(m_visao) ? m_visao.value(m_campo) : QVariant();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != m_edit)
            return false;
        if (e->type() == QEvent::FocusOut) {
            // A focus move to a popup (a menu or list) is not a real leave, and a field with no
            // refusal has nothing to report.
            if (static_cast<QFocusEvent *>(e)->reason() == Qt::PopupFocusReason
                || m_edit->property(kRecusa).toString().isEmpty())
                return false;
            // The warning waits for the event loop, after the focus has moved. The QPointer guards
            // against the edit being destroyed meanwhile, and m_prompts is captured by reference,
            // so it must outlive the edit.
            QTimer::singleShot(0, m_edit, [e = QPointer<QLineEdit>(m_edit), &p = m_prompts] {
                if (e)
                    avisarRecusa(e, p);
            });
        } else if (e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(e)->key();
            // Return on a refused text warns and is consumed (true), so the key goes no further.
            if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && !m_edit->property(kRecusa).toString().isEmpty()) {
                avisarRecusa(m_edit, m_prompts);
                return true;
            }
        }
        return false;
    }

private:
    void conferir()
    {
        // Checks run in order: integer shape (integer columns only), then ambiguity, then parsing,
        // then range. For example, "12x3" on a Double column gets no value from lerNumero and is
        // refused as not a number, while "1.000" on an Integer column already fails the integer
        // pattern.
        const QString texto = m_edit->text().trimmed();
        const auto legenda = [this] { return legendaDe(m_edit, m_campo); };
        QVariant valor;
        QString motivo;
        // Empty text is always accepted and leaves valor invalid, so the column is set to null.
        if (!texto.isEmpty()) {
            // At most nine digits, so any accepted integer stays below 1,000,000,000 and fits in
            // 32 bits.
            static const QRegularExpression inteiro(QStringLiteral("^[-+]?\\d{1,9}$"));
            const io::LeituraNumero lido = io::lerNumero(texto);
            if (m_inteiro && !inteiro.match(texto).hasMatch())
                motivo = QStringLiteral("\"%1\" não é um número inteiro válido para o campo %2.").arg(texto, legenda());
            else if (lido.ambiguo)
                motivo = QStringLiteral("\"%1\" é ambíguo para o campo %2: use a vírgula como separador decimal.")
                             .arg(texto, legenda());
            else if (!lido.valor)
                motivo = QStringLiteral("\"%1\" não é um número válido para o campo %2.").arg(texto, legenda());
            else if (!dentroDaFaixa(*lido.valor))
                motivo = QStringLiteral("O campo %1 aceita valores de %2 a %3.")
                             .arg(legenda(), io::comoTexto(m_edit->property(kMinimo).toDouble(), io::Separador::Virgula),
                                  io::comoTexto(m_edit->property(kMaximo).toDouble(), io::Separador::Virgula));
            else
                valor = m_inteiro ? QVariant(qRound64(*lido.valor)) : QVariant(*lido.valor);
        }
        recusar(m_edit, {}); // a new text is told about anew
        recusar(m_edit, motivo);
        executarAcao(m_prompts, [&] {
            garantirEdicao(m_visao);
            if (m_visao.state() == db::CachedView::State::Browsing || !m_visao.isOpen())
                return;
            // While refused, the row keeps the value it had before the typing,
            // not what the keys before the wrong one made of it.
            m_visao.setValue(m_campo, motivo.isEmpty() ? valor : m_antes);
            // Only an accepted text clears modified. A refused text stays modified, so mostrar
            // keeps it on screen while the edit has the focus.
            if (motivo.isEmpty())
                m_edit->setModified(false);
        });
    }

    // Each bound applies only once limitarNumero has set it; an unset property leaves that side
    // open.
    bool dentroDaFaixa(double v) const
    {
        const QVariant minimo = m_edit->property(kMinimo), maximo = m_edit->property(kMaximo);
        return (!minimo.isValid() || v >= minimo.toDouble()) && (!maximo.isValid() || v <= maximo.toDouble());
    }

    static constexpr const char *kMinimo = "vestraMinimo";
    static constexpr const char *kMaximo = "vestraMaximo";
    QLineEdit *m_edit;
    db::CachedView &m_visao;
    QString m_campo;
    bool m_inteiro;
    Prompts &m_prompts;
    QVariant m_antes; // the row's value when the field last showed it
};

// What a number column can hold where the window keeps the plain edit:
// digits, a sign, and for decimals one comma (points group thousands).
QValidator *validadorNumero(const db::FieldDef &f, QObject *pai)
{
    // Integer: an optional minus and up to nine digits. Decimal: up to 18 digits or points, then
    // one comma with up to ten decimals. So "1.234,56" passes and "1,2,3" cannot be typed, because
    // the validator blocks the key instead of showing a message.
    const QString padrao = f.type == db::FieldType::Integer ? QStringLiteral("-?\\d{0,9}")
                                                            : QStringLiteral("-?[\\d.]{0,18}(,\\d{0,10})?");
    return new QRegularExpressionValidator(QRegularExpression(padrao), pai);
}

// In the mask "0" requires a digit, "9" allows a blank, and "_" after ";" is the blank character,
// so the time part of kMascaraDataHora may be left empty.
const QString kMascaraData = QStringLiteral("00/00/0000;_");
const QString kMascaraDataHora = QStringLiteral("00/00/0000 99:99:99;_");

// The date field's behaviour: the mask while it has the focus (so an empty
// date shows empty), and the typed date checked when the focus leaves or
// Return is pressed.
class ComportamentoData : public QObject {
public:
    ComportamentoData(QLineEdit *edit, db::CachedView &visao, QString campo, Prompts &prompts, bool comHora = false)
        : QObject(edit), m_edit(edit), m_visao(visao), m_campo(std::move(campo)), m_prompts(prompts),
          m_mascara(comHora ? kMascaraDataHora : kMascaraData), m_comHora(comHora)
    {
        edit->installEventFilter(this);
        edit->setPlaceholderText(comHora ? QStringLiteral("dd/mm/aaaa hh:mm:ss") : QStringLiteral("dd/mm/aaaa"));
        // Any keystroke clears the refusal and enters editing, but the value is stored only by
        // conferir, on leaving the edit or on Return.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this] {
            recusar(m_edit, {});
            executarAcao(m_prompts, [this] { garantirEdicao(m_visao); });
        });
    }

    void mostrar()
    {
        if (m_edit->hasFocus() && m_edit->isModified())
            return;
        const QString t = textoExibido(m_visao, m_campo);
        // An empty date without the focus drops the mask, so it shows blank instead of the mask's
        // separators.
        if (t.isEmpty() && !m_edit->hasFocus())
            m_edit->setInputMask(QString());
        m_edit->setText(t);
        m_edit->setModified(false);
        recusar(m_edit, {});
    }

    // Stores the typed date; false when it was refused.
    bool conferir()
    {
        QString texto = m_edit->text();
        // A mask with nothing typed still yields its separators; vazioNaMascara strips them to
        // find that the date is empty.
        if (!m_edit->inputMask().isEmpty() && vazioNaMascara(texto))
            texto.clear();
        // A time left blank in its mask leaves its separators behind.
        while (m_comHora && (texto.endsWith(QLatin1Char(':')) || texto.endsWith(QLatin1Char(' '))))
            texto.chop(1);
        // Empty text gives an invalid QDateTime, meaning "no date", while nullopt means
        // impossible. For example "31/02/2024" fails QDate's validity check, becomes nullopt and
        // is refused.
        const std::optional<QDateTime> data = m_comHora ? lerDataHora(texto) : lerDataComoMomento(texto);
        if (!data) {
            recusar(m_edit, m_comHora ? QStringLiteral("Data inválida: %1 no campo %2. Digite uma data existente no "
                                                       "formato dd/mm/aaaa, com a hora hh:mm:ss se quiser.")
                                            .arg(texto.trimmed(), legendaDe(m_edit, m_campo))
                                      : QStringLiteral("Data inválida: %1 no campo %2. Digite uma data existente no "
                                                       "formato dd/mm/aaaa.")
                                            .arg(texto.trimmed(), legendaDe(m_edit, m_campo)));
            return false;
        }
        recusar(m_edit, {});
        // Unmodified text is not stored again, so merely tabbing through the field does not put
        // the row into editing.
        if (!m_edit->isModified())
            return true;
        bool ok = true;
        executarAcao(m_prompts, [&] {
            // ok becomes true only if the action reaches its end, so an action cut short makes
            // conferir report false.
            ok = false;
            garantirEdicao(m_visao);
            if (m_visao.state() != db::CachedView::State::Browsing && m_visao.isOpen())
                m_visao.setValue(m_campo, !data->isValid()       ? QVariant()
                                          : m_comHora            ? QVariant(*data)
                                                                 : QVariant(data->date()));
            m_edit->setModified(false);
            ok = true;
        });
        return ok;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != m_edit)
            return false;
        // On entering, the mask is switched on and the text is set again under it. An empty date
        // puts the cursor at the start, and again after the event loop, once the focusing click
        // has been handled.
        if (e->type() == QEvent::FocusIn && m_edit->inputMask().isEmpty()) {
            const QString t = m_edit->text();
            m_edit->setInputMask(m_mascara);
            m_edit->setText(t);
            if (t.isEmpty())
                m_edit->setCursorPosition(0);
            QTimer::singleShot(0, m_edit, [e = QPointer<QLineEdit>(m_edit)] {
                if (e && vazioNaMascara(e->text()))
                    e->setCursorPosition(0);
            });
        } else if (e->type() == QEvent::FocusOut) {
            // The calendar is a popup, so opening it does not trigger the check.
            if (static_cast<QFocusEvent *>(e)->reason() == Qt::PopupFocusReason)
                return false;
            if (!conferir()) {
                // Told after the focus has settled, then taken back.
                QTimer::singleShot(0, m_edit, [e = QPointer<QLineEdit>(m_edit), &p = m_prompts] {
                    if (e)
                        avisarRecusa(e, p);
                });
            } else if (vazioNaMascara(m_edit->text())) {
                m_edit->setInputMask(QString());
                m_edit->clear();
            }
        } else if (e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(e)->key();
            // Return runs the check first; an accepted date lets the key go on to the edit.
            if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && !conferir()) {
                avisarRecusa(m_edit, m_prompts);
                return true;
            }
        }
        return false;
    }

private:
    // Takes the text by value, so remove() leaves the caller's string untouched.
    static bool vazioNaMascara(QString t)
    {
        return t.remove(QLatin1Char('/')).remove(QLatin1Char(':')).trimmed().isEmpty();
    }
    // Date-only columns are read as midnight so both kinds share one optional<QDateTime>; empty
    // text gives an invalid QDateTime as in lerDataHora.
    static std::optional<QDateTime> lerDataComoMomento(const QString &t)
    {
        const std::optional<QDate> d = lerData(t);
        if (!d)
            return std::nullopt;
        return d->isValid() ? QDateTime(*d, QTime(0, 0)) : QDateTime();
    }

    QLineEdit *m_edit;
    db::CachedView &m_visao;
    QString m_campo;
    Prompts &m_prompts;
    QString m_mascara;
    bool m_comHora;
};

ComportamentoData *ligarData(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts,
                             bool comHora = false)
{
    // The behaviour is owned by the edit, mostrar runs on each row refresh, and the pointer is
    // returned so the calendar button can call conferir.
    auto *c = new ComportamentoData(edit, visao, campo, prompts, comHora);
    acompanharLinha(edit, visao, [c] { c->mostrar(); });
    return c;
}

} // namespace

// Splits a date token from an optional time. For example "15/01/2026 10:20" gives the date from
// lerData and 10:20:00, because the missing seconds group reads as 0. "15012026 10:20" also works
// through lerData's eight-digit form, while "15/01/2026 25:00" makes an invalid QTime and gives
// nullopt.
std::optional<QDateTime> lerDataHora(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QDateTime();
    static const QRegularExpression forma(
        QStringLiteral("^(\\S+)(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = forma.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<QDate> d = lerData(m.captured(1));
    if (!d || !d->isValid())
        return std::nullopt;
    QTime hora(0, 0);
    if (!m.captured(2).isEmpty()) {
        hora = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (!hora.isValid())
            return std::nullopt;
    }
    return QDateTime(*d, hora);
}

void legendarCampo(QWidget *campo, const QString &legenda)
{
    // The property is read by legendaDe before any buddy label is looked up.
    campo->setProperty("vestraLegenda", legenda);
}

void limitarNumero(QLineEdit *edit, double minimo, double maximo)
{
    // Only ComportamentoNumero reads these (in dentroDaFaixa), so the limits apply only to edits
    // bound with the vestraConferirNumero property.
    edit->setProperty("vestraMinimo", minimo);
    edit->setProperty("vestraMaximo", maximo);
}

// With slashes, day and month may have one digit ("5/1/2026"), and eight bare digits read as
// ddMMyyyy ("15012026" is 15/01/2026). A date QDate rejects, such as "31/04/2026", gives nullopt.
std::optional<QDate> lerData(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QDate();
    // With the slashes, or the eight digits alone.
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$|^(\\d{2})(\\d{2})(\\d{4})$"));
    const auto m = forma.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    // p selects the capture groups, 1 to 3 for the slashed form and 4 to 6 for bare digits; QDate
    // takes year, month, day, hence p+2, p+1, p.
    const int p = m.captured(1).isEmpty() ? 4 : 1;
    const QDate d(m.captured(p + 2).toInt(), m.captured(p + 1).toInt(), m.captured(p).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QWidget *campoRecusado(QWidget *janela, Prompts &prompts)
{
    if (!janela)
        return nullptr;
    // Only visible widgets count, so a refused field under a hidden page does not stop saving; the
    // first match in findChildren order is reported.
    for (QWidget *w : janela->findChildren<QWidget *>())
        if (w->isVisible() && !w->property(kRecusa).toString().isEmpty()) {
            w->setProperty(kAvisado, false); // saving says it again
            avisarRecusa(w, prompts);
            return w;
        }
    return nullptr;
}

QWidget *criarCampoData(QWidget *pai, const QString &nome, db::CachedView &visao, const QString &campo,
                        Prompts &prompts)
{
    auto *caixa = new QWidget(pai);
    auto *linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(2);
    auto *edit = new QLineEdit(caixa);
    edit->setObjectName(nome);
    // Wide enough for eleven digit-widths plus 12 pixels, a little more than the ten characters of
    // a date.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    auto *botao = new QToolButton(caixa);
    botao->setObjectName(nome + QStringLiteral("Calendario"));
    botao->setText(QStringLiteral("..."));
    botao->setToolTip(QStringLiteral("Calendário"));
    // The button never takes the focus, so clicking it does not fire the edit's focus-out check.
    botao->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(edit, 1);
    linha->addWidget(botao);
    // Focus given to the box (by a buddy label or setFocus) is forwarded to the edit.
    caixa->setFocusProxy(edit);
    ComportamentoData *comportamento = ligarData(edit, visao, campo, prompts);

    QObject::connect(botao, &QToolButton::clicked, edit, [edit, comportamento] {
        // A popup child of the edit, deleted when closed; as a popup it takes the focus with
        // PopupFocusReason, which the date filter ignores.
        auto *calendario = new QCalendarWidget(edit);
        calendario->setObjectName(QStringLiteral("calendario"));
        calendario->setWindowFlags(Qt::Popup);
        calendario->setAttribute(Qt::WA_DeleteOnClose);
        calendario->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // An empty masked text is turned into empty first, which lerData reads as an invalid date;
        // an empty or unreadable date opens the calendar on today.
        const std::optional<QDate> atual = lerData(edit->text().remove(QLatin1Char('/')).trimmed().isEmpty()
                                                       ? QString()
                                                       : edit->text());
        calendario->setSelectedDate(atual && atual->isValid() ? *atual : QDate::currentDate());
        QObject::connect(calendario, &QCalendarWidget::activated, edit, [edit, calendario, comportamento](QDate d) {
            // The mask goes on before the text so the date fits it, and modified is set again
            // because setText clears it and conferir stores only modified text.
            edit->setInputMask(kMascaraData);
            edit->setText(d.toString(QStringLiteral("dd/MM/yyyy")));
            edit->setModified(true);
            recusar(edit, {});
            comportamento->conferir();
            calendario->close();
        });
        calendario->move(edit->mapToGlobal(QPoint(0, edit->height())));
        calendario->show();
    });
    return caixa;
}

// Chooses the binding by column type. Date and timestamp columns get the date behaviour; number
// columns get ComportamentoNumero only when the edit has the vestraConferirNumero property, and
// otherwise a validator. Text columns are capped at their size, and a column unknown to the view
// gets the plain text binding alone.
void ligarCampo(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    if (const int i = visao.fieldIndex(campo); i >= 0) {
        const db::FieldDef &f = visao.fields().at(i);
        if (f.type == db::FieldType::Date || f.type == db::FieldType::Timestamp) {
            ligarData(edit, visao, campo, prompts, f.type == db::FieldType::Timestamp);
            return;
        }
        if ((f.type == db::FieldType::Integer || f.type == db::FieldType::Double)
            && edit->property("vestraConferirNumero").toBool()) {
            auto *c = new ComportamentoNumero(edit, visao, campo, f.type == db::FieldType::Integer, prompts);
            acompanharLinha(edit, visao, [c] { c->mostrar(); });
            return;
        }
        if (f.type == db::FieldType::Integer || f.type == db::FieldType::Double)
            edit->setValidator(validadorNumero(f, edit));
        else if ((f.type == db::FieldType::Text || f.type == db::FieldType::FixedText) && f.size > 0
                 && edit->maxLength() > f.size)
            edit->setMaxLength(f.size);
    }
    acompanharLinha(edit, visao, [edit, &visao, campo] {
        // The refresh keeps text the user is typing in the focused edit, but clears modified in
        // every case.
        if (!edit->hasFocus() || !edit->isModified())
            edit->setText(textoExibido(visao, campo));
        edit->setModified(false);
    });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, &visao, campo] {
        try {
            // Each keystroke stores at once. If that throws, the edit stays modified so that
            // editingFinished stores it again through executarAcao.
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
    // Text is replaced only when it differs, so a refresh during typing does not move the cursor.
    acompanharLinha(edit, visao, [edit, &visao, campo] {
        const QString t = textoExibido(visao, campo);
        if (edit->toPlainText() != t)
            edit->setPlainText(t);
    });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, &visao, campo, &prompts] {
        // Only changes made while focused are stored, so the refresh's own setPlainText does not
        // write back.
        if (!edit->hasFocus())
            return;
        executarAcao(prompts, [&] { gravarTexto(visao, campo, edit->toPlainText()); });
    });
}

void ligarCampo(QCheckBox *caixa, db::CachedView &visao, const QString &campo, Prompts &prompts,
                const QString &marcado, const QString &desmarcado)
{
    acompanharLinha(caixa, visao, [caixa, &visao, campo, marcado] {
        // The blocker keeps the refresh from emitting signals. Any stored text other than marcado,
        // or no row at all, shows unchecked.
        const QSignalBlocker bloqueio(caixa);
        caixa->setChecked(temLinha(visao) && visao.text(campo) == marcado);
    });
    QObject::connect(caixa, &QCheckBox::clicked, caixa, [caixa, &visao, campo, marcado, desmarcado, &prompts] {
        // Only clicked, a user action, stores: marcado when checked, desmarcado when not.
        executarAcao(prompts, [&] { gravarTexto(visao, campo, caixa->isChecked() ? marcado : desmarcado); });
    });
}

void ligarCampo(QComboBox *lista, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    acompanharLinha(lista, visao, [lista, &visao, campo] {
        const QSignalBlocker bloqueio(lista);
        // Selects the item whose text equals the stored text; a value with no such item, or no
        // row, gives -1, which selects nothing.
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
    acompanharLinha(lista, visao, [lista, &visao, campo] {
        const QSignalBlocker bloqueio(lista);
        int indice = -1;
        // Items are matched by their data compared as text with the stored text. A null value
        // selects nothing, and when codes repeat the last match wins.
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
            // Stores the chosen item's data, not its caption, and nothing while the view stays
            // browsing.
            if (visao.state() != db::CachedView::State::Browsing)
                visao.setValue(campo, lista->currentData());
        });
    });
}

} // namespace vestra
