#pragma once

// Edits bound to a field of a cached view's current row: they show the row
// and typing puts the view into editing and stores the value at once.

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace vestra {

class Prompts;
namespace db {
class CachedView;
}

void ligarCampo(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts);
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
