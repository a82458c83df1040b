#pragma once

// "Cadastro Padrão da DU-E": the DU-E templates, one per reference, each for
// a client or for all clients. A new DU-E copies its header and its
// capa-item defaults from its client's template.

#include <QDialog>

class QLineEdit;
class QTabWidget;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;
} // namespace vestra

namespace vestra::due {

class ControladorPadraoDue;

class TfrmDUE_Padrao : public QDialog {
    Q_OBJECT
public:
    TfrmDUE_Padrao(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    ~TfrmDUE_Padrao() override;

    ControladorPadraoDue &controlador() const { return *m_c; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void montar();
    QWidget *montarCapa();
    QWidget *montarCapaItens();
    QWidget *montarObservacoes();
    void atualizarBuscas();

    Shell &m_shell;
    TDM &m_dm;
    ControladorPadraoDue *m_c = nullptr;
    QLineEdit *m_referencia = nullptr;
    QTabWidget *m_abas = nullptr;
    BarraRegistro *m_barra = nullptr;
};

} // namespace vestra::due
