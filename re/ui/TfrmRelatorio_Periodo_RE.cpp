#include "re/ui/TfrmRelatorio_Periodo_RE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Campos.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"
#include "re/core/RelatorioPeriodoRe.h"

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

namespace vestra::re {

namespace {

TfrmRelatorio_Periodo_RE *frmRelatorio_Periodo_RE = nullptr;

QPushButton *novoBotao(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

QRadioButton *novaOpcao(QGroupBox *grupo, QButtonGroup *botoes, const QString &nome, const QString &texto, int id)
{
    auto *rb = new QRadioButton(texto, grupo);
    rb->setObjectName(nome);
    botoes->addButton(rb, id);
    grupo->layout()->addWidget(rb);
    return rb;
}

// A typed date; an impossible or empty one ends the command with the
// general error report, before anything is read.
QDate dataDigitada(const QLineEdit *campo)
{
    const std::optional<QDate> data = lerData(campo->text());
    if (!data || !data->isValid())
        throw std::runtime_error(QStringLiteral("'%1' não é uma data válida").arg(campo->text()).toStdString());
    return *data;
}

} // namespace

TfrmRelatorio_Periodo_RE::TfrmRelatorio_Periodo_RE(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_pesquisador(pesquisadorDe(shell))
{
    setObjectName(QStringLiteral("frmRelatorio_Periodo_RE"));
    Prompts &pr = m_shell.prompts();
    auto *layout = new QVBoxLayout(this);

    auto *grupoOpcoes = new QGroupBox(QStringLiteral(" Opções "), this);
    grupoOpcoes->setObjectName(QStringLiteral("rgOpcoes"));
    new QHBoxLayout(grupoOpcoes);
    m_opcoes = new QButtonGroup(this);
    novaOpcao(grupoOpcoes, m_opcoes, QStringLiteral("rbClientes"), QStringLiteral("&Clientes"),
              int(OpcaoPeriodoRe::Clientes))
        ->setChecked(true);
    novaOpcao(grupoOpcoes, m_opcoes, QStringLiteral("rbProcessos"), QStringLiteral("&Processos"),
              int(OpcaoPeriodoRe::Processos));
    novaOpcao(grupoOpcoes, m_opcoes, QStringLiteral("rbTodos"), QStringLiteral("&Todos"), int(OpcaoPeriodoRe::Todos));
    layout->addWidget(grupoOpcoes);

    auto *linhaEscolha = new QHBoxLayout;
    m_rotulo = new QLabel(QStringLiteral("Processo / Cliente"), this);
    m_rotulo->setObjectName(QStringLiteral("lblProcessoCliente"));
    m_rotulo->setMinimumWidth(60);
    // Only shows the choice: what is typed here is not used.
    m_escolhido = new QLineEdit(this);
    m_escolhido->setObjectName(QStringLiteral("edtProcessoCliente"));
    m_escolhido->setReadOnly(true);
    m_escolhido->setText(escolhaPeriodoRe(dm).cliente);
    m_pesquisar = novoBotao(this, QStringLiteral("btnPesquisar"), QStringLiteral("..."));
    m_pesquisar->setToolTip(QStringLiteral("Pesquisar Processos/Clientes"));
    m_pesquisar->setMaximumWidth(32);
    linhaEscolha->addWidget(m_rotulo);
    linhaEscolha->addWidget(m_escolhido, 1);
    linhaEscolha->addWidget(m_pesquisar);
    layout->addLayout(linhaEscolha);

    // The period: the whole previous month.
    const MesPeriodo mes = mesAnterior(m_shell.relogio().today());
    auto *periodo = new QGridLayout;
    auto novaData = [this](const QString &nome, const QDate &data) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setText(data.toString(QStringLiteral("dd/MM/yyyy")));
        e->setMaximumWidth(110);
        return e;
    };
    m_dataInicial = novaData(QStringLiteral("edtDataInicial"), mes.inicio);
    m_dataFinal = novaData(QStringLiteral("edtDataFinal"), mes.fim);
    auto *rotuloInicial = new QLabel(QStringLiteral("Data &inicial"), this);
    rotuloInicial->setBuddy(m_dataInicial);
    auto *rotuloFinal = new QLabel(QStringLiteral("Data &final"), this);
    rotuloFinal->setBuddy(m_dataFinal);
    m_registrado = new QCheckBox(QStringLiteral("&Registrado"), this);
    m_registrado->setObjectName(QStringLiteral("chkRegistrado"));
    periodo->addWidget(rotuloInicial, 0, 0);
    periodo->addWidget(rotuloFinal, 0, 1);
    periodo->addWidget(m_dataInicial, 1, 0);
    periodo->addWidget(m_dataFinal, 1, 1);
    periodo->addWidget(m_registrado, 1, 2);
    periodo->setColumnStretch(3, 1);
    layout->addLayout(periodo);

    auto *grupoOrdem = new QGroupBox(QStringLiteral(" Ordenar por "), this);
    grupoOrdem->setObjectName(QStringLiteral("rgOrdenar"));
    new QHBoxLayout(grupoOrdem);
    m_ordem = new QButtonGroup(this);
    novaOpcao(grupoOrdem, m_ordem, QStringLiteral("rbOrdemProcesso"), QStringLiteral("&Processos                 "),
              int(OrdemPeriodoRe::Processo))
        ->setChecked(true);
    novaOpcao(grupoOrdem, m_ordem, QStringLiteral("rbOrdemNumeroRe"), QStringLiteral("&Número RE        "),
              int(OrdemPeriodoRe::NumeroRe));
    novaOpcao(grupoOrdem, m_ordem, QStringLiteral("rbOrdemData"), QStringLiteral("&Data Crescente"),
              int(OrdemPeriodoRe::DataCrescente));
    layout->addWidget(grupoOrdem);

    auto *botoes = new QHBoxLayout;
    auto *csv = novoBotao(this, QStringLiteral("btnCSV"), QStringLiteral("CSV"));
    csv->setToolTip(QStringLiteral("Gera arquivo *.CSV"));
    // There is no printed form of this report.
    auto *imprimir = novoBotao(this, QStringLiteral("btnImprimir"), QStringLiteral("&Imprimir"));
    imprimir->setToolTip(QStringLiteral("Inicia a impressão do demonstrativo"));
    imprimir->setEnabled(false);
    auto *sair = novoBotao(this, QStringLiteral("btnSair"), QStringLiteral("&Sair"));
    botoes->addWidget(csv);
    botoes->addWidget(imprimir);
    botoes->addStretch();
    botoes->addWidget(sair);
    layout->addStretch();
    layout->addLayout(botoes);

    connect(m_opcoes, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            opcaoMudou();
    });
    conectar(m_pesquisar, pr, [this] { pesquisar(); });
    conectar(csv, pr, [this] { gerarCsv(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    resize(520, sizeHint().height());
}

void TfrmRelatorio_Periodo_RE::opcaoMudou()
{
    const auto opcao = OpcaoPeriodoRe(m_opcoes->checkedId());
    const bool todos = opcao == OpcaoPeriodoRe::Todos;
    m_rotulo->setEnabled(!todos);
    m_escolhido->setEnabled(!todos);
    m_pesquisar->setEnabled(!todos);
    const EscolhaPeriodoRe &escolha = escolhaPeriodoRe(m_dm);
    switch (opcao) {
    case OpcaoPeriodoRe::Clientes:
        m_rotulo->setText(QStringLiteral("Cliente"));
        m_escolhido->setText(escolha.cliente);
        break;
    case OpcaoPeriodoRe::Processos:
        m_rotulo->setText(QStringLiteral("Processo"));
        m_escolhido->setText(escolha.processo);
        break;
    case OpcaoPeriodoRe::Todos:
        m_rotulo->setText(QStringLiteral("Todos clientes / processos"));
        m_escolhido->clear();
        break;
    }
}

void TfrmRelatorio_Periodo_RE::pesquisar()
{
    EscolhaPeriodoRe &escolha = escolhaPeriodoRe(m_dm);
    switch (OpcaoPeriodoRe(m_opcoes->checkedId())) {
    case OpcaoPeriodoRe::Clientes: {
        escolha.cliente = m_pesquisador({QStringLiteral("clientes"),
                                         QStringLiteral("nome, cnpj, cpf, codigo, referencia"), 4,
                                         QStringLiteral("nome")});
        if (!escolha.cliente.isEmpty()) {
            // The name as the register holds it; a client gone meanwhile is no choice.
            const QVariant nome = m_dm.conexao().queryValue(
                QStringLiteral("select first 1 NOME from CLIENTES where upper(NOME) = upper(?)"), {escolha.cliente});
            escolha.cliente = nome.isValid() ? nome.toString() : QString();
        }
        m_escolhido->setText(escolha.cliente);
        break;
    }
    case OpcaoPeriodoRe::Processos:
        escolha.processo = m_pesquisador({QStringLiteral("processo order by cod_processo desc"),
                                          QStringLiteral("referencia, ref_cliente, cod_processo"), 2,
                                          QStringLiteral("cod_processo")});
        m_escolhido->setText(escolha.processo);
        break;
    case OpcaoPeriodoRe::Todos:
        break;
    }
}

void TfrmRelatorio_Periodo_RE::gerarCsv()
{
    FiltroPeriodoRe filtro;
    filtro.inicio = dataDigitada(m_dataInicial);
    filtro.fim = dataDigitada(m_dataFinal);
    filtro.opcao = OpcaoPeriodoRe(m_opcoes->checkedId());
    filtro.cliente = escolhaPeriodoRe(m_dm).cliente;
    filtro.processo = escolhaPeriodoRe(m_dm).processo;
    filtro.registrado = m_registrado->isChecked();
    filtro.ordem = OrdemPeriodoRe(m_ordem->checkedId());
    const QString pasta = m_dm.cdsConfiguracao->isOpen() && m_dm.cdsConfiguracao->recordCount() > 0
                              ? m_dm.cdsConfiguracao->text(QStringLiteral("PATH_XML_SAVE"))
                              : QString();
    const std::optional<QString> caminho =
        gerarRelatorioPeriodoRe(m_dm.conexao(), m_shell.prompts(), m_shell.relogio(), filtro, pasta);
    if (caminho)
        AbrirPasta(QFileInfo(*caminho).absolutePath());
}

void abrirRelatorioPeriodoRe(Shell &shell, TDM &dm)
{
    AbrirJanela(frmRelatorio_Periodo_RE, QStringLiteral("Relatório - Período RE"), shell, dm);
}

} // namespace vestra::re
