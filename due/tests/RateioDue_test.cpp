// Apportionment of the header totals over the selected items, and the totals
// window's sums, corrections and CSV.

#include "due/core/RateioDue.h"
#include "due/core/SomaDue.h"
#include "due/tests/DueComItens.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vestra;
using fixtures::Valores;

namespace {

class RateioDue : public fixtures::DueComItens {};

QStringList caminho(std::initializer_list<const char *> partes)
{
    QStringList r;
    for (const char *p : partes)
        r << QString::fromUtf8(p);
    return r;
}

} // namespace

TEST(RateiosDue, TheMenuHasTwentyTwoDistinctEntriesEachWithItsColumns)
{
    ASSERT_EQ(rateios().size(), 22);
    QSet<QString> caminhos;
    for (const Rateio &r : rateios())
        caminhos.insert(r.menu.join('/'));
    EXPECT_EQ(caminhos.size(), 22);
    const Rateio &embutido = rateio(caminho({"Seguro", "Embutido", "Por Valor CV"}));
    EXPECT_EQ(embutido.totalCapa, "TOTAL_SEGURO");
    EXPECT_EQ(embutido.coluna, "VALOR_SEGURO");
    EXPECT_EQ(embutido.base, "VALOR_CV");
    ASSERT_EQ(embutido.ajustes.size(), 1);
    EXPECT_EQ(embutido.ajustes[0].coluna, "VALOR_LE");
    EXPECT_EQ(embutido.ajustes[0].sinal, -1);
    const Rateio &ambos = rateio(caminho({"Desconto", "No Valor LE e no Valor CV"}));
    ASSERT_EQ(ambos.ajustes.size(), 2);
    EXPECT_EQ(ambos.base, "VALOR_LE");
    EXPECT_EQ(rateio(caminho({"Peso", "Por UME"})).casas, 5);
    EXPECT_FALSE(rateio(caminho({"Peso", "Por UME"})).dinheiro());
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
    struct Caso {
        const char *nome;
        QStringList menu;
        Valores capa;
        QList<QPair<int, Valores>> itens;
        SelecaoItens selecao;
        QList<Esperado> esperado;
    };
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
        sql("delete from PROCESSO_DUE_ITEM");
        sql("update PROCESSO_DUE set TOTAL_FRETE = null, TOTAL_PESO = null, TOTAL_ACRESCIMO = null, TOTAL_DESCONTO = null");
        capa(c.capa);
        for (const auto &[codigo, valores] : c.itens)
            item(codigo, valores);
        abrir();
        EXPECT_TRUE(ratear(*ctx, rateio(c.menu), c.selecao));
        EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
        for (const Esperado &e : c.esperado)
            EXPECT_DOUBLE_EQ(banco(e.item, QString::fromLatin1(e.campo)).toDouble(), e.valor) << e.item << " " << e.campo;
    }
}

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
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_FRETE").toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_CV").toDouble(), 550.0);
    EXPECT_DOUBLE_EQ(banco(2, "VALOR_CV").toDouble(), 850.0);

    // Weight is no money: it is simply done again.
    const Rateio &peso = rateio(caminho({"Peso", "Por Valor CV"}));
    EXPECT_TRUE(ratear(*ctx, peso, {1, 2}));
    EXPECT_TRUE(ratear(*ctx, peso, {1, 2}));
    EXPECT_DOUBLE_EQ(banco(1, "PESO_LIQUIDO").toDouble(), 7.85714);
}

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

TEST_F(RateioDue, TheTotalsShowEachDifferenceAndAnItemCanTakeIt)
{
    capa({{"TOTAL_FRETE", 100.0}, {"TOTAL_SEGURO", 0.30}, {"TOTAL_CV", 10.0}});
    for (int i = 1; i <= 3; ++i)
        item(i, {{"PESO_LIQUIDO", 1.0}, {"VALOR_SEGURO", i == 3 ? 0.0 : 0.1 * i}});
    abrir();
    ASSERT_TRUE(ratear(*ctx, rateio(caminho({"Frete", "Normal", "Por Peso Líquido (KG)"})), {1, 2, 3}));

    QVector<LinhaSoma> soma = somarItens(*dm);
    ASSERT_EQ(soma.size(), colunasSoma().size());
    EXPECT_EQ(soma[2].textoSoma, "99,99");
    EXPECT_EQ(soma[2].textoDiferenca, "0,01");
    EXPECT_FALSE(soma[2].zerada); // red
    // 0.30 against 0.10 + 0.20: zero, never "-0,00".
    EXPECT_EQ(soma[3].textoDiferenca, "0,00");
    EXPECT_TRUE(soma[3].zerada);
    EXPECT_EQ(soma[0].textoDiferenca, "-89,99"); // CV took the freight
    EXPECT_EQ(soma[7].textoSoma, "3,00000");
    EXPECT_EQ(soma[7].textoDiferenca, "-3,00000"); // a null header weight counts as 0

    // "-" puts the remaining difference on the current item.
    const AlteracaoSoma &frete = alteracoesSoma()[2];
    ASSERT_EQ(frete.legenda, "Alterar Valor do &Frete");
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

    prompts.digitar("Peso Líquido|", "12,3456789");
    EXPECT_TRUE(alterarValorItem(*dm, prompts, peso));
    EXPECT_DOUBLE_EQ(banco(1, "PESO_LIQUIDO").toDouble(), 12.34568);
    EXPECT_DOUBLE_EQ(banco(1, "QUANTIDADE_ME").toDouble(), 12.34568); // kg is the statistical unit

    prompts.digitar("Valor LE|", "");
    EXPECT_FALSE(alterarValorItem(*dm, prompts, le));
    prompts.digitar("Valor LE|", "dez").mensagem("não é um número");
    EXPECT_FALSE(alterarValorItem(*dm, prompts, le));
    EXPECT_EQ(itens().state(), db::CachedView::State::Browsing);
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_LE").toDouble(), 10.0);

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
    EXPECT_TRUE(f.readAll().startsWith((kCabecalhoCsvSoma + "\r\n3;525;").toLatin1()));
    prompts.arquivo("Salvar arquivo CSV", QString());
    EXPECT_FALSE(exportarCsvSoma(*dm, prompts, clock));
}
