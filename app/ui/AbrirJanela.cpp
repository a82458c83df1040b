/*
 * Helpers for opening windows. prepararJanela titles and centres a dialog and turns each untagged
 * grid in it into a read-only table with single-row selection, adding Ctrl+Del deletion with
 * confirmation when prompts are given. AbrirPasta and abrirEndereco hand folders and web addresses
 * to the desktop. A process-wide registry maps a class name to a function that opens that window
 * for a shell and data module.
 */
#include "app/ui/AbrirJanela.h"

#include "app/ui/Acao.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

namespace vestra {

namespace {

// Ctrl+Del on a grid: the current row of its view is deleted once the user
// says yes.
class ExclusaoNaGrade : public QObject {
public:
    // Parenting the filter to the grid deletes it together with the grid.
    ExclusaoNaGrade(QTableView *grade, Prompts &prompts) : QObject(grade), m_grade(grade), m_prompts(prompts)
    {
        grade->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        // Other objects and events pass through untouched.
        if (objeto != m_grade || evento->type() != QEvent::KeyPress)
            return false;
        auto *tecla = static_cast<QKeyEvent *>(evento);
        if (tecla->key() != Qt::Key_Delete || !(tecla->modifiers() & Qt::ControlModifier))
            return false;
        QAbstractItemModel *modelo = m_grade->model();
        // Proxies are unwrapped down to the source so that the ViewModel is found under any
        // sorting or filtering layer.
        while (auto *proxy = qobject_cast<QAbstractProxyModel *>(modelo))
            modelo = proxy->sourceModel();
        auto *vm = qobject_cast<db::ViewModel *>(modelo);
        if (!vm)
            return false;
        db::CachedView &visao = vm->view();
        executarAcao(m_prompts, [&] {
            // Nothing happens while a row is being edited or inserted, or when the view is closed
            // or empty.
            if (!visao.isOpen() || visao.isEmpty() || visao.state() != db::CachedView::State::Browsing)
                return;
            // No is the default button, so pressing Enter alone does not delete.
            if (m_prompts.mensagem(Icone::Pergunta, QStringLiteral("Confirmação"), QStringLiteral("Excluir o registro?"),
                                   BotaoSim | BotaoNao, BotaoNao)
                == BotaoSim)
                visao.remove();
        });
        // Once the grid shows a view, Ctrl+Del is consumed even when nothing was deleted.
        return true;
    }

private:
    QTableView *m_grade;
    Prompts &m_prompts;
};

} // namespace

void prepararJanela(QDialog *janela, const QString &titulo, Prompts *prompts)
{
    janela->setWindowTitle(QStringLiteral("Vestra - ") + titulo);
    QScreen *tela = QGuiApplication::primaryScreen();
    // Moving a window drops its maximised state.
    if (tela && !(janela->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect area = tela->availableGeometry();
        // Takes the larger of hint and current size in each dimension, so the centring also fits a
        // dialog already grown past its hint.
        const QSize tamanho = janela->sizeHint().expandedTo(janela->size());
        janela->move(area.center() - QPoint(tamanho.width() / 2, tamanho.height() / 2));
    }
    for (QTableView *grade : janela->findChildren<QTableView *>()) {
        // Grids with a nonzero tag property keep their own setup.
        if (grade->property("tag").toInt() != 0)
            continue;
        grade->horizontalHeader()->setVisible(true);
        grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        grade->horizontalHeader()->setSectionsClickable(false);
        grade->verticalHeader()->setVisible(true);
        grade->setShowGrid(true);
        grade->setTabKeyNavigation(false);
        grade->setSelectionBehavior(QAbstractItemView::SelectRows);
        grade->setSelectionMode(QAbstractItemView::SingleSelection);
        grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grade->setProperty("confirmarExclusao", true);
        // Without prompts the grid gets no Ctrl+Del deletion.
        if (prompts)
            new ExclusaoNaGrade(grade, *prompts);
    }
}

} // namespace vestra

#include <QDesktopServices>
#include <QUrl>

namespace vestra {

void AbrirPasta(const QString &caminho)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

bool abrirEndereco(const QString &endereco)
{
    const QUrl url(endereco);
    // Only web addresses: a setting must not open local files or programs.
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        return QDesktopServices::openUrl(url);
    return false;
}

namespace {
QHash<QString, AberturaJanela> &janelasRegistradas()
{
    // Function-local static, built on first use.
    static QHash<QString, AberturaJanela> janelas;
    return janelas;
}
} // namespace

void registrarJanela(const QString &classe, AberturaJanela abrir)
{
    // A second registration under the same class replaces the first.
    janelasRegistradas().insert(classe, std::move(abrir));
}

bool abrirJanelaRegistrada(const QString &classe, Shell &shell, TDM &dm)
{
    const AberturaJanela abrir = janelasRegistradas().value(classe);
    // An unknown class yields an empty function, so nothing opens and the caller gets false.
    if (!abrir)
        return false;
    abrir(shell, dm);
    return true;
}

} // namespace vestra
