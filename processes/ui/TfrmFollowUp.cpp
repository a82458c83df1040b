/*
 * Builds the follow-up window over ControladorFollowUp: a reference field with a search button and
 * a bold count label, and a single "Capa" tab. The tab's fields bind to the controller's
 * follow-up, RE cover and DDE views. The window only forwards to the controller. Return in the
 * reference loads a process, the record bar's buttons call insert, edit, save, cancel and delete,
 * and the controller's signals enable the page, move focus and refresh the count. The search goes
 * through m_pesquisador, which the controller reads at call time, so a replacement set with
 * definirPesquisador takes effect. Closing asks the controller to unload and keeps the window open
 * if it refuses.
 */
#include "processes/ui/TfrmFollowUp.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"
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
#include <QTabWidget>
#include <QToolButton>

namespace vestra {

using namespace Qt::StringLiterals;

namespace {

// "NUMERO_DDE" -> "NumeroDde": object names of bound fields.
QString camelo(const QString &coluna)
{
    // Splits on underscores, skipping empty parts, then uppercases the first letter of each part
    // and lowercases the rest. For example, "DATA_DDE_REGISTRO" gives "DataDdeRegistro" and "A__b"
    // gives "AB".
    QString r;
    for (const QString &parte : coluna.split(u'_', Qt::SkipEmptyParts))
        r += parte.left(1).toUpper() + parte.mid(1).toLower();
    return r;
}

// Masks that campoMascarado passes on for the date and date-time columns of the follow-up row.
const QString kData = u"99/99/9999"_s;
const QString kDataHora = u"99/99/9999 99:99"_s;

} // namespace

TfrmFollowUp::TfrmFollowUp(Shell &shell, TDM &dm, QWidget *parent) : QDialog(parent), m_shell(shell)
{
    setObjectName(u"frmFollowUp"_s);
    // The default searcher opens the shared search dialog. The controller gets a lambda that calls
    // m_pesquisador rather than a copy of it, so a later definirPesquisador still reaches it.
    m_pesquisador = [&shell](const PedidoPesquisa &p) { return Pesquisar(shell, p); };
    m_controlador = new ControladorFollowUp(
        dm, shell.prompts(), [this](const PedidoPesquisa &p) { return m_pesquisador(p); }, this);
    ControladorFollowUp *c = m_controlador;
    Prompts &pr = shell.prompts();

    auto *layout = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    auto *rotulo = new QLabel(u"Processo:"_s, this);
    m_referencia = new QLineEdit(this);
    m_referencia->setObjectName(u"edtReferencia"_s);
    m_referencia->setMinimumWidth(200);
    // The filter catches Return and focus coming back to the reference field; eventFilter handles
    // both.
    m_referencia->installEventFilter(this);
    rotulo->setBuddy(m_referencia);
    QToolButton *pesquisar = botaoPesquisa(this, "spdProcessoPesq");
    // Clicking the search button leaves focus where it was. The reference field then does not lose
    // focus and regain it, which eventFilter treats as leaving the process.
    pesquisar->setFocusPolicy(Qt::NoFocus);
    m_quantidade = new QLabel(this);
    m_quantidade->setObjectName(u"lblQtdeFollowUp"_s);
    QFont negrito = m_quantidade->font();
    negrito.setBold(true);
    m_quantidade->setFont(negrito);
    topo->addWidget(rotulo);
    topo->addWidget(m_referencia);
    topo->addWidget(pesquisar);
    topo->addSpacing(12);
    topo->addWidget(m_quantidade);
    topo->addStretch(1);
    layout->addLayout(topo);

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(u"pgcFollowUp"_s);
    m_paginas->addTab(montarCapa(), u"Capa"_s);
    layout->addWidget(m_paginas, 1);

    conectar(pesquisar, pr, [c] { c->pesquisarProcesso(); });
    // Each enable or disable shows page 0 and sets it to h. The bar is refreshed because Inserir
    // is enabled only while the controller has a process loaded.
    connect(c, &ControladorFollowUp::paginaHabilitada, this, [this](bool h) {
        m_paginas->setCurrentIndex(0);
        m_paginas->widget(0)->setEnabled(h);
        m_barra->atualizar();
    });
    connect(c, &ControladorFollowUp::focarReferencia, this, [this] { m_referencia->setFocus(Qt::OtherFocusReason); });
    // Finds a child by object name and does nothing if there is none. The names follow campo's
    // "db" plus camelo rule: CONTROLE gives dbControle and ETA gives dbEta.
    auto focar = [this](const char *nome) {
        if (auto *w = findChild<QWidget *>(QString::fromLatin1(nome)))
            w->setFocus(Qt::OtherFocusReason);
    };
    connect(c, &ControladorFollowUp::focarControle, this, [focar] { focar("dbControle"); });
    connect(c, &ControladorFollowUp::focarEta, this, [focar] { focar("dbEta"); });
    connect(c, &ControladorFollowUp::referenciaEscolhida, this, [this](const QString &r) { m_referencia->setText(r); });
    connect(c, &ControladorFollowUp::quantidadeAlterada, this, &TfrmFollowUp::atualizarQuantidade);
    // Row changes in the follow-up view refresh the count label, as the quantidadeAlterada signal
    // does.
    acompanharLinha(this, c->followUp(), [this] { atualizarQuantidade(); });
    // The page stays disabled until the controller emits paginaHabilitada after a load.
    m_paginas->widget(0)->setEnabled(false);
    // OtherFocusReason is one of the reasons eventFilter ignores, so this first focus does not
    // trigger an unload.
    m_referencia->setFocus(Qt::OtherFocusReason);
    resize(900, 560);
}

TfrmFollowUp::~TfrmFollowUp()
{
    // The controller's connections to this window are cut before it is deleted. Nothing it emits
    // while being destroyed then reaches lambdas that use this window's widgets.
    m_controlador->disconnect(this);
    delete m_controlador;
}

bool TfrmFollowUp::carregarProcesso(const QString &digitado)
{
    // The field shows the expanded reference, not what was typed, and the load uses that same
    // expanded text.
    const QString ref = m_controlador->expandirReferencia(digitado);
    m_referencia->setText(ref);
    return m_controlador->carregar(ref);
}

QLineEdit *TfrmFollowUp::campo(QWidget *pai, db::CachedView &visao, const QString &coluna)
{
    auto *e = new QLineEdit(pai);
    // Object names derive from the column. For example, NUMERO_DDE becomes dbNumeroDde, which
    // findChild lookups such as focar rely on.
    e->setObjectName(u"db"_s + camelo(coluna));
    const db::FieldDef &f = visao.field(coluna);
    // Only Double and Integer columns get the vestraConferirNumero property; text and date columns
    // do not.
    if (f.type == db::FieldType::Double || f.type == db::FieldType::Integer)
        e->setProperty("vestraConferirNumero", true);
    ligarCampo(e, visao, coluna, m_shell.prompts());
    return e;
}

QWidget *TfrmFollowUp::campoData(QWidget *pai, db::CachedView &visao, const QString &coluna)
{
    return criarCampoData(pai, u"db"_s + camelo(coluna), visao, coluna, m_shell.prompts());
}

QLineEdit *TfrmFollowUp::campoMascarado(QWidget *pai, const QString &coluna, const QString &mascara)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(u"db"_s + camelo(coluna));
    // Masked fields always bind to the follow-up view, whatever page widget they sit on.
    ligarTextoMascarado(e, m_controlador->followUp(), coluna, m_shell.prompts(), mascara);
    return e;
}

