// "Gerar adição" over rows in memory: the apportionments to the cent, the
// grouping keys and the manufacturer and drawback lines.

#include "re/core/GeracaoAdicao.h"

#include "testing/ScriptedPrompts.h"

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;
using fixtures::ScriptedPrompts;

namespace {

// Reads a column of a row as a double.
double n(const Linha &l, const char *c)
{
    return l.value(QString::fromLatin1(c)).toDouble();
}

// A cover with its FOB and CIF totals; the apportionments off.
Linha capa(double total, double fob)
{
    // The total is the CIF value and fob the FOB value. Every apportionment option is "Não", and
    // exporter code 1 matches the exporter in registros().
    return {{"PAGTOTAL_VALOR_TOTAL", total},       {"PAGTOTAL_VALOR_FOB", fob},
            {"PAGTOTAL_PESO_OPCAO", "Não"},        {"PAGTOTAL_FRETE_TOTAL", 0.0},
            {"PAGTOTAL_FRETE_OPCAO", "Não"},       {"PAGTOTAL_SEGURO_TOTAL", 0.0},
            {"PAGTOTAL_SEGURO_OPCAO", "Não"},      {"PAGTOTAL_ACRESCIMO_TOTAL", 0.0},
            {"PAGTOTAL_ACRESCIMO_OPCAO", "Não"},   {"CONDICAO_VENDA_COD", "FOB"},
            {"EXP_CNPJ", "11222333000181"},        {"EXP_CODIGO_EXPORTADOR", 1}};
}

// An item with cover whose CV and LE values are `valor`.
Linha item(int cod, double valor, const QString &ncm = QStringLiteral("73181500"))
{
    // Quantities of 10 in every unit, with commercialization unit 10.
    return {{"COD_ITEM", cod},
            {"NCM", ncm},
            {"PT_VALOR_CV", valor},
            {"PT_VALOR_LE", valor},
            {"PT_VALOR_COM_COBERTURA_CV", valor},
            {"PT_VALOR_COM_COBERTURA_LE", valor},
            {"ME_COMERCIALIZACAO", 10},
            {"ME_COM_QUANTIDADE", 10.0},
            {"ME_QUANTIDADE", 10.0},
            {"PL_QUANTIDADE", 10.0}};
}

// Exporter 1 and manufacturers 7 and 8 are known by CNPJ; manufacturer 9 has only a CPF. Each
// carries the UF expected on its manufacturer line. NCM 73181500 with no second key part is
// described as "Parafusos".
RegistrosAdicao registros()
{
    RegistrosAdicao r;
    r.exportadores.insert(1, {QStringLiteral("11222333000181"), {}, QStringLiteral("SP")});
    r.fabricantes.insert(7, {QStringLiteral("44555666000110"), {}, QStringLiteral("MG")});
    r.fabricantes.insert(8, {QStringLiteral("77888999000120"), {}, QStringLiteral("RS")});
    r.fabricantes.insert(9, {{}, QStringLiteral("12345678909"), QStringLiteral("PR")});
    r.ncm.insert(RegistrosAdicao::chaveNcm(QStringLiteral("73181500"), {}), {QStringLiteral("Parafusos"), 11});
    return r;
}

// Only the last question is asked when no apportionment is on.
ResultadoGeracao agrupar(const Linha &c, const QVector<Linha> &itens, bool porFabricante = false)
{
    // Only the manufacturer-separation question is scripted, answered as porFabricante asks.
    ScriptedPrompts p;
    p.mensagem(QStringLiteral("separar adição por fabricante"), porFabricante ? BotaoSim : BotaoNao);
    return gerarAdicoes(c, itens, registros(), p);
}

} // namespace

