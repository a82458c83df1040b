/*
 * Builds a cover's RE additions from its items. A previous run's apportioned amounts are taken
 * back first, so a run can be repeated. Then, after a Yes/No question for each, the weight,
 * addition/deduction, freight and insurance totals of the cover are shared among the items, and
 * split-cover items also ask the user for two amounts. Items are then grouped into additions by a
 * key built from their fields, and each addition sums the items' money, quantity and unit values
 * and gets its drawback and manufacturer lines. `gerarAdicoes` works on copies of the cover and
 * items, and returns both with the additions in one `ResultadoGeracao`.
 */
#include "re/core/GeracaoAdicao.h"

#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"

#include <QStringList>

#include <cmath>
#include <functional>

namespace vestra::re {

using io::R2;
using io::R5;

namespace {

const QString kAtencao = QStringLiteral("Atenção");
// The text an option column must hold for `opcaoSim` to offer an apportionment.
const QString kSim = QStringLiteral("Sim");

bool vazio(const QVariant &v)
{
    return valorVazio(v);
}

double num(const Linha &l, const QString &coluna)
{
    return numeroDe(l, coluna);
}

QString txt(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    if (vazio(v))
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

// Yes/No warning box with No as the default button; only a Yes answer returns true.
bool perguntar(Prompts &p, const QString &texto)
{
    return p.mensagem(Icone::Aviso, kAtencao, texto, BotaoSim | BotaoNao, BotaoNao) == BotaoSim;
}

// How an item's values are split between with and without exchange cover.
enum class Cobertura { Com, Sem, Dividido };

// Only a positive value on one side with exactly zero on the other counts as single-cover. Both
// zero, both positive or a negative value all fall to `Dividido`. For example, com 100 and sem 0
// give `Com`, while 0 and 0 give `Dividido`.
Cobertura cobertura(const Linha &item, const QString &com, const QString &sem)
{
    const double c = num(item, com);
    const double s = num(item, sem);
    if (c > 0 && s == 0)
        return Cobertura::Com;
    if (s > 0 && c == 0)
        return Cobertura::Sem;
    return Cobertura::Dividido;
}

// Elsewhere the split is judged on the CV columns; the subtracting-freight branch judges it on the
// LE columns instead.
Cobertura coberturaCv(const Linha &item)
{
    return cobertura(item, QStringLiteral("PT_VALOR_COM_COBERTURA_CV"), QStringLiteral("PT_VALOR_SEM_COBERTURA_CV"));
}

// Sets the split of a single-cover item: its whole values go to the columns
// of its side. A split item keeps the values the user split (writing its
// whole value into the without-cover columns would count the with-cover part
// twice).
void definirCobertura(Linha &item)
{
    // An item with both sides zero counts as `Dividido`, so this leaves it untouched.
    switch (coberturaCv(item)) {
    case Cobertura::Com:
        item[QStringLiteral("PT_VALOR_COM_COBERTURA_CV")] = num(item, QStringLiteral("PT_VALOR_CV"));
        item[QStringLiteral("PT_VALOR_COM_COBERTURA_LE")] = num(item, QStringLiteral("PT_VALOR_LE"));
        break;
    case Cobertura::Sem:
        item[QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")] = num(item, QStringLiteral("PT_VALOR_CV"));
        item[QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")] = num(item, QStringLiteral("PT_VALOR_LE"));
        break;
    case Cobertura::Dividido:
        break;
    }
}

// Shares of one apportionment: each R(base x ratio), and the rounding
// residue against R(ratio x sum of bases) given to the item with the largest
// base (the last of equals).
QVector<double> partes(const QVector<double> &bases, double razao, int casas)
{
    // Worked example with bases {1, 1, 1}, ratio 1/3 and 2 places. Each share is 0.33, so the sum
    // is 0.99, while R(3 × 1/3) is 1.00. The 0.01 residue goes to index 2, giving {0.33, 0.33,
    // 0.34}, which sum to exactly the rounded total.
    const auto r = [casas](double v) { return io::arredondar(v, casas); };
    QVector<double> out(bases.size(), 0.0);
    // With no items or a zero ratio every share is 0 and no residue is computed.
    if (bases.isEmpty() || razao == 0)
        return out;
    double soma = 0;
    double somaBases = 0;
    int maior = 0;
    for (int i = 0; i < bases.size(); ++i) {
        out[i] = r(bases[i] * razao);
        soma = r(soma + out[i]);
        somaBases += bases[i];
        // `>=` lets a later equal base replace an earlier one, so the residue lands on the last of
        // the equals.
        if (std::abs(bases[i]) >= std::abs(bases[maior]))
            maior = i;
    }
    const double residuo = r(r(somaBases * razao) - soma);
    if (residuo != 0)
        out[maior] = r(out[maior] + residuo);
    return out;
}

// Text of the entry box for a split item; NCM and its highlight code are joined with no separator.
QString prompt(const Linha &item)
{
    return QStringLiteral("Item: ") + txt(item, QStringLiteral("COD_ITEM")) + u'\n' + QStringLiteral("Código: ")
           + txt(item, QStringLiteral("REFERENCIA")) + u'\n' + QStringLiteral("Descrição: ")
           + txt(item, QStringLiteral("DESCRICAO")) + u'\n' + QStringLiteral("NCM: ") + txt(item, QStringLiteral("NCM"))
           + txt(item, QStringLiteral("NCM_DESTAQUE")) + QStringLiteral("\n\nInforme o valor: ");
}

// One amount for a split item; an answer that is not a number counts as 0,
// a cancelled box keeps the proposal.
double valorDividido(Prompts &p, const QString &titulo, const Linha &item, double proposto)
{
    const QString proposta = io::formatarNumero(proposto, 2, false);
    const std::optional<QString> resposta = p.entrada(titulo, prompt(item), proposta);
    // A cancelled box keeps the proposal, rounded to 2 places.
    if (!resposta)
        return R2(proposto);
    const io::LeituraNumero lido = io::lerNumero(*resposta);
    // An answer `lerNumero` cannot read gives 0, not the proposal.
    return lido.valor ? R2(*lido.valor) : 0.0;
}

struct ValorDividido {
    double com = 0;
    double sem = 0;
};

// Asks for the with-cover amount, then the without-cover amount, each proposing the whole share.
// The answers are independent: for a share of 50 the user may answer 30 and 20, or anything else,
// and nothing checks that their sum equals the share.
ValorDividido perguntarDividido(Prompts &p, const QString &tituloCom, const QString &tituloSem, const Linha &item,
                                double proposto)
{
    ValorDividido v;
    v.com = valorDividido(p, tituloCom, item, proposto);
    v.sem = valorDividido(p, tituloSem, item, proposto);
    return v;
}

// Adds x and y to a split item's CV columns, keeping what was added for the
// next run to take back.
void acrescentarDividido(Linha &item, const ValorDividido &v)
{
    // Both sides grow by the answers, and the `kAcrescido` columns record the same amounts so that
    // the take-back loop at the start of `gerarAdicoes` subtracts them on the next run.
    // `PT_VALOR_CV` is then recomputed as the sum of the two sides, so it stays consistent with
    // them.
    item[QStringLiteral("PT_VALOR_COM_COBERTURA_CV")] = R2(num(item, QStringLiteral("PT_VALOR_COM_COBERTURA_CV")) + v.com);
    item[QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")] = R2(num(item, QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")) + v.sem);
    item[kAcrescidoComCobertura] = R2(num(item, kAcrescidoComCobertura) + v.com);
    item[kAcrescidoSemCobertura] = R2(num(item, kAcrescidoSemCobertura) + v.sem);
    item[QStringLiteral("PT_VALOR_CV")] =
        R2(num(item, QStringLiteral("PT_VALOR_COM_COBERTURA_CV")) + num(item, QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")));
}

// True when the cover's total column is not empty and its option column reads "Sim"; each
// apportionment checks this before asking its question.
bool opcaoSim(const Linha &capa, const QString &total, const QString &opcao)
{
    return !vazio(capa.value(total)) && txt(capa, opcao) == kSim;
}

// Cover columns that `copiarCabecalho` copies into every addition.
const QStringList &colunasCabecalho()
{
    static const QStringList c = {
        QStringLiteral("REFERENCIA"),
        QStringLiteral("EXP_CODIGO_EXPORTADOR"),
        QStringLiteral("EXP_CNPJ"),
        QStringLiteral("EXP_CPF"),
        QStringLiteral("EXP_EXPORTADOR"),
        QStringLiteral("IMP_CODIGO_IMPORTADOR"),
        QStringLiteral("IMP_NOME"),
        QStringLiteral("IMP_ENDERECO"),
        QStringLiteral("IMP_PAIS_COD"),
        QStringLiteral("IMP_PAIS_NOME"),
        QStringLiteral("DESPACHO_COD"),
        QStringLiteral("DESPACHO_DESC"),
        QStringLiteral("EMBARQUE_COD"),
        QStringLiteral("EMBARQUE_DESC"),
        QStringLiteral("PAIS_COD"),
        QStringLiteral("PAIS_DESC"),
        QStringLiteral("INSTR_NEGOCIACAO_COD"),
        QStringLiteral("INSTR_NEGOCIACAO_DESC"),
        QStringLiteral("CONDICAO_VENDA_COD"),
        QStringLiteral("CONDICAO_VENDA_DESC"),
        QStringLiteral("PAGTOTAL_MODALIDADE_COD"),
        QStringLiteral("PAGTOTAL_MODALIDADE_DESC"),
        QStringLiteral("PAGTOTAL_MOEDA_COD"),
        QStringLiteral("PAGTOTAL_MOEDA_DESC"),
        QStringLiteral("ENQ_ENQUADRAMENTO_1"),
        QStringLiteral("ENQ_ENQUADRAMENTO_2"),
        QStringLiteral("ENQ_ENQUADRAMENTO_3"),
        QStringLiteral("ENQ_ENQUADRAMENTO_4"),
        QStringLiteral("ENQ_ENQUADRAMENTO_1D"),
        QStringLiteral("ENQ_ENQUADRAMENTO_2D"),
        QStringLiteral("ENQ_ENQUADRAMENTO_3D"),
        QStringLiteral("ENQ_ENQUADRAMENTO_4D"),
        QStringLiteral("ENQ_DATA_LIMITE"),
        QStringLiteral("ENQ_MARGEM"),
        QStringLiteral("ENQ_NUM_PROCESSO"),
        QStringLiteral("ENQ_NUM_RC"),
        QStringLiteral("ENQ_NUM_RV"),
        QStringLiteral("ENQ_GE_DE_RE"),
        QStringLiteral("ENQ_DI_RI"),
        QStringLiteral("ENQ_DSI"),
        QStringLiteral("PRAZO_PAGAMENTO"),
        QStringLiteral("COMISSAO_FORMA"),
        QStringLiteral("COMISSAO_QTDE"),
        QStringLiteral("COMISSAO_VALOR"),
    };
    return c;
}

// Column name of the nth enquadramento code; callers use n from 1 to 4.
QString enq(int n)
{
    return QStringLiteral("ENQ_ENQUADRAMENTO_%1").arg(n);
}

// The cover's header into an addition, then the item's own enquadramento
// codes over the cover's.
void copiarCabecalho(const Linha &capa, const Linha &item, Linha &adicao)
{
    // Empty values are skipped, so they never blank a value the addition already has. A merged
    // item calls this again. Merged items have equal effective codes, because `enquadramentos` is
    // part of the grouping key, so a repeat call does not change the codes.
    for (const QString &c : colunasCabecalho()) {
        const QVariant v = capa.value(c);
        if (!vazio(v))
            adicao[c] = v;
    }
    for (int n = 1; n <= 4; ++n) {
        const QVariant v = item.value(enq(n));
        if (!vazio(v))
            adicao[enq(n)] = v;
    }
}

// The enquadramento codes an addition of this item stores: the cover's,
// each replaced by the item's own where it has one.
QStringList enquadramentos(const Linha &capa, const Linha &item)
{
    // Part of the grouping key. For example, an item with only code 2 of its own yields the
    // cover's codes 1, 3 and 4 with its own code 2.
    QStringList out;
    for (int n = 1; n <= 4; ++n) {
        const QString proprio = txt(item, enq(n));
        out << (proprio.isEmpty() ? txt(capa, enq(n)) : proprio);
    }
    return out;
}

// Sum of stored values: R(R(old) + R(value)).
void somar(Linha &l, const QString &coluna, double valor, int casas)
{
    // Both the stored value and the addend are rounded before the sum. With 2 places, 10.004 plus
    // 0.003 gives R(10.00 + 0.00) = 10.00, where R(10.007) would give 10.01.
    const auto r = [casas](double v) { return io::arredondar(v, casas); };
    l[coluna] = r(r(num(l, coluna)) + r(valor));
}

// Per-unit columns; each is derived by `valorUnitarioLinha` and summed into an addition, the `PL_`
// ones with only the result rounded.
const QStringList &colunasUnitarias()
{
    static const QStringList c = {QStringLiteral("ME_COM_VALOR_CV"), QStringLiteral("ME_COM_VALOR_LE"),
                                  QStringLiteral("ME_VALOR_CV"),     QStringLiteral("ME_VALOR_LE"),
                                  QStringLiteral("PL_VALOR_CV"),     QStringLiteral("PL_VALOR_LE")};
    return c;
}

// Money columns, kept to 2 places in additions.
const QStringList &colunasDinheiro()
{
    static const QStringList c = {QStringLiteral("PT_VALOR_LE"),
                                  QStringLiteral("PT_VALOR_CV"),
                                  QStringLiteral("PT_VALOR_FRETE"),
                                  QStringLiteral("PT_VALOR_SEGURO"),
                                  QStringLiteral("PT_VALOR_ACRESCIMO"),
                                  QStringLiteral("PT_VALOR_COM_COBERTURA_CV"),
                                  QStringLiteral("PT_VALOR_COM_COBERTURA_LE"),
                                  QStringLiteral("PT_VALOR_SEM_COBERTURA_CV"),
                                  QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")};
    return c;
}

// Quantity columns, kept to 5 places in additions.
const QStringList &colunasQuantidade()
{
    static const QStringList c = {QStringLiteral("ME_COM_QUANTIDADE"), QStringLiteral("ME_QUANTIDADE"),
                                  QStringLiteral("PL_QUANTIDADE")};
    return c;
}

} // namespace

// The CNPJ when it is not blank, otherwise the CPF; both are trimmed, and both blank give an empty
// string.
QString identidadeParte(const QString &cnpj, const QString &cpf)
{
    return cnpj.trimmed().isEmpty() ? cpf.trimmed() : cnpj.trimmed();
}

// A zero total or a zero quantity yields 0, so there is no division by zero and no infinite unit
// value.
double valorUnitarioLinha(const Linha &item, const QString &coluna)
{
    // ME_COM_VALOR_CV -> PT_VALOR_CV / ME_COM_QUANTIDADE, and so on.
    const QString lado = coluna.right(2);
    // "VALOR_CV" has 8 characters. For "ME_COM_VALOR_CV" (15) the first 7 are "ME_COM_", giving
    // "ME_COM_QUANTIDADE". For "PL_VALOR_LE" (11) the first 3 are "PL_", giving "PL_QUANTIDADE".
    // The last two characters pick `PT_VALOR_CV` or `PT_VALOR_LE`. For example, 100 over a
    // quantity of 4 gives 25.
    const QString quantidade = coluna.left(coluna.size() - QStringLiteral("VALOR_CV").size()) + QStringLiteral("QUANTIDADE");
    const double total = num(item, QStringLiteral("PT_VALOR_") + lado);
    const double qtde = num(item, quantidade);
    return total != 0 && qtde != 0 ? total / qtde : 0.0;
}

RazoesRateio razoesRateio(const Linha &capa)
{
    RazoesRateio r;
    const double fob = num(capa, QStringLiteral("PAGTOTAL_VALOR_FOB"));
    // Without a positive FOB the ratios stay at `RazoesRateio`'s defaults.
    if (fob <= 0)
        return r;
    r.peso = num(capa, QStringLiteral("PAGTOTAL_PESO_TOTAL")) / fob;
    r.frete = num(capa, QStringLiteral("PAGTOTAL_FRETE_TOTAL")) / fob;
    r.seguro = num(capa, QStringLiteral("PAGTOTAL_SEGURO_TOTAL")) / fob;
    const double acrescimo = num(capa, QStringLiteral("PAGTOTAL_ACRESCIMO_TOTAL"));
    // The addition is taken as part of FOB, so its ratio is over the rest. With FOB 1000 and an
    // addition of 100, the ratio is 100/900. If the items' LE bases sum to 900, their shares sum
    // to 100. When FOB does not exceed the addition, the ratio is 0.
    r.acrescimo = fob - acrescimo > 0 ? acrescimo / (fob - acrescimo) : 0.0;
    return r;
}

ResultadoGeracao gerarAdicoes(const Linha &capaEntrada, QVector<Linha> itens, const RegistrosAdicao &reg,
                              Prompts &p)
{
    ResultadoGeracao res;
    // The cover and the items are worked on as copies; `capaAlterada` reports whether the cover
    // copy was changed.
    res.capa = capaEntrada;
    Linha &capa = res.capa;
    const RazoesRateio razoes = razoesRateio(capa);
    const QString le = QStringLiteral("PT_VALOR_LE");
    const QString cv = QStringLiteral("PT_VALOR_CV");
    const QString frete = QStringLiteral("PT_VALOR_FRETE");
    const QString seguro = QStringLiteral("PT_VALOR_SEGURO");
    const QString acrescimo = QStringLiteral("PT_VALOR_ACRESCIMO");

    // LE or CV values of the items in order, as bases for `partes`; only the weight rounds them to
    // 2 places first.
    const auto bases = [&](const QString &coluna, bool r2) {
        QVector<double> b;
        b.reserve(itens.size());
        for (const Linha &i : itens)
            b << (r2 ? R2(num(i, coluna)) : num(i, coluna));
        return b;
    };

    // What the previous run added is taken back first, so that a run can be
    // repeated: its addition/deduction (before the weight, which is shared
    // by the values without it) and the amounts answered for split items.
    for (Linha &i : itens) {
        const double a = num(i, acrescimo);
        i[le] = R2(num(i, le) - a);
        if (coberturaCv(i) == Cobertura::Dividido) {
            const double com = num(i, kAcrescidoComCobertura);
            // The without-cover side also gives back the addition, because the addition/deduction
            // step adds a split item's share to its without-cover values.
            const double sem = num(i, kAcrescidoSemCobertura) + a;
            i[QStringLiteral("PT_VALOR_COM_COBERTURA_CV")] = R2(num(i, QStringLiteral("PT_VALOR_COM_COBERTURA_CV")) - com);
            i[QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")] = R2(num(i, QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")) - sem);
            i[QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")] = R2(num(i, QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")) - a);
            i[cv] = R2(num(i, QStringLiteral("PT_VALOR_COM_COBERTURA_CV")) + num(i, QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")));
            i[kAcrescidoComCobertura] = 0.0;
            i[kAcrescidoSemCobertura] = 0.0;
        } else {
            // Also the insurance the last run put into the CV value.
            i[cv] = R2(num(i, cv) - a - num(i, seguro));
        }
        // With these columns cleared, the amounts below start from the items' own values.
        i[acrescimo] = 0.0;
    }

    // Weight.
    if (opcaoSim(capa, QStringLiteral("PAGTOTAL_PESO_TOTAL"), QStringLiteral("PAGTOTAL_PESO_OPCAO"))) {
        // With the option set, a No answer leaves the weights as they are. Example: weight total
        // 300 over FOB 1000 gives a ratio of 0.3, so items with LE 400 and 600 get weights 120 and
        // 180.
        if (perguntar(p, QStringLiteral("Deseja ratear o peso?"))) {
            const QVector<double> pesos = partes(bases(le, true), razoes.peso, 5);
            for (int k = 0; k < itens.size(); ++k) {
                itens[k][QStringLiteral("PL_QUANTIDADE")] = pesos[k];
                // Items whose NCM unit is "10" also take the weight as their statistical quantity.
                if (txt(itens[k], QStringLiteral("NCM_UNIDADE_MEDIDA")) == QLatin1String("10"))
                    itens[k][QStringLiteral("ME_QUANTIDADE")] = pesos[k];
            }
        }
    } else {
        // Without the weight option, the cover's total becomes the sum of the item weights (each
        // rounded to 5 places) and the cover is marked as changed.
        double soma = 0;
        for (const Linha &i : itens)
            soma = R5(soma + R5(num(i, QStringLiteral("PL_QUANTIDADE"))));
        capa[QStringLiteral("PAGTOTAL_PESO_TOTAL")] = soma;
        res.capaAlterada = true;
    }

    // Reset.
    for (Linha &i : itens) {
        // Freight and insurance are cleared before they are apportioned again. `definirCobertura`
        // then refills the side column of single-cover items from their whole values.
        i[frete] = 0.0;
        i[seguro] = 0.0;
        definirCobertura(i);
    }

    // Addition/deduction.
    if (opcaoSim(capa, QStringLiteral("PAGTOTAL_ACRESCIMO_TOTAL"), QStringLiteral("PAGTOTAL_ACRESCIMO_OPCAO"))
        && perguntar(p, QStringLiteral("Deseja ratear o acrecimo/dedução?"))) {
        // Apportioned over the unrounded LE values with the ratio from `razoesRateio`, to 2
        // places.
        const QVector<double> as = partes(bases(le, false), razoes.acrescimo, 2);
        for (int k = 0; k < itens.size(); ++k) {
            Linha &i = itens[k];
            const double a = as[k];
            i[acrescimo] = a;
            // Freight and insurance were just cleared, so only the share `a` is actually added
            // here.
            i[le] = R2(num(i, le) + num(i, frete) + num(i, seguro) + a);
            i[cv] = R2(num(i, cv) + num(i, frete) + num(i, seguro) + a);
            if (coberturaCv(i) == Cobertura::Dividido) {
                // A split item carries it on its without-cover values.
                i[QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")] = R2(num(i, QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")) + a);
                i[QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")] = R2(num(i, QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")) + a);
            } else {
                definirCobertura(i);
            }
        }
    }

    // Freight.
    if (opcaoSim(capa, QStringLiteral("PAGTOTAL_FRETE_TOTAL"), QStringLiteral("PAGTOTAL_FRETE_OPCAO"))
        && perguntar(p, QStringLiteral("Deseja ratear o frete?"))) {
        // Yes treats the freight as already inside the CV value and takes it out to get LE. No
        // adds freight on top of LE to get CV.
        const bool diminuir = perguntar(p, QStringLiteral("Deseja diminuir o valor frete?"));
        const QString tituloCom = QStringLiteral("Frete com cobertura");
        const QString tituloSem = QStringLiteral("Frete sem cobertura");
        if (diminuir) {
            const double total = num(capa, QStringLiteral("PAGTOTAL_VALOR_TOTAL"));
            // Ratio of freight to the cover's total value; without a positive total it is 0 and
            // every share is 0.
            const double razao = total > 0 ? num(capa, QStringLiteral("PAGTOTAL_FRETE_TOTAL")) / total : 0.0;
            const QVector<double> fs = partes(bases(cv, false), razao, 2);
            for (int k = 0; k < itens.size(); ++k) {
                Linha &i = itens[k];
                i[frete] = fs[k];
                const Cobertura c = cobertura(i, QStringLiteral("PT_VALOR_COM_COBERTURA_LE"),
                                              QStringLiteral("PT_VALOR_SEM_COBERTURA_LE"));
                if (c == Cobertura::Dividido) {
                    const ValorDividido v = perguntarDividido(p, tituloCom, tituloSem, i, fs[k]);
                    // For a split item, each LE side is its CV side minus the amount answered for
                    // that side.
                    i[QStringLiteral("PT_VALOR_COM_COBERTURA_LE")] = R2(num(i, QStringLiteral("PT_VALOR_COM_COBERTURA_CV")) - v.com);
                    i[QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")] = R2(num(i, QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")) - v.sem);
                    i[le] = R2(num(i, QStringLiteral("PT_VALOR_COM_COBERTURA_LE"))
                               + num(i, QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")));
                } else {
                    // Insurance is still 0 at this point. For example, CV 1000 with a freight
                    // share of 50 gives LE 950, which then goes to the item's single side column.
                    i[le] = R2(num(i, seguro) + (num(i, cv) - fs[k]));
                    i[c == Cobertura::Com ? QStringLiteral("PT_VALOR_COM_COBERTURA_LE")
                                          : QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")] = num(i, le);
                }
            }
        } else {
            // Freight is shared over LE values by the freight/FOB ratio; for example, LE 950 with
            // a share of 50 makes CV 1000.
            const QVector<double> fs = partes(bases(le, false), razoes.frete, 2);
            for (int k = 0; k < itens.size(); ++k) {
                Linha &i = itens[k];
                i[frete] = fs[k];
                const Cobertura c = coberturaCv(i);
                if (c == Cobertura::Dividido) {
                    acrescentarDividido(i, perguntarDividido(p, tituloCom, tituloSem, i, fs[k]));
                } else {
                    // Single-cover item: CV is rebuilt as LE plus freight, and its side column
                    // follows.
                    i[cv] = R2(num(i, seguro) + num(i, le) + fs[k]);
                    i[c == Cobertura::Com ? QStringLiteral("PT_VALOR_COM_COBERTURA_CV")
                                          : QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")] = num(i, cv);
                }
            }
        }
    }

    // Insurance.
    if (opcaoSim(capa, QStringLiteral("PAGTOTAL_SEGURO_TOTAL"), QStringLiteral("PAGTOTAL_SEGURO_OPCAO"))
        && perguntar(p, QStringLiteral("Deseja ratear o seguro?"))) {
        QVector<double> ss;
        // A cover insurance of exactly 0, with the option still set, takes each item's existing
        // CV−LE difference as its insurance.
        if (num(capa, QStringLiteral("PAGTOTAL_SEGURO_TOTAL")) == 0) {
            for (const Linha &i : itens)
                ss << R2(num(i, cv) - num(i, le));
        } else {
            ss = partes(bases(le, false), razoes.seguro, 2);
        }
        for (int k = 0; k < itens.size(); ++k) {
            Linha &i = itens[k];
            i[seguro] = ss[k];
            const Cobertura c = coberturaCv(i);
            if (c == Cobertura::Dividido) {
                acrescentarDividido(i, perguntarDividido(p, QStringLiteral("Seguro com cobertura"),
                                                          QStringLiteral("Seguro sem cobertura"), i, ss[k]));
            } else {
                // CV is rebuilt from LE, freight and insurance, and the item's side column
                // follows.
                i[cv] = R2(ss[k] + num(i, le) + num(i, frete));
                i[c == Cobertura::Com ? QStringLiteral("PT_VALOR_COM_COBERTURA_CV")
                                      : QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")] = num(i, cv);
            }
        }
    }

    // Always asked. With Yes, the manufacturer's CNPJ or CPF enters the grouping key and is
    // written on the addition.
    const bool porFabricante = perguntar(p, QStringLiteral("Deseja separar adição por fabricante?"));

    // Grouping.
    const bool fca = txt(capa, QStringLiteral("CONDICAO_VENDA_COD")) == QLatin1String("FCA");
    // An item joins an addition only when every field of its key is equal. The manufacturer field
    // is empty when additions are not split by manufacturer.
    struct Chave {
        QString separa, drawback, fabricante, ncm, destaque, unidade;
        QStringList enq;
        bool operator==(const Chave &) const = default;
    };
    // Kept parallel to `adicoes`: index a holds the key of addition a.
    QVector<Chave> chaves; // per addition
    QVector<AdicaoGerada> &adicoes = res.adicoes;

    for (Linha &item : itens) {
        const QString fabCnpj = identidadeParte(txt(item, QStringLiteral("FABRICANTE_CNPJ")),
                                                txt(item, QStringLiteral("FABRICANTE_CPF")));
        const Chave chave{txt(item, QStringLiteral("SEPARA_ADICAO")),
                          txt(item, QStringLiteral("DRAWBACK_ATO")),
                          porFabricante ? fabCnpj : QString(),
                          txt(item, QStringLiteral("NCM")),
                          txt(item, QStringLiteral("NCM_DESTAQUE")),
                          txt(item, QStringLiteral("ME_COMERCIALIZACAO")),
                          enquadramentos(capa, item)};
        const int tamanhoDescricao = txt(item, QStringLiteral("DESCRICAO")).size();

        int alvo = -1;
        // An item with a description longer than `kDescricaoMaxAdicao` never joins an addition.
        // Its new addition is marked `LOTADO`, so no later item joins that one either.
        if (tamanhoDescricao <= kDescricaoMaxAdicao) {
            for (int a = 0; a < adicoes.size(); ++a) {
                const Linha &l = adicoes[a].linha;
                // The first addition in creation order that matches the key, is below
                // `kItensPorAdicao` items and is not marked `LOTADO`.
                if (chaves[a] == chave && num(l, QStringLiteral("QTDE_ITEM")) < kItensPorAdicao
                    && txt(l, QStringLiteral("LOTADO")) != QLatin1String("S")) {
                    alvo = a;
                    break;
                }
            }
        }

        if (alvo >= 0) {
            AdicaoGerada &ad = adicoes[alvo];
            Linha &l = ad.linha;
            item[QStringLiteral("ADICAO")] = l.value(QStringLiteral("COD_ADICAO"));
            copiarCabecalho(capa, item, l);
            // Reaching `kItensPorAdicao` items marks the addition full, so the next item with the
            // same key opens a new one.
            const int qtde = static_cast<int>(num(l, QStringLiteral("QTDE_ITEM"))) + 1;
            l[QStringLiteral("QTDE_ITEM")] = qtde;
            if (qtde == kItensPorAdicao)
                l[QStringLiteral("LOTADO")] = QStringLiteral("S");
            for (const QString &c : colunasDinheiro())
                somar(l, c, num(item, c), 2);
            for (const QString &c : colunasQuantidade())
                somar(l, c, num(item, c), 5);
            for (const QString &c : colunasUnitarias()) {
                // `PL_` unit values add the raw unit value and round only the sum; the others
                // round both parts through `somar`.
                if (c.startsWith(QLatin1String("PL_")))
                    l[c] = R2(num(l, c) + valorUnitarioLinha(item, c));
                else
                    somar(l, c, valorUnitarioLinha(item, c), 2);
            }
            l[QStringLiteral("DRAWBACK_ATO")] = item.value(QStringLiteral("DRAWBACK_ATO"));
            l[QStringLiteral("OBS_EXP")] = capa.value(QStringLiteral("OBS_EXP"));
        } else {
            AdicaoGerada ad;
            Linha &l = ad.linha;
            // Additions are numbered 1, 2, … in creation order, so `COD_ADICAO` is always the
            // index plus one.
            const int numero = adicoes.size() + 1;
            item[QStringLiteral("ADICAO")] = numero;
            l[QStringLiteral("COD_ADICAO")] = numero;
            copiarCabecalho(capa, item, l);
            l[QStringLiteral("QTDE_ITEM")] = 1;
            if (tamanhoDescricao > kDescricaoMaxAdicao)
                l[QStringLiteral("LOTADO")] = QStringLiteral("S");
            l[QStringLiteral("SEPARA_ADICAO")] = item.value(QStringLiteral("SEPARA_ADICAO"));
            for (const QString &c : colunasDinheiro())
                l[c] = R2(num(item, c));
            l[QStringLiteral("ME_COMERCIALIZACAO")] = item.value(QStringLiteral("ME_COMERCIALIZACAO"));
            for (const QString &c : colunasQuantidade())
                l[c] = R5(num(item, c));
            for (const QString &c : colunasUnitarias())
                l[c] = R2(valorUnitarioLinha(item, c));
            l[QStringLiteral("NCM")] = item.value(QStringLiteral("NCM"));
            l[QStringLiteral("NCM_DESTAQUE")] = item.value(QStringLiteral("NCM_DESTAQUE"));
            l[QStringLiteral("NALADI")] = item.value(QStringLiteral("NALADI"));
            l[QStringLiteral("OBS_EXP")] = capa.value(QStringLiteral("OBS_EXP"));
            // Looks up the NCM register by NCM and highlight code; when it is not found, the
            // description and unit columns are left unset.
            const auto ncm = reg.ncm.constFind(RegistrosAdicao::chaveNcm(chave.ncm, chave.destaque));
            if (ncm != reg.ncm.constEnd()) {
                l[QStringLiteral("NCM_DESCRICAO")] = ncm->descricao;
                l[QStringLiteral("NCM_UNIDADE_MEDIDA")] = ncm->unidadeMedida;
            }
            l[QStringLiteral("DRAWBACK_ATO")] = item.value(QStringLiteral("DRAWBACK_ATO"));
            adicoes.push_back(ad);
            chaves.push_back(chave);
            alvo = adicoes.size() - 1;
        }

        // The reference stays valid for the rest of the iteration, because nothing below adds to
        // `adicoes`.
        AdicaoGerada &ad = adicoes[alvo];

        // Drawback line: one per concession act and act item.
        const QString ato = txt(item, QStringLiteral("DRAWBACK_ATO"));
        if (!ato.isEmpty()) {
            const QString atoItem = txt(item, QStringLiteral("DRAWBACK_ITEM"));
            Linha *linha = nullptr;
            for (Linha &d : ad.drawbacks) {
                // Items with the same act and act item text in one addition share a line and add
                // their values to it.
                if (txt(d, QStringLiteral("ATO_CONCESSORIO")) == ato && txt(d, QStringLiteral("ITEM_ATO_CONCESSORIO")) == atoItem) {
                    linha = &d;
                    break;
                }
            }
            if (!linha) {
                Linha d;
                // Drawback lines are numbered 1, 2, … within their addition.
                d[QStringLiteral("COD_DRAWBACK")] = ad.drawbacks.size() + 1;
                d[QStringLiteral("CNPJ")] = capa.value(QStringLiteral("EXP_CNPJ"));
                bool ok = false;
                // The NCM is stored as an integer when its text parses, otherwise as a null value.
                const int ncm = chave.ncm.toInt(&ok);
                d[QStringLiteral("NCM")] = ok ? QVariant(ncm) : QVariant();
                d[QStringLiteral("ATO_CONCESSORIO")] = ato;
                d[QStringLiteral("ITEM_ATO_CONCESSORIO")] = item.value(QStringLiteral("DRAWBACK_ITEM"));
                d[QStringLiteral("VALOR_RE_COM_COBERTURA")] = R2(num(item, QStringLiteral("PT_VALOR_COM_COBERTURA_LE")));
                d[QStringLiteral("VALOR_RE_SEM_COBERTURA")] = R2(num(item, QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")));
                d[QStringLiteral("QUANTIDADE")] = R5(num(item, QStringLiteral("ME_QUANTIDADE")));
                ad.drawbacks.push_back(d);
            } else {
                Linha &d = *linha;
                d[QStringLiteral("VALOR_RE_COM_COBERTURA")] =
                    R2(num(d, QStringLiteral("VALOR_RE_COM_COBERTURA")) + num(item, QStringLiteral("PT_VALOR_COM_COBERTURA_LE")));
                d[QStringLiteral("VALOR_RE_SEM_COBERTURA")] =
                    R2(num(d, QStringLiteral("VALOR_RE_SEM_COBERTURA")) + num(item, QStringLiteral("PT_VALOR_SEM_COBERTURA_LE")));
                d[QStringLiteral("QUANTIDADE")] = R5(num(d, QStringLiteral("QUANTIDADE")) + num(item, QStringLiteral("ME_QUANTIDADE")));
            }
        }

        // Manufacturer line.
        Linha *linha = nullptr;
        // Finds a manufacturer line of this addition by its CNPJ text, which holds a CNPJ or a
        // CPF.
        const auto linhaDe = [&](const QString &cnpj) -> Linha * {
            for (Linha &f : ad.fabricantes)
                if (txt(f, QStringLiteral("CNPJ")) == cnpj)
                    return &f;
            return nullptr;
        };
        const QString obsItem = txt(item, QStringLiteral("FABRICANTE_OBS"));
        if (!vazio(item.value(QStringLiteral("FABRICANTE")))) {
            // The flag is written again by every item, so each addition keeps the value set by its
            // last item.
            ad.linha[QStringLiteral("FABRICANTE")] = QStringLiteral("N");
            if (porFabricante)
                ad.linha[QStringLiteral("FABRICANTE_CNPJ")] = fabCnpj;
            // A manufacturer code missing from the register creates no line, and the item adds
            // nothing to any line.
            const auto registro = reg.fabricantes.constFind(item.value(QStringLiteral("FABRICANTE")).toInt());
            if (registro != reg.fabricantes.constEnd()) {
                const QString id = identidadeParte(registro->cnpj, registro->cpf);
                linha = linhaDe(id);
                if (!linha) {
                    Linha f;
                    f[QStringLiteral("REFERENCIA")] = item.value(QStringLiteral("FABRICANTE"));
                    f[QStringLiteral("OBS")] = obsItem;
                    f[QStringLiteral("CNPJ")] = id;
                    f[QStringLiteral("UF")] = registro->uf;
                    ad.fabricantes.push_back(f);
                    // The pointer is taken right after the push and used only within this
                    // iteration, before anything else is added to `fabricantes`.
                    linha = &ad.fabricantes.last();
                } else if (!obsItem.isEmpty()) {
                    (*linha)[QStringLiteral("OBS")] = txt(*linha, QStringLiteral("OBS")) + QStringLiteral(" , ") + obsItem;
                }
            }
        } else {
            ad.linha[QStringLiteral("FABRICANTE")] = QStringLiteral("S");
            const auto exportador = reg.exportadores.constFind(capa.value(QStringLiteral("EXP_CODIGO_EXPORTADOR")).toInt());
            // The exporter's register row is used only when the cover has a code and the register
            // has it; otherwise the identity comes from the cover's own CNPJ/CPF.
            const bool achado = !vazio(capa.value(QStringLiteral("EXP_CODIGO_EXPORTADOR")))
                                && exportador != reg.exportadores.constEnd();
            const QString id = achado ? identidadeParte(exportador->cnpj, exportador->cpf)
                                      : identidadeParte(txt(capa, QStringLiteral("EXP_CNPJ")), txt(capa, QStringLiteral("EXP_CPF")));
            linha = linhaDe(id);
            if (!linha) {
                // Without the register row the line still names the cover's
                // exporter, so that the next item of the exporter finds it.
                Linha f;
                f[QStringLiteral("OBS")] = obsItem;
                f[QStringLiteral("CNPJ")] = id;
                if (achado)
                    f[QStringLiteral("UF")] = exportador->uf;
                ad.fabricantes.push_back(f);
                linha = &ad.fabricantes.last();
            } else if (!obsItem.isEmpty()) {
                (*linha)[QStringLiteral("OBS")] = txt(*linha, QStringLiteral("OBS")) + QStringLiteral(" , ") + obsItem;
            }
        }
        // Adds the item's weight, quantity and value to the manufacturer line found or created
        // above.
        if (linha) {
            Linha &f = *linha;
            somar(f, QStringLiteral("PESO"), num(item, QStringLiteral("PL_QUANTIDADE")), 5);
            somar(f, QStringLiteral("QTDE"), num(item, QStringLiteral("ME_QUANTIDADE")), 5);
            somar(f, QStringLiteral("VALOR"), num(item, fca ? cv : le), 2);
        }
    }

    // The items go back with their `ADICAO` numbers and their recomputed values.
    res.itens = std::move(itens);
    return res;
}

} // namespace vestra::re
