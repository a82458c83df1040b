#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vestra {

class Shell;
class TDM;
} // namespace vestra

namespace vestra::due {

// "Relatório - Período DUE": the DU-Es of an exporter, a process or all,
// registered within a period, written as a summary or detailed CSV file.
class TfrmRelatorio_Periodo_DUE : public QDialog {
    Q_OBJECT
public:
    TfrmRelatorio_Periodo_DUE(Shell &shell, TDM &dm, QWidget *parent = nullptr);

    // The exporter or process code chosen with the search button.
    std::optional<int> codigoEscolhido() const { return m_codigo; }

private:
    void opcaoMudou();
    void pesquisar();
    void gerarCsv();

    Shell &m_shell;
    TDM &m_dm;
    QLineEdit *m_dataInicial, *m_dataFinal;
    QButtonGroup *m_opcoes, *m_ordem;
    QLabel *m_rotulo;
    QLineEdit *m_escolhido;
    QPushButton *m_pesquisar;
    QAbstractButton *m_registrado;
    std::optional<int> m_codigo;
};

} // namespace vestra::due
