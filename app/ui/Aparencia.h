#pragma once

// Language, number and date formats, and the program's pictures.

#include <QPixmap>
#include <QString>

class QApplication;

namespace vestra {

// Qt's own texts in Brazilian Portuguese (buttons "Sim"/"Não", file dialogs)
// and the formats of the whole process: "," as decimal separator and dates
// as dd/mm/yyyy.
void configurarIdioma(QApplication &app);
// The program's identity, language and style (the platform's, with text
// fields framed cheaply). No display name is set: the window
// system would append it to every title ("Atenção — Vestra"), and titles are
// the program's own texts.
void configurarAplicacao(QApplication &app);
void definirFormatos();

// A picture with the program's name, drawn at the size asked.
QPixmap imagemVestra(const QSize &tamanho, const QString &subtitulo = {});

// The maker's homepage (VESTRA.INI, section GERAL, key HOMEPAGE).
QString enderecoHomepage(const QString &vestraIni);

} // namespace vestra
