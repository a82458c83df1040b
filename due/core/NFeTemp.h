#pragma once

// The NF-e import's scratch tables: rows gathered from the invoices while they
// are read and dropped when the import ends; no database table behind them.

#include <QString>
#include <QVector>

#include <optional>

namespace vestra::due {

// Classification of an invoice's goods: NCM, NALADI, destaque and attribute,
// each with the code of its row in the code tables once found.
struct NFeTemp {
    QString ncm; // 8
    std::optional<int> ncmCodigo;
    QString naladi; // 8
    std::optional<int> naladiCodigo;
    QString destaque; // 2
    std::optional<int> destaqueCodigo;
    QString atributo; // 150
    std::optional<int> atributoCodigo;
};

// A drawback act read from an invoice, for the items of its NCM.
struct NFeDrawbackTemp {
    QString ncm; // 8
    std::optional<int> ncmCodigo;
    QString atoConcessorio;     // 11
    QString itemAtoConcessorio; // 3
    QString tipo;               // 4, a code of tiposDrawback()
    QString cnpj;               // 15
    std::optional<double> valorComCob;
    std::optional<double> valorSemCob;
    QString enquadramento; // 6
};

using TabelaNFeTemp = QVector<NFeTemp>;
using TabelaNFeDrawbackTemp = QVector<NFeDrawbackTemp>;

} // namespace vestra::due
