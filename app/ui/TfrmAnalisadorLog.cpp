/*
 * Shows the change log in a paged grid, with two grids below holding values before and after, and
 * tints the before values whose after value differs. All three grids are bound to the data
 * module's views (cdsLog, cdsLog_PRE, cdsLOG_POS); the window only asks TDM to reopen the log with
 * a row count and an optional date range. ler reads the first page, and lerMais, triggered by
 * scrolling to the bottom, reads again from the top with one more page. m_lendo and m_quantidade
 * keep reads from overlapping or repeating once the log is exhausted. coresValorAntes decides each
 * before cell's colours, and DelegadoAntes paints with them.
 */
#include "app/ui/TfrmAnalisadorLog.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/Acao.h"
#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Colours a value before by the value after of the same column.
class DelegadoAntes : public QStyledItemDelegate {
public:
    // Keeps references to both views, so they must outlive the delegate; the before grid owns the
    // delegate through its parent.
    DelegadoAntes(db::CachedView &antes, db::CachedView &depois, QObject *parent)
        : QStyledItemDelegate(parent), m_antes(antes), m_depois(depois) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the row is used, not the column, so every cell of a before row gets the same
        // colours, chosen by that row's CAMPO.
        const CoresCelula cores = coresValorAntes(m_antes, m_depois, index.row(), option.state & QStyle::State_Selected);
        // A row with no matching CAMPO after falls back to the style's default painting, keeping
        // the grid's own selection look.
        if (cores.normal) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // initStyleOption fills opt.text with the cell's display text. The fill covers the whole
        // cell, and the text is drawn 3 pixels in from each side and elided to the width minus 6
        // so it never spills into the next cell.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // save/restore keeps the bold font and pen set here from leaking into the next cell
        // painted with this painter.
        painter->save();
        painter->fillRect(option.rect, cores.fundo);
        QFont f = opt.font;
        f.setBold(cores.negrito);
        painter->setFont(f);
        painter->setPen(cores.texto);
        painter->drawText(option.rect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(f).elidedText(opt.text, Qt::ElideRight, option.rect.width() - 6));
        painter->restore();
    }

private:
    db::CachedView &m_antes;
    db::CachedView &m_depois;
};

} // namespace

// Looks up the before row's CAMPO among the after rows, ignoring case, and stops at the first
// match. Example: a before row with CAMPO "Nome", VALOR "A" against an after row "NOME", VALOR "B"
// gives red/white; if that after row has "A", the result is white/black, or blue/white when
// selected. Bold is set only when a match exists and the row is selected. An out-of-range row or
// no match returns the defaults, with normal true.
CoresCelula coresValorAntes(const db::CachedView &antes, const db::CachedView &depois, int linha, bool selecionada)
{
    CoresCelula cores;
    if (linha < 0 || linha >= antes.recordCount())
        return cores;
    const QString campo = antes.value(linha, antes.fieldIndex(QStringLiteral("CAMPO"))).toString();
    const int campoDepois = depois.fieldIndex(QStringLiteral("CAMPO"));
    // A linear scan over all after rows, run for every painted cell.
    for (int i = 0; i < depois.recordCount(); ++i) {
        if (depois.value(i, campoDepois).toString().compare(campo, Qt::CaseInsensitive) != 0)
            continue;
        cores.normal = false;
        // Compares the stored values, not their display text.
        const bool difere = antes.value(linha, antes.fieldIndex(QStringLiteral("VALOR")))
                            != depois.value(i, depois.fieldIndex(QStringLiteral("VALOR")));
        cores.negrito = selecionada;
        if (difere) {
            cores.fundo = Qt::red;
            cores.texto = Qt::white;
        } else if (selecionada) {
            cores.fundo = Qt::blue;
            cores.texto = Qt::white;
        } else {
            cores.fundo = Qt::white;
            cores.texto = Qt::black;
        }
        break;
    }
    return cores;
}

