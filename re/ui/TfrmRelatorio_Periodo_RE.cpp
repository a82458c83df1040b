/*
 * Runs the period-report dialog. The constructor builds the shared period form with three order
 * buttons and shows the remembered client. Toggling an option on calls opcaoMudou, the search
 * button calls pesquisar and the CSV button calls gerarCsv. The client and process choices live in
 * the object escolhaPeriodoRe returns for dm, not in the dialog. gerarCsv reads the form into a
 * FiltroPeriodoRe and passes it, with the configured folder, to gerarRelatorioPeriodoRe; it then
 * opens the folder of the returned file.
 */
#include "re/ui/TfrmRelatorio_Periodo_RE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"
#include "re/core/RelatorioPeriodoRe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace vestra::re {

namespace {

TfrmRelatorio_Periodo_RE *frmRelatorio_Periodo_RE = nullptr;

} // namespace

TfrmRelatorio_Periodo_RE::TfrmRelatorio_Periodo_RE(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_pesquisador(pesquisadorDe(shell))
{
    setObjectName(QStringLiteral("frmRelatorio_Periodo_RE"));
    Prompts &pr = m_shell.prompts();
    m_f = montarFormularioPeriodo(this, m_shell.relogio().today(),
                                  {{QStringLiteral("rbOrdemProcesso"), QStringLiteral("&Processos                 ")},
                                   {QStringLiteral("rbOrdemNumeroRe"), QStringLiteral("&Número RE        ")},
                                   {QStringLiteral("rbOrdemData"), QStringLiteral("&Data Crescente")}});
    // The remembered client is shown before any toggle happens, because opcaoMudou runs only once
    // an option is toggled on.
    m_f.escolhido->setText(escolhaPeriodoRe(dm).cliente);

    // An exclusive group emits idToggled twice per switch: once for the button turned off and once
    // for the one turned on. Checking marcado runs opcaoMudou only once, with the new button
    // checked.
    connect(m_f.opcoes, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            opcaoMudou();
    });
    conectar(m_f.pesquisar, pr, [this] { pesquisar(); });
    conectar(m_f.csv, pr, [this] { gerarCsv(); });
    resize(520, sizeHint().height());
}

void TfrmRelatorio_Periodo_RE::opcaoMudou()
{
    mostrarOpcaoPeriodo(m_f);
    const EscolhaPeriodoRe &escolha = escolhaPeriodoRe(m_dm);
    switch (OpcaoPeriodoRe(m_f.opcoes->checkedId())) {
    case OpcaoPeriodoRe::Clientes:
        m_f.escolhido->setText(escolha.cliente);
        break;
    case OpcaoPeriodoRe::Processos:
        m_f.escolhido->setText(escolha.processo);
        break;
    case OpcaoPeriodoRe::Todos:
        break;
    }
}

void TfrmRelatorio_Periodo_RE::pesquisar()
{
    // This is a non-const reference, so each search result is written back into the shared choice.
    // gerarCsv and later windows read that choice.
    EscolhaPeriodoRe &escolha = escolhaPeriodoRe(m_dm);
    switch (OpcaoPeriodoRe(m_f.opcoes->checkedId())) {
    case OpcaoPeriodoRe::Clientes: {
        // Whatever the search returns replaces the remembered client. An empty result skips the
        // database check and clears both the choice and the box.
        escolha.cliente = m_pesquisador({QStringLiteral("clientes"),
                                         QStringLiteral("nome, cnpj, cpf, codigo, referencia"), 4,
                                         QStringLiteral("nome")});
        if (!escolha.cliente.isEmpty()) {
            // The name as the register holds it; a client gone meanwhile is no choice.
            const QVariant nome = m_dm.conexao().queryValue(
                QStringLiteral("select first 1 NOME from CLIENTES where upper(NOME) = upper(?)"), {escolha.cliente});
            escolha.cliente = nome.isValid() ? nome.toString() : QString();
        }
        m_f.escolhido->setText(escolha.cliente);
        break;
    }
    case OpcaoPeriodoRe::Processos:
        // The process code is stored as the search returns it, with no check against the database.
        // An empty result clears the remembered process.
        escolha.processo = m_pesquisador({QStringLiteral("processo order by cod_processo desc"),
                                          QStringLiteral("referencia, ref_cliente, cod_processo"), 2,
                                          QStringLiteral("cod_processo")});
        m_f.escolhido->setText(escolha.processo);
        break;
    case OpcaoPeriodoRe::Todos:
        break;
    }
}

void TfrmRelatorio_Periodo_RE::gerarCsv()
{
    FiltroPeriodoRe filtro;
    filtro.inicio = dataDigitada(m_f.dataInicial);
    filtro.fim = dataDigitada(m_f.dataFinal);
    filtro.opcao = OpcaoPeriodoRe(m_f.opcoes->checkedId());
    filtro.cliente = escolhaPeriodoRe(m_dm).cliente;
    filtro.processo = escolhaPeriodoRe(m_dm).processo;
    filtro.registrado = m_f.registrado->isChecked();
    filtro.ordem = OrdemPeriodoRe(m_f.ordem->checkedId());
    // The folder comes from PATH_XML_SAVE on the configuration's current record. It is used only
    // when the dataset is open and has rows; otherwise an empty folder is passed.
    const QString pasta = m_dm.cdsConfiguracao->isOpen() && m_dm.cdsConfiguracao->recordCount() > 0
                              ? m_dm.cdsConfiguracao->text(QStringLiteral("PATH_XML_SAVE"))
                              : QString();
    const std::optional<QString> caminho =
        gerarRelatorioPeriodoRe(m_dm.conexao(), m_shell.prompts(), m_shell.relogio(), filtro, pasta);
    // An empty optional opens nothing. Otherwise the folder holding the returned path is opened.
    if (caminho)
        AbrirPasta(QFileInfo(*caminho).absolutePath());
}

void abrirRelatorioPeriodoRe(Shell &shell, TDM &dm)
{
    AbrirJanela(frmRelatorio_Periodo_RE, QStringLiteral("Relatório - Período RE"), shell, dm);
}

} // namespace vestra::re
