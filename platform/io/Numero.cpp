/*
 * Turns doubles into display and XML text and reads typed decimal text back, working on decimal
 * digit strings rather than the C locale. arredondar is the shared step: it takes the value's
 * 15-significant-digit scientific text, rounds that digit string half away from zero and parses
 * the result. formatarNumero and formatarComMascara round through it before writing. lerNumero
 * checks the separator and grouping rules on the text, rebuilds a canonical "-1234.56" string and
 * parses only that, and recusaNumero reruns it to word the refusal.
 */
#include "platform/io/Numero.h"

#include <QList>

#include <charconv>
#include <cmath>
#include <string>

namespace vestra::io {

namespace {

// Parses C-form text with "." as the point, whatever the locale; on text it cannot parse the
// result stays 0.
double lerDecimalC(const std::string &texto)
{
    double v = 0;
    std::from_chars(texto.data(), texto.data() + texto.size(), v);
    return v;
}

// True only for a non-empty run of ASCII 0-9, so an empty group or field always fails the callers'
// checks.
bool soDigitos(QStringView t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "1.234.567" -> "1234567" when every group after the first has three digits
// and the first one to three; empty otherwise.
QString semMilhares(QStringView t)
{
    const auto grupos = t.split(u'.');
    if (grupos.size() < 2 || grupos[0].size() < 1 || grupos[0].size() > 3 || !soDigitos(grupos[0]))
        return {};
    QString r = grupos[0].toString();
    for (qsizetype i = 1; i < grupos.size(); ++i) {
        if (grupos[i].size() != 3 || !soDigitos(grupos[i]))
            return {};
        r += grupos[i];
    }
    return r;
}

} // namespace

double arredondar(double valor, int casas)
{
    // Zero, -0 included, comes back as +0.0; NaN and infinities pass through unchanged.
    if (!std::isfinite(valor) || valor == 0)
        return valor == 0 ? 0.0 : valor;
    // 15 significant digits: "d.dddddddddddddde+XX".
    char buf[64];
    const auto fim = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific, 14).ptr;
    const std::string texto(buf, fim);
    const size_t e = texto.find('e');
    // Drops the point: 2.675 gives "2.67500000000000e+00", so digitos is "267500000000000" and
    // expoente is 0.
    std::string digitos = texto.substr(0, 1) + texto.substr(2, e - 2); // 15 digits
    const int expoente = std::stoi(texto.substr(e + 1));
    // Digits that stay: those before the `casas`-th decimal place.
    const int ficam = expoente + 1 + casas;
    // With casas 2, 2.675 gives ficam 0+1+2 = 3; when all 15 digits stay, the 15-digit text itself
    // is the answer.
    if (ficam >= int(digitos.size()))
        return std::copysign(lerDecimalC(texto), valor);
    // The value is below a tenth of the last kept place (0.0004 to 2 decimals gives ficam -1), so
    // it rounds to zero.
    if (ficam < 0)
        return 0.0;
    std::string mantidos = digitos.substr(0, size_t(ficam));
    // For 2.675, mantidos "267" and a next digit of '5' give "268". A run of nines carries, so
    // "999" becomes "1000" and 9.995 gives 10. With ficam 0, mantidos is empty and a first digit
    // of 5 or more yields "1", so 0.005 gives 0.01.
    if (digitos[size_t(ficam)] >= '5') {
        int i = int(mantidos.size()) - 1;
        for (; i >= 0 && mantidos[size_t(i)] == '9'; --i)
            mantidos[size_t(i)] = '0';
        if (i >= 0)
            ++mantidos[size_t(i)];
        else
            mantidos.insert(mantidos.begin(), '1');
    }
    // An empty or all-zero result returns +0.0, so a small negative never rounds to -0.
    if (mantidos.empty() || mantidos.find_first_not_of('0') == std::string::npos)
        return 0.0;
    // "268e-2" parses to 2.68; the sign was kept out of the digits and is put back here.
    const double r = lerDecimalC(mantidos + "e" + std::to_string(-casas));
    return valor < 0 ? -r : r;
}

QString formatarNumero(double valor, int casas, bool milhares, Separador separador)
{
    const QLatin1Char decimal(separador == Separador::Virgula ? ',' : '.');
    const QLatin1Char milhar(separador == Separador::Virgula ? '.' : ',');
    // Rounding first means the fixed text below holds only the rounded digits, and r is never -0,
    // so no "-0,00".
    const double r = arredondar(valor, casas);
    char buf[400];
    const auto fim = std::to_chars(buf, buf + sizeof buf, std::fabs(r), std::chars_format::fixed, casas).ptr;
    const QString texto = QString::fromLatin1(buf, fim - buf);
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    QString inteiro = ponto < 0 ? texto : texto.left(ponto);
    const QString fracao = ponto < 0 ? QString() : texto.mid(ponto + 1);
    // Marks go in from the right every three digits: "1234567" gets them at 4, then 1, giving
    // "1.234.567" with Virgula.
    if (milhares)
        for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3)
            inteiro.insert(i, milhar);
    QString resultado = fracao.isEmpty() ? inteiro : inteiro + decimal + fracao;
    if (r < 0)
        resultado.prepend(QLatin1Char('-'));
    return resultado;
}

