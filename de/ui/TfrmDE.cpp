/*
 * Builds the DE dialog: a process reference field and a record toolbar above six tab pages, all
 * backed by views of a ControladorDe that the window creates and deletes itself. Single DE columns
 * bind straight to the DE view through ligarCampo and ligarLista. Radio groups either write their
 * code into the row or pass the choice to the controller. The entry fields for notes, volumes,
 * REs, documents and processes are not bound. Their text is gathered into plain structs when
 * Salvar is pressed, and the fields are cleared only when the controller accepts. Controller
 * signals and row changes all end in atualizarTela, which sets every group's enabled state from
 * the controller's EstadoOperacao and from the current row's NF_TIPO and CARGA_TIPO. Enter in the
 * reference field calls carregarProcesso, which expands the text and loads the process.
 */
#include "de/ui/TfrmDE.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/Grade.h"
#include "app/ui/TfrmPesquisa.h"
#include "de/core/GeracaoLoteDe.h"
#include "de/core/VisoesDe.h"
#include "platform/db/CachedView.h"
#include "platform/prompts/Prompts.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace vestra::de {

using State = db::CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// "NOME_EXPORTADOR" -> "NomeExportador": object names of bound fields.
QString camelo(const QString &coluna)
{
    // Worked example: "NOME_EXPORTADOR" splits into "NOME" and "EXPORTADOR", giving "Nome" +
    // "Exportador". SkipEmptyParts drops leading, trailing or doubled underscores. An empty column
    // gives an empty string.
    QString r;
    for (const QString &parte : coluna.split(u'_', Qt::SkipEmptyParts))
        r += parte.left(1).toUpper() + parte.mid(1).toLower();
    return r;
}

QPushButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Auto-default is off so that Enter inside the dialog does not press the first push button.
    // Enter in the reference field is handled by eventFilter instead.
    b->setAutoDefault(false);
    return b;
}

QToolButton *busca(QWidget *pai, const char *nome)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(u"..."_s);
    b->setToolTip(u"Pesquisar"_s);
    return b;
}

QGroupBox *grupo(QWidget *pai, const char *nome, const QString &titulo)
{
    auto *g = new QGroupBox(titulo, pai);
    g->setObjectName(QString::fromLatin1(nome));
    return g;
}

QLineEdit *entrada(QWidget *pai, const char *nome, int tamanho = 0)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    // A size of 0 or less keeps QLineEdit's default maximum length.
    if (tamanho > 0)
        e->setMaxLength(tamanho);
    return e;
}

void somenteLeitura(QLineEdit *e)
{
    e->setReadOnly(true);
    // ClickFocus takes the field out of the Tab chain, but it can still be clicked to select and
    // copy. The base colour copies the window colour so it reads as inactive.
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
}

void maiusculas(QLineEdit *e)
{
    // textEdited fires only for user edits, not for setText, so the setText below does not
    // re-enter this handler. The cursor is restored because setText moves it to the end. Example:
    // typing "exp" with the cursor at 3 becomes "EXP" with the cursor still at 3.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        if (t != t.toUpper()) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        }
    });
}

QWidget *linha(QWidget *pai, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(pai);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets) {
        // Reparenting lets callers pass widgets created with a null parent, such as the search
        // buttons in montarCapa; the row becomes their owner.
        x->setParent(w);
        l->addWidget(x);
    }
    return w;
}

// A list of codes of a DE code table, shown as "code - description".
QComboBox *listaCodigos(QWidget *pai, const char *nome, db::CachedView &visao, const QString &coluna,
                        db::CachedView *tabela, Prompts &prompts)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    QList<QPair<QString, QVariant>> entradas;
    // Each entry is "code - description" with the raw code as item data. The code table is opened
    // if it is closed. A null table leaves the list empty but still bound to the column.
    if (tabela) {
        if (!tabela->isOpen())
            tabela->open();
        const int cod = tabela->fieldIndex(u"CODIGO"_s), desc = tabela->fieldIndex(u"DESCRICAO"_s);
        for (int i = 0; i < tabela->recordCount(); ++i)
            entradas.append({tabela->value(i, cod).toString() + u" - "_s + tabela->value(i, desc).toString(),
                             tabela->value(i, cod)});
    }
    ligarLista(c, visao, coluna, prompts, entradas);
    return c;
}

} // namespace

