/*
 * Text helpers for Brazilian codes: modulus-11 check digits of the NF-e access key, CNPJ and CPF,
 * filtering and trimming of characters, and expansion of the process-reference mask. Each function
 * takes its input by const reference and returns a new value. The only state is the function-local
 * static regular expressions, built once on first use.
 */
#include "app/core/Texto.h"

#include <QRegularExpression>

namespace vestra {

bool ValidarChaveAcesso(const QString &chave)
{
    const QString k = RemoverEspacos(chave);
    if (k.size() != 44)
        return false;
    for (QChar ch : k)
        if (ch < u'0' || ch > u'9')
            return false;
    int soma = 0;
    int peso = 2;
    // Weights run from 2 to 9 starting at the rightmost of the first 43 digits and moving left,
    // restarting at 2 after 9; position 43 is the check digit itself.
    for (int i = 42; i >= 0; --i) {
        soma += (k[i].unicode() - u'0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // A key of 44 zeros sums to 0 and is refused, even though its check digit would compute as 0
    // and match.
    if (soma == 0)
        return false;
    const int r = soma % 11;
    // Remainders 0 and 1 give digit 0, others 11 minus the remainder: sum 100 gives r 1 and digit
    // 0; sum 105 gives r 6 and digit 5.
    const int digito = r < 2 ? 0 : 11 - r;
    return k[43].unicode() - u'0' == digito;
}

QString ZerosEsquerda(const QString &texto, int tamanho)
{
    // A text already as long as `tamanho`, or longer, comes back unchanged and is never cut.
    if (texto.size() >= tamanho)
        return texto;
    return QString(tamanho - texto.size(), QLatin1Char('0')) + texto;
}

namespace {
bool imprimivel(QChar c)
{
    return c.unicode() >= 33 && c.unicode() <= 126;
}
} // namespace

QString LimparExtremos(const QString &texto)
{
    qsizetype inicio = 0;
    while (inicio < texto.size() && !imprimivel(texto[inicio]))
        ++inicio;
    // The 255 cap applies after the leading characters are dropped and before the trailing ones
    // are, so the result can be shorter than 255 even for a longer input.
    QString r = texto.mid(inicio, 255);
    qsizetype fim = r.size();
    while (fim > 0 && !imprimivel(r[fim - 1]))
        --fim;
    r.truncate(fim);
    return r;
}

QString RemoverCaractere(QChar c, const QString &texto)
{
    QString r = texto;
    r.remove(c);
    return r;
}

QString RemoverEspacos(const QString &texto)
{
    return RemoverCaractere(QLatin1Char(' '), texto);
}

QString SomenteNumeros(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar ch : texto)
        if (ch >= u'0' && ch <= u'9')
            r += ch;
    return r;
}

QString SubstituirCaractere(QChar c, const QString &substituto, const QString &texto)
{
    QString r = texto;
    r.replace(c, substituto);
    return r;
}

QString SomenteAlfanumericos(const QString &texto)
{
    QString r;
    for (QChar c : texto) {
        // Lower-case letters are kept as upper case; a character whose upper case falls outside
        // A-Z and 0-9, such as an accented letter, is dropped.
        const QChar m = c.toUpper();
        if ((m >= QLatin1Char('0') && m <= QLatin1Char('9')) || (m >= QLatin1Char('A') && m <= QLatin1Char('Z')))
            r += m;
    }
    return r;
}

namespace {

int digitoModulo11(const QString &base, int pesoInicial)
{
    int soma = 0, peso = pesoInicial;
    for (QChar c : base) {
        // Each character weighs its code minus 48, so a digit weighs its value and 'A' weighs 17.
        soma += (c.unicode() - 48) * peso;
        // Weights fall from pesoInicial to 2 and then wrap to 9: starting at 5 they run 5, 4, 3,
        // 2, 9, 8, and so on.
        peso = peso == 2 ? 9 : peso - 1;
    }
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

bool repetido(const QString &t)
{
    // at(0) needs a non-empty string; both callers reach this only after the pattern has matched a
    // fixed, non-zero length.
    return t.count(t.at(0)) == t.size();
}

} // namespace

bool ValidarCnpj(const QString &cnpj)
{
    QString t;
    for (QChar c : cnpj)
        if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-') && !c.isSpace())
            t += c.toUpper();
    static const QRegularExpression forma(QStringLiteral("^[0-9A-Z]{12}[0-9]{2}$"));
    if (!forma.match(t).hasMatch() || repetido(t))
        return false;
    const int d1 = digitoModulo11(t.left(12), 5);
    // The second digit is computed over the first twelve characters followed by the first digit,
    // starting at weight 6.
    const int d2 = digitoModulo11(t.left(12) + QChar(u'0' + d1), 6);
    return t.at(12).unicode() - u'0' == d1 && t.at(13).unicode() - u'0' == d2;
}

bool ValidarCpf(const QString &cpf)
{
    QString t;
    for (QChar c : cpf)
        if (c != QLatin1Char('.') && c != QLatin1Char('-') && !c.isSpace())
            t += c;
    static const QRegularExpression forma(QStringLiteral("^[0-9]{11}$"));
    if (!forma.match(t).hasMatch() || repetido(t))
        return false;
    auto digito = [&t](int n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += (t.at(i).unicode() - u'0') * (n + 1 - i);
        const int r = soma % 11;
        return r < 2 ? 0 : 11 - r;
    };
    return t.at(9).unicode() - u'0' == digito(9) && t.at(10).unicode() - u'0' == digito(10);
}

QString aplicarMascara(const QString &mascara, const QString &sequencia, const QDate &hoje)
{
    QString r = mascara;
    r.replace(QStringLiteral("%SEQ%"), sequencia);
    r.replace(QStringLiteral("%ANO%"), hoje.toString(QStringLiteral("yy")));
    return r;
}

QString expandirReferencia(const QString &mascara, const QString &digitado, const QDate &hoje)
{
    static const QRegularExpression inteiro(QStringLiteral("^\\d+$"));
    const QString t = digitado.trimmed();
    // With no mask, or when the trimmed text is not only digits, the text comes back as typed,
    // blanks included.
    if (mascara.trimmed().isEmpty() || !inteiro.match(t).hasMatch())
        return digitado;
    bool ok = false;
    const qulonglong n = t.toULongLong(&ok);
    // The number is zero-padded to at least four digits, so "7" and "007" both become "0007" while
    // "12345" stays; a number too large for qulonglong is used as the trimmed digits typed.
    const QString sequencia = ok ? QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) : t;
    return aplicarMascara(mascara.trimmed(), sequencia, hoje);
}

} // namespace vestra
