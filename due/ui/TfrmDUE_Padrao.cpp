/*
 * Builds the register of DU-E defaults: a reference and client row, a record bar and three tabs
 * whose fields are all bound to the controller's view. ControladorPadraoDue holds every rule; the
 * window forwards the bar, the look-up buttons and Enter to it and reacts to its signals (enabling
 * the tabs, setting the reference, moving the focus). Each look-up button's object name is also
 * its rule name, which links a button to m_c->buscar() and to atualizarBuscas(). Focus entering
 * the reference field puts the controller back into reference entry unless a record is being
 * edited.
 */
#include "due/ui/TfrmDUE_Padrao.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/Acao.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/ListaConsulta.h"
#include "app/ui/TfrmPesquisa.h"
#include "due/core/PadraoDue.h"
#include "platform/db/CachedView.h"
#include "due/core/VisoesDue.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra::due {

using namespace Qt::StringLiterals;
using State = db::CachedView::State;

namespace {

// A label, the column's edit and, with a rule name, its look-up button, on
// one row of `grade`.
class Linhas {
public:
    // Rows go downward from row 0 of `grade`; every field is bound to `visao` and reports through
    // `prompts`.
    Linhas(QWidget *pai, QGridLayout *grade, db::CachedView &visao, Prompts &prompts)
        : m_pai(pai), m_grade(grade), m_visao(visao), m_prompts(prompts)
    {
    }

    QLineEdit *texto(const QString &rotulo, const QString &coluna, const char *busca = nullptr)
    {
        auto *e = new QLineEdit(m_pai);
        // The "db" prefix plus the column forms the object name, which lookups such as
        // "dbDECLARANTE" use to find the field.
        e->setObjectName(u"db"_s + coluna);
        ligarCampo(e, m_visao, coluna, m_prompts);
        colocar(rotulo, e, busca);
        return e;
    }

    QComboBox *simNao(const QString &rotulo, const QString &coluna)
    {
        auto *l = new QComboBox(m_pai);
        l->setObjectName(u"dbcb"_s + coluna);
        l->addItems({u"Sim"_s, u"Não"_s});
        ligarCampo(l, m_visao, coluna, m_prompts);
        colocar(rotulo, l, nullptr);
        return l;
    }

    void data(const QString &rotulo, const QString &coluna)
    {
        colocar(rotulo, criarCampoData(m_pai, u"db"_s + coluna, m_visao, coluna, m_prompts), nullptr);
    }

    void widget(const QString &rotulo, QWidget *w) { colocar(rotulo, w, nullptr); }

    // The look-up buttons made so far, in row order; the caller connects them once the rows are
    // built.
    QList<QToolButton *> buscas;

private:
    void colocar(const QString &rotulo, QWidget *w, const char *busca)
    {
        auto *l = new QLabel(rotulo, m_pai);
        // The buddy lets the label's mnemonic move the focus to the field.
        l->setBuddy(w);
        m_grade->addWidget(l, m_linha, 0);
        m_grade->addWidget(w, m_linha, 1);
        if (busca) {
            auto *b = new QToolButton(m_pai);
            // The object name is copied from `busca` here, so the pointer only has to live for the
            // duration of the call.
            b->setObjectName(QString::fromLatin1(busca));
            b->setText(u"..."_s);
            b->setToolTip(u"Pesquisar"_s);
            m_grade->addWidget(b, m_linha, 2);
            buscas << b;
        }
        // Rows with or without a button take one grid row each.
        ++m_linha;
    }

    QWidget *m_pai;
    QGridLayout *m_grade;
    db::CachedView &m_visao;
    Prompts &m_prompts;
    int m_linha = 0;
};

QGroupBox *grupo(QWidget *pai, const QString &titulo, QGridLayout *&grade)
{
    auto *g = new QGroupBox(titulo, pai);
    grade = new QGridLayout(g);
    // Column 1 holds the fields, so it absorbs any extra width.
    grade->setColumnStretch(1, 1);
    return g;
}

} // namespace