// FOB 940 split 564/376 gives shares of 60% and 40%. Freight 50 becomes 30 and 20, insurance 10
// becomes 6 and 4, and weight 300 gives item 1 180. Item 1's CV is 564 + 30 + 6 = 600.
TEST(GeracaoAdicao, ExemploSomandoFreteSeguroEPeso)
{
    Linha c = capa(1000, 940);
    c["PAGTOTAL_PESO_TOTAL"] = 300.0;
    c["PAGTOTAL_PESO_OPCAO"] = "Sim";
    c["PAGTOTAL_FRETE_TOTAL"] = 50.0;
    c["PAGTOTAL_FRETE_OPCAO"] = "Sim";
    c["PAGTOTAL_SEGURO_TOTAL"] = 10.0;
    c["PAGTOTAL_SEGURO_OPCAO"] = "Sim";
    QVector<Linha> itens = {item(1, 564), item(2, 376)};
    // The second pass starts from the first pass's output and must give the same numbers, so the
    // apportionments are not added twice.
    for (int volta = 0; volta < 2; ++volta) {
        ScriptedPrompts p;
        p.mensagem(QStringLiteral("Deseja ratear o peso?"), BotaoSim)
            .mensagem(QStringLiteral("Deseja ratear o frete?"), BotaoSim)
            .mensagem(QStringLiteral("Deseja diminuir o valor frete?"), BotaoNao)
            .mensagem(QStringLiteral("Deseja ratear o seguro?"), BotaoSim)
            .mensagem(QStringLiteral("Deseja separar adição por fabricante?"), BotaoNao);
        const ResultadoGeracao r = gerarAdicoes(c, itens, registros(), p);
        ASSERT_EQ(r.itens.size(), 2);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_FRETE"), 30.0);
        EXPECT_EQ(n(r.itens[1], "PT_VALOR_FRETE"), 20.0);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_SEGURO"), 6.0);
        EXPECT_EQ(n(r.itens[1], "PT_VALOR_SEGURO"), 4.0);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_CV"), 600.0);
        EXPECT_EQ(n(r.itens[1], "PT_VALOR_CV"), 400.0);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_COM_COBERTURA_CV"), 600.0);
        EXPECT_EQ(n(r.itens[0], "PL_QUANTIDADE"), 180.0);
        // ME_QUANTIDADE keeps its 10 rather than taking a share of the weight.
        EXPECT_EQ(n(r.itens[0], "ME_QUANTIDADE"), 10.0) << "unit 10 is the commercial unit, not the statistical";
        ASSERT_EQ(r.adicoes.size(), 1);
        const Linha &a = r.adicoes[0].linha;
        // The addition sums the items' CV, 600 + 400 = 1000, while its LE stays the FOB of 940.
        EXPECT_EQ(n(a, "PT_VALOR_CV"), 1000.0);
        EXPECT_EQ(n(a, "PT_VALOR_LE"), 940.0);
        EXPECT_EQ(n(a, "PL_QUANTIDADE"), 300.0);
        EXPECT_EQ(n(a, "QTDE_ITEM"), 2);
        EXPECT_EQ(a.value("NCM_DESCRICAO").toString(), QStringLiteral("Parafusos"));
        EXPECT_EQ(r.itens[0].value("ADICAO").toInt(), 1);
        EXPECT_EQ(r.itens[1].value("ADICAO").toInt(), 1);
        // The exporter makes the goods: one line, the exporter's.
        ASSERT_EQ(r.adicoes[0].fabricantes.size(), 1);
        // The items name no manufacturer, so the addition is marked "S" and its single line takes
        // the exporter's CNPJ and the LE total of 940.
        EXPECT_EQ(a.value("FABRICANTE").toString(), QStringLiteral("S"));
        EXPECT_EQ(r.adicoes[0].fabricantes[0].value("CNPJ").toString(), QStringLiteral("11222333000181"));
        EXPECT_EQ(n(r.adicoes[0].fabricantes[0], "VALOR"), 940.0);
        itens = r.itens; // the second run starts from the first one's result
    }
}

// An addition of 100 split 600/400 gives 60 and 40. Item 1's LE becomes 660 and item 2's CV
// becomes 440, again on the repeated pass.
TEST(GeracaoAdicao, AcrescimoRepetidoDaOMesmoValor)
{
    Linha c = capa(1100, 1100);
    c["PAGTOTAL_ACRESCIMO_TOTAL"] = 100.0;
    c["PAGTOTAL_ACRESCIMO_OPCAO"] = "Sim";
    QVector<Linha> itens = {item(1, 600), item(2, 400)};
    for (int volta = 0; volta < 2; ++volta) {
        ScriptedPrompts p;
        // Only fragments of the question texts are scripted.
        p.mensagem(QStringLiteral("acrecimo/dedução"), BotaoSim).mensagem(QStringLiteral("fabricante"), BotaoNao);
        const ResultadoGeracao r = gerarAdicoes(c, itens, registros(), p);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_ACRESCIMO"), 60.0);
        EXPECT_EQ(n(r.itens[1], "PT_VALOR_ACRESCIMO"), 40.0);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_LE"), 660.0);
        EXPECT_EQ(n(r.itens[1], "PT_VALOR_CV"), 440.0);
        EXPECT_EQ(n(r.itens[1], "PT_VALOR_COM_COBERTURA_LE"), 440.0);
        itens = r.itens;
    }
}

