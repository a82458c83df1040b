#include "app/ui/AbrirJanela.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

namespace vestra {

void prepararJanela(QDialog *janela, const QString &titulo)
{
    janela->setWindowTitle(QStringLiteral("Vestra - ") + titulo);
    QScreen *tela = QGuiApplication::primaryScreen();
    // Moving a window drops its maximised state.
    if (tela && !(janela->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect area = tela->availableGeometry();
        const QSize tamanho = janela->sizeHint().expandedTo(janela->size());
        janela->move(area.center() - QPoint(tamanho.width() / 2, tamanho.height() / 2));
    }
    for (QTableView *grade : janela->findChildren<QTableView *>()) {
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

} // namespace vestra
