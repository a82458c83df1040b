#pragma once

// Number texts of the whole program: the rounding rule, Brazilian display
// ("1.234,56") and the reading of typed, pasted and imported decimal text.
// Never printf("%.2f") nor the C locale's decimal point.

#include <QString>
#include <QStringView>

#include <optional>

namespace vestra::io {

// The rounding rule: the value's decimal text with 15 significant digits,
// then half away from zero to `casas` decimals. 2.675 gives 2.68, 12 x
// 2.72875 gives 32.75, and no result is -0.
double arredondar(double valor, int casas);

// The value rounded by the rule and written with "," before `casas`
// decimals, with "." between thousands when `milhares`. Never "-0,00".
QString formatarNumero(double valor, int casas, bool milhares);

// Formats as a display format says: "#,##0.00" (thousands and two decimals),
// "0.00000", "#0"; an empty format writes up to 15 significant digits.
QString formatarComMascara(double valor, const QString &formato);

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

} // namespace vestra::io
