#pragma once

// The cash-advance window: the process reference, the cash advance with its
// record buttons, client, dates, values and texts, and the box of its expense
// lines with their entries, grid and total. The window only shows and binds;
// the rules are ControladorNumerario's.

#include "processes/core/ControladorNumerario.h"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;

// What "&Gerar" does: by default it prints the cash advances of the process
// loaded in the window (the current row of TDM's process view and its
// cash-advance views) with the report "Numerario" and the office logo as
// "pLogo". Tests put their own in; none given puts the report back.
using ImpressaoNumerario = std::function<void(Shell &shell, TDM &dm)>;
void definirImpressaoNumerario(ImpressaoNumerario imprimir);

class TfrmNumerario : public QDialog {
    Q_OBJECT
public:
    TfrmNumerario(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    ~TfrmNumerario() override;

    ControladorNumerario &controlador() const { return *m_controlador; }
    void definirPesquisador(Pesquisador pesquisador) { m_pesquisador = std::move(pesquisador); }
    // Return in the reference field: the mask applied, then the process.
    bool carregarProcesso(const QString &digitado);
    // "&Gerar": the report of the process's cash advances.
    void gerar();

    // An unsaved cash advance is asked about; the process view closes.
    void done(int resultado) override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QGroupBox *montarNumerario();
    QGroupBox *montarDespesas();
    QLineEdit *campo(QWidget *pai, const QString &coluna, const char *nome);
    ControladorNumerario::EntradaDespesa entradas() const;
    void preencher(const ControladorNumerario::EntradaDespesa &e);
    void atualizar();
    // Entering the reference: the typing is saved or dropped (as the user
    // answers), then the process view closes.
    void sairDoProcesso();

    Shell &m_shell;
    TDM &m_dm;
    Pesquisador m_pesquisador;
    ControladorNumerario *m_controlador = nullptr;
    BarraRegistro *m_barra = nullptr;
    QLineEdit *m_referencia = nullptr;
    QGroupBox *m_numerario = nullptr, *m_despesas = nullptr, *m_controle = nullptr;
    QAbstractButton *m_gerar = nullptr, *m_textoObs = nullptr, *m_textoDesc = nullptr;
    QLineEdit *m_codigo = nullptr, *m_descricao = nullptr, *m_historico = nullptr, *m_moeda = nullptr,
              *m_taxa = nullptr, *m_valor = nullptr;
    QTableView *m_grade = nullptr;
};

} // namespace vestra