void TfrmFollowUp::aoDigitarEm(QWidget *campo, db::CachedView &visao)
{
    ControladorFollowUp *c = m_controlador;
    Prompts &pr = m_shell.prompts();
    // The hook asks the controller to prepare a row in the given view before the first keystroke
    // is taken. Any failure goes through executarAcao with the prompts.
    antesDeDigitar(campo, [c, &visao, &pr] { executarAcao(pr, [c, &visao] { c->prepararLinha(visao); }); });
}

QWidget *TfrmFollowUp::montarCapa()
{
    ControladorFollowUp *c = m_controlador;
    Prompts &pr = m_shell.prompts();
    db::CachedView &f = c->followUp();
    db::CachedView &capa = c->capa();
    db::CachedView &dde = c->dde();
    auto *p = new QWidget;
    p->setObjectName(u"tsCapa"_s);
    auto *v = new QVBoxLayout(p);

    // The bar works on the follow-up view only. The RE cover and DDE rows are created through
    // aoDigitarEm instead.
    m_barra = new BarraRegistro(f, pr, p);
    m_barra->setObjectName(u"barraFollowUp"_s);
    using E = BarraRegistro::Estilo;
    m_barra->adicionar(AcaoRegistro::Anterior, "btnAnterior", u"Anterior"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Proximo, "btnProximo", u"Próximo"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Inserir, "btnInserir", u"Inserir"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Editar, "btnEditar", u"Editar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Salvar, "btnSalvar", u"Salvar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Cancelar, "btnCancelar", u"Cancelar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Excluir, "btnDeletar", u"Deletar"_s, E::Ferramenta);
    m_barra->aoAcionar(AcaoRegistro::Inserir, [c] { c->inserir(); });
    m_barra->aoAcionar(AcaoRegistro::Editar, [c] { c->editar(); });
    m_barra->aoAcionar(AcaoRegistro::Salvar, [c] { c->salvar(); });
    m_barra->aoAcionar(AcaoRegistro::Cancelar, [c] { c->cancelar(); });
    m_barra->aoAcionar(AcaoRegistro::Excluir, [c] { c->excluir(); });
    // Inserting is allowed only while a process is loaded.
    m_barra->habilitarSe(AcaoRegistro::Inserir, [c] { return c->carregado(); });
    auto *linhaBarra = new QHBoxLayout;
    linhaBarra->addWidget(m_barra);
    linhaBarra->addStretch(1);
    v->addLayout(linhaBarra);

    auto *g = new QGridLayout;
    v->addLayout(g);
    v->addStretch(1);
    // A box of captioned fields, one row each.
    auto grupo = [&](const char *nome, const QString &titulo, QList<QPair<QString, QWidget *>> campos) {
        QGroupBox *b = caixa(p, nome, titulo);
        auto *l = new QGridLayout(b);
        int i = 0;
        for (auto &[rotulo, w] : campos) {
            w->setParent(b);
            if (!rotulo.isEmpty()) {
                auto *r = new QLabel(rotulo, b);
                r->setBuddy(w);
                l->addWidget(r, i, 0);
            }
            l->addWidget(w, i++, 1);
        }
        return b;
    };

    // The groups fill a grid of up to three columns. Each call gives the row and then the column.
    g->addWidget(grupo("gbControle", u" CONTROLE/ARMAZEM/RESERVA "_s,
                       {{u"Controle"_s, campo(p, f, u"CONTROLE"_s)},
                        {u"Armazém"_s, campo(p, f, u"ARMAZEM"_s)},
                        {u"Reserva"_s, campo(p, f, u"RESERVA"_s)}}),
                 0, 0);
    g->addWidget(grupo("gbEtaEtd", u" ETA / ETD "_s,
                       {{u"ETA"_s, campoMascarado(p, u"ETA"_s, kData)},
                        {u"ETD"_s, campoMascarado(p, u"ETD"_s, kData)}}),
                 0, 1);

    QLineEdit *numeroDde = campo(p, dde, u"NUMERO_DDE"_s);
    QWidget *dataDde = campoData(p, dde, u"DATA_DDE_REGISTRO"_s);
    QLineEdit *numeroRe = campo(p, capa, u"NUM_RE"_s);
    QWidget *dataRe = campoData(p, capa, u"DATA_REGISTRO"_s);
    // The DDE fields hook the DDE view and the RE fields hook the cover view, so typing in either
    // prepares a row in the matching table.
    for (QWidget *w : {static_cast<QWidget *>(numeroDde), dataDde})
        aoDigitarEm(w, dde);
    for (QWidget *w : {static_cast<QWidget *>(numeroRe), dataRe})
        aoDigitarEm(w, capa);
    g->addWidget(grupo("gbDdeRe", u" Nº DDE / Nº RE"_s,
                       {{u"Número DDE"_s, numeroDde},
                        {u"Data DDE"_s, dataDde},
                        {u"Número RE"_s, numeroRe},
                        {u"Data RE"_s, dataRe}}),
                 0, 2);

    // Builds a combo whose first item is blank, so the column can show and take an empty value
    // next to the fixed options. It is bound to a follow-up column.
    auto lista = [&](const char *nome, const QString &coluna, const QStringList &opcoes) {
        auto *l = new QComboBox(p);
        l->setObjectName(QString::fromLatin1(nome));
        l->addItem(QString());
        l->addItems(opcoes);
        ligarCampo(l, f, coluna, pr);
        return l;
    };
    g->addWidget(grupo("gbStatus", u" Status "_s,
                       {{QString(), lista("dbSituacao", u"SITUACAO"_s,
                                          {u"Agdo Carga e Nota Fiscal"_s, u"Agdo Embarque"_s,
                                           u"Efetuando Embarque"_s, u"Documentos OK"_s, u"Averbado"_s})}}),
                 1, 0);
    g->addWidget(grupo("gbParametrizacao", u" Parametrização "_s,
                       {{QString(), lista("dbParametrizacao", u"PARAMETRIZACAO"_s,
                                          {u"Canal Verde"_s, u"Canal Vermelho"_s, u"Canal Amarelo"_s,
                                           u"Canal Cinza"_s})}}),
                 1, 1);
    g->addWidget(grupo("gbDraft", u" DEADLINE/DRAFT/ENVIADO "_s,
                       {{u"Deadline"_s, campoMascarado(p, u"DEADLINE_DRAFT"_s, kDataHora)},
                        {u"Enviado"_s, campoMascarado(p, u"DRAFT_ENVIADO"_s, kDataHora)}}),
                 1, 2);
    g->addWidget(grupo("gbCarga", u" DEADLINE/CARGA/ENVIADO "_s,
                       {{u"Deadline"_s, campoMascarado(p, u"DEADLINE_CARGA"_s, kDataHora)},
                        {u"Enviado"_s, campoMascarado(p, u"CARGA_ENVIADO"_s, kDataHora)}}),
                 2, 0);
    g->addWidget(grupo("gbFaturamento", u" Faturamento "_s,
                       {{u"Data"_s, campoData(p, f, u"FATURAMENTO_DATA"_s)},
                        {u"Número NF"_s, campo(p, f, u"FATURAMENTO_NUMERO"_s)}}),
                 2, 1);
    g->addWidget(grupo("gbBL", u" BL "_s,
                       {{u"Data"_s, campoData(p, f, u"BL_DATA"_s)}, {u"BL"_s, campo(p, f, u"BL_NUMERO"_s)}}), 2, 2);

    // Value and weight belong to the cover view and are captioned by legendarCampo. They therefore
    // go into their group with empty labels.
    QLineEdit *valor = campo(p, capa, u"PAGTOTAL_VALOR_TOTAL"_s);
    QLineEdit *peso = campo(p, capa, u"PAGTOTAL_PESO_TOTAL"_s);
    legendarCampo(valor, u"Valor"_s);
    legendarCampo(peso, u"Peso Líq"_s);
    aoDigitarEm(valor, capa);
    aoDigitarEm(peso, capa);
    g->addWidget(grupo("gbValorPeso", u" Valor / Peso Líq "_s, {{QString(), valor}, {QString(), peso}}), 3, 0);
    return p;
}

void TfrmFollowUp::atualizarQuantidade()
{
    // The controller builds the text; the window only shows it.
    m_quantidade->setText(m_controlador->textoQuantidade());
}

void TfrmFollowUp::done(int resultado)
{
    bool fechar = false;
    // fechar stays false unless descarregar runs inside executarAcao and returns true, so a
    // refused unload keeps the dialog open.
    executarAcao(m_shell.prompts(), [&] { fechar = m_controlador->descarregar(); });
    if (fechar)
        QDialog::done(resultado);
}

bool TfrmFollowUp::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_referencia && evento->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(evento);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            executarAcao(m_shell.prompts(), [&] { carregarProcesso(m_referencia->text()); });
            // Return is consumed here and never reaches the dialog. Loading replaces the
            // default-button behaviour.
            return true;
        }
    } else if (objeto == m_referencia && evento->type() == QEvent::FocusIn) {
        // The user going back to the reference; focus coming back from a
        // message box or a menu is not that.
        const Qt::FocusReason r = static_cast<QFocusEvent *>(evento)->reason();
        // Only focus the user moves, such as by mouse, Tab or shortcut, unloads the process. Focus
        // returning after a window switch, a popup or the code's own setFocus calls is ignored.
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::OtherFocusReason)
            executarAcao(m_shell.prompts(), [this] { m_controlador->descarregar(); });
    }
    // All other events, and handled focus-ins, continue to the base filter.
    return QDialog::eventFilter(objeto, evento);
}

} // namespace vestra