TfrmDE::TfrmDE(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(u"frmDE"_s);
    // The default searcher opens the search dialog. The controller's callback goes through
    // m_pesquisador on every call, so definirPesquisador can replace it later, as the tests do to
    // stay headless.
    m_pesquisador = [&shell](const PedidoPesquisa &p) { return Pesquisar(shell, p); };
    // The controller is parented to the window but deleted explicitly in the destructor, after its
    // signals are disconnected.
    m_controlador = new ControladorDe(dm, shell.prompts(), [this](const PedidoPesquisa &p) { return m_pesquisador(p); },
                                      this);
    ControladorDe *c = m_controlador;
    Prompts &pr = shell.prompts();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *topo = new QHBoxLayout;
    auto *rotuloProcesso = new QLabel(u"Processo:"_s, this);
    m_referencia = entrada(this, "edtProcesso");
    m_referencia->setMinimumWidth(200);
    // The event filter turns Enter into a process load and selects all text on focus in.
    m_referencia->installEventFilter(this);
    maiusculas(m_referencia);
    rotuloProcesso->setBuddy(m_referencia);
    QToolButton *pesquisarProcesso = busca(this, "btnPesquisarProcesso");
    m_status = new QLabel(this);
    m_status->setObjectName(u"lblStatus"_s);
    QFont negrito = m_status->font();
    negrito.setBold(true);
    m_status->setFont(negrito);
    topo->addWidget(rotuloProcesso);
    topo->addWidget(m_referencia);
    topo->addWidget(pesquisarProcesso);
    topo->addSpacing(12);
    topo->addWidget(m_status);
    topo->addStretch(1);

    m_barra = new BarraRegistro(c->dde(), pr, this);
    m_barra->linha()->setContentsMargins(0, 0, 0, 0);
    using E = BarraRegistro::Estilo;
    m_barra->adicionar(AcaoRegistro::Anterior, "btnAnterior", u"Anterior"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Proximo, "btnProximo", u"Próximo"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Inserir, "btnInserir", u"Inserir"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Editar, "btnEditar", u"Editar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Salvar, "btnSalvar", u"Salvar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Cancelar, "btnCancelar", u"Cancelar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Excluir, "btnDeletar", u"Deletar"_s, E::Ferramenta);
    // Insert and delete on the toolbar are routed to the controller, which numbers a new DE and
    // confirms a deletion.
    m_barra->aoAcionar(AcaoRegistro::Inserir, [c] { c->inserirDe(); });
    m_barra->aoAcionar(AcaoRegistro::Excluir, [c] { c->excluirDe(); });
    // Insert stays disabled until a process is loaded; atualizarTela calls m_barra->atualizar() to
    // re-evaluate this.
    m_barra->habilitarSe(AcaoRegistro::Inserir, [c] { return c->carregado(); });
    m_barra->protegerJanela(this);
    QToolButton *pesquisarDe = busca(this, "btnPesquisarDE");
    pesquisarDe->setToolTip(u"Pesquisar DE"_s);
    m_barra->linha()->addWidget(pesquisarDe);
    topo->addWidget(m_barra);
    layout->addLayout(topo);

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(u"pgcDE"_s);
    // The page order fixes the indexes other code relies on: 0 is "Capa", which habilitarAbas
    // treats apart, and 5 is "XML".
    m_paginas->addTab(montarCapa(), u"Capa"_s);
    m_paginas->addTab(montarDocumentos(), u"Documentos Instrutivos"_s);
    m_paginas->addTab(montarCarga(), u" Carga "_s);
    m_paginas->addTab(montarRe(), u"RE Vinculada"_s);
    m_paginas->addTab(montarInfo(), u"Informações Complementares"_s);
    m_paginas->addTab(montarXml(), u"XML"_s);
    layout->addWidget(m_paginas, 1);

    auto *baixo = new QHBoxLayout;
    baixo->addStretch(1);
    QPushButton *sair = botao(this, "btnSair", u"Sai&r"_s);
    baixo->addWidget(sair);
    layout->addLayout(baixo);

    conectar(pesquisarProcesso, pr, [c] { c->pesquisarProcesso(); });
    conectar(pesquisarDe, pr, [c] { c->pesquisarDe(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    connect(c, &ControladorDe::abasHabilitadas, this, &TfrmDE::habilitarAbas);
    connect(c, &ControladorDe::mostrarCapa, this, [this] { m_paginas->setCurrentIndex(0); });
    connect(c, &ControladorDe::focarReferencia, this, [this] { m_referencia->setFocus(Qt::OtherFocusReason); });
    connect(c, &ControladorDe::focarExportador, this, [this] {
        if (auto *w = findChild<QWidget *>(u"dbNomeExportador"_s))
            w->setFocus(Qt::OtherFocusReason);
    });
    connect(c, &ControladorDe::referenciaEscolhida, this, [this](const QString &r) { m_referencia->setText(r); });
    connect(c, &ControladorDe::statusAlterado, this, &TfrmDE::atualizarTela);
    connect(c, &ControladorDe::operacaoAlterada, this, &TfrmDE::atualizarTela);
    // Any change of the DE row, such as navigation, insert or post, refreshes the status and the
    // enabled groups.
    acompanharLinha(this, c->dde(), [this] { atualizarTela(); });
    // The window starts with pages disabled until a process is loaded; this also runs the first
    // atualizarTela.
    habilitarAbas(false);
    m_referencia->setFocus(Qt::OtherFocusReason);
    resize(1100, 700);
}

TfrmDE::~TfrmDE()
{
    // Disconnecting first keeps signals emitted while the controller is being destroyed from
    // reaching slots of this window, which is already half torn down.
    m_controlador->disconnect(this);
    delete m_controlador;
}

bool TfrmDE::carregarProcesso(const QString &digitado)
{
    // Worked example from the tests: with mask "EXP%SEQ%/%ANO%" and a 2024 clock, "12" becomes
    // "EXP0012/24". The expanded text is shown even when the load fails.
    const QString ref = m_controlador->expandirReferencia(digitado);
    m_referencia->setText(ref);
    return m_controlador->carregar(ref);
}

QLineEdit *TfrmDE::campo(QWidget *pai, db::CachedView &visao, const QString &coluna, bool soLeitura)
{
    auto *e = new QLineEdit(pai);
    // Object names follow "db" + camelo(coluna), for example "dbNomeExportador", which the
    // focarExportador handler looks up by name.
    e->setObjectName(u"db"_s + camelo(coluna));
    ligarCampo(e, visao, coluna, m_shell.prompts());
    if (soLeitura)
        somenteLeitura(e);
    return e;
}

QTableView *TfrmDE::grade(QWidget *pai, const char *nome, db::CachedView &visao,
                          const QList<QPair<QString, QString>> &colunas)
{
    auto *g = new QTableView(pai);
    g->setObjectName(QString::fromLatin1(nome));
    // Rows are never edited in place. Changes go through the entry fields and the grid's context
    // menu.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    ligarGrade(g, visao, &m_shell.prompts());
    mostrarColunas(g, colunas);
    return g;
}

void TfrmDE::menu(QTableView *g, const QList<QPair<QString, std::function<void()>>> &itens)
{
    // The menu is a child of the grid, so it is destroyed with it. Each item runs through
    // conectar, so its errors go to the prompts.
    auto *m = new QMenu(g);
    m->setObjectName(g->objectName() + u"Menu"_s);
    for (const auto &[texto, acao] : itens)
        conectar(m->addAction(texto), m_shell.prompts(), acao);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, so it is mapped from the viewport, not from the
    // view.
    connect(g, &QWidget::customContextMenuRequested, m, [m, g](const QPoint &p) { m->popup(g->viewport()->mapToGlobal(p)); });
}

QButtonGroup *TfrmDE::grupoRadio(QGroupBox *caixa, db::CachedView &visao, const QString &coluna,
                                 const QList<QPair<QString, int>> &opcoes, const char *prefixo,
                                 std::function<void(int)> escolher)
{
    auto *g = new QButtonGroup(caixa);
    auto *l = new QHBoxLayout(caixa);
    int n = 0;
    for (const auto &[texto, codigo] : opcoes) {
        auto *r = new QRadioButton(texto, caixa);
        // Object names count positions, while button ids are the stored codes. For example, in
        // rgOperacao, rbOperacao2 is "Posteriori" with code 2, but rbOperacao1 is "Fracionado"
        // with code 4.
        r->setObjectName(QString::fromLatin1(prefixo) + QString::number(n++));
        g->addButton(r, codigo);
        l->addWidget(r);
    }
    l->addStretch(1);
    Prompts &pr = m_shell.prompts();
    // With a callback, the choice goes only to the controller and nothing is written here. Without
    // one, the row is put into edit and the code written. The state check skips the write when the
    // view stays in Browsing.
    connect(g, &QButtonGroup::idClicked, caixa, [&visao, coluna, escolher, &pr](int id) {
        executarAcao(pr, [&] {
            if (escolher) {
                escolher(id);
                return;
            }
            garantirEdicao(visao);
            if (visao.state() != State::Browsing)
                visao.setValue(coluna, id);
        });
    });
    acompanharLinha(g, visao, [g, &visao, coluna] {
        // Exclusivity is switched off so that every button can end up unchecked, which happens
        // when there is no row or the column is null. An exclusive group refuses to uncheck its
        // checked button. Otherwise only the button whose id equals the column value is checked.
        g->setExclusive(false);
        for (QAbstractButton *b : g->buttons())
            b->setChecked(temLinha(visao) && !visao.isNull(coluna) && visao.value(coluna).toInt() == g->id(b));
        g->setExclusive(true);
    });
    return g;
}

// ------------------------------------------------------------------ Capa

QWidget *TfrmDE::montarCapa()
{
    ControladorDe *c = m_controlador;
    Prompts &pr = m_shell.prompts();
    db::CachedView &d = c->dde();
    auto *p = new QWidget;
    p->setObjectName(u"tsCapa"_s);
    auto *g = new QGridLayout(p);

    QGroupBox *exportador = grupo(p, "grpExportador", u" EXPORTADOR "_s);
    auto *fe = new QHBoxLayout(exportador);
    // The exporter's CNPJ and name are read-only here and are filled through btnExportador and the
    // controller's buscarExportador.
    QLineEdit *cnpj = campo(exportador, d, u"CPFCNPJ"_s, true);
    cnpj->setMaximumWidth(160);
    QLineEdit *nome = campo(exportador, d, u"NOME_EXPORTADOR"_s, true);
    nome->setMaxLength(55);
    QToolButton *bExp = busca(exportador, "btnExportador");
    fe->addWidget(cnpj);
    fe->addWidget(nome, 1);
    fe->addWidget(bExp);
    conectar(bExp, pr, [c] { c->buscarExportador(); });

    QGroupBox *lote = grupo(p, "grpLote", u" LOTE / Nº DDE"_s);
    auto *fl = new QFormLayout(lote);
    fl->addRow(u"Número DDE"_s, campo(lote, d, u"NUMERO_DDE"_s));
    fl->addRow(u"Data registro"_s, criarCampoData(lote, u"dbDataDdeRegistro"_s, d, u"DATA_DDE_REGISTRO"_s, pr));
    fl->addRow(u"Lote Interno"_s, campo(lote, d, u"NUM_LOTE_INTERNO"_s));
    fl->addRow(u"Lote"_s, campo(lote, d, u"NUM_LOTE"_s));

    QGroupBox *referencia = grupo(p, "grpReferencia", u" REFERENCIA "_s);
    (new QHBoxLayout(referencia))->addWidget(campo(referencia, d, u"REFERENCIA"_s, true));

    QGroupBox *operacao = grupo(p, "rgOperacao", u" OPERAÇÃO "_s);
    auto *go = grupoRadio(operacao, d, u"TP_OPERACAO"_s,
                          {{u"Normal"_s, 1}, {u"Fracionado"_s, 4}, {u"Posteriori"_s, 2}, {u"Emb. Anteciapdo"_s, 3}},
                          "rbOperacao", [c](int id) { c->operacaoEscolhida(id); });
    m_radios << qMakePair(go, u"TP_OPERACAO"_s);
    // Both lists write the same TP_OPERACAO_DETALHE column as the detailing radios. Which of them
    // can be used is decided by EstadoOperacao in atualizarTela.
    QComboBox *posteriori =
        listaCodigos(p, "cbPosteriori", d, u"TP_OPERACAO_DETALHE"_s, m_dm.visao(u"cdsOperacaoPosteriori"_s), pr);
    QComboBox *antecipado =
        listaCodigos(p, "cbAntecipado", d, u"TP_OPERACAO_DETALHE"_s, m_dm.visao(u"cdsOperacaoEmbAntecipado"_s), pr);
    // The search buttons are created without a parent and take the row widget as parent inside
    // linha.
    m_posteriori = linha(p, {new QLabel(u"Posteriori"_s), posteriori, busca(nullptr, "btnPosteriori")});
    m_antecipado = linha(p, {new QLabel(u"Emb. Antecipado"_s), antecipado, busca(nullptr, "btnAntecipado")});

    m_detalhamento = grupo(p, "rgDetalhamento", u" DETALHAMENTO "_s);
    auto *gd = grupoRadio(m_detalhamento, d, u"TP_OPERACAO_DETALHE"_s,
                          {{u"Recinto Alfandegado"_s, 1},
                           {u"REDEX"_s, 2},
                           {u"Estabelecimento do Exportador"_s, 3},
                           {u"Situação Especiais"_s, 9}},
                          "rbDetalhamento", [c](int id) { c->detalheEscolhido(id); });
    m_radios << qMakePair(gd, u"TP_OPERACAO_DETALHE"_s);
    QComboBox *sit = listaCodigos(p, "cbSitEspeciais", d, u"TP_OPERACAO_SUB_DETALHE"_s,
                                  m_dm.visao(u"cdsOperacaoSitEspeciais"_s), pr);
    m_sitEspeciais = linha(p, {sit, busca(nullptr, "btnSitEspeciais")});

    m_unidades = grupo(p, "grpUnidades", QString());
    auto *fu = new QFormLayout(m_unidades);
    // Three unit rows share one build loop. VIA_TRANSP differs in where its description comes from
    // and in which controller search its button calls.
    const struct {
        const char *rotulo, *coluna, *botao;
    } unidades[] = {{"UL de Despacho", "UL_DESPACHO", "btnUlDespacho"},
                    {"UL de Embarque", "UL_EMBARQUE", "btnUlEmbarque"},
                    {"Via de Transporte", "VIA_TRANSP", "btnVia"}};
    for (const auto &u : unidades) {
        const QString coluna = QString::fromLatin1(u.coluna);
        QLineEdit *codigo = campo(m_unidades, d, coluna);
        codigo->setMaximumWidth(90);
        QToolButton *b = busca(m_unidades, u.botao);
        auto *desc = new QLineEdit(m_unidades);
        desc->setObjectName(u"edt"_s + camelo(coluna) + u"Desc"_s);
        somenteLeitura(desc);
        db::CachedView *tabela = coluna == u"VIA_TRANSP" ? m_dm.cdsViaTransporte : m_dm.cdsRF;
        // VIA_TRANSP shows the row's own VIA_TRANSP_DESC column. The other codes are looked up
        // linearly in cdsRF, comparing trimmed codes and stopping at the first match. The text is
        // empty when there is no row, the table is closed or null, or the code is blank.
        acompanharLinha(desc, d, [desc, &d, coluna, tabela] {
            QString t;
            if (coluna == u"VIA_TRANSP")
                t = d.text(u"VIA_TRANSP_DESC"_s);
            else if (temLinha(d) && tabela && tabela->isOpen() && !d.text(coluna).trimmed().isEmpty()) {
                const int cod = tabela->fieldIndex(u"CODIGO"_s), ds = tabela->fieldIndex(u"DESCRICAO"_s);
                for (int i = 0; i < tabela->recordCount() && t.isEmpty(); ++i)
                    if (tabela->value(i, cod).toString().trimmed() == d.text(coluna).trimmed())
                        t = tabela->value(i, ds).toString();
            }
            desc->setText(t);
        });
        fu->addRow(QString::fromLatin1(u.rotulo), linha(m_unidades, {codigo, b, desc}));
        if (coluna == u"VIA_TRANSP")
            conectar(b, pr, [c] { c->buscarVia(); });
        else
            conectar(b, pr, [c, coluna] { c->buscarUnidade(coluna); });
    }
    auto *transito = new QCheckBox(u"Será realizado trânsito?"_s, m_unidades);
    transito->setObjectName(u"chkTransito"_s);
    ligarCampo(transito, d, u"REALIZADO_TRANSITO"_s, pr);
    fu->addRow(QString(), transito);

    m_estabelecimento = grupo(p, "grpEstabelecimento", u" Estabelecimento do Exportador "_s);
    auto *fs = new QFormLayout(m_estabelecimento);
    fs->addRow(u"Período"_s, campo(m_estabelecimento, d, u"EIE_PERIODO_PROPOSTO"_s));
    fs->addRow(u"Endereço"_s, campo(m_estabelecimento, d, u"EIE_ENDERECO"_s));
    fs->addRow(u"Justificativa"_s, campo(m_estabelecimento, d, u"EIE_JUSTIFICATIVA"_s));
    fs->addRow(u"Observação"_s, campo(m_estabelecimento, d, u"EIE_OBSERVACAO"_s));

    // The exporter spans both columns at the top. Row 6 takes the spare height so the groups stay
    // packed at the top.
    g->addWidget(exportador, 0, 0, 1, 2);
    g->addWidget(lote, 1, 0);
    g->addWidget(referencia, 2, 0);
    g->addWidget(operacao, 1, 1);
    auto *codigos = new QWidget(p);
    auto *lc = new QVBoxLayout(codigos);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->addWidget(m_posteriori);
    lc->addWidget(m_antecipado);
    g->addWidget(codigos, 2, 1);
    g->addWidget(m_detalhamento, 3, 0, 1, 2);
    g->addWidget(m_sitEspeciais, 4, 1);
    g->addWidget(m_unidades, 5, 0);
    g->addWidget(m_estabelecimento, 5, 1);
    g->setRowStretch(6, 1);
    return p;
}

// ---------------------------------------------------- Documentos Instrutivos

void TfrmDE::limparNota()
{
    // The entry fields are cleared, both type radios unchecked, and the key and range inputs
    // disabled until a type is chosen again.
    for (QLineEdit *e : {m_chave, m_cnpj, m_ano, m_serie, m_numero, m_faixaInicio, m_faixaFim})
        e->clear();
    // An auto-exclusive radio button cannot be unchecked with setChecked(false), so exclusivity is
    // lifted around the reset.
    m_nfe->setAutoExclusive(false);
    m_nf->setAutoExclusive(false);
    m_nfe->setChecked(false);
    m_nf->setChecked(false);
    m_nfe->setAutoExclusive(true);
    m_nf->setAutoExclusive(true);
    m_chave->setEnabled(false);
    m_faixa->setEnabled(false);
}

QWidget *TfrmDE::montarDocumentos()
{
    ControladorDe *c = m_controlador;
    Prompts &pr = m_shell.prompts();
    db::CachedView &d = c->dde();
    auto *p = new QWidget;
    p->setObjectName(u"tsDocumentos"_s);
    auto *l = new QVBoxLayout(p);

    QGroupBox *tipo = grupo(p, "rgNfTipo", QString());
    // The codes are 0 "Dispensada" and 1 "Obrigatória". atualizarTela enables grpDispensada for 0
    // and grpNotas for 1, and neither while the column is null.
    m_radios << qMakePair(grupoRadio(tipo, d, u"NF_TIPO"_s, {{u"Dispensada"_s, 0}, {u"Obrigatória"_s, 1}}, "rbNfTipo"),
                          u"NF_TIPO"_s);
    l->addWidget(tipo);

    m_grupoDispensa = grupo(p, "grpDispensada", u" Dispensada "_s);
    QLineEdit *dispensa = campo(m_grupoDispensa, d, u"NF_DISPENSADA"_s);
    maiusculas(dispensa);
    QToolButton *bTexto = busca(m_grupoDispensa, "btnTextoDispensa");
    conectar(bTexto, pr, [c] { c->buscarTexto(ControladorDe::AlvoTexto::Dispensa); });
    auto *ld = new QHBoxLayout(m_grupoDispensa);
    ld->addWidget(dispensa, 1);
    ld->addWidget(bTexto);
    l->addWidget(m_grupoDispensa);

    m_grupoNotas = grupo(p, "grpNotas", u" Notas Fiscais "_s);
    auto *ln = new QGridLayout(m_grupoNotas);
    m_nfe = new QRadioButton(u"NF-E"_s, m_grupoNotas);
    m_nfe->setObjectName(u"rbNFe"_s);
    m_nf = new QRadioButton(u"NF"_s, m_grupoNotas);
    m_nf->setObjectName(u"rbNF"_s);
    // The limits are the field widths: key 44, CNPJ 14, year 4, series 3, number 9, and 9 for each
    // end of the range.
    m_chave = entrada(m_grupoNotas, "edtChave", 44);
    m_cnpj = entrada(m_grupoNotas, "edtCnpj", 14);
    m_ano = entrada(m_grupoNotas, "edtAno", 4);
    m_serie = entrada(m_grupoNotas, "edtSerie", 3);
    m_numero = entrada(m_grupoNotas, "edtNumero", 9);
    m_faixa = grupo(m_grupoNotas, "grpFaixa", u" Faixa "_s);
    m_faixaInicio = entrada(m_faixa, "edtFaixaInicio", 9);
    m_faixaFim = entrada(m_faixa, "edtFaixaFim", 9);
    auto *lf = new QHBoxLayout(m_faixa);
    lf->addWidget(m_faixaInicio);
    lf->addWidget(new QLabel(u"a"_s, m_faixa));
    lf->addWidget(m_faixaFim);
    QPushButton *salvarNota = botao(m_grupoNotas, "btnSalvarNota", u"Salvar"_s);
    ln->addWidget(m_nfe, 0, 0);
    ln->addWidget(m_nf, 0, 1);
    ln->addWidget(new QLabel(u"Chave de acesso"_s, m_grupoNotas), 1, 0);
    ln->addWidget(m_chave, 1, 1, 1, 3);
    ln->addWidget(new QLabel(u"CNPJ"_s, m_grupoNotas), 2, 0);
    ln->addWidget(m_cnpj, 2, 1);
    ln->addWidget(new QLabel(u"Ano de Emissão da NF"_s, m_grupoNotas), 2, 2);
    ln->addWidget(m_ano, 2, 3);
    ln->addWidget(new QLabel(u"Série"_s, m_grupoNotas), 3, 0);
    ln->addWidget(m_serie, 3, 1);
    ln->addWidget(new QLabel(u"Número"_s, m_grupoNotas), 3, 2);
    ln->addWidget(m_numero, 3, 3);
    ln->addWidget(m_faixa, 4, 0, 1, 3);
    ln->addWidget(salvarNota, 4, 3);
    QTableView *notas = grade(m_grupoNotas, "gridNotas", c->notas(),
                              {{u"CHAVE_NFE"_s, u"Chave NFE"_s},
                               {u"CNPJ"_s, u"CNPJ"_s},
                               {u"ANO_NF"_s, u"NF - Ano"_s},
                               {u"SERIE"_s, u"NF - Serie"_s},
                               {u"NUMERO"_s, u"NF - Número"_s},
                               {u"FAIXA_INICIO"_s, u"NF - Faixa / Inicio"_s},
                               {u"FAIXA_FIM"_s, u"NF - Faixa / Fim"_s}});
    ln->addWidget(notas, 5, 0, 1, 4);
    l->addWidget(m_grupoNotas, 1);
    // NF-e enables the access key and disables the range. Plain NF does the reverse. Unchecking
    // only switches off the button's own input.
    connect(m_nfe, &QRadioButton::toggled, this, [this](bool on) {
        m_chave->setEnabled(on);
        if (on)
            m_faixa->setEnabled(false);
    });
    connect(m_nf, &QRadioButton::toggled, this, [this](bool on) {
        m_faixa->setEnabled(on);
        if (on)
            m_chave->setEnabled(false);
    });
    const auto entradaNota = [this] {
        return ControladorDe::EntradaNota{m_nfe->isChecked(), m_chave->text(), m_cnpj->text(),      m_ano->text(),
                                          m_serie->text(),    m_numero->text(), m_faixaInicio->text(), m_faixaFim->text()};
    };
    conectar(salvarNota, pr, [this, c, entradaNota] {
        // A save with no note type chosen does nothing and shows no message.
        if (!m_nfe->isChecked() && !m_nf->isChecked())
            return;
        // The fields are cleared only when the controller accepts, so a rejected note stays on
        // screen for correction.
        if (c->salvarNota(entradaNota()))
            limparNota();
    });
    menu(notas, {{u"&Alterar"_s,
                  [this, c] {
                      // Checking the radio fires toggled, which enables the matching key or range
                      // input before the texts are filled.
                      if (const auto e = c->alterarNota()) {
                          (e->eletronica ? m_nfe : m_nf)->setChecked(true);
                          m_chave->setText(e->chave);
                          m_cnpj->setText(e->cnpj);
                          m_ano->setText(e->ano);
                          m_serie->setText(e->serie);
                          m_numero->setText(e->numero);
                          m_faixaInicio->setText(e->faixaInicio);
                          m_faixaFim->setText(e->faixaFim);
                      }
                  }},
                 {u"&Excluir"_s, [c] { c->excluirNota(); }},
                 {u"Excluir &todos"_s, [c] { c->excluirTodasNotas(); }},
                 {u"Importar &CSV | NFe"_s, [c] { c->importarCsvNotas(); }},
                 {u"Importar &XML | NFe"_s, [this, c] {
                      // The XML import runs only with NF-E chosen and NF_TIPO 1 on the row;
                      // otherwise it returns without a message.
                      if (!m_nfe->isChecked() || c->dde().value(u"NF_TIPO"_s).toInt() != 1)
                          return;
                      if (const auto chave = c->importarXmlNota())
                          m_chave->setText(*chave);
                  }}});

    QGroupBox *docs = grupo(p, "grpDocumento", u" Documento Instrutivo "_s);
    auto *lo = new QGridLayout(docs);
    m_tipoDoc = entrada(docs, "edtTipoDoc", 4);
    m_tipoDoc->setMaximumWidth(60);
    auto *tipos = new QComboBox(docs);
    tipos->setObjectName(u"cbTipoDoc"_s);
    db::CachedView *tabelaDocs = m_dm.cdsDocumentoInstrutivo;
    // The combo is filled once, when the page is built, and only if the document type table is
    // already open. Each item shows the description and keeps the code as data.
    if (tabelaDocs && tabelaDocs->isOpen())
        for (int i = 0; i < tabelaDocs->recordCount(); ++i)
            tipos->addItem(tabelaDocs->value(i, tabelaDocs->fieldIndex(u"DESCRICAO"_s)).toString(),
                           tabelaDocs->value(i, tabelaDocs->fieldIndex(u"CODIGO"_s)));
    // No type is preselected, so the combo matches the empty code field.
    tipos->setCurrentIndex(-1);
    QToolButton *bTipo = busca(docs, "btnTipoDoc");
    m_identificador = entrada(docs, "edtIdentificador", 20);
    QPushButton *salvarDoc = botao(docs, "btnSalvarDoc", u"Salvar"_s);
    QTableView *gradeDocs = grade(docs, "gridDocs", c->outrosDocs(),
                                  {{u"TIPO"_s, u"Tipo"_s}, {u"TIPO_DESCRICAO"_s, u"Tipo / Descrição"_s},
                                   {u"IDENTIFICADOR"_s, u"Identificador"_s}});
    lo->addWidget(new QLabel(u"Tipo"_s, docs), 0, 0);
    lo->addWidget(linha(docs, {m_tipoDoc, tipos, bTipo}), 0, 1);
    lo->addWidget(new QLabel(u"Identificador"_s, docs), 1, 0);
    lo->addWidget(m_identificador, 1, 1);
    lo->addWidget(salvarDoc, 1, 2);
    lo->addWidget(gradeDocs, 2, 0, 1, 3);
    l->addWidget(docs, 1);
    conectar(bTipo, pr, [this, c] {
        if (const auto cod = c->buscarTipoDocumento()) {
            m_tipoDoc->setText(*cod);
            m_identificador->setFocus(Qt::OtherFocusReason);
        }
    });
    // activated fires only on a user choice. The choice is ignored unless the controller reports
    // an edit in progress.
    connect(tipos, &QComboBox::activated, this, [this, c, tipos] {
        if (!c->editando())
            return;
        m_tipoDoc->setText(tipos->currentData().toString());
        m_identificador->setFocus(Qt::OtherFocusReason);
    });
    conectar(salvarDoc, pr, [this, c, tipos] {
        if (c->salvarOutroDoc(m_tipoDoc->text(), m_identificador->text())) {
            m_tipoDoc->clear();
            m_identificador->clear();
            tipos->setCurrentIndex(-1);
        }
    });
    menu(gradeDocs, {{u"&Alterar"_s,
                      [this, c] {
                          if (const auto e = c->alterarOutroDoc()) {
                              m_tipoDoc->setText(e->first);
                              m_identificador->setText(e->second);
                          }
                      }},
                     {u"&Excluir"_s, [c] { c->excluirOutroDoc(); }}});
    limparNota();
    return p;
}

// ------------------------------------------------------------------ Carga

void TfrmDE::limparVolume()
{
    // Clears the volume entry fields after a volume is saved.
    for (QLineEdit *e : {m_especie, m_especieDesc, m_quantidade, m_pesoVolume, m_marca})
        e->clear();
}

QWidget *TfrmDE::montarCarga()
{
    ControladorDe *c = m_controlador;
    Prompts &pr = m_shell.prompts();
    db::CachedView &d = c->dde();
    auto *p = new QWidget;
    p->setObjectName(u"tsCarga"_s);
    auto *l = new QVBoxLayout(p);
    QGroupBox *tipo = grupo(p, "rgCargaTipo", QString());
    m_radios << qMakePair(grupoRadio(tipo, d, u"CARGA_TIPO"_s, {{u"Granel"_s, 0}, {u"Solta"_s, 1}}, "rbCargaTipo"),
                          u"CARGA_TIPO"_s);
    l->addWidget(tipo);

    m_granel = grupo(p, "grpGranel", u" Granel "_s);
    auto *lg = new QFormLayout(m_granel);
    m_pesoGranel = entrada(m_granel, "edtPesoGranel");
    lg->addRow(u"Peso Bruto"_s, m_pesoGranel);
    // The bulk weight is not bound. It follows the row, but only while it lacks focus, so a row
    // refresh does not overwrite what the user is typing.
    acompanharLinha(m_pesoGranel, d, [this, &d] {
        if (!m_pesoGranel->hasFocus())
            m_pesoGranel->setText(temLinha(d) ? d.text(u"CARGA_GRANEL_PESO_BRUTO"_s) : QString());
    });
    connect(m_pesoGranel, &QLineEdit::editingFinished, this, [this, c, &pr] {
        executarAcao(pr, [&] {
            // When the controller rejects the typed weight, the field goes back to the stored
            // value.
            if (!c->pesoGranelDigitado(m_pesoGranel->text()))
                m_pesoGranel->setText(c->dde().text(u"CARGA_GRANEL_PESO_BRUTO"_s));
        });
    });
    l->addWidget(m_granel);

    m_volumesGrupo = grupo(p, "grpVolumes", u" Volumes "_s);
    auto *lv = new QGridLayout(m_volumesGrupo);
    // The code is capped at 2 characters. In the tests, "1" resolves to species '01', so
    // descricaoEspecie accepts the short form.
    m_especie = entrada(m_volumesGrupo, "edtEspecie", 2);
    m_especie->setMaximumWidth(50);
    QToolButton *bEspecie = busca(m_volumesGrupo, "btnEspecie");
    m_especieDesc = entrada(m_volumesGrupo, "edtEspecieDesc");
    somenteLeitura(m_especieDesc);
    m_quantidade = entrada(m_volumesGrupo, "edtQuantidade", 5);
    m_pesoVolume = entrada(m_volumesGrupo, "edtPesoVolume");
    m_marca = entrada(m_volumesGrupo, "edtMarca", 35);
    QPushButton *salvarVolume = botao(m_volumesGrupo, "btnSalvarVolume", u"Salvar"_s);
    lv->addWidget(new QLabel(u"Especie"_s, m_volumesGrupo), 0, 0);
    lv->addWidget(linha(m_volumesGrupo, {m_especie, bEspecie, m_especieDesc}), 0, 1, 1, 3);
    lv->addWidget(new QLabel(u"Quantidade"_s, m_volumesGrupo), 1, 0);
    lv->addWidget(m_quantidade, 1, 1);
    lv->addWidget(new QLabel(u"Peso Bruto"_s, m_volumesGrupo), 1, 2);
    lv->addWidget(m_pesoVolume, 1, 3);
    lv->addWidget(new QLabel(u"Marca"_s, m_volumesGrupo), 2, 0);
    lv->addWidget(m_marca, 2, 1, 1, 2);
    lv->addWidget(salvarVolume, 2, 3);
    QTableView *gradeVolumes = grade(m_volumesGrupo, "gridVolumes", c->volumes(),
                                     {{u"ESPECIE"_s, u"Especie(s)"_s},
                                      {u"QUANTIDADE"_s, u"Quantidade(s)"_s},
                                      {u"PESO_BRUTO"_s, u"Peso Bruto"_s},
                                      {u"MARCACAO"_s, u"Marcação(ões)"_s}});
    lv->addWidget(gradeVolumes, 3, 0, 1, 4);
    l->addWidget(m_volumesGrupo, 1);
    const auto especie = [this, c](const QString &cod) {
        m_especie->setText(cod);
        m_especieDesc->setText(c->descricaoEspecie(cod));
        // Focus moves on to quantity only when a description was found, so an unknown code keeps
        // the user on the species.
        if (!m_especieDesc->text().isEmpty())
            m_quantidade->setFocus(Qt::OtherFocusReason);
    };
    conectar(bEspecie, pr, [c, especie] {
        if (const auto cod = c->buscarEspecie())
            especie(*cod);
    });
    // editingFinished also fires when focus leaves the field, for example on Tab, so the
    // description follows whatever code is left in it.
    connect(m_especie, &QLineEdit::editingFinished, this,
            [this, c] { m_especieDesc->setText(c->descricaoEspecie(m_especie->text())); });
    conectar(salvarVolume, pr, [this, c] {
        // The fields are passed as typed: code, description, quantity, weight and mark. The
        // controller parses them, and the fields are cleared only when it accepts.
        if (c->salvarVolume({m_especie->text(), m_especieDesc->text(), m_quantidade->text(), m_pesoVolume->text(),
                             m_marca->text()}))
            limparVolume();
    });
    menu(gradeVolumes, {{u"&Alterar"_s,
                         [this, c] {
                             if (const auto e = c->alterarVolume()) {
                                 m_especie->setText(e->especie);
                                 m_especieDesc->setText(e->descricao);
                                 m_quantidade->setText(e->quantidade);
                                 m_pesoVolume->setText(e->peso);
                                 m_marca->setText(e->marca);
                             }
                         }},
                        {u"&Excluir"_s, [c] { c->excluirVolume(); }}});

    auto *totais = new QFormLayout;
    // The total is read-only here. The test shows one volume of "10,5" producing "10,50000" in it
    // after the save.
    totais->addRow(u"Peso Bruto Total"_s, campo(p, d, u"CARGA_PESO_BRUTO_TOTAL"_s, true));
    totais->addRow(u"Cubagem total"_s, campo(p, d, u"CARGA_CUBAGEM_TOTAL"_s));
    l->addLayout(totais);
    return p;
}

// ------------------------------------------------------------ RE Vinculada

QWidget *TfrmDE::montarRe()
{
    ControladorDe *c = m_controlador;
    Prompts &pr = m_shell.prompts();
    auto *p = new QWidget;
    p->setObjectName(u"tsRE"_s);
    auto *l = new QVBoxLayout(p);
    m_numeroRe = entrada(p, "edtNumeroRe");
    // "9" positions take required digits, "\\A" is a literal A, and ";_" makes '_' the blank shown
    // in unfilled positions.
    m_numeroRe->setInputMask(u"99/9999999-999 \\A 999;_"_s);
    m_numeroRe->setMaximumWidth(220);
    QPushButton *salvar = botao(p, "btnSalvarRe", u"Salvar"_s);
    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(u"Número RE"_s, p));
    topo->addWidget(m_numeroRe);
    topo->addWidget(salvar);
    topo->addStretch(1);
    l->addLayout(topo);
    QTableView *g = grade(p, "gridRe", c->res(),
                          {{u"NUMERO_RE"_s, u"Numero RE"_s}, {u"DATA"_s, u"Data"_s}, {u"PESO"_s, u"Peso"_s},
                           {u"VALOR"_s, u"Valor"_s}});
    l->addWidget(g, 1);
    // The mask's blanks read back as blanks.
    const auto texto = [this] { return m_numeroRe->displayText().replace(u'_', u' '); };
    conectar(salvar, pr, [this, c, texto] {
        // In the tests, one typed number yields three RE rows, so salvarRe can add several rows
        // per entry. The field is cleared only on success.
        if (c->salvarRe(texto()))
            m_numeroRe->clear();
    });
    menu(g, {{u"&Alterar"_s,
              [this, c] {
                  if (const auto n = c->alterarRe())
                      m_numeroRe->setText(*n);
              }},
             {u"&Excluir"_s, [c] { c->excluirRe(); }},
             {u"&Importar RE"_s, [c] { c->importarRe(); }}});
    return p;
}

// ------------------------------------------------ Informações Complementares

void TfrmDE::limparProcesso()
{
    // This uses the same trick as limparNota: auto-exclusive radios must lose exclusivity before
    // both can be unchecked.
    m_judicial->setAutoExclusive(false);
    m_administrativo->setAutoExclusive(false);
    m_judicial->setChecked(false);
    m_administrativo->setChecked(false);
    m_judicial->setAutoExclusive(true);
    m_administrativo->setAutoExclusive(true);
    m_numeroProc->clear();
    m_descricaoProc->clear();
}

QWidget *TfrmDE::montarInfo()
{
    ControladorDe *c = m_controlador;
    Prompts &pr = m_shell.prompts();
    auto *p = new QWidget;
    p->setObjectName(u"tsInfo"_s);
    auto *l = new QVBoxLayout(p);
    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(u"Informações Complementares"_s, p));
    QToolButton *bTexto = busca(p, "btnTextoInfo");
    QPushButton *bl = botao(p, "btnBL", u"BL"_s);
    QPushButton *rv = botao(p, "btnRV", u"RV"_s);
    topo->addWidget(bTexto);
    topo->addWidget(bl);
    topo->addWidget(rv);
    topo->addStretch(1);
    l->addLayout(topo);
    m_infoCompl = new QPlainTextEdit(p);
    m_infoCompl->setObjectName(u"dbInfoCompl"_s);
    ligarCampo(m_infoCompl, c->info(), u"INFO_COMPL"_s, pr);
    l->addWidget(m_infoCompl, 1);
    conectar(bTexto, pr, [c] { c->buscarTexto(ControladorDe::AlvoTexto::InfoCompl); });
    const auto acompanhamento = [this, c](const QString &coluna) {
        // The controller receives the whole text and the cursor position, so it can place the
        // tracking number where the user is typing. The returned value is not used here.
        const auto novo = c->inserirAcompanhamento(coluna, m_infoCompl->toPlainText(),
                                                   m_infoCompl->textCursor().position());
        Q_UNUSED(novo);
    };
    conectar(bl, pr, [acompanhamento] { acompanhamento(u"BL_NUMERO"_s); });
    conectar(rv, pr, [acompanhamento] { acompanhamento(u"RESERVA"_s); });

    QGroupBox *procs = grupo(p, "grpProcessos", u" Processos "_s);
    auto *lp = new QGridLayout(procs);
    m_judicial = new QRadioButton(u"Judicial"_s, procs);
    m_judicial->setObjectName(u"rbJudicial"_s);
    m_administrativo = new QRadioButton(u"Administrativo"_s, procs);
    m_administrativo->setObjectName(u"rbAdministrativo"_s);
    m_numeroProc = entrada(procs, "edtNumeroProcesso", 50);
    m_descricaoProc = entrada(procs, "edtDescricaoProcesso", 150);
    QPushButton *salvar = botao(procs, "btnSalvarProcesso", u"Salvar"_s);
    lp->addWidget(new QLabel(u"Tipo de Processo"_s, procs), 0, 0);
    lp->addWidget(linha(procs, {m_judicial, m_administrativo}), 0, 1);
    lp->addWidget(new QLabel(u"Número do Processo"_s, procs), 1, 0);
    lp->addWidget(m_numeroProc, 1, 1);
    lp->addWidget(new QLabel(u"Descrição do Processo"_s, procs), 2, 0);
    lp->addWidget(m_descricaoProc, 2, 1);
    lp->addWidget(salvar, 2, 2);
    QTableView *g = grade(procs, "gridProcessos", c->processos(),
                          {{u"TIPO"_s, u"Tipo"_s}, {u"NUMERO"_s, u"Número"_s}, {u"DESCRICAO"_s, u"Descrição"_s}});
    lp->addWidget(g, 3, 0, 1, 3);
    l->addWidget(procs, 1);
    conectar(salvar, pr, [this, c] {
        // 0 is judicial, 1 administrative, and -1 means no type chosen. The controller decides
        // what -1 means.
        const int tipo = m_judicial->isChecked() ? 0 : m_administrativo->isChecked() ? 1 : -1;
        if (c->salvarProcesso({tipo, m_numeroProc->text(), m_descricaoProc->text()}))
            limparProcesso();
    });
    menu(g, {{u"&Alterar"_s,
              [this, c] {
                  if (const auto e = c->alterarProcesso()) {
                      // The radios are reset first so a stored type other than 0 or 1 leaves both
                      // unchecked instead of keeping the previous choice.
                      limparProcesso();
                      if (e->tipo == 0)
                          m_judicial->setChecked(true);
                      else if (e->tipo == 1)
                          m_administrativo->setChecked(true);
                      m_numeroProc->setText(e->numero);
                      m_descricaoProc->setText(e->descricao);
                  }
              }},
             {u"&Excluir"_s, [c] { c->excluirProcesso(); }}});
    return p;
}

// -------------------------------------------------------------------- XML

QWidget *TfrmDE::montarXml()
{
    Prompts &pr = m_shell.prompts();
    auto *p = new QWidget;
    p->setObjectName(u"tsXml"_s);
    auto *l = new QVBoxLayout(p);
    auto *botoes = new QHBoxLayout;
    QPushButton *gerar = botao(p, "btnGerarXml", u"&Gerar XML-DE"_s);
    QPushButton *ler = botao(p, "btnLerXml", u"&Ler XML-DE"_s);
    QPushButton *browser = botao(p, "btnBrowser", u"&Abrir Browser"_s);
    // The export-site automation is not part of this window yet.
    browser->setEnabled(false);
    botoes->addWidget(gerar);
    botoes->addWidget(ler);
    botoes->addWidget(browser);
    botoes->addStretch(1);
    l->addLayout(botoes);
    m_xml = new QPlainTextEdit(p);
    m_xml->setObjectName(u"memoXml"_s);
    m_xml->setReadOnly(true);
    l->addWidget(m_xml, 1);
    conectar(gerar, pr, [this] {
        // The lot number may be used up even if the save dialog is cancelled. The tests show the
        // counter moving from 41 to 42 while the DE's internal lot stays null.
        gerarXmlDe(m_dm, m_shell.prompts(), {[](const QString &pasta) { AbrirPasta(pasta); },
                                             [](const QString &e) { abrirEndereco(e); }});
    });
    conectar(ler, pr, [this] {
        // Cleared first so a read that reports nothing leaves the memo empty rather than showing
        // the previous file.
        m_xml->clear();
        lerXmlDe(m_dm, m_shell.prompts(), [this](const QStringList &linhas) { m_xml->setPlainText(linhas.join(u'\n')); });
    });
    return p;
}

// ---------------------------------------------------------------- state

void TfrmDE::habilitarAbas(bool habilitadas)
{
    // "Capa" stays the page shown; its fields wait for a process too.
    m_paginas->widget(0)->setEnabled(habilitadas);
    // "Capa" is disabled through its page widget rather than its tab, so it stays selectable.
    // Every other tab is disabled outright, and the view returns to "Capa" when tabs are disabled.
    for (int i = 1; i < m_paginas->count(); ++i)
        m_paginas->setTabEnabled(i, habilitadas);
    if (!habilitadas)
        m_paginas->setCurrentIndex(0);
    atualizarTela();
}

void TfrmDE::atualizarTela()
{
    m_status->setText(m_controlador->textoStatus());
    // Re-evaluates the toolbar's enabled rules, including Insert's dependence on carregado().
    m_barra->atualizar(); // inserting waits for a process
    // The operation groups come entirely from the controller's EstadoOperacao. For example, in the
    // tests Posteriori disables detailing and units, while Normal enables them.
    const EstadoOperacao e = m_controlador->estado();
    m_posteriori->setEnabled(e.posteriori);
    m_antecipado->setEnabled(e.antecipado);
    m_detalhamento->setEnabled(e.detalhamento);
    m_unidades->setEnabled(e.unidades);
    m_sitEspeciais->setEnabled(e.sitEspeciais);
    m_estabelecimento->setEnabled(e.estabelecimento);
    db::CachedView &d = m_controlador->dde();
    // Without a loaded process or a current row, both values are null, which disables both groups
    // of each pair.
    const bool linhaDe = m_controlador->carregado() && temLinha(d);
    const QVariant nf = linhaDe ? d.value(u"NF_TIPO"_s) : QVariant();
    m_grupoDispensa->setEnabled(!nf.isNull() && nf.toInt() == 0);
    m_grupoNotas->setEnabled(!nf.isNull() && nf.toInt() == 1);
    const QVariant carga = linhaDe ? d.value(u"CARGA_TIPO"_s) : QVariant();
    // Cargo 0 enables the bulk weight and 1 enables volumes. Any other value, or null, disables
    // both.
    m_granel->setEnabled(!carga.isNull() && carga.toInt() == 0);
    m_volumesGrupo->setEnabled(!carga.isNull() && carga.toInt() == 1);
}

bool TfrmDE::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_referencia && evento->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(evento);
        // Enter and keypad Enter are consumed so the dialog does not treat them as its own. A
        // failing load reports through the prompts via executarAcao.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            executarAcao(m_shell.prompts(), [&] { carregarProcesso(m_referencia->text()); });
            return true;
        }
    } else if (objeto == m_referencia && evento->type() == QEvent::FocusIn) {
        // The select-all is deferred until the focus event has been handled, so the line edit's
        // own focus handling, such as placing the cursor on a click, does not undo it.
        QTimer::singleShot(0, m_referencia, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace vestra::de
