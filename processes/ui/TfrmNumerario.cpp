/*
 * Builds the cash-advance window over ControladorNumerario. It has a reference field, the
 * cash-advance group bound to numerario(), and the expenses group with entry fields, a read-only
 * grid over despesas() and the total. Loading, record actions, expense edits, and client, currency
 * and text lookups all go to the controller. atualizar keeps the control box, text buttons and
 * Gerar in step; it runs on caixaHabilitada and on every row change of either view. The report
 * behind Gerar is a replaceable function kept in a function-local static and set by
 * definirImpressaoNumerario. Leaving the process or closing asks the controller to unload first.
 */
#include "processes/ui/TfrmNumerario.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/Grade.h"
#include "app/ui/ListaConsulta.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"
#include "processes/core/VisoesProcessos.h"
#include "processes/ui/AcoesRelatorios.h"
#include "processes/ui/CamposProcessos.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace vestra {

using State = db::CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// The default report takes the data module's cash-advance view and its expense view from
// visoesProcessos.
void imprimirRelatorio(Shell &shell, TDM &dm)
{
    gerarNumerario(shell, dm, *visoesProcessos(dm).cdsProcesso_Numerario,
                   *visoesProcessos(dm).cdsProcesso_Numerario_Despesa);
}

ImpressaoNumerario &impressao()
{
    // Built once on first use and shared by every window, so a replacement set through
    // definirImpressaoNumerario applies to all of them.
    static ImpressaoNumerario i = imprimirRelatorio;
    return i;
}

} // namespace

void definirImpressaoNumerario(ImpressaoNumerario imprimir)
{
    // An empty function restores the default report instead of leaving an empty callable that
    // gerar would invoke.
    impressao() = imprimir ? std::move(imprimir) : ImpressaoNumerario(imprimirRelatorio);
}

