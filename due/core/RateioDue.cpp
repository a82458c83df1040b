/*
 * Builds the fixed table of apportionment entries once and runs it. calcularRateio does the
 * arithmetic on plain numbers; ratear feeds it from the DU-E's item and header views and writes
 * the results back. ratear reads each item row once and splits the rows into two groups: selected
 * rows give their base, share and adjusted values, and the other rows give only their current
 * share. It then calls calcularRateio and writes each selected row's share and adjusted values in
 * one batch. The result vectors follow the order of the selected rows, and both functions rely on
 * that order.
 */
#include "due/core/RateioDue.h"

#include "app/core/TDM.h"
#include "due/core/PercursoItens.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

#include <stdexcept>

namespace vestra::due {

using db::CachedView;
using namespace percurso;

namespace {

// Expands the menu into 22 rows. Acréscimo and Desconto give 6 rows (LE, CV or both, with sign +1
// or -1). Frete and Seguro give 6 rows each (Normal or Embutido, times three bases). Peso gives 4
// rows; it has no ajustes and rounds to 5 places, so it is not a money entry.
QVector<Rateio> montarRateios()
{
    const QString le = QStringLiteral("VALOR_LE"), cv = QStringLiteral("VALOR_CV");
    const QString peso = QStringLiteral("PESO_LIQUIDO");
    auto u = [](const char *t) { return QString::fromUtf8(t); };
    QVector<Rateio> r;
    auto add = [&](QStringList menu, const char *nome, const char *total, const char *coluna, const QString &base,
                   int casas, QVector<AjusteRateio> ajustes) {
        r.append(Rateio{std::move(menu), u(nome), u(total), u(coluna), base, casas, std::move(ajustes)});
    };
    for (const auto &[grupo, nome, total, coluna, sinal] :
         {std::tuple{"Acréscimo", "acréscimo", "TOTAL_ACRESCIMO", "VALOR_ACRESCIMO", +1},
          std::tuple{"Desconto", "desconto", "TOTAL_DESCONTO", "VALOR_DESCONTO", -1}}) {
        add({u(grupo), u("No Valor LE")}, nome, total, coluna, le, 2, {{le, sinal}});
        add({u(grupo), u("No Valor CV")}, nome, total, coluna, cv, 2, {{cv, sinal}});
        // The LE-and-CV entry takes VALOR_LE as its base and moves both values by the same share.
        add({u(grupo), u("No Valor LE e no Valor CV")}, nome, total, coluna, le, 2, {{le, sinal}, {cv, sinal}});
    }
    const QList<QPair<QString, QString>> bases{
        {u("Por Peso Líquido (KG)"), peso}, {u("Por Valor CV"), cv}, {u("Por Valor LE"), le}};
    for (const auto &[grupo, nome, total, coluna] :
         {std::tuple{"Frete", "frete", "TOTAL_FRETE", "VALOR_FRETE"},
          std::tuple{"Seguro", "seguro", "TOTAL_SEGURO", "VALOR_SEGURO"}}) {
        // "Normal" goes on top of the sale-condition value; "Embutido" is
        // already in the price and comes out of the value at shipment.
        for (const auto &[legenda, base] : bases)
            add({u(grupo), u("Normal"), legenda}, nome, total, coluna, base, 2, {{cv, +1}});
        for (const auto &[legenda, base] : bases)
            add({u(grupo), u("Embutido"), legenda}, nome, total, coluna, base, 2, {{le, -1}});
    }
    for (const auto &[legenda, base] : {QPair{u("Por UME"), u("QUANTIDADE_ME")}, QPair{u("Por UMC"), u("QUANTIDADE_MC")},
                                        QPair{u("Por Valor CV"), cv}, QPair{u("Por Valor LE"), le}})
        add({u("Peso"), legenda}, "peso líquido", "TOTAL_PESO", "PESO_LIQUIDO", base, 5, {});
    return r;
}

double arred(double v, int casas) { return io::arredondar(v, casas); }

} // namespace

const QVector<Rateio> &rateios()
{
    // Built on the first call and shared afterwards; rateio() returns references into it, so those
    // references stay valid for the program's whole run.
    static const QVector<Rateio> lista = montarRateios();
    return lista;
}

// Matches the whole path exactly, so a partial path such as {"Frete", "Normal"} is unknown and
// throws with the path joined by "/".
const Rateio &rateio(const QStringList &menu)
{
    for (const Rateio &r : rateios())
        if (r.menu == menu)
            return r;
    throw std::out_of_range("rateio desconhecido: " + menu.join(QLatin1Char('/')).toStdString());
}

ResultadoRateio calcularRateio(const Rateio &r, double totalCapa, const QVector<ItemRateio> &selecionados,
                               const QVector<double> &partesOutros)
{
    ResultadoRateio res;
    // The sum is rounded to the entry's places after each addition, and the others' sum below is
    // rounded the same way, so the factor is computed from rounded sums.
    for (const ItemRateio &i : selecionados)
        res.somaBase = arred(res.somaBase + i.base, r.casas);
    // With a zero sum no factor can be formed; the result then carries only semBase and somaBase,
    // with empty partes and valores.
    if (res.somaBase == 0.0) {
        res.semBase = true;
        return res;
    }
    for (double p : partesOutros)
        res.outros = arred(res.outros + p, r.casas);
    // Example: total 10.00, others 0, bases 1 and 2 give fator 3.3333 and shares 3.33 and 6.67.
    // Because each share is rounded on its own, bases 1, 1 and 1 give 3.33 three times, which sums
    // to 9.99 against a total of 10.00.
    res.fator = (totalCapa - res.outros) / res.somaBase;
    res.partes.reserve(selecionados.size());
    res.valores.reserve(selecionados.size());
    for (const ItemRateio &i : selecionados) {
        const double parte = arred(i.base * res.fator, r.casas);
        QVector<double> valores;
        for (int a = 0; a < r.ajustes.size(); ++a)
            valores << io::R2(i.valores.value(a) + r.ajustes[a].sinal * parte);
        res.partes << parte;
        res.valores << valores;
    }
    return res;
}

bool ratear(ContextoItensDue &c, const Rateio &r, const SelecaoItens &selecao)
{
    if (selecao.isEmpty())
        return false;
    CachedView &item = *visoesDue(c.dm).cdsProcesso_DUE_Item;
    // Kept alive for the whole function so that the row indexes and the "others" loop below cover
    // every item, whatever the item filter.
    SemFiltro semFiltro(item);
    const QHash<int, int> linhas = linhaPorItem(item);
    QVector<int> linhasSel;
    QSet<int> escolhidas;
    // A code with no row is skipped and a repeated code is taken once, so linhasSel may be shorter
    // than the selection; with no row left, nothing is done.
    for (int codigo : selecao)
        if (const auto l = linhas.constFind(codigo); l != linhas.constEnd() && !escolhidas.contains(l.value())) {
            linhasSel << l.value();
            escolhidas.insert(l.value());
        }
    if (linhasSel.isEmpty())
        return false;

    const int fBase = item.fieldIndex(r.base), fParte = item.fieldIndex(r.coluna);
    QVector<int> fAjustes;
    for (const AjusteRateio &a : r.ajustes)
        fAjustes << item.fieldIndex(a.coluna);
    QVector<ItemRateio> entrada;
    entrada.reserve(linhasSel.size());
    bool jaRateado = false;
    for (int l : std::as_const(linhasSel)) {
        ItemRateio i;
        i.base = numero(item.value(l, fBase));
        for (int f : std::as_const(fAjustes))
            i.valores << numero(item.value(l, f));
        // A selected item that already holds a share (nonzero after rounding) makes a money entry
        // ask before a new rateio overwrites it.
        jaRateado |= arred(numero(item.value(l, fParte)), r.casas) != 0.0;
        entrada << i;
    }
    QVector<double> outros;
    // Others are the shares that the unselected rows carry now, so the selected items share
    // whatever remains of the header total.
    for (int l = 0; l < item.recordCount(); ++l)
        if (!escolhidas.contains(l))
            outros << numero(item.value(l, fParte));

    const double total = numero(visoesDue(c.dm).cdsProcesso_DUE->value(r.totalCapa));
    const ResultadoRateio res = calcularRateio(r, total, entrada, outros);
    if (res.semBase) {
        c.prompts.avisar(kSemBaseRateio);
        return false;
    }
    // Peso entries never ask; the question's default answer is No.
    if (r.dinheiro() && jaRateado
        && !c.prompts.perguntar(QStringLiteral("Há itens selecionados que já têm %1 rateado, e o valor deles já contém "
                                               "esse rateio: um novo rateio o altera outra vez. Deseja continuar?")
                                    .arg(r.nome),
                                QStringLiteral("Atenção"), false))
        return false;

    std::unique_ptr<Progresso> progresso;
    // A progress window is shown only for more than 200 rows.
    if (linhasSel.size() > 200)
        progresso = c.prompts.progresso(QStringLiteral("Rateando %1...").arg(r.nome), int(linhasSel.size()));
    emLote(item, [&] {
        // Row k of linhasSel matches partes[k] and valores[k], because entrada was built in the
        // same order.
        for (int k = 0; k < linhasSel.size(); ++k) {
            editarLinha(item, linhasSel[k]);
            item.setValue(r.coluna, res.partes[k]);
            for (int a = 0; a < r.ajustes.size(); ++a)
                item.setValue(r.ajustes[a].coluna, res.valores[k][a]);
            concluir(item);
            if (progresso)
                progresso->avancar();
        }
    });
    if (progresso)
        progresso->fechar();
    return true;
}

} // namespace vestra::due
