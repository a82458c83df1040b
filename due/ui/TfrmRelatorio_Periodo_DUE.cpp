/*
 * Builds and drives the period report dialog: masked start and end dates, a choice among exporter,
 * process or all, a read-only field filled only by the search button, a registered check box and a
 * sort order. The chosen exporter or process code lives in m_codigo; pesquisar sets it, and
 * opcaoMudou clears it whenever the option changes, so the code always matches the option shown.
 * gerarCsv reads every control into a FiltroPeriodoDue, lets validarFiltro veto it, passes it to
 * gerarRelatorioPeriodoDue with the configured folder, and opens the folder of the file that comes
 * back.
 */
#include "due/ui/TfrmRelatorio_Periodo_DUE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Campos.h"
#include "app/ui/TfrmPesquisa.h"
#include "due/core/RelatorioPeriodoDue.h"
#include "platform/db/CachedView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace vestra::due {

using due::OpcaoPeriodo;
using due::OrdemPeriodo;

namespace {

// Qt input mask: each 0 is a digit that may be left blank and shows as "_", so a half-typed date
// still reaches dataDigitada, which refuses it.
const QString kMascaraData = QStringLiteral("00/00/0000;_");

// Dialog push buttons are auto-default in Qt; turning that off keeps Enter in a date field from
// pressing CSV.
QPushButton *novoBotao(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

// The id registered here is what checkedId() returns, so it must be the enum value the callers
// cast back; the group box must already have a layout, or layout() is null.
QRadioButton *novaOpcao(QGroupBox *grupo, QButtonGroup *botoes, const QString &nome, const QString &texto, int id)
{
    auto *rb = new QRadioButton(texto, grupo);
    rb->setObjectName(nome);
    botoes->addButton(rb, id);
    grupo->layout()->addWidget(rb);
    return rb;
}

// A typed date; an impossible or empty one ends the command with the
// general error report.
QDate dataDigitada(const QLineEdit *campo)
{
    // Both an unreadable text and one read to an invalid QDate end here.
    const std::optional<QDate> data = lerData(campo->text());
    if (!data || !data->isValid())
        throw std::runtime_error(QStringLiteral("'%1' não é uma data válida").arg(campo->text()).toStdString());
    return *data;
}

} // namespace

TfrmRelatorio_Periodo_DUE::TfrmRelatorio_Periodo_DUE(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("frmRelatorio_Periodo_DUE"));
    Prompts &pr = m_shell.prompts();
    auto *layout = new QVBoxLayout(this);

