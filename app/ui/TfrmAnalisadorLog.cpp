#include "app/ui/TfrmAnalisadorLog.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/Acao.h"
#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Colours a value before by the value after of the same column.
class DelegadoAntes : public QStyledItemDelegate {
public:
    DelegadoAntes(db::CachedView &antes, db::CachedView &depois, QObject *parent)
        : QStyledItemDelegate(parent), m_antes(antes), m_depois(depois) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const CoresCelula cores = coresValorAntes(m_antes, m_depois, index.row(), option.state & QStyle::State_Selected);
        if (cores.normal) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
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

CoresCelula coresValorAntes(const db::CachedView &antes, const db::CachedView &depois, int linha, bool selecionada)
{
    CoresCelula cores;
    if (linha < 0 || linha >= antes.recordCount())
        return cores;
    const QString campo = antes.value(linha, antes.fieldIndex(QStringLiteral("CAMPO"))).toString();
    const int campoDepois = depois.fieldIndex(QStringLiteral("CAMPO"));
    for (int i = 0; i < depois.recordCount(); ++i) {
        if (depois.value(i, campoDepois).toString().compare(campo, Qt::CaseInsensitive) != 0)
            continue;
        cores.normal = false;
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

    auto *log = new QTableView(this);
    log->setObjectName(QStringLiteral("dbgLOG"));
    ligarGrade(log, *m_dm.cdsLog);
    layout->addWidget(log, 2);

    auto *linha = new QHBoxLayout;
    auto *antes = new QTableView(this);
    antes->setObjectName(QStringLiteral("dbgLOG_PRE"));
    ligarGrade(antes, *m_dm.cdsLog_PRE);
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

void TfrmAnalisadorLog::apagarTudo()
{
    // The children go with each row; the deletions are written back with
    // the other pending changes when the program ends.
    db::CachedView &log = *m_dm.cdsLog;
    while (log.recordCount() > 0) {
        log.first();
        log.remove();
    }
}

} // namespace vestra
