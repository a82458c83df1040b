// The RE item imports: the CSV rows and the NF-e goods planned against a
// small register snapshot with scripted answers, then the three commands on
// a temporary database (what reaches the tables, what a refused or
// unreadable row leaves behind).

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/io/CodePage.h"
#include "platform/io/Numero.h"
#include "re/core/ComandoImportacaoRe.h"
#include "re/core/ImportacaoRe.h"
#include "re/core/VisoesRe.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;
using fixtures::ScriptedPrompts;
using namespace Qt::StringLiterals;

namespace {

// The three-item invoice sample, under the data path the build supplies as RE_TESTS_DATA.
const QString kNfe3 = QStringLiteral(RE_TESTS_DATA "/nfe/26180875335849000115550010000016871192213331-nfe.xml");

// A small register snapshot: units 10 KG, 11 UN and 12 PC; three NCMs with description, NALADI and
// unit, of which only 501 has a NALADI; two highlights for 84713012; two NALADIs; and manufacturer
// 7.
CadastrosImportacaoRe cadastros()
{
    CadastrosImportacaoRe c;
    c.unidades = {{10, u"KG"_s, u"QUILOGRAMA LIQUIDO"_s}, {11, u"UN"_s, u"UNIDADE"_s}, {12, u"PC"_s, u"PECA"_s}};
    c.ncms = {{501, u"73181500"_s, {}, u"Parafusos"_s, u"73181500"_s, 11},
              {502, u"09011110"_s, {}, u"Café não torrado"_s, {}, 10},
              {503, u"84713012"_s, {}, u"Máquinas portáteis"_s, {}, 11}};
    c.destaques = {{71, u"84713012"_s, u"01"_s, u"Com teclado"_s}, {72, u"84713012"_s, u"02"_s, u"Sem teclado"_s}};
    c.naladis = {{1, u"73181500"_s, u"Parafusos NALADI"_s}, {2, u"09011100"_s, u"Café NALADI"_s}};
    c.fabricantes = {{7, u"44555666000110"_s}};
    return c;
}

QVector<LinhaCsvRe> csv(const QString &corpo)
{
    return lerCsvRe(io::paraWindows1252(u"cabeçalho\r\n"_s + corpo));
}

// Scripted answers plus the two callbacks of the import environment, each recording what it was
// asked.
struct Roteiro {
    ScriptedPrompts prompts;
    QList<PedidoPesquisa> pedidos;
    // Each search takes the next answer and returns an empty string once none are left.
    QStringList respostas; // search answers, in order
    QVector<FabricanteRe> cadastrados;
    QStringList cnpjsCadastrados;
    // Declared last because its lambdas and its prompts reference rely on the members above being
    // built. The lambdas capture this, so a Roteiro must stay where it was constructed.
    AmbienteImportacaoRe ambiente{prompts,
                                  [this](const PedidoPesquisa &p) {
                                      pedidos << p;
                                      return respostas.isEmpty() ? QString() : respostas.takeFirst();
                                  },
                                  [this](const QString &cnpj) {
                                      cnpjsCadastrados << cnpj;
                                      return cadastrados;
                                  }};
};

// One row filling every column in order: reference, description, NCM, highlight, NALADI, then
// values with cover CV/LE and without cover CV/LE. After those come the unit, commercial and
// statistical quantities, weight, manufacturer, note, drawback act and item, addition split,
// enquadramento, CFOP and NF-e key.
const QString kLinhaParte =
    u"P1;Parafuso;7318.15.00;;7318.15.00;1.234,56;1.000,00;100,00;0;PC;10;10;2,5;7;obs;20230001234;001;A1;80000;;;;7101;"
    "35260311222333000181550010000001231000001234\r\n"_s;

} // namespace

