#pragma once

// Text routines for codes, keys and numbers.

#include <QChar>
#include <QString>

namespace vestra {

// Check digit (modulus 11) of the 44-digit NF-e access key; blanks between
// the digit groups are ignored. Any malformed key is simply invalid.
bool ValidarChaveAcesso(const QString &chave);

// Puts "0" in front until the text is `tamanho` long.
QString ZerosEsquerda(const QString &texto, int tamanho);

// Drops blanks, control characters and non-ASCII characters at both ends,
// keeping at most 255 characters after the leading ones are gone.
QString LimparExtremos(const QString &texto);

QString RemoverCaractere(QChar c, const QString &texto);
QString RemoverEspacos(const QString &texto);
QString SomenteNumeros(const QString &texto);
QString SubstituirCaractere(QChar c, const QString &substituto, const QString &texto);

} // namespace vestra