TfrmDUE_Padrao::TfrmDUE_Padrao(Shell &shell, TDM &dm, QWidget *parent) : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(u"TfrmDUE_Padrao"_s);
    setWindowTitle(u"Cadastro Padrão da DU-E"_s);
    // Made before montar(), which binds every field to m_c->padrao().
    m_c = new ControladorPadraoDue(dm, shell.prompts(), pesquisadorDe(shell), this);
    // The client combo built in montar() lists this view, so it is opened first.
    if (!m_dm.cdsClientes->isOpen())
        m_dm.cdsClientes->open();
    m_c->entrarReferencia();
    montar();
    // The tabs stay off until the controller emits abasHabilitadas.
    m_abas->setEnabled(false);
}

TfrmDUE_Padrao::~TfrmDUE_Padrao()
{
    // The controller drops its filter on the shared view, which the fields
    // and this window hear: let it go while they are all still whole.
    disconnect(&m_c->padrao(), nullptr, this, nullptr);
    // Deleted explicitly so the controller goes while the base QDialog still holds its child
    // widgets.
    delete m_c;
}

void TfrmDUE_Padrao::montar()
{
    Prompts &prompts = m_shell.prompts();
    db::CachedView &v = m_c->padrao();
    auto *layout = new QVBoxLayout(this);

    auto *topo = new QHBoxLayout;
    auto *rotulo = new QLabel(u"Referencia:"_s, this);
    m_referencia = new QLineEdit(this);
    m_referencia->setObjectName(u"edtReferencia"_s);
    // The reference field accepts no more characters than the REFERENCIA column holds.
    m_referencia->setMaxLength(v.field(u"REFERENCIA"_s).size);
    // eventFilter watches this field for FocusIn.
    m_referencia->installEventFilter(this);
    rotulo->setBuddy(m_referencia);
    auto *pesquisar = new QToolButton(this);
    pesquisar->setObjectName(u"btnPesquisar"_s);
    pesquisar->setText(u"..."_s);
    pesquisar->setToolTip(u"Pesquisar"_s);
    auto *rotuloCliente = new QLabel(u"Cliente:"_s, this);
    auto *cliente = new QComboBox(this);
    cliente->setObjectName(u"dblCLIENTE"_s);
    cliente->setMinimumWidth(260);
    // The combo stores the client's CODIGO in CLIENTE and shows its NOME_RES.
    ligarListaConsulta(cliente, v, u"CLIENTE"_s, *m_dm.cdsClientes, u"CODIGO"_s, u"NOME_RES"_s, prompts);
    rotuloCliente->setBuddy(cliente);
    topo->addWidget(rotulo);
    topo->addWidget(m_referencia, 1);
    topo->addWidget(pesquisar);
    topo->addSpacing(12);
    topo->addWidget(rotuloCliente);
    topo->addWidget(cliente, 1);
    layout->addLayout(topo);

    m_barra = new BarraRegistro(v, prompts, this);
    m_barra->setObjectName(u"barraRegistro"_s);
    m_barra->protegerJanela(this);
    m_barra->adicionar(AcaoRegistro::Inserir, "btnInserir", u"Inserir"_s);
    m_barra->adicionar(AcaoRegistro::Editar, "btnEditar", u"Editar"_s);
    m_barra->adicionar(AcaoRegistro::Salvar, "btnSalvar", u"Salvar"_s);
    m_barra->adicionar(AcaoRegistro::Cancelar, "btnCancelar", u"Cancelar"_s);
    m_barra->adicionar(AcaoRegistro::Excluir, "btnDeletar", u"Deletar"_s);
    // Only Inserir and Salvar get handlers here; Inserir passes the reference as typed.
    m_barra->aoAcionar(AcaoRegistro::Inserir, [this] { m_c->inserir(m_referencia->text()); });
    m_barra->aoAcionar(AcaoRegistro::Salvar, [this] { m_c->salvar(); });
    layout->addWidget(m_barra);

    m_abas = new QTabWidget(this);
    m_abas->setObjectName(u"pgcPadrao"_s);
    m_abas->addTab(montarCapa(), u" Capa "_s);
    m_abas->addTab(montarCapaItens(), u"Capa - Itens"_s);
    m_abas->addTab(montarObservacoes(), u"Observações"_s);
    layout->addWidget(m_abas, 1);

    conectar(pesquisar, prompts, [this] { m_c->pesquisar(); });
    connect(m_referencia, &QLineEdit::returnPressed, this,
            [this, &prompts] { executarAcao(prompts, [this] { m_c->carregar(m_referencia->text()); }); });
    connect(m_c, &ControladorPadraoDue::abasHabilitadas, m_abas, &QWidget::setEnabled);
    connect(m_c, &ControladorPadraoDue::mostrarCapa, this, [this] { m_abas->setCurrentIndex(0); });
    connect(m_c, &ControladorPadraoDue::referenciaDefinida, m_referencia, &QLineEdit::setText);
    connect(m_c, &ControladorPadraoDue::selecionarReferencia, this, [this] {
        // The focus moves without emptying the window again.
        m_referencia->blockSignals(true);
        // Without the filter, this setFocus would reach eventFilter and call entrarReferencia
        // again.
        m_referencia->removeEventFilter(this);
        m_referencia->setFocus();
        m_referencia->installEventFilter(this);
        m_referencia->blockSignals(false);
        m_referencia->selectAll();
    });
    connect(m_c, &ControladorPadraoDue::focarDeclarante, this, [this] {
        m_abas->setCurrentIndex(0);
        // The object name comes from Linhas::texto ("db" + DECLARANTE); no match means no focus
        // change.
        if (auto *w = findChild<QWidget *>(u"dbDECLARANTE"_s))
            w->setFocus();
    });
    connect(m_c, &ControladorPadraoDue::focarCliente, cliente, [cliente] { cliente->setFocus(); });
    // The look-up buttons follow the view: on every state change, on every reset and once now at
    // build time.
    connect(&v, &db::CachedView::stateChanged, this, &TfrmDUE_Padrao::atualizarBuscas);
    connect(&v, &db::CachedView::reset, this, &TfrmDUE_Padrao::atualizarBuscas);
    atualizarBuscas();
    resize(980, 640);
}