// A row becomes an item's values; each option and cleaning of its cells.
TEST(CsvRe, RowsBecomeItems)
{
    // Each case gives the rows, the options, the columns expected on the first planned item, and
    // the item count.
    struct Caso {
        const char *nome;
        QString corpo;
        OpcoesCsvRe opcoes;
        QList<QPair<QString, QVariant>> esperado; // the first item's columns
        int itens;
    };
    // In the first case, PT_VALOR_CV is 1234.56 + 100 = 1334.56 and PT_VALOR_LE is 1000 + 0. The
    // dotted NCM finds register 501 and PC finds unit 12. The options are, in order, limit
    // description, group and copy code. Copy code prefixes the reference, and with the limit "P3-"
    // plus 127 x makes 130 characters. Grouping adds 100 + 50.5 and keeps the later row's
    // reference B. Straight, doubled and typographic quotes are all removed.
    const Caso casos[] = {
        {"the row of the layout", kLinhaParte, {}, {
             {u"REFERENCIA"_s, u"P1"_s}, {u"DESCRICAO"_s, u"Parafuso"_s}, {u"NCM"_s, u"73181500"_s},
             {u"NCM_CODIGO"_s, 501}, {u"NCM_DESCRICAO"_s, u"Parafusos"_s}, {u"NCM_UNIDADE_MEDIDA"_s, 11},
             {u"NALADI"_s, u"73181500"_s}, {u"NALADI_CODIGO"_s, 1},
             {u"PT_VALOR_COM_COBERTURA_CV"_s, 1234.56}, {u"PT_VALOR_COM_COBERTURA_LE"_s, 1000.0},
             {u"PT_VALOR_SEM_COBERTURA_CV"_s, 100.0}, {u"PT_VALOR_SEM_COBERTURA_LE"_s, 0.0},
             {u"PT_VALOR_CV"_s, 1334.56}, {u"PT_VALOR_LE"_s, 1000.0}, {u"ME_COMERCIALIZACAO"_s, 12},
             {u"ME_COM_QUANTIDADE"_s, 10.0}, {u"ME_QUANTIDADE"_s, 10.0}, {u"PL_QUANTIDADE"_s, 2.5},
             {u"FABRICANTE"_s, 7}, {u"FABRICANTE_OBS"_s, u"obs"_s}, {u"DRAWBACK_ATO"_s, u"20230001234"_s},
             {u"DRAWBACK_ITEM"_s, u"001"_s}, {u"SEPARA_ADICAO"_s, u"A1"_s}, {u"ENQ_ENQUADRAMENTO_1"_s, u"80000"_s},
             {u"CFOP"_s, u"7101"_s}, {u"CHAVE_NFE"_s, u"35260311222333000181550010000001231000001234"_s}}, 1},
        {"code prefix", kLinhaParte, {false, false, true}, {{u"DESCRICAO"_s, u"P1-Parafuso"_s}}, 1},
        {"quotes of every kind out, and a quoted ';' stays in its cell",
         u"\"P2\";\"Porca; sextavada “M8” 1/2\"\"\";73181500;;;1;1;0;0;UN;5;5;1;;;;;;;;;;;\r\n"_s, {},
         {{u"REFERENCIA"_s, u"P2"_s}, {u"DESCRICAO"_s, u"Porca; sextavada M8 1/2"_s}, {u"NCM"_s, u"73181500"_s},
          {u"ME_COMERCIALIZACAO"_s, 11}}, 1},
        {"limit to 130 characters", u"P3;"_s + QString(200, u'x') + u";73181500;;;;;;;UN;1;1;1\r\n"_s,
         {true, false, true}, {{u"DESCRICAO"_s, u"P3-"_s + QString(127, u'x')}}, 1},
        {"grouped by description: 100 + 50", u"A;Cafe;0901.11.10;;;100;100;0;0;KG;100;0;100\r\n"
                                              "B;Cafe;0901.11.10;;;50,5;50;0;0;KG;50;0;50\r\n"_s,
         {false, true, false},
         {{u"ME_COM_QUANTIDADE"_s, 150.0}, {u"PT_VALOR_CV"_s, 150.5}, {u"PT_VALOR_LE"_s, 150.0},
          // kilograms: the weight is the statistical quantity
          {u"PL_QUANTIDADE"_s, 150.0}, {u"ME_QUANTIDADE"_s, 150.0}, {u"REFERENCIA"_s, u"B"_s}}, 1},
        {"not grouped: two items", u"A;Cafe;09011110;;;1;1;0;0;KG;1;0;1\r\nB;Cafe;09011110;;;1;1;0;0;KG;1;0;1\r\n"_s,
         {}, {{u"REFERENCIA"_s, u"A"_s}}, 2},
        {"empty value and quantity cells are 0, a value that is no number too",
         u"P4;Pino;73181500;;;;;;;UN;;;\r\n"_s, {},
         {{u"PT_VALOR_CV"_s, 0.0}, {u"ME_COM_QUANTIDADE"_s, 0.0}, {u"ME_QUANTIDADE"_s, 0.0}}, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Roteiro r;
        // No cover state. Each case gets a fresh Roteiro so no answer carries over.
        const PlanoImportacaoRe p = planejarCsvRe(csv(c.corpo), c.opcoes, {}, cadastros(), r.ambiente);
        EXPECT_TRUE(p.erro.isEmpty()) << p.erro.toStdString();
        // ASSERT ends the case before itens[0] could index an empty plan.
        ASSERT_EQ(p.itens.size(), c.itens);
        for (const auto &[coluna, valor] : c.esperado)
            EXPECT_EQ(p.itens[0].colunas.value(coluna).toString(), valor.toString()) << coluna.toStdString();
        // None of these rows may prompt, since every look-up hits the snapshot.
        EXPECT_TRUE(r.prompts.vistos().isEmpty()) << r.prompts.vistos().join(u'\n').toStdString();
    }
}

// A grouped row adds to the cover's own item with that description.
TEST(CsvRe, GroupingAddsToAnItemOfTheCover)
{
    // The cover already holds item 4, with description P1-Parafuso, quantity 100 and value 10.
    RetratoCapaRe capa;
    capa.itens = {Linha{{u"COD_ITEM"_s, 4}, {u"DESCRICAO"_s, u"P1-Parafuso"_s}, {u"ME_COM_QUANTIDADE"_s, 100.0},
                        {u"PT_VALOR_COM_COBERTURA_CV"_s, 10.0}, {u"NALADI"_s, u"73181500"_s}},
                  Linha{{u"COD_ITEM"_s, 5}, {u"DESCRICAO"_s, u"outro"_s}}};
    Roteiro r;
    // With group and copy code, the row's description becomes P1-Parafuso and matches item 4.
    const PlanoImportacaoRe p = planejarCsvRe(csv(kLinhaParte), {false, true, true}, capa, cadastros(), r.ambiente);
    ASSERT_EQ(p.itens.size(), 1); // the untouched item 5 is left alone
    EXPECT_EQ(p.itens[0].codItem, 4);
    // 100 from the cover plus 10 from the row.
    EXPECT_DOUBLE_EQ(p.itens[0].colunas.value(u"ME_COM_QUANTIDADE"_s).toDouble(), 110);
    // 10 from the cover plus 1234.56 from the row.
    EXPECT_DOUBLE_EQ(p.itens[0].colunas.value(u"PT_VALOR_COM_COBERTURA_CV"_s).toDouble(), 1244.56);
}

// The questions of the look-ups, each asked as often as the import says.
TEST(CsvRe, LookUpQuestions)
{
    // An unknown unit registered once serves the next row; an unknown
    // highlight is asked once and remembered for its NCM.
    {
        Roteiro r;
        // Queued answers: search for the unknown highlight 99, then register unit XYZ by typing
        // its sigla and description.
        r.prompts.mensagem(u"NCM/DESTAQUE não cadastrado no sistema. Deseja consultar?"_s, BotaoSim)
            .mensagem(u"Unidade de medida (XYZ) não cadastrada no sistema. Deseja cadastrar agora?"_s, BotaoSim)
            .digitar(u"Digite a sigla da Unidade|Unidade"_s, u"XYZ"_s)
            .digitar(u"Digite a descrição da Unidade|Unidade"_s, u"Unidade XYZ"_s);
        // The highlight search returns register 72, which is highlight 02 of 84713012.
        r.respostas = {u"72"_s};
        const PlanoImportacaoRe p = planejarCsvRe(csv(u"A;Note 1;8471.30.12;99;;1;1;0;0;XYZ;1;1;1\r\n"
                                                      "B;Note 2;8471.30.12;99;;1;1;0;0;xyz;1;1;1\r\n"_s),
                                                  {}, {}, cadastros(), r.ambiente);
        ASSERT_EQ(p.itens.size(), 2);
        // Row B's lower-case xyz matches the unit registered for row A, so only one new unit is
        // planned.
        ASSERT_EQ(p.unidades.size(), 1);
        EXPECT_EQ(p.unidades[0].sigla, u"XYZ"_s);
        // One search only, filtered on NCM 84713012. Row B reuses the highlight remembered for
        // that NCM.
        EXPECT_EQ(r.pedidos.size(), 1);
        EXPECT_EQ(r.pedidos[0].igual.value(0).second.toString(), u"84713012"_s);
        for (const ItemImportado &i : p.itens) {
            // Both rows hold -1 for the unit, while the unit itself travels in p.unidades.
            EXPECT_EQ(i.colunas.value(u"ME_COMERCIALIZACAO"_s).toInt(), -1);
            EXPECT_EQ(i.colunas.value(u"NCM_DESTAQUE"_s).toString(), u"02"_s);
            EXPECT_EQ(i.colunas.value(u"NCM_DESTAQUE_CODIGO"_s).toInt(), 72);
        }
    }
    // An unknown NCM searched, an unknown NALADI refused; a CNPJ nobody has
    // registered: the register opens and the row takes what it then holds
    // for that CNPJ.
    {
        Roteiro r;
        // Unknown NCM 1234 is searched and answered 502, NALADI 12345678 is refused, and the
        // register opens for the unknown CNPJ.
        r.prompts.mensagem(u"NCM não cadastrado no sistema. Deseja consultar?"_s, BotaoSim)
            .mensagem(u"A Naladi (12345678) não cadastrado no sistema"_s, BotaoNao)
            .mensagem(u"Fabricante não cadastrado no sistema. Deseja cadastrar agora?"_s, BotaoSim);
        r.respostas = {u"502"_s};
        // What the register holds once it closes: CNPJ 11222333000181 under code 9.
        r.cadastrados = {{9, u"11222333000181"_s}};
        const PlanoImportacaoRe p = planejarCsvRe(
            csv(u"A;Cafe;1234;;12345678;1;1;0;0;KG;1;1;60;11.222.333/0001-81\r\n"_s), {}, {}, cadastros(), r.ambiente);
        ASSERT_EQ(p.itens.size(), 1);
        const Linha &i = p.itens[0].colunas;
        EXPECT_EQ(i.value(u"NCM"_s).toString(), u"09011110"_s);
        EXPECT_EQ(i.value(u"NCM_CODIGO"_s).toInt(), 502);
        // Refusing the NALADI leaves the cell empty rather than holding the typed code.
        EXPECT_TRUE(valorVazio(i.value(u"NALADI"_s)));
        EXPECT_EQ(i.value(u"FABRICANTE"_s).toInt(), 9);
        // The CNPJ reaches the register without its dots, slash and dash.
        EXPECT_EQ(r.cnpjsCadastrados, QStringList{u"11222333000181"_s});
        EXPECT_DOUBLE_EQ(i.value(u"ME_QUANTIDADE"_s).toDouble(), 60); // kilograms
    }
}

// A cell that cannot be read stops the import at its row, naming the line;
// the rows before it stay planned and nothing of it reaches a look-up.
TEST(CsvRe, UnreadableCellsStopAtTheirLine)
{
    const struct {
        const char *nome;
        QString linha;
    } casos[] = {
        {"a quantity that is no number", u"B;Y;73181500;;;1;1;0;0;UN;dez;1;1\r\n"_s},
        {"a value that is no number", u"B;Y;73181500;;;1,2,3;1;0;0;UN;1;1;1\r\n"_s},
        {"an injection string as CNPJ", u"B;Y;73181500;;;1;1;0;0;UN;1;1;1;1' OR '1'='1'X\r\n"_s},
        {"a register key that is no number", u"B;Y;73181500;;;1;1;0;0;UN;1;1;1;7 or 1=1\r\n"_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Roteiro r;
        const PlanoImportacaoRe p = planejarCsvRe(csv(u"A;X;73181500;;;1;1;0;0;UN;1;1;1\r\n"_s + c.linha), {}, {},
                                                  cadastros(), r.ambiente);
        EXPECT_EQ(p.linhaErro, 3);
        EXPECT_TRUE(p.erro.contains(u"Linha 3"_s)) << p.erro.toStdString();
        ASSERT_EQ(p.itens.size(), 1);
        EXPECT_EQ(p.itens[0].colunas.value(u"REFERENCIA"_s).toString(), u"A"_s);
        // The bad row reached neither the search nor the register callback.
        EXPECT_TRUE(r.pedidos.isEmpty());
        EXPECT_TRUE(r.cnpjsCadastrados.isEmpty());
    }
}

// ------------------------------------------------------------------ NF-e

namespace {

// Throws with the reader's error, so a missing or unreadable sample fails the test instead of
// yielding an empty invoice.
fiscal::NFe nfe(const QString &caminho)
{
    fiscal::LeituraNFe l = fiscal::lerArquivoNFe(caminho);
    if (!l.nfe)
        throw std::runtime_error(l.erro.toStdString());
    return *l.nfe;
}

// The answers after the rate: all with cover, no weights, fields in the
// description as asked, no standard text.
void semMaisPerguntas(ScriptedPrompts &p, bool comCampos)
{
    // Every item with cover, and no weights asked.
    p.mensagem(u"todos com cobertura"_s, BotaoSim).mensagem(u"informar o peso"_s, BotaoNao);
    // With fields, the product code, UMC sigla and item quantity all go into the description.
    if (comCampos)
        p.mensagem(u"incluir campos"_s, BotaoSim)
            .mensagem(u"código do produto"_s, BotaoSim)
            .mensagem(u"sigla da UMC"_s, BotaoSim)
            .mensagem(u"quantidade do item"_s, BotaoSim);
    else
        p.mensagem(u"incluir campos"_s, BotaoNao);
    // No standard text in either branch.
    p.mensagem(u"texto \"padrão\""_s, BotaoNao);
}

} // namespace

// The three-item invoice: the rate from vNF, values to the cent, the
// description parts, the enquadramentos of the exporter's CFOP rows.
TEST(NFeRe, ThreeItemInvoice)
{
    // Adds NCM 90211010 with NALADI 90211000 and unit 11, the exporter CNPJ under key 3, and
    // enquadramentos for CFOP 6102 under keys 0 and 3.
    CadastrosImportacaoRe c = cadastros();
    c.ncms.append({504, u"90211010"_s, {}, u"Artigos ortopédicos"_s, u"90211000"_s, 11});
    c.cfops = {u"6102"_s};
    c.exportadores = {{u"11222333000181"_s, 3}};
    c.enquadramentosCfop = {{0, u"6102"_s, u"80000"_s}, {3, u"6102"_s, u"81101"_s}, {3, u"6102"_s, u"80190"_s}};
    RetratoCapaRe capa;
    // A cover total of 1000, and the exporter CNPJ that selects key 3.
    capa.capa = {{u"PAGTOTAL_VALOR_TOTAL"_s, 1000.0}, {u"EXP_CNPJ"_s, u"11222333000181"_s}};
    Roteiro r;
    r.prompts.digitar(u"Importar XML/NFE|Informe a taxa:"_s, u"5,78"_s);
    semMaisPerguntas(r.prompts, true);
    const PlanoImportacaoRe p = planejarNFeRe(nfe(kNfe3), capa, c, r.ambiente);
    // The item values 2490 + 2490 + 800 = 5780, over the cover's 1000, give the proposed 5.78,
    // shown with nine decimals.
    EXPECT_EQ(r.prompts.propostos().value(0), u"5,780000000"_s);
    EXPECT_DOUBLE_EQ(p.capa.value(u"PAGTOTAL_TAXA_CONVERSAO"_s).toDouble(), 5.78);
    ASSERT_EQ(p.itens.size(), 3);
    const Linha &a = p.itens[0].colunas;
    EXPECT_EQ(a.value(u"DESCRICAO"_s).toString(),
              u"880945 1.00000 UN ESPAÇADOR TEMPORARIO DE ACRILICO PARA QUADRIL COM GENTAMICINA"_s);
    EXPECT_DOUBLE_EQ(a.value(u"PT_VALOR_CV"_s).toDouble(), 430.80); // 2490 / 5.78
    EXPECT_DOUBLE_EQ(a.value(u"PT_VALOR_COM_COBERTURA_LE"_s).toDouble(), 430.80);
    // Taken from NCM 504's register.
    EXPECT_EQ(a.value(u"NALADI"_s).toString(), u"90211000"_s);
    EXPECT_EQ(a.value(u"ME_COMERCIALIZACAO"_s).toInt(), 11);
    // Only the key 3 rows for CFOP 6102 apply, in their order. The key 0 row's 80000 is left out,
    // and there is no third row.
    EXPECT_EQ(a.value(u"ENQ_ENQUADRAMENTO_1"_s).toString(), u"81101"_s);
    EXPECT_EQ(a.value(u"ENQ_ENQUADRAMENTO_2"_s).toString(), u"80190"_s);
    EXPECT_FALSE(a.contains(u"ENQ_ENQUADRAMENTO_3"_s));
    EXPECT_EQ(a.value(u"CHAVE_NFE"_s).toString(), u"26180875335849000115550010000016871192213331"_s);
    EXPECT_DOUBLE_EQ(p.itens[2].colunas.value(u"PT_VALOR_LE"_s).toDouble(), 138.41); // 800 / 5.78
    EXPECT_DOUBLE_EQ(p.itens[2].colunas.value(u"ME_COM_QUANTIDADE"_s).toDouble(), 4);
    // The NCM 30064020 is not registered: no NALADI question for it.
    EXPECT_FALSE(p.itens[2].colunas.contains(u"NCM_CODIGO"_s));
}

// Every question of the invoice: the NALADI linked once for its NCM, the
// highlight searched once, values and weights item by item, the standard
// text at the start; the rate 0 counts as 1.
TEST(NFeRe, QuestionsItemByItem)
{
    CadastrosImportacaoRe c = cadastros();
    // Here NCM 504 has no NALADI and unit 10, the KG code, so the typed weights also become
    // statistical quantities.
    c.ncms.append({504, u"90211010"_s, {}, u"Artigos ortopédicos"_s, {}, 10});
    c.naladis.append({3, u"90211000"_s, u"Ortopedia"_s});
    c.destaques.append({81, u"90211010"_s, u"01"_s, u"Quadril"_s});
    c.destaques.append({82, u"90211010"_s, u"02"_s, u"Joelho"_s});
    Roteiro r;
    // The first search links NALADI 90211000, and the second picks highlight 82.
    r.respostas = {u"90211000"_s, u"82"_s};
    // Rate 0, no blanket coverage, values item by item, and weights asked. Then no fields, the
    // standard text Prótese at the start, and Yes to linking a NALADI.
    r.prompts.digitar(u"Informe a taxa:"_s, u"0"_s)
        .mensagem(u"todos com cobertura"_s, BotaoNao)
        .mensagem(u"todos sem cobertura"_s, BotaoNao)
        .mensagem(u"item a item"_s, BotaoSim)
        .mensagem(u"informar o peso"_s, BotaoSim)
        .mensagem(u"incluir campos"_s, BotaoNao)
        .mensagem(u"texto \"padrão\""_s, BotaoSim)
        .mensagem(u"no incio"_s, BotaoSim)
        .digitar(u"Texto padrão|Informe o texto: "_s, u"Prótese"_s)
        .mensagem(u"Nenhuma NALADI vinculada nessa NCM. Deseja vincular agora?"_s, BotaoSim);
    // Items 1 and 2 share NCM 504 and get the same five answers each.
    for (int item = 0; item < 2; ++item)
        r.prompts.digitar(u"Digite o valor com cobertura do item (CV)|Item"_s, u"2.000,004"_s)
            .digitar(u"Digite o valor sem cobertura do item (CV)|Item"_s, u"490"_s)
            .digitar(u"Digite o valor com cobertura do item (LE)|Item"_s, u"2000"_s)
            .digitar(u"Digite o valor sem cobertura do item (LE)|Item"_s, u"490"_s)
            .digitar(u"Digite o peso do item|Item"_s, u"1,25"_s);
    // The third item's NCM is not registered: no NALADI, no highlight.
    r.prompts.digitar(u"Digite o valor com cobertura do item (CV)|Item"_s, u"800"_s)
        .digitar(u"Digite o valor sem cobertura do item (CV)|Item"_s, u"0"_s)
        .digitar(u"Digite o valor com cobertura do item (LE)|Item"_s, u"800"_s)
        .digitar(u"Digite o valor sem cobertura do item (LE)|Item"_s, u"0"_s)
        .digitar(u"Digite o peso do item|Item"_s, u"4"_s);
    const PlanoImportacaoRe p = planejarNFeRe(nfe(kNfe3), {}, c, r.ambiente);
    ASSERT_EQ(p.itens.size(), 3);
    // There is no cover total, so the proposed rate is zero.
    EXPECT_EQ(r.prompts.propostos().value(0), u"0,000000000"_s);
    // The NALADI linked for NCM 504 is asked once and kept in the plan for both items.
    EXPECT_EQ(p.naladiDoNcm, (QHash<int, QString>{{504, u"90211000"_s}}));
    ASSERT_EQ(r.pedidos.size(), 2);
    // The NALADI search returns the NALADI column, and the highlight search filters on NCM
    // 90211010.
    EXPECT_EQ(r.pedidos[0].resultado, u"NALADI"_s);
    EXPECT_EQ(r.pedidos[1].igual.value(0).second.toString(), u"90211010"_s);
    for (int i = 0; i < 2; ++i) {
        const Linha &l = p.itens[i].colunas;
        EXPECT_EQ(l.value(u"NALADI"_s).toString(), u"90211000"_s);
        EXPECT_EQ(l.value(u"NALADI_CODIGO"_s).toInt(), 3);
        EXPECT_EQ(l.value(u"NCM_DESTAQUE_CODIGO"_s).toInt(), 82);
        EXPECT_DOUBLE_EQ(l.value(u"PT_VALOR_CV"_s).toDouble(), 2490); // not recomputed from the split
        // "2.000,004" is read as 2000.004, with no rounding to cents.
        EXPECT_DOUBLE_EQ(l.value(u"PT_VALOR_COM_COBERTURA_CV"_s).toDouble(), 2000.004);
        EXPECT_DOUBLE_EQ(l.value(u"PT_VALOR_SEM_COBERTURA_LE"_s).toDouble(), 490);
        // kilograms: the weight answered is the statistical quantity too
        EXPECT_DOUBLE_EQ(l.value(u"PL_QUANTIDADE"_s).toDouble(), 1.25);
        EXPECT_DOUBLE_EQ(l.value(u"ME_QUANTIDADE"_s).toDouble(), 1.25);
    }
    // The standard text leads. No code, quantity or UMC appear, since the fields were refused.
    EXPECT_EQ(p.itens[0].colunas.value(u"DESCRICAO"_s).toString(),
              u"Prótese ESPAÇADOR TEMPORARIO DE ACRILICO PARA QUADRIL COM GENTAMICINA"_s);
    EXPECT_DOUBLE_EQ(p.itens[2].colunas.value(u"ME_QUANTIDADE"_s).toDouble(), 4); // qTrib
    EXPECT_FALSE(p.itens[2].colunas.contains(u"NALADI"_s));
}

// A rate that is no number: asked again, or (No) the import ends with
// nothing planned; a cancelled rate box likewise.
TEST(NFeRe, InvalidRateNoCancels)
{
    Roteiro r;
    // "cinco" and "5x" are both rejected, so a number followed by other characters is not read in
    // part.
    r.prompts.digitar(u"Informe a taxa:"_s, u"cinco"_s)
        .mensagem(u"Taxa invalida! Deseja informar novamente?"_s, BotaoSim)
        .digitar(u"Informe a taxa:"_s, u"5x"_s)
        .mensagem(u"Taxa invalida! Deseja informar novamente?"_s, BotaoNao);
    const PlanoImportacaoRe p = planejarNFeRe(nfe(kNfe3), {}, cadastros(), r.ambiente);
    EXPECT_TRUE(p.cancelado);
    EXPECT_TRUE(p.vazio());
}

// ------------------------------------------------------------ commands

namespace {

// Process 1 has a cover with total 1000 and the exporter CNPJ, plus manufacturer 7, unit UN as
// code 11 and product 3. No NCM starts with 7318, so every 7318 row asks about its NCM.
class ComandoImportacaoTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    QTemporaryDir pasta;
    QList<PedidoPesquisa> pedidos;
    QStringList respostas;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        for (const char *s : {
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')",
                 "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, PAGTOTAL_VALOR_TOTAL, EXP_CNPJ) "
                 "values (1, 1, 1000, '11222333000181')",
                 "insert into FABRICANTE (CODIGO_FABRICANTE, CODIGO, CNPJ) values (7, 7, '44555666000110')",
                 "delete from TB_NCM where NCM starting with '7318'",
                 "update or insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, SIGLA) values (11, 'UNIDADE', 'UN') "
                 "matching (CODIGO)",
                 "insert into PRODUTOS (COD_PRODUTOS, PRODUTO, DESCRICAO, NCM, NCM_DESTAQUE, PT_VALOR_CV, PT_VALOR_LE, "
                 "ME_COM_QUANTIDADE, FABRICANTE, SEPARA_ADICAO) values (3, 'PF-8', 'Parafuso M8', '7318.15.00', '', "
                 "12.5, 12.5, 100, 7, 'B1')",
             })
            sql(QString::fromLatin1(s));
        CachedView &p = *dm->cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(u"NUM_CODIGO"_s, 1);
        p.open();
    }
    using CachedView = db::CachedView;

    void sql(const QString &t) { dm->conexao().executeDirect(t); }
    QVariant valor(const QString &t) { return dm->conexao().queryValue(t); }
    // Command context: the data module, the prompts, a search callback fed from respostas, and a
    // last argument left default-constructed.
    ContextoImportacaoRe contexto(ScriptedPrompts &p)
    {
        return ContextoImportacaoRe{*dm, p, [this](const PedidoPesquisa &pp) {
                                        pedidos << pp;
                                        return respostas.isEmpty() ? QString() : respostas.takeFirst();
                                    },
                                    {}};
    }
    // Writes the bytes into the temporary folder and returns the path. A failed open marks the
    // test failed but still returns.
    QString arquivo(const QString &nome, const QByteArray &conteudo)
    {
        const QString caminho = QDir(pasta.path()).filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return caminho;
    }
};

} // namespace