    // The period: the whole previous month.
    const QDate hoje = m_shell.relogio().today();
    // On any day of a month the fields show the first and the last day of the month before; in
    // January, addMonths(-1) moves back into December of the year before.
    const QDate primeiroDoMes(hoje.year(), hoje.month(), 1);
    auto *periodo = new QGridLayout;
    auto novaData = [this](const QString &nome, const QDate &data) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setInputMask(kMascaraData);
        e->setText(data.toString(QStringLiteral("dd/MM/yyyy")));
        e->setMaximumWidth(110);
        return e;
    };
    m_dataInicial = novaData(QStringLiteral("edtDataInicial"), primeiroDoMes.addMonths(-1));
    m_dataFinal = novaData(QStringLiteral("edtDataFinal"), primeiroDoMes.addDays(-1));
    auto *rotuloInicial = new QLabel(QStringLiteral("Data &inicial"), this);
    rotuloInicial->setBuddy(m_dataInicial);
    auto *rotuloFinal = new QLabel(QStringLiteral("Data &final"), this);
    rotuloFinal->setBuddy(m_dataFinal);
    periodo->addWidget(rotuloInicial, 0, 0);
    periodo->addWidget(rotuloFinal, 0, 1);
    periodo->addWidget(m_dataInicial, 1, 0);
    periodo->addWidget(m_dataFinal, 1, 1);
    periodo->setColumnStretch(2, 1);
    layout->addLayout(periodo);

    auto *grupoOpcoes = new QGroupBox(QStringLiteral(" Opções "), this);
    grupoOpcoes->setObjectName(QStringLiteral("rgOpcoes"));
    // The layout installs itself on the group box, which novaOpcao reaches through layout().
    new QHBoxLayout(grupoOpcoes);
    m_opcoes = new QButtonGroup(this);
    // This is checked before the idToggled connection is made, so opcaoMudou does not run now; the
    // label already reads "Cliente" to match.
    novaOpcao(grupoOpcoes, m_opcoes, QStringLiteral("rbClientes"), QStringLiteral("&Clientes/Exp"),
              int(OpcaoPeriodo::Exportador))
        ->setChecked(true);
    novaOpcao(grupoOpcoes, m_opcoes, QStringLiteral("rbProcessos"), QStringLiteral("&Processos"),
              int(OpcaoPeriodo::Processo));
    novaOpcao(grupoOpcoes, m_opcoes, QStringLiteral("rbTodos"), QStringLiteral("&Todos"), int(OpcaoPeriodo::Todos));
    layout->addWidget(grupoOpcoes);

    auto *grupoEscolha = new QGroupBox(QStringLiteral("Processo / Cliente (Exportador)"), this);
    grupoEscolha->setObjectName(QStringLiteral("gbProcessoCliente"));
    auto *linhaEscolha = new QHBoxLayout(grupoEscolha);
    m_rotulo = new QLabel(QStringLiteral("Cliente"), grupoEscolha);
    m_rotulo->setObjectName(QStringLiteral("lblProcessoCliente"));
    m_rotulo->setMinimumWidth(60);
    m_escolhido = new QLineEdit(grupoEscolha);
    m_escolhido->setObjectName(QStringLiteral("edtProcessoCliente"));
    // Only pesquisar and opcaoMudou write this text, keeping it in step with m_codigo.
    m_escolhido->setReadOnly(true);
    m_pesquisar = novoBotao(grupoEscolha, QStringLiteral("btnPesquisar"), QStringLiteral("..."));
    m_pesquisar->setToolTip(QStringLiteral("Pesquisar Processos/Clientes"));
    m_pesquisar->setMaximumWidth(32);
    linhaEscolha->addWidget(m_rotulo);
    linhaEscolha->addWidget(m_escolhido, 1);
    linhaEscolha->addWidget(m_pesquisar);
    layout->addWidget(grupoEscolha);

    auto *registrado = new QCheckBox(QStringLiteral("&Registrado"), this);
    registrado->setObjectName(QStringLiteral("chkRegistrado"));
    m_registrado = registrado;
    layout->addWidget(registrado);

    auto *grupoOrdem = new QGroupBox(QStringLiteral(" Ordenar por "), this);
    grupoOrdem->setObjectName(QStringLiteral("rgOrdenar"));
    new QHBoxLayout(grupoOrdem);
    m_ordem = new QButtonGroup(this);
    // QButtonGroup is exclusive by default, so with one button checked here checkedId() never
    // returns -1 later.
    novaOpcao(grupoOrdem, m_ordem, QStringLiteral("rbOrdemProcesso"), QStringLiteral("&Processos"),
              int(OrdemPeriodo::Processo))
        ->setChecked(true);
    novaOpcao(grupoOrdem, m_ordem, QStringLiteral("rbOrdemNumeroDue"), QStringLiteral("&Número DU-E"),
              int(OrdemPeriodo::NumeroDue));
    novaOpcao(grupoOrdem, m_ordem, QStringLiteral("rbOrdemDataRegistro"), QStringLiteral("&Data registro"),
              int(OrdemPeriodo::DataRegistro));
    layout->addWidget(grupoOrdem);

    auto *botoes = new QHBoxLayout;
    auto *csv = novoBotao(this, QStringLiteral("btnCSV"), QStringLiteral("CSV"));
    csv->setToolTip(QStringLiteral("Gera arquivo *.CSV"));
    // There is no printed form of this report.
    auto *imprimir = novoBotao(this, QStringLiteral("btnImprimir"), QStringLiteral("&Imprimir"));
    imprimir->setEnabled(false);
    auto *sair = novoBotao(this, QStringLiteral("btnSair"), QStringLiteral("&Sair"));
    botoes->addWidget(csv);
    botoes->addWidget(imprimir);
    botoes->addStretch();
    botoes->addWidget(sair);
    layout->addStretch();
    layout->addLayout(botoes);

    // idToggled fires for the button turned off and for the one turned on; acting only on the
    // second runs opcaoMudou once per change.
    connect(m_opcoes, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            opcaoMudou();
    });
    // Search and CSV go through conectar with the prompts; dataDigitada's exception leaves
    // gerarCsv through this path.
    conectar(m_pesquisar, pr, [this] { pesquisar(); });
    conectar(csv, pr, [this] { gerarCsv(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    // Fixed width; the height is the layout's natural one.
    resize(460, sizeHint().height());
}

void TfrmRelatorio_Periodo_DUE::opcaoMudou()
{
    const auto opcao = OpcaoPeriodo(m_opcoes->checkedId());
    const bool todos = opcao == OpcaoPeriodo::Todos;
    // Dropping the code on every change keeps an exporter code from being sent as a process code,
    // and the reverse.
    m_codigo.reset();
    m_rotulo->setEnabled(!todos);
    m_escolhido->setEnabled(!todos);
    m_pesquisar->setEnabled(!todos);
    if (todos) {
        m_escolhido->setText(QStringLiteral("Todos clientes / processos"));
        return;
    }
    m_rotulo->setText(opcao == OpcaoPeriodo::Exportador ? QStringLiteral("Cliente") : QStringLiteral("Processo"));
    m_escolhido->clear();
}

void TfrmRelatorio_Periodo_DUE::pesquisar()
{
    const auto opcao = OpcaoPeriodo(m_opcoes->checkedId());
    // Pesquisar returns the key column of the chosen row as text, or empty when nothing was
    // chosen.
    if (opcao == OpcaoPeriodo::Exportador) {
        const QString codigo = Pesquisar(m_shell, {QStringLiteral("exportador"),
                                                   QStringLiteral("nome_resumido, cnpj, codigo_exportador"), 2,
                                                   QStringLiteral("codigo_exportador")});
        if (codigo.isEmpty())
            return; // nothing chosen: the previous choice stands
        // Null only when the exporter is gone (deleted meanwhile).
        const QVariant nome = m_dm.conexao().queryValue(
            QStringLiteral("select coalesce(NOME, '') from EXPORTADOR where CODIGO_EXPORTADOR = ?"), {codigo.toInt()});
        // Unlike an empty search, a vanished exporter clears the earlier choice as well.
        if (!nome.isValid()) {
            m_codigo.reset();
            m_escolhido->clear();
            return;
        }
        m_codigo = codigo.toInt();
        m_escolhido->setText(nome.toString());
    } else if (opcao == OpcaoPeriodo::Processo) {
        // The order clause rides in the table text, listing the highest process codes first.
        const QString codigo = Pesquisar(m_shell, {QStringLiteral("processo order by cod_processo desc"),
                                                   QStringLiteral("referencia, ref_cliente, cod_processo"), 2,
                                                   QStringLiteral("cod_processo")});
        if (codigo.isEmpty())
            return;
        m_codigo = codigo.toInt();
        // A process is shown by its code, not by a name.
        m_escolhido->setText(codigo);
    }
}

void TfrmRelatorio_Periodo_DUE::gerarCsv()
{
    due::FiltroPeriodoDue filtro;
    // The dates are read first, so a bad date stops before any validation or query.
    filtro.inicio = dataDigitada(m_dataInicial);
    filtro.fim = dataDigitada(m_dataFinal);
    filtro.opcao = OpcaoPeriodo(m_opcoes->checkedId());
    if (filtro.opcao != OpcaoPeriodo::Todos)
        filtro.codigo = m_codigo;
    filtro.registrado = m_registrado->isChecked();
    filtro.ordem = OrdemPeriodo(m_ordem->checkedId());
    Prompts &pr = m_shell.prompts();
    // validarFiltro gives a reason only when the filter is refused; the reason is shown as a
    // warning and nothing is written.
    if (const auto motivo = due::validarFiltro(filtro)) {
        pr.avisar(*motivo);
        return;
    }
    // With no open or no filled configuration, an empty folder is passed.
    const QString pasta = m_dm.cdsConfiguracao->isOpen() && m_dm.cdsConfiguracao->recordCount() > 0
                              ? m_dm.cdsConfiguracao->text(QStringLiteral("PATH_XML_SAVE"))
                              : QString();
    const std::optional<QString> caminho =
        due::gerarRelatorioPeriodoDue(m_dm.conexao(), pr, m_shell.relogio(), filtro, pasta);
    // The folder is opened only when a file path comes back.
    if (caminho)
        AbrirPasta(QFileInfo(*caminho).absolutePath());
}

} // namespace vestra::due
