/*
 * Builds the export registration window: a process reference line on top, four tabs (cover, items,
 * additions with two sub-tabs of its own, XML) and an exit button. Each bound field is recorded in
 * m_campos (keyed by target and column), each search button in m_buscas and each record bar in
 * m_barras. The refresh methods (status, searches, rateio, enquadramento, exporter type) walk
 * these records and enable, show or fill widgets from ControladorRe, which holds the views and the
 * rules. Pages other than the cover are built on first show through adiar and construirAdiada, so
 * every refresh skips widgets that do not exist yet, and construirAdiada reruns all refreshes once
 * a page appears. Controller signals and view signals drive the refreshes; eventFilter handles
 * Enter in the reference, entry into the statistic quantity and double-clicks on registered
 * widgets.
 */
#include "re/ui/TfrmRegistroExportacao.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/CampoLista.h"
#include "app/ui/Campos.h"
#include "app/ui/Formulario.h"
#include "app/ui/Grade.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"
#include "platform/prompts/Prompts.h"
#include "re/core/ComandoAdicoes.h"
#include "re/core/ComandoImportacaoRe.h"
#include "re/core/GeracaoLoteRe.h"
#include "re/core/RegrasRe.h"
#include "re/core/VisoesRe.h"
#include "re/ui/TfrmCalculo.h"
#include "re/ui/TfrmDrawback.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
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
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <tuple>

namespace vestra::re {

using State = db::CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// "EXP_CNPJ" -> "ExpCnpj": object names of bound fields.
QString camelo(const QString &coluna)
{
    // Splits on underscores, dropping empty parts, and capitalises each part. For example,
    // "ENQ_ENQUADRAMENTO_1D" gives "Enq", "Enquadramento", "1", "d", joined as
    // "EnqEnquadramento1d"; "__A" gives "A".
    QString r;
    for (const QString &parte : coluna.split(u'_', Qt::SkipEmptyParts))
        r += parte.left(1).toUpper() + parte.mid(1).toLower();
    return r;
}

QString chave(AlvoRe alvo, const QString &coluna)
{
    // The key is the target's enum number, a slash and the column. This keeps a column bound on
    // both the cover and the addition, such as EXP_CNPJ, apart in m_campos.
    return QString::number(int(alvo)) + u'/' + coluna;
}

QString prefixo(AlvoRe alvo)
{
    // Item is also what any value outside the three enum cases yields, via the fallthrough after
    // the switch.
    switch (alvo) {
    case AlvoRe::Capa: return u"Capa"_s;
    case AlvoRe::Adicao: return u"Adicao"_s;
    case AlvoRe::Item: break;
    }
    return u"Item"_s;
}

bool editando(const db::CachedView &v)
{
    // True while the view holds an unsaved edit or insertion.
    return v.state() == State::Editing || v.state() == State::Inserting;
}

QPushButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Without auto-default, Enter in the dialog does not press this button. Enter in the reference
    // is taken by eventFilter instead.
    b->setAutoDefault(false);
    return b;
}

QGroupBox *grupo(QWidget *pai, const char *nome, const QString &titulo)
{
    auto *g = new QGroupBox(titulo, pai);
    g->setObjectName(QString::fromLatin1(nome));
    return g;
}

void somenteLeitura(QLineEdit *e)
{
    e->setReadOnly(true);
    // ClickFocus keeps the text selectable with the mouse while Tab skips the field. The base is
    // then painted in the window colour so the field looks inert.
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
}

QLabel *rotulo(QWidget *pai, const QString &texto, const char *nome = nullptr)
{
    auto *l = new QLabel(texto, pai);
    if (nome)
        l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// A row of widgets without margins.
QWidget *linha(QWidget *pai, std::initializer_list<QWidget *> widgets, int esticar = 0)
{
    // Lays out the widgets in a margin-less row. The widget at index `esticar` gets stretch 1 and
    // the others 0; an index past the end leaves none stretching. Each widget is reparented to the
    // new row.
    auto *w = new QWidget(pai);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    int i = 0;
    for (QWidget *x : widgets) {
        x->setParent(w);
        l->addWidget(x, i == esticar ? 1 : 0);
        ++i;
    }
    return w;
}

} // namespace

// One free entry of a sub-grid.
struct TfrmRegistroExportacao::Entrada {
    // The view column whose value this entry carries; salvarSubGrade and carregarSubGrade match on
    // it.
    QString coluna;
    QLineEdit *edit = nullptr;
};

// The manufacturer or drawback lines of the addition: grid, free entries,
// save button and menu.
struct TfrmRegistroExportacao::SubGrade {
    // True selects the controller's manufacturer view and columns, false its drawback ones.
    // grupoSubGrade reads this once to build the group.
    bool fabricante = true;
    QTableView *grade = nullptr;
    QList<Entrada> entradas;
};

// m_pesquisador captures the shell by reference. The controller gets a lambda that calls
// m_pesquisador when it runs, not a copy of it, so ControladorRe's searches follow whatever
// m_pesquisador holds at the time.
TfrmRegistroExportacao::TfrmRegistroExportacao(Shell &shell, TDM &dm, JanelasCadastroRe janelas, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_janelas(std::move(janelas))
{
    setObjectName(u"frmRegistroExportacao"_s);
    m_pesquisador = [&shell](const PedidoPesquisa &p) {
        return Pesquisar(shell, p);
    };
    m_controlador = new ControladorRe(
        dm, shell.prompts(), [this](const PedidoPesquisa &p) { return m_pesquisador(p); }, shell.pastaPrograma(), this);
    // The controller must already exist here: every page builder and signal connection in montar
    // reads its views.
    montar();
}

TfrmRegistroExportacao::~TfrmRegistroExportacao()
{
    // The controller puts the process view back as it found it.
    m_controlador->disconnect(this);
    // Deleting the controller here makes it go before the SubGrade structs and before QObject's
    // own cleanup of the children.
    delete m_controlador;
    // The SubGrade structs are plain heap objects from montarAdicaoItens; their widgets belong to
    // the pages and are freed with them.
    qDeleteAll(m_subGrades);
}

// Maps a target to the controller's cover, addition or item view; any value other than Capa or
// Adicao yields the item view.
db::CachedView &TfrmRegistroExportacao::visaoDe(AlvoRe alvo) const
{
    switch (alvo) {
    case AlvoRe::Capa: return m_controlador->capa();
    case AlvoRe::Adicao: return m_controlador->adicao();
    case AlvoRe::Item: break;
    }
    return m_controlador->item();
}

// Object name is "db" + prefix + camel-cased column; prefix "Capa" with EXP_CNPJ gives
// "dbCapaExpCnpj". Double fields are right-aligned. The target is recovered from the prefix
// string, and any prefix other than "Capa" or "Adicao" counts as Item. The entry is recorded in
// m_campos under that key, so the refresh methods can reach it.
QLineEdit *TfrmRegistroExportacao::campo(QWidget *pai, db::CachedView &visao, const QString &pref, const QString &coluna,
                                         bool soLeitura)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(u"db"_s + pref + camelo(coluna));
    e->setProperty("vestraConferirNumero", true);
    ligarCampo(e, visao, coluna, m_shell.prompts());
    if (soLeitura)
        somenteLeitura(e);
    if (visao.field(coluna).type == db::FieldType::Double)
        e->setAlignment(Qt::AlignRight);
    const AlvoRe alvo = pref == u"Capa"_s ? AlvoRe::Capa : pref == u"Adicao"_s ? AlvoRe::Adicao : AlvoRe::Item;
    m_campos.insert(chave(alvo, coluna), e);
    return e;
}

// Builds a code entry with a "..." search button, plus a description when one is given. The button
// name is recorded in m_buscas, so atualizarBuscas can enable it by rule, and pressing it asks the
// controller to search by that name.
QWidget *TfrmRegistroExportacao::codigoComBusca(QWidget *pai, AlvoRe alvo, const QString &nomeBotao,
                                                const QString &coluna, const QString &descricao)
{
    db::CachedView &v = visaoDe(alvo);
    QLineEdit *codigo = campo(pai, v, prefixo(alvo), coluna);
    // The width is sized to the column's field size clamped to 4 to 8 zeros, plus 16 pixels. A
    // size-2 code gets 4 zeros of room; a size-14 code gets 8.
    const int largura = codigo->fontMetrics().horizontalAdvance(QString(qMax(4, qMin(v.field(coluna).size, 8)), u'0'));
    codigo->setMaximumWidth(largura + 16);
    auto *b = new QToolButton(pai);
    b->setObjectName(nomeBotao);
    b->setText(u"..."_s);
    b->setToolTip(u"Pesquisar"_s);
    conectar(b, m_shell.prompts(), [this, nomeBotao] { m_controlador->buscar(nomeBotao); });
    m_buscas << qMakePair(nomeBotao, static_cast<QAbstractButton *>(b));
    // A cover code typed brings its description.
    if (alvo == AlvoRe::Capa)
        connect(codigo, &QLineEdit::editingFinished, this, [this, coluna] {
            executarAcao(m_shell.prompts(), [&] { m_controlador->codigoDigitado(coluna); });
        });
    // Only the addition's four enquadramento code columns reapply the addition's enquadramento
    // when editing finishes; item and cover codes do not.
    if (alvo == AlvoRe::Adicao && coluna.startsWith(u"ENQ_ENQUADRAMENTO_"_s))
        connect(codigo, &QLineEdit::editingFinished, this,
                [this] { executarAcao(m_shell.prompts(), [&] { m_controlador->aplicarEnquadramento(AlvoRe::Adicao); }); });
    // With no description, the code and the button are the only widgets and index 2 is past the
    // end, so neither stretches.
    if (descricao.isEmpty())
        return linha(pai, {codigo, b}, 2);
    // On the cover, a description with a reference list gets a drop-down instead of a read-only
    // entry; otherwise the description is a read-only bound entry that stretches.
    if (alvo == AlvoRe::Capa)
        if (const QString tabela = ControladorRe::visaoDaLista(descricao); !tabela.isEmpty())
            return linha(pai, {codigo, b, listaDescricao(pai, coluna, descricao, tabela)}, 2);
    QLineEdit *desc = campo(pai, v, prefixo(alvo), descricao, true);
    return linha(pai, {codigo, b, desc}, 2);
}

