#include "app/ui/Campos.h"

#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QPlainTextEdit>

namespace vestra {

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

const char *const kRecusa = "vestraRecusa";   // why the field's text was refused
const char *const kAvisado = "vestraAvisado"; // the user was told already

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
    w->setFocus();
}

const QString kMascaraData = QStringLiteral("00/00/0000;_");

// The date field's behaviour: the mask while it has the focus (so an empty
// date shows empty), and the typed date checked when the focus leaves or
// Return is pressed.
class ComportamentoData : public QObject {
public:
    ComportamentoData(QLineEdit *edit, db::CachedView &visao, QString campo, Prompts &prompts)
        : QObject(edit), m_edit(edit), m_visao(visao), m_campo(std::move(campo)), m_prompts(prompts)
    {
        edit->installEventFilter(this);
        edit->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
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
        if (!m_edit->inputMask().isEmpty() && QString(texto).remove(QLatin1Char('/')).trimmed().isEmpty())
            texto.clear();
        const std::optional<QDate> data = lerData(texto);
        if (!data) {
            recusar(m_edit, QStringLiteral("Data inválida: %1. Digite uma data existente no formato dd/mm/aaaa.")
                                .arg(texto.trimmed()));
            return false;
        }
        recusar(m_edit, {});
        if (!m_edit->isModified())
            return true;
        bool ok = true;
        executarAcao(m_prompts, [&] {
            ok = false;
            garantirEdicao(m_visao);
            if (m_visao.state() != db::CachedView::State::Browsing && m_visao.isOpen())
                m_visao.setValue(m_campo, data->isValid() ? QVariant(*data) : QVariant());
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
        if (e->type() == QEvent::FocusIn && m_edit->inputMask().isEmpty()) {
            const QString t = m_edit->text();
            m_edit->setInputMask(kMascaraData);
            m_edit->setText(t);
            if (t.isEmpty())
                m_edit->setCursorPosition(0);
            QTimer::singleShot(0, m_edit, [e = QPointer<QLineEdit>(m_edit)] {
                if (e && e->text().remove(QLatin1Char('/')).trimmed().isEmpty())
                    e->setCursorPosition(0);
            });
        } else if (e->type() == QEvent::FocusOut) {
            if (static_cast<QFocusEvent *>(e)->reason() == Qt::PopupFocusReason)
                return false;
            if (!conferir()) {
                // Told after the focus has settled, then taken back.
                QTimer::singleShot(0, m_edit, [e = QPointer<QLineEdit>(m_edit), &p = m_prompts] {
                    if (e)
                        avisarRecusa(e, p);
                });
            } else if (m_edit->text().remove(QLatin1Char('/')).trimmed().isEmpty()) {
                m_edit->setInputMask(QString());
                m_edit->clear();
            }
        } else if (e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(e)->key();
            if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && !conferir()) {
                avisarRecusa(m_edit, m_prompts);
                return true;
            }
        }
        return false;
    }

private:
    QLineEdit *m_edit;
    db::CachedView &m_visao;
    QString m_campo;
    Prompts &m_prompts;
};

ComportamentoData *ligarData(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    auto *c = new ComportamentoData(edit, visao, campo, prompts);
    acompanharLinha(edit, visao, [c] { c->mostrar(); });
    return c;
}

// What a number column can hold: digits, a sign, and for decimals one comma
// (points are thousands separators).
QValidator *validadorNumero(const db::FieldDef &f, QObject *pai)
{
    const QString padrao = f.type == db::FieldType::Integer
                               ? QStringLiteral("-?\\d{0,9}")
                               : QStringLiteral("-?[\\d.]{0,18}(,\\d{0,10})?");
    return new QRegularExpressionValidator(QRegularExpression(padrao), pai);
}

} // namespace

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
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    auto *botao = new QToolButton(caixa);
    botao->setObjectName(nome + QStringLiteral("Calendario"));
    botao->setText(QStringLiteral("..."));
    botao->setToolTip(QStringLiteral("Calendário"));
    botao->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(edit, 1);
    linha->addWidget(botao);
    caixa->setFocusProxy(edit);
    ComportamentoData *comportamento = ligarData(edit, visao, campo, prompts);

    QObject::connect(botao, &QToolButton::clicked, edit, [edit, comportamento] {
        auto *calendario = new QCalendarWidget(edit);
        calendario->setObjectName(QStringLiteral("calendario"));
        calendario->setWindowFlags(Qt::Popup);
        calendario->setAttribute(Qt::WA_DeleteOnClose);
        calendario->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        const std::optional<QDate> atual = lerData(edit->text().remove(QLatin1Char('/')).trimmed().isEmpty()
                                                       ? QString()
                                                       : edit->text());
        calendario->setSelectedDate(atual && atual->isValid() ? *atual : QDate::currentDate());
        QObject::connect(calendario, &QCalendarWidget::activated, edit, [edit, calendario, comportamento](QDate d) {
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

void ligarCampo(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    if (const int i = visao.fieldIndex(campo); i >= 0) {
        const db::FieldDef &f = visao.fields().at(i);
        if (f.type == db::FieldType::Date) {
            ligarData(edit, visao, campo, prompts);
            return;
        }
        if (f.type == db::FieldType::Integer || f.type == db::FieldType::Double)
            edit->setValidator(validadorNumero(f, edit));
        else if ((f.type == db::FieldType::Text || f.type == db::FieldType::FixedText) && f.size > 0
                 && edit->maxLength() > f.size)
            edit->setMaxLength(f.size);
    }
    acompanharLinha(edit, visao, [edit, &visao, campo] {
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
    acompanharLinha(edit, visao, [edit, &visao, campo] {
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
    acompanharLinha(caixa, visao, [caixa, &visao, campo, marcado] {
        const QSignalBlocker bloqueio(caixa);
        caixa->setChecked(temLinha(visao) && visao.text(campo) == marcado);
    });
    QObject::connect(caixa, &QCheckBox::clicked, caixa, [caixa, &visao, campo, marcado, desmarcado, &prompts] {
        executarAcao(prompts, [&] { gravarTexto(visao, campo, caixa->isChecked() ? marcado : desmarcado); });
    });
}

void ligarCampo(QComboBox *lista, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    acompanharLinha(lista, visao, [lista, &visao, campo] {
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
    acompanharLinha(lista, visao, [lista, &visao, campo] {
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