TEST_F(ComandoImportacaoTest, CsvWritesItemsAndTheNewUnitThenStopsAtTheBadLine)
{
    const QString csvArquivo = arquivo(u"itens.csv"_s, io::paraWindows1252(
        u"Código;Descrição\r\n"
        "P1;Parafuso;7318.15.00;;;10;10;0;0;XYZ;1;1;1;44.555.666/0001-10\r\n"
        "P2;Porca;7318.16.00;;;5;5;0;0;UN;1;1;1\r\n"
        "P3;Arruela;7318.22.00;;;5;5;0;0;UN;um;1;1\r\n"_s));
    ScriptedPrompts p;
    p.mensagem(u"Confirma a importação do arquivo?"_s, BotaoSim)
        .mensagem(u"limitar a descrição"_s, BotaoNao)
        .mensagem(u"agrupar"_s, BotaoNao)
        .mensagem(u"copiar o código"_s, BotaoNao)
        .arquivo(u"Abrir arquivo CSV"_s, csvArquivo)
        .mensagem(u"NCM não cadastrado"_s, BotaoNao)
        .mensagem(u"Unidade de medida (XYZ)"_s, BotaoSim)
        .digitar(u"Digite a sigla da Unidade"_s, u"XYZ"_s)
        .digitar(u"Digite a descrição da Unidade"_s, u"Unidade XYZ"_s)
        .mensagem(u"NCM não cadastrado"_s, BotaoNao)
        .mensagem(u"Linha 4 do arquivo"_s);
    ContextoImportacaoRe ctx = contexto(p);
    const ResultadoImportacaoRe r = importarCsvRe(ctx);
    // The rows before the bad line are still written.
    EXPECT_TRUE(r.gravado);
    EXPECT_EQ(p.ultimoIcone(), Icone::Erro);
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_CAPA_ITEM"_s).toInt(), 2);
    // The new unit got its own row, and P1 points to that code.
    const QVariant unidade = valor(u"select CODIGO from TB_UNIDADE_MEDIDA where SIGLA = 'XYZ'"_s);
    ASSERT_TRUE(unidade.isValid());
    EXPECT_EQ(valor(u"select ME_COMERCIALIZACAO from PROCESSO_CAPA_ITEM where REFERENCIA = 'P1'"_s).toInt(),
              unidade.toInt());
    // The formatted CNPJ 44.555.666/0001-10 resolves to manufacturer 7.
    EXPECT_EQ(valor(u"select FABRICANTE from PROCESSO_CAPA_ITEM where REFERENCIA = 'P1'"_s).toInt(), 7);
    // The cover's item view shows the two written items.
    EXPECT_EQ(visoesRe(*dm).cdsProcesso_Capa_Item->recordCount(), 2);
}