// A cover description: shows the stored text; choosing a row of its list
// (read from the reference view the first time it drops down, so that
// opening the window reads no list) writes the row's code, and the
// description through the code's rule.
QWidget *TfrmRegistroExportacao::listaDescricao(QWidget *pai, const QString &colunaCodigo, const QString &descricao,
                                                const QString &tabela)
{
    // The reference view may be missing or closed. The loader then returns an empty list and the
    // drop-down offers nothing.
    db::CachedView &v = m_controlador->capa();
    db::CachedView *referencia = m_dm.visao(tabela);
    auto *lista = new CampoLista(
        [referencia] {
            QList<QPair<QString, QVariant>> linhas;
            if (!referencia || !referencia->isOpen())
                return linhas;
            const int codigo = referencia->fieldIndex(u"CODIGO"_s), desc = referencia->fieldIndex(u"DESCRICAO"_s);
            linhas.reserve(referencia->recordCount());
            for (int i = 0; i < referencia->recordCount(); ++i)
                linhas.append({referencia->value(i, desc).toString(), referencia->value(i, codigo)});
            return linhas;
        },
        pai);
    lista->setObjectName(u"dbCapa"_s + camelo(descricao));
    // Width of twelve x characters plus 24 pixels leaves room for the drop-down arrow.
    lista->setMinimumWidth(lista->fontMetrics().horizontalAdvance(QString(12, u'x')) + 24);
    // When the cover's current row changes, the shown text follows the stored description. It is
    // empty while the view is closed or has no current row.
    acompanharLinha(lista, v, [lista, &v, descricao] {
        lista->setText(v.isOpen() && v.currentRow() ? v.text(descricao) : QString());
    });
    connect(lista, &CampoLista::escolhido, this, [this, lista, colunaCodigo, descricao](const QVariant &codigo) {
        executarAcao(m_shell.prompts(), [&] { m_controlador->descricaoEscolhida(colunaCodigo, codigo); });
        const db::CachedView &c = m_controlador->capa();
        // After the controller's rule has run, the list shows the description actually stored
        // rather than the label that was clicked.
        lista->setText(c.currentRow() ? c.text(descricao) : QString());
    });
    return lista;
}

// Adds the record bar's buttons in a fixed order, named "btn" + prefix + action, for example
// "btnCapaInserir" or "btnItemDeletar". Navigation and Inserir are optional. The bar is recorded
// with its view in m_barras.
BarraRegistro *TfrmRegistroExportacao::barra(db::CachedView &visao, const QString &pref, QWidget *pai, bool navegacao,
                                             bool inserir)
{
    auto *b = new BarraRegistro(visao, m_shell.prompts(), pai);
    b->linha()->setContentsMargins(0, 0, 0, 0);
    const auto nome = [&](const char *acao) { return (u"btn"_s + pref + QLatin1String(acao)).toLatin1(); };
    using E = BarraRegistro::Estilo;
    if (navegacao) {
        b->adicionar(AcaoRegistro::Anterior, nome("Anterior").constData(), u"Anterior"_s, E::Ferramenta);
        b->adicionar(AcaoRegistro::Proximo, nome("Proximo").constData(), u"Próximo"_s, E::Ferramenta);
    }
    if (inserir)
        b->adicionar(AcaoRegistro::Inserir, nome("Inserir").constData(), u"Inserir"_s, E::Ferramenta);
    b->adicionar(AcaoRegistro::Editar, nome("Editar").constData(), u"Editar"_s, E::Ferramenta);
    b->adicionar(AcaoRegistro::Salvar, nome("Salvar").constData(), u"Salvar"_s, E::Ferramenta);
    b->adicionar(AcaoRegistro::Cancelar, nome("Cancelar").constData(), u"Cancelar"_s, E::Ferramenta);
    b->adicionar(AcaoRegistro::Excluir, nome("Deletar").constData(), u"Deletar"_s, E::Ferramenta);
    b->protegerJanela(this);
    m_barras << qMakePair(&visao, b);
    return b;
}

// The event filter routes the widget's double-clicks to eventFilter, which runs the action stored
// here in m_duplos.
void TfrmRegistroExportacao::rotuloDuploClique(QWidget *rotulo, std::function<void()> acao)
{
    rotulo->installEventFilter(this);
    m_duplos.insert(rotulo, std::move(acao));
}

// ----------------------------------------------------------------- layout

