#pragma once

#include <QDialog>
#include <QVariant>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;

// Opening an export process: a new one (with an automatic reference when the
// configuration has a mask) or the header of an existing one.
class TfrmAberturaProcesso : public QDialog {
    Q_OBJECT
public:
    TfrmAberturaProcesso(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    void done(int r) override;

private:
    void incluir();
    void salvar();
    void cancelar();
    void proporNovaReferencia(const QString &anterior);
    void editar();
    void procurar();
    void escolherCliente(const QString &codigo);
    void escolherDespachante(const QString &codigo);
    void atualizar();

    Shell &m_shell;
    TDM &m_dm;
    QLineEdit *m_referencia, *m_cliente, *m_refCliente, *m_despachante;
    QList<QWidget *> m_campos;
    BarraRegistro *m_barra;
    QAbstractButton *m_incluir, *m_salvar, *m_cancelar, *m_editar;
    QPushButton *m_procurar;
    // The automatic reference being inserted: the counter as read and the
    // number it proposes.
    struct Automatica {
        bool ativa = false;
        QVariant nrSerie;
        QString lida;
        QString nova;
    } m_auto;
};

// Opens the process view on one reference (the local filter matching it).
void abrirProcessoPorReferencia(TDM &dm, const QString &referencia);

// "Processos" → "&Duplicar".
void duplicarProcesso(Shell &shell, TDM &dm);

} // namespace vestra
