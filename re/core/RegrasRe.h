#pragma once

// The RE editor's rules that need no data module: which enquadramento
// entries a set of codes opens, the cover totals, the one-addition-per-item
// codes, the statistical quantity from the commercial one, the cover
// reference and the arguments of the RE extract program.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vestra::re {

// An entry of the " ENQUADRAMENTO " group and the codes that enable it.
struct RegraEnquadramento {
    QString coluna;  // e.g. "ENQ_NUM_RV"
    QString legenda; // e.g. "Num. RV"
    QStringList codigos;
};
const QList<RegraEnquadramento> &regrasEnquadramento();
// The columns of regrasEnquadramento enabled by the record's codes (compared
// as trimmed text); every other governed column is disabled and cleared.
QSet<QString> enquadramentoHabilitado(const QStringList &codigos);

// The cover's totals on save: total = with + without exchange cover; FOB =
// total - insurance - freight; an addition (positive) or deduction
// (negative) moves both by its absolute value.
struct TotaisCapa {
    double total = 0;
    double fob = 0;
};
TotaisCapa totaisCapa(double comCobertura, double semCobertura, double frete, double seguro, double acrescimo);

// "&Item unico a todos": the grouping tag of the item at `indice` (from 0):
// "A0".."Z9", then "0A".."9Z", then "AA".."ZZ"; nothing past the last.
constexpr int kMaximoItemUnico = 260 + 260 + 676;
std::optional<QString> codigoItemUnico(int indice);

// A commercial unit of TB_UNIDADE_MEDIDA with its conversion.
struct UnidadeConversao {
    QString conversao; // "Sim" converts
    int operacao = 0;  // not 0: divide by the factor
    int base = 0;      // not 0: start from the net weight
    double fator = 0;
};
// The statistical quantity, or nothing when the unit does not convert.
std::optional<double> quantidadeEstatistica(const UnidadeConversao &unidade, double quantidadeComercial,
                                            double pesoLiquido);

// "Há n RE\s cadastradas." (the backslash is part of the text).
QString textoResCadastradas(int covers);
// The description length label.
QString textoTotalCaracteres(int tamanho);
// A new cover's reference: the process reference's first 8 characters, "-"
// and the cover's number in three digits.
QString referenciaCapa(const QString &referenciaProcesso, int numero);

// The RE extract program's arguments: the RE number as its 12 digits and
// the exporter's CNPJ as its 14 characters; nothing when either is not.
std::optional<QStringList> argumentosExtratoRe(const QString &numeroRe, const QString &cnpj);

} // namespace vestra::re