// With "diminuir" answered Yes, item 1's freight of 30 is taken off its LE, 600 − 30 = 570. The
// second pass must reproduce the first pass's rows exactly.
TEST(GeracaoAdicao, FreteDiminuidoComSeguroRepetido)
{
    Linha c = capa(1000, 940);
    c["PAGTOTAL_FRETE_TOTAL"] = 50.0;
    c["PAGTOTAL_FRETE_OPCAO"] = "Sim";
    c["PAGTOTAL_SEGURO_TOTAL"] = 10.0;
    c["PAGTOTAL_SEGURO_OPCAO"] = "Sim";
    QVector<Linha> itens = {item(1, 600), item(2, 400)};
    QVector<Linha> primeira;
    for (int volta = 0; volta < 2; ++volta) {
        ScriptedPrompts p;
        p.mensagem(QStringLiteral("ratear o frete"), BotaoSim)
            .mensagem(QStringLiteral("diminuir"), BotaoSim)
            .mensagem(QStringLiteral("ratear o seguro"), BotaoSim)
            .mensagem(QStringLiteral("fabricante"), BotaoNao);
        const ResultadoGeracao r = gerarAdicoes(c, itens, registros(), p);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_FRETE"), 30.0);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_LE"), 570.0);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_COM_COBERTURA_LE"), 570.0);
        if (volta == 0)
            primeira = r.itens;
        else
            EXPECT_EQ(r.itens, primeira);
        itens = r.itens;
    }
}

// 100 split over three equal items gives 33.33 each and leaves 0.01. With equal values that cent
// lands on the third item, so the total stays 100.
TEST(GeracaoAdicao, ResiduoVaiParaOMaiorValor)
{
    Linha c = capa(300, 300);
    c["PAGTOTAL_FRETE_TOTAL"] = 100.0;
    c["PAGTOTAL_FRETE_OPCAO"] = "Sim";
    ScriptedPrompts p;
    p.mensagem(QStringLiteral("ratear o frete"), BotaoSim)
        .mensagem(QStringLiteral("diminuir"), BotaoNao)
        .mensagem(QStringLiteral("fabricante"), BotaoNao);
    const ResultadoGeracao r = gerarAdicoes(c, {item(1, 100), item(2, 100), item(3, 100)}, registros(), p);
    EXPECT_EQ(n(r.itens[0], "PT_VALOR_FRETE"), 33.33);
    EXPECT_EQ(n(r.itens[1], "PT_VALOR_FRETE"), 33.33);
    EXPECT_EQ(n(r.itens[2], "PT_VALOR_FRETE"), 33.34);
    EXPECT_EQ(n(r.adicoes[0].linha, "PT_VALOR_FRETE"), 100.0);
}

// With FOB and total at zero, nothing is apportioned even though every option is "Sim" and
// answered Yes.
TEST(GeracaoAdicao, FobZeroNaoRateiaNada)
{
    Linha c = capa(0, 0);
    for (const char *t : {"PESO", "FRETE", "SEGURO", "ACRESCIMO"}) {
        c[QStringLiteral("PAGTOTAL_%1_TOTAL").arg(QLatin1String(t))] = 10.0;
        c[QStringLiteral("PAGTOTAL_%1_OPCAO").arg(QLatin1String(t))] = "Sim";
    }
    ScriptedPrompts p;
    p.mensagem(QStringLiteral("peso"), BotaoSim)
        .mensagem(QStringLiteral("acrecimo"), BotaoSim)
        .mensagem(QStringLiteral("ratear o frete"), BotaoSim)
        .mensagem(QStringLiteral("diminuir"), BotaoSim)
        .mensagem(QStringLiteral("ratear o seguro"), BotaoSim)
        .mensagem(QStringLiteral("fabricante"), BotaoNao);
    const ResultadoGeracao r = gerarAdicoes(c, {item(1, 600), item(2, 400)}, registros(), p);
    for (const Linha &i : r.itens)
        for (const char *col : {"PL_QUANTIDADE", "PT_VALOR_ACRESCIMO", "PT_VALOR_FRETE", "PT_VALOR_SEGURO"})
            EXPECT_EQ(n(i, col), 0.0) << col;
}

