/*
 * Implements the RE editor rules that need no database: the fixed enquadramento table and the
 * columns a record's codes enable, the cover totals, the per-item grouping tags, the statistical
 * quantity, the labels, the cover reference and the extract program's arguments. The functions are
 * independent and share no state except the table, which is built once on first call and returned
 * by reference.
 */
#include "re/core/RegrasRe.h"

#include "app/core/Texto.h"

#include <cmath>

namespace vestra::re {

using namespace Qt::StringLiterals;

const QList<RegraEnquadramento> &regrasEnquadramento()
{
    static const QList<RegraEnquadramento> regras{
        {u"ENQ_DATA_LIMITE"_s, u"Data Limite"_s, {u"80102"_s, u"80114"_s, u"90003"_s, u"90005"_s, u"90113"_s}},
        {u"ENQ_NUM_RC"_s, u"Num. RC"_s, {u"81501"_s, u"81502"_s, u"81503"_s}},
        {u"ENQ_NUM_RV"_s, u"Num. RV"_s, {u"81301"_s}},
        {u"ENQ_GE_DE_RE"_s, u"GE/DE/RE"_s,
         {u"80170"_s, u"81195"_s, u"99103"_s, u"99106"_s, u"99111"_s, u"99114"_s}},
        {u"ENQ_DI_RI"_s, u"DI/ RI"_s, {u"99108"_s, u"99122"_s, u"99123"_s, u"99124"_s, u"99125"_s}},
        {u"ENQ_DSI"_s, u"DSI"_s, {u"99108"_s, u"99122"_s, u"99123"_s}},
    };
    return regras;
}

QSet<QString> enquadramentoHabilitado(const QStringList &codigos)
{
    QSet<QString> habilitadas;
    // Blank codes are skipped; a column enabled by several codes is inserted only once because the
    // result is a set.
    for (const RegraEnquadramento &r : regrasEnquadramento())
        for (const QString &c : codigos)
            if (!c.trimmed().isEmpty() && r.codigos.contains(c.trimmed()))
                habilitadas.insert(r.coluna);
    return habilitadas;
}

TotaisCapa totaisCapa(double comCobertura, double semCobertura, double frete, double seguro, double acrescimo)
{
    TotaisCapa t;
    t.total = comCobertura + semCobertura;
    t.fob = t.total - seguro - frete;
    // Zero or negative moves both totals down by its magnitude. For example, 100 + 50 with freight
    // 10, insurance 5 and -3 gives total 147 and FOB 132.
    const double ajuste = acrescimo > 0 ? std::abs(acrescimo) : -std::abs(acrescimo);
    t.fob += ajuste;
    t.total += ajuste;
    return t;
}

std::optional<QString> codigoItemUnico(int indice)
{
    if (indice < 0 || indice >= kMaximoItemUnico)
        return std::nullopt;
    const auto letra = [](int n) { return QChar(u'A' + n); };
    const auto digito = [](int n) { return QChar(u'0' + n); };
    const auto par = [](QChar a, QChar b) { return QString(a) + b; };
    // For example, 37 gives "D7", 265 gives "5A" (digit first), and 547 gives "BB".
    if (indice < 260)
        return par(letra(indice / 10), digito(indice % 10));
    indice -= 260;
    if (indice < 260)
        return par(digito(indice % 10), letra(indice / 10));
    indice -= 260;
    return par(letra(indice / 26), letra(indice % 26));
}

std::optional<double> quantidadeEstatistica(const UnidadeConversao &unidade, double quantidadeComercial,
                                            double pesoLiquido)
{
    if (unidade.conversao.trimmed() != u"Sim"_s)
        return std::nullopt;
    // For example, a divide unit on net weight 2500 with factor 1000 gives 2.5. A zero factor
    // gives nothing when dividing but 0 when multiplying.
    const double base = unidade.base != 0 ? pesoLiquido : quantidadeComercial;
    if (unidade.operacao != 0)
        return unidade.fator != 0 ? std::optional<double>(base / unidade.fator) : std::nullopt;
    return base * unidade.fator;
}

QString textoResCadastradas(int covers)
{
    return u"Há "_s + QString::number(covers) + u" RE\\s cadastradas."_s;
}

QString textoTotalCaracteres(int tamanho)
{
    return u"Total de caracteres: "_s + QString::number(tamanho);
}

QString referenciaCapa(const QString &referenciaProcesso, int numero)
{
    // For example, "ABCDEFGHIJ" and 7 give "ABCDEFGH-007". The field width is a minimum, so 1234
    // keeps all four digits.
    return referenciaProcesso.left(8) + u'-' + QStringLiteral("%1").arg(numero, 3, 10, QLatin1Char('0'));
}

std::optional<QStringList> argumentosExtratoRe(const QString &numeroRe, const QString &cnpj)
{
    // Formatting is stripped first, so "12/3456789-012" yields the 12 digits. The CNPJ is
    // uppercased and reduced to alphanumerics before its check.
    const QString numero = SomenteNumeros(numeroRe);
    const QString c = SomenteAlfanumericos(cnpj.toUpper());
    if (numero.size() != 12 || c.size() != 14 || !ValidarCnpj(c))
        return std::nullopt;
    return QStringList{numero, c};
}

} // namespace vestra::re
