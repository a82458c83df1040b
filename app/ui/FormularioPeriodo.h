#pragma once

// The controls the period-report windows share ("Relatório - Período ..."):
// the " Opções " choice relabelling the process / client field and its
// search button, the two dates (the previous month proposed), "&Registrado",
// " Ordenar por ", and "CSV", "&Imprimir" (no printed form: disabled) and
// "&Sair" (closes the window). Each window connects what its report uses.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vestra {

// Ids of the " Opções " buttons.
enum class OpcaoPeriodo { Clientes, Processos, Todos };

struct FormularioPeriodo {
    QButtonGroup *opcoes = nullptr; // ids: OpcaoPeriodo
    QLabel *rotulo = nullptr;       // "Processo / Cliente", then per option
    QLineEdit *escolhido = nullptr; // read-only: shows the choice
    QPushButton *pesquisar = nullptr;
    QLineEdit *dataInicial = nullptr, *dataFinal = nullptr;
    QCheckBox *registrado = nullptr;
    QButtonGroup *ordem = nullptr; // ids: the order of `ordens`
    QPushButton *csv = nullptr, *imprimir = nullptr, *sair = nullptr;
};

// Builds the controls into `janela` (which gets a vertical layout), the
// dates set to the month before `hoje`; `ordens` are the object names and
// captions of the " Ordenar por " buttons, the first one checked.
FormularioPeriodo montarFormularioPeriodo(QDialog *janela, const QDate &hoje,
                                          const QList<QPair<QString, QString>> &ordens);

// Relabels the field for the checked option ("Cliente", "Processo", or
// "Todos clientes / processos" with the field and its button disabled).
void mostrarOpcaoPeriodo(const FormularioPeriodo &f);

// A typed date; an impossible or empty one throws (the general error report
// ends the command before anything is read).
QDate dataDigitada(const QLineEdit *campo);

} // namespace vestra
