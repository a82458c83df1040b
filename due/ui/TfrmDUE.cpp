/*
 * Implements the DU-E editing dialog. A reference typed at the top is expanded and loaded through
 * ControladorDue, which owns the DU-E, capa-item and item views that the bound fields read and
 * write. The window turns buttons, menus and events into calls on that controller, the portal
 * context, the NF-e imports, the item-command table and the CSV imports. Only " Capa " and "Itens"
 * are built up front; the other pages and sub-tabs are placeholders whose builders run once, on
 * first display, after which montarBuscas adds look-up buttons to the rows registered in m_linhas.
 * Navigating record bars are kept so that confirmarTroca can settle unsaved edits before another
 * process loads.
 */
#include "due/ui/TfrmDUE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/Grade.h"
#include "app/ui/ListaConsulta.h"
#include "app/ui/TfrmPesquisa.h"
#include "due/core/ComandosItensDue.h"
#include "due/core/ComandosNFe.h"
#include "due/core/ComandosPortal.h"
#include "due/core/GeracaoXml.h"
#include "due/core/ListasDue.h"
#include "due/core/PortalUnico.h"
#include "due/core/RefazerAtributos.h"
#include "due/core/SubRegistrosDue.h"
#include "due/ui/TfrmDUE_Calculo.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace vestra::due {

using State = db::CachedView::State;
using PainelDue = ControladorDue::Painel;

namespace {

// Every caption goes through this, so that accented literals such as "Não" or "Próximo" are read
// as UTF-8 and not as Latin-1.
QString S(const char *texto) { return QString::fromUtf8(texto); }

// "UNIDADE_DESPACHO" -> "UnidadeDespacho": object names of bound fields.
QString camelo(const QString &coluna)
{
    // The column splits on underscores, and empty parts are dropped. Each part keeps its first
    // letter upper-case and lowers the rest, so "PRIORIDADE_CARGA_DATA" becomes
    // "PrioridadeCargaData" and "ENQUADRAMENTO_1" becomes "Enquadramento1".
    QString r;
    for (const QString &parte : coluna.split(QLatin1Char('_'), Qt::SkipEmptyParts))
        r += parte.left(1).toUpper() + parte.mid(1).toLower();
    return r;
}

// This is the infix that object names put after "db": "dbDeclarante" for the DU-E,
// "dbCapaItemEnquadramento1" and "dbItemNfeNcm" for the other two views. Out-of-range enum values
// get no infix.
QString prefixoAlvo(AlvoBusca alvo)
{
    switch (alvo) {
    case AlvoBusca::Due: return QString();
    case AlvoBusca::CapaItem: return S("CapaItem");
    case AlvoBusca::Item: return S("Item");
    }
    return QString();
}

// This is the key of m_linhas. It pairs the target's enum number with the column, so the same
// column in two views (ENQUADRAMENTO_1 of the capa-item row and of the item) gets two separate
// rows.
QString chaveLinha(AlvoBusca alvo, const QString &coluna)
{
    return QString::number(int(alvo)) + QLatin1Char('/') + coluna;
}

// Inserting counts as editing too, so a new record accepts the same writes as an existing one
// under edit.
bool editando(const db::CachedView &v)
{
    return v.state() == State::Editing || v.state() == State::Inserting;
}

// Push buttons in a QDialog are auto-default, so Enter in any field would press one; every button
// made here turns that off.
QPushButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

QGroupBox *grupo(QWidget *pai, const char *nome, const QString &titulo)
{
    auto *g = new QGroupBox(titulo, pai);
    g->setObjectName(QString::fromLatin1(nome));
    return g;
}

// A drop-down that refreshes its entries just before it opens.
class ListaRecintos : public QComboBox {
public:
    using QComboBox::QComboBox;
    // This runs just before the popup opens, so the entries reflect the unit chosen a moment ago.
    // When it is not set, the list opens as it stands.
    std::function<void()> aoAbrir;
    void showPopup() override
    {
        if (aoAbrir)
            aoAbrir();
        QComboBox::showPopup();
    }
};

// The read-only look of a field the user never types into.
void somenteLeitura(QLineEdit *e)
{
    // This is read-only but still selectable and copyable, unlike a disabled edit.
    e->setReadOnly(true);
    // With click focus only, the field is left out of the Tab order while its text can still be
    // selected with the mouse.
    e->setFocusPolicy(Qt::ClickFocus);
    // The base colour is set to the window colour, so the field reads as not editable without
    // greying its text.
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
}

// An event's time, "dd/mm/yyyy hh:nn:ss" whatever way it was stored.
class DelegadoDataHora : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &valor, const QLocale &local) const override
    {
        // Only string values are reformatted, since the portal's times arrive as text; other types
        // use the delegate's default display.
        if (valor.typeId() == QMetaType::QString)
            return due::dataHoraExibida(valor.toString());
        return QStyledItemDelegate::displayText(valor, local);
    }
};

// Each caption of the page's forms becomes the buddy of the field to its
// right, so that a message about a field names it by that caption.
void ligarRotulos(QWidget *pagina)
{
    // Every grid nested anywhere under the page is visited, not only the page's top layout.
    for (QGridLayout *g : pagina->findChildren<QGridLayout *>()) {
        for (int i = 0; i < g->count(); ++i) {
            // Labels that already have a buddy keep it. So do the panels' captions, whose buddy is
            // set when they are made.
            auto *rotulo = qobject_cast<QLabel *>(g->itemAt(i)->widget());
            if (!rotulo || rotulo->buddy())
                continue;
            // The neighbour sits just past the label's span. A label at row 0, column 0 with a
            // span of one is paired with the cell at row 0, column 1, usually the row widget from
            // linhaDe and not the edit inside it.
            int linha = 0, coluna = 0, linhas = 0, colunas = 0;
            g->getItemPosition(i, &linha, &coluna, &linhas, &colunas);
            // An empty cell, or a cell holding another label, leaves the caption without a buddy.
            QLayoutItem *ao = g->itemAtPosition(linha, coluna + colunas);
            if (ao && ao->widget() && !qobject_cast<QLabel *>(ao->widget()))
                rotulo->setBuddy(ao->widget());
        }
    }
}

} // namespace

// One entry field of a sub-record panel.
struct TfrmDUE::Campo {
    // This is the column that the controller's entries map is keyed by when the panel is saved or
    // filled.
    QString coluna;
    QString legenda;
    // Exactly one of edit and lista is set, chosen by the sub-record field's EntradaCampo.
    QLineEdit *edit = nullptr;
    QComboBox *lista = nullptr;
    // When true, salvarPainel parses the text with io::lerNumero and refuses the whole save on the
    // first invalid value.
    bool numero = false;
};

// These are plain structs and not QObjects. The window owns them through m_paineis, and the
// destructor deletes them; the panel's lambdas hold raw pointers to them until then.
struct TfrmDUE::Painel {
    PainelDue qual;
    // This is the sub-record's prefix from its definition. It is used in every object name of the
    // panel, such as "ts", "cb", "edt", "btn", "dbg" and "mi".
    QString prefixo;
    QList<Campo> campos;
    // This is the panel's grid of existing sub-records. eventFilter compares against it to route
    // Ctrl+Del.
    QTableView *grade = nullptr;
};