// Items 1–5 of six equal items share addition 1, which is marked LOTADO "S", and the sixth starts
// addition 2. A 131-character description, a different SEPARA_ADICAO or an item's own
// ENQ_ENQUADRAMENTO_2 each force a separate addition. enqCapa is left unchanged, so it groups with
// item 1.
TEST(GeracaoAdicao, ChavesDeAgrupamento)
{
    const Linha c = capa(1000, 1000);
    struct Caso {
        const char *nome;
        QVector<Linha> itens;
        QVector<int> adicaoPorItem;
        QVector<QString> lotado;
    };
    QVector<Linha> seis;
    for (int k = 1; k <= 6; ++k)
        seis << item(k, 100);
    Linha longo = item(2, 100);
    longo["DESCRICAO"] = QString(131, u'x');
    Linha a0 = item(1, 100), a1 = item(2, 100);
    a0["SEPARA_ADICAO"] = "A0";
    a1["SEPARA_ADICAO"] = "A1";
    Linha enqItem = item(2, 100), enqCapa = item(3, 100);
    enqItem["ENQ_ENQUADRAMENTO_2"] = "81101";
    const QVector<Caso> casos = {
        {"seis iguais", seis, {1, 1, 1, 1, 1, 2}, {"S", ""}},
        {"descrição longa", {item(1, 100), longo, item(3, 100)}, {1, 2, 1}, {"", "S"}},
        {"separa adição", {a0, a1}, {1, 2}, {"", ""}},
        {"enquadramento do item", {item(1, 100), enqItem, enqCapa}, {1, 2, 1}, {"", ""}},
    };
    for (const Caso &caso : casos) {
        const ResultadoGeracao r = agrupar(c, caso.itens);
        QVector<int> adicoes;
        for (const Linha &i : r.itens)
            adicoes << i.value("ADICAO").toInt();
        EXPECT_EQ(adicoes, caso.adicaoPorItem) << caso.nome;
        QVector<QString> lotado;
        for (const AdicaoGerada &a : r.adicoes)
            lotado << a.linha.value("LOTADO").toString();
        EXPECT_EQ(lotado, caso.lotado) << caso.nome;
    }
}

// With FCA the manufacturer lines take the CV values of 600 and 400; with FOB they take the LE
// values of 564 and 376. In both cases the addition is marked "N", and each line carries the
// manufacturer's code, CNPJ and UF.
TEST(GeracaoAdicao, LinhasDeFabricante)
{
    Linha m1 = item(1, 564), m2 = item(2, 376);
    m1["FABRICANTE"] = 7;
    m1["FABRICANTE_CNPJ"] = "44555666000110";
    m2["FABRICANTE"] = 8;
    m2["FABRICANTE_CNPJ"] = "77888999000120";
    m1["PT_VALOR_CV"] = 600.0;
    m2["PT_VALOR_CV"] = 400.0;
    for (const auto &[condicao, v1, v2] : {std::tuple{"FCA", 600.0, 400.0}, std::tuple{"FOB", 564.0, 376.0}}) {
        Linha c = capa(1000, 940);
        c["CONDICAO_VENDA_COD"] = condicao;
        const ResultadoGeracao r = agrupar(c, {m1, m2});
        ASSERT_EQ(r.adicoes.size(), 1) << condicao;
        const QVector<Linha> &f = r.adicoes[0].fabricantes;
        ASSERT_EQ(f.size(), 2);
        EXPECT_EQ(f[0].value("CNPJ").toString(), QStringLiteral("44555666000110"));
        EXPECT_EQ(f[0].value("UF").toString(), QStringLiteral("MG"));
        EXPECT_EQ(f[0].value("REFERENCIA").toInt(), 7);
        EXPECT_EQ(n(f[0], "VALOR"), v1) << condicao;
        EXPECT_EQ(n(f[1], "VALOR"), v2) << condicao;
        EXPECT_EQ(r.adicoes[0].linha.value("FABRICANTE").toString(), QStringLiteral("N"));
    }

    // Separated by manufacturer, a CPF-only manufacturer still groups with
    // its twin, and its addition and line hold the CPF.
    Linha cpf1 = item(1, 100), cpf2 = item(2, 100);
    for (Linha *l : {&cpf1, &cpf2}) {
        (*l)["FABRICANTE"] = 9;
        (*l)["FABRICANTE_CPF"] = "12345678909";
    }
    // Separated by manufacturer, the two CPF items form addition 1 with 2 items, and m1 forms
    // addition 2. The line's PESO is the sum of their PL_QUANTIDADE, 10 + 10 = 20.
    const ResultadoGeracao r = agrupar(capa(200, 200), {cpf1, cpf2, m1}, true);
    ASSERT_EQ(r.adicoes.size(), 2);
    EXPECT_EQ(r.adicoes[0].linha.value("QTDE_ITEM").toInt(), 2);
    EXPECT_EQ(r.adicoes[0].linha.value("FABRICANTE_CNPJ").toString(), QStringLiteral("12345678909"));
    ASSERT_EQ(r.adicoes[0].fabricantes.size(), 1);
    EXPECT_EQ(r.adicoes[0].fabricantes[0].value("CNPJ").toString(), QStringLiteral("12345678909"));
    EXPECT_EQ(n(r.adicoes[0].fabricantes[0], "PESO"), 20.0);
}

