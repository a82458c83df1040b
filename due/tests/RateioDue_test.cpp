// Apportionment of the header totals over the selected items, and the totals
// window's sums, corrections and CSV.

#include "due/core/RateioDue.h"
#include "due/core/SomaDue.h"
#include "due/tests/DueComItens.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vestra;
using namespace vestra::due;
using fixtures::Valores;

namespace {

class RateioDue : public fixtures::DueComItens {};

// Turns UTF-8 literals into a menu path, so accented captions such as "Líquido" and "Acréscimo"
// match the captions rateio() and rateios() carry.
QStringList caminho(std::initializer_list<const char *> partes)
{
    QStringList r;
    for (const char *p : partes)
        r << QString::fromUtf8(p);
    return r;
}

} // namespace

// What each menu entry does, read from its caption: the group names the
// header total spread and the item column that takes the shares; "Normal"
// adds them to CV, "Embutido" takes them out of LE, "No Valor LE" / "No Valor
// CV" move the value named (a discount down). Items differ in every base, so
// two entries that spread by different bases or move different values never
// leave the items alike.
TEST_F(RateioDue, EachMenuEntrySpreadsItsTotalAndMovesTheValueItNames)
{
    // One menu group: the header column holding the total, the item column that takes the shares,
    // the total written for it, and the sign the value named moves by (-1 for a discount, 0 for
    // weight, which moves no value).
    struct Grupo {
        const char *total;
        const char *coluna;
        double valor;
        int sinal; // how the value named moves with the share
    };
    const QHash<QString, Grupo> grupos{
        {QString::fromUtf8("Frete"), {"TOTAL_FRETE", "VALOR_FRETE", 100.0, +1}},
        {QString::fromUtf8("Seguro"), {"TOTAL_SEGURO", "VALOR_SEGURO", 50.0, +1}},
        {QString::fromUtf8("Acréscimo"), {"TOTAL_ACRESCIMO", "VALOR_ACRESCIMO", 30.0, +1}},
        {QString::fromUtf8("Desconto"), {"TOTAL_DESCONTO", "VALOR_DESCONTO", 20.0, -1}},
        {QString::fromUtf8("Peso"), {"TOTAL_PESO", "PESO_LIQUIDO", 10.0, 0}},
    };
    // Each base ranks the three items differently (weight 1/2/4, CV 100/300/200, LE 300/100/250,
    // and the two quantities), so spreading one total by any two bases gives different shares.
    const QList<Valores> itensBase{
        {{"PESO_LIQUIDO", 1.0}, {"VALOR_CV", 100.0}, {"VALOR_LE", 300.0}, {"QUANTIDADE_ME", 5.0}, {"QUANTIDADE_MC", 2.0}},
        {{"PESO_LIQUIDO", 2.0}, {"VALOR_CV", 300.0}, {"VALOR_LE", 100.0}, {"QUANTIDADE_ME", 1.0}, {"QUANTIDADE_MC", 7.0}},
        {{"PESO_LIQUIDO", 4.0}, {"VALOR_CV", 200.0}, {"VALOR_LE", 250.0}, {"QUANTIDADE_ME", 3.0}, {"QUANTIDADE_MC", 3.0}},
    };
    // The columns read back per item to fingerprint what an entry left behind.
    const QStringList vistas{"VALOR_FRETE", "VALOR_SEGURO", "VALOR_ACRESCIMO", "VALOR_DESCONTO", "PESO_LIQUIDO",
                             "VALOR_LE", "VALOR_CV"};
    auto soma = [&](const QString &coluna) {
        return scalar(QStringLiteral("select sum(%1) from PROCESSO_DUE_ITEM").arg(coluna)).toDouble();
    };
    QHash<QString, QString> feitoPor; // the items as an entry left them -> the entry
    // Every entry rateios() offers is run on fresh items, so an entry of an unknown group, or one
    // whose effect equals another's, fails here.
    for (const Rateio &r : rateios()) {
        const QString entrada = r.menu.join(u'/');
        SCOPED_TRACE(entrada.toStdString());
        // The group is the first caption; an unknown one yields a default Grupo whose total is
        // null, which the next assertion catches.
        const Grupo &g = grupos.value(r.menu.value(0));
        ASSERT_TRUE(g.total) << "a group the test does not know";
        // Items are rebuilt and every header total is written on each pass, so the totals of the
        // other groups are present and must stay out of the items.
        sql("delete from PROCESSO_DUE_ITEM");
        for (const QString &c : grupos.keys())
            capa({{QString::fromLatin1(grupos[c].total), grupos[c].valor}});
        for (int i = 0; i < itensBase.size(); ++i)
            item(i + 1, itensBase[i]);
        // Sums taken before the spread; the expected moves below are differences against them.
        const double le = soma("VALOR_LE"), cv = soma("VALOR_CV");
        abrir();
        ASSERT_TRUE(ratear(*ctx, r, {1, 2, 3}));

        // The item column must add up to the header total; 0.011 allows the one cent lost when
        // each share is rounded to cents by itself.
        EXPECT_NEAR(soma(QString::fromLatin1(g.coluna)), g.valor, 0.011);
        const bool normal = r.menu.contains(QString::fromUtf8("Normal"));
        const bool embutido = r.menu.contains(QString::fromUtf8("Embutido"));
        const QString ultimo = r.menu.last();
        const bool noLe = ultimo.startsWith(QString::fromUtf8("No Valor LE"));
        // Matches "No Valor CV" and also "No Valor LE e no Valor CV", so the latter moves both LE
        // and CV.
        const bool noCv = ultimo.endsWith(QString::fromUtf8("Valor CV")) && ultimo.startsWith(QString::fromUtf8("No "));
        // Expected change of the LE sum: an "Embutido" entry takes the whole total out of LE, an
        // LE entry moves it by the sign (Desconto with 20 lowers LE by 20), and any other entry
        // leaves LE alone.
        const double moveLe = embutido ? -g.valor : noLe ? g.sinal * g.valor : 0.0;
        // Likewise for CV: "Normal" adds the total, so Frete/Normal raises the CV sum by 100, and
        // a CV entry moves it by the sign.
        const double moveCv = normal ? g.valor : noCv ? g.sinal * g.valor : 0.0;
        EXPECT_NEAR(soma("VALOR_LE") - le, moveLe, 0.011);
        EXPECT_NEAR(soma("VALOR_CV") - cv, moveCv, 0.011);

        // Every viewed column of every item, in item order, joined into one key; two entries
        // giving the same key would be indistinguishable to the user.
        QStringList estado;
        for (int i = 1; i <= itensBase.size(); ++i)
            for (const QString &c : vistas)
                estado << banco(i, c).toString();
        const QString chave = estado.join(u';');
        EXPECT_FALSE(feitoPor.contains(chave)) << "does what " << feitoPor.value(chave).toStdString() << " does";
        feitoPor.insert(chave, entrada);
    }
}

