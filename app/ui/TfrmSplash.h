#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace vestra {

// Shown while the data module opens its start-up views.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    void progresso(int valor, int maximo); // repaints at once

private:
    QProgressBar *m_progresso;
    QLabel *m_versao;
};

} // namespace vestra
