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
    // What the program is doing, under the picture; repaints at once.
    void mensagem(const QString &texto);

private:
    QProgressBar *m_progresso;
    QLabel *m_mensagem;
    QLabel *m_versao;
};

} // namespace vestra
