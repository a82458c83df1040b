#pragma once

// "Gerar adição": the cover's totals of weight, addition/deduction, freight
// and insurance apportioned over its items, then the items grouped into
// additions of at most five, with their manufacturer and drawback lines.
//
// Pure: the cover, its items (in COD_ITEM order) and the registers come in
// as rows by column name, the questions go through Prompts, and the items as
// they end and the new additions come out. Nothing is written here; the
// caller replaces the cover's additions with the result in one batch.
//
// Every stored money value goes through R2 and every quantity through R5
// (io::R2 / io::R5). Each apportionment's rounding residue goes to the item
// with the largest base value (the last of equals), so that the items' sum
// equals the share of the cover total to the cent (to five decimals for the
// weight) and the lot file's consistency check passes.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

namespace vestra {
class Prompts;
}

namespace vestra::re {

// A row's values by column name; an absent or null value is empty.
using Linha = QHash<QString, QVariant>;

// Empty: absent, null or an empty text.
inline bool valorVazio(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}
// A column's number, 0 when empty.
inline double numeroDe(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    return valorVazio(v) ? 0.0 : v.toDouble();
}

// What the run reads of a party register row.
struct ParteRegistro {
    QString cnpj;
    QString cpf;
    QString uf;
};

// The NCM data an addition takes from TB_NCM.
struct NcmAdicao {
    QString descricao;
    QVariant unidadeMedida;
};

struct RegistrosAdicao {
    QHash<int, ParteRegistro> fabricantes;  // FABRICANTE rows by CODIGO
    QHash<int, ParteRegistro> exportadores; // EXPORTADOR rows by CODIGO_EXPORTADOR
    // TB_NCM by NCM + "|" + NCM_DESTAQUE (the first row of each pair).
    QHash<QString, NcmAdicao> ncm;
    static QString chaveNcm(const QString &ncm, const QString &destaque) { return ncm + u'|' + destaque; }
};

struct AdicaoGerada {
    Linha linha;                // PROCESSO_CAPA_ADICAO (COD_ADICAO 1, 2, ...; no parent keys)
    QVector<Linha> fabricantes; // PROCESSO_FABRICANTE lines, in order (no keys)
    QVector<Linha> drawbacks;   // PROCESSO_CAPA_ADICAO_DRAWBACK lines (COD_DRAWBACK 1, 2, ...)
};

struct ResultadoGeracao {
    Linha capa;                  // the cover as it ends
    bool capaAlterada = false;   // PAGTOTAL_PESO_TOTAL was filled from the items
    QVector<Linha> itens;        // every item as it ends, in the order given
    QVector<AdicaoGerada> adicoes;
};

// The four ratios of a run, from the cover; all 0 when PAGTOTAL_VALOR_FOB is
// not above 0, and rA also when FOB minus the addition/deduction is not.
struct RazoesRateio {
    double peso = 0;
    double frete = 0;
    double seguro = 0;
    double acrescimo = 0;
};
RazoesRateio razoesRateio(const Linha &capa);

// The value of an item's (or product's) unit-value column, worked out from
// its total and quantity: 0 when either is 0. `coluna` is one of
// ME_COM_VALOR_CV, ME_VALOR_CV, PL_VALOR_CV and their _LE twins.
double valorUnitarioLinha(const Linha &item, const QString &coluna);

// The manufacturer's identity as an addition and its lines store it: the
// CNPJ when there is one, otherwise the CPF.
QString identidadeParte(const QString &cnpj, const QString &cpf);

// Runs the steps with the user's answers. `itens` are the cover's items in
// COD_ITEM order, each with the looked-up FABRICANTE_CNPJ / FABRICANTE_CPF
// of its manufacturer.
ResultadoGeracao gerarAdicoes(const Linha &capa, QVector<Linha> itens, const RegistrosAdicao &registros,
                              Prompts &prompts);

// An addition takes at most this many items.
inline constexpr int kItensPorAdicao = 5;
// An item whose description is longer has an addition of its own.
inline constexpr int kDescricaoMaxAdicao = 130;

// Where the run keeps what it added to a split item's CV columns (freight and
// insurance answered per item, the addition/deduction), so that the next run
// takes it back before apportioning again.
inline const QString kAcrescidoComCobertura = QStringLiteral("PT_RATEIO_COM_COBERTURA_CV");
inline const QString kAcrescidoSemCobertura = QStringLiteral("PT_RATEIO_SEM_COBERTURA_CV");

} // namespace vestra::re
