#pragma once

// Edits bound to a field of a cached view's current row: they show the row
// and typing puts the view into editing and stores the value at once.

#include <QString>

#include <optional>

class QCheckBox;
class QDate;
class QDateTime;
class QWidget;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace vestra {

class Prompts;
namespace db {
class CachedView;
}

// On a number column the edit checks what is typed by the program's one
// rule for decimal text: anything that is not a number ("12x3", "1,234.56")
// is refused with a message naming the field's caption, never cut down to
// digits; on a date column it is the date field below, on a date-and-time
// column the same with an optional time ("15/01/2026" or "15/01/2026
// 10:20:30"); on a text column no more than its size.
void ligarCampo(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts);

// The caption messages name a field by when no label is its buddy.
void legendarCampo(QWidget *campo, const QString &legenda);
// A number field that takes only values from `minimo` to `maximo`
// (percentages: 0 to 100).
void limitarNumero(QLineEdit *edit, double minimo, double maximo);

// The date field of the whole program: empty shows empty, typing follows the
// mask "dd/mm/aaaa", an impossible date is refused with a message and keeps
// the focus (the row cannot be saved meanwhile), and the calendar button
// opens on the field's date or on today. The edit is named `nome`, its
// button `nome` + "Calendario".
QWidget *criarCampoData(QWidget *pai, const QString &nome, db::CachedView &visao, const QString &campo,
                        Prompts &prompts);

// "dd/mm/aaaa" as a date: nothing for an impossible date, an invalid QDate
// for an empty text.
std::optional<QDate> lerData(const QString &texto);
// "dd/mm/aaaa" with an optional " hh:mm" or " hh:mm:ss"; nothing for an
// impossible one, an invalid QDateTime for an empty text.
std::optional<QDateTime> lerDataHora(const QString &texto);

// The first field of `janela` holding a value it refused, after telling the
// user why and giving it the focus; null when every field is fine. Saving
// checks this first.
QWidget *campoRecusado(QWidget *janela, Prompts &prompts);
void ligarCampo(QPlainTextEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts);
// Checked = `marcado`, unchecked = `desmarcado`.
void ligarCampo(QCheckBox *caixa, db::CachedView &visao, const QString &campo, Prompts &prompts,
                const QString &marcado = QStringLiteral("S"), const QString &desmarcado = QStringLiteral("N"));
// A list of fixed texts (choose only).
void ligarCampo(QComboBox *lista, db::CachedView &visao, const QString &campo, Prompts &prompts);

// A list whose entries stand for stored codes: (caption, code) pairs.
void ligarLista(QComboBox *lista, db::CachedView &visao, const QString &campo, Prompts &prompts,
                const QList<QPair<QString, QVariant>> &entradas);

// Puts the view's current row into editing when it is browsing a row.
void garantirEdicao(db::CachedView &visao);

} // namespace vestra