void TfrmRegistroExportacao::montar()
{
    Prompts &pr = m_shell.prompts();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto *topo = new QHBoxLayout;
    QLabel *rotuloProcesso = rotulo(this, u"Processo:"_s, "lblProcesso");
    // Double-clicking the "Processo:" label opens the opening window, when that callback was
    // supplied.
    rotuloDuploClique(rotuloProcesso, [this] {
        if (m_janelas.abertura)
            m_janelas.abertura();
    });
    m_referencia = new QLineEdit(this);
    m_referencia->setObjectName(u"edtProcesso"_s);
    m_referencia->setPlaceholderText(u"Referência do processo e Enter"_s);
    m_referencia->setMinimumWidth(220);
    // The filter gives eventFilter the Enter key and the focus-in of the reference.
    m_referencia->installEventFilter(this);
    // Upper case as it is typed.
    connect(m_referencia, &QLineEdit::textEdited, m_referencia, [this](const QString &t) {
        // textEdited fires only on user typing, so the setText below does not re-enter this slot.
        // The cursor position is restored because setText moves the cursor to the end.
        if (t != t.toUpper()) {
            const int pos = m_referencia->cursorPosition();
            m_referencia->setText(t.toUpper());
            m_referencia->setCursorPosition(pos);
        }
    });
    rotuloProcesso->setBuddy(m_referencia);
    auto *pesquisar = new QToolButton(this);
    pesquisar->setObjectName(u"btnPesquisarProcesso"_s);
    pesquisar->setText(u"..."_s);
    pesquisar->setToolTip(u"Pesquisar processo"_s);
    // The status label is bold and filled by atualizarStatus from the controller's status text.
    m_status = rotulo(this, QString(), "lblStatus");
    QFont negrito = m_status->font();
    negrito.setBold(true);
    m_status->setFont(negrito);
    topo->addWidget(rotuloProcesso);
    topo->addWidget(m_referencia);
    topo->addWidget(pesquisar);
    topo->addSpacing(16);
    topo->addWidget(m_status);
    topo->addStretch(1);
    layout->addLayout(topo);

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(u"pgcRE"_s);
    // "Capa" is there at once; the other pages are built the first time
    // they are shown, so the window opens at once on a large RE.
    adiar(m_paginas, u"Capa"_s, "tsCapa", [this] { return montarCapa(); });
    // Each page is first a placeholder; its builder runs in construirAdiada when the tab first
    // becomes current.
    adiar(m_paginas, u"Itens"_s, "tsItens", [this] { return montarItens(); });
    adiar(m_paginas, u"Adições"_s, "tsAdicoes", [this] { return montarAdicoes(); });
    adiar(m_paginas, u"XML"_s, "tsXml", [this] { return montarXml(); });
    // The cover is built straight away, so the window opens with it ready.
    construirAdiada(m_paginas->widget(0));
    // Later visits to a tab find no builder left, so each page is built exactly once.
    connect(m_paginas, &QTabWidget::currentChanged, this, [this](int i) { construirAdiada(m_paginas->widget(i)); });
    layout->addWidget(m_paginas, 1);

    auto *baixo = new QHBoxLayout;
    baixo->addStretch(1);
    QPushButton *sair = botao(this, "btnSair", u"Sai&r"_s);
    baixo->addWidget(sair);
    layout->addLayout(baixo);

    // Actions keep the raw controller pointer rather than `this`; the window deletes the
    // controller in its destructor.
    ControladorRe *c = m_controlador;
    conectar(pesquisar, pr, [c] { c->pesquisarProcesso(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    // The controller decides when tabs unlock, which tab shows, where focus goes and when the
    // status, enquadramento and exporter type change.
    connect(c, &ControladorRe::abasHabilitadas, this, &TfrmRegistroExportacao::habilitarAbas);
    connect(c, &ControladorRe::mostrarAba, this, [this](ControladorRe::Aba aba) { m_paginas->setCurrentIndex(int(aba)); });
    connect(c, &ControladorRe::focarReferencia, this, [this] { m_referencia->setFocus(Qt::OtherFocusReason); });
    connect(c, &ControladorRe::referenciaEscolhida, this, [this](const QString &r) { m_referencia->setText(r); });
    connect(c, &ControladorRe::statusAlterado, this, &TfrmRegistroExportacao::atualizarStatus);
    connect(c, &ControladorRe::enquadramentoAlterado, this, &TfrmRegistroExportacao::atualizarEnquadramento);
    connect(c, &ControladorRe::tipoExportadorAlterado, this, &TfrmRegistroExportacao::atualizarTipoExportador);
    connect(c, &ControladorRe::focarCodigoItem, this, [this] {
        if (QWidget *w = m_campos.value(chave(AlvoRe::Item, u"REFERENCIA"_s)))
            w->setFocus(Qt::OtherFocusReason);
    });
    // Which search buttons are usable depends on the state of these three views, so any state
    // change or reset re-evaluates them.
    for (db::CachedView *v : {&c->capa(), &c->item(), &c->adicao()}) {
        connect(v, &db::CachedView::stateChanged, this, &TfrmRegistroExportacao::atualizarBuscas);
        connect(v, &db::CachedView::reset, this, &TfrmRegistroExportacao::atualizarBuscas);
    }
    for (db::CachedView *v : {&c->capa(), &c->adicao()}) {
        const auto status = [this] { atualizarStatus(); };
        connect(v, &db::CachedView::reset, this, status);
        connect(v, &db::CachedView::currentChanged, this, status);
    }
    // The cover drives both the rateio totals and the cover's enquadramento, and the addition its
    // own enquadramento. Each is refreshed on reset, on moving to another row and on any state
    // change.
    const auto capa = [this] {
        atualizarRateio();
        atualizarEnquadramento(AlvoRe::Capa);
    };
    const auto adicao = [this] { atualizarEnquadramento(AlvoRe::Adicao); };
    connect(&c->capa(), &db::CachedView::reset, this, capa);
    connect(&c->capa(), &db::CachedView::currentChanged, this, capa);
    connect(&c->capa(), &db::CachedView::stateChanged, this, capa);
    connect(&c->adicao(), &db::CachedView::reset, this, adicao);
    connect(&c->adicao(), &db::CachedView::currentChanged, this, adicao);
    connect(&c->adicao(), &db::CachedView::stateChanged, this, adicao);
    // rowChanged catches edits inside the current cover row, such as a rateio option changing,
    // which affect which totals are enabled.
    connect(&c->capa(), &db::CachedView::rowChanged, this, [this] { atualizarRateio(); });
    // Everything starts disabled until a process is loaded; habilitarAbas also runs the first
    // refreshes.
    habilitarAbas(false);
    atualizarBuscas();
    m_referencia->setFocus(Qt::OtherFocusReason);
    resize(1280, 740);
}

// The placeholder has no parent until addTab reparents it into the tab widget. Its empty
// zero-margin layout later receives the built page, and the builder is stored keyed by the
// placeholder.
void TfrmRegistroExportacao::adiar(QTabWidget *abas, const QString &texto, const char *nome,
                                   std::function<QWidget *()> fazer)
{
    auto *lugar = new QWidget;
    lugar->setObjectName(QString::fromLatin1(nome));
    auto *l = new QVBoxLayout(lugar);
    l->setContentsMargins(0, 0, 0, 0);
    abas->addTab(lugar, texto);
    m_adiadas.insert(lugar, std::move(fazer));
}

void TfrmRegistroExportacao::construirAdiada(QWidget *lugar)
{
    // take removes the builder, so a second call for the same placeholder finds an empty function
    // and returns.
    const auto fazer = m_adiadas.take(lugar);
    if (!fazer)
        return;
    // Once the page is built, every refresh runs again, because its widgets were registered after
    // the signals that would have set them had already fired.
    lugar->layout()->addWidget(fazer());
    atualizarBuscas();
    atualizarRateio();
    atualizarEnquadramento(AlvoRe::Capa);
    atualizarEnquadramento(AlvoRe::Adicao);
    atualizarTipoExportador();
    atualizarStatus();
}

// Each page's content is enabled or disabled. Every tab but the first also loses the ability to be
// selected, so before loading only the inert cover page can be viewed.
void TfrmRegistroExportacao::habilitarAbas(bool habilitadas)
{
    for (int i = 0; i < m_paginas->count(); ++i) {
        m_paginas->widget(i)->setEnabled(habilitadas);
        if (i > 0)
            m_paginas->setTabEnabled(i, habilitadas);
    }
    // The views were read before the process counted as loaded.
    atualizarStatus();
    atualizarBuscas();
    atualizarRateio();
    atualizarEnquadramento(AlvoRe::Capa);
    atualizarEnquadramento(AlvoRe::Adicao);
}

// ----------------------------------------------------------------- "Capa"

// The header a cover and an addition share: exporter, customs units,
// enquadramento, country, instrument, condition of sale, importer, payment
// and commission.
QWidget *TfrmRegistroExportacao::grupoCabecalho(QWidget *pai, AlvoRe alvo)
{
    db::CachedView &v = visaoDe(alvo);
    const QString p = prefixo(alvo);
    const QString b = u"btn"_s + p;
    // The cover and the addition share this header; the cover adds extra rows and register
    // windows. Object names take "gb" or "gbAdicao" and the prefix from prefixo.
    const bool capa = alvo == AlvoRe::Capa;
    Prompts &pr = m_shell.prompts();

    auto *w = new QWidget(pai);
    auto *colunas = new QHBoxLayout(w);
    colunas->setContentsMargins(0, 0, 0, 0);
    auto *esquerda = new QVBoxLayout;
    auto *meio = new QVBoxLayout;
    colunas->addLayout(esquerda, 1);
    colunas->addLayout(meio, 1);

    // Exporter.
    QGroupBox *exp = grupo(w, capa ? "gbExportador" : "gbAdicaoExportador", u"EXPORTADOR "_s);
    {
        Formulario f(exp);
        // On the cover, the exporter code searches and reacts to typing through codigoComBusca. On
        // the addition, the code is read-only and gets a separate search button that is registered
        // the same way.
        QWidget *codigo = capa ? codigoComBusca(exp, alvo, b + u"Exportador"_s, u"EXP_CODIGO_EXPORTADOR"_s)
                               : campo(exp, v, p, u"EXP_CODIGO_EXPORTADOR"_s, true);
        if (!capa) {
            auto *bt = new QToolButton(exp);
            bt->setObjectName(b + u"Exportador"_s);
            bt->setText(u"..."_s);
            conectar(bt, pr, [this, n = b + u"Exportador"_s] { m_controlador->buscar(n); });
            m_buscas << qMakePair(b + u"Exportador"_s, static_cast<QAbstractButton *>(bt));
            codigo = linha(exp, {codigo, bt}, 0);
        }
        QLineEdit *cnpj = campo(exp, v, p, u"EXP_CNPJ"_s);
        QLineEdit *cpf = campo(exp, v, p, u"EXP_CPF"_s);
        // Both document entries exist; only one is visible, as set by atualizarTipoExportador from
        // the controller's person-type flag.
        cpf->hide();
        // Both entries are sized for sixteen digits plus 12 pixels.
        for (QLineEdit *e : {cnpj, cpf})
            e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(16, u'0')) + 12);
        f.linha({{u"Código"_s, codigo}, {u"Nr. Processo"_s, campo(exp, v, p, u"EXP_NR_PROCESSO"_s)}});
        f.linha({{u"Exportador"_s, campo(exp, v, p, u"EXP_EXPORTADOR"_s), 3}});
        // The CNPJ/CPF row has no single widget; it spans three columns and takes a layout built
        // on the spot that holds both entries and a stretch.
        f.linha({{u"CNPJ/CPF"_s, nullptr, 3, [&] {
                      auto *l = new QHBoxLayout;
                      l->addWidget(cnpj);
                      l->addWidget(cpf);
                      l->addStretch(1);
                      return l;
                  }()}});
        if (capa) {
            f.linha({{u"Gerente"_s, campo(exp, v, p, u"EXP_GERENTE"_s)}, {u"Site"_s, campo(exp, v, p, u"EXP_SITE"_s)}});
            f.linha({{u"DDD"_s, campo(exp, v, p, u"EXP_DDD"_s)}, {u"Telefone"_s, campo(exp, v, p, u"EXP_TELEFONE"_s)}});
        }
        // Double-clicking the cover's exporter frame opens the exporter register, when one was
        // supplied.
        if (capa)
            rotuloDuploClique(static_cast<QWidget *>(exp), [this] {
                if (m_janelas.exportador)
                    m_janelas.exportador();
            });
    }
    esquerda->addWidget(exp);

    // Customs units.
    QGroupBox *rf = grupo(w, capa ? "gbUnidadeRF" : "gbAdicaoUnidadeRF", u"UNIDADE RF"_s);
    {
        Formulario f(rf);
        f.linha({{u"Despacho"_s, codigoComBusca(rf, alvo, b + u"Despacho"_s, u"DESPACHO_COD"_s, u"DESPACHO_DESC"_s)}});
        f.linha({{u"Embarque"_s, codigoComBusca(rf, alvo, b + u"Embarque"_s, u"EMBARQUE_COD"_s, u"EMBARQUE_DESC"_s)}});
    }
    esquerda->addWidget(rf);

    // Enquadramento.
    QGroupBox *enq = grupo(w, capa ? "gbEnquadramento" : "gbAdicaoEnquadramento", u"ENQUADRAMENTO "_s);
    {
        Formulario f(enq);
        // Four code rows: code column ENQ_ENQUADRAMENTO_n and description column
        // ENQ_ENQUADRAMENTO_nD, with n from 1 to 4, each with search button "Enquadramento" + n.
        for (int n = 1; n <= 4; ++n)
            f.linha({{QString::number(n), codigoComBusca(enq, alvo, b + u"Enquadramento%1"_s.arg(n),
                                                         u"ENQ_ENQUADRAMENTO_%1"_s.arg(n),
                                                         u"ENQ_ENQUADRAMENTO_%1D"_s.arg(n)),
                      3}});
        // The date widget is not made through campo, so it is recorded in m_campos by hand;
        // otherwise atualizarEnquadramento could not enable or disable it.
        QWidget *data = criarCampoData(enq, u"db"_s + p + u"EnqDataLimite"_s, v, u"ENQ_DATA_LIMITE"_s, pr);
        m_campos.insert(chave(alvo, u"ENQ_DATA_LIMITE"_s), data);
        QLineEdit *margem = campo(enq, v, p, u"ENQ_MARGEM"_s);
        margem->setEnabled(false); // no code ties the margin
        f.linha({{u"Num. RV"_s, campo(enq, v, p, u"ENQ_NUM_RV"_s)}, {u"Num. RC"_s, campo(enq, v, p, u"ENQ_NUM_RC"_s)}});
        f.linha({{u"GE/DE/RE"_s, campo(enq, v, p, u"ENQ_GE_DE_RE"_s)}, {u"Data Limite"_s, data}});
        f.linha({{u"Margem %"_s, margem}, {u"Processo"_s, campo(enq, v, p, u"ENQ_NUM_PROCESSO"_s)}});
        f.linha({{u"DI/ RI"_s, campo(enq, v, p, u"ENQ_DI_RI"_s)}, {u"DSI"_s, campo(enq, v, p, u"ENQ_DSI"_s)}});
    }
    esquerda->addWidget(enq);
    esquerda->addStretch(1);

    // Builds a framed code-and-description block in the middle column; used for the country, the
    // instrument and the condition of sale.
    const auto unico = [&](const char *nome, const QString &titulo, const QString &botao, const QString &cod,
                           const QString &desc) {
        QGroupBox *g = grupo(w, nome, titulo);
        auto *l = new QVBoxLayout(g);
        l->setContentsMargins(6, 2, 6, 4);
        l->addWidget(codigoComBusca(g, alvo, b + botao, cod, desc));
        meio->addWidget(g);
    };
    unico(capa ? "gbPais" : "gbAdicaoPais", u"PAIS DO DESTINO FINAL "_s, u"Pais"_s, u"PAIS_COD"_s, u"PAIS_DESC"_s);
    unico(capa ? "gbInstrumento" : "gbAdicaoInstrumento", u" INSTRUMENTO DE NEGOCIAÇÃO "_s, u"Instrumento"_s,
          u"INSTR_NEGOCIACAO_COD"_s, u"INSTR_NEGOCIACAO_DESC"_s);
    unico(capa ? "gbCondicaoVenda" : "gbAdicaoCondicaoVenda", u" CONDIÇÃO DE VENDA "_s, u"CondicaoVenda"_s,
          u"CONDICAO_VENDA_COD"_s, u"CONDICAO_VENDA_DESC"_s);

    // Importer.
    QGroupBox *imp = grupo(w, capa ? "gbImportador" : "gbAdicaoImportador", u"IMPORTADOR "_s);
    {
        Formulario f(imp);
        // The importer has no code column; its name entry gets its own search button, registered
        // like the others.
        QLineEdit *nome = campo(imp, v, p, u"IMP_NOME"_s);
        auto *bt = new QToolButton(imp);
        bt->setObjectName(b + u"Importador"_s);
        bt->setText(u"..."_s);
        conectar(bt, pr, [this, n = b + u"Importador"_s] { m_controlador->buscar(n); });
        m_buscas << qMakePair(b + u"Importador"_s, static_cast<QAbstractButton *>(bt));
        f.linha({{u"Nome"_s, linha(imp, {nome, bt}, 0), 3}});
        f.linha({{u"Endereço"_s, campo(imp, v, p, u"IMP_ENDERECO"_s), 3}});
        f.linha({{u"País"_s, campo(imp, v, p, u"IMP_PAIS_COD"_s)}, {QString(), campo(imp, v, p, u"IMP_PAIS_NOME"_s, true)}});
        if (capa)
            rotuloDuploClique(static_cast<QWidget *>(imp), [this] {
                if (m_janelas.importador)
                    m_janelas.importador();
            });
    }
    meio->addWidget(imp);

    // Payment.
    QGroupBox *pag = grupo(w, capa ? "gbPagamento" : "gbAdicaoPagamento", u" ESQUEMA DE PAGAMENTO TOTAL"_s);
    {
        Formulario f(pag);
        f.linha({{u"Modalidade"_s, codigoComBusca(pag, alvo, b + u"Modalidade"_s, u"PAGTOTAL_MODALIDADE_COD"_s,
                                                  u"PAGTOTAL_MODALIDADE_DESC"_s),
                  3}});
        f.linha({{u"Moeda"_s, codigoComBusca(pag, alvo, b + u"Moeda"_s, u"PAGTOTAL_MOEDA_COD"_s, u"PAGTOTAL_MOEDA_DESC"_s),
                  3}});
        if (capa) {
            f.linha({{u"C/ Cob. Cambial"_s, campo(pag, v, p, u"PAGTOTAL_COM_COB_CAMBIAL"_s)},
                     {u"S/ Cob. Cambial"_s, campo(pag, v, p, u"PAGTOTAL_SEM_COB_CAMBIAL"_s)}});
            f.linha({{u"Taxa de Conversão"_s, campo(pag, v, p, u"PAGTOTAL_TAXA_CONVERSAO"_s)}});
        }
    }
    meio->addWidget(pag);

    // Commission and payment term.
    auto *linhaComissao = new QHBoxLayout;
    QGroupBox *com = grupo(w, capa ? "gbComissao" : "gbAdicaoComissao", u" COMISSÃO "_s);
    {
        Formulario f(com);
        auto *forma = new QComboBox(com);
        forma->setObjectName(u"cb"_s + p + u"ComissaoForma"_s);
        // The first item is empty and maps to a null value, so an unset form can be shown. The
        // other items store the codes "1", "2" and "3".
        ligarLista(forma, v, u"COMISSAO_FORMA"_s, pr,
                   {{QString(), QVariant()}, {u"1-G - Gráfica"_s, u"1"_s}, {u"2-F - Fatura"_s, u"2"_s},
                    {u"3-R - Remessa"_s, u"3"_s}});
        // Read-only on the cover, editable on the addition.
        QLineEdit *valor = campo(com, v, p, u"COMISSAO_VALOR"_s, capa);
        valor->setMinimumWidth(valor->fontMetrics().horizontalAdvance(u"000.000,00"_s) + 12);
        f.linha({{u"Valor"_s, valor},
                 {u"%"_s, campo(com, v, p, u"COMISSAO_QTDE"_s)},
                 {u"Forma"_s, forma}});
    }
    QGroupBox *prazo = grupo(w, capa ? "gbFormaPagto" : "gbAdicaoFormaPagto", u" FORMA PAGTO "_s);
    {
        Formulario f(prazo);
        f.linha({{u"Dias"_s, campo(prazo, v, p, u"PRAZO_PAGAMENTO"_s)}});
    }
    // Commission and payment term share one row in a 3 to 1 width ratio.
    linhaComissao->addWidget(com, 3);
    linhaComissao->addWidget(prazo, 1);
    meio->addLayout(linhaComissao);
    meio->addStretch(1);
    return w;
}

QWidget *TfrmRegistroExportacao::montarCapa()
{
    Prompts &pr = m_shell.prompts();
    ControladorRe *c = m_controlador;
    db::CachedView &v = c->capa();
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(4, 4, 4, 4);

    // The cover bar has no navigation buttons. Inserir, Salvar and Excluir go to the controller;
    // the bar's other actions are not overridden here.
    BarraRegistro *bar = barra(v, u"Capa"_s, pagina, false, true);
    bar->aoAcionar(AcaoRegistro::Inserir, [c] { c->inserirCapa(); });
    bar->aoAcionar(AcaoRegistro::Salvar, [c] { c->salvarCapa(); });
    bar->aoAcionar(AcaoRegistro::Excluir, [c] { c->excluirCapa(); });
    auto *pesquisarCapa = new QToolButton(pagina);
    pesquisarCapa->setObjectName(u"btnPesquisarCapa"_s);
    pesquisarCapa->setText(u"Pesquisar RE"_s);
    conectar(pesquisarCapa, pr, [c] { c->pesquisarCapa(); });
    QLabel *lote = rotulo(pagina, u"Lote / RE"_s, "lblLoteRe");
    // Double-clicking "Lote / RE" lets the controller ask about the batches.
    rotuloDuploClique(lote, [c] { c->perguntarLotes(); });
    bar->linha()->addSpacing(12);
    bar->linha()->addWidget(pesquisarCapa);
    bar->linha()->addWidget(lote);
    bar->linha()->addStretch(1);
    layout->addWidget(bar);

    auto *corpo = new QHBoxLayout;
    corpo->addWidget(grupoCabecalho(pagina, AlvoRe::Capa), 2);
    auto *direita = new QVBoxLayout;
    corpo->addLayout(direita, 1);
    layout->addLayout(corpo, 1);

    QGroupBox *lotes = grupo(pagina, "gbLoteRe", u" LOTE / Nº RE "_s);
    {
        Formulario f(lotes);
        QWidget *data = criarCampoData(lotes, u"dbCapaDataRegistro"_s, v, u"DATA_REGISTRO"_s, pr);
        m_campos.insert(chave(AlvoRe::Capa, u"DATA_REGISTRO"_s), data);
        f.linha({{u"Lote"_s, campo(lotes, v, u"Capa"_s, u"NUM_LOTE"_s)}});
        f.linha({{u"Número RE"_s, campo(lotes, v, u"Capa"_s, u"NUM_RE"_s)}});
        f.linha({{u"Lote Interno"_s, campo(lotes, v, u"Capa"_s, u"NUM_LOTE_INTERNO"_s)}});
        f.linha({{u"Data registro"_s, data}});
    }
    direita->addWidget(lotes);

    QGroupBox *referencia = grupo(pagina, "gbReferencia", u" REFERENCIA "_s);
    {
        auto *l = new QVBoxLayout(referencia);
        l->setContentsMargins(6, 2, 6, 4);
        l->addWidget(campo(referencia, v, u"Capa"_s, u"REFERENCIA"_s, true));
        // Double-clicking the reference frame opens the client register, when one was supplied.
        rotuloDuploClique(static_cast<QWidget *>(referencia), [this] {
            if (m_janelas.clientes)
                m_janelas.clientes();
        });
    }
    direita->addWidget(referencia);

    QGroupBox *rateio = grupo(pagina, "gbRateio", u" RATEIO DO FRETE / PESO "_s);
    {
        auto *g = new QGridLayout(rateio);
        // One row per rateio option: caption, check box bound to the option column, and the total
        // it governs. All come from this table, so the option and its total stay paired.
        const struct {
            const char *legenda, *caixa, *opcao, *total, *rotuloNome;
        } linhas[] = {{"Peso total", "chkPeso", "PAGTOTAL_PESO_OPCAO", "PAGTOTAL_PESO_TOTAL", "lblPesoTotal"},
                      {"Valor do frete", "chkFrete", "PAGTOTAL_FRETE_OPCAO", "PAGTOTAL_FRETE_TOTAL", "lblValorFrete"},
                      {"Valor do seguro", "chkSeguro", "PAGTOTAL_SEGURO_OPCAO", "PAGTOTAL_SEGURO_TOTAL", "lblValorSeguro"},
                      {"Acrescimo/Dedução", "chkAcrescimo", "PAGTOTAL_ACRESCIMO_OPCAO", "PAGTOTAL_ACRESCIMO_TOTAL",
                       "lblAcrescimo"}};
        int r = 0;
        for (const auto &k : linhas) {
            const QString opcao = QString::fromLatin1(k.opcao);
            QLabel *l = rotulo(rateio, QString::fromUtf8(k.legenda), k.rotuloNome);
            auto *caixa = new QCheckBox(rateio);
            caixa->setObjectName(QString::fromLatin1(k.caixa));
            // The check box is bound to the option column with the texts Sim and Não;
            // atualizarRateio tests for the same Sim.
            ligarCampo(caixa, v, opcao, pr, u"Sim"_s, u"Não"_s);
            // clicked fires only on user action, not when the binding updates the box from the
            // view, so loading a cover does not run the controller's rule.
            connect(caixa, &QCheckBox::clicked, this, [this, opcao](bool marcado) {
                executarAcao(m_shell.prompts(), [&] { m_controlador->opcaoRateioAlterada(opcao, marcado); });
                atualizarRateio();
            });
            // m_rateio holds each box with its option column, for atualizarRateio to walk.
            m_rateio << qMakePair(caixa, opcao);
            QLineEdit *total = campo(rateio, v, u"Capa"_s, QString::fromLatin1(k.total));
            l->setBuddy(total);
            g->addWidget(l, r, 0);
            g->addWidget(caixa, r, 1);
            g->addWidget(total, r, 2);
            // Only the freight caption has a double-click, which opens the controller's freight
            // percentage.
            if (opcao == u"PAGTOTAL_FRETE_OPCAO"_s)
                rotuloDuploClique(l, [c] { c->porcentagemFrete(); });
            ++r;
        }
        // FOB and CIF follow the option rows as read-only results in the totals column.
        g->addWidget(rotulo(rateio, u"FOB"_s), r, 0);
        g->addWidget(campo(rateio, v, u"Capa"_s, u"PAGTOTAL_VALOR_FOB"_s, true), r, 2);
        ++r;
        g->addWidget(rotulo(rateio, u"CIF"_s), r, 0);
        g->addWidget(campo(rateio, v, u"Capa"_s, u"PAGTOTAL_VALOR_TOTAL"_s, true), r, 2);
        g->setColumnStretch(2, 1);
    }
    direita->addWidget(rateio);
    direita->addStretch(1);
    return pagina;
}

// ----------------------------------------------------------------- "Itens"

QWidget *TfrmRegistroExportacao::montarItens()
{
    Prompts &pr = m_shell.prompts();
    ControladorRe *c = m_controlador;
    db::CachedView &v = c->item();
    const QString p = u"Item"_s;
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(4, 4, 4, 4);

    // The item bar has navigation and insertion.
    BarraRegistro *bar = barra(v, p, pagina, true, true);
    bar->aoAcionar(AcaoRegistro::Inserir, [c] { c->inserirItem(); });
    bar->aoAcionar(AcaoRegistro::Salvar, [this, c] {
        // The value being typed is stored before the totals are worked out.
        if (QWidget *f = focusWidget())
            f->clearFocus();
        // Clearing focus first, per the note above, commits the value still held in the focused
        // entry before salvarItem reads the row.
        c->salvarItem();
    });
    // Removal is asked for with No as the default button, and only a Yes answer removes the
    // current item from the view.
    bar->aoAcionar(AcaoRegistro::Excluir, [this, &v] {
        if (m_shell.prompts().mensagem(Icone::Aviso, u"Atenção"_s, u"Excluir o item?"_s, BotaoSim | BotaoNao, BotaoNao)
            == BotaoSim)
            v.remove();
    });
    auto *pesquisar = new QToolButton(pagina);
    pesquisar->setObjectName(u"btnPesquisarItem"_s);
    pesquisar->setText(u"Pesquisar item"_s);
    conectar(pesquisar, pr, [c] { c->pesquisarItem(); });
    bar->linha()->addSpacing(12);
    bar->linha()->addWidget(pesquisar);
    bar->linha()->addStretch(1);
    // The imports add items to the cover and are shown at once.
    using Importacao = ResultadoImportacaoRe (*)(ContextoImportacaoRe &);
    // Three import buttons share one body and differ only in object name, text and the import
    // function they call.
    for (const auto &[nome, texto, importar] :
         {std::tuple{"btnImportarProduto", u"Importar &Produto"_s, Importacao(&importarProdutoRe)},
          std::tuple{"btnImportarXmlNfe", u"Importar &XML-Nfe"_s, Importacao(&importarNFeRe)},
          std::tuple{"btnImportarCsv", u"Importar &CSV"_s, Importacao(&importarCsvRe)}}) {
        QPushButton *b = botao(pagina, nome, texto);
        conectar(b, pr, [this, importar] {
            // A fresh context is built on each click; it carries the data module, prompts, the
            // window's searcher and the manufacturer window callback.
            ContextoImportacaoRe ctx{m_dm, m_shell.prompts(), m_pesquisador, m_janelas.fabricante};
            if (importar(ctx).gravado)
                atualizarTela();
        });
        // Only while the items are browsed: an item being edited is not
        // mixed with imported ones.
        const auto habilitar = [this, b] { b->setEnabled(podeImportarRe(m_dm)); };
        // Each button's enabled state is set now and again whenever the item view's state or the
        // current cover changes. The button is the connection context, so the connection ends with
        // it.
        habilitar();
        connect(&v, &db::CachedView::stateChanged, b, habilitar);
        connect(&c->capa(), &db::CachedView::currentChanged, b, habilitar);
        bar->linha()->addWidget(b);
    }
    // Checkable: pressed switches the stack to the Extra panel, released switches back to the
    // grid.
    QPushButton *extra = botao(pagina, "btnExtra", u"Extra"_s);
    extra->setCheckable(true);
    bar->linha()->addWidget(extra);
    layout->addWidget(bar);

    // The grid, or (Extra) the item's enquadramento, CFOP and NF-e key.
    auto *pilha = new QStackedWidget(pagina);
    m_gradeItens = new QTableView(pilha);
    m_gradeItens->setObjectName(u"grdItens"_s);
    ligarGrade(m_gradeItens, v, &pr);
    mostrarColunas(m_gradeItens, {{u"COD_ITEM"_s, u"Item(ns)"_s},
                                  {u"ADICAO"_s, u"Adição"_s},
                                  {u"NCM"_s, u"NCM"_s},
                                  {u"NCM_DESTAQUE"_s, u"Dest."_s},
                                  {u"REFERENCIA"_s, u"Código"_s},
                                  {u"DESCRICAO"_s, u"Descrição"_s},
                                  {u"PT_VALOR_CV"_s, u"Valor CV"_s},
                                  {u"PT_VALOR_LE"_s, u"Valor LE"_s},
                                  {u"ME_QUANTIDADE"_s, u"Qtde UME"_s},
                                  {u"PL_QUANTIDADE"_s, u"Peso líquido"_s},
                                  {u"SEPARA_ADICAO"_s, u"Separa"_s}});
    // A custom menu lets the popup position be mapped from the viewport, where a table view
    // reports right-click positions.
    m_gradeItens->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(m_gradeItens);
    menu->setObjectName(u"pmItens"_s);
    // Each menu entry is a name, a text and a controller command; the loop below builds and
    // connects them in order.
    const struct {
        const char *nome;
        QString texto;
        std::function<void()> acao;
    } entradas[] = {
        {"mnApagarItens", u"&Apagar todos itens"_s, [c] { c->apagarTodosItens(); }},
        {"mnRemoverSepara", u"&Remover todos \"Separa Adição\""_s, [c] { c->removerSeparaAdicao(); }},
        {"mnFabricanteTodos", u"&Adicionar fabricante a todos itens"_s, [c] { c->fabricanteTodosItens(); }},
        {"mnDrawbackTodos", u"Adicionar &Drawback a todos itens"_s, [c] { c->drawbackTodosItens(); }},
        {"mnFiltrarAdicao", u"&Filtrar por adição"_s, [c] { c->filtrarPorAdicao(); }},
        {"mnItemUnico", u"&Item unico a todos"_s, [c] { c->itemUnicoTodos(); }},
    };
    for (const auto &e : entradas) {
        QAction *a = menu->addAction(e.texto);
        a->setObjectName(QString::fromLatin1(e.nome));
        conectar(a, pr, e.acao);
    }
    connect(m_gradeItens, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint &pos) { menu->popup(m_gradeItens->viewport()->mapToGlobal(pos)); });
    pilha->addWidget(m_gradeItens);

    m_extra = new QWidget(pilha);
    m_extra->setObjectName(u"pnlExtra"_s);
    {
        auto *l = new QHBoxLayout(m_extra);
        QGroupBox *enq = grupo(m_extra, "gbItemEnquadramento", u" Enquadramento "_s);
        Formulario f(enq);
        for (int n = 1; n <= 4; ++n)
            f.linha({{QString::number(n), codigoComBusca(enq, AlvoRe::Item, u"btnItemEnquadramento%1"_s.arg(n),
                                                         u"ENQ_ENQUADRAMENTO_%1"_s.arg(n),
                                                         u"ENQ_ENQUADRAMENTO_%1D"_s.arg(n))}});
        l->addWidget(enq, 3);
        QGroupBox *cfop = grupo(m_extra, "gbItemCfop", u" CFOP "_s);
        auto *lc = new QVBoxLayout(cfop);
        QLineEdit *cf = campo(cfop, v, p, u"CFOP"_s);
        // The mask asks for one digit, a dot and four digits, showing blanks as underscores.
        cf->setInputMask(u"9.9999;_"_s);
        lc->addWidget(cf);
        lc->addStretch(1);
        l->addWidget(cfop, 1);
        QGroupBox *nfe = grupo(m_extra, "gbItemChaveNfe", u" Chave NFE"_s);
        auto *ln = new QVBoxLayout(nfe);
        ln->addWidget(campo(nfe, v, p, u"CHAVE_NFE"_s));
        ln->addStretch(1);
        l->addWidget(nfe, 2);
    }
    pilha->addWidget(m_extra);
    connect(extra, &QPushButton::toggled, pilha, [pilha](bool ligado) { pilha->setCurrentIndex(ligado ? 1 : 0); });
    layout->addWidget(pilha, 1);

    // The item's fields.
    auto *campos = new QWidget(pagina);
    campos->setObjectName(u"pnlItem"_s);
    Formulario f(campos);
    auto *descricao = new QPlainTextEdit(campos);
    descricao->setObjectName(u"dbItemDescricao"_s);
    descricao->setMaximumHeight(64);
    ligarCampo(descricao, v, u"DESCRICAO"_s, pr);
    m_totalCaracteres = rotulo(campos, textoTotalCaracteres(0), "lblTotalCaracteres");
    connect(descricao, &QPlainTextEdit::textChanged, m_totalCaracteres, [this, descricao] {
        m_totalCaracteres->setText(textoTotalCaracteres(int(descricao->toPlainText().size())));
    });
    // Sets the count once for the text already present, since textChanged only covers later
    // changes.
    m_totalCaracteres->setText(textoTotalCaracteres(int(descricao->toPlainText().size())));

    QLineEdit *ncm = campo(campos, v, p, u"NCM"_s);
    ncm->setMinimumWidth(ncm->fontMetrics().horizontalAdvance(QString(10, u'0')) + 12);
    // Leaving the NCM entry lets the controller react to the new NCM.
    connect(ncm, &QLineEdit::editingFinished, this, [this] { executarAcao(m_shell.prompts(), [&] { m_controlador->ncmSaiu(); }); });
    // The code entry in this row is NCM_DESTAQUE, not NCM. The NCM entry created above is placed
    // in front of it in the same row, and the destaque entry is fetched back from m_campos so that
    // leaving it calls destaqueSaiu.
    QWidget *ncmLinha = codigoComBusca(campos, AlvoRe::Item, u"btnItemNcm"_s, u"NCM_DESTAQUE"_s);
    // The NCM's own entry is the one above: the button row keeps the destaque.
    if (auto *dest = qobject_cast<QLineEdit *>(m_campos.value(chave(AlvoRe::Item, u"NCM_DESTAQUE"_s))))
        connect(dest, &QLineEdit::editingFinished, this,
                [this] { executarAcao(m_shell.prompts(), [&] { m_controlador->destaqueSaiu(); }); });
    auto *btnDestaque = new QToolButton(campos);
    btnDestaque->setObjectName(u"btnItemDestaque"_s);
    btnDestaque->setText(u"Dest."_s);
    conectar(btnDestaque, pr, [c] { c->buscar(u"btnItemDestaque"_s); });
    m_buscas << qMakePair(u"btnItemDestaque"_s, static_cast<QAbstractButton *>(btnDestaque));

    // Marked with the vestraConversao property and watched by the filter, so focus entering this
    // entry calls the controller's quantidadeEstatisticaEntrou.
    QLineEdit *meQuantidade = campo(campos, v, p, u"ME_QUANTIDADE"_s);
    meQuantidade->installEventFilter(this);
    meQuantidade->setProperty("vestraConversao", true);

    // Formulario writes these captions through the pointers in the rows below; double-click
    // actions are attached after the rows exist.
    QLabel *rotuloCob = nullptr;
    QLabel *rotuloFabricante = nullptr;
    QLabel *rotuloFrete = nullptr;
    QLabel *rotuloSeguro = nullptr;
    QLabel *rotuloAcrescimo = nullptr;
    f.linha({{u"Código"_s, campo(campos, v, p, u"REFERENCIA"_s)},
             {u"NCM"_s, linha(campos, {ncm, ncmLinha, btnDestaque}, 0)},
             {u"Descrição NCM"_s, campo(campos, v, p, u"NCM_DESCRICAO"_s, true), 2}});
    f.linha({{u"Descrição"_s, descricao, 5}, {QString(), m_totalCaracteres}});
    f.linha({{u"NALADI"_s, codigoComBusca(campos, AlvoRe::Item, u"btnItemNaladi"_s, u"NALADI"_s, u"NALADI_DESCRICAO"_s), 3},
             {u"Fabricante"_s, codigoComBusca(campos, AlvoRe::Item, u"btnItemFabricante"_s, u"FABRICANTE"_s), 1,
              nullptr, &rotuloFabricante},
             {u"Separa Adição"_s, campo(campos, v, p, u"SEPARA_ADICAO"_s)}});
    f.linha({{u"Valor CV - C/Cob"_s, campo(campos, v, p, u"PT_VALOR_COM_COBERTURA_CV"_s), 1, nullptr, &rotuloCob},
             {u"Valor CV - S/Cob"_s, campo(campos, v, p, u"PT_VALOR_SEM_COBERTURA_CV"_s)},
             {u"Valor LE - C/Cob"_s, campo(campos, v, p, u"PT_VALOR_COM_COBERTURA_LE"_s)},
             {u"Valor LE - S/Cob"_s, campo(campos, v, p, u"PT_VALOR_SEM_COBERTURA_LE"_s)}});
    f.linha({{u"Valor CV"_s, campo(campos, v, p, u"PT_VALOR_CV"_s)},
             {u"Valor LE"_s, campo(campos, v, p, u"PT_VALOR_LE"_s)},
             {u"Frete"_s, campo(campos, v, p, u"PT_VALOR_FRETE"_s), 1, nullptr, &rotuloFrete},
             {u"Seguro"_s, campo(campos, v, p, u"PT_VALOR_SEGURO"_s), 1, nullptr, &rotuloSeguro}});
    f.linha({{u"Unid. comerc."_s, campo(campos, v, p, u"ME_COMERCIALIZACAO"_s)},
             {u"Qtde UMC"_s, campo(campos, v, p, u"ME_COM_QUANTIDADE"_s)},
             {u"Qtde UME"_s, meQuantidade},
             {u"Peso líquido"_s, campo(campos, v, p, u"PL_QUANTIDADE"_s)}});
    f.linha({{u"Unit. UMC CV"_s, campo(campos, v, p, u"ME_COM_VALOR_CV"_s, true)},
             {u"Unit. UME CV"_s, campo(campos, v, p, u"ME_VALOR_CV"_s, true)},
             {u"Valor/kg CV"_s, campo(campos, v, p, u"PL_VALOR_CV"_s, true)},
             {u"Acrescimo e Dedução"_s, campo(campos, v, p, u"PT_VALOR_ACRESCIMO"_s), 1, nullptr, &rotuloAcrescimo}});
    f.linha({{u"Drawback Ato"_s, campo(campos, v, p, u"DRAWBACK_ATO"_s)},
             {u"Drawback Item"_s, campo(campos, v, p, u"DRAWBACK_ITEM"_s)},
             {u"Unid. estat."_s, campo(campos, v, p, u"NCM_UNIDADE_MEDIDA"_s, true)}});
    // Caption double-clicks: coverage copies, freight, insurance and addition-deduction clearing,
    // and the manufacturer register.
    rotuloDuploClique(rotuloCob, [c] { c->copiarCobertura(); });
    rotuloDuploClique(rotuloFrete, [c] { c->limparItem(u"PT_VALOR_FRETE"_s); });
    rotuloDuploClique(rotuloSeguro, [c] { c->limparItem(u"PT_VALOR_SEGURO"_s); });
    rotuloDuploClique(rotuloAcrescimo, [c] { c->limparItem(u"PT_VALOR_ACRESCIMO"_s); });
    rotuloDuploClique(rotuloFabricante, [this] {
        if (m_janelas.fabricante)
            m_janelas.fabricante();
    });
    layout->addWidget(campos);
    return pagina;
}