// Each case: header, items (all in the DU-E), the selection, and what the
// items hold afterwards, as read back from the database.
TEST_F(RateioDue, SpreadsTheHeaderTotalOverTheSelectedItems)
{
    struct Esperado {
        int item;
        const char *campo;
        double valor;
    };
    // One scenario: the menu path, header totals, items with their starting values, the items
    // selected, and the values expected afterwards.
    struct Caso {
        const char *nome;
        QStringList menu;
        Valores capa;
        QList<QPair<int, Valores>> itens;
        SelecaoItens selecao;
        QList<Esperado> esperado;
    };
    // Worked numbers: weights 10 and 30 split 100 as 25 and 75; three equal weights give 33.33
    // each, with no cent pushed onto any; with unselected item 1 holding 40, the remaining 60 goes
    // 30 and 30 by CV; UMC 1 and 2 split 10 as 3.33333 and 6.66667; LE 100 and 300 split an
    // embedded 40 as 10 and 30; a null discount total with 4 held by unselected item 2 leaves -4
    // for item 1, raising its CV to 104.
    const QList<Caso> casos = {
        {"freight by net weight goes on top of CV",
         caminho({"Frete", "Normal", "Por Peso Líquido (KG)"}),
         {{"TOTAL_FRETE", 100.0}},
         {{1, {{"PESO_LIQUIDO", 10.0}, {"VALOR_CV", 500.0}}}, {2, {{"PESO_LIQUIDO", 30.0}, {"VALOR_CV", 700.0}}}},
         {1, 2},
         {{1, "VALOR_FRETE", 25.0}, {2, "VALOR_FRETE", 75.0}, {1, "VALOR_CV", 525.0}, {2, "VALOR_CV", 775.0}}},
        {"three equal items round each share by itself",
         caminho({"Frete", "Normal", "Por Peso Líquido (KG)"}),
         {{"TOTAL_FRETE", 100.0}},
         {{1, {{"PESO_LIQUIDO", 5.0}}}, {2, {{"PESO_LIQUIDO", 5.0}}}, {3, {{"PESO_LIQUIDO", 5.0}}}},
         {1, 2, 3},
         {{1, "VALOR_FRETE", 33.33}, {2, "VALOR_FRETE", 33.33}, {3, "VALOR_FRETE", 33.33}, {3, "VALOR_CV", 33.33}}},
        {"an unselected item keeps what it carries",
         caminho({"Frete", "Normal", "Por Valor CV"}),
         {{"TOTAL_FRETE", 100.0}},
         {{1, {{"VALOR_CV", 200.0}, {"VALOR_FRETE", 40.0}}}, {2, {{"VALOR_CV", 100.0}}}, {3, {{"VALOR_CV", 100.0}}}},
         {3, 2},
         {{1, "VALOR_FRETE", 40.0}, {2, "VALOR_FRETE", 30.0}, {3, "VALOR_FRETE", 30.0}, {1, "VALOR_CV", 200.0}}},
        {"weight by commercial quantity to five decimals",
         caminho({"Peso", "Por UMC"}),
         {{"TOTAL_PESO", 10.0}},
         {{1, {{"QUANTIDADE_MC", 1.0}, {"VALOR_CV", 5.0}}}, {2, {{"QUANTIDADE_MC", 2.0}}}},
         {1, 2},
         {{1, "PESO_LIQUIDO", 3.33333}, {2, "PESO_LIQUIDO", 6.66667}, {1, "VALOR_CV", 5.0}}},
        {"freight already in the price comes out of LE",
         caminho({"Frete", "Embutido", "Por Valor LE"}),
         {{"TOTAL_FRETE", 40.0}},
         {{1, {{"VALOR_LE", 100.0}, {"VALOR_CV", 100.0}}}, {2, {{"VALOR_LE", 300.0}}}},
         {1, 2},
         {{1, "VALOR_LE", 90.0}, {2, "VALOR_LE", 270.0}, {1, "VALOR_FRETE", 10.0}, {1, "VALOR_CV", 100.0}}},
        {"an addition on LE and CV raises both",
         caminho({"Acréscimo", "No Valor LE e no Valor CV"}),
         {{"TOTAL_ACRESCIMO", 5.0}},
         {{1, {{"VALOR_LE", 100.0}, {"VALOR_CV", 110.0}}}},
         {1},
         {{1, "VALOR_ACRESCIMO", 5.0}, {1, "VALOR_LE", 105.0}, {1, "VALOR_CV", 115.0}}},
        {"a discount lowers the value it names; a null header total counts as 0",
         caminho({"Desconto", "No Valor CV"}),
         {},
         {{1, {{"VALOR_CV", 100.0}, {"VALOR_DESCONTO", 0.0}}}, {2, {{"VALOR_CV", 100.0}, {"VALOR_DESCONTO", 4.0}}}},
         {1},
         {{1, "VALOR_DESCONTO", -4.0}, {1, "VALOR_CV", 104.0}}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Items are cleared and the header totals the cases use are nulled, so one case's
        // leftovers cannot feed the next.
        sql("delete from PROCESSO_DUE_ITEM");
        sql("update PROCESSO_DUE set TOTAL_FRETE = null, TOTAL_PESO = null, TOTAL_ACRESCIMO = null, TOTAL_DESCONTO = null");
        capa(c.capa);
        for (const auto &[codigo, valores] : c.itens)
            item(codigo, valores);
        abrir();
        EXPECT_TRUE(ratear(*ctx, rateio(c.menu), c.selecao));
        // The spread leaves no pending change in the header dataset.
        EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
        for (const Esperado &e : c.esperado)
            EXPECT_DOUBLE_EQ(banco(e.item, QString::fromLatin1(e.campo)).toDouble(), e.valor) << e.item << " " << e.campo;
    }
}

// Item 1 weighs 0 and item 2 has no weight, so the weight base sums to 0: the only prompt is the
// no-base message, ratear returns false, and neither the shares, CV nor ALTERACAO change.
TEST_F(RateioDue, NoBaseChangesNothing)
{
    capa({{"TOTAL_FRETE", 100.0}});
    item(1, {{"PESO_LIQUIDO", 0.0}, {"VALOR_FRETE", 7.0}, {"VALOR_CV", 50.0}});
    item(2, {{"VALOR_FRETE", 3.0}});
    abrir();
    // A share already held does not ask before the base is known to be there.
    prompts.mensagem(kSemBaseRateio);
    EXPECT_FALSE(ratear(*ctx, rateio(caminho({"Frete", "Normal", "Por Peso Líquido (KG)"})), {1, 2}));
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_FRETE").toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(banco(2, "VALOR_FRETE").toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_CV").toDouble(), 50.0);
    EXPECT_EQ(banco(1, "ALTERACAO"), QVariant());
    // Nothing selected: nothing at all.
    EXPECT_FALSE(ratear(*ctx, rateio(caminho({"Frete", "Normal", "Por Peso Líquido (KG)"})), {}));
}

