/*
 * Builds the controls shared by the period-report windows into a dialog and returns pointers to
 * them, so each window connects only what its report uses. montarFormularioPeriodo stacks five
 * rows in the dialog's vertical layout: the option group, the process/client row, the date grid
 * with the checkbox, the ordering group and the button row. mostrarOpcaoPeriodo relabels and
 * enables the process/client row for the checked option. dataDigitada turns a date field's text
 * into a QDate or throws.
 */
#include "app/ui/FormularioPeriodo.h"

#include "app/core/RelatorioCsv.h"
#include "app/ui/Campos.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace vestra {

namespace {

// Auto-default is off because a push button in a QDialog would otherwise become the default
// button, and Enter pressed in a field would click it.
QPushButton *novoBotao(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

// The group box must already have a layout, since layout() is dereferenced. The button group keeps
// its buttons exclusive and reports the checked one through checkedId as `id`.
QRadioButton *novaOpcao(QGroupBox *grupo, QButtonGroup *botoes, const QString &nome, const QString &texto, int id)
{
    auto *rb = new QRadioButton(texto, grupo);
    rb->setObjectName(nome);
    botoes->addButton(rb, id);
    grupo->layout()->addWidget(rb);
    return rb;
}

} // namespace

FormularioPeriodo montarFormularioPeriodo(QDialog *janela, const QDate &hoje,
                                          const QList<QPair<QString, QString>> &ordens)
{
    FormularioPeriodo f;
    // The dialog takes this layout as its own, and each later row is appended below the previous
    // one.
    auto *layout = new QVBoxLayout(janela);

    auto *grupoOpcoes = new QGroupBox(QStringLiteral(" Opções "), janela);
    grupoOpcoes->setObjectName(QStringLiteral("rgOpcoes"));
    // The layout installs itself on the box, which is where novaOpcao finds it through layout().
    new QHBoxLayout(grupoOpcoes);
    // The ids are the OpcaoPeriodo values, so mostrarOpcaoPeriodo can cast checkedId straight back
    // to the enum.
    f.opcoes = new QButtonGroup(janela);
    novaOpcao(grupoOpcoes, f.opcoes, QStringLiteral("rbClientes"), QStringLiteral("&Clientes"),
              int(OpcaoPeriodo::Clientes))
        ->setChecked(true);
    novaOpcao(grupoOpcoes, f.opcoes, QStringLiteral("rbProcessos"), QStringLiteral("&Processos"),
              int(OpcaoPeriodo::Processos));
    novaOpcao(grupoOpcoes, f.opcoes, QStringLiteral("rbTodos"), QStringLiteral("&Todos"), int(OpcaoPeriodo::Todos));
    layout->addWidget(grupoOpcoes);

    auto *linhaEscolha = new QHBoxLayout;
    f.rotulo = new QLabel(QStringLiteral("Processo / Cliente"), janela);
    f.rotulo->setObjectName(QStringLiteral("lblProcessoCliente"));
    f.rotulo->setMinimumWidth(60);
    // Only shows the choice: what is typed here is not used.
    f.escolhido = new QLineEdit(janela);
    f.escolhido->setObjectName(QStringLiteral("edtProcessoCliente"));
    f.escolhido->setReadOnly(true);
    f.pesquisar = novoBotao(janela, QStringLiteral("btnPesquisar"), QStringLiteral("..."));
    f.pesquisar->setToolTip(QStringLiteral("Pesquisar Processos/Clientes"));
    f.pesquisar->setMaximumWidth(32);
    linhaEscolha->addWidget(f.rotulo);
    linhaEscolha->addWidget(f.escolhido, 1);
    linhaEscolha->addWidget(f.pesquisar);
    layout->addLayout(linhaEscolha);

    const MesPeriodo mes = mesAnterior(hoje);
    auto *periodo = new QGridLayout;
    auto novaData = [janela](const QString &nome, const QDate &data) {
        auto *e = new QLineEdit(janela);
        e->setObjectName(nome);
        // Each 9 in the mask needs a digit and blanks show as '_'. The text set next must follow
        // dd/MM/yyyy to fill the mask's positions.
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setText(data.toString(QStringLiteral("dd/MM/yyyy")));
        e->setMaximumWidth(110);
        return e;
    };
    f.dataInicial = novaData(QStringLiteral("edtDataInicial"), mes.inicio);
    f.dataFinal = novaData(QStringLiteral("edtDataFinal"), mes.fim);
    auto *rotuloInicial = new QLabel(QStringLiteral("Data &inicial"), janela);
    rotuloInicial->setBuddy(f.dataInicial);
    auto *rotuloFinal = new QLabel(QStringLiteral("Data &final"), janela);
    rotuloFinal->setBuddy(f.dataFinal);
    f.registrado = new QCheckBox(QStringLiteral("&Registrado"), janela);
    f.registrado->setObjectName(QStringLiteral("chkRegistrado"));
    periodo->addWidget(rotuloInicial, 0, 0);
    periodo->addWidget(rotuloFinal, 0, 1);
    periodo->addWidget(f.dataInicial, 1, 0);
    periodo->addWidget(f.dataFinal, 1, 1);
    periodo->addWidget(f.registrado, 1, 2);
    // The empty fourth column takes the spare width, so the dates and the checkbox stay packed on
    // the left.
    periodo->setColumnStretch(3, 1);
    layout->addLayout(periodo);

    auto *grupoOrdem = new QGroupBox(QStringLiteral(" Ordenar por "), janela);
    grupoOrdem->setObjectName(QStringLiteral("rgOrdenar"));
    new QHBoxLayout(grupoOrdem);
    f.ordem = new QButtonGroup(janela);
    // The ids are positions in `ordens`. An empty list leaves the group without buttons and
    // checkedId at -1.
    for (int i = 0; i < ordens.size(); ++i)
        novaOpcao(grupoOrdem, f.ordem, ordens[i].first, ordens[i].second, i)->setChecked(i == 0);
    layout->addWidget(grupoOrdem);

    auto *botoes = new QHBoxLayout;
    f.csv = novoBotao(janela, QStringLiteral("btnCSV"), QStringLiteral("CSV"));
    f.csv->setToolTip(QStringLiteral("Gera arquivo *.CSV"));
    // There is no printed form of these reports.
    f.imprimir = novoBotao(janela, QStringLiteral("btnImprimir"), QStringLiteral("&Imprimir"));
    f.imprimir->setToolTip(QStringLiteral("Inicia a impressão do demonstrativo"));
    f.imprimir->setEnabled(false);
    f.sair = novoBotao(janela, QStringLiteral("btnSair"), QStringLiteral("&Sair"));
    botoes->addWidget(f.csv);
    botoes->addWidget(f.imprimir);
    botoes->addStretch();
    botoes->addWidget(f.sair);
    layout->addStretch();
    layout->addLayout(botoes);

    // Sair only closes the dialog; everything else is connected by each window.
    QObject::connect(f.sair, &QPushButton::clicked, janela, &QDialog::close);
    return f;
}

void mostrarOpcaoPeriodo(const FormularioPeriodo &f)
{
    // The cast relies on the three ids given in montarFormularioPeriodo.
    const auto opcao = OpcaoPeriodo(f.opcoes->checkedId());
    const bool todos = opcao == OpcaoPeriodo::Todos;
    f.rotulo->setEnabled(!todos);
    f.escolhido->setEnabled(!todos);
    f.pesquisar->setEnabled(!todos);
    switch (opcao) {
    case OpcaoPeriodo::Clientes:
        f.rotulo->setText(QStringLiteral("Cliente"));
        break;
    case OpcaoPeriodo::Processos:
        f.rotulo->setText(QStringLiteral("Processo"));
        break;
    case OpcaoPeriodo::Todos:
        f.rotulo->setText(QStringLiteral("Todos clientes / processos"));
        f.escolhido->clear();
        break;
    }
}

// An empty result or an invalid QDate from lerData both throw. The message quotes the text exactly
// as typed, mask blanks included.
QDate dataDigitada(const QLineEdit *campo)
{
    const std::optional<QDate> data = lerData(campo->text());
    if (!data || !data->isValid())
        throw std::runtime_error(QStringLiteral("'%1' não é uma data válida").arg(campo->text()).toStdString());
    return *data;
}

} // namespace vestra
