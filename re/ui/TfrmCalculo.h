#pragma once

// The RE's check window ("Calculo"): the cover's totals, the sums over its
// additions and their differences (blue when nothing is left, red
// otherwise), the additions and the items read-only. The item grid's menu
// corrects the current item and carries the change into its addition; both
// grids write CSV lists; the addition grid's menu filters the items by the
// current addition (the filter stays on the item view until cancelled).

#include <QDialog>
#include <QVector>

class QLineEdit;
class QTableView;

namespace vestra {

class Shell;
class TDM;

namespace re {

class TfrmCalculo : public QDialog {
    Q_OBJECT
public:
    TfrmCalculo(Shell &shell, TDM &dm, QWidget *parent = nullptr);

    // The totals again (after every change made here).
    void atualizar();

    QLineEdit *caixaCapa(int i) const { return m_capa.value(i); }
    QLineEdit *caixaSoma(int i) const { return m_soma.value(i); }
    QLineEdit *caixaDiferenca(int i) const { return m_diferenca.value(i); }
    QTableView *gradeAdicoes() const { return m_adicoes; }
    QTableView *gradeItens() const { return m_itens; }

private:
    Shell &m_shell;
    TDM &m_dm;
    QVector<QLineEdit *> m_capa, m_soma, m_diferenca;
    QTableView *m_adicoes = nullptr;
    QTableView *m_itens = nullptr;
};

// Opens the window modally through the launcher, titled "Calculo".
void abrirCalculo(Shell &shell, TDM &dm);

} // namespace re
} // namespace vestra