QWidget *TfrmDUE_Padrao::montarCapa()
{
    Prompts &prompts = m_shell.prompts();
    db::CachedView &v = m_c->padrao();
    auto *pagina = new QWidget;
    pagina->setObjectName(u"tsCapa"_s);
    auto *h = new QHBoxLayout(pagina);

    QGridLayout *g = nullptr;
    auto *capa = grupo(pagina, u" Capa "_s, g);
    Linhas l(capa, g, v, prompts);
    // Each third argument is a rule name; the button it names is wired to m_c->buscar at the end.
    l.texto(u"Declarante:"_s, u"DECLARANTE"_s, "btnDeclarante");
    l.texto(u"Unidade de Despacho:"_s, u"UNIDADE_DESPACHO"_s, "btnUnidadeDespacho");
    l.simNao(u"Despacho em recinto alfandegado:"_s, u"UNIDADE_DESPACHO_ALFANDEGADO"_s);
    l.texto(u"Recinto de Despacho:"_s, u"UNIDADE_DESPACHO_RECINTO"_s, "btnRecintoDespacho");
    l.texto(u"Unidade de Embarque:"_s, u"UNIDADE_EMBARQUE"_s, "btnUnidadeEmbarque");
    l.simNao(u"Embarque em recinto alfandegado:"_s, u"UNIDADE_EMBARQUE_ALFANDEGADO"_s);
    l.texto(u"Recinto de Embarque:"_s, u"UNIDADE_EMBARQUE_RECINTO"_s, "btnRecintoEmbarque");
    l.texto(u"Forma de Exportação:"_s, u"FORMA_EXPORTACAO"_s, "btnFormaExportacao");
    l.texto(u"Motivo da Retificação:"_s, u"MOTIVO"_s, "btnMotivo");
    l.texto(u"Situação Especial:"_s, u"SITUACAO_ESPECIAL"_s, "btnSituacaoEspecial");
    l.texto(u"Moeda:"_s, u"MOEDA"_s, "btnMoeda");
    l.texto(u"Motivo de Dispensa da NF:"_s, u"MOTIVO_DISPENSA_NF"_s, "btnMotivoDispensaNF");
    l.texto(u"Importador:"_s, u"IMPORTADOR"_s, "btnImportador");
    l.texto(u"Via Especial de Transporte:"_s, u"VIA_ESPECIAL_TRANSPORTE"_s, "btnViaEspecialTransporte");
    l.texto(u"Tipo de Documento Fiscal:"_s, u"TIPO_DOCUMENTO_FISCAL"_s, "btnTipoDocumentoFiscal");
    // An empty stretching row after the last field keeps the rows packed at the top.
    g->setRowStretch(g->rowCount(), 1);
    // The header frame takes three fifths of the width and the right column two fifths.
    h->addWidget(capa, 3);

    auto *direita = new QVBoxLayout;
    QGridLayout *gr = nullptr;
    auto *registro = grupo(pagina, u" Registro "_s, gr);
    Linhas r(registro, gr, v, prompts);
    // Registration and totals rows get no look-up button, so `r` and `t` collect none.
    r.texto(u"DU-E:"_s, u"REG_DUE"_s);
    r.texto(u"RUC:"_s, u"REG_RUC"_s);
    r.texto(u"Chave de Acesso:"_s, u"REG_CHAVE_ACESSO"_s);
    r.data(u"Data:"_s, u"REG_DATA"_s);
    direita->addWidget(registro);

    QGridLayout *gt = nullptr;
    auto *totais = grupo(pagina, u" Totais "_s, gt);
    Linhas t(totais, gt, v, prompts);
    t.texto(u"Total LE:"_s, u"TOTAL_LE"_s);
    t.texto(u"Total CV:"_s, u"TOTAL_CV"_s);
    t.texto(u"Peso Líquido:"_s, u"TOTAL_PESO"_s);
    t.texto(u"Peso Bruto:"_s, u"TOTAL_PESO_BRUTO"_s);
    t.texto(u"Frete:"_s, u"TOTAL_FRETE"_s);
    t.texto(u"Seguro:"_s, u"TOTAL_SEGURO"_s);
    t.texto(u"Acréscimo:"_s, u"TOTAL_ACRESCIMO"_s);
    t.texto(u"Desconto:"_s, u"TOTAL_DESCONTO"_s);
    t.texto(u"Total R$:"_s, u"TOTAL_REAL"_s);
    direita->addWidget(totais);
    direita->addStretch();
    h->addLayout(direita, 2);

    // Only the header frame's buttons exist to be wired; each lambda copies its name, which is the
    // rule handed to buscar.
    for (QToolButton *b : l.buscas) {
        const QString nome = b->objectName();
        conectar(b, prompts, [this, nome] { m_c->buscar(nome); });
    }
    return pagina;
}