// A 41-item invoice (the three-item sample's goods repeated with their own
// quantities and prices) gives every item and the total to the cent; the
// rate refused with No leaves the database as it was.
TEST_F(ComandoImportacaoTest, NFeOf41ItemsToTheCentAndARefusedRate)
{
    QString xml;
    {
        QFile f(kNfe3);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        xml = QString::fromUtf8(f.readAll());
    }
    // The first det block becomes the template for every item.
    const qsizetype inicio = xml.indexOf(u"<det nItem=\"1\">"_s);
    // 6 is the length of "</det>".
    const qsizetype fim = xml.indexOf(u"</det>"_s, inicio) + 6;
    const QString modelo = xml.mid(inicio, fim - inicio);
    QString dets;
    double esperado = 0;
    for (int n = 1; n <= 41; ++n) {
        // n % 7 cycles the quantity through 1.5 to 7.5.
        const double q = n % 7 + 1.5;               // 1.5000 .. 7.5000
        // Adds 0, 0.0125 or 0.025 by n % 3, so prices reach four decimals.
        const double v = 10.37 * n + 0.0125 * (n % 3); // to four decimals
        QString d = modelo;
        d.replace(u"nItem=\"1\""_s, u"nItem=\"%1\""_s.arg(n));
        d.replace(QRegularExpression(u"<qCom>[^<]*</qCom>"_s), u"<qCom>%1</qCom>"_s.arg(q, 0, 'f', 4));
        d.replace(QRegularExpression(u"<vUnCom>[^<]*</vUnCom>"_s), u"<vUnCom>%1</vUnCom>"_s.arg(v, 0, 'f', 10));
        d.replace(QRegularExpression(u"<cProd>[^<]*</cProd>"_s), u"<cProd>C%1</cProd>"_s.arg(n));
        dets += d;
        // The expected total sums each item already rounded to the cent at rate 2.5.
        esperado += io::R2(v * q / 2.5);
    }
    // Replaces everything from the first det through the end of the last det with the 41 blocks;
    // inicio is that first index.
    xml.replace(xml.indexOf(u"<det nItem=\"1\">"_s), xml.lastIndexOf(u"</det>"_s) + 6 - inicio, dets);
    const QString caminho = arquivo(u"nfe41.xml"_s, xml.toUtf8());

    {
        ScriptedPrompts p;
        // The rate "dois" is refused, and No ends the import.
        p.arquivo(u"Abrir arquivo XML"_s, caminho)
            .digitar(u"Informe a taxa:"_s, u"dois"_s)
            .mensagem(u"Taxa invalida!"_s, BotaoNao);
        ContextoImportacaoRe ctx = contexto(p);
        EXPECT_FALSE(importarNFeRe(ctx).gravado);
        EXPECT_EQ(valor(u"select count(*) from PROCESSO_CAPA_ITEM"_s).toInt(), 0);
        // Nothing was written, and the cover got no rate.
        EXPECT_FALSE(valor(u"select PAGTOTAL_TAXA_CONVERSAO from PROCESSO_CAPA"_s).isValid());
    }
    ScriptedPrompts p;
    p.arquivo(u"Abrir arquivo XML"_s, caminho).digitar(u"Informe a taxa:"_s, u"2,5"_s);
    semMaisPerguntas(p, false);
    ContextoImportacaoRe ctx = contexto(p);
    EXPECT_TRUE(importarNFeRe(ctx).gravado);
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_CAPA_ITEM"_s).toInt(), 41);
    EXPECT_DOUBLE_EQ(valor(u"select PAGTOTAL_TAXA_CONVERSAO from PROCESSO_CAPA"_s).toDouble(), 2.5);
    // The 0.001 tolerance absorbs double arithmetic in the sum.
    EXPECT_NEAR(valor(u"select sum(PT_VALOR_CV) from PROCESSO_CAPA_ITEM"_s).toDouble(), esperado, 0.001);
    // Item 41: 7.5 x 425.195 / 2.5 = 1275.585, half away from zero
    EXPECT_DOUBLE_EQ(valor(u"select PT_VALOR_LE from PROCESSO_CAPA_ITEM where REFERENCIA = 'C41'"_s).toDouble(),
                     1275.59);
    // No fields were chosen, so the description is only the product's text.
    EXPECT_EQ(valor(u"select DESCRICAO from PROCESSO_CAPA_ITEM where REFERENCIA = 'C2'"_s).toString(),
              u"ESPAÇADOR TEMPORARIO DE ACRILICO PARA QUADRIL COM GENTAMICINA"_s);
}

