#pragma once

// The totals window's logic ("Soma"): the item values summed and set against
// the header totals, the corrections of single items, and the CSV of the
// item values. It runs over every item of the DU-E, whatever the item filter.

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace vestra {

class Clock;
class Prompts;
class TDM;
} // namespace vestra

namespace vestra::due {

// One column of the totals: header total, item column, how each item's value
// is rounded before it is added and how many decimals the boxes show.
struct ColunaSoma {
    QString totalCapa;  // TOTAL_CV
    QString coluna;     // VALOR_CV
    QString legendaCapa;  // " Valor CV "
    QString legendaSoma;  // " Valor Total (CV) "
    QString legendaGrade; // "Valor CV"
    int casasItem = 2;  // rounding of each item's value
    int casasTexto = 2; // decimals shown
};
const QVector<ColunaSoma> &colunasSoma(); // CV, LE, freight, insurance, additions, discount, reais, weight

struct LinhaSoma {
    double capa = 0;      // null as 0
    double soma = 0;
    double diferenca = 0; // capa - soma
    QString textoCapa;    // with thousands, as the header shows it
    QString textoSoma;    // "0.00" ("0.00000") with the decimal comma
    QString textoDiferenca;
    bool zerada = false;  // the difference reads "0,00" ("0,00000"): blue, else red
};
// One line per colunasSoma() entry, over every item of the current DU-E.
QVector<LinhaSoma> somarItens(TDM &dm);

// The grid's "Alterar …" entries.
struct AlteracaoSoma {
    QString legenda; // "Alterar Valor &CV"
    QString titulo;  // "Valor CV"
    QString coluna;  // VALOR_CV
    int casas = 2;   // R2 or R5, also the decimals of the default
    int indiceSoma;  // its column in colunasSoma()
};
const QVector<AlteracaoSoma> &alteracoesSoma();

// Asks the current item's new value: "-" puts the whole remaining difference
// of the column on it, a number replaces it, an empty answer leaves it, and
// Cancel stores the value shown again. A text that is no number is told and
// the item's edit is cancelled. When the item's commercial unit is 10 a new
// net weight is also its statistical quantity. True when the item was saved.
bool alterarValorItem(TDM &dm, Prompts &prompts, const AlteracaoSoma &alteracao);

// The CSV of the item values: header and one line per item.
inline const QString kCabecalhoCsvSoma = QStringLiteral(
    "ITEM;VALOR CV;VALOR LE;VALOR FRETE;VALOR SEGURO;VALOR ACRESCIMO;VALOR DESCONTO; VALOR REAL;PESO LIQUIDO");
QStringList linhasCsvSoma(TDM &dm);
// Asks where ("CSV-ddmmyyyyhhmmss.csv" in the configured XML folder) and
// writes the file whole or not at all. The path written; none when the user
// cancelled. Throws std::runtime_error naming the reason when it cannot be
// written.
std::optional<QString> exportarCsvSoma(TDM &dm, Prompts &prompts, const Clock &relogio);

} // namespace vestra::due
