#pragma once

// The RE's check of its additions ("Calculo"): the cover's totals against
// the sums over its additions, the corrections of one item carried into its
// addition and the addition's single manufacturer and drawback lines, and
// the two CSV lists. Pure: rows in, rows and texts out.

#include "re/core/GeracaoAdicao.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace vestra {
class Prompts;
}

namespace vestra::re {

// One total of the cover beside the sum over the additions.
struct TotalCalculo {
    QString capaRotulo;  // " Valor total (CIF) "
    QString somaRotulo;  // " Valor Total (CV) "
    QString capaColuna;  // PAGTOTAL_VALOR_TOTAL
    double capa = 0;
    double soma = 0;
    QString capaTexto;       // the cover's total as shown
    QString somaTexto;       // the sum as shown: "1000,00" ("300,00000")
    QString diferencaTexto;  // cover - sum, "0,00" ("0,00000" for the weight)
    bool colorida = false;   // shown red or blue
    bool zero() const;       // the difference's text is exactly zero
};

// The eight totals in the window's order.
QVector<TotalCalculo> totaisCalculo(const Linha &capa, const QVector<Linha> &adicoes);

// The seven corrections of the item grid's menu.
enum class AlteracaoCalculo { ValorCv, ValorLe, Frete, Seguro, Umc, Ume, Peso };

// Menu caption of a correction ("&Alterar Valor &CV C/Cob e S/ Cob", ...).
QString rotuloAlteracao(AlteracaoCalculo a);

// The rows one correction reads and changes.
struct ItemCalculo {
    Linha capa;
    Linha item;
    std::optional<Linha> adicao;  // the item's addition; none when ADICAO is empty or not found
    QVector<Linha> outrosItens;   // the addition's other items (for the lines' sums)
    QVector<Linha> fabricantes;   // the addition's manufacturer lines
    QVector<Linha> drawbacks;     // the addition's drawback lines
};

// Asks the new value(s) with the current one proposed and changes the rows
// of `c` in place. An answer that is not a number is refused with the
// reading rule's message; then, or when a box is cancelled, nothing changes
// and the result is false.
bool alterarItem(AlteracaoCalculo a, ItemCalculo &c, Prompts &prompts);

// The CSV lists: header and one line per row, ";" between fields, numbers
// in the general form with ",", no quoting. As a file: Windows-1252, CR LF.
QStringList csvAdicoes(const QVector<Linha> &adicoes);
QStringList csvItens(const QVector<Linha> &itens);
QByteArray arquivoCsv(const QStringList &linhas);

} // namespace vestra::re