TEST_F(ComandoImportacaoTest, ProductBecomesAnItem)
{
    ScriptedPrompts p;
    // The product search picks product 3.
    respostas = {u"3"_s};
    ContextoImportacaoRe ctx = contexto(p);
    EXPECT_TRUE(importarProdutoRe(ctx).gravado);
    ASSERT_EQ(pedidos.size(), 1);
    // The search returns the cod_produtos column.
    EXPECT_EQ(pedidos[0].resultado, u"cod_produtos"_s);
    // The NCM is stored without the dots of 7318.15.00.
    EXPECT_EQ(valor(u"select NCM from PROCESSO_CAPA_ITEM"_s).toString(), u"73181500"_s);
    EXPECT_EQ(valor(u"select REFERENCIA from PROCESSO_CAPA_ITEM"_s).toString(), u"PF-8"_s);
    EXPECT_EQ(valor(u"select SEPARA_ADICAO from PROCESSO_CAPA_ITEM"_s).toString(), u"B1"_s);
    EXPECT_DOUBLE_EQ(valor(u"select PT_VALOR_CV from PROCESSO_CAPA_ITEM"_s).toDouble(), 12.5);
    EXPECT_EQ(valor(u"select FABRICANTE from PROCESSO_CAPA_ITEM"_s).toInt(), 7);
}

