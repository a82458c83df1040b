#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vestra {

// The progress window of long loops: borderless, on top of every window,
// with a bar, a text and "&Cancelar". Cancelling sets Fecha and starts a
// timer that closes the window when the loop does not stop in time.
class TfrmAlerta : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAlerta(QWidget *parent = nullptr);

    QProgressBar *Gauge1;
    QLabel *lblDescricao;
    bool Fecha = false;

    void definirIntervalo(int ms); // 10,000 ms unless set before showing
    int intervalo() const;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void cancelar();

    QPushButton *m_cancelar;
    QTimer *m_timer;
};

} // namespace vestra
