#pragma once

// The windows where a user fills the RE's own registers: the product
// catalogue the item import reads (TfrmProdutos) and the cover templates a
// new cover takes its header from (TfrmPadrao_RE, per client). Each is a grid
// of the rows, the record buttons and one edit per column.

#include <QDialog>

class QComboBox;
class QFormLayout;
class QVBoxLayout;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;
namespace db {
class CachedView;
}

// What both windows share: the bar, the edits and the grid over one view.
class TfrmCadastroRe : public QDialog {
    Q_OBJECT
public:
    db::CachedView &visao() const { return m_visao; }

protected:
    TfrmCadastroRe(Shell &shell, TDM &dm, db::CachedView &visao, QWidget *parent);
    // The bar, then an edit for each stored column of the view from
    // `primeiro` on (every one when empty), then the grid of `colunas`.
    void montar(QVBoxLayout *layout, const QString &registro, const QString &primeiro,
                const QList<QPair<QString, QString>> &colunas);

    Shell &m_shell;
    TDM &m_dm;
    db::CachedView &m_visao;
    BarraRegistro *m_barra = nullptr;
};

// "Cadastro de Produtos": every product of the catalogue.
class TfrmProdutos : public TfrmCadastroRe {
    Q_OBJECT
public:
    TfrmProdutos(Shell &shell, TDM &dm, QWidget *parent = nullptr);
};

// "Cadastro Padrão da RE": the templates of the client chosen at the top;
// a new template belongs to that client.
class TfrmPadrao_RE : public TfrmCadastroRe {
    Q_OBJECT
public:
    TfrmPadrao_RE(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    // Reads the templates of client `cliente` (the list follows).
    void escolherCliente(int cliente);

private:
    QComboBox *m_cliente = nullptr;
};

} // namespace vestra
