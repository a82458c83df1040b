#pragma once

#include "app/core/Pesquisa.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QVariant>

class QButtonGroup;
class QLineEdit;
class QTableView;

namespace vestra {

class Shell;
namespace db {
class CachedView;
}

// Generic search over the search view: a radio group of the first n
// columns, a filter typed by the user (a literal, case-insensitive
// substring), and the grid. A row is chosen by double-click or Return when
// rows are shown.
class TfrmPesquisa : public QDialog {
    Q_OBJECT
public:
    TfrmPesquisa(Shell &shell, db::CachedView &cdsPesquisa, int colunasPesquisa, QWidget *parent = nullptr);
    bool escolhido() const { return m_escolhido; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void filtrar();
    void escolher();
    void mostrarMensagemCompleta();

    Shell &m_shell;
    db::CachedView &m_visao;
    int m_colunas;
    QButtonGroup *m_opcoes;
    QLineEdit *m_filtro;
    QTableView *m_grade;
    bool m_escolhido = false;
};

// Opens the search window for `pedido`. Returns the chosen row's `resultado`
// as text, or empty text when nothing was chosen.
QString Pesquisar(Shell &shell, const PedidoPesquisa &pedido);
// A Pesquisador for core code, over the shell's search window.
Pesquisador pesquisadorDe(Shell &shell);

} // namespace vestra