QWidget *TfrmDUE_Padrao::montarCapaItens()
{
    Prompts &prompts = m_shell.prompts();
    db::CachedView &v = m_c->padrao();
    auto *pagina = new QWidget;
    pagina->setObjectName(u"tsCapaItens"_s);
    auto *h = new QHBoxLayout(pagina);
    QGridLayout *g = nullptr;
    auto *itens = grupo(pagina, u" Capa - Itens "_s, g);
    Linhas l(itens, g, v, prompts);
    // Four numbered rows, for example ENQUADRAMENTO_2 with button btnCapaItemEnquadramento2.
    for (int n = 1; n <= 4; ++n)
        l.texto(u"Enquadramento %1:"_s.arg(n), u"ENQUADRAMENTO_%1"_s.arg(n),
                QStringLiteral("btnCapaItemEnquadramento%1").arg(n).toLatin1().constData());
    l.texto(u"Condição de Venda:"_s, u"CONDICAO_VENDA"_s, "btnCapaItemCondicaoVenda");
    l.texto(u"Comissão do Agente %:"_s, u"COMISSAO_AGENTE_PERCENTUAL"_s);
    l.texto(u"Tipo de Declaração:"_s, u"TIPO_DECLARACAO"_s);
    l.texto(u"País de Destino:"_s, u"PAIS_DESTINO"_s, "btnCapaItemPaisDestino");
    auto *prioridade = new QComboBox(itens);
    prioridade->setObjectName(u"dblPRIORIDADE_CARGA"_s);
    // Opened before the combo is bound to it, so the descriptions can be listed.
    if (!visoesDue(m_dm).cdsPrioridadeCarga->isOpen())
        visoesDue(m_dm).cdsPrioridadeCarga->open();
    ligarListaConsulta(prioridade, v, u"PRIORIDADE_CARGA"_s, *visoesDue(m_dm).cdsPrioridadeCarga, u"CODIGO"_s, u"DESCRICAO"_s,
                       prompts);
    l.widget(u"Prioridade de Carga:"_s, prioridade);
    g->setRowStretch(g->rowCount(), 1);
    h->addWidget(itens, 2);
    // The stretch keeps the group in the left two thirds of the page.
    h->addStretch(1);
    for (QToolButton *b : l.buscas) {
        const QString nome = b->objectName();
        conectar(b, prompts, [this, nome] { m_c->buscar(nome); });
    }
    return pagina;
}