QString comoTexto(double valor, Separador separador)
{
    // The 15 significant digits, written out in full, without trailing zeros.
    if (!std::isfinite(valor))
        return QString::number(valor);
    if (valor == 0)
        return QStringLiteral("0");
    char buf[64];
    const auto fim = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific, 14).ptr;
    const std::string texto(buf, fim);
    const size_t e = texto.find('e');
    std::string digitos = texto.substr(0, 1) + texto.substr(2, e - 2);
    const int expoente = std::stoi(texto.substr(e + 1));
    while (digitos.size() > 1 && digitos.back() == '0')
        digitos.pop_back();
    std::string inteiro, fracao;
    // 0.0125 (digits "125", expoente -2) gives "0" and "0125"; 1500 (digits "15", expoente 3) pads
    // to "1500" with no fraction; 2.5 splits into "2" and "5".
    if (expoente < 0) {
        inteiro = "0";
        fracao = std::string(size_t(-expoente - 1), '0') + digitos;
    } else if (size_t(expoente) + 1 >= digitos.size()) {
        inteiro = digitos + std::string(size_t(expoente) + 1 - digitos.size(), '0');
    } else {
        inteiro = digitos.substr(0, size_t(expoente) + 1);
        fracao = digitos.substr(size_t(expoente) + 1);
    }
    QString t = QString::fromStdString(inteiro);
    if (!fracao.empty())
        t += QLatin1Char(separador == Separador::Virgula ? ',' : '.') + QString::fromStdString(fracao);
    return valor < 0 ? QLatin1Char('-') + t : t;
}

QString formatarComMascara(double valor, const QString &formato, Separador separador)
{
    if (formato.isEmpty())
        return comoTexto(valor, separador);
    // Only the text after the last "." counts: "#,##0.00" gives casas 2 and, with "," before that
    // point, thousands marks; "#0" gives casas 0 without marks.
    const qsizetype ponto = formato.lastIndexOf(QLatin1Char('.'));
    const int casas = ponto < 0 ? 0 : int(formato.size() - ponto - 1);
    const bool milhares = formato.left(ponto < 0 ? formato.size() : ponto).contains(QLatin1Char(','));
    return formatarNumero(valor, casas, milhares, separador);
}

LeituraNumero lerNumero(QStringView entrada)
{
    LeituraNumero leitura;
    QStringView t = entrada.trimmed();
    QString sinal;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        if (t.startsWith(u'-'))
            sinal = QStringLiteral("-");
        t = t.mid(1);
    }
    if (t.isEmpty())
        return leitura;
    QString inteiro, fracao;
    const qsizetype virgula = t.indexOf(u',');
    // The fraction after a comma must be digits, so "12," is refused, while ",5" reads as 0.5.
    // Dots before the comma must form exact thousands groups, or semMilhares returns empty and the
    // digit check refuses it.
    if (virgula >= 0) {
        if (t.indexOf(u',', virgula + 1) >= 0)
            return leitura;
        const QStringView antes = t.left(virgula);
        fracao = t.mid(virgula + 1).toString();
        if (!soDigitos(fracao))
            return leitura;
        if (antes.isEmpty())
            inteiro = QStringLiteral("0");
        else if (antes.contains(u'.'))
            inteiro = semMilhares(antes);
        else
            inteiro = antes.toString();
        if (!soDigitos(inteiro))
            return leitura;
    } else {
        const qsizetype pontos = t.count(u'.');
        if (pontos == 0) {
            inteiro = t.toString();
        } else if (pontos > 1) {
            inteiro = semMilhares(t);
        } else {
            const qsizetype p = t.indexOf(u'.');
            const QStringView antes = t.left(p);
            const QStringView depois = t.mid(p + 1);
            // Empty digits after a lone dot are refused, so "5." fails while ".5" reads as 0.5.
            if (!soDigitos(depois) || (!antes.isEmpty() && !soDigitos(antes)))
                return leitura;
            // "1.234" and "12.345" are ambiguous; "0.125", "012.345" and "1234.567" read as
            // decimals.
            if (depois.size() == 3 && !antes.isEmpty() && antes.size() <= 3 && antes != u"0" && antes[0] != u'0') {
                leitura.ambiguo = true;
                return leitura;
            }
            inteiro = antes.isEmpty() ? QStringLiteral("0") : antes.toString();
            fracao = depois.toString();
        }
        if (!soDigitos(inteiro))
            return leitura;
    }
    // "-1.234,56" becomes "-1234.56" before the parse; a zero result is stored as +0.0.
    const QString canonico = sinal + inteiro + (fracao.isEmpty() ? QString() : QLatin1Char('.') + fracao);
    const double v = lerDecimalC(canonico.toStdString());
    leitura.valor = v == 0 ? 0.0 : v;
    return leitura;
}

QString recusaNumero(QStringView texto)
{
    const QString t = texto.trimmed().toString();
    const LeituraNumero l = lerNumero(t);
    if (l.valor)
        return {};
    if (l.ambiguo) {
        // Both readings, so the user sees which one to type.
        QString milhar = t, decimal = t;
        milhar.remove(QLatin1Char('.'));
        decimal.replace(QLatin1Char('.'), QLatin1Char(','));
        return QStringLiteral("\"%1\" é ambíguo: escreva %2 ou %3 (a vírgula separa os decimais).")
            .arg(t, milhar, decimal);
    }
    return QStringLiteral("\"%1\" não é um número válido (a vírgula separa os decimais: 1.234,56).").arg(t);
}

QString recusaInteiro(QStringView texto)
{
    const QString t = texto.trimmed().toString();
    bool ok = false;
    t.toInt(&ok);
    return ok ? QString() : QStringLiteral("\"%1\" não é um número inteiro válido.").arg(t);
}

} // namespace vestra::io
