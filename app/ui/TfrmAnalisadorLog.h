#pragma once

#include <QColor>
#include <QDialog>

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
// a value before is painted red when the value after differs.
class TfrmAnalisadorLog : public QDialog {
    Q_OBJECT
public:
    TfrmAnalisadorLog(Shell &shell, TDM &dm, QWidget *parent = nullptr);

private:
    void apagarTudo();

    Shell &m_shell;
    TDM &m_dm;
};

} // namespace vestra