// ----------------------------------------------------------------- "Adições"

QWidget *TfrmRegistroExportacao::montarAdicoes()
{
    // The additions page is a nested tab widget, built lazily in the same way as the top-level
    // pages.
    auto *abas = new QTabWidget;
    abas->setObjectName(u"pgcAdicao"_s);
    adiar(abas, u"Adição - Capa"_s, "tsAdicaoCapa", [this] { return montarAdicaoCapa(); });
    adiar(abas, u"Adição - Item(s)"_s, "tsAdicaoItens", [this] { return montarAdicaoItens(); });
    construirAdiada(abas->widget(0));
    connect(abas, &QTabWidget::currentChanged, this, [this, abas](int i) { construirAdiada(abas->widget(i)); });
    return abas;
}

QWidget *TfrmRegistroExportacao::montarAdicaoCapa()
{
    Prompts &pr = m_shell.prompts();
    ControladorRe *c = m_controlador;
    db::CachedView &v = c->adicao();
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(4, 4, 4, 4);
    BarraRegistro *bar = barra(v, u"Adicao"_s, pagina, true, true);
    bar->aoAcionar(AcaoRegistro::Inserir, [c] { c->inserirAdicao(); });
    // Like the item bar, removing an addition asks first with No as default.
    bar->aoAcionar(AcaoRegistro::Excluir, [this, &v] {
        if (m_shell.prompts().mensagem(Icone::Aviso, u"Atenção"_s, u"Excluir a adição?"_s, BotaoSim | BotaoNao, BotaoNao)
            == BotaoSim)
            v.remove();
    });
    auto *pesquisar = new QToolButton(pagina);
    pesquisar->setObjectName(u"btnPesquisarAdicao"_s);
    pesquisar->setText(u"Pesquisar adição"_s);
    conectar(pesquisar, pr, [c] { c->pesquisarAdicao(); });
    // The current-addition label exists only once this page is built; atualizarStatus checks it
    // for null.
    m_adicaoAtual = rotulo(pagina, QString(), "lblAdicaoAtual");
    QPushButton *gerar = botao(pagina, "btnGerarAdicao", u"Gerar adição"_s);
    // Same path as the button on the addition items page: on success the first addition becomes
    // current and the screen refreshes.
    conectar(gerar, pr, [this] { gerarAdicoes(); });
    QPushButton *apagar = botao(pagina, "btnApagarAdicoes", u"Apagar todas adições"_s);
    conectar(apagar, pr, [c] { c->apagarTodasAdicoes(); });
    // The drawback register of the cover on screen.
    QPushButton *drawbackCapa = botao(pagina, "btnDrawbackCapa", u"Drawback"_s);
    // abrirDrawback itself warns and returns when there is no cover.
    conectar(drawbackCapa, pr, [this] { abrirDrawback(m_shell, m_dm); });
    bar->linha()->addSpacing(12);
    bar->linha()->addWidget(pesquisar);
    bar->linha()->addWidget(rotulo(pagina, u"Adição:"_s));
    bar->linha()->addWidget(m_adicaoAtual);
    bar->linha()->addStretch(1);
    bar->linha()->addWidget(gerar);
    bar->linha()->addWidget(apagar);
    bar->linha()->addWidget(drawbackCapa);
    layout->addWidget(bar);

    auto *corpo = new QHBoxLayout;
    corpo->addWidget(grupoCabecalho(pagina, AlvoRe::Adicao), 3);
    QGroupBox *totais = grupo(pagina, "gbAdicaoTotais", u" TOTAIS "_s);
    {
        Formulario f(totais);
        const QString p = u"Adicao"_s;
        f.linha({{u"Qtde itens"_s, campo(totais, v, p, u"QTDE_ITEM"_s, true)}});
        // The addition's totals, one row per column, in this order.
        for (const auto &[col, leg] : {std::pair{"PT_VALOR_CV", "Valor CV"}, std::pair{"PT_VALOR_LE", "Valor LE"},
                                       std::pair{"PT_VALOR_FRETE", "Frete"}, std::pair{"PT_VALOR_SEGURO", "Seguro"},
                                       std::pair{"PT_VALOR_ACRESCIMO", "Acréscimo"},
                                       std::pair{"PT_VALOR_COM_COBERTURA_CV", "CV C/Cob"},
                                       std::pair{"PT_VALOR_SEM_COBERTURA_CV", "CV S/Cob"},
                                       std::pair{"COMISSAO_VALOR", "Comissão"}})
            f.linha({{QString::fromUtf8(leg), campo(totais, v, p, QString::fromLatin1(col))}});
        f.fim();
    }
    corpo->addWidget(totais, 1);
    layout->addLayout(corpo, 1);
    return pagina;
}

