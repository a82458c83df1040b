/*
 * Builds the period DE report dialog on the shared period form and wires its controls. Turning an
 * option on updates the form, F12 in the start date opens the column-list editor through
 * executarAcao, and the CSV button runs gerarCsv, which writes the report for the typed dates.
 * pastaSalvar reads the configured save folder for both this report and the RE / DE CSV command.
 * abrirRelatorioPeriodoDe opens the dialog through AbrirJanela with the file-level window pointer.
 */
#include "de/ui/TfrmRelatorio_Periodo_DE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/TfrmPesquisa.h"
#include "de/core/CsvReDe.h"
#include "de/core/RelatorioPeriodoDe.h"
#include "platform/db/CachedView.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace vestra::de {

namespace {

TfrmRelatorio_Periodo_DE *frmRelatorio_Periodo_DE = nullptr;

// Empty when the configuration view is closed or has no row; otherwise its PATH_XML_SAVE text.
QString pastaSalvar(TDM &dm)
{
    return dm.cdsConfiguracao->isOpen() && dm.cdsConfiguracao->recordCount() > 0
               ? dm.cdsConfiguracao->text(QStringLiteral("PATH_XML_SAVE"))
               : QString();
}

} // namespace

TfrmRelatorio_Periodo_DE::TfrmRelatorio_Periodo_DE(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("frmRelatorio_Periodo_DE"));
    // The form's dates start from the shell clock's today, and the three order buttons are given
    // as object name and caption.
    m_f = montarFormularioPeriodo(this, m_shell.relogio().today(),
                                  {{QStringLiteral("rbOrdemProcesso"), QStringLiteral("&Processos")},
                                   {QStringLiteral("rbOrdemNumeroDe"), QStringLiteral("&Número DE")},
                                   {QStringLiteral("rbOrdemData"), QStringLiteral("&Data Crescente")}});
    // idToggled fires both for the button turned off and for the one turned on; only the one
    // turned on refreshes the form.
    connect(m_f.opcoes, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            mostrarOpcaoPeriodo(m_f);
    });
    // Lets an F12 typed in the start date reach eventFilter before the editor handles it.
    m_f.dataInicial->installEventFilter(this);
    conectar(m_f.csv, m_shell.prompts(), [this] { gerarCsv(); });
    resize(520, sizeHint().height());
}

bool TfrmRelatorio_Periodo_DE::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_f.dataInicial && evento->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_F12) {
        executarAcao(m_shell.prompts(), [this] { editarModeloPeriodoDe(m_dm.conexao(), m_shell.prompts()); });
        // Returning true consumes the key; other keys and other objects go on to QDialog.
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmRelatorio_Periodo_DE::gerarCsv()
{
    const QDate inicio = dataDigitada(m_f.dataInicial);
    const QDate fim = dataDigitada(m_f.dataFinal);
    QString caminho;
    // Only a Gravado result opens a folder, the one holding the file whose path the report call
    // filled in; other results leave nothing open.
    if (gerarRelatorioPeriodoDe(m_dm.conexao(), m_shell.prompts(), m_shell.relogio(), inicio, fim,
                                pastaSalvar(m_dm), &caminho)
        == ResultadoPeriodoDe::Gravado)
        AbrirPasta(QFileInfo(caminho).absolutePath());
}

void abrirRelatorioPeriodoDe(Shell &shell, TDM &dm)
{
    AbrirJanela(frmRelatorio_Periodo_DE, QStringLiteral("Relatório - Período DE"), shell, dm);
}

void gerarCsvReDe(Shell &shell, TDM &dm)
{
    // Uses the same save folder as the period report.
    gerarCsvReDe(dm.conexao(), shell.prompts(), pesquisadorDe(shell), pastaSalvar(dm));
}

} // namespace vestra::de
