#pragma once

// Edits of the party windows: masked edits, a date picker, the person-type radio group, upper-case typing, and the
// mouse wheel working as the arrow keys.

#include <QObject>
#include <QString>
#include <QValidator>

#include <functional>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace vestra {

class Prompts;
class Shell;
struct Direitos;
namespace db {
class CachedView;
}

// A column's edit mask ("mask;keep-literals;blank", the mask in the notation
// of the column catalogue: "0" a digit that must be typed, "9" one that may
// be, "\" a literal next) as Qt's input mask, and whether the literals are
// stored with the value.
QString mascaraQt(const QString &mascara);
bool mascaraGuardaLiterais(const QString &mascara);
// The value an edit with such a mask stores: the typed characters alone, or
// with the literals.
QString valorMascarado(const QLineEdit *edit, bool guardarLiterais);

// A masked edit bound to a column (the mask given, or the column's own).
void ligarCampoMascara(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts,
                       const QString &mascara = {});

// A date picker on a date column; the empty date shows blank, Delete empties it.
void ligarData(QDateEdit *data, db::CachedView &visao, const QString &campo, Prompts &prompts);

// The " TIPO PESSOA " group: "&J", "&F", "&E". `aoMudar` runs with the
// row's type whenever it is shown or chosen.
QButtonGroup *ligarTipoPessoa(QGroupBox *grupo, db::CachedView &visao, Prompts &prompts,
                              std::function<void(const QString &tipo)> aoMudar);

// Typing comes out in upper case.
class Maiusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &texto, int &) const override;
};

// While `janela` shows, a mouse-wheel notch over it presses the Down arrow
// (wheel turned toward the user) or the Up arrow (turned away) in the
// window's focused control. Nothing outside the window is touched, and the
// filter goes when the window hides.
class RodaComoSetas : public QObject {
public:
    explicit RodaComoSetas(QWidget *janela);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QWidget *m_janela;
    int m_acumulado = 0;
};

// The logged-in user's rights over a register (every right without a login).
Direitos direitosDoUsuario(Shell &shell, const QString &registro);

} // namespace vestra
