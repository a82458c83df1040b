/*
 * Builds and runs the print preview of a report Documento. A QPrinter gets the report's page with
 * zero margins, and the preview's paint requests draw the document page by page. An extra toolbar
 * action saves the document as a PDF. criarPrevia returns the dialog unshown and owned by the
 * caller; mostrarPrevia owns it for one modal run.
 */
#include "platform/report/Previa.h"

#include "platform/io/Arquivo.h"
#include "platform/prompts/Prompts.h"
#include "platform/report/Relatorio.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace vestra::report {

QString comExtensaoPdf(const QString &escolhido)
{
    // Example: "Vendas.PDF" is kept as it is, and "vendas" becomes "vendas.pdf".
    return escolhido.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? escolhido
                                                                           : escolhido + QStringLiteral(".pdf");
}

QPrintPreviewDialog *criarPrevia(const Documento &documento, Prompts &prompts, const QString &titulo,
                                 const QString &pastaPdf, QWidget *pai)
{
    // The printer owns its page: the report's sheet, no margins of its own
    // (the report keeps its margins).
    auto *impressora = new QPrinter(QPrinter::HighResolution);
    impressora->setDocName(titulo);
    impressora->setFullPage(true);
    QPageLayout layout = documento.layoutPagina();
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    impressora->setPageLayout(layout);

    auto *previa = new QPrintPreviewDialog(impressora, pai);
    previa->setObjectName(QStringLiteral("frmPrevia"));
    previa->setAttribute(Qt::WA_DeleteOnClose, false);
    previa->setWindowTitle(titulo);
    // The dialog does not own the printer, so the printer is deleted when the dialog is destroyed.
    QObject::connect(previa, &QObject::destroyed, [impressora] { delete impressora; });
    // The document and prompts are captured by reference and must outlive the dialog. This runs on
    // every preview refresh and again for the real print.
    QObject::connect(previa, &QPrintPreviewDialog::paintRequested, previa, [&documento, &prompts](QPrinter *p) {
        std::unique_ptr<Progresso> andamento;
        // A progress window appears only for real output, meaning a printer or a file chosen in
        // the print dialog; preview refreshes draw silently. The interval of 0 makes a cancel
        // close the window at the next timer event.
        if (p->outputFormat() == QPrinter::NativeFormat || !p->outputFileName().isEmpty())
            andamento = prompts.progresso(QStringLiteral("Imprimindo página 1"), documento.paginas(), 0);
        // A false return from the callback stops imprimir before page n is drawn.
        documento.imprimir(*p, [&andamento](int n) {
            if (!andamento)
                return true;
            andamento->definirTexto(QStringLiteral("Imprimindo página %1").arg(n));
            andamento->avancar();
            return !andamento->cancelado();
        });
        if (andamento)
            andamento->fechar();
    });
    if (auto *widget = previa->findChild<QPrintPreviewWidget *>()) {
        widget->setZoomMode(QPrintPreviewWidget::CustomZoom);
        widget->setZoomFactor(1.0);
    }
    if (auto *barra = previa->findChild<QToolBar *>()) {
        barra->addSeparator();
        QAction *pdf = barra->addAction(QStringLiteral("Salvar PDF"));
        pdf->setObjectName(QStringLiteral("actSalvarPdf"));
        QObject::connect(pdf, &QAction::triggered, previa, [&documento, &prompts, titulo, pastaPdf] {
            // The proposed file name is the part of the title after its last " - ": "Vendas -
            // Março" gives "Março.pdf". A title without the separator is used whole.
            const QString nome = titulo.section(QStringLiteral(" - "), -1).trimmed() + QStringLiteral(".pdf");
            const QString escolhido = prompts.salvarArquivo(QStringLiteral("Salvar PDF"), QDir(pastaPdf).filePath(nome),
                                                            QStringLiteral("Arquivo PDF (*.pdf)"));
            if (escolhido.isEmpty())
                return;
            if (const auto falha = io::gravarArquivo(comExtensaoPdf(escolhido), documento.pdf()))
                prompts.erro(falha->texto());
        });
    }
    previa->setWindowState(previa->windowState() | Qt::WindowMaximized);
    return previa;
}

void mostrarPrevia(const Documento &documento, Prompts &prompts, const QString &titulo, const QString &pastaPdf,
                   QWidget *pai)
{
    // With no parent given, the active window becomes the parent, so the preview opens over it.
    std::unique_ptr<QPrintPreviewDialog> previa(
        criarPrevia(documento, prompts, titulo, pastaPdf, pai ? pai : QApplication::activeWindow()));
    previa->exec();
}

} // namespace vestra::report