// After the first spread each item holds a freight share, so running the same money entry again
// asks first; answering no returns false and leaves CV at 525.
TEST_F(RateioDue, ASecondMoneyApportionmentAsksFirst)
{
    capa({{"TOTAL_FRETE", 100.0}, {"TOTAL_PESO", 20.0}});
    item(1, {{"PESO_LIQUIDO", 10.0}, {"VALOR_CV", 500.0}});
    item(2, {{"PESO_LIQUIDO", 30.0}, {"VALOR_CV", 700.0}});
    abrir();
    const Rateio &frete = rateio(caminho({"Frete", "Normal", "Por Peso Líquido (KG)"}));
    ASSERT_TRUE(ratear(*ctx, frete, {1, 2}));

    prompts.mensagem("já têm frete rateado", BotaoNao);
    EXPECT_FALSE(ratear(*ctx, frete, {1, 2}));
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_CV").toDouble(), 525.0);

    // Going on adds the same share to CV a second time.
    prompts.mensagem("já têm frete rateado", BotaoSim);
    EXPECT_TRUE(ratear(*ctx, frete, {1, 2}));
    // Going on replaces the freight share (still 25) but adds it to CV again: 525 + 25 = 550 and
    // 775 + 75 = 850.
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_FRETE").toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_CV").toDouble(), 550.0);
    EXPECT_DOUBLE_EQ(banco(2, "VALOR_CV").toDouble(), 850.0);

    // Weight is no money: it is simply done again.
    const Rateio &peso = rateio(caminho({"Peso", "Por Valor CV"}));
    // Weight 20 by CV 550 and 850 gives item 1 20 × 550 / 1400 = 7.857142…, kept to five decimals;
    // no prompt is scripted, and the second run gives the same value.
    EXPECT_TRUE(ratear(*ctx, peso, {1, 2}));
    EXPECT_TRUE(ratear(*ctx, peso, {1, 2}));
    EXPECT_DOUBLE_EQ(banco(1, "PESO_LIQUIDO").toDouble(), 7.85714);
}

