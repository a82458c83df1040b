/*
 * Builds the progress window: a description label above a bar with a Cancelar button beside it, in
 * a fixed 600×100 borderless tool window kept above others. Cancelling, by the button or by plain
 * Escape, sets Fecha and starts a single-shot timer that closes the window. Showing the window
 * again clears Fecha.
 */
#include "platform/prompts/TfrmAlerta.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vestra {

TfrmAlerta::TfrmAlerta(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    // The object name lets the stylesheet draw a border around this window only, because the
    // frameless hint leaves it no frame.
    setObjectName(QStringLiteral("frmAlerta"));
    setFixedSize(600, 100);
    setStyleSheet(QStringLiteral("#frmAlerta { border: 1px solid palette(dark); }"));
    auto *layout = new QVBoxLayout(this);
    lblDescricao = new QLabel(this);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setMinimum(0);
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btnCancelar"));
    layout->addWidget(lblDescricao);
    auto *linha = new QHBoxLayout;
    linha->addWidget(Gauge1, 1);
    linha->addWidget(m_cancelar);
    layout->addLayout(linha);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(10000);
    connect(m_timer, &QTimer::timeout, this, &QDialog::close);
    connect(m_cancelar, &QPushButton::clicked, this, &TfrmAlerta::cancelar);

    // The window is centred on the primary screen's available area, whatever the parent.
    if (QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

void TfrmAlerta::definirIntervalo(int ms)
{
    m_timer->setInterval(ms);
}

int TfrmAlerta::intervalo() const
{
    return m_timer->interval();
}

void TfrmAlerta::showEvent(QShowEvent *e)
{
    // A window shown again after a cancel starts out not cancelled.
    Fecha = false;
    QDialog::showEvent(e);
}

// Escape asks the loop to stop, as "&Cancelar" does; a dialog's own Escape
// would only hide the window while the loop runs on.
void TfrmAlerta::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        cancelar();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmAlerta::cancelar()
{
    Fecha = true;
    // start() restarts a running countdown, so each further cancel pushes the close back by a full
    // interval.
    m_timer->start();
}

} // namespace vestra
