#pragma once

// Number texts of the whole program: the rounding rule, Brazilian display
// ("1.234,56"), the "." texts of XML documents and web requests ("1234.56"
// whatever the locale) and the reading of typed, pasted and imported decimal
// text. Never printf("%.2f") nor the C locale's decimal point.

#include <QString>
#include <QStringView>

#include <optional>

namespace vestra::io {

// The rounding rule: the value's decimal text with 15 significant digits,
// then half away from zero to `casas` decimals. 2.675 gives 2.68, 12 x
// 2.72875 gives 32.75, and no result is -0.
double arredondar(double valor, int casas);

// R2 and R5: the value written with "0.00" or "0.00000" and read back, the
// rounding of the declaration calculations.
inline double R2(double valor) { return arredondar(valor, 2); }
inline double R5(double valor) { return arredondar(valor, 5); }

// The decimal separator of a text: "," for what the user sees, "." for XML
// documents and web requests (then "," groups thousands, where asked).
enum class Separador { Virgula, Ponto };

// The value rounded by the rule and written with the separator before
// `casas` decimals, with the other mark between thousands when `milhares`.
// Never "-0,00".
QString formatarNumero(double valor, int casas, bool milhares, Separador separador = Separador::Virgula);

// Formats as a display format says: "#,##0.00" (thousands and two decimals),
// "0.00000", "#0"; an empty format writes the value "as text": its shortest
// plain form of up to 15 significant digits (5 -> "5", 2.5 -> "2,5").
QString formatarComMascara(double valor, const QString &formato, Separador separador = Separador::Virgula);

// The forms of XML documents: "#0.00", "#0.00000" and "as text", with "."
// whatever the locale.
inline QString xml2(double valor) { return formatarNumero(valor, 2, false, Separador::Ponto); }
inline QString xml5(double valor) { return formatarNumero(valor, 5, false, Separador::Ponto); }
QString comoTexto(double valor, Separador separador);
inline QString xmlTexto(double valor) { return comoTexto(valor, Separador::Ponto); }

// Reads decimal text as typed, pasted or imported. The rule:
// - "," is the decimal separator; then "." may only group thousands:
//   "1.234,56" and "1234,56" are 1234.56; "1.23,4" is refused;
// - without a ",", a lone "." is the decimal point whenever it cannot group
//   thousands: "0.125" is 0.125, "1.5" is 1.5, "1234.5678" is 1234.5678;
//   several "." group thousands: "1.234.567" is 1234567;
// - a lone "." before exactly three digits after one to three digits other
//   than a lone zero ("12.345", "1.234") could be either: refused as
//   ambiguous, never read a thousand times larger or smaller.
// Blanks at both ends are ignored; a sign may lead.
struct LeituraNumero {
    std::optional<double> valor;
    bool ambiguo = false; // refused only because "." could mean either
};
LeituraNumero lerNumero(QStringView texto);

// Why a typed text is refused by the rule above, in the words the user
// reads ("\"1.500\" é ambíguo: ..."); empty when it is a number. Every
// place that reads a typed number shows this text.
QString recusaNumero(QStringView texto);
// The same for a whole number ("Item: ", a count): "12x3" and "1,5" are
// refused.
QString recusaInteiro(QStringView texto);

} // namespace vestra::io
