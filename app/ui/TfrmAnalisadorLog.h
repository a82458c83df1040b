#pragma once

#include <QColor>
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QTableView;

namespace vestra {

class Shell;
class TDM;
namespace db {
class CachedView;
}

// Colours of the cells of a row of values before: red with white text when
// the value after of the same column (ignoring case) differs, white with
// black text when it is equal (blue with white text when selected); the
// grid's own colours when the column has no value after.
struct CoresCelula {
    bool normal = true;
    QColor fundo;
    QColor texto;
    bool negrito = false;
};
CoresCelula coresValorAntes(const db::CachedView &antes, const db::CachedView &depois, int linha, bool selecionada);

// The change log: one row per logged change, its values before and after;
// a value before is painted red when the value after differs. The log is
// read when the window is shown, newest first, a page at a time: scrolling
// to the end of the grid reads the next page; a period reads only its days.
class TfrmAnalisadorLog : public QDialog {
    Q_OBJECT
public:
    TfrmAnalisadorLog(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    ~TfrmAnalisadorLog() override;

    // Reads the next page when the last read was a full one.
    void lerMais();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ler();
    void lerPagina(int quantidade);
    void apagarTudo();

    Shell &m_shell;
    TDM &m_dm;
    QTableView *m_grade = nullptr;
    QCheckBox *m_periodo = nullptr;
    QDateEdit *m_de = nullptr;
    QDateEdit *m_ate = nullptr;
    int m_quantidade = 0; // rows asked for by the last read
    bool m_lendo = false;
};

} // namespace vestra