// Two workstations: a grouped row adds to an item that the other station
// changed after this one read it. That item's write is refused and reported
// (it stays pending until discarded), the new item goes in, and the other
// station's value is not overwritten.
TEST(ImportacaoReEstacoes, GroupingOntoAnItemChangedElsewhereIsRefused)
{
    // Needs a server, because two data modules change the same rows through separate connections.
    auto banco = fixtures::ServerDatabase::create();
    if (!banco)
        GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))};
    TDM a(banco->params(), clock);
    TDM b(banco->params(), clock);
    for (const char *s : {"insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')",
                          "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA) values (1, 1)",
                          "insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, DESCRICAO, "
                          "ME_COM_QUANTIDADE) values (1, 1, 1, 'Cafe', 100)"})
        a.conexao().executeDirect(QString::fromLatin1(s));
    // Both modules open process 1 before a's change, so b still reads item 1 at 100.
    for (TDM *dm : {&a, &b}) {
        dm->cdsProcesso->setParam(u"NUM_CODIGO"_s, 1);
        dm->cdsProcesso->open();
    }
    db::CachedView &ia = *visoesRe(a).cdsProcesso_Capa_Item;
    // Station a posts 120 for item 1.
    ia.edit();
    ia.setValue(u"ME_COM_QUANTIDADE"_s, 120.0);
    ia.post();

    Roteiro r;
    // Both rows have an empty NCM, and each asks once.
    r.prompts.mensagem(u"NCM não cadastrado"_s, BotaoNao).mensagem(u"NCM não cadastrado"_s, BotaoNao);
    // Grouping on b's snapshot: Cafe adds 50 to item 1 as read at 100, and Cha becomes a new item
    // with 5.
    PlanoImportacaoRe p = planejarCsvRe(csv(u"A;Cafe;;;;1;1;0;0;;50;0;0\r\nB;Cha;;;;1;1;0;0;;5;0;0\r\n"_s),
                                        {false, true, false}, retratoCapaRe(b), {}, r.ambiente);
    ASSERT_EQ(p.itens.size(), 2);
    // Applying b's plan throws, because item 1 changed after b read it.
    EXPECT_THROW(aplicarImportacaoRe(b, p), std::exception);
    EXPECT_TRUE(b.cdsProcesso->hasPendingChanges());
    // Discarding drops b's pending change to item 1.
    b.cdsProcesso->discardPendingChanges();
    // Item 1 keeps a's 120, and the new item 2 holds 5.
    EXPECT_EQ(a.conexao().queryValue(u"select list(COD_ITEM || ':' || cast(ME_COM_QUANTIDADE as integer), '|') from PROCESSO_CAPA_ITEM"_s)
                  .toString(),
              u"1:120|2:5"_s);
}
