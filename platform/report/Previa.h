#pragma once

// The preview of a report: maximised at 100 %, from which the user prints
// (the print dialog offers copies, collation, duplex, the printer or a file)
// or saves a PDF.

#include <QString>

class QPrintPreviewDialog;
class QWidget;

namespace vestra {
class Prompts;
}

namespace vestra::report {

class Documento;

// The preview window, not yet shown, titled `titulo`. `pastaPdf` is where
// "Salvar PDF" proposes the file. The document must outlive the window.
QPrintPreviewDialog *criarPrevia(const Documento &documento, Prompts &prompts, const QString &titulo,
                                 const QString &pastaPdf, QWidget *pai = nullptr);

// Shows the preview and waits until it is closed.
void mostrarPrevia(const Documento &documento, Prompts &prompts, const QString &titulo, const QString &pastaPdf,
                   QWidget *pai = nullptr);

// The chosen PDF name with ".pdf" appended unless it already ends so.
QString comExtensaoPdf(const QString &escolhido);

} // namespace vestra::report