TfrmNumerario::TfrmNumerario(Shell &shell, TDM &dm, QWidget *parent) : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(u"frmNumerario"_s);
    // The controller calls m_pesquisador through this, so definirPesquisador can replace the
    // search after construction.
    m_pesquisador = [&shell](const PedidoPesquisa &p) { return Pesquisar(shell, p); };
    m_controlador = new ControladorNumerario(
        dm, shell.prompts(), [this](const PedidoPesquisa &p) { return m_pesquisador(p); }, this);
    ControladorNumerario *c = m_controlador;
    Prompts &pr = shell.prompts();

    auto *layout = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    auto *rotulo = new QLabel(u"Processo:"_s, this);
    m_referencia = new QLineEdit(this);
    m_referencia->setObjectName(u"edtReferencia"_s);
    m_referencia->setMinimumWidth(200);
    m_referencia->installEventFilter(this);
    rotulo->setBuddy(m_referencia);
    QToolButton *pesquisar = botaoPesquisa(this, "spdProcessoPesq");
    pesquisar->setFocusPolicy(Qt::NoFocus);
    // Sair closes the dialog through close(), which reaches done() and its unload check.
    QPushButton *sair = botaoProcessos(this, "btnSair", u"Sai&r"_s);
    topo->addWidget(rotulo);
    topo->addWidget(m_referencia);
    topo->addWidget(pesquisar);
    topo->addStretch(1);
    topo->addWidget(sair);
    layout->addLayout(topo);
    layout->addWidget(montarNumerario());
    layout->addWidget(montarDespesas(), 1);

    conectar(pesquisar, pr, [c] { c->pesquisarProcesso(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    // Both groups follow the controller's state. atualizar then recomputes the per-state controls
    // inside them.
    connect(c, &ControladorNumerario::caixaHabilitada, this, [this](bool h) {
        m_numerario->setEnabled(h);
        m_despesas->setEnabled(h);
        m_barra->atualizar(); // inserting waits for a process
        atualizar();
    });
    connect(c, &ControladorNumerario::focarReferencia, this, [this] { m_referencia->setFocus(Qt::OtherFocusReason); });
    connect(c, &ControladorNumerario::focarDespesas, this, [this] { m_grade->setFocus(Qt::OtherFocusReason); });
    connect(c, &ControladorNumerario::focarControle, this, [this] {
        if (auto *w = findChild<QWidget *>(u"dbControle"_s))
            w->setFocus(Qt::OtherFocusReason);
    });
    connect(c, &ControladorNumerario::referenciaEscolhida, this, [this](const QString &r) { m_referencia->setText(r); });
    acompanharLinha(this, c->numerario(), [this] { atualizar(); });
    acompanharLinha(this, c->despesas(), [this] { atualizar(); });
    // Disabled until caixaHabilitada(true) arrives after a process loads.
    m_numerario->setEnabled(false);
    m_despesas->setEnabled(false);
    // Needs m_controle, m_textoDesc, m_textoObs and m_gerar, which montarNumerario creates above.
    // It must stay after that call.
    atualizar();
    m_referencia->setFocus(Qt::OtherFocusReason);
    resize(1000, 720);
}

TfrmNumerario::~TfrmNumerario()
{
    m_controlador->disconnect(this);
    delete m_controlador;
}

bool TfrmNumerario::carregarProcesso(const QString &digitado)
{
    const QString ref = m_controlador->expandirReferencia(digitado);
    m_referencia->setText(ref);
    return m_controlador->carregar(ref);
}

// Only Double columns get vestraConferirNumero here; Integer columns are not marked.
QLineEdit *TfrmNumerario::campo(QWidget *pai, const QString &coluna, const char *nome)
{
    db::CachedView &n = m_controlador->numerario();
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    if (n.field(coluna).type == db::FieldType::Double)
        e->setProperty("vestraConferirNumero", true);
    ligarCampo(e, n, coluna, m_shell.prompts());
    return e;
}

QGroupBox *TfrmNumerario::montarNumerario()
{
    ControladorNumerario *c = m_controlador;
    Prompts &pr = m_shell.prompts();
    db::CachedView &n = c->numerario();
    m_numerario = caixa(this, "gbNumerario", QString());
    auto *g = new QGridLayout(m_numerario);

    // The control box spans rows 0 and 1 of column 0. atualizar enables it only while inserting.
    m_controle = caixa(m_numerario, "gbControle", u" Controle "_s);
    auto *lc = new QHBoxLayout(m_controle);
    lc->addWidget(campo(m_controle, u"CONTROLE"_s, "dbControle"));
    g->addWidget(m_controle, 0, 0, 2, 1);

    // Places the label at coluna and the widget at coluna + 1 across largura columns. For example,
    // Cliente at column 1 with width 3 fills columns 2 to 4, and Contato's label then takes column
    // 5.
    auto rotulo = [&](const QString &texto, QWidget *w, int linha, int coluna, int largura = 1) {
        auto *r = new QLabel(texto, m_numerario);
        r->setBuddy(w);
        g->addWidget(r, linha, coluna);
        g->addWidget(w, linha, coluna + 1, 1, largura);
    };
    auto *cliente = new QComboBox(m_numerario);
    cliente->setObjectName(u"dbCliente"_s);
    // Binds the cash advance's CLIENTE to a list drawn from cdsClientes, with CODIGO as the stored
    // value and NOME as the shown text.
    ligarListaConsulta(cliente, n, u"CLIENTE"_s, *m_dm.cdsClientes, u"CODIGO"_s, u"NOME"_s, pr);
    QToolButton *buscarCliente = botaoPesquisa(m_numerario, "spdCliente");
    auto *linhaCliente = new QWidget(m_numerario);
    auto *hc = new QHBoxLayout(linhaCliente);
    hc->setContentsMargins(0, 0, 0, 0);
    // Combo and button are reparented into one row widget, so the grid treats them as a single
    // cell.
    cliente->setParent(linhaCliente);
    buscarCliente->setParent(linhaCliente);
    hc->addWidget(cliente, 1);
    hc->addWidget(buscarCliente);
    rotulo(u"Cliente"_s, linhaCliente, 0, 1, 3);
    QLineEdit *contato = campo(m_numerario, u"CLIENTE_CONTATO"_s, "dbClienteContato");
    somenteLeitura(contato);
    rotulo(u"Contato"_s, contato, 0, 5);
    rotulo(u"Emitente"_s, campo(m_numerario, u"EMITENTE"_s, "dbEmitente"), 1, 1);
    rotulo(u"Emissão"_s, criarCampoData(m_numerario, u"dbDataEmissao"_s, n, u"DATA_EMISSAO"_s, pr), 1, 3);
    rotulo(u"Vencimento"_s, criarCampoData(m_numerario, u"dbDataVencimento"_s, n, u"DATA_VENCIMENTO"_s, pr), 1, 5);
    rotulo(u"FOB"_s, campo(m_numerario, u"FOB"_s, "dbFob"), 2, 1);
    rotulo(u"Frete"_s, campo(m_numerario, u"FRETE"_s, "dbFrete"), 2, 3);
    rotulo(u"Seguro"_s, campo(m_numerario, u"SEGURO"_s, "dbSeguro"), 2, 5);
    rotulo(u"CIF"_s, campo(m_numerario, u"CIF"_s, "dbCif"), 3, 1);

    // Builds a bound multi-line field with a text-lookup button for the given target. Tab moves
    // focus instead of typing a tab. The button is returned so atualizar can enable it only while
    // editing.
    auto memo = [&](const QString &titulo, const QString &coluna, const char *nome, const char *botao,
                    ControladorNumerario::Texto alvo, int coluna0) {
        auto *m = new QPlainTextEdit(m_numerario);
        m->setObjectName(QString::fromLatin1(nome));
        m->setTabChangesFocus(true);
        m->setMaximumHeight(80);
        ligarCampo(m, n, coluna, pr);
        QToolButton *b = botaoPesquisa(m_numerario, botao, u"Textos"_s);
        conectar(b, pr, [c, alvo] { c->buscarTexto(alvo); });
        auto *r = new QLabel(titulo, m_numerario);
        r->setBuddy(m);
        g->addWidget(r, 4, coluna0);
        g->addWidget(m, 4, coluna0 + 1, 1, 2);
        g->addWidget(b, 4, coluna0 + 3, Qt::AlignTop);
        return b;
    };
    m_textoDesc = memo(u"Descrição"_s, u"DESCRICAO"_s, "dbDescricao", "spdDescricao",
                       ControladorNumerario::Texto::Descricao, 0);
    m_textoObs = memo(u"Observação"_s, u"OBSERVACAO"_s, "dbObservacao", "spdObservacao",
                      ControladorNumerario::Texto::Observacao, 3);
    conectar(buscarCliente, pr, [c] { c->buscarCliente(); });

    // These bar buttons work on the cash-advance view. The expenses have their own entry fields
    // and Salvar button.
    m_barra = new BarraRegistro(n, pr, m_numerario);
    m_barra->setObjectName(u"barraNumerario"_s);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(m_barra->criar(AcaoRegistro::Inserir, "btnInserir", u"&Inserir"_s, m_numerario));
    botoes->addWidget(m_barra->criar(AcaoRegistro::Editar, "btnEditar", u"&Editar"_s, m_numerario));
    botoes->addWidget(m_barra->criar(AcaoRegistro::Salvar, "btnSalvar", u"&Salvar"_s, m_numerario));
    botoes->addWidget(m_barra->criar(AcaoRegistro::Excluir, "btnDeletar", u"&Deletar"_s, m_numerario));
    botoes->addWidget(m_barra->criar(AcaoRegistro::Anterior, "btnAnterior", u"Anterior"_s, m_numerario,
                                     BarraRegistro::Estilo::Ferramenta));
    botoes->addWidget(m_barra->criar(AcaoRegistro::Proximo, "btnProximo", u"Próximo"_s, m_numerario,
                                     BarraRegistro::Estilo::Ferramenta));
    botoes->addStretch(1);
    m_gerar = botaoProcessos(m_numerario, "btnGerar", u"&Gerar"_s);
    botoes->addWidget(m_gerar);
    // The button row spans all seven grid columns below the text rows.
    g->addLayout(botoes, 5, 0, 1, 7);
    m_barra->aoAcionar(AcaoRegistro::Inserir, [c] { c->inserir(); });
    m_barra->aoAcionar(AcaoRegistro::Editar, [c] { c->editar(); });
    m_barra->aoAcionar(AcaoRegistro::Salvar, [c] { c->salvar(); });
    m_barra->aoAcionar(AcaoRegistro::Excluir, [c] { c->excluir(); });
    m_barra->habilitarSe(AcaoRegistro::Inserir, [c] { return c->carregado(); });
    m_barra->protegerJanela(this);
    conectar(m_gerar, pr, [this] { gerar(); });
    return m_numerario;
}

QGroupBox *TfrmNumerario::montarDespesas()
{
    ControladorNumerario *c = m_controlador;
    Prompts &pr = m_shell.prompts();
    m_despesas = caixa(this, "gbDespesas", u" Despesas "_s);
    auto *v = new QVBoxLayout(m_despesas);
    auto *g = new QGridLayout;
    v->addLayout(g);
    // A tamanho of 0 leaves the line edit's default length limit.
    auto entrada = [&](const char *nome, int tamanho = 0) {
        auto *e = new QLineEdit(m_despesas);
        e->setObjectName(QString::fromLatin1(nome));
        if (tamanho > 0)
            e->setMaxLength(tamanho);
        return e;
    };
    // Captions go in row 0 and fields in row 1 of the same column. Search buttons and the
    // description take their own columns in row 1.
    auto rotulo = [&](const QString &texto, QWidget *w, int coluna) {
        auto *r = new QLabel(texto, m_despesas);
        r->setBuddy(w);
        g->addWidget(r, 0, coluna);
        g->addWidget(w, 1, coluna);
    };
    m_codigo = entrada("edtDespesa");
    m_descricao = entrada("edtDespesaDesc");
    somenteLeitura(m_descricao);
    // The history entry is limited to the size of the DESPESA_HISTORICO column.
    m_historico = entrada("edtHistorico", c->despesas().field(u"DESPESA_HISTORICO"_s).size);
    m_moeda = entrada("edtMoeda");
    m_taxa = entrada("edtTaxa");
    m_valor = entrada("edtValor");
    QToolButton *buscarDespesa = botaoPesquisa(m_despesas, "spdDespesa");
    QToolButton *buscarMoeda = botaoPesquisa(m_despesas, "spdMoeda");
    QPushButton *salvar = botaoProcessos(m_despesas, "btnSalvarDespesa", u"Salvar"_s);
    rotulo(u"Código"_s, m_codigo, 0);
    g->addWidget(buscarDespesa, 1, 1);
    g->addWidget(m_descricao, 1, 2);
    g->setColumnStretch(2, 2);
    rotulo(u"Histórico"_s, m_historico, 3);
    g->setColumnStretch(3, 2);
    rotulo(u"Moeda"_s, m_moeda, 4);
    g->addWidget(buscarMoeda, 1, 5);
    rotulo(u"Taxa"_s, m_taxa, 6);
    rotulo(u"Valor"_s, m_valor, 7);
    g->addWidget(salvar, 1, 8);

    m_grade = new QTableView(m_despesas);
    m_grade->setObjectName(u"dbgDespesas"_s);
    // The grid cannot be edited in place; changes go through its context menu and the entry fields
    // above.
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    ligarGrade(m_grade, c->despesas(), &pr);
    mostrarColunas(m_grade, {{u"DESPESA"_s, u"Código"_s},
                             {u"DESPESA_DESC"_s, u"Despesa"_s},
                             {u"DESPESA_HISTORICO"_s, u"Histórico"_s},
                             {u"MOEDA"_s, u"Moeda"_s},
                             {u"TAXA"_s, u"Taxa"_s},
                             {u"VALOR"_s, u"Valor"_s},
                             {u"VALOR_REAL"_s, u"Valor R$"_s}});
    v->addWidget(m_grade, 1);
    auto *menu = new QMenu(m_grade);
    menu->setObjectName(u"dbgDespesasMenu"_s);
    // Alterar copies the expense the controller returns into the entry fields for editing. A null
    // result leaves them untouched.
    conectar(menu->addAction(u"&Alterar"_s), pr, [this, c] {
        if (const auto e = c->alterarDespesa())
            preencher(*e);
    });
    conectar(menu->addAction(u"&Excluir"_s), pr, [c] { c->excluirDespesa(); });
    m_grade->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grade, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint &p) { menu->popup(m_grade->viewport()->mapToGlobal(p)); });

    auto *baixo = new QHBoxLayout;
    baixo->addStretch(1);
    auto *total = new QLineEdit(m_despesas);
    total->setObjectName(u"dbValorTotal"_s);
    // The total is the cash advance's VALOR_TOTAL, shown read-only under the expenses.
    ligarCampo(total, c->numerario(), u"VALOR_TOTAL"_s, pr);
    somenteLeitura(total);
    auto *rotuloTotal = new QLabel(u"Total "_s, m_despesas);
    rotuloTotal->setBuddy(total);
    baixo->addWidget(rotuloTotal);
    baixo->addWidget(total);
    v->addLayout(baixo);

    conectar(buscarDespesa, pr, [this, c] {
        if (const auto d = c->buscarDespesa()) {
            m_codigo->setText(d->first);
            m_descricao->setText(d->second);
        }
    });
    // textEdited fires only on user typing. Codes set by the search or by preencher therefore do
    // not trigger another description lookup.
    connect(m_codigo, &QLineEdit::textEdited, this, [this, c](const QString &t) { m_descricao->setText(c->descricaoDespesa(t)); });
    conectar(buscarMoeda, pr, [this, c] {
        if (const auto m = c->buscarMoeda())
            m_moeda->setText(*m);
    });
    conectar(salvar, pr, [this, c] {
        // The fields are cleared only after a successful save. A refused entry keeps what was
        // typed.
        if (c->salvarDespesa(entradas()))
            preencher({});
    });
    return m_despesas;
}