// Builds the manufacturer or drawback group of the current addition: a grid bound to the matching
// controller view, free entries laid out from the controller's column list, a save button, and a
// context menu.
QGroupBox *TfrmRegistroExportacao::grupoSubGrade(QWidget *pai, SubGrade &s)
{
    Prompts &pr = m_shell.prompts();
    ControladorRe *c = m_controlador;
    const bool fab = s.fabricante;
    db::CachedView &v = fab ? c->fabricante() : c->drawback();
    QGroupBox *g = grupo(pai, fab ? "gbFabricante" : "gbDrawback", fab ? u" Fabricante "_s : u" Drawback "_s);
    auto *l = new QVBoxLayout(g);
    s.grade = new QTableView(g);
    s.grade->setObjectName(fab ? u"grdFabricante"_s : u"grdDrawback"_s);
    ligarGrade(s.grade, v, &pr);
    if (fab)
        mostrarColunas(s.grade, {{u"CNPJ"_s, u"CNPJ"_s}, {u"UF"_s, u"UF"_s}, {u"PESO"_s, u"Peso"_s},
                                 {u"QTDE"_s, u"Qtde"_s}, {u"VALOR"_s, u"Valor"_s}, {u"OBS"_s, u"Obs."_s}});
    else
        mostrarColunas(s.grade, {{u"CNPJ"_s, u"CNPJ"_s}, {u"NCM"_s, u"NCM"_s},
                                 {u"VALOR_RE_COM_COBERTURA"_s, u"Valor C/Cob"_s},
                                 {u"VALOR_RE_SEM_COBERTURA"_s, u"Valor S/Cob"_s}, {u"QUANTIDADE"_s, u"Qtde"_s},
                                 {u"ATO_CONCESSORIO"_s, u"Ato"_s}, {u"ITEM_ATO_CONCESSORIO"_s, u"Item"_s}});
    s.grade->setMinimumHeight(90);
    l->addWidget(s.grade, 1);

    auto *entradas = new QGridLayout;
    const QStringList &colunas = fab ? ControladorRe::colunasFabricante() : ControladorRe::colunasDrawback();
    // A column absent from this table is captioned by its own name.
    static const QHash<QString, QString> legendas{
        {u"PESO"_s, u"Peso"_s},
        {u"QTDE"_s, u"Qtde"_s},
        {u"VALOR"_s, u"Valor"_s},
        {u"OBS"_s, u"Obs."_s},
        {u"VALOR_RE_COM_COBERTURA"_s, u"Valor C/Cob"_s},
        {u"VALOR_RE_SEM_COBERTURA"_s, u"Valor S/Cob"_s},
        {u"QUANTIDADE"_s, u"Quantidade"_s},
        {u"ATO_CONCESSORIO"_s, u"Ato concessório"_s},
        {u"ITEM_ATO_CONCESSORIO"_s, u"Item do ato"_s}};
    int i = 0;
    for (const QString &col : colunas) {
        Entrada e{col, new QLineEdit(g)};
        e.edit->setObjectName((fab ? u"edtFabricante"_s : u"edtDrawback"_s) + camelo(col));
        const QString legenda = legendas.value(col, col);
        legendarCampo(e.edit, legenda);
        // Four entries per row, each under its caption: entry i has its caption in row (i/4)*2 and
        // sits itself in the row below, column i%4. For example, i = 5 puts the caption in row 2
        // and the entry in row 3, column 1.
        entradas->addWidget(rotulo(g, legenda), (i / 4) * 2, i % 4);
        entradas->addWidget(e.edit, (i / 4) * 2 + 1, i % 4);
        s.entradas << e;
        ++i;
    }
    l->addLayout(entradas);
    QPushButton *salvar = botao(g, fab ? "btnSalvarFabricante" : "btnSalvarDrawback", u"Salvar"_s);
    l->addWidget(salvar, 0, Qt::AlignRight);
    // The lambda keeps a reference to `s`. That stays valid because the SubGrade lives on the heap
    // in m_subGrades until the destructor.
    conectar(salvar, pr, [this, &s] { salvarSubGrade(s); });

    s.grade->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(s.grade);
    QAction *alterar = menu->addAction(u"&Alterar"_s);
    alterar->setObjectName(fab ? u"mnAlterarFabricante"_s : u"mnAlterarDrawback"_s);
    // Alterar and Duplicar load the entries from the map the controller returns; if it returns
    // nothing, the entries stay as they are.
    conectar(alterar, pr, [this, &s, c, fab] {
        if (auto e = fab ? c->alterarFabricante() : c->alterarDrawback())
            carregarSubGrade(s, *e);
    });
    QAction *excluir = menu->addAction(u"&Excluir"_s);
    excluir->setObjectName(fab ? u"mnExcluirFabricante"_s : u"mnExcluirDrawback"_s);
    // Deletion is the controller's alone; the entries are left as they are.
    conectar(excluir, pr, [c, fab] { fab ? c->excluirFabricante() : c->excluirDrawback(); });
    if (fab) {
        QAction *duplicar = menu->addAction(u"&Duplicar"_s);
        duplicar->setObjectName(u"mnDuplicarFabricante"_s);
        conectar(duplicar, pr, [this, &s, c] {
            if (auto e = c->duplicarFabricante())
                carregarSubGrade(s, *e);
        });
    }
    connect(s.grade, &QWidget::customContextMenuRequested, menu,
            [grade = s.grade, menu](const QPoint &pos) { menu->popup(grade->viewport()->mapToGlobal(pos)); });
    return g;
}

