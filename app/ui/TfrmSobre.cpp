/*
 * Builds the About window: one margin-free label shows the program picture, drawn at 446 × 267
 * with "Versão" and the full version as its caption, in a window fixed to that size.
 */
#include "app/ui/TfrmSobre.h"

#include "app/core/Shell.h"
#include "app/ui/Aparencia.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vestra {

TfrmSobre::TfrmSobre(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSobre"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *imagem = new QLabel(this);
    imagem->setObjectName(QStringLiteral("Image1"));
    imagem->setPixmap(imagemVestra(QSize(446, 267), QStringLiteral("Versão ") + VersaoCompleta()));
    layout->addWidget(imagem);
    setFixedSize(446, 267);
}

} // namespace vestra