// The order of steps matters. The search function is stored before the controller and item context
// take lambdas that call it through this. The portal context is created before montar, whose
// builders connect buttons that use it.
TfrmDUE::TfrmDUE(Shell &shell, TDM &dm, std::function<void()> abrirExportador, std::function<void()> abrirImportador,
                 QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_abrirExportador(std::move(abrirExportador)),
      m_abrirImportador(std::move(abrirImportador))
{
    setObjectName(QStringLiteral("frmDUE"));
    // The stored function is called through this wherever a look-up is needed, so the controller,
    // the item commands and the CSV window all share it.
    m_pesquisador = pesquisadorDe(shell);
    m_controlador = new ControladorDue(dm, shell.prompts(),
                                       [this](const PedidoPesquisa &p) { return m_pesquisador(p); }, this);
    // What the portal commands share for the window's life.
    m_portal = std::make_unique<due::ContextoPortal>(
        due::ContextoPortal{dm, shell.prompts(), shell.cofre(), shell.pastaPrograma(), {}});
    // The certificate is chosen through a look-up over CONFIGURACOES_CERTIFICADO that returns the
    // code column. A cancelled look-up, or text that is not an integer, gives nullopt rather than
    // code 0.
    m_portal->escolherCertificado = [this]() -> std::optional<int> {
        const QString codigo = m_pesquisador(PedidoPesquisa{S("CONFIGURACOES_CERTIFICADO order by COD_CONFIGURACOES_CERT"),
                                                            S("NOME, ARQUIVO, COD_CONFIGURACOES_CERT"), 2,
                                                            S("COD_CONFIGURACOES_CERT"), {}});
        bool ok = false;
        const int n = codigo.trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    // QStringList::value gives an empty string when the program was started with no argument.
    m_portal->primeiroArgumento = QCoreApplication::arguments().value(1);
    // "Consultando" is on screen while the query runs, not only after it.
    m_portal->mostrarRotulo = [this](const QString &texto) {
        construirAdiada(m_paginas->widget(int(ControladorDue::Aba::Acompanhamento)));
        if (m_rotuloAcompanhamento) {
            m_rotuloAcompanhamento->setText(texto);
            m_rotuloAcompanhamento->repaint();
        }
    };
    // This is what the item commands and the CSV imports share: the data module, the prompts and
    // the same look-up function.
    m_itens = std::make_unique<ContextoItensDue>(
        ContextoItensDue{dm, shell.prompts(), [this](const PedidoPesquisa &p) { return m_pesquisador(p); }});
    // All widgets are built last, once every member that their connections capture is in place.
    montar();
}

// The controller is deleted explicitly, while the window's widgets still exist, rather than later
// among the dialog's children.
TfrmDUE::~TfrmDUE()
{
    // The controller puts the process view back as it found it; the window's
    // own widgets need not follow that any more.
    m_controlador->disconnect(this);
    delete m_controlador;
    // The panels are not QObjects, so nothing else frees them.
    qDeleteAll(m_paineis);
}

// This maps a look-up target to the controller's view. It is used by descreverCodigo to read the
// code it describes.
db::CachedView &TfrmDUE::visaoDe(AlvoBusca alvo) const
{
    switch (alvo) {
    case AlvoBusca::Due: return m_controlador->due();
    case AlvoBusca::CapaItem: return m_controlador->capaItem();
    case AlvoBusca::Item: return m_controlador->item();
    }
    // This is reached only by an enum value outside the three cases, which then falls back to the
    // DU-E view.
    return m_controlador->due();
}

// The result is null while the page holding that row is still deferred. montarBuscas relies on
// this to skip rules whose field is not built yet.
QWidget *TfrmDUE::linhaDe(AlvoBusca alvo, const QString &coluna) const
{
    return m_linhas.value(chaveLinha(alvo, coluna));
}

// A bound edit inside its own row, where the look-up buttons join it later.
QLineEdit *TfrmDUE::campo(QWidget *pai, db::CachedView &visao, AlvoBusca alvo, const QString &coluna,
                          bool soLeitura)
{
    // The row is a zero-margin horizontal box. The edit is at index 0, montarBuscas inserts
    // look-up buttons at index 1, and descreverCodigo or hand-made buttons are appended after
    // them.
    auto *linha = new QWidget(pai);
    auto *l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto *e = new QLineEdit(linha);
    // For example, target CapaItem with column "ENQUADRAMENTO_1" gives "dbCapaItemEnquadramento1".
    e->setObjectName(QStringLiteral("db") + prefixoAlvo(alvo) + camelo(coluna));
    // Numbers are read by the one decimal rule: what is no number is refused
    // with a message, never cut down to digits.
    e->setProperty("vestraConferirNumero", true);
    // The binding fills the edit from the current row and writes typed text back. The property set
    // just before is read by that binding or by the prompts.
    ligarCampo(e, visao, coluna, m_shell.prompts());
    if (soLeitura)
        somenteLeitura(e);
    // The field definition decides only the alignment: Double columns are right-aligned.
    const db::FieldDef &f = visao.field(coluna);
    if (f.type == db::FieldType::Double)
        e->setAlignment(Qt::AlignRight);
    // A long text shown while the user is elsewhere shows from its start
    // (after the binding above has set it).
    auto doInicio = [e] {
        if (!e->hasFocus())
            e->setCursorPosition(0);
    };
    // The edit is the context object, so these connections end when the edit is destroyed.
    connect(&visao, &db::CachedView::reset, e, doInicio);
    connect(&visao, &db::CachedView::currentChanged, e, doInicio);
    connect(&visao, &db::CachedView::rowChanged, e, doInicio);
    // This is called once, for the value the binding has already placed.
    doInicio();
    l->addWidget(e, 1);
    // The row is registered under the target and column, so linhaDe, montarBuscas and ligarRotulos
    // can find it later.
    m_linhas.insert(chaveLinha(alvo, coluna), linha);
    return e;
}

// This builds a record bar over one view. Button object names are "btn" plus prefix plus action,
// for example "btnCapaSalvar" or "btnItemDeletar".
BarraRegistro *TfrmDUE::barra(db::CachedView &visao, const QString &prefixo, QWidget *pai, bool navegacao)
{
    auto *b = new BarraRegistro(visao, m_shell.prompts(), pai);
    b->linha()->setContentsMargins(0, 0, 0, 0);
    // Each call makes a temporary QByteArray, and its constData is passed within the same
    // adicionar call.
    const auto nome = [&](const char *acao) { return (QStringLiteral("btn") + prefixo + QLatin1String(acao)).toLatin1(); };
    if (navegacao) {
        b->adicionar(AcaoRegistro::Primeiro, nome("Primeiro").constData(), S("Primeiro"), BarraRegistro::Estilo::Ferramenta);
        b->adicionar(AcaoRegistro::Anterior, nome("Anterior").constData(), S("Anterior"), BarraRegistro::Estilo::Ferramenta);
        b->adicionar(AcaoRegistro::Proximo, nome("Proximo").constData(), S("Próximo"), BarraRegistro::Estilo::Ferramenta);
        b->adicionar(AcaoRegistro::Ultimo, nome("Ultimo").constData(), S("Último"), BarraRegistro::Estilo::Ferramenta);
        b->adicionar(AcaoRegistro::Inserir, nome("Inserir").constData(), S("Inserir"), BarraRegistro::Estilo::Ferramenta);
    }
    // Editar, Salvar and Cancelar are on every bar. Navigation, Inserir and Deletar appear only
    // when navegacao is true.
    b->adicionar(AcaoRegistro::Editar, nome("Editar").constData(), S("Editar"), BarraRegistro::Estilo::Ferramenta);
    b->adicionar(AcaoRegistro::Salvar, nome("Salvar").constData(), S("Salvar"), BarraRegistro::Estilo::Ferramenta);
    b->adicionar(AcaoRegistro::Cancelar, nome("Cancelar").constData(), S("Cancelar"), BarraRegistro::Estilo::Ferramenta);
    if (navegacao) {
        b->adicionar(AcaoRegistro::Excluir, nome("Deletar").constData(), S("Deletar"), BarraRegistro::Estilo::Ferramenta);
        // Deleting a DU-E or an item takes its sub-records along: asked first.
        b->aoAcionar(AcaoRegistro::Excluir, [this, &visao] {
            // The default button is No, so Enter on the question keeps the record.
            if (m_shell.prompts().mensagem(Icone::Pergunta, S("Confirmação"), S("Excluir o registro?"),
                                           BotaoSim | BotaoNao, BotaoNao)
                == BotaoSim)
                visao.remove();
        });
    }
    // One bar per view asks about an unsaved edit when the window closes
    // and before another process is loaded.
    if (navegacao) {
        // The Observações bar, built without navigation, shares the DU-E view with the Capa bar
        // and so is not registered a second time.
        b->protegerJanela(this);
        m_barrasProtegidas << qMakePair(&visao, b);
    }
    return b;
}

// This builds the window in a fixed order: the reference row, the pages (eager and deferred), the
// Sair button, the look-up buttons, and then the controller's signals. It ends with the pages
// disabled until a process loads.
void TfrmDUE::montar()
{
    Prompts &pr = m_shell.prompts();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto *topo = new QHBoxLayout;
    auto *rotuloProcesso = new QLabel(S("&Processo:"), this);
    m_referencia = new QLineEdit(this);
    m_referencia->setObjectName(QStringLiteral("edtProcesso"));
    // The edit is limited to the REFERENCIA field's size. When that size is unknown (zero or
    // less), QLineEdit's own default maximum of 32767 is used.
    m_referencia->setMaxLength(m_dm.cdsProcesso->field(QStringLiteral("REFERENCIA")).size > 0
                                   ? m_dm.cdsProcesso->field(QStringLiteral("REFERENCIA")).size
                                   : 32767);
    m_referencia->setPlaceholderText(S("Referência do processo e Enter"));
    m_referencia->setMinimumWidth(220);
    // The event filter handles Enter, which loads, and focus in and out, which select the text or
    // restore the loaded reference.
    m_referencia->installEventFilter(this);
    rotuloProcesso->setBuddy(m_referencia);
    auto *pesquisar = new QToolButton(this);
    pesquisar->setObjectName(QStringLiteral("btnPesquisarProcesso"));
    pesquisar->setText(S("..."));
    pesquisar->setToolTip(S("Pesquisar processo"));
    topo->addWidget(rotuloProcesso);
    topo->addWidget(m_referencia);
    topo->addWidget(pesquisar);
    topo->addStretch(1);
    layout->addLayout(topo);

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgcDUE"));
    // " Capa " and the items (with the grid of all items) are there at once;
    // the other pages and sub-tabs are built the first time they are shown,
    // so the window opens on a large DU-E without waiting for them.
    m_paginas->addTab(montarCapa(), S(" Capa "));
    adiar(m_paginas, S("Capa - Itens"), [this] { return montarCapaItens(); });
    m_paginas->addTab(montarItens(), S("Itens"));
    adiar(m_paginas, S("Observações"), [this] { return montarObservacoes(); });
    adiar(m_paginas, S("XML / Integração Siscomex"), [this] { return montarXml(); });
    adiar(m_paginas, S("Acompanhamento"), [this] { return montarAcompanhamento(); });
    // Showing a page builds it if it is deferred. "Itens" itself is eager, but its item fields and
    // the current sub-tab are separate placeholders, so they are built here as well.
    connect(m_paginas, &QTabWidget::currentChanged, this, [this](int i) {
        construirAdiada(m_paginas->widget(i));
        if (m_paginas->widget(i) == m_paginaItens) {
            construirAdiada(m_camposItem);
            construirAdiada(m_abasItem->currentWidget());
        }
    });
    // Mouse presses on the tab bar go through eventFilter, which moves focus out of the page being
    // left.
    m_paginas->tabBar()->installEventFilter(this);
    layout->addWidget(m_paginas, 1);

    auto *baixo = new QHBoxLayout;
    baixo->addStretch(1);
    QPushButton *sair = botao(this, "btnSair", S("Sai&r"));
    baixo->addWidget(sair);
    layout->addLayout(baixo);

    // This first pass reaches only the rows of " Capa " and "Itens". Each deferred page runs it
    // again when it is built.
    montarBuscas();

    ControladorDue *c = m_controlador;
    // The controller calls this before switching process; a false answer keeps the current
    // process.
    c->definirConfirmacaoTroca([this] { return confirmarTroca(); });
    // When the search loads nothing, the field is reset to the reference of the process already
    // loaded, if there is one.
    conectar(pesquisar, pr, [this, c] {
        if (!c->pesquisarProcesso())
            mostrarReferenciaCarregada();
    });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    connect(c, &ControladorDue::abasHabilitadas, this, &TfrmDUE::habilitarAbas);
    // The tab index equals the enum's integer value, so the enum's order must follow the order of
    // addTab and adiar calls above.
    connect(c, &ControladorDue::mostrarAba, this, [this](ControladorDue::Aba aba) { m_paginas->setCurrentIndex(int(aba)); });
    connect(c, &ControladorDue::focarReferencia, this, [this] { m_referencia->setFocus(Qt::OtherFocusReason); });
    connect(c, &ControladorDue::focarDeclarante, this, [this] {
        m_paginas->setCurrentIndex(int(ControladorDue::Aba::Capa));
        m_declarante->setFocus(Qt::OtherFocusReason);
    });
    connect(c, &ControladorDue::referenciaEscolhida, this, [this](const QString &r) {
        if (!r.isEmpty())
            m_referencia->setText(r);
    });
    connect(c, &ControladorDue::xmlLimpo, this, [this] {
        m_xmlDue.clear();
        if (m_mensagens)
            m_mensagens->clear();
    });
    connect(c, &ControladorDue::recintosAlterados, this, &TfrmDUE::atualizarRecintos);
    // Whenever any of the three views changes state or is reset, look-up buttons are re-enabled or
    // disabled by the controller's podeBuscar rules.
    for (db::CachedView *v : {&c->due(), &c->capaItem(), &c->item()}) {
        connect(v, &db::CachedView::stateChanged, this, &TfrmDUE::atualizarBuscas);
        connect(v, &db::CachedView::reset, this, &TfrmDUE::atualizarBuscas);
    }
    // Nothing is loaded at start, so only the " Capa " tab shows, and its contents are disabled.
    habilitarAbas(false);
    atualizarBuscas();
    resize(1220, 720);
}

// Tab 0 is not disabled, because it stays as the visible current tab; only its page's widgets are
// switched.
void TfrmDUE::habilitarAbas(bool habilitadas)
{
    // The other pages cannot be reached while their tabs are disabled.
    m_paginas->widget(0)->setEnabled(habilitadas);
    // This starts at 1, which means every tab after " Capa ", including deferred placeholders.
    for (int i = 1; i < m_paginas->count(); ++i)
        m_paginas->setTabEnabled(i, habilitadas);
}

// ----------------------------------------------------------------- " Capa "

QWidget *TfrmDUE::montarCapa()
{
    Prompts &pr = m_shell.prompts();
    db::CachedView &d = m_controlador->due();
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsCapa"));
    auto *layout = new QVBoxLayout(pagina);

    // Inserir is routed to the controller rather than a bare view insert.
    auto *bar = barra(d, S("Capa"), pagina);
    // The bar's default Inserir is replaced by the controller's inserirDue.
    bar->aoAcionar(AcaoRegistro::Inserir, [this] { m_controlador->inserirDue(); });
    bar->linha()->addStretch(1);
    layout->addWidget(bar);

    auto *colunas = new QHBoxLayout;
    auto *esquerda = new QVBoxLayout;
    auto *direita = new QVBoxLayout;
    colunas->addLayout(esquerda, 1);
    colunas->addLayout(direita, 1);
    layout->addLayout(colunas);

    auto rotulo = [](const QString &texto, QWidget *pai) { return new QLabel(texto, pai); };
    // D is a short alias of the DU-E target used in every campo and linhaDe call of this page.
    const auto D = AlvoBusca::Due;

    // Declarant.
    m_grupoDeclarante = grupo(pagina, "gbDeclarante", S(" DECLARANTE/EXPORTADOR "));
    m_grupoDeclarante->setToolTip(S("Duplo clique abre o cadastro de exportadores"));
    m_grupoDeclarante->installEventFilter(this);
    {
        auto *g = new QGridLayout(m_grupoDeclarante);
        // This field is kept as m_declarante so that focarDeclarante can put the cursor on it.
        m_declarante = campo(m_grupoDeclarante, d, D, S("DECLARANTE"));
        QLineEdit *cnpj = campo(m_grupoDeclarante, d, D, S("DECLARANTE_CNPJ"), true);
        // The width fits fourteen digits plus padding, for the 14-digit CNPJ.
        cnpj->setFixedWidth(cnpj->fontMetrics().horizontalAdvance(QString(14, QLatin1Char('0'))) + 14);
        g->addWidget(rotulo(S("Código"), m_grupoDeclarante), 0, 0);
        g->addWidget(linhaDe(D, S("DECLARANTE")), 0, 1);
        g->addWidget(rotulo(S("CNPJ"), m_grupoDeclarante), 0, 2);
        g->addWidget(linhaDe(D, S("DECLARANTE_CNPJ")), 0, 3);
        g->setColumnStretch(1, 1);
    }
    esquerda->addWidget(m_grupoDeclarante);

    // Dispatch and shipment units, each with its bonded-area switch.
    auto unidade = [&](bool despacho) {
        // The three columns come from one base, so despacho uses UNIDADE_DESPACHO,
        // UNIDADE_DESPACHO_ALFANDEGADO and UNIDADE_DESPACHO_RECINTO, and embarque uses the same
        // names with EMBARQUE.
        const QString base = despacho ? S("UNIDADE_DESPACHO") : S("UNIDADE_EMBARQUE");
        const QString alf = base + S("_ALFANDEGADO");
        const QString rec = base + S("_RECINTO");
        // Both groups have the same layout: the unit on row 0, the bonded-area switch on row 1,
        // and the recinto code with its list on row 2.
        QGroupBox *gb = grupo(pagina, despacho ? "gbUnidadeDespacho" : "gbUnidadeEmbarque",
                              despacho ? S(" UNIDADE DE DESPACHO ") : S(" UNIDADE DE EMBARQUE "));
        auto *g = new QGridLayout(gb);
        campo(gb, d, D, base);
        g->addWidget(rotulo(S("Unidade RFB"), gb), 0, 0);
        g->addWidget(linhaDe(D, base), 0, 1, 1, 2);

        // The two radio buttons are unbound. Their state is set by mostrar, and their clicks write
        // the word through the view.
        QGroupBox *rg = grupo(gb, despacho ? "rgDespachoAlfandegado" : "rgEmbarqueAlfandegado",
                              S(" Recinto Alfandegado "));
        auto *rl = new QHBoxLayout(rg);
        rl->setContentsMargins(6, 2, 6, 2);
        auto *sim = new QRadioButton(S("Sim"), rg);
        auto *nao = new QRadioButton(S("Não"), rg);
        sim->setObjectName(despacho ? S("rbDespachoSim") : S("rbEmbarqueSim"));
        nao->setObjectName(despacho ? S("rbDespachoNao") : S("rbEmbarqueNao"));
        rl->addWidget(sim);
        rl->addWidget(nao);
        rl->addStretch(1);
        g->addWidget(rg, 1, 1, 1, 2);

        // The recinto code is a bound edit. The list beside it only shows and picks codes, and it
        // writes to the same column.
        QLineEdit *codigo = campo(gb, d, D, rec);
        codigo->setFixedWidth(codigo->fontMetrics().horizontalAdvance(QString(10, QLatin1Char('0'))) + 14);
        // The list refills itself each time it opens, because the recintos offered depend on the
        // unit currently in the row.
        auto *lista = new ListaRecintos(gb);
        lista->setObjectName(despacho ? S("cbDespachoRecinto") : S("cbEmbarqueRecinto"));
        lista->setMinimumWidth(180);
        lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        lista->setMinimumContentsLength(20);
        lista->aoAbrir = [this, lista, despacho] { preencherRecintos(lista, despacho); };
        // The caption is kept with the code and the list so that atualizarRecintos enables and
        // disables all three together. montarBuscas later adds the recinto's look-up button to the
        // same list.
        QLabel *rr = rotulo(S("Recinto"), gb);
        g->addWidget(rr, 2, 0);
        g->addWidget(linhaDe(D, rec), 2, 1);
        g->addWidget(lista, 2, 2);
        g->setColumnStretch(2, 1);
        (despacho ? m_recintoDespacho : m_recintoEmbarque) = lista;
        (despacho ? m_controlesDespacho : m_controlesEmbarque) << codigo << lista << rr;

        // The switch shows the row's word and changes a DU-E being edited only: its answer may ask
        // for the place outside a bonded area.
        auto mostrar = [this, rg, sim, nao, alf, lista, despacho, &d] {
            // The switch can only be clicked while the DU-E is being edited. With no row, or a
            // closed view, the value is empty.
            rg->setEnabled(editando(d));
            const QString v = d.isOpen() && (d.recordCount() > 0 || d.state() == State::Inserting) ? d.text(alf) : QString();
            // The blockers stop the toggled signals that setChecked would send, so showing a value
            // never looks like a user choice.
            const QSignalBlocker b1(sim), b2(nao);
            // Auto-exclusive buttons cannot be unchecked by setChecked(false), so exclusivity is
            // lifted to show a stored value that is neither "Sim" nor "Não" as both unchecked.
            sim->setAutoExclusive(false);
            nao->setAutoExclusive(false);
            sim->setChecked(v == S("Sim"));
            nao->setChecked(v == S("Não"));
            sim->setAutoExclusive(true);
            nao->setAutoExclusive(true);
            // Each refresh of the row also rebuilds the list's entries and re-applies which
            // recinto controls are enabled.
            preencherRecintos(lista, despacho);
            atualizarRecintos();
        };
        connect(&d, &db::CachedView::reset, gb, mostrar);
        connect(&d, &db::CachedView::currentChanged, gb, mostrar);
        connect(&d, &db::CachedView::stateChanged, gb, mostrar);
        // A change to some other row of the view does not touch the switch.
        connect(&d, &db::CachedView::rowChanged, gb, [&d, mostrar](int linha) {
            if (linha == d.currentIndex())
                mostrar();
        });
        // Each button stores its own caption, "Sim" or "Não", as the value it writes.
        for (QRadioButton *rb : {sim, nao}) {
            const QString palavra = rb->text();
            conectar(rb, m_shell.prompts(), [this, &d, alf, palavra, despacho] {
                // A click outside editing, or on the word already stored, writes nothing and
                // raises no controller hook.
                if (!editando(d) || d.text(alf) == palavra)
                    return;
                // The value is written before the controller hook, which reads it to decide
                // whether to ask about a place outside a bonded area.
                d.setValue(alf, palavra);
                if (despacho)
                    m_controlador->despachoAlfandegadoAlterado();
                else
                    m_controlador->embarqueAlfandegadoAlterado();
                atualizarRecintos();
            });
        }
        // activated fires only on user choice, not on the programmatic setCurrentIndex in
        // preencherRecintos.
        connect(lista, &QComboBox::activated, lista, [this, lista, rec, &d](int i) {
            executarAcao(m_shell.prompts(), [&] {
                // This puts the DU-E into edit mode when possible. If it stays unedited, the
                // choice is dropped and the next refresh shows the stored code again.
                garantirEdicao(d);
                if (editando(d))
                    d.setValue(rec, lista->itemData(i));
            });
        });
        return gb;
    };
    esquerda->addWidget(unidade(true));
    esquerda->addWidget(unidade(false));

    // Registration data.
    QGroupBox *registro = grupo(pagina, "gbRegistro", S(" REGISTRO DA DU-E "));
    {
        auto *g = new QGridLayout(registro);
        // The DU-E number as the mask shows it; the dash is not stored.
        auto *regDue = new QLineEdit(registro);
        // Unlike the other fields, this edit is not bound through ligarCampo. Its text is kept in
        // step with REG_DUE by the two handlers below.
        regDue->setObjectName(QStringLiteral("dbRegDue"));
        // In Qt's mask syntax this means two digits, two letters forced to upper case, nine
        // digits, a literal dash and one digit, with "_" as the blank.
        regDue->setInputMask(S("99>AA999999999-9;_"));
        // This refreshes from the row unless the user is mid-typing, so a reset or row change
        // cannot overwrite keystrokes not yet written.
        auto mostrar = [regDue, &d] {
            if (regDue->hasFocus() && regDue->isModified())
                return;
            // There is nothing to show without an open view holding a row or an insert in
            // progress.
            const bool tem = d.isOpen() && (d.recordCount() > 0 || d.state() == State::Inserting);
            const QString valor = tem ? d.text(S("REG_DUE")) : QString();
            // The stored forms are compared, so that text already matching the row is not replaced
            // and the cursor does not jump.
            if (regDueGravado(regDue->text()) != valor)
                regDue->setText(regDueExibido(valor));
            regDue->setModified(false);
        };
        connect(&d, &db::CachedView::reset, regDue, mostrar);
        connect(&d, &db::CachedView::currentChanged, regDue, mostrar);
        connect(&d, &db::CachedView::stateChanged, regDue, mostrar);
        connect(&d, &db::CachedView::rowChanged, regDue, mostrar);
        // textEdited fires only on user typing, not on setText, so the refresh above never writes
        // back into the row.
        connect(regDue, &QLineEdit::textEdited, regDue, [this, regDue, &d] {
            executarAcao(m_shell.prompts(), [&] {
                garantirEdicao(d);
                if (!editando(d))
                    return;
                const QString valor = regDueGravado(regDue->text());
                // A cleared number is stored as null, not as an empty string.
                d.setValue(S("REG_DUE"), valor.isEmpty() ? QVariant() : QVariant(valor));
                regDue->setModified(false);
            });
        });
        // This is called once, for whatever the DU-E view holds when the page is built.
        mostrar();
        campo(registro, d, D, S("REG_RUC"));
        campo(registro, d, D, S("REG_CHAVE_ACESSO"));
        // The date field is a bound edit like the others; only its minimum width is set here.
        QLineEdit *data = campo(registro, d, D, S("REG_DATA"));
        // The width is measured on a sample date and time string, plus padding.
        data->setMinimumWidth(data->fontMetrics().horizontalAdvance(S("00/00/0000 00:00:000")) + 16);
        g->addWidget(rotulo(S("Nº DU-E"), registro), 0, 0);
        g->addWidget(regDue, 0, 1);
        g->addWidget(rotulo(S("RUC"), registro), 0, 2);
        g->addWidget(linhaDe(D, S("REG_RUC")), 0, 3);
        g->addWidget(rotulo(S("Chave de acesso"), registro), 1, 0);
        g->addWidget(linhaDe(D, S("REG_CHAVE_ACESSO")), 1, 1);
        g->addWidget(rotulo(S("Data do registro"), registro), 1, 2);
        g->addWidget(linhaDe(D, S("REG_DATA")), 1, 3);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    }
    esquerda->addWidget(registro);
    esquerda->addStretch(1);

    // General data: codes of the DU-E with their look-ups.
    QGroupBox *gerais = grupo(pagina, "gbDadosGerais", S(" DADOS GERAIS "));
    {
        auto *g = new QGridLayout(gerais);
        const struct {
            const char *coluna;
            const char *legenda;
        } linhas[] = {
            {"FORMA_EXPORTACAO", "Forma de exportação"},
            {"SITUACAO_ESPECIAL", "Situação especial"},
            {"VIA_ESPECIAL_TRANSPORTE", "Via especial de transporte"},
            {"TIPO_DOCUMENTO_FISCAL", "Tipo de documento fiscal"},
            {"MOTIVO_DISPENSA_NF", "Motivo de dispensa da NF"},
            {"IMPORTADOR", "Importador"},
        };
        // r counts grid rows, so the currency row and the rectification reason follow the six code
        // rows.
        int r = 0;
        for (const auto &l : linhas) {
            campo(gerais, d, D, S(l.coluna));
            g->addWidget(rotulo(S(l.legenda), gerais), r, 0);
            g->addWidget(linhaDe(D, S(l.coluna)), r, 1, 1, 3);
            ++r;
        }
        // The currency code and its read-only description share a row. montarBuscas skips
        // descreverCodigo for MOEDA because this description already exists.
        campo(gerais, d, D, S("MOEDA"));
        // MOEDA_DESC is read-only here.
        campo(gerais, d, D, S("MOEDA_DESC"), true);
        g->addWidget(rotulo(S("Moeda"), gerais), r, 0);
        g->addWidget(linhaDe(D, S("MOEDA")), r, 1);
        g->addWidget(linhaDe(D, S("MOEDA_DESC")), r, 2, 1, 2);
        ++r;
        campo(gerais, d, D, S("MOTIVO"));
        g->addWidget(rotulo(S("MOTIVO DA RETIFICAÇÃO"), gerais), r, 0);
        g->addWidget(linhaDe(D, S("MOTIVO")), r, 1, 1, 3);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(2, 1);
    }
    direita->addWidget(gerais);

    // Totals.
    QGroupBox *totais = grupo(pagina, "gbTotais", S(" TOTAIS "));
    {
        auto *g = new QGridLayout(totais);
        const struct {
            const char *coluna;
            const char *legenda;
        } linhas[] = {
            {"TOTAL_LE", "Valor LE"},         {"TOTAL_CV", "Valor CV"},
            {"TOTAL_FRETE", "Frete"},         {"TOTAL_SEGURO", "Seguro"},
            {"TOTAL_ACRESCIMO", "Acréscimo"}, {"TOTAL_DESCONTO", "Desconto"},
            {"TOTAL_PESO", "Peso líquido"},   {"TOTAL_PESO_BRUTO", "Peso bruto"},
            {"TOTAL_REAL", "Valor em reais"}, {"TAXA", "Taxa"},
        };
        // Two caption and field pairs go on each row. For example, i = 3 (TOTAL_SEGURO) lands on
        // row 1 with its caption in column 2 and its field in column 3.
        int i = 0;
        for (const auto &l : linhas) {
            campo(totais, d, D, S(l.coluna));
            // i / 2 gives the grid row, and (i % 2) * 2 gives the caption column: 0 or 2.
            g->addWidget(rotulo(S(l.legenda), totais), i / 2, (i % 2) * 2);
            g->addWidget(linhaDe(D, S(l.coluna)), i / 2, (i % 2) * 2 + 1);
            ++i;
        }
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    }
    direita->addWidget(totais);
    direita->addStretch(1);
    layout->addStretch(1);
    // This runs last, after every grid of the page is filled, so each caption finds its neighbour.
    ligarRotulos(pagina);
    return pagina;
}

// The list's entries are rebuilt only when the codes offered have changed, then the entry matching
// the row's recinto code is selected.
void TfrmDUE::preencherRecintos(QComboBox *lista, bool despacho)
{
    db::CachedView &d = m_controlador->due();
    const QString coluna = despacho ? S("UNIDADE_DESPACHO_RECINTO") : S("UNIDADE_EMBARQUE_RECINTO");
    // With no row the list empties, since the controller is then not asked for recintos.
    const bool tem = d.isOpen() && (d.recordCount() > 0 || d.state() == State::Inserting);
    const QList<QPair<QString, QString>> recintos = tem ? m_controlador->recintos(despacho) : QList<QPair<QString, QString>>();
    // This keeps currentIndexChanged and related signals quiet while entries are replaced and
    // reselected.
    const QSignalBlocker bloqueio(lista);
    // The lists are compared by code in order. An identical list is left alone, so an open or
    // recently used popup keeps its entries.
    bool iguais = lista->count() == recintos.size();
    for (int i = 0; iguais && i < recintos.size(); ++i)
        iguais = lista->itemData(i).toString() == recintos[i].first;
    // Each entry shows "code - description" and carries the bare code as its data.
    if (!iguais) {
        lista->clear();
        for (const auto &[codigo, descricao] : recintos)
            lista->addItem(codigo + S(" - ") + descricao, codigo);
    }
    // The stored code and each entry's code are compared trimmed, so padding from a fixed-width
    // column still matches.
    const QString atual = tem ? d.text(coluna).trimmed() : QString();
    int indice = -1;
    // With duplicate codes the last match wins. With an empty or unmatched code the index stays
    // -1, so nothing is shown selected.
    for (int i = 0; !atual.isEmpty() && i < lista->count(); ++i)
        if (lista->itemData(i).toString().trimmed() == atual)
            indice = i;
    // Index -1 shows an empty combo rather than the first entry.
    lista->setCurrentIndex(indice);
}

// The controller decides from the row whether each recinto is enabled. The stored widgets,
// including look-up buttons montarBuscas added, follow that decision, and the look-up buttons are
// then re-checked.
void TfrmDUE::atualizarRecintos()
{
    // Both answers are read before any widget is touched, and atualizarBuscas reads them again for
    // the recinto look-up buttons.
    const bool despacho = m_controlador->recintoDespachoHabilitado();
    const bool embarque = m_controlador->recintoEmbarqueHabilitado();
    for (QWidget *w : std::as_const(m_controlesDespacho))
        w->setEnabled(despacho);
    for (QWidget *w : std::as_const(m_controlesEmbarque))
        w->setEnabled(embarque);
    atualizarBuscas();
}

// ------------------------------------------------------------ item defaults

// The enquadramentos, sale condition, commission, declaration type,
// destination country and cargo priority: of the capa-item row, or of the
// item (its "Capa" sub-tab).
static QWidget *montarPadroes(QWidget *pagina, db::CachedView &v, AlvoBusca alvo,
                              const std::function<QLineEdit *(QWidget *, const QString &)> &campo,
                              const std::function<QWidget *(const QString &)> &linha, TDM &dm, Prompts &pr,
                              QGroupBox **prioridade)
{
    // This is shared by the capa-item page and the item's "Capa" sub-tab. The campo and linha
    // callbacks bind each field to the given view and target, and only the capa-item caller asks
    // for the priority group back.
    auto *conteudo = new QWidget(pagina);
    auto *colunas = new QHBoxLayout(conteudo);
    colunas->setContentsMargins(0, 0, 0, 0);
    // The prefix keeps the two copies' object names apart, for example "gbVendaCapaItem" and
    // "gbVendaItem".
    const QString prefixo = alvo == AlvoBusca::Item ? S("Item") : S("CapaItem");

    auto *enq = new QGroupBox(S(" ENQUADRAMENTOS "), conteudo);
    enq->setObjectName(S("gbEnquadramentos") + prefixo);
    auto *ge = new QGridLayout(enq);
    // This makes ENQUADRAMENTO_1 to ENQUADRAMENTO_4, on grid rows 0 to 3.
    for (int i = 1; i <= 4; ++i) {
        const QString coluna = S("ENQUADRAMENTO_%1").arg(i);
        campo(enq, coluna);
        ge->addWidget(new QLabel(S("Enquadramento %1").arg(i), enq), i - 1, 0);
        ge->addWidget(linha(coluna), i - 1, 1);
    }
    ge->setColumnStretch(1, 1);
    // The stretch on the empty row 4 pushes the four rows to the top of the box.
    ge->setRowStretch(4, 1);

    auto *venda = new QGroupBox(S(" VENDA "), conteudo);
    venda->setObjectName(S("gbVenda") + prefixo);
    auto *gv = new QGridLayout(venda);
    const struct {
        const char *coluna;
        const char *legenda;
    } linhas[] = {
        {"CONDICAO_VENDA", "Condição de venda"},
        {"COMISSAO_AGENTE_PERCENTUAL", "Comissão do agente (%)"},
        {"TIPO_DECLARACAO", "Tipo de declaração"},
        {"PAIS_DESTINO", "País de destino"},
    };
    // r ends as the count of sale rows, and the stretch row is placed after the last of them.
    int r = 0;
    for (const auto &l : linhas) {
        QLineEdit *e = campo(venda, S(l.coluna));
        if (S(l.coluna) == S("COMISSAO_AGENTE_PERCENTUAL"))
            limitarNumero(e, 0, 100); // a percentage
        gv->addWidget(new QLabel(S(l.legenda), venda), r, 0);
        gv->addWidget(linha(S(l.coluna)), r, 1);
        ++r;
    }
    gv->setColumnStretch(1, 1);
    gv->setRowStretch(r, 1);

    auto *prio = new QGroupBox(S(" PRIORIDADE DE CARGA "), conteudo);
    prio->setObjectName(S("gbPrioridadeCarga") + prefixo);
    auto *gp = new QGridLayout(prio);
    // The priority combo is not a campo row, so no look-up button is added to it.
    auto *lista = new QComboBox(prio);
    lista->setObjectName(S("cb") + prefixo + S("PrioridadeCarga"));
    // The combo is bound to PRIORIDADE_CARGA of the given view and lists CODIGO and DESCRICAO from
    // the cargo-priority table.
    ligarListaConsulta(lista, v, S("PRIORIDADE_CARGA"), *visoesDue(dm).cdsPrioridadeCarga, S("CODIGO"), S("DESCRICAO"), pr);
    // The date widget is built by criarCampoData, so it has no row in m_linhas either.
    QWidget *data = criarCampoData(prio, S("db") + prefixo + S("PrioridadeCargaData"), v, S("PRIORIDADE_CARGA_DATA"), pr);
    campo(prio, S("PRIORIDADE_CARGA_DESC"));
    gp->addWidget(new QLabel(S("Prioridade"), prio), 0, 0);
    gp->addWidget(lista, 0, 1);
    gp->addWidget(new QLabel(S("Data"), prio), 1, 0);
    gp->addWidget(data, 1, 1, Qt::AlignLeft);
    gp->addWidget(new QLabel(S("Descrição"), prio), 2, 0);
    gp->addWidget(linha(S("PRIORIDADE_CARGA_DESC")), 2, 1);
    gp->setColumnStretch(1, 1);
    gp->setRowStretch(3, 1);
    // Only montarCapaItens passes a target here. The item's copy gets no double-click clearing.
    if (prioridade)
        *prioridade = prio;

    colunas->addWidget(enq, 1);
    colunas->addWidget(venda, 1);
    colunas->addWidget(prio, 1);
    ligarRotulos(conteudo);
    return conteudo;
}

QWidget *TfrmDUE::montarCapaItens()
{
    // The capa-item row holds the values each new item receives.
    db::CachedView &ci = m_controlador->capaItem();
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsCapaItens"));
    auto *layout = new QVBoxLayout(pagina);
    // The capa-item bar has navigation and delete, and it is registered for the unsaved-edit
    // question like the DU-E and item bars.
    auto *bar = barra(ci, S("CapaItem"), pagina);
    auto *dica = new QLabel(S("Valores que cada item novo recebe."), pagina);
    dica->setEnabled(false);
    bar->linha()->addSpacing(12);
    bar->linha()->addWidget(dica);
    bar->linha()->addStretch(1);
    layout->addWidget(bar);
    const auto alvo = AlvoBusca::CapaItem;
    // The two callbacks capture this page's view and target. For example, campo(pai,
    // "PAIS_DESTINO") becomes a CapaItem row named "dbCapaItemPaisDestino".
    layout->addWidget(montarPadroes(
        pagina, ci, alvo, [this, &ci, alvo](QWidget *pai, const QString &c) { return campo(pai, ci, alvo, c); },
        [this, alvo](const QString &c) { return linhaDe(alvo, c); }, m_dm, m_shell.prompts(), &m_grupoPrioridade));
    // m_grupoPrioridade is set through the out-parameter of montarPadroes. The event filter
    // installed next makes its double-click call limparPrioridadeCarga.
    m_grupoPrioridade->setToolTip(S("Duplo clique limpa a prioridade de carga"));
    m_grupoPrioridade->installEventFilter(this);
    layout->addStretch(1);
    return pagina;
}

QWidget *TfrmDUE::montarItemCapa()
{
    // The same defaults panel is built again here, now bound to the current item.
    db::CachedView &it = m_controlador->item();
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsItemCapa"));
    auto *layout = new QVBoxLayout(pagina);
    const auto alvo = AlvoBusca::Item;
    // nullptr: the item's copy of the priority group is not kept.
    layout->addWidget(montarPadroes(
        pagina, it, alvo, [this, &it, alvo](QWidget *pai, const QString &c) { return campo(pai, it, alvo, c); },
        [this, alvo](const QString &c) { return linhaDe(alvo, c); }, m_dm, m_shell.prompts(), nullptr));
    layout->addStretch(1);
    return pagina;
}

// ------------------------------------------------------------------ "Itens"

QWidget *TfrmDUE::montarItens()
{
    Prompts &pr = m_shell.prompts();
    // The item page is built eagerly, but its fields and sub-tabs wait until they are shown.
    db::CachedView &it = m_controlador->item();
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsItens"));
    // This is kept so the page-change handler can tell when "Itens" is shown and build its
    // deferred parts.
    m_paginaItens = pagina;
    auto *layout = new QVBoxLayout(pagina);

    // The item bar has navigation and is registered for the unsaved-edit question.
    auto *bar = barra(it, S("Item"), pagina);
    // Inserir is routed to the controller's inserirItem rather than a bare view insert.
    bar->aoAcionar(AcaoRegistro::Inserir, [this] { m_controlador->inserirItem(); });
    m_rotuloItem = new QLabel(S("Item: "), pagina);
    m_rotuloItem->setObjectName(QStringLiteral("lblItem"));
    m_rotuloItem->setToolTip(S("Duplo clique para ir a um item"));
    m_rotuloItem->installEventFilter(this);
    auto *numero = new QLabel(pagina);
    numero->setObjectName(QStringLiteral("lblItemNumero"));
    QFont negrito = numero->font();
    negrito.setBold(true);
    numero->setFont(negrito);
    // This shows the item code followed by its position. For example, the first of 40 items reads
    // "1   (1 de 40)", and an item not saved yet reads "(novo)" with its position.
    auto mostrarNumero = [numero, &it] {
        // A closed view, or an empty one not inserting, shows nothing.
        if (!it.isOpen() || (it.recordCount() == 0 && it.state() != State::Inserting)) {
            numero->clear();
            return;
        }
        const QString n = it.isNull(S("COD_DUE_ITEM")) ? S("(novo)") : it.text(S("COD_DUE_ITEM"));
        numero->setText(S("%1   (%2 de %3)").arg(n).arg(it.currentIndex() + 1).arg(it.recordCount()));
    };
    connect(&it, &db::CachedView::reset, numero, mostrarNumero);
    connect(&it, &db::CachedView::currentChanged, numero, mostrarNumero);
    connect(&it, &db::CachedView::stateChanged, numero, mostrarNumero);
    bar->linha()->addSpacing(16);
    bar->linha()->addWidget(m_rotuloItem);
    bar->linha()->addWidget(numero);
    bar->linha()->addStretch(1);
    auto *opcoes = new QPushButton(S("Opções"), pagina);
    opcoes->setObjectName(QStringLiteral("btnOpcoes"));
    opcoes->setAutoDefault(false);
    auto *menu = new QMenu(opcoes);
    menu->setObjectName(QStringLiteral("pmOpcoes"));
    opcoes->setMenu(menu);
    bar->linha()->addWidget(opcoes);
    layout->addWidget(bar);

    // The item's fields wait until the page is first shown.
    m_camposItem = new QWidget(pagina);
    auto *lc = new QVBoxLayout(m_camposItem);
    lc->setContentsMargins(0, 0, 0, 0);
    // The placeholder's layout receives the built fields when construirAdiada runs for it on first
    // display of the page.
    m_adiadas.insert(m_camposItem, [this] { return montarCamposItem(); });
    layout->addWidget(m_camposItem);

    // The sub-records of the item.
    m_abasItem = new QTabWidget(pagina);
    m_abasItem->setObjectName(QStringLiteral("pgcItem"));
    // This is a helper that defers each sub-tab with adiar, so it is built on first display.
    auto adiada = [this](const QString &texto, std::function<QWidget *()> fazer) {
        adiar(m_abasItem, texto, std::move(fazer));
    };
    // "Capa" reuses montarPadroes bound to the item.
    adiada(S("Capa"), [this] { return montarItemCapa(); });
    // A sub-tab per sub-record, as their descriptions caption them.
    for (const due::SubRegistroDue tipo : due::subRegistrosDue()) {
        // The justification sub-record gets a bound memo instead of an entry panel with a grid.
        if (tipo == due::SubRegistroDue::Justificativa)
            adiada(due::subRegistroDue(tipo).aba, [this] { return montarJustificativa(); });
        else
            adiada(due::subRegistroDue(tipo).aba, [this, tipo] { return montarPainel(tipo); });
    }
    m_abasItem->addTab(montarTodos(), S("Todos"));
    preencherOpcoes(menu);
    // Each sub-tab builds itself the first time it becomes current.
    connect(m_abasItem, &QTabWidget::currentChanged, this, [this](int i) { construirAdiada(m_abasItem->widget(i)); });
    m_abasItem->tabBar()->installEventFilter(this);
    layout->addWidget(m_abasItem, 1);

    return pagina;
}

// The grid has eight columns: captions at 0, 2, 4 and 6 and fields at 1, 3, 5 and 7. Descriptions
// span columns 1 to 7.
QWidget *TfrmDUE::montarCamposItem()
{
    Prompts &pr = m_shell.prompts();
    db::CachedView &it = m_controlador->item();
    auto *pagina = new QWidget;
    auto *topo = new QHBoxLayout(pagina);
    topo->setContentsMargins(0, 0, 0, 0);
    auto *dados = new QWidget(pagina);
    auto *g = new QGridLayout(dados);
    g->setContentsMargins(0, 0, 0, 0);
    const auto I = AlvoBusca::Item;
    auto rotulo = [dados](const char *texto) { return new QLabel(S(texto), dados); };
    // This adds a caption and a bound row at one grid cell. The span widens the field, and ro
    // makes it read-only.
    auto adicionar = [&](const char *legenda, const char *coluna, int linha, int col, int span = 1, bool ro = false) {
        campo(dados, it, I, S(coluna), ro);
        g->addWidget(rotulo(legenda), linha, col);
        g->addWidget(linhaDe(I, S(coluna)), linha, col + 1, 1, span);
    };

    // Four (caption, field) pairs a row; long texts span the row.
    adicionar("Produto", "PRODUTO", 0, 0);
    // The NCM row is made by hand so its own search button can be appended. The event filter runs
    // ncmSaiu when focus leaves it.
    m_ncm = campo(dados, it, I, S("NFE_NCM"));
    // Focus leaving this field triggers the controller's ncmSaiu through the event filter.
    m_ncm->installEventFilter(this);
    auto *buscaNcm = new QToolButton(dados);
    buscaNcm->setObjectName(QStringLiteral("btnPesquisarNCM"));
    buscaNcm->setText(S("..."));
    buscaNcm->setToolTip(S("Pesquisar NCM"));
    // The button is appended after the edit, so a look-up button from montarBuscas, if a rule
    // targets this column, goes between them at index 1.
    linhaDe(I, S("NFE_NCM"))->layout()->addWidget(buscaNcm);
    g->addWidget(rotulo("NCM"), 0, 2);
    g->addWidget(linhaDe(I, S("NFE_NCM")), 0, 3);
    adicionar("CFOP", "CFOP", 0, 4);
    // adicionar does not return the edit, so the CFOP edit is found inside its row. The filter
    // then runs cfopSaiu when focus leaves it.
    m_cfop = linhaDe(I, S("CFOP"))->findChild<QLineEdit *>();
    m_cfop->installEventFilter(this);
    adicionar("Atributo", "ATRIBUTO", 0, 6);

    // This is read-only and spans the full width of the data grid.
    adicionar("Descrição NCM", "NFE_NCM_DESC", 1, 0, 7, true);
    adicionar("Descrição NF-e", "NFE_DESCRICAO", 2, 0, 7);
    adicionar("Descrição complementar", "DESCRICAO_COMPLEMENTAR", 3, 0, 7);

    QLineEdit *chave = campo(dados, it, I, S("CHAVE_NFE"));
    // The width fits the 44-digit NF-e key plus padding.
    chave->setMinimumWidth(chave->fontMetrics().horizontalAdvance(QString(44, QLatin1Char('0'))) + 12);
    auto *web = new QToolButton(dados);
    web->setObjectName(QStringLiteral("btnConsultarNFePortal"));
    web->setText(S("Web"));
    web->setToolTip(S("Consultar a NF-e no portal nacional"));
    linhaDe(I, S("CHAVE_NFE"))->layout()->addWidget(web);
    g->addWidget(rotulo("Chave NF-e"), 4, 0);
    g->addWidget(linhaDe(I, S("CHAVE_NFE")), 4, 1, 1, 5);
    // The NF-e item number shares row 4 with the key.
    adicionar("Item NF-e", "ITEM", 4, 6);

    adicionar("Valor LE", "VALOR_LE", 5, 0);
    adicionar("Valor CV", "VALOR_CV", 5, 2);
    adicionar("Valor em reais", "VALOR_REAL", 5, 4);
    adicionar("Peso líquido", "PESO_LIQUIDO", 5, 6);

    // The commercial unit is a combo bound to ME_COMERCIALIZACAO, listing CODIGO and DESCRICAO of
    // the NCM units table.
    auto *unidade = new QComboBox(dados);
    unidade->setObjectName(QStringLiteral("cbItemMeComercializacao"));
    unidade->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    unidade->setMinimumContentsLength(8);
    // ME_COMERCIALIZACAO is bound the same way as the priority combo, but against the NCM units
    // table.
    ligarListaConsulta(unidade, it, S("ME_COMERCIALIZACAO"), *m_dm.cdsUnidadeNCM, S("CODIGO"), S("DESCRICAO"), pr);
    g->addWidget(rotulo("Unid. comercial"), 6, 0);
    g->addWidget(unidade, 6, 1);
    adicionar("Qtde comercial", "QUANTIDADE_MC", 6, 2);
    adicionar("Unid. estatística", "NCM_UNIDADE_MEDIDA_DESC", 6, 4, 1, true);
    adicionar("Qtde estatística", "QUANTIDADE_ME", 6, 6);

    adicionar("Frete", "VALOR_FRETE", 7, 0);
    adicionar("Seguro", "VALOR_SEGURO", 7, 2);
    adicionar("Acréscimo", "VALOR_ACRESCIMO", 7, 4);
    adicionar("Desconto", "VALOR_DESCONTO", 7, 6);
    // The four field columns stretch equally and are never narrower than 100 pixels.
    for (int c : {1, 3, 5, 7}) {
        g->setColumnStretch(c, 1);
        g->setColumnMinimumWidth(c, 100);
    }
    topo->addWidget(dados, 5);

    // Attributes of the item.
    auto *atributos = grupo(pagina, "gbAtributos", S(" ATRIBUTOS "));
    auto *ga = new QVBoxLayout(atributos);
    // The button and the grid's "Incluir" entry both call incluirAtributo.
    auto *botaoAtributo = botao(atributos, "btnAtributo", S("Atributo"));
    auto *linhaAtributo = new QHBoxLayout;
    linhaAtributo->addWidget(botaoAtributo);
    linhaAtributo->addStretch(1);
    ga->addLayout(linhaAtributo);
    auto *gradeAtributos = new QTableView(atributos);
    gradeAtributos->setObjectName(QStringLiteral("dbgAtributos"));
    // The grid shows the current item's attributes from cdsProcesso_DUE_Item_Atributo.
    ligarGrade(gradeAtributos, *visoesDue(m_dm).cdsProcesso_DUE_Item_Atributo, &pr);
    mostrarColunas(gradeAtributos, {{S("COD_ATT"), S("Cód. ATT")},
                                    {S("DESCRICAO"), S("Descrição")},
                                    {S("ATRIBUTO"), S("Atributo")},
                                    {S("OBRIGATORIO"), S("Obrigatório")}});
    // Beside the item's fields the box is narrow: the description gives
    // way so the attribute and whether it is required show without
    // scrolling sideways.
    gradeAtributos->verticalHeader()->setVisible(false);
    // The description column is the one that gives up width to the narrow box.
    cederLargura(gradeAtributos, S("DESCRICAO"));
    // The grid's context menu is its three actions: include, change and delete an attribute.
    gradeAtributos->setContextMenuPolicy(Qt::ActionsContextMenu);
    QAction *incluir = new QAction(S("Incluir"), gradeAtributos);
    QAction *alterar = new QAction(S("Alterar Atributo/Descrição"), gradeAtributos);
    QAction *excluir = new QAction(S("&Excluir"), gradeAtributos);
    incluir->setObjectName(QStringLiteral("miAtributoIncluir"));
    alterar->setObjectName(QStringLiteral("miAtributoAlterar"));
    excluir->setObjectName(QStringLiteral("miAtributoExcluir"));
    gradeAtributos->addActions({incluir, alterar, excluir});
    ga->addWidget(gradeAtributos, 1);
    // The minimum width keeps the box usable beside the wider data grid, which takes five parts of
    // the width to its two.
    atributos->setMinimumWidth(300);
    topo->addWidget(atributos, 2);
    ControladorDue *c = m_controlador;
    conectar(buscaNcm, pr, [c] { c->buscarNcm(); });
    conectar(web, pr, [this] { abrirConsultaNFe(); });
    conectar(botaoAtributo, pr, [c] { c->incluirAtributo(); });
    conectar(incluir, pr, [c] { c->incluirAtributo(); });
    conectar(alterar, pr, [c] { c->alterarAtributo(); });
    conectar(excluir, pr, [c] { c->excluirAtributo(); });
    // The NCM search and the attribute button are usable only while the item is edited or
    // inserted. The context-menu actions are left to the controller.
    auto habilitar = [buscaNcm, botaoAtributo, &it] {
        buscaNcm->setEnabled(editando(it));
        botaoAtributo->setEnabled(editando(it));
    };
    connect(&it, &db::CachedView::stateChanged, buscaNcm, habilitar);
    connect(&it, &db::CachedView::reset, buscaNcm, habilitar);
    habilitar();
    // This runs after both the data grid and the attribute box are in place.
    ligarRotulos(pagina);
    return pagina;
}

namespace {

// The sub-menu of `raiz` at the captions `caminho`, made when missing.
QMenu *submenu(QMenu *raiz, const QStringList &caminho)
{
    // Each caption is matched against the menu's existing sub-menus by exact text, ampersands
    // included. A missing one is appended, and an empty path returns the root itself.
    QMenu *m = raiz;
    for (const QString &titulo : caminho) {
        QMenu *achado = nullptr;
        // When two sub-menus share a caption the last one wins.
        for (QAction *a : m->actions())
            if (a->menu() && a->text() == titulo)
                achado = a->menu();
        // The search continues from the sub-menu found or made, so {"A", "B"} yields B inside A.
        m = achado ? achado : m->addMenu(titulo);
    }
    return m;
}

} // namespace

// The "Opções" button's menu and the "Todos" grid's menu.
void TfrmDUE::preencherOpcoes(QMenu *m)
{
    Prompts &pr = m_shell.prompts();
    auto entrada = [&pr](QMenu *menu, const QString &texto, std::function<void()> f) {
        QAction *a = menu->addAction(texto);
        conectar(a, pr, std::move(f));
        return a;
    };
    // The numbers are the cases of importarNFe: 0 XML files, 1 typed key, 2 form. Further down, 3
    // and 4 are the referenced-NF versions.
    entrada(m, S("Importar &XML NFe"), [this] { importarNFe(0); });
    entrada(m, S("Importar Chave NFe"), [this] { importarNFe(1); });
    entrada(m, S("Incluir NF Formulário"), [this] { importarNFe(2); });
    m->addSeparator();
    // The first CSV import is given the window callbacks from janelaCsv, so it can add, save and
    // look up items. The weight import takes only the data module.
    entrada(m, S("Importar &CSV"), [this] {
        due::importarCsvItens(m_dm, m_shell.prompts(), janelaCsv(), m_dialogoCsv);
    });
    entrada(m, S("Importar CSV - Peso"), [this] { due::importarCsvPeso(m_dm, m_shell.prompts(), m_dialogoCsv); });
    m->addSeparator();
    // These placeholders are made before the table loop, so commands whose path begins with
    // "Rateios" or "Outras opções" are filed inside them at this place, rather than in new menus
    // appended at the end.
    m->addMenu(S("Rateios"));
    entrada(m, S("Verificar soma"), [this] { abrirSomaDue(m_shell, m_dm); });
    m->addSeparator();
    // Commands from the table fill this menu first; the fixed entries are placed relative to them
    // below.
    QMenu *outras = m->addMenu(S("Outras opções"));

    // The item commands, in the table's order; the grid's entries go to a
    // menu of their own, whose top entries the grid shows.
    auto *raizGrade = new QMenu(m_gradeTodos);
    // The loop follows the table's order, which fixes each entry's position within its menu.
    for (const ComandoItensDue &c : comandosItensDue()) {
        // Each command goes either to the button's menu or to the grid's menu root.
        QMenu *raiz = c.menu == MenuItensDue::Opcoes ? m : raizGrade;
        // All but the last path element name the sub-menus, and the last is the entry's caption. A
        // single-element path puts the entry directly in the root.
        QMenu *onde = submenu(raiz, c.caminho.mid(0, c.caminho.size() - 1));
        const ComandoItensDue *comando = &c;
        entrada(onde, c.caminho.last(), [this, comando] { executarComandoItens(*comando); });
    }
    // Names the "Filtrar" sub-menu, creating it if no command brought it.
    submenu(raizGrade, {S("Filtrar")})->setObjectName(QStringLiteral("miTodosFiltrar"));
    // The grid shows the root's top entries as its context menu; sub-menus appear through their
    // menu actions.
    m_gradeTodos->addActions(raizGrade->actions());
    for (const auto &[texto, todos] : {std::pair{"&Selecionar todos itens", true},
                                       std::pair{"Selecionar todos itens com peso zerado", false}}) {
        auto *a = new QAction(S(texto), m_gradeTodos);
        conectar(a, pr, [this, todos = todos] {
            const db::CachedView &it = m_controlador->item();
            selecionarLinhas(todos ? selecionarTodos(it) : selecionarPesoZerado(it));
        });
        m_gradeTodos->addAction(a);
    }

    // "Outras opções": the commands outside the table go before the
    // sub-record menus.
    QAction *antes = nullptr;
    // antes becomes the first sub-menu entry of "Outras opções". If there is none it stays null,
    // and insertActions and insertSeparator then append.
    for (QAction *a : outras->actions())
        if (a->menu() && !antes)
            antes = a;
    auto *refazer = new QAction(S("Refazer Atributos nos itens"), outras);
    conectar(refazer, pr, [this] { refazerAtributosItens(); });
    auto *cct = new QAction(S("&Consultar CCT"), outras);
    conectar(cct, pr, [this] { comandoPortal(&due::consultarCctItens); });
    // The two fixed commands and a separator go before the first sub-menu, so they sit between any
    // plain commands from the table and the sub-record menus.
    outras->insertActions(antes, {refazer, cct});
    outras->insertSeparator(antes);
    // One sub-menu per sub-record, titled by its definition and found again if the table already
    // made it. Each gets its own "Importar CSV".
    for (const due::SubRegistroDue tipo : due::subRegistrosDue()) {
        QMenu *sub = submenu(outras, {due::subRegistroDue(tipo).titulo});
        entrada(sub, S("Importar CSV"),
                [this, tipo] { due::importarCsvSubRegistro(tipo, m_dm, m_shell.prompts(), m_dialogoCsv); });
    }
    // This is found by caption, or created if no earlier step made it.
    QMenu *nfRef = submenu(outras, {S("NF Referenciada")});
    // This is null when the sub-menu is empty, and then the three entries are appended.
    QAction *primeira = nfRef->actions().value(0);
    auto *xmlRef = new QAction(S("Importar XML NFe"), nfRef);
    auto *formRef = new QAction(S("Incluir NF Formulário"), nfRef);
    auto *cctRef = new QAction(S("Consultar CCT"), nfRef);
    conectar(xmlRef, pr, [this] { importarNFe(3); });
    conectar(formRef, pr, [this] { importarNFe(4); });
    conectar(cctRef, pr, [this] { comandoPortal(&due::consultarCctTodasNfReferenciadas); });
    // The XML import, form entry and CCT query go above whatever the sub-menu held before.
    nfRef->insertActions(primeira, {xmlRef, formRef, cctRef});
}

// The justification memo is bound to the item's JUSTIFICATIVA. Its row is registered, so a look-up
// rule for that column gets a button, top-aligned for a memo.
QWidget *TfrmDUE::montarJustificativa()
{
    db::CachedView &it = m_controlador->item();
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsJustificativa"));
    auto *layout = new QVBoxLayout(pagina);
    auto *linha = new QWidget(pagina);
    auto *l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    auto *memo = new QPlainTextEdit(linha);
    memo->setObjectName(QStringLiteral("dbItemJustificativa"));
    // The memo is bound through the same ligarCampo as the line edits.
    ligarCampo(memo, it, S("JUSTIFICATIVA"), m_shell.prompts());
    l->addWidget(memo, 1);
    // The row is registered under the item target, so montarBuscas can give it a button.
    m_linhas.insert(chaveLinha(AlvoBusca::Item, S("JUSTIFICATIVA")), linha);
    layout->addWidget(linha, 1);
    return pagina;
}

// The panel's entry widgets are not bound to the view. salvarPainel reads them into an Entradas
// map for the controller, and alterarPainel fills them from one, while the grid below shows the
// view's rows.
QWidget *TfrmDUE::montarPainel(PainelDue qual)
{
    Prompts &pr = m_shell.prompts();
    // The Painel is kept in m_paineis for its whole life: the Ctrl+Del routing, confirmarTroca's
    // clearing and the destructor all walk that list.
    auto *p = new Painel;
    p->qual = qual;
    // The panel is registered before any widget is made, so it is listed as soon as it exists.
    m_paineis << p;

    // The entry fields, the grid and the question are the sub-record's
    // description; the kind lists are the reference lists.
    const due::SubRegistroDef &def = due::subRegistroDue(qual);
    // Only the drawback and the two document panels fill their lists: drawback with the first
    // element of each type pair, the others with their type lists. Any other panel's list fields
    // start empty.
    QStringList opcoes;
    if (qual == PainelDue::Drawback)
        for (const auto &t : tiposDrawback())
            opcoes << t.first;
    else if (qual == PainelDue::DocExportacao)
        opcoes = tiposDocumentoExportacao();
    else if (qual == PainelDue::DocImportacao)
        opcoes = tiposDocumentoImportacao();
    // This one flag decides both the captions without accelerators and the extra "Procurar" menu
    // below.
    const bool nf = def.menuSemAtalho;
    p->prefixo = def.prefixo;

    auto *pagina = new QWidget;
    pagina->setObjectName(S("ts") + p->prefixo);
    auto *layout = new QVBoxLayout(pagina);
    auto *entradas = new QGridLayout;
    // This is the sub-record view of the current item, shown by the grid and changed through the
    // controller.
    db::CachedView &v = m_controlador->visaoPainel(qual);
    int col = 0;
    for (const due::CampoSubRegistro &d : def.campos) {
        Campo c;
        c.coluna = d.coluna;
        c.legenda = d.legenda;
        QWidget *w = nullptr;
        // Lists start with no selection, so saving an untouched panel stores null for them.
        if (d.entrada == due::EntradaCampo::Lista) {
            c.lista = new QComboBox(pagina);
            c.lista->setObjectName(S("cb") + p->prefixo + camelo(c.coluna));
            c.lista->addItems(opcoes);
            c.lista->setCurrentIndex(-1);
            c.lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            c.lista->setMinimumContentsLength(qual == PainelDue::Drawback ? 16 : 6);
            w = c.lista;
        } else {
            c.edit = new QLineEdit(pagina);
            c.edit->setObjectName(S("edt") + p->prefixo + camelo(c.coluna));
            // Numeric edits get no length limit, because the limit would come from the field's
            // size.
            c.numero = d.entrada == due::EntradaCampo::Numero;
            const int i = v.fieldIndex(c.coluna);
            // A negative index (column not in the view) or a size of zero leaves QLineEdit's
            // default limit.
            if (i >= 0 && v.fields().at(i).size > 0 && !c.numero)
                c.edit->setMaxLength(v.fields().at(i).size);
            if (c.numero)
                c.edit->setAlignment(Qt::AlignRight);
            // The drawback CNPJ is entered through a mask. Blank masked text is treated as empty
            // in salvarPainel.
            if (qual == PainelDue::Drawback && c.coluna == S("CNPJ")) {
                c.edit->setInputMask(S("99.999.999/9999-99;_"));
                c.edit->setMinimumWidth(c.edit->fontMetrics().horizontalAdvance(S("00.000.000/0000-00")) + 16);
            } else {
                c.edit->setMinimumWidth(90);
            }
            // A CHAVE column is widened for the 44-digit key.
            if (c.coluna == S("CHAVE"))
                c.edit->setMinimumWidth(c.edit->fontMetrics().horizontalAdvance(QString(44, QLatin1Char('0'))) + 12);
            w = c.edit;
        }
        // Each caption sits above its field, one column per field. The Salvar button takes the
        // next column, and the column after it stretches.
        auto *rotulo = new QLabel(c.legenda, pagina);
        rotulo->setBuddy(w);
        entradas->addWidget(rotulo, 0, col);
        entradas->addWidget(w, 1, col);
        ++col;
        p->campos << c;
    }
    auto *salvar = new QPushButton(S("Salvar"), pagina);
    salvar->setObjectName(S("btn") + p->prefixo + S("Salvar"));
    salvar->setAutoDefault(false);
    salvar->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    entradas->addWidget(salvar, 1, col);
    // The column after the button absorbs the extra width, so the fields keep their minimum widths
    // at the left.
    entradas->setColumnStretch(col + 1, 1);
    layout->addLayout(entradas);

    p->grade = new QTableView(pagina);
    p->grade->setObjectName(S("dbg") + p->prefixo);
    // The grid is bound to the sub-record view of the current item, with the columns the
    // definition lists.
    ligarGrade(p->grade, v, &pr);
    mostrarColunas(p->grade, def.grade);
    p->grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Without accelerators the captions show no ampersand mnemonic; otherwise Alt+A and Alt+E
    // reach them.
    auto *alterar = new QAction(nf ? S("Alterar") : S("&Alterar"), p->grade);
    auto *excluir = new QAction(nf ? S("Excluir") : S("&Excluir"), p->grade);
    alterar->setObjectName(S("mi") + p->prefixo + S("Alterar"));
    excluir->setObjectName(S("mi") + p->prefixo + S("Excluir"));
    // Ctrl+Del is the panel's own delete, with its own question: the
    // launcher's grid delete stays off this grid.
    p->grade->setProperty("tag", 1);
    // One row at a time, read-only: changes go through Alterar, which loads the row into the entry
    // fields, then Salvar.
    p->grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    p->grade->setSelectionMode(QAbstractItemView::SingleSelection);
    p->grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter catches Ctrl+Del on this grid and routes it to the panel's delete.
    p->grade->installEventFilter(this);
    p->grade->addActions({alterar, excluir});
    // Only panels with this flag get the "Procurar" menu. The referenced-NF panel also gets the
    // CCT, Sefaz and CSV entries.
    if (nf) {
        auto *procurar = new QMenu(S("Procurar"), p->grade);
        procurar->setObjectName(S("mi") + p->prefixo + S("Procurar"));
        QList<QPair<QString, QString>> buscas;
        // Each search is a caption and the column that procurarNoPainel looks in. Object names
        // follow, for example "mi" plus prefix plus "ProcurarChave".
        if (qual == PainelDue::NfReferenciada)
            buscas = {{S("Por Item"), S("ITEM")},
                      {S("Por Chave NFe"), S("CHAVE")},
                      {S("Por Qtde Med. Estatistica"), S("QTDE_MED_ESTATISTICA")}};
        else
            buscas = {{S("Por Chave NFe"), S("CHAVE")}};
        for (const auto &[texto, coluna] : buscas) {
            QAction *a = procurar->addAction(texto);
            a->setObjectName(S("mi") + p->prefixo + S("Procurar") + camelo(coluna));
            conectar(a, pr, [this, qual, coluna = coluna] { m_controlador->procurarNoPainel(qual, coluna); });
        }
        // The sub-menu is added to the grid through its menu action, so it appears as a cascading
        // entry in the context menu.
        p->grade->addAction(procurar->menuAction());
        if (qual == PainelDue::NfReferenciada) {
            auto *sep = new QAction(p->grade);
            sep->setSeparator(true);
            p->grade->addAction(sep);
            auto *cct = new QAction(S("Consultar CCT"), p->grade);
            auto *sefaz = new QAction(S("Consultar NFe / Sefaz"), p->grade);
            auto *csv = new QAction(S("Exportar CSV"), p->grade);
            cct->setObjectName(QStringLiteral("miNFRefConsultarCCT"));
            sefaz->setObjectName(QStringLiteral("miNFRefConsultarSefaz"));
            csv->setObjectName(QStringLiteral("miNFRefExportarCSV"));
            conectar(cct, pr, [this] { comandoPortal(&due::consultarCctNfReferenciada); });
            conectar(sefaz, pr, [this] { comandoPortal(&due::consultarNFeSefaz); });
            conectar(csv, pr, [this] {
                due::exportarCsvNfRef(m_dm, m_shell.prompts(), m_shell.relogio(), [](const QString &pasta) { AbrirPasta(pasta); });
            });
            p->grade->addActions({cct, sefaz, csv});
        }
    }
    layout->addWidget(p->grade, 1);

    // The referenced-NF panel also shows the current item's NFREF_TOTAL_QTDE, refreshed whenever
    // the item row or current item changes.
    if (qual == PainelDue::NfReferenciada) {
        m_somaNfRef = new QLabel(pagina);
        m_somaNfRef->setObjectName(QStringLiteral("lblSomaNFRef"));
        db::CachedView &it = m_controlador->item();
        connect(&it, &db::CachedView::reset, m_somaNfRef, [this] { atualizarSomaNfRef(); });
        connect(&it, &db::CachedView::currentChanged, m_somaNfRef, [this] { atualizarSomaNfRef(); });
        connect(&it, &db::CachedView::rowChanged, m_somaNfRef, [this] { atualizarSomaNfRef(); });
        // This is called once, so the label is correct before the first signal.
        atualizarSomaNfRef();
        layout->addWidget(m_somaNfRef);
    }

    // The lambdas hold the raw Painel pointer, which stays valid until the destructor deletes the
    // panels.
    conectar(salvar, pr, [this, p] { salvarPainel(*p); });
    conectar(alterar, pr, [this, p] { alterarPainel(*p); });
    conectar(excluir, pr, [this, p] { m_controlador->excluirPainel(p->qual); });
    return pagina;
}

// The tab is added at once, so tab indexes stay fixed; its content is made later by fazer.
void TfrmDUE::adiar(QTabWidget *abas, const QString &texto, std::function<QWidget *()> fazer)
{
    // The placeholder owns an empty zero-margin layout, into which construirAdiada puts the built
    // widget.
    auto *lugar = new QWidget;
    auto *l = new QVBoxLayout(lugar);
    l->setContentsMargins(0, 0, 0, 0);
    abas->addTab(lugar, texto);
    // The builder is keyed by the placeholder widget.
    m_adiadas.insert(lugar, std::move(fazer));
}

// This builds a deferred page at most once. take removes the builder, so a second call, or a call
// on a page that was never deferred, finds an empty function and returns.
void TfrmDUE::construirAdiada(QWidget *lugar)
{
    // take also removes the entry, so a later call for the same widget does nothing.
    const auto fazer = m_adiadas.take(lugar);
    if (!fazer)
        return;
    // The built widget is reparented into the placeholder's layout.
    lugar->layout()->addWidget(fazer());
    // New rows may now exist, so their look-up buttons are added and then enabled or disabled by
    // the current state.
    montarBuscas();
    atualizarBuscas();
}

// This shows NFREF_TOTAL_QTDE of the current item, formatted with that field's display format. For
// example, the first sample item shows 600. With no item it shows the caption with nothing after
// it.
void TfrmDUE::atualizarSomaNfRef()
{
    const db::CachedView &it = m_controlador->item();
    QString soma;
    // With a closed or empty item view the sum stays an empty string.
    if (it.isOpen() && it.recordCount() > 0) {
        const int i = it.fieldIndex(S("NFREF_TOTAL_QTDE"));
        // When the field is missing, an empty display format is used.
        soma = db::formatForDisplay(it.value(S("NFREF_TOTAL_QTDE")), i >= 0 ? it.fields().at(i).displayFormat : QString());
    }
    m_somaNfRef->setText(S("Soma (Qtde Med. Estatistica): ") + soma);
}

// This collects the panel's entries into a map, one value per field, and hands it to the
// controller. An invalid number stops everything with a message and the field selected. Fields are
// cleared only when the controller reports the save done.
void TfrmDUE::salvarPainel(const Painel &p)
{
    ControladorDue::Entradas entradas;
    for (const Campo &c : p.campos) {
        // A list with no selection gives null; otherwise its visible text, which is how
        // alterarPainel matches it back with findText.
        if (c.lista) {
            entradas.insert(c.coluna, c.lista->currentIndex() < 0 ? QVariant() : QVariant(c.lista->currentText()));
            continue;
        }
        // With an input mask, text() returns only what was typed plus the mask's literals. A CNPJ
        // left blank would give just its dots, slash and dash.
        QString texto = c.edit->text();
        // A masked edit left blank still holds the mask's separators.
        if (!c.edit->inputMask().isEmpty() && !std::any_of(texto.begin(), texto.end(), [](QChar ch) { return ch.isLetterOrNumber(); }))
            texto.clear();
        // A blank text field is null; otherwise the untrimmed text is stored.
        if (!c.numero) {
            entradas.insert(c.coluna, texto.trimmed().isEmpty() ? QVariant() : QVariant(texto));
            continue;
        }
        // A blank numeric field is null rather than zero.
        if (texto.trimmed().isEmpty()) {
            entradas.insert(c.coluna, QVariant());
            continue;
        }
        // The decimal reading follows io::lerNumero's rule. Text it cannot read leaves valor
        // empty.
        const io::LeituraNumero n = io::lerNumero(texto);
        // The first invalid number ends the save with nothing sent, so the fields already read are
        // not stored either.
        if (!n.valor) {
            m_shell.prompts().avisar(S("\"%1\" não é um número válido para o campo %2.").arg(texto, c.legenda));
            c.edit->setFocus();
            c.edit->selectAll();
            return;
        }
        entradas.insert(c.coluna, *n.valor);
    }
    // A failed save keeps the typed values for correction.
    if (m_controlador->salvarPainel(p.qual, entradas))
        limparPainel(p);
}

// This asks the controller for the selected sub-record's values and fills the entry fields with
// them. With nothing to change (nullopt), the fields are left as typed.
void TfrmDUE::alterarPainel(const Painel &p)
{
    // nullopt means the controller found nothing to change, and the fields stay as typed.
    const std::optional<ControladorDue::Entradas> valores = m_controlador->alterarPainel(p.qual);
    if (!valores)
        return;
    // A column missing from the map yields a null QVariant, which clears a list and empties an
    // edit.
    for (const Campo &c : p.campos) {
        const QVariant v = valores->value(c.coluna);
        // A list value not among the entries gives findText's -1, so nothing is selected.
        if (c.lista) {
            c.lista->setCurrentIndex(v.isNull() ? -1 : c.lista->findText(v.toString()));
        } else if (v.typeId() == QMetaType::Double) {
            // Doubles are written with a comma separator, so a save right after reads them back
            // through lerNumero.
            c.edit->setText(io::comoTexto(v.toDouble(), io::Separador::Virgula));
        } else {
            c.edit->setText(v.toString());
        }
    }
    // Focus goes to the first field, whether a list or an edit, so the user can start correcting
    // at once.
    if (!p.campos.isEmpty()) {
        QWidget *primeiro = p.campos.first().lista ? static_cast<QWidget *>(p.campos.first().lista)
                                                   : static_cast<QWidget *>(p.campos.first().edit);
        primeiro->setFocus();
    }
}

void TfrmDUE::limparPainel(const Painel &p)
{
    for (const Campo &c : p.campos) {
        if (c.lista)
            c.lista->setCurrentIndex(-1);
        else
            c.edit->clear();
    }
}

QWidget *TfrmDUE::montarTodos()
{
    db::CachedView &it = m_controlador->item();
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsTodos"));
    auto *layout = new QVBoxLayout(pagina);
    auto *grade = new QTableView(pagina);
    grade->setObjectName(QStringLiteral("dbgTodos"));
    // Several items are marked for the bulk operations; the window launcher
    // leaves this grid's selection alone.
    grade->setProperty("tag", 1);
    // The grid shares the item view with the "Itens" page.
    ligarGrade(grade, it, &m_shell.prompts());
    // Extended selection lets Ctrl and Shift mark many items. selecaoTodos reads the marked rows
    // back in row order.
    grade->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->setVisible(false);
    mostrarColunas(grade, {{S("COD_DUE_ITEM"), S("Item")},
                           {S("PRODUTO"), S("Produto")},
                           {S("NFE_NCM"), S("NCM")},
                           {S("NFE_DESCRICAO"), S("Descrição NF-e")},
                           {S("QUANTIDADE_ME"), S("Qtde estatística")},
                           {S("PESO_LIQUIDO"), S("Peso líquido")},
                           {S("VALOR_LE"), S("Valor LE")},
                           {S("VALOR_CV"), S("Valor CV")},
                           {S("VALOR_REAL"), S("Valor em reais")},
                           {S("ENQUADRAMENTO_1"), S("Enquadramento 1")},
                           {S("PAIS_DESTINO"), S("País")},
                           {S("CHAVE_NFE"), S("Chave NF-e")}});
    // Its menu is made with the item options (preencherOpcoes).
    grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    // m_gradeTodos must be set before preencherOpcoes, which parents the grid's menu to it.
    m_gradeTodos = grade;
    layout->addWidget(grade, 1);
    return pagina;
}

// ------------------------------------------------------------ other pages

QWidget *TfrmDUE::montarObservacoes()
{
    // The observations memo is bound to OBSERVACOES_GERAIS of the DU-E row.
    db::CachedView &d = m_controlador->due();
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsObservacoes"));
    auto *layout = new QVBoxLayout(pagina);
    // Without navigation: Editar, Salvar and Cancelar only, not registered for the unsaved-edit
    // question.
    auto *bar = barra(d, S("Obs"), pagina, false);
    bar->linha()->addStretch(1);
    layout->addWidget(bar);
    auto *linha = new QWidget(pagina);
    auto *l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    auto *memo = new QPlainTextEdit(linha);
    memo->setObjectName(QStringLiteral("dbObservacoesGerais"));
    ligarCampo(memo, d, S("OBSERVACOES_GERAIS"), m_shell.prompts());
    l->addWidget(memo, 1);
    // The memo's row is registered so a look-up rule for this column can give it a top-aligned
    // button.
    m_linhas.insert(chaveLinha(AlvoBusca::Due, S("OBSERVACOES_GERAIS")), linha);
    layout->addWidget(new QLabel(S("Observações gerais"), pagina));
    layout->addWidget(linha, 1);
    return pagina;
}

// This builds the XML page: the generation, the totals window and the three portal commands, all
// reporting into the read-only message panel.
QWidget *TfrmDUE::montarXml()
{
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsXML"));
    auto *layout = new QVBoxLayout(pagina);
    auto *botoes = new QHBoxLayout;
    Prompts &pr = m_shell.prompts();
    QPushButton *gerar = botao(pagina, "btnGerarXML", S("&Gerar XML-DUE"));
    QPushButton *soma = botao(pagina, "btnSoma", S("Soma"));
    QPushButton *auth = botao(pagina, "btnAuthDUE", S("Auth. DUE"));
    QPushButton *enviar = botao(pagina, "btnEnviarDUE", S("Enviar DUE"));
    QPushButton *retificar = botao(pagina, "btnRetificarDUE", S("Retificar DUE"));
    botoes->addWidget(gerar);
    botoes->addWidget(soma);
    botoes->addSpacing(24);
    botoes->addWidget(auth);
    botoes->addWidget(enviar);
    botoes->addWidget(retificar);
    botoes->addStretch(1);
    // gerarXml writes the file and shows messages in the panel.
    conectar(gerar, pr, [this] { gerarXml(); });
    conectar(soma, pr, [this] { abrirSomaDue(m_shell, m_dm); });
    // The portal commands go through comandoPortal or enviarDue, and their results pass through
    // aplicar.
    conectar(auth, pr, [this] { comandoPortal(&due::autenticarDue); });
    conectar(enviar, pr, [this] { enviarDue(false); });
    conectar(retificar, pr, [this] { enviarDue(true); });
    layout->addLayout(botoes);
    // m_mensagens stays null until this page is built. painelMensagens builds it on demand.
    m_mensagens = new QPlainTextEdit(pagina);
    m_mensagens->setObjectName(QStringLiteral("mmoMensagens"));
    m_mensagens->setReadOnly(true);
    layout->addWidget(new QLabel(S("Mensagens"), pagina));
    layout->addWidget(m_mensagens, 1);
    return pagina;
}

// This shows the portal's status of the DU-E from cdsProcesso_DUE_Acompanhamento in read-only
// fields, with its events in a grid below.
QWidget *TfrmDUE::montarAcompanhamento()
{
    // The view belongs to the DU-E's shared views, not to the controller.
    db::CachedView &a = *visoesDue(m_dm).cdsProcesso_DUE_Acompanhamento;
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsAcompanhamento"));
    auto *layout = new QVBoxLayout(pagina);
    auto *botoes = new QHBoxLayout;
    QPushButton *consultar = botao(pagina, "btnConsultarDUE", S("Consultar DUE"));
    conectar(consultar, m_shell.prompts(), [this] { comandoPortal(&due::consultarDue); });
    m_rotuloAcompanhamento = new QLabel(pagina);
    m_rotuloAcompanhamento->setObjectName(QStringLiteral("lblAcompanhamento"));
    botoes->addWidget(consultar);
    botoes->addSpacing(12);
    botoes->addWidget(m_rotuloAcompanhamento);
    botoes->addStretch(1);
    layout->addLayout(botoes);

    auto *situacao = grupo(pagina, "gbSituacao", S(" SITUAÇÃO NO PORTAL ÚNICO "));
    auto *g = new QGridLayout(situacao);
    const struct {
        const char *coluna;
        const char *legenda;
    } campos[] = {
        {"NUMERO_DUE", "Nº DU-E"},
        {"NUMERO_RUC", "RUC"},
        {"SITUACAO_DUE", "Situação"},
        {"CANAL", "Canal"},
        {"CONTROLE_CARGA", "Controle de carga"},
        {"PROCESSAMENTO_TA", "Processamento TA"},
        {"INDICADOR_EXIGENCIA", "Exigência"},
        {"INDICADOR_INSPECAO", "Inspeção"},
        {"RETIFICADA", "Retificada"},
        {"INDICADOR_IMPEDE_EMBARQUE_TA", "Impede embarque"},
        {"POSSUI_BLOQUEIO", "Bloqueio"},
    };
    // There are three caption and field pairs per row. For example, i = 4 (CANAL) goes on row 1
    // with its caption in column 2 and its field in column 3.
    int i = 0;
    for (const auto &c : campos) {
        auto *e = new QLineEdit(situacao);
        // Object names follow "dbAcomp" plus the camel-case column, for example
        // "dbAcompNumeroDue".
        e->setObjectName(S("dbAcomp") + camelo(S(c.coluna)));
        ligarCampo(e, a, S(c.coluna), m_shell.prompts());
        // None of these fields can be typed into; only a portal query changes them.
        somenteLeitura(e);
        g->addWidget(new QLabel(S(c.legenda), situacao), i / 3, (i % 3) * 2);
        g->addWidget(e, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    layout->addWidget(situacao);

    auto *eventos = new QTableView(pagina);
    eventos->setObjectName(QStringLiteral("dbgEventos"));
    // The events grid is bound to cdsProcesso_DUE_Evento.
    ligarGrade(eventos, *visoesDue(m_dm).cdsProcesso_DUE_Evento, &m_shell.prompts());
    // Times stored as the portal wrote them are read as dates.
    if (auto *m = qobject_cast<db::ViewModel *>(eventos->model()))
        if (const int c = m->columnOf(S("DATA_HORA")); c >= 0)
            eventos->setItemDelegateForColumn(c, new DelegadoDataHora(eventos));
    // Only these four columns are shown, with Portuguese captions.
    mostrarColunas(eventos, {{S("DATA_HORA"), S("Data/Hora")},
                             {S("EVENTO"), S("Evento")},
                             {S("RESPONSAVEL"), S("Responsável")},
                             {S("INFO_ADICIONAIS"), S("Informações adicionais")}});
    layout->addWidget(new QLabel(S("Eventos"), pagina));
    layout->addWidget(eventos, 1);
    return pagina;
}

// ------------------------------------------------------------ look-ups

// One button per look-up rule, beside the field it fills; run again when a
// page built later brings more fields.
void TfrmDUE::montarBuscas()
{
    // This adds one look-up button per rule whose field exists. It can run many times: each run
    // only adds what is missing.
    for (const RegraBusca &r : regrasBusca()) {
        // A rule whose field sits on a page not built yet is skipped until that page is built.
        QWidget *linha = linhaDe(r.alvo, r.destino);
        // A direct child with the rule's name means a button already exists from an earlier run,
        // so nothing is doubled.
        if (!linha || linha->findChild<QAbstractButton *>(r.nome, Qt::FindDirectChildrenOnly))
            continue;
        auto *b = new QToolButton(linha);
        b->setObjectName(r.nome);
        b->setText(S("..."));
        b->setToolTip(S("Pesquisar"));
        auto *l = static_cast<QBoxLayout *>(linha->layout());
        // A memo row gets its button aligned to the top rather than centred on the tall editor.
        const bool texto = qobject_cast<QPlainTextEdit *>(l->itemAt(0)->widget()) != nullptr;
        // Index 1 puts the button right after the field and before anything appended later, such
        // as a description edit.
        l->insertWidget(1, b, 0, texto ? Qt::AlignTop : Qt::Alignment());
        // The lambda keeps a pointer to the rule in the list regrasBusca returns.
        conectar(b, m_shell.prompts(), [this, regra = &r] { m_controlador->buscar(*regra); });
        // The recinto lists show their descriptions; the currency its symbol.
        if (!texto && !r.acrescentar && r.destino != QLatin1String("MOEDA") && !r.destino.endsWith(QLatin1String("_RECINTO")))
            descreverCodigo(r, linha);
        // Recinto look-ups join the recinto controls, so atualizarRecintos enables and disables
        // them together.
        if (r.destino == S("UNIDADE_DESPACHO_RECINTO"))
            m_controlesDespacho << b;
        else if (r.destino == S("UNIDADE_EMBARQUE_RECINTO"))
            m_controlesEmbarque << b;
        // m_buscas pairs each rule with its button, for the enabling pass in atualizarBuscas.
        m_buscas << qMakePair(&r, static_cast<QAbstractButton *>(b));
    }
}

// Beside a code, what it stands for, read from the rows its look-up copies
// from (never moving their cursor).
void TfrmDUE::descreverCodigo(const RegraBusca &r, QWidget *linha)
{
    // The rule's source view is looked up by name. Without one, no description is shown.
    db::CachedView *fonte = m_dm.visao(r.visao);
    if (!fonte)
        return;
    // The code column in the source is the rule's origem. The description is DESCRICAO, or else
    // NOME_RESUMIDO.
    const int chave = fonte->fieldIndex(r.origem);
    int descricao = fonte->fieldIndex(S("DESCRICAO"));
    if (descricao < 0)
        descricao = fonte->fieldIndex(S("NOME_RESUMIDO"));
    // With no key, no description, or both the same column, the code gets no description.
    if (chave < 0 || descricao < 0 || descricao == chave)
        return;
    auto *l = static_cast<QBoxLayout *>(linha->layout());
    // The code edit is narrowed to about ten digits so the description gets the room.
    if (auto *codigo = qobject_cast<QLineEdit *>(l->itemAt(0)->widget()))
        codigo->setFixedWidth(codigo->fontMetrics().horizontalAdvance(QString(10, QLatin1Char('0'))) + 14);
    auto *desc = new QLineEdit(linha);
    desc->setObjectName(QStringLiteral("db") + prefixoAlvo(r.alvo) + camelo(r.destino) + QStringLiteral("Desc"));
    somenteLeitura(desc);
    l->addWidget(desc, 2);
    // This is the view holding the code, chosen by the rule's target.
    db::CachedView &alvo = visaoDe(r.alvo);
    const QString destino = r.destino;
    // This scans every row of the source, without moving its cursor, for the first code equal to
    // the field's value, trimmed and ignoring case. No match, an empty value or a closed source
    // shows nothing.
    auto mostrar = [desc, &alvo, fonte, destino, chave, descricao] {
        QString texto;
        const bool tem = alvo.isOpen() && (alvo.recordCount() > 0 || alvo.state() == State::Inserting);
        const QString valor = tem ? alvo.text(destino).trimmed() : QString();
        // Nothing is looked up while the source view is closed.
        if (!valor.isEmpty() && fonte->isOpen()) {
            for (const db::RowPtr &linhaFonte : fonte->allRows()) {
                // The first row whose code matches wins.
                if (fonte->rowValue(*linhaFonte, chave).toString().trimmed().compare(valor, Qt::CaseInsensitive) == 0) {
                    texto = fonte->rowValue(*linhaFonte, descricao).toString().trimmed();
                    break;
                }
            }
        }
        // The text is only reset when it changes, so repeated signals do not move the cursor.
        if (desc->text() != texto) {
            desc->setText(texto);
            desc->setCursorPosition(0);
            desc->setToolTip(texto);
            // Room for the whole description ("FREE ON BOARD", "Estados
            // Unidos"), within reason: a long one shows its start and its tip.
            desc->setMinimumWidth(qBound(80, desc->fontMetrics().horizontalAdvance(texto) + 16, 240));
        }
    };
    // The description follows every change of the code's row, and of the source itself when it is
    // reloaded.
    connect(&alvo, &db::CachedView::reset, desc, mostrar);
    connect(&alvo, &db::CachedView::currentChanged, desc, mostrar);
    connect(&alvo, &db::CachedView::stateChanged, desc, mostrar);
    connect(&alvo, &db::CachedView::rowChanged, desc, [&alvo, mostrar](int i) {
        if (i == alvo.currentIndex())
            mostrar();
    });
    // A reload of the source changes which description matches.
    connect(fonte, &db::CachedView::reset, desc, mostrar);
    mostrar();
}

// A look-up button is enabled when the controller allows its rule. The two recinto buttons also
// need their unit's recinto to be enabled.
void TfrmDUE::atualizarBuscas()
{
    const bool despacho = m_controlador->recintoDespachoHabilitado();
    const bool embarque = m_controlador->recintoEmbarqueHabilitado();
    for (const auto &[r, b] : std::as_const(m_buscas)) {
        // podeBuscar is the controller's rule for this look-up; the window only adds the recinto
        // condition on top.
        bool pode = m_controlador->podeBuscar(*r);
        if (r->destino == S("UNIDADE_DESPACHO_RECINTO"))
            pode = pode && despacho;
        else if (r->destino == S("UNIDADE_EMBARQUE_RECINTO"))
            pode = pode && embarque;
        // Each button in m_buscas is enabled or disabled on every call.
        b->setEnabled(pode);
    }
}

// The controller builds the address from the current item. nullopt ends the action without a
// message, and a failure to open a browser shows the address so it can be copied.
void TfrmDUE::abrirConsultaNFe()
{
    const std::optional<QUrl> endereco = m_controlador->enderecoConsultaNFe();
    if (!endereco)
        return;
    // abrirEndereco reports whether any browser took the address.
    if (!abrirEndereco(endereco->toString()))
        m_shell.prompts().avisar(S("Nenhum navegador abriu o endereço:\n") + endereco->toString());
}

// ------------------------------------------------------------ XML and portal

QPlainTextEdit *TfrmDUE::painelMensagens()
{
    // The XML page is built if needed, so messages always have a panel.
    if (!m_mensagens)
        construirAdiada(m_paginas->widget(int(ControladorDue::Aba::Xml)));
    return m_mensagens;
}

// The panel is cleared when limpar is set, then each line is appended.
void TfrmDUE::mostrarNoPainel(bool limpar, const QStringList &linhas)
{
    QPlainTextEdit *p = painelMensagens();
    if (limpar)
        p->clear();
    for (const QString &l : linhas)
        p->appendPlainText(l);
}

// The true argument and the two actions (clipboard and open folder) make this the run that writes
// the file. The document is kept in m_xmlDue whatever the messages say.
void TfrmDUE::gerarXml()
{
    // The two callbacks let GerarXML copy text to the clipboard and open a folder without
    // depending on the UI.
    const due::AcoesGeracaoXml acoes{[](const QString &texto) { QGuiApplication::clipboard()->setText(texto); },
                                     [](const QString &pasta) { AbrirPasta(pasta); }};
    // The true argument selects the run that writes the file.
    const due::GeracaoXml g = due::GerarXML(m_dm, m_shell.prompts(), true, acoes);
    m_xmlDue = g.documento;
    if (!g.painel.isEmpty())
        mostrarNoPainel(true, g.painel);
}

// "Enviar DUE" / "Retificar DUE": the check of "&Gerar XML-DUE" without a
// file, then the portal with what it built.
void TfrmDUE::enviarDue(bool retificar)
{
    // This run writes no file and gets no clipboard or folder actions.
    const due::GeracaoXml g = due::GerarXML(m_dm, m_shell.prompts(), false, {});
    m_xmlDue = g.documento;
    // No snapshot means the check failed: only the messages are shown, and the portal is not
    // called.
    if (!g.retrato) {
        if (!g.painel.isEmpty())
            mostrarNoPainel(true, g.painel);
        return;
    }
    // Both paths end in aplicar, so their results reach the panel, the XML and the follow-up page
    // alike.
    aplicar(retificar ? due::retificarDue(*m_portal, *g.retrato) : due::enviarDue(*m_portal, *g.retrato));
}

// This runs one portal command on the window's shared context and applies its result.
void TfrmDUE::comandoPortal(due::ResultadoPortal (*comando)(due::ContextoPortal &))
{
    aplicar(comando(*m_portal));
}

// This applies a portal result in order: messages, then the returned XML, then the follow-up page.
// That page is built before its label is set, and brought to the front only when asked.
void TfrmDUE::aplicar(const due::ResultadoPortal &r)
{
    // The panel is touched only when there is something to clear or to add.
    if (r.limparPainel || !r.painel.isEmpty())
        mostrarNoPainel(r.limparPainel, r.painel);
    if (r.documentoXml)
        m_xmlDue = *r.documentoXml;
    // The page is built before the label is set, since the label exists only once the page does.
    if (r.mostrarAcompanhamento || !r.rotuloAcompanhamento.isEmpty())
        construirAdiada(m_paginas->widget(int(ControladorDue::Aba::Acompanhamento)));
    if (!r.rotuloAcompanhamento.isEmpty() && m_rotuloAcompanhamento)
        m_rotuloAcompanhamento->setText(r.rotuloAcompanhamento);
    // The page is made current only when the result asks for it.
    if (r.mostrarAcompanhamento)
        m_paginas->setCurrentIndex(int(ControladorDue::Aba::Acompanhamento));
}

// ------------------------------------------------------------ NF-e imports

void TfrmDUE::importarNFe(int qual)
{
    // This imports NF-e data into items. The qual codes are 0 XML files, 1 a typed key via the
    // portal, 2 form entry, 3 referenced-NF XML and 4 referenced-NF form.
    Prompts &pr = m_shell.prompts();
    // The context starts with no callbacks. Only those the window can serve are set below.
    due::ContextoNFe ctx{m_dm, pr, {}, {}, {}, {}};
    // An exporter the import registered is completed in its register.
    if (m_abrirExportador)
        ctx.completarExportador = [this](int) { m_abrirExportador(); };
    if (m_abrirImportador)
        ctx.completarImportador = [this](int) { m_abrirImportador(); };
    // The offered attribute list is ignored; the user picks from TB_NCM_ATRIBUTO filtered by the
    // NCM. A cancelled or non-numeric choice gives nullopt.
    ctx.escolherAtributo = [this](const QString &ncm, const QVector<due::AtributoNcm> &) -> std::optional<int> {
        const QString codigo = m_pesquisador(PedidoPesquisa{
            S("TB_NCM_ATRIBUTO"), S("NCM, ATRIBUTO, COD_ATT, DESCRICAO, APRESENTACAO, OBRIGATORIO, CODIGO"), 4, S("CODIGO"),
            {{S("NCM"), ncm}}});
        bool ok = false;
        const int n = codigo.trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    // The XML commands take every file chosen in the dialog.
    auto arquivos = [this, &pr]() -> QStringList {
        // The dialog opens in the configured PATH_XML_LER folder when a configuration row exists,
        // and with no folder otherwise.
        const db::CachedView &cfg = *m_dm.cdsConfiguracao;
        // With a closed or empty configuration the dialog opens with no starting folder.
        const QString pasta = cfg.isOpen() && !cfg.isEmpty() ? cfg.text(S("PATH_XML_LER")) : QString();
        return pr.abrirArquivos(due::kTituloAbrirXml, pasta, due::kFiltroXml);
    };
    // r stays default-constructed when the user cancels, so the check after the switch sees its
    // default plan.
    due::ResultadoNFe r;
    switch (qual) {
    case 0:
        // An empty selection means the dialog was cancelled, and r stays default.
        if (const QStringList a = arquivos(); !a.isEmpty())
            r = due::importarXmlNFe(ctx, a);
        break;
    case 1: {
        // A cancelled or blank key ends here, before anything is imported.
        const std::optional<QString> chave = pr.entrada(S("Importar NFe"), S("Chave NFe: "));
        if (!chave || chave->trimmed().isEmpty())
            return;
        // The key import queries the portal through the window's shared context.
        r = due::importarChaveNFe(ctx, *chave, [this](const QString &k) { return due::Portal_ConsultaNFe(*m_portal, k); });
        break;
    }
    // Form entry needs neither files nor a key.
    case 2: r = due::incluirNFFormulario(ctx); break;
    case 3:
        if (const QStringList a = arquivos(); !a.isEmpty())
            r = due::importarXmlNFeReferenciada(ctx, a);
        break;
    case 4: r = due::incluirNFFormularioReferenciada(ctx); break;
    }
    // The user chose to fill the items' defaults first.
    if (r.plano.mostrarCapaItens)
        emit m_controlador->mostrarAba(ControladorDue::Aba::CapaItens);
}

// ------------------------------------------------------------ item commands

// The "Todos" grid's marked rows, in row order.
QList<int> TfrmDUE::selecaoTodos() const
{
    QList<int> linhas;
    // Without a selection model the list is empty.
    if (QItemSelectionModel *sm = m_gradeTodos->selectionModel())
        for (const QModelIndex &i : sm->selectedRows())
            linhas << i.row();
    // Sorting makes row 3, row 1 become 1, 3 regardless of click order.
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

void TfrmDUE::selecionarLinhas(const QList<int> &itens)
{
    // Without a selection model nothing is changed.
    QItemSelectionModel *sm = m_gradeTodos->selectionModel();
    if (!sm)
        return;
    QItemSelection selecao;
    // Each row is selected across all its columns, from the first to the last.
    const int ultima = m_gradeTodos->model()->columnCount() - 1;
    for (int linha : linhasDosItens(m_controlador->item(), itens))
        selecao.select(m_gradeTodos->model()->index(linha, 0), m_gradeTodos->model()->index(linha, ultima));
    // ClearAndSelect replaces the marks, so an empty list clears them.
    sm->select(selecao, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmDUE::executarComandoItens(const ComandoItensDue &comando)
{
    // The marked rows are turned into items before the command runs, so the command works on items
    // and not grid positions.
    const SelecaoItens selecao = itensDasLinhas(m_controlador->item(), selecaoTodos());
    const ResultadoComandoItens r = comando.executar(*m_itens, selecao);
    // A command may hand back a new set of items to mark.
    if (r.novaSelecao)
        selecionarLinhas(*r.novaSelecao);
    // After a change the grid is repainted, and the NF-ref sum is refreshed only if that panel has
    // been built.
    if (r.alterou) {
        m_gradeTodos->viewport()->update();
        if (m_somaNfRef)
            atualizarSomaNfRef();
    }
}

void TfrmDUE::refazerAtributosItens()
{
    refazerAtributos(m_dm, m_shell.prompts(), m_pesquisador, selecaoTodos());
}

// ------------------------------------------------------------ CSV

due::JanelaCsv TfrmDUE::janelaCsv()
{
    // These are the callbacks the CSV item import uses to drive the window: add an item, save the
    // one being edited, look up and repaint the grid.
    due::JanelaCsv j;
    j.novoItem = [this] { m_controlador->inserirItem(); };
    // This saves only when the item is being edited or inserted; otherwise it does nothing.
    j.gravarItem = [this] {
        db::CachedView &it = m_controlador->item();
        if (editando(it))
            it.post();
    };
    j.pesquisar = [this](const PedidoPesquisa &p) { return m_pesquisador(p); };
    j.repintar = [this] { m_gradeTodos->viewport()->update(); };
    return j;
}

// ------------------------------------------------------------ the process

bool TfrmDUE::carregarProcesso(const QString &digitado)
{
    // The typed text is expanded first, and the field shows the expanded form even if loading then
    // fails.
    const QString referencia = m_controlador->expandirReferencia(digitado);
    // This is set before loading, so the field shows the reference being loaded.
    m_referencia->setText(referencia);
    // On failure the field goes back to the loaded process's reference. If none is loaded it keeps
    // what was typed.
    if (!m_controlador->carregar(referencia)) {
        mostrarReferenciaCarregada();
        return false;
    }
    // A successful load always lands on " Capa ".
    m_paginas->setCurrentIndex(int(ControladorDue::Aba::Capa));
    return true;
}

void TfrmDUE::mostrarReferenciaCarregada()
{
    // With nothing loaded the field is left as it is.
    if (m_controlador->carregado())
        m_referencia->setText(m_dm.cdsProcesso->text(S("REFERENCIA")));
}

// Before another process is loaded: each unsaved edit of the DU-E, its
// item defaults and its item is saved or dropped as the user answers; the
// entry fields of the sub-record panels belong to the process left.
bool TfrmDUE::confirmarTroca()
{
    // Views are checked item first, then capa-item, then the DU-E. The first bar whose pending
    // edit is not resolved stops the switch, and the later views are not asked.
    for (db::CachedView *v : {&m_controlador->item(), &m_controlador->capaItem(), &m_controlador->due()})
        for (const auto &[visao, b] : std::as_const(m_barrasProtegidas))
            if (visao == v && !b->resolverPendencia())
                return false;
    // The panels are cleared only once every view has been resolved, so a refused switch keeps
    // them.
    for (const Painel *p : std::as_const(m_paineis))
        limparPainel(*p);
    // true lets the controller go on and load the new process.
    return true;
}

bool TfrmDUE::eventFilter(QObject *objeto, QEvent *evento)
{
    // This routes the window's filtered events: tab-bar clicks, the reference field, Ctrl+Del on
    // panel grids, focus leaving NCM or CFOP, and double-clicks on the item label and two groups.
    Prompts &pr = m_shell.prompts();
    // Both tab bars are filtered, the pages' and the item sub-tabs'.
    if (evento->type() == QEvent::MouseButtonPress && m_paginas
        && (objeto == m_paginas->tabBar() || (m_abasItem && objeto == m_abasItem->tabBar()))) {
        // A click on a tab takes the focus out of the page it leaves, so the
        // field being typed into keeps its value and the focus does not
        // wander through the window's other fields when that page hides.
        auto *abas = static_cast<QTabBar *>(objeto);
        // pagina is the page still showing when the click arrives, so it is the one being left.
        QWidget *pagina = abas == m_paginas->tabBar() ? m_paginas->currentWidget() : m_abasItem->currentWidget();
        QWidget *foco = QApplication::focusWidget();
        // Focus moves to the tab bar only if it was inside the page being left.
        if (foco && pagina && pagina->isAncestorOf(foco))
            abas->setFocus(Qt::MouseFocusReason);
        // The press is passed on, so the tab still switches.
        return QDialog::eventFilter(objeto, evento);
    }
    // The reference field is handled before the general key and focus checks.
    if (objeto == m_referencia) {
        if (evento->type() == QEvent::FocusIn) {
            // Entering the field only offers its text for a new reference:
            // the process stays loaded until one is confirmed.
            const auto motivo = static_cast<QFocusEvent *>(evento)->reason();
            // Window activation and popups return focus without the user entering the field, so
            // they do not select. The selection is queued so it comes after QLineEdit's own focus
            // and click handling, which would undo it.
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
                QMetaObject::invokeMethod(m_referencia, &QLineEdit::selectAll, Qt::QueuedConnection);
        } else if (evento->type() == QEvent::FocusOut) {
            // A reference typed and left without Enter was not confirmed: the
            // field shows again the process the pages hold.
            const auto motivo = static_cast<QFocusEvent *>(evento)->reason();
            // Focus lost to another window or a popup keeps the typed text.
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
                mostrarReferenciaCarregada();
        } else if (evento->type() == QEvent::KeyPress) {
            // Enter is consumed here, so the dialog never treats it as pressing a button.
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            // Both the main Return key and the keypad Enter load the process.
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                executarAcao(pr, [this] { carregarProcesso(m_referencia->text()); });
                // The key is consumed so QDialog never sees it.
                return true;
            }
        }
    } else if (evento->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Delete
               && (static_cast<QKeyEvent *>(evento)->modifiers() & Qt::ControlModifier)) {
        // The grid is matched among the panels. A Ctrl+Del on any other object falls through to
        // the dialog.
        for (const Painel *p : std::as_const(m_paineis))
            if (objeto == p->grade) {
                executarAcao(pr, [this, p] { m_controlador->excluirPainel(p->qual); });
                return true;
            }
    } else if (evento->type() == QEvent::FocusOut && (objeto == m_ncm || objeto == m_cfop)) {
        // A focus loss to another window or a popup does not count as leaving the field.
        const auto motivo = static_cast<QFocusEvent *>(evento)->reason();
        // The event is not consumed, so the edit still handles its own focus loss.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            if (objeto == m_ncm)
                executarAcao(pr, [this] { m_controlador->ncmSaiu(); });
            else
                executarAcao(pr, [this] { m_controlador->cfopSaiu(); });
        }
    } else if (evento->type() == QEvent::MouseButtonDblClick) {
        // A double-click on the "Item: " label asks the controller to go to an item.
        if (objeto == m_rotuloItem) {
            executarAcao(pr, [this] { m_controlador->irParaItem(); });
            return true;
        }
        // A double-click anywhere in the priority group clears the capa-item's cargo priority
        // through the controller.
        if (objeto == m_grupoPrioridade) {
            executarAcao(pr, [this] { m_controlador->limparPrioridadeCarga(); });
            return true;
        }
        // The declarant group opens the exporter register only when the window was given a way to
        // open it.
        if (objeto == m_grupoDeclarante && m_abrirExportador) {
            executarAcao(pr, [this] { m_abrirExportador(); });
            return true;
        }
    }
    // Every event not consumed above reaches QDialog as usual.
    return QDialog::eventFilter(objeto, evento);
}

} // namespace vestra::due