void TfrmRegistroExportacao::salvarSubGrade(SubGrade &s)
{
    // Builds a map of column to text from the entries. A save that succeeds clears them; a refused
    // one keeps them and puts focus on the first entry.
    ControladorRe::Entradas e;
    for (const Entrada &x : s.entradas)
        e.insert(x.coluna, x.edit->text());
    const bool ok = s.fabricante ? m_controlador->salvarFabricante(e) : m_controlador->salvarDrawback(e);
    if (ok)
        limparSubGrade(s);
    else if (!s.entradas.isEmpty())
        s.entradas.first().edit->setFocus(Qt::OtherFocusReason);
}

void TfrmRegistroExportacao::carregarSubGrade(SubGrade &s, const ControladorRe::Entradas &e)
{
    for (const Entrada &x : s.entradas)
        x.edit->setText(e.value(x.coluna));
}

void TfrmRegistroExportacao::limparSubGrade(SubGrade &s)
{
    for (const Entrada &x : s.entradas)
        x.edit->clear();
}

QWidget *TfrmRegistroExportacao::montarAdicaoItens()
{
    Prompts &pr = m_shell.prompts();
    ControladorRe *c = m_controlador;
    db::CachedView &v = c->adicao();
    const QString p = u"Adicao"_s;
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *cima = new QHBoxLayout;
    QGroupBox *ncm = grupo(pagina, "gbAdicaoNcm", u" NCM "_s);
    {
        Formulario f(ncm);
        f.linha({{u"NCM"_s, campo(ncm, v, p, u"NCM"_s)},
                 {u"Destaque"_s, campo(ncm, v, p, u"NCM_DESTAQUE"_s)},
                 {u"Unid."_s, campo(ncm, v, p, u"NCM_UNIDADE_MEDIDA"_s)}});
        f.linha({{u"Descrição"_s, campo(ncm, v, p, u"NCM_DESCRICAO"_s), 5}});
        f.linha({{u"NALADI"_s, campo(ncm, v, p, u"NALADI"_s)}, {u"Descrição"_s, campo(ncm, v, p, u"NALADI_DESCRICAO"_s), 3}});
        f.linha({{u"Fabr. CNPJ"_s, campo(ncm, v, p, u"FABRICANTE_CNPJ"_s)},
                 {u"Drawback Ato"_s, campo(ncm, v, p, u"DRAWBACK_ATO"_s)},
                 {u"Separa"_s, campo(ncm, v, p, u"SEPARA_ADICAO"_s)}});
    }
    cima->addWidget(ncm, 3);
    QGroupBox *quantidades = grupo(pagina, "gbAdicaoQuantidades", u" QUANTIDADES "_s);
    {
        Formulario f(quantidades);
        f.linha({{u"Unid. comerc."_s, campo(quantidades, v, p, u"ME_COMERCIALIZACAO"_s)},
                 {u"Qtde UMC"_s, campo(quantidades, v, p, u"ME_COM_QUANTIDADE"_s)}});
        f.linha({{u"Qtde UME"_s, campo(quantidades, v, p, u"ME_QUANTIDADE"_s)},
                 {u"Peso líquido"_s, campo(quantidades, v, p, u"PL_QUANTIDADE"_s)}});
        QPushButton *soma = botao(quantidades, "btnSoma", u"Soma"_s);
        // abrirCalculo is declared as opening modally, so the refresh runs once the check window
        // closes, with any corrections made there.
        conectar(soma, pr, [this] { abrirSoma(); });
        // The same command as on the addition's cover page, so the user
        // need not go back there after changing an item.
        QPushButton *gerar = botao(quantidades, "btnGerarAdicaoItens", u"Gerar adição"_s);
        conectar(gerar, pr, [this] { gerarAdicoes(); });
        f.linha({{QString(), soma}, {QString(), gerar}});
    }
    cima->addWidget(quantidades, 2);
    layout->addLayout(cima);

    auto *meio = new QHBoxLayout;
    // Heap-allocated so the references held by the save and menu lambdas stay valid; m_subGrades
    // owns them until the destructor.
    auto *fabricante = new SubGrade{true, nullptr, {}};
    auto *drawback = new SubGrade{false, nullptr, {}};
    m_subGrades << fabricante << drawback;
    meio->addWidget(grupoSubGrade(pagina, *fabricante), 1);
    meio->addWidget(grupoSubGrade(pagina, *drawback), 1);
    layout->addLayout(meio, 1);

    auto *baixo = new QHBoxLayout;
    // CCPTC lines are shown, not edited here.
    QGroupBox *ccptc = grupo(pagina, "gbCcptc", u" CCPTC "_s);
    {
        auto *l = new QVBoxLayout(ccptc);
        auto *grade = new QTableView(ccptc);
        grade->setObjectName(u"grdCcptc"_s);
        // Bound to the data module's CCPTC view rather than to a controller view. The frame is
        // disabled, so the lines can be seen but not edited.
        ligarGrade(grade, *visoesRe(m_dm).cdsProcesso_CCPTC, &pr);
        mostrarColunas(grade, {{u"NUM_CCPTC"_s, u"Número"_s}, {u"AMP_CCPTC"_s, u"Merc. Amparada"_s},
                               {u"ES_AMP_CCPTC"_s, u"Ins. Estrangeiros"_s}, {u"NCM"_s, u"NCM"_s},
                               {u"QTDE_MED_EST"_s, u"Qtde"_s}});
        grade->setMaximumHeight(110);
        l->addWidget(grade);
        ccptc->setEnabled(false);
    }
    baixo->addWidget(ccptc, 1);
    QGroupBox *obs = grupo(pagina, "gbObservacoes", u" Observações "_s);
    {
        auto *l = new QVBoxLayout(obs);
        auto *texto = new QPlainTextEdit(obs);
        texto->setObjectName(u"dbAdicaoObsExp"_s);
        texto->setMaximumHeight(90);
        // The observation text is bound to the addition's OBS_EXP column; Replicar and Texto...
        // act on it through the controller.
        ligarCampo(texto, v, u"OBS_EXP"_s, pr);
        l->addWidget(texto);
        auto *bl = new QHBoxLayout;
        QPushButton *replicar = botao(obs, "btnReplicarObs", u"Replicar"_s);
        replicar->setToolTip(u"Copia a observação para todas as adições"_s);
        QPushButton *buscarTexto = botao(obs, "btnTextoObs", u"Texto..."_s);
        conectar(replicar, pr, [c] { c->replicarObservacao(); });
        conectar(buscarTexto, pr, [c] { c->buscarTextoObservacao(); });
        bl->addStretch(1);
        bl->addWidget(buscarTexto);
        bl->addWidget(replicar);
        l->addLayout(bl);
    }
    baixo->addWidget(obs, 1);
    layout->addLayout(baixo);
    return pagina;
}