ControladorNumerario::EntradaDespesa TfrmNumerario::entradas() const
{
    // Field order follows the EntradaDespesa aggregate: code, description, history, currency,
    // rate, value.
    return {m_codigo->text(), m_descricao->text(), m_historico->text(),
            m_moeda->text(),  m_taxa->text(),      m_valor->text()};
}

void TfrmNumerario::preencher(const ControladorNumerario::EntradaDespesa &e)
{
    m_codigo->setText(e.codigo);
    m_descricao->setText(e.descricao);
    m_historico->setText(e.historico);
    m_moeda->setText(e.moeda);
    m_taxa->setText(e.taxa);
    m_valor->setText(e.valor);
}

void TfrmNumerario::atualizar()
{
    const State s = m_controlador->numerario().state();
    // For example, Inserting enables the control box, the text buttons and editing. Editing
    // enables only the text buttons. Any other state disables all three.
    const bool editando = s == State::Editing || s == State::Inserting;
    // The control number is typed only for a new cash advance.
    m_controle->setEnabled(s == State::Inserting);
    m_textoDesc->setEnabled(editando);
    m_textoObs->setEnabled(editando);
    m_gerar->setEnabled(m_controlador->podeGerar());
}

void TfrmNumerario::gerar()
{
    // Checked again at click time, so the report runs only when the controller allows it.
    if (m_controlador->podeGerar())
        impressao()(m_shell, m_dm);
}

