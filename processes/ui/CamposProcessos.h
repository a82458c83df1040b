#pragma once

// Pieces the follow-up, cash-advance and expense windows share: buttons and
// boxes named as the forms name them, a read-only look, a text column
// typed through a mask, and a hook run before the first key reaches a field.

#include <QString>

#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace vestra {

class Prompts;
namespace db {
class CachedView;
}

QPushButton *botaoProcessos(QWidget *pai, const char *nome, const QString &texto);
QToolButton *botaoPesquisa(QWidget *pai, const char *nome, const QString &dica = QStringLiteral("Pesquisar"));
QGroupBox *caixa(QWidget *pai, const char *nome, const QString &titulo);
// Shown and selectable, never typed into; looks it.
void somenteLeitura(QLineEdit *e);

// A text column typed through `mascara` (Qt's notation, "99/99/9999"): the
// text is stored as shown, literals included, and a mask left blank stores
// nothing.
void ligarTextoMascarado(QLineEdit *e, db::CachedView &visao, const QString &campo, Prompts &prompts,
                         const QString &mascara);

// `antes` runs before a key, a paste or a click on one of its buttons
// changes `campo` (the edit itself or a box holding it and its buttons).
void antesDeDigitar(QWidget *campo, std::function<void()> antes);

} // namespace vestra