// ----------------------------------------------------------------- "XML"

QWidget *TfrmRegistroExportacao::montarXml()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    auto *cima = new QHBoxLayout;
    QGroupBox *gerar = grupo(pagina, "gbGerarXml", u" GERAR XML "_s);
    QPushButton *gerarXml = botao(gerar, "btnGerarXml", u"&Gerar XML-RE"_s);
    (new QVBoxLayout(gerar))->addWidget(gerarXml);
    QGroupBox *ler = grupo(pagina, "gbLerXml", u" LER XML "_s);
    QPushButton *lerXml = botao(ler, "btnLerXml", u"&Ler XML"_s);
    (new QVBoxLayout(ler))->addWidget(lerXml);
    conectar(gerarXml, m_shell.prompts(), [this] {
        // The generation callbacks open the check window, open a folder and open an address.
        const AcoesLoteRe acoes{[this] { abrirCalculo(m_shell, m_dm); }, [](const QString &pasta) { AbrirPasta(pasta); },
                                [](const QString &endereco) { abrirEndereco(endereco); }};
        const GeracaoLoteRe r = gerarXmlRe(m_dm, m_shell.prompts(), acoes);
        // An empty document leaves the viewer's text as it was; otherwise the document replaces
        // it. The screen refreshes in both cases.
        if (!r.documento.isEmpty())
            m_xml->setPlainText(QString::fromUtf8(r.documento));
        atualizarTela();
    });
    conectar(lerXml, m_shell.prompts(), [this] {
        const LeituraXmlRe r = lerXmlRe(m_dm, m_shell.prompts());
        // Read lines are appended, so successive readings accumulate in the viewer.
        for (const QString &linha : r.visualizador)
            m_xml->appendPlainText(linha);
        atualizarTela();
    });
    QGroupBox *browser = grupo(pagina, "gbBrowser", u" Browser Automático "_s);
    // The button is enabled once, when the page is built, from whether the controller reports a
    // sibling program path.
    QPushButton *abrir = botao(browser, "btnBrowserAutomatico", u"&Abrir browser automático"_s);
    (new QVBoxLayout(browser))->addWidget(abrir);
    // Without the sibling program the automation window would open, which
    // is not part of the program yet.
    abrir->setEnabled(!m_controlador->programaExtrato().isEmpty());
    conectar(abrir, m_shell.prompts(), [this] { m_controlador->abrirBrowserAutomatico(); });
    m_browser = abrir;
    cima->addWidget(gerar);
    cima->addWidget(ler);
    cima->addWidget(browser);
    cima->addStretch(1);
    layout->addLayout(cima);
    QGroupBox *ver = grupo(pagina, "gbVisualizarXml", u" VISUALIZAR XML "_s);
    m_xml = new QPlainTextEdit(ver);
    m_xml->setObjectName(u"memXml"_s);
    m_xml->setReadOnly(true);
    (new QVBoxLayout(ver))->addWidget(m_xml);
    layout->addWidget(ver, 1);
    return pagina;
}

