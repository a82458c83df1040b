/*
 * Builds a frameless splash window of fixed size, placed by hand. The picture fills it, and a
 * version line, a message line and a text-free progress bar sit over its lower edge. mensagem and
 * progresso each repaint at once and let queued events other than user input run, so the window
 * updates while the caller keeps the event loop busy. The first message also shows the window.
 */
#include "app/ui/TfrmSplash.h"

#include "app/core/Shell.h"
#include "app/ui/Aparencia.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace vestra {

TfrmSplash::TfrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    const QSize tamanho(446, 267);
    setFixedSize(tamanho);
    auto *imagem = new QLabel(this);
    imagem->setObjectName(QStringLiteral("Image1"));
    imagem->setPixmap(imagemVestra(tamanho, QStringLiteral("Declarações de exportação")));
    imagem->setGeometry(0, 0, tamanho.width(), tamanho.height());

    m_versao = new QLabel(QStringLiteral("Versão ") + VersaoCompleta(), this);
    m_versao->setObjectName(QStringLiteral("lblVersao"));
    m_versao->setStyleSheet(QStringLiteral("color: white;"));
    // Children are placed by absolute geometry over the picture. For the 267-pixel height, the
    // message line sits at 203 and the version line at 223, each 20 high, and the bar runs from
    // 251 to the bottom edge.
    m_versao->setGeometry(8, tamanho.height() - 44, tamanho.width() - 16, 20);

    m_mensagem = new QLabel(this);
    m_mensagem->setObjectName(QStringLiteral("lblMensagem"));
    m_mensagem->setStyleSheet(QStringLiteral("color: white;"));
    m_mensagem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_mensagem->setGeometry(8, tamanho.height() - 64, tamanho.width() - 16, 20);

    m_progresso = new QProgressBar(this);
    m_progresso->setObjectName(QStringLiteral("progresso"));
    m_progresso->setTextVisible(false);
    m_progresso->setGeometry(0, tamanho.height() - 16, tamanho.width(), 16);

    // Centres the window on the primary screen's available area; with no screen, the window keeps
    // its default position.
    if (QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

void TfrmSplash::mensagem(const QString &texto)
{
    m_mensagem->setText(texto);
    // The window is first shown by whichever message comes first, so no separate show call is
    // needed.
    if (!isVisible())
        show();
    repaint();
    // User input is left queued and handled only later, so the start-up work is not interrupted by
    // clicks or keys.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmSplash::progresso(int valor, int maximo)
{
    // The maximum is set first because QProgressBar ignores a value outside its current range.
    // Going from maximum 10 to (50, 50) in the other order would keep the old value.
    m_progresso->setMaximum(maximo);
    m_progresso->setValue(valor);
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace vestra
