#pragma once

// The totals window ("Soma"): the DU-E header's totals, the items' values,
// their sums and the differences, blue when nothing is left and red
// otherwise. The grid's menu corrects the current item ("Alterar …") and
// writes the item values to a CSV file. It shows every item of the DU-E;
// the DU-E window's item filter comes back when it closes.

#include <QDialog>
#include <QVector>

#include <memory>

class QLineEdit;
class QTableView;

namespace vestra {

class Shell;
class TDM;
} // namespace vestra

namespace vestra::due {

namespace percurso {
class SemFiltro;
}

class TfrmDUE_Calculo : public QDialog {
    Q_OBJECT
public:
    TfrmDUE_Calculo(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    ~TfrmDUE_Calculo() override;

    // The sums and differences again (after every change made here).
    void atualizar();

    QLineEdit *caixaCapa(int coluna) const { return m_capa.value(coluna); }
    QLineEdit *caixaSoma(int coluna) const { return m_soma.value(coluna); }
    QLineEdit *caixaDiferenca(int coluna) const { return m_diferenca.value(coluna); }
    QTableView *grade() const { return m_grade; }

private:
    void exportarCsv();

    Shell &m_shell;
    TDM &m_dm;
    std::unique_ptr<percurso::SemFiltro> m_semFiltro;
    QVector<QLineEdit *> m_capa, m_soma, m_diferenca;
    QTableView *m_grade = nullptr;
};

// Opens the window modally through the launcher, titled "Soma".
void abrirSomaDue(Shell &shell, TDM &dm);

} // namespace vestra::due