// ------------------------------------------------------------ additions

void TfrmRegistroExportacao::gerarAdicoes()
{
    // A failed or declined generation leaves the views and the screen alone.
    if (!gerarAdicao(m_dm, m_shell.prompts()))
        return;
    // After generation, the first addition becomes current, so the addition pages start from the
    // top.
    m_controlador->adicao().first();
    atualizarTela();
}

void TfrmRegistroExportacao::abrirSoma()
{
    abrirCalculo(m_shell, m_dm);
    atualizarTela();
}

// The additions and items were rewritten behind the window's back: the
// counter, the sub-grids and the enquadramento follow the current rows.
void TfrmRegistroExportacao::atualizarTela()
{
    // Reruns the refreshes that depend on the current rows; the rateio and exporter type are not
    // part of this set.
    atualizarStatus();
    atualizarEnquadramento(AlvoRe::Capa);
    atualizarEnquadramento(AlvoRe::Adicao);
    atualizarBuscas();
}

// ----------------------------------------------------------------- state

void TfrmRegistroExportacao::atualizarStatus()
{
    // Shows the current addition code followed by the controller's additions text. The code is
    // left empty until a process is loaded and while the addition view is closed or empty.
    m_status->setText(m_controlador->textoStatus());
    if (m_adicaoAtual) {
        const db::CachedView &a = m_controlador->adicao();
        const QString atual = m_controlador->carregado() && a.isOpen() && !a.isEmpty()
                                  ? a.text(u"COD_ADICAO"_s)
                                  : QString();
        m_adicaoAtual->setText(atual + m_controlador->textoAdicoes());
    }
}

// Each registered search button is enabled by the controller for its rule. A name with no rule
// keeps its current state.
void TfrmRegistroExportacao::atualizarBuscas()
{
    for (const auto &[nome, b] : m_buscas)
        if (const RegraBuscaRe *r = regraBuscaRe(nome))
            b->setEnabled(m_controlador->podeBuscar(*r));
}

void TfrmRegistroExportacao::atualizarEnquadramento(AlvoRe alvo)
{
    // Each enquadramento rule column that has a widget for this target is enabled only if the
    // controller lists it. Columns whose page is not built yet are skipped.
    const QSet<QString> habilitadas = m_controlador->enquadramentoHabilitado(alvo);
    for (const RegraEnquadramento &r : regrasEnquadramento())
        if (QWidget *w = m_campos.value(chave(alvo, r.coluna)))
            w->setEnabled(habilitadas.contains(r.coluna));
}

void TfrmRegistroExportacao::atualizarRateio()
{
    const db::CachedView &c = m_controlador->capa();
    // A total can be enabled only with a process loaded, the cover view open, and a row present or
    // being inserted. It is then enabled exactly when its option column reads Sim.
    const bool tem = m_controlador->carregado() && c.isOpen() && (!c.isEmpty() || c.state() == State::Inserting);
    for (const auto &[caixa, opcao] : m_rateio)
        if (QWidget *total = m_campos.value(chave(AlvoRe::Capa, ControladorRe::totalDaOpcao(opcao))))
            total->setEnabled(tem && c.text(opcao) == u"Sim"_s);
}

void TfrmRegistroExportacao::atualizarTipoExportador()
{
    // For the cover and the addition alike, a natural-person exporter shows the CPF entry and
    // hides CNPJ; otherwise the reverse.
    const bool cpf = m_controlador->exportadorPessoaFisica();
    for (AlvoRe a : {AlvoRe::Capa, AlvoRe::Adicao}) {
        if (QWidget *w = m_campos.value(chave(a, u"EXP_CPF"_s)))
            w->setVisible(cpf);
        if (QWidget *w = m_campos.value(chave(a, u"EXP_CNPJ"_s)))
            w->setVisible(!cpf);
    }
}

bool TfrmRegistroExportacao::carregarProcesso(const QString &digitado)
{
    // The typed text is first expanded by the controller, and the expanded reference is shown
    // before loading, so the field holds what was actually looked up.
    const QString referencia = m_controlador->expandirReferencia(digitado);
    m_referencia->setText(referencia);
    return m_controlador->carregar(referencia);
}

bool TfrmRegistroExportacao::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter in the reference loads the process and is consumed, so the dialog does not act on it.
    // Selecting all on focus-in is deferred to the event loop so that it runs after the line edit
    // has handled the focus event itself.
    if (objeto == m_referencia) {
        if (evento->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(evento);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                executarAcao(m_shell.prompts(), [&] { carregarProcesso(m_referencia->text()); });
                return true;
            }
        } else if (evento->type() == QEvent::FocusIn) {
            // Coming back to the reference selects it for a new one; the
            // process stays until another is confirmed (Enter or the
            // search), since focus moves about by itself when pages change.
            QTimer::singleShot(0, m_referencia, &QLineEdit::selectAll);
        }
    } else if (evento->type() == QEvent::FocusIn && objeto->property("vestraConversao").toBool()) {
        // This case does not consume the event, so the entry still receives its focus normally.
        executarAcao(m_shell.prompts(), [&] { m_controlador->quantidadeEstatisticaEntrou(); });
    } else if (evento->type() == QEvent::MouseButtonDblClick) {
        // Only widgets registered through rotuloDuploClique have an action. Their double-click is
        // consumed; any other falls through to the base filter.
        auto *w = qobject_cast<QWidget *>(objeto);
        if (const auto acao = m_duplos.value(w)) {
            executarAcao(m_shell.prompts(), acao);
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace vestra::re