TfrmAnalisadorLog::TfrmAnalisadorLog(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("frmAnalisadorLog"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);

    auto *filtro = new QHBoxLayout;
    m_periodo = new QCheckBox(QStringLiteral("Período"), this);
    m_periodo->setObjectName(QStringLiteral("chkPeriodo"));
    // Both ends start on the data module's clock date, so an unchanged period covers exactly one
    // day.
    const QDate hoje = m_dm.relogio().today();
    m_de = new QDateEdit(hoje, this);
    m_de->setObjectName(QStringLiteral("dtpDe"));
    m_ate = new QDateEdit(hoje, this);
    m_ate->setObjectName(QStringLiteral("dtpAte"));
    for (QDateEdit *d : {m_de, m_ate}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    auto *atualizar = new QPushButton(QStringLiteral("Atualizar"), this);
    atualizar->setObjectName(QStringLiteral("btnAtualizar"));
    atualizar->setAutoDefault(false);
    filtro->addWidget(m_periodo);
    filtro->addWidget(m_de);
    filtro->addWidget(new QLabel(QStringLiteral("a"), this));
    filtro->addWidget(m_ate);
    filtro->addWidget(atualizar);
    filtro->addStretch();
    layout->addLayout(filtro);
    // Toggling the period reads again at once. Changing a date alone does not; Atualizar applies
    // it.
    conectar(atualizar, m_shell.prompts(), [this] { ler(); });
    conectar(m_periodo, m_shell.prompts(), [this] { ler(); });

    m_grade = new QTableView(this);
    m_grade->setObjectName(QStringLiteral("dbgLOG"));
    ligarGrade(m_grade, *m_dm.cdsLog);
    layout->addWidget(m_grade, 2);
    // Reaching the scrollbar's maximum asks for the next page. A grid with nothing to scroll stays
    // at 0 and never asks.
    connect(m_grade->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
        if (valor > 0 && valor == m_grade->verticalScrollBar()->maximum())
            lerMais();
    });

    auto *linha = new QHBoxLayout;
    auto *antes = new QTableView(this);
    antes->setObjectName(QStringLiteral("dbgLOG_PRE"));
    ligarGrade(antes, *m_dm.cdsLog_PRE);
    // Only the before grid gets the tinting delegate; the after grid keeps the default painting.
    antes->setItemDelegate(new DelegadoAntes(*m_dm.cdsLog_PRE, *m_dm.cdsLOG_POS, antes));
    auto *depois = new QTableView(this);
    depois->setObjectName(QStringLiteral("dbgLOG_POS"));
    ligarGrade(depois, *m_dm.cdsLOG_POS);
    auto *colunaAntes = new QVBoxLayout;
    colunaAntes->addWidget(new QLabel(QStringLiteral("Antes"), this));
    colunaAntes->addWidget(antes);
    auto *colunaDepois = new QVBoxLayout;
    colunaDepois->addWidget(new QLabel(QStringLiteral("Depois"), this));
    colunaDepois->addWidget(depois);
    linha->addLayout(colunaAntes);
    linha->addLayout(colunaDepois);
    layout->addLayout(linha, 2);

    // The values after are repainted against the values before whenever
    // either set changes.
    auto repintar = [antes] { antes->viewport()->update(); };
    // The before colours depend on both sets, so a reset of either one must repaint the before
    // grid.
    connect(m_dm.cdsLOG_POS, &db::CachedView::reset, antes, repintar);
    connect(m_dm.cdsLog_PRE, &db::CachedView::reset, antes, repintar);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    auto *apagar = new QPushButton(QStringLiteral("Apagar tudo"), this);
    apagar->setObjectName(QStringLiteral("btnApagarTudo"));
    apagar->setAutoDefault(false);
    botoes->addWidget(apagar);
    layout->addLayout(botoes);
    conectar(apagar, m_shell.prompts(), [this] { apagarTudo(); });
}

void TfrmAnalisadorLog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reading on every show, not just once, picks up rows written since the window was last
    // hidden.
    ler(); // what was logged up to now, also by other workstations
}

// The rows read go with the window; deletions still pending wait for the
// program's end.
void TfrmAnalisadorLog::hideEvent(QHideEvent *event)
{
    if (!m_dm.cdsLog->hasPendingChanges())
        m_dm.cdsLog->close();
    QDialog::hideEvent(event);
}

TfrmAnalisadorLog::~TfrmAnalisadorLog()
{
    // The same check runs here for a window destroyed without being hidden first.
    if (!m_dm.cdsLog->hasPendingChanges())
        m_dm.cdsLog->close();
}

void TfrmAnalisadorLog::ler()
{
    // Starting over from a single page drops any extra pages read before, and the grid goes back
    // to the first row.
    lerPagina(TDM::kPaginaLog);
    m_grade->scrollToTop();
}

void TfrmAnalisadorLog::lerMais()
{
    db::CachedView &log = *m_dm.cdsLog;
    // Three stops: a read already in progress (its reset moves the scrollbar), a closed log, or a
    // last read that returned fewer rows than asked, which means nothing more exists.
    if (m_lendo || !log.isOpen() || log.recordCount() < m_quantidade)
        return;
    // Reading again from the top also brings what was logged meanwhile; the
    // grid stays on the row and at the place it was.
    const QVariant atual = log.value(QStringLiteral("COD_LOG"));
    const int rolagem = m_grade->verticalScrollBar()->value();
    // Example: after two reads, m_quantidade is 2 × kPaginaLog, so this asks for 3 × kPaginaLog
    // rows from the top.
    lerPagina(m_quantidade + TDM::kPaginaLog);
    // An invalid value means the log had no current row, so there is nothing to locate.
    if (atual.isValid())
        log.locate(QStringLiteral("COD_LOG"), atual);
    // The scroll position is restored after locate, which may have moved the grid toward the
    // located row.
    m_grade->verticalScrollBar()->setValue(rolagem);
}

void TfrmAnalisadorLog::lerPagina(int quantidade)
{
    // Raised before the reopen so the scrollbar signals fired by the reset cannot start lerMais
    // inside this read.
    m_lendo = true;
    try {
        if (m_periodo->isChecked())
            m_dm.abrirLog(quantidade, m_de->date(), m_ate->date());
        else
            m_dm.abrirLog(quantidade);
    } catch (...) {
        // Cleared on failure too, or every later page would be refused; m_quantidade keeps the
        // count of the last read that succeeded.
        m_lendo = false;
        throw;
    }
    // Updated only after abrirLog returns, so lerMais compares recordCount with what was actually
    // requested.
    m_quantidade = quantidade;
    m_lendo = false;
}

void TfrmAnalisadorLog::apagarTudo()
{
    // In the database at once, one statement per table, not row by row.
    m_dm.apagarLog();
}

} // namespace vestra
