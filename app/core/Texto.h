#pragma once

// Text routines for codes, keys and numbers.

#include <QChar>
#include <QDate>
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

// What a CNPJ may hold: digits and, since the alphanumeric CNPJ, letters
// (upper case); punctuation of masks and blanks are dropped.
QString SomenteAlfanumericos(const QString &texto);

// Check digits (modulus 11) of a CNPJ: twelve letters or digits and two
// digits, each character weighing its code minus 48, so the numeric CNPJ
// checks as it always did. Mask punctuation is ignored; a CNPJ of one
// repeated digit is invalid.
bool ValidarCnpj(const QString &cnpj);
// Check digits of an 11-digit CPF; punctuation ignored, one repeated digit invalid.
bool ValidarCpf(const QString &cpf);

// The process-reference mask: every "%SEQ%" replaced by `sequencia` and
// every "%ANO%" by the year's last two digits.
QString aplicarMascara(const QString &mascara, const QString &sequencia, const QDate &hoje);

// A reference typed into a declaration window: with a mask and a whole
// number typed, the mask with that number (at least four digits) and the
// year; the text as typed otherwise.
QString expandirReferencia(const QString &mascara, const QString &digitado, const QDate &hoje);

} // namespace vestra