// Item 1 is hidden by the NCM filter and unselected, yet its 40 still counts as already held: 100
// − 40 = 60 is split 30/30 over the equal CVs of items 2 and 3.
TEST_F(RateioDue, OthersAreEveryItemWhateverTheFilter)
{
    capa({{"TOTAL_FRETE", 100.0}});
    item(1, {{"NFE_NCM", "09011110"}, {"VALOR_FRETE", 40.0}, {"VALOR_CV", 10.0}});
    item(2, {{"NFE_NCM", "17011400"}, {"VALOR_CV", 10.0}});
    item(3, {{"NFE_NCM", "17011400"}, {"VALOR_CV", 10.0}});
    abrir();
    itens().setFilter(db::Filter::equals("NFE_NCM", "17011400"));
    ASSERT_EQ(itens().recordCount(), 2);
    EXPECT_TRUE(ratear(*ctx, rateio(caminho({"Frete", "Normal", "Por Valor CV"})), {2, 3}));
    EXPECT_DOUBLE_EQ(banco(2, "VALOR_FRETE").toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(banco(3, "VALOR_FRETE").toDouble(), 30.0);
    // The grid still shows its filter.
    EXPECT_EQ(itens().recordCount(), 2);
}

// After freight by equal weights each item holds 33.33, so the freight sum is 99.99 and the
// difference, header minus sum, is 0.01.
TEST_F(RateioDue, TheTotalsShowEachDifferenceAndAnItemCanTakeIt)
{
    capa({{"TOTAL_FRETE", 100.0}, {"TOTAL_SEGURO", 0.30}, {"TOTAL_CV", 10.0}});
    for (int i = 1; i <= 3; ++i)
        item(i, {{"PESO_LIQUIDO", 1.0}, {"VALOR_SEGURO", i == 3 ? 0.0 : 0.1 * i}});
    abrir();
    ASSERT_TRUE(ratear(*ctx, rateio(caminho({"Frete", "Normal", "Por Peso Líquido (KG)"})), {1, 2, 3}));

    // One line per totals column, in the order of colunasSoma(): index 0 is CV, 2 freight, 3
    // insurance and 7 weight, as the texts below show.
    QVector<LinhaSoma> soma = somarItens(*dm);
    ASSERT_EQ(soma.size(), colunasSoma().size());
    EXPECT_EQ(soma[2].textoSoma, "99,99");
    EXPECT_EQ(soma[2].textoDiferenca, "0,01");
    EXPECT_FALSE(soma[2].zerada); // red
    // 0.30 against 0.10 + 0.20: zero, never "-0,00".
    EXPECT_EQ(soma[3].textoDiferenca, "0,00");
    EXPECT_TRUE(soma[3].zerada);
    // The items held no CV, so they end with the freight 99.99 against a header CV of 10: 10 −
    // 99.99 = −89.99.
    EXPECT_EQ(soma[0].textoDiferenca, "-89,99"); // CV took the freight
    EXPECT_EQ(soma[7].textoSoma, "3,00000");
    EXPECT_EQ(soma[7].textoDiferenca, "-3,00000"); // a null header weight counts as 0

    // "-" puts the remaining difference on the current item.
    const AlteracaoSoma &frete = alteracoesSoma()[2];
    ASSERT_EQ(frete.legenda, "Alterar Valor do &Frete");
    // Index 2 is item 3; "-" adds the remaining 0.01 to its 33.33, giving 33.34 and a zero
    // difference.
    itens().setCurrentIndex(2);
    prompts.digitar("Frete|", "-");
    EXPECT_TRUE(alterarValorItem(*dm, prompts, frete));
    EXPECT_DOUBLE_EQ(banco(3, "VALOR_FRETE").toDouble(), 33.34);
    soma = somarItens(*dm);
    EXPECT_EQ(soma[2].textoDiferenca, "0,00");
    EXPECT_TRUE(soma[2].zerada); // blue
}

TEST_F(RateioDue, AlterarTakesANumberLeavesOnEmptyAndCancelsOnText)
{
    item(1, {{"PESO_LIQUIDO", 2.0}, {"ME_COMERCIALIZACAO", 10}, {"QUANTIDADE_ME", 2.0}, {"VALOR_LE", 10.0}});
    abrir();
    const AlteracaoSoma &peso = alteracoesSoma()[7];
    const AlteracaoSoma &le = alteracoesSoma()[1];

    // Weight typed with seven decimals is kept to five: 12,3456789 becomes 12.34568.
    prompts.digitar("Peso Líquido|", "12,3456789");
    EXPECT_TRUE(alterarValorItem(*dm, prompts, peso));
    EXPECT_DOUBLE_EQ(banco(1, "PESO_LIQUIDO").toDouble(), 12.34568);
    EXPECT_DOUBLE_EQ(banco(1, "QUANTIDADE_ME").toDouble(), 12.34568); // kg is the statistical unit

    // An empty answer leaves without a message and text that is not a number shows "não é um
    // número"; both return false, leave the view browsing and LE at 10.
    prompts.digitar("Valor LE|", "");
    EXPECT_FALSE(alterarValorItem(*dm, prompts, le));
    prompts.digitar("Valor LE|", "dez").mensagem("não é um número");
    EXPECT_FALSE(alterarValorItem(*dm, prompts, le));
    EXPECT_EQ(itens().state(), db::CachedView::State::Browsing);
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_LE").toDouble(), 10.0);

    // Money is kept to two decimals: 10,005 becomes 10.01.
    prompts.digitar("Valor LE|", "10,005");
    EXPECT_TRUE(alterarValorItem(*dm, prompts, le));
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_LE").toDouble(), 10.01);
}

TEST_F(RateioDue, TheCsvHoldsEveryItemsValuesAsPlainText)
{
    item(1, {{"ITEM", 3}, {"VALOR_CV", 525.0}, {"VALOR_LE", 500.0}, {"VALOR_FRETE", 25.0}, {"VALOR_REAL", 2650.5},
             {"PESO_LIQUIDO", 10.12345}});
    item(2, {{"NFE_NCM", "17011400"}, {"VALOR_CV", 0.1}});
    abrir();
    // The filter shows only item 2, but the CSV holds both items; numbers use a decimal comma with
    // no trailing zeros (525, 2650,5) and null fields stay empty, as item 2's missing ITEM shows.
    itens().setFilter(db::Filter::equals("NFE_NCM", "17011400"));
    EXPECT_EQ(linhasCsvSoma(*dm),
              QStringList({kCabecalhoCsvSoma, "3;525;500;25;;;;2650,5;10,12345", ";0,1;;;;;;;"}));
    EXPECT_EQ(kCabecalhoCsvSoma,
              "ITEM;VALOR CV;VALOR LE;VALOR FRETE;VALOR SEGURO;VALOR ACRESCIMO;VALOR DESCONTO; VALOR REAL;PESO LIQUIDO");

    QTemporaryDir pasta;
    const QString escolhido = pasta.filePath("soma.CSV");
    prompts.arquivo("Salvar arquivo CSV", escolhido);
    const std::optional<QString> gravado = exportarCsvSoma(*dm, prompts, clock);
    ASSERT_TRUE(gravado);
    EXPECT_EQ(*gravado, escolhido + ".csv"); // the extension is compared as written
    QFile f(*gravado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file starts with the header, a CRLF line end and item 1's line.
    EXPECT_TRUE(f.readAll().startsWith((kCabecalhoCsvSoma + "\r\n3;525;").toLatin1()));
    // An empty path from the save dialog writes nothing and returns no path.
    prompts.arquivo("Salvar arquivo CSV", QString());
    EXPECT_FALSE(exportarCsvSoma(*dm, prompts, clock));
}
