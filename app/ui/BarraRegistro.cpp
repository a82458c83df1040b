/*
 * Implements the record bar. Buttons made by criar are kept by action in m_botoes, and their
 * clicks go through executarAcao to acionar, which runs a replacement from m_acoes or the view's
 * own operation. atualizar enables each button from permitido and any habilitarSe condition
 * whenever the view resets, changes state or changes current row. protegerJanela adds an event
 * filter on the window and a row guard on the view, and both lead to resolverPendencia's save
 * question.
 */
#include "app/ui/BarraRegistro.h"

#include "app/ui/Acao.h"
#include "app/ui/Campos.h"
#include "app/ui/Direitos.h"
#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyleOption>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace vestra {

using State = db::CachedView::State;

namespace {

QStyle::StandardPixmap icone(AcaoRegistro acao)
{
    switch (acao) {
    case AcaoRegistro::Primeiro: return QStyle::SP_MediaSkipBackward;
    case AcaoRegistro::Anterior: return QStyle::SP_ArrowBack;
    case AcaoRegistro::Proximo: return QStyle::SP_ArrowForward;
    case AcaoRegistro::Ultimo: return QStyle::SP_MediaSkipForward;
    case AcaoRegistro::Inserir: return QStyle::SP_FileIcon;
    case AcaoRegistro::Editar: return QStyle::SP_FileDialogDetailedView;
    case AcaoRegistro::Salvar: return QStyle::SP_DialogSaveButton;
    case AcaoRegistro::Cancelar: return QStyle::SP_DialogCancelButton;
    case AcaoRegistro::Excluir: return QStyle::SP_TrashIcon;
    }
    return QStyle::SP_CustomBase;
}

// Some themes give their icons no disabled look: a disabled button must
// look disabled all the same.
QIcon iconeComDesabilitado(QStyle *estilo, QStyle::StandardPixmap qual)
{
    // Made once per style and icon: a window with several bars opens fast.
    static QHash<QPair<QString, int>, QIcon> feitos;
    // Keyed by the style's class name and the icon number, so two styles of the same class share
    // entries.
    const QPair<QString, int> chave(QString::fromLatin1(estilo->metaObject()->className()), int(qual));
    if (const auto i = feitos.constFind(chave); i != feitos.constEnd())
        return *i;
    const QIcon base = estilo->standardIcon(qual);
    QIcon r;
    QStyleOption opcao;
    // Each of four common sizes the base icon can render is added twice: as it is for Normal, and
    // greyed for Disabled.
    for (int lado : {16, 22, 24, 32}) {
        const QPixmap normal = base.pixmap(lado, lado);
        if (normal.isNull())
            continue;
        r.addPixmap(normal, QIcon::Normal);
        QImage cinza = normal.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < cinza.height(); ++y)
            for (int x = 0; x < cinza.width(); ++x) {
                const QColor c = cinza.pixelColor(x, y);
                const int g = qGray(c.rgb());
                // Each pixel becomes its grey value at a third of its alpha: an opaque red pixel
                // (255,0,0) turns into grey 87 with alpha 85.
                cinza.setPixelColor(x, y, QColor(g, g, g, c.alpha() / 3));
            }
        r.addPixmap(QPixmap::fromImage(cinza), QIcon::Disabled);
    }
    // When no size yields a pixmap, the plain icon is cached and returned instead of an empty one.
    const QIcon feito = r.isNull() ? base : r;
    feitos.insert(chave, feito);
    return feito;
}

} // namespace

BarraRegistro::BarraRegistro(db::CachedView &visao, Prompts &prompts, QWidget *parent)
    : QWidget(parent), m_visao(visao), m_prompts(prompts), m_linha(new QHBoxLayout(this))
{
    m_linha->setContentsMargins(0, 0, 0, 0);
    // Shown once it holds a button of its own row.
    hide();
    // A reset, a state change or a change of current row reruns atualizar, since every button's
    // permission depends on those three.
    for (auto sinal : {&db::CachedView::reset, &db::CachedView::stateChanged})
        connect(&m_visao, sinal, this, &BarraRegistro::atualizar);
    connect(&m_visao, &db::CachedView::currentChanged, this, &BarraRegistro::atualizar);
}