// Two items with the same act and act item give one drawback line with the exporter's CNPJ. Value
// 100.005 + 50 is expected as 150.01. Quantity 1.000004 + 10 is expected as 11.0.
TEST(GeracaoAdicao, UmaLinhaDeDrawbackPorAto)
{
    Linha a = item(1, 100.005), b = item(2, 50.0);
    for (Linha *l : {&a, &b}) {
        (*l)["DRAWBACK_ATO"] = "20230001234";
        (*l)["DRAWBACK_ITEM"] = "001";
    }
    a["ME_QUANTIDADE"] = 1.000004;
    a["PT_VALOR_COM_COBERTURA_LE"] = 100.005;
    const ResultadoGeracao r = agrupar(capa(150, 150), {a, b});
    ASSERT_EQ(r.adicoes.size(), 1);
    ASSERT_EQ(r.adicoes[0].drawbacks.size(), 1);
    const Linha &d = r.adicoes[0].drawbacks[0];
    EXPECT_EQ(d.value("COD_DRAWBACK").toInt(), 1);
    EXPECT_EQ(d.value("NCM").toInt(), 73181500);
    EXPECT_EQ(d.value("CNPJ").toString(), QStringLiteral("11222333000181"));
    EXPECT_EQ(n(d, "VALOR_RE_COM_COBERTURA"), 150.01);
    EXPECT_EQ(n(d, "QUANTIDADE"), 11.0);
}

// The insurance of 10 is proposed as "10,00" for both the with-cover and the without-cover prompt
// of the split item. Typing 7 gives 700 + 7 = 707, while "abc" adds nothing to 300, so CV becomes
// 1007. The repeated pass must give the same result.
TEST(GeracaoAdicao, ItemDivididoPerguntaEGuardaOQueRecebeu)
{
    Linha c = capa(1000, 1000);
    c["PAGTOTAL_SEGURO_TOTAL"] = 10.0;
    c["PAGTOTAL_SEGURO_OPCAO"] = "Sim";
    Linha dividido = item(1, 1000);
    dividido["PT_VALOR_COM_COBERTURA_CV"] = 700.0;
    dividido["PT_VALOR_SEM_COBERTURA_CV"] = 300.0;
    QVector<Linha> itens = {dividido};
    for (int volta = 0; volta < 2; ++volta) {
        ScriptedPrompts p;
        p.mensagem(QStringLiteral("ratear o seguro"), BotaoSim)
            .digitar(QStringLiteral("Seguro com cobertura|Item: 1\n"), QStringLiteral("7"))
            .digitar(QStringLiteral("Seguro sem cobertura|Item: 1\n"), QStringLiteral("abc"))
            .mensagem(QStringLiteral("fabricante"), BotaoNao);
        const ResultadoGeracao r = gerarAdicoes(c, itens, registros(), p);
        EXPECT_EQ(p.propostos(), (QStringList{QStringLiteral("10,00"), QStringLiteral("10,00")}));
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_COM_COBERTURA_CV"), 707.0);
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_SEM_COBERTURA_CV"), 300.0) << "not a number counts as 0";
        EXPECT_EQ(n(r.itens[0], "PT_VALOR_CV"), 1007.0);
        itens = r.itens;
    }
}