QWidget *TfrmDUE_Padrao::montarObservacoes()
{
    Prompts &prompts = m_shell.prompts();
    auto *pagina = new QWidget;
    pagina->setObjectName(u"tsObservacoes"_s);
    auto *layout = new QVBoxLayout(pagina);
    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(u"Observações Gerais:"_s, pagina));
    topo->addStretch();
    auto *b = new QToolButton(pagina);
    b->setObjectName(u"btnObservacoesGerais"_s);
    b->setText(u"Textos..."_s);
    b->setToolTip(u"Pesquisar"_s);
    topo->addWidget(b);
    layout->addLayout(topo);
    auto *texto = new QPlainTextEdit(pagina);
    texto->setObjectName(u"dbOBSERVACOES_GERAIS"_s);
    // Tab moves the focus on instead of typing a tab into the text.
    texto->setTabChangesFocus(true);
    ligarCampo(texto, m_c->padrao(), u"OBSERVACOES_GERAIS"_s, prompts);
    layout->addWidget(texto, 1);
    // The button name serves as the rule name, as on the other tabs.
    conectar(b, prompts, [this] { m_c->buscar(u"btnObservacoesGerais"_s); });
    return pagina;
}

void TfrmDUE_Padrao::atualizarBuscas()
{
    // One answer for all rules: every look-up button is either enabled or disabled together.
    const bool pode = m_c->podeBuscar();
    // Rules without a button in this window are skipped, and buttons whose names are not in
    // regras() keep their state.
    for (const RegraBusca &r : ControladorPadraoDue::regras())
        if (auto *b = findChild<QToolButton *>(r.nome))
            b->setEnabled(pode);
}

bool TfrmDUE_Padrao::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_referencia && evento->type() == QEvent::FocusIn) {
        const db::CachedView &v = m_c->padrao();
        // An edit in progress is kept: the bar asks about it first.
        if (!v.isOpen() || v.state() == State::Browsing)
            executarAcao(m_shell.prompts(), [this] { m_c->entrarReferencia(); });
    }
    // The event always goes on to the base filter, so the field still gets its focus.
    return QDialog::eventFilter(objeto, evento);
}

} // namespace vestra::due