QAbstractButton *BarraRegistro::adicionar(AcaoRegistro acao, const char *nome, const QString &texto, Estilo estilo)
{
    // The button is made a child of the bar, so it goes in the bar's row; showing the bar here
    // keeps a bar with no buttons of its own hidden.
    QAbstractButton *b = criar(acao, nome, texto, this, estilo);
    m_linha->addWidget(b);
    show();
    return b;
}

QAbstractButton *BarraRegistro::criar(AcaoRegistro acao, const char *nome, const QString &texto, QWidget *pai,
                                      Estilo estilo)
{
    QAbstractButton *b = nullptr;
    if (estilo == Estilo::Ferramenta) {
        auto *f = new QToolButton(pai);
        f->setText(texto);
        f->setToolTip(texto);
        f->setIcon(iconeComDesabilitado(pai->style(), icone(acao)));
        f->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b = f;
    } else {
        auto *p = new QPushButton(texto, pai);
        p->setAutoDefault(false);
        b = p;
    }
    b->setObjectName(QString::fromLatin1(nome));
    // A second button for the same action replaces the first in m_botoes, so only the latest one
    // is enabled by atualizar and returned by botao.
    m_botoes.insert(acao, b);
    conectar(b, m_prompts, [this, acao] { acionar(acao); });
    // Runs at once so the new button starts out matching the view's current state.
    atualizar();
    return b;
}

void BarraRegistro::aoAcionar(AcaoRegistro acao, std::function<void()> acao_)
{
    m_acoes.insert(acao, std::move(acao_));
}

void BarraRegistro::habilitarSe(AcaoRegistro acao, std::function<bool()> condicao)
{
    m_condicoes.insert(acao, std::move(condicao));
    atualizar();
}

void BarraRegistro::acionar(AcaoRegistro acao)
{
    // A field holding a value it refused keeps the row from being saved.
    if (acao == AcaoRegistro::Salvar && campoRecusado(window(), m_prompts))
        return;
    // A replacement set with aoAcionar takes the place of the view's operation; the refused-field
    // check for Salvar above still runs first.
    if (const auto propria = m_acoes.value(acao)) {
        propria();
        return;
    }
    switch (acao) {
    case AcaoRegistro::Primeiro: m_visao.first(); break;
    case AcaoRegistro::Anterior: m_visao.prior(); break;
    case AcaoRegistro::Proximo: m_visao.next(); break;
    case AcaoRegistro::Ultimo: m_visao.last(); break;
    case AcaoRegistro::Inserir: m_visao.insert(); break;
    case AcaoRegistro::Editar: m_visao.edit(); break;
    case AcaoRegistro::Salvar: m_visao.post(); break;
    case AcaoRegistro::Cancelar: m_visao.cancel(); break;
    case AcaoRegistro::Excluir: m_visao.remove(); break;
    }
}

bool BarraRegistro::permitido(AcaoRegistro acao) const
{
    const State s = m_visao.state();
    const bool navegando = s == State::Browsing;
    const bool editando = s == State::Editing || s == State::Inserting;
    const int n = m_visao.recordCount();
    const int i = m_visao.currentIndex();
    switch (acao) {
    case AcaoRegistro::Primeiro:
    // Example: with 5 rows and current index 4, Primeiro and Anterior are enabled, and Proximo and
    // Ultimo are not, because 4 is not below 5 - 1.
    case AcaoRegistro::Anterior: return navegando && i > 0;
    case AcaoRegistro::Proximo:
    case AcaoRegistro::Ultimo: return navegando && i >= 0 && i < n - 1;
    case AcaoRegistro::Inserir: return navegando;
    case AcaoRegistro::Editar:
    // Editar and Excluir need a current row, so an empty view (index -1 or count 0) disables them.
    case AcaoRegistro::Excluir: return navegando && i >= 0 && n > 0;
    case AcaoRegistro::Salvar:
    case AcaoRegistro::Cancelar: return editando;
    }
    return false;
}