void TfrmNumerario::sairDoProcesso()
{
    // With no process loaded there is nothing to leave.
    if (!m_controlador->carregado())
        return;
    // The process unloads only if the bar settles the pending edit. Otherwise it stays loaded with
    // the edit intact.
    if (m_barra->resolverPendencia())
        m_controlador->descarregar();
}

void TfrmNumerario::done(int resultado)
{
    // The question of an unsaved cash advance comes first (BarraRegistro).
    bool fechar = false;
    // fechar stays false unless descarregar runs and returns true, so a refused unload keeps the
    // window open.
    executarAcao(m_shell.prompts(), [&] { fechar = m_controlador->descarregar(); });
    if (fechar)
        QDialog::done(resultado);
}

bool TfrmNumerario::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_referencia && evento->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(evento);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            executarAcao(m_shell.prompts(), [&] { carregarProcesso(m_referencia->text()); });
            return true;
        }
    } else if (objeto == m_referencia && evento->type() == QEvent::FocusIn) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(evento)->reason();
        // The same focus rule as the follow-up window, but it goes through sairDoProcesso, which
        // resolves a pending edit before unloading.
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::OtherFocusReason)
            executarAcao(m_shell.prompts(), [this] { sairDoProcesso(); });
        // Queued until the focus event has been handled, so the line edit's own focus-in handling
        // does not undo the selection. This happens for every focus-in reason.
        QTimer::singleShot(0, m_referencia, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace vestra