void BarraRegistro::atualizar()
{
    for (auto it = m_botoes.cbegin(); it != m_botoes.cend(); ++it) {
        const auto condicao = m_condicoes.value(it.key());
        // A condition from habilitarSe can only further disable a button that the view's state
        // allows.
        it.value()->setEnabled(permitido(it.key()) && (!condicao || condicao()));
    }
}

void BarraRegistro::protegerJanela(QWidget *janela)
{
    m_janela = janela;
    janela->installEventFilter(this);
    // The view's row guard now asks resolverPendencia before leaving a row; the guard is cleared
    // when the bar is destroyed.
    definirGuardaDeLinha(m_visao, [this] { return resolverPendencia(); });
    // The view is the context object, so this clearing connection is dropped if the view is
    // destroyed first.
    connect(this, &QObject::destroyed, &m_visao, [v = &m_visao] { definirGuardaDeLinha(*v, {}); });
}

bool BarraRegistro::resolverPendencia()
{
    if (m_visao.state() == State::Browsing || m_visao.state() == State::Closed)
        return true;
    if (!m_visao.isModified()) {
        // "Editar" with nothing typed: nothing to lose.
        executarAcao(m_prompts, [this] { m_visao.cancel(); });
        // If the cancel failed and left the view editing, false keeps the user where they were.
        return m_visao.state() == State::Browsing;
    }
    const Botao resposta = m_prompts.mensagem(Icone::Pergunta, QStringLiteral("Atenção"),
                                              QStringLiteral("Deseja salvar as alterações?"),
                                              BotaoSim | BotaoNao | BotaoCancelar, BotaoSim);
    if (resposta == BotaoSim)
        executarAcao(m_prompts, [this] { acionar(AcaoRegistro::Salvar); });
    else if (resposta == BotaoNao)
        // The answer was given: the window's own "Deseja cancelar?" is not asked again.
        executarAcao(m_prompts, [this] { m_visao.cancel(); });
    // Saving goes through acionar, so the refused-field check and any aoAcionar replacement apply;
    // a Cancelar answer, or a save that leaves the view editing, returns false.
    return m_visao.state() == State::Browsing;
}

bool BarraRegistro::eventFilter(QObject *objeto, QEvent *evento)
{
    // Events of other objects, and every event while nothing is pending, pass through untouched.
    if (objeto != m_janela || m_visao.state() == State::Browsing || m_visao.state() == State::Closed)
        return QWidget::eventFilter(objeto, evento);
    if (evento->type() == QEvent::Close) {
        if (!resolverPendencia()) {
            // Ignoring the close event and filtering it out keeps the window open.
            evento->ignore();
            return true;
        }
    } else if (evento->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Escape) {
        // Esc leaves the window the way the title-bar button does, question included.
        m_janela->close();
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

void BarraRegistro::aplicarDireitos(Shell &shell, const QString &registro, QWidget *pesquisar)
{
    BotoesRegistro b;
    b.pesquisar = pesquisar;
    b.inserir = botao(AcaoRegistro::Inserir);
    b.editar = botao(AcaoRegistro::Editar);
    b.excluir = botao(AcaoRegistro::Excluir);
    b.salvar = botao(AcaoRegistro::Salvar);
    b.cancelar = botao(AcaoRegistro::Cancelar);
    // The search button is passed along with the bar's own buttons; an action with no button gives
    // a null entry.
    vestra::aplicarDireitos(shell, registro, b);
}

} // namespace vestra
