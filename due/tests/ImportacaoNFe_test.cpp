// NF-e import into a DU-E: the plans with scripted answers (values, rate,
// parties, drawback, paper-invoice keys), then the commands on a database:
// items numbered after the existing ones, every element in its column, a bad
// file leaving the DU-E as it was, referenced invoices and their total.

#include "app/core/TDM.h"
#include "due/core/ComandosNFe.h"
#include "platform/Clock.h"
#include "testing/QtPrint.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;
using fixtures::ScriptedPrompts;

namespace {

// One moment shared by the scenario clock and the database fixture's clock.
const QDateTime kAgora(QDate(2026, 12, 13), QTime(9, 41, 5));

// NFE_TESTS_DATA is a directory path given at build time; the file name is appended to it.
QString arquivo(const char *nome) { return QStringLiteral(NFE_TESTS_DATA "/") + QString::fromLatin1(nome); }

// Uses EXPECT rather than ASSERT so a missing file is recorded and an empty array returned,
// letting the caller go on.
QByteArray conteudo(const char *nome)
{
    QFile f(arquivo(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

// On a parse failure the reader's error is recorded and a default NFe returned, so later checks
// fail on content rather than crash.
NFe nfeDe(const QByteArray &xml)
{
    LeituraNFe l = lerNFe(xml);
    EXPECT_TRUE(l.nfe) << l.erro.toStdString();
    return l.nfe.value_or(NFe{});
}

NFe nfe(const char *nome) { return nfeDe(conteudo(nome)); }

double num(const ColunasNFe &l, const char *c) { return colunaDe(l, QString::fromLatin1(c)).toDouble(); }
QString txt(const ColunasNFe &l, const char *c) { return colunaDe(l, QString::fromLatin1(c)).toString(); }

// A DU-E in US dollars whose declarant and buyer are those of the hand-made
// invoices, with a capa-item row.
struct Cenario {
    // Description of the DU-E the plan reads; the constructor fills it.
    RetratoDueNFe due;
    CadastrosNFe cad;
    ScriptedPrompts prompts;
    FixedClock relogio{kAgora};
    // Counts how often the attribute chooser is called.
    int escolhas = 0;
    // Declared after prompts and relogio, so those members exist before ambiente is built from
    // them. The code lambda answers 42 for any argument; the chooser counts its calls and picks
    // the last offered row.
    AmbienteNFe ambiente{prompts, relogio, [](int) { return 42; },
                         [this](const QString &, const QVector<AtributoNcm> &linhas) -> std::optional<int> {
                             ++escolhas;
                             // In PaperInvoiceKeys this picks code 8 ("02") over code 7.
                             return linhas.last().codigo;
                         }};

    Cenario()
    {
        // Declarant 1 with this CNPJ matches exporter 1 below, so invoices issued under this CNPJ
        // raise no party question.
        due.declarante = 1;
        due.declaranteCnpj = "12345678000195";
        due.importador = 1;
        due.moeda = 220;
        // Defaults copied into each item planned from a file (see ENQUADRAMENTO_1 "80000" in
        // ValuesFollowTheRateAndTheDiscountAnswer).
        due.capaItem = ColunasNFe{{"ENQUADRAMENTO_1", "80000"}, {"PAIS_DESTINO", "US"}};
        cad.exportadores = {{1, "12345678000195", "", "EXPDB"}};
        cad.importadores = {{1, "BUYER INC", "BUYER"}};
        // The NCM's two numbers reach the items: 55 as NFE_NCM_CODIGO and 10 as
        // NCM_UNIDADE_MEDIDA.
        cad.ncms.insert("84879000", {55, 10});
        // "PC" has code 2, which becomes ME_COMERCIALIZACAO for invoice items in pieces.
        cad.unidades = {{1, "KG", "QUILOGRAMA"}, {2, "PC", "PECA"}};
        // Lets a typed UF be turned into its code; "sp" typed in PaperInvoiceKeys gives the key's
        // leading 35.
        cad.ufs.insert("SP", "35");
    }
};

} // namespace

TEST(PlanoNFe, AcceptedDiscountLowersTheTotalTheRateIsProposedFrom)
{
    // 123.45 of goods with 10.00 of discount: the total shown is the
    // invoice's 113.45 when the discount is used, 123.45 otherwise.
    for (const bool desconto : {true, false}) {
        Cenario s;
        // The rate typed in each case is the total shown divided by this LE total: 113.45 / 22.69
        // = 5 with the discount, 123.45 / 22.69 ≈ 5.44072 without.
        s.due.totalLe = 22.69;
        // Each entry pairs a fragment of an expected question with the button or text to answer
        // it; rates are typed with a decimal comma.
        s.prompts.mensagem("\"Desconto\" no Valor LE", desconto ? BotaoSim : BotaoNao)
            .mensagem("\"Desconto\" no Valor CV", BotaoNao)
            .mensagem("calcule a taxa automaticamente", BotaoSim)
            .mensagem(desconto ? "O sistema totalizou R$ 113,45" : "O sistema totalizou R$ 123,45", BotaoSim)
            .digitar("Informe a taxa:", desconto ? "5" : "5,44072")
            .mensagem("Informações Adicionais", BotaoNao);
        const PlanoNFe p = planejarXmlNFe({nfe("nfe_valores.xml")}, s.due, s.cad, s.ambiente);
        EXPECT_EQ(p.itens.size(), 1);
    }
}

TEST(PlanoNFe, ValuesFollowTheRateAndTheDiscountAnswer)
{
    const struct {
        bool descontoLe;
        double real, le, cv, desconto;
    } casos[] = {{false, 123.45, 24.69, 24.69, 0}, {true, 113.45, 22.69, 24.69, 2.00}};
    for (const auto &c : casos) {
        Cenario s;
        s.prompts.mensagem("\"Desconto\" no Valor LE", c.descontoLe ? BotaoSim : BotaoNao)
            .mensagem("\"Desconto\" no Valor CV", BotaoNao)
            .mensagem("calcule a taxa automaticamente", BotaoNao)
            .digitar("Informe a taxa:", "5")
            .mensagem("Informações Adicionais", BotaoNao);
        const PlanoNFe p = planejarXmlNFe({nfe("nfe_valores.xml")}, s.due, s.cad, s.ambiente);
        ASSERT_EQ(p.itens.size(), 1);
        const ColunasNFe &i = p.itens[0].colunas;
        EXPECT_DOUBLE_EQ(num(i, "VALOR_REAL"), c.real);
        EXPECT_DOUBLE_EQ(num(i, "VALOR_LE"), c.le);
        EXPECT_DOUBLE_EQ(num(i, "VALOR_CV"), c.cv);
        EXPECT_DOUBLE_EQ(num(i, "VALOR_DESCONTO"), c.desconto);
        EXPECT_DOUBLE_EQ(colunaDe(p.capa, "TAXA").toDouble(), 5);
        EXPECT_EQ(txt(i, "CHAVE_NFE"), "35210812345678000195550010000567891000056781");
        EXPECT_EQ(txt(i, "ENQUADRAMENTO_1"), "80000"); // from the capa-item row
        EXPECT_EQ(colunaDe(i, "ME_COMERCIALIZACAO").toInt(), 2);
        EXPECT_EQ(colunaDe(i, "NFE_NCM_CODIGO").toInt(), 55);
        // QUANTIDADE_ME and QUANTIDADE_MC come from different quantities of the invoice: 3.5 and
        // 10.
        EXPECT_DOUBLE_EQ(num(i, "QUANTIDADE_ME"), 3.5);
        EXPECT_DOUBLE_EQ(num(i, "QUANTIDADE_MC"), 10);
        // One det and a volume: its net weight.
        EXPECT_DOUBLE_EQ(num(i, "PESO_LIQUIDO"), 3.2);
        // The same buyer and declarant: no party question.
        EXPECT_TRUE(p.capa.size() == 1 && p.exportadores.isEmpty() && p.importadores.isEmpty());
    }
}

TEST(PlanoNFe, RealCurrencyAsksNoRate)
{
    Cenario s;
    // In reais no rate is asked, so VALOR_LE equals VALOR_REAL and the capa gets no TAXA.
    s.due.moeda = kMoedaReal;
    s.prompts.mensagem("não parece ser uma nota de exportação", BotaoSim)
        .mensagem("Exportador não cadastrado!: 06929383000163", BotaoNao)
        .mensagem("Importador não cadastrado!: NF-E EMITIDA", BotaoNao)
        .mensagem("Unidade de medida (UN) não cadastrada", BotaoNao)
        .mensagem("Informações Adicionais", BotaoNao);
    const PlanoNFe p = planejarXmlNFe({nfe("nfe_layout4.xml")}, s.due, s.cad, s.ambiente);
    ASSERT_EQ(p.itens.size(), 1);
    EXPECT_DOUBLE_EQ(num(p.itens[0].colunas, "VALOR_LE"), 500);
    EXPECT_DOUBLE_EQ(num(p.itens[0].colunas, "VALOR_REAL"), 500);
    EXPECT_TRUE(p.capa.isEmpty());
    // The unit UN was not registered (answered Não), so the item has no unit code.
    EXPECT_FALSE(colunaDe(p.itens[0].colunas, "ME_COMERCIALIZACAO").isValid());
    EXPECT_FALSE(p.perguntas.join("\n").contains("taxa"));
}

TEST(PlanoNFe, QuestionsOnceAndRatesPerInvoice)
{
    // Two invoices of one issuer that is not registered, in dollars, the
    // rate asked for each invoice: a "No" to the exporter or importer is not
    // asked again, a rate of 0 is asked again, and no rate is stored.
    Cenario s;
    // The second file holds an invoice already planned, so it is asked about; the party and rate
    // questions follow, and the rate 0 is refused and typed again as 2.
    s.prompts.mensagem("não parece ser uma nota de exportação", BotaoSim)
        .mensagem("já foi importada nesta DU-E. Importar novamente?", BotaoSim)
        .mensagem("não parece ser uma nota de exportação", BotaoSim)
        .mensagem("Exportador não cadastrado!", BotaoNao)
        .mensagem("Importador não cadastrado!", BotaoNao)
        .mensagem("perguntas sobre a taxa sejam feitas para cada NFe", BotaoSim)
        .mensagem("calcule a taxa automaticamente", BotaoNao)
        .digitar("Informe a taxa:", "0")
        .mensagem("Taxa não invalida! Deseja informar novamente?", BotaoSim)
        .digitar("Informe a taxa:", "2")
        .mensagem("Unidade de medida (UN)", BotaoSim)
        .digitar("Unidade", "UNIDADE")
        .mensagem("Informações Adicionais", BotaoSim)
        .mensagem("calcule a taxa automaticamente", BotaoNao)
        .digitar("Informe a taxa:", "4");
    const PlanoNFe p =
        planejarXmlNFe({nfe("nfe_layout4.xml"), nfe("nfe_layout4_com_prot.xml")}, s.due, s.cad, s.ambiente);
    ASSERT_EQ(p.itens.size(), 2);
    // Each invoice uses its own rate: 500 / 2 = 250 for the first, 500 / 4 = 125 for the second;
    // with per-invoice rates the capa gets no TAXA.
    EXPECT_DOUBLE_EQ(num(p.itens[0].colunas, "VALOR_LE"), 250);
    EXPECT_DOUBLE_EQ(num(p.itens[1].colunas, "VALOR_LE"), 125);
    EXPECT_FALSE(colunaDe(p.capa, "TAXA").isValid());
    // Questions are recorded as "title|text", the title naming the invoice number.
    EXPECT_TRUE(p.perguntas.contains("Importar XML/NFE: 000000026|Informe a taxa:"));
    // The unit added for the first item serves the second.
    ASSERT_EQ(p.unidades.size(), 1);
    // The second item takes the unit planned for the first, with the same code -1 found in the
    // plan's units list, not a registered one.
    EXPECT_EQ(colunaDe(p.itens[1].colunas, "ME_COMERCIALIZACAO").toInt(), -1);
}

TEST(PlanoNFe, RegistersTheIssuerAndTheForeignBuyer)
{
    const struct {
        const char *cPais, *fone;
        QString pais;
        QVariant ddd, telefone;
    } casos[] = {
        {"0639", "1133334444", "063", 11, 33334444},
        {"639", "1133334444", "063", 11, 33334444},
        {"2496", "1133334444", "249", 11, 33334444},
        {"2496", "554733270000", "249", 55, QVariant()}, // too long for the column: left empty
    };
    for (const auto &c : casos) {
        Cenario s;
        s.due.moeda = kMoedaReal;
        s.prompts.mensagem("o emitente (12345678909) não é o declarante da DU-E (12345678000195)", BotaoSim)
            .mensagem("Exportador não cadastrado!: 12345678909\rDeseja cadastrar?", BotaoSim)
            .mensagem("Importador não cadastrado!: COMPRADOR DA BOLIVIA SRL", BotaoSim)
            .mensagem("Informações Adicionais", BotaoNao);
        QByteArray xml = conteudo("nfe_cpf.xml");
        // The file's text is edited before parsing, so one fixture file serves every case.
        xml.replace("<cPais>0639</cPais>", QByteArray("<cPais>") + c.cPais + "</cPais>");
        xml.replace("<fone>1133334444</fone>", QByteArray("<fone>") + c.fone + "</fone>");
        const PlanoNFe p = planejarXmlNFe({nfeDe(xml)}, s.due, s.cad, s.ambiente);
        ASSERT_EQ(p.exportadores.size(), 1);
        const ColunasNFe &e = p.exportadores[0];
        EXPECT_EQ(txt(e, "NOME"), "JOAO DA SILVA PRODUTOR RURAL");
        EXPECT_EQ(txt(e, "NOME_RESUMIDO"), "JOAO DA SILVA PRODUTOR RURAL");
        EXPECT_EQ(txt(e, "CPF"), "12345678909");
        // The CPF issuer is registered as "F"; the foreign buyer below as "E".
        EXPECT_EQ(txt(e, "TIPO_PESSOA"), "F");
        EXPECT_EQ(txt(e, "ENDERECO"), "RUA A, 10 - SALA 2");
        EXPECT_EQ(colunaDe(e, "DDD1"), c.ddd) << c.fone;
        EXPECT_EQ(colunaDe(e, "TELEFONE1"), c.telefone) << c.fone;
        EXPECT_EQ(txt(e, "COD_PAIS"), "105");
        EXPECT_EQ(txt(e, "CIDADE") + txt(e, "UF") + txt(e, "ESTADO") + txt(e, "CEP"), "CAMPINASSPSP13000000");
        ASSERT_EQ(p.importadores.size(), 1);
        const ColunasNFe &i = p.importadores[0];
        EXPECT_EQ(txt(i, "NOME_PAIS"), c.pais) << c.cPais;
        EXPECT_EQ(txt(i, "COD_PAIS"), c.pais) << c.cPais;
        EXPECT_EQ(txt(i, "TIPO_PESSOA"), "E");
        EXPECT_EQ(txt(i, "ENDERECO"), "CALLE 1 99 PISO 3");
        // The capa's party columns hold -1, the same code as the parties planned in the exporter
        // and importer lists.
        EXPECT_EQ(colunaDe(p.capa, "DECLARANTE").toInt(), -1);
        EXPECT_EQ(colunaDe(p.capa, "IMPORTADOR").toInt(), -1);
        // The issuer, not the buyer, in the item's issuer columns.
        EXPECT_EQ(txt(p.itens[0].colunas, "NFE_EXPORTADOR_CNPJ"), "12345678909");
        EXPECT_EQ(txt(p.itens[0].colunas, "NFE_EXPORTADOR_NOME"), "JOAO DA SILVA PRODUTOR RURAL");
    }
}

TEST(PlanoNFe, AnInvoiceThatIsNoExportIsNamedFirstAndSkippedOnNo)
{
    QByteArray domestica = conteudo("nfe_valores.xml");
    // CFOP 7101 becomes 5101 so the invoice is a domestic sale.
    domestica.replace("<CFOP>7101</CFOP>", "<CFOP>5101</CFOP>");
    const struct {
        NFe nota;
        QStringList motivos;
    } casos[] = {
        {nfe("nfe_entrada.xml"),
         {"é uma nota de entrada (tpNF 0)", "para exportação: 1 (3101)",
          "o emitente (11222333000181) não é o declarante da DU-E (12345678000195)"}},
        {nfe("nfe_layout4.xml"),
         {": 1 (6101)", "ambiente de homologação (tpAmb 2), sem valor fiscal", "o emitente (06929383000163)"}},
        {nfeDe(domestica), {": 1 (5101)"}},
    };
    for (const auto &c : casos) {
        Cenario s;
        // Answering Não to that first question skips the file, so its plan stays empty and nothing
        // more is asked.
        s.prompts.mensagem("não parece ser uma nota de exportação", BotaoNao);
        const PlanoNFe p = planejarXmlNFe({c.nota}, s.due, s.cad, s.ambiente);
        EXPECT_TRUE(p.vazio());
        ASSERT_EQ(p.perguntas.size(), 1); // one question for the file, and nothing else asked
        const QString q = p.perguntas[0];
        EXPECT_TRUE(q.startsWith("Atenção|A NF-e " + c.nota.numero() + " (chave " + c.nota.chave() + ")"));
        EXPECT_EQ(q.count("\r- "), c.motivos.size()) << q.toStdString();
        for (const QString &m : c.motivos)
            EXPECT_TRUE(q.contains(m)) << q.toStdString();
    }
    // Accepted: 7101, the dotted 7.127, and the listed 5501, 6502, 5504 and 6505 forms; refused:
    // the domestic and import codes 5101, 6101, 3101 and 5949, an empty code and the two-digit
    // "71".
    for (const char *cfop : {"7101", "7.127", "7501", "5501", "6502", "5504", "6505"})
        EXPECT_TRUE(cfopExportacao(cfop)) << cfop;
    for (const char *cfop : {"5101", "6101", "3101", "5949", "", "71"})
        EXPECT_FALSE(cfopExportacao(cfop)) << cfop;

    // A file skipped leaves the others to the import.
    Cenario s;
    // Only the first file is refused; the second goes through its usual questions and gives the
    // one item.
    s.prompts.mensagem("A NF-e 000000901", BotaoNao)
        .mensagem("\"Desconto\" no Valor LE", BotaoNao)
        .mensagem("\"Desconto\" no Valor CV", BotaoNao)
        .mensagem("calcule a taxa automaticamente", BotaoNao)
        .digitar("Informe a taxa:", "5")
        .mensagem("Informações Adicionais", BotaoNao);
    const PlanoNFe p = planejarXmlNFe({nfe("nfe_entrada.xml"), nfe("nfe_valores.xml")}, s.due, s.cad, s.ambiente);
    ASSERT_EQ(p.itens.size(), 1);
    EXPECT_EQ(txt(p.itens[0].colunas, "CHAVE_NFE"), "35210812345678000195550010000567891000056781");
}

TEST(PlanoNFe, TheRateProposedIsTheStoredOneAndItsCancelStopsTheImport)
{
    {
        Cenario s;
        // The stored rate is offered in the input with a decimal comma, "5,25", and cancelling it
        // cancels the whole plan.
        s.due.taxa = 5.25;
        s.prompts.mensagem("\"Desconto\" no Valor LE", BotaoNao)
            .mensagem("\"Desconto\" no Valor CV", BotaoNao)
            .mensagem("calcule a taxa automaticamente", BotaoNao)
            .cancelarEntrada("Informe a taxa:");
        const PlanoNFe p = planejarXmlNFe({nfe("nfe_valores.xml")}, s.due, s.cad, s.ambiente);
        EXPECT_TRUE(p.cancelado);
        EXPECT_TRUE(p.itens.isEmpty());
        EXPECT_EQ(s.prompts.propostos(), QStringList{"5,25"});
    }
    {
        // No DU-E total to base the automatic rate on: nothing is proposed;
        // an ambiguous rate is refused and asked again.
        Cenario s;
        // With the automatic rate and no LE total nothing can be proposed, so the input opens with
        // "". "1.500" is refused as ambiguous and offered again, which is why propostos ends with
        // it.
        s.due.taxa = 5.25;
        s.prompts.mensagem("\"Desconto\" no Valor LE", BotaoNao)
            .mensagem("\"Desconto\" no Valor CV", BotaoNao)
            .mensagem("calcule a taxa automaticamente", BotaoSim)
            .mensagem("O sistema totalizou R$ 123,45\r\nDeseja calcular a taxa com base no FOB?", BotaoSim)
            .digitar("Informe a taxa:", "1.500")
            .mensagem("\"1.500\" é ambíguo")
            .digitar("Informe a taxa:", "5")
            .mensagem("Informações Adicionais", BotaoNao);
        const PlanoNFe p = planejarXmlNFe({nfe("nfe_valores.xml")}, s.due, s.cad, s.ambiente);
        ASSERT_EQ(p.itens.size(), 1);
        EXPECT_EQ(s.prompts.propostos(), (QStringList{"", "1.500"}));
        EXPECT_DOUBLE_EQ(colunaDe(p.capa, "TAXA").toDouble(), 5);
        // VALOR_LE is 123.45 / 5 = 24.69.
        EXPECT_DOUBLE_EQ(num(p.itens[0].colunas, "VALOR_LE"), 24.69);
    }
}

TEST(PlanoNFe, ChoosingToFillTheCapaItemFirstSaysTheImportStopped)
{
    Cenario s;
    // Without capa-item defaults the import asks first; Sim stops it so the user can fill them.
    s.due.capaItem.reset();
    s.prompts.mensagem("Não existe uma capa padrão para os itens", BotaoSim)
        .mensagem("A importação foi interrompida para o cadastro da \"Capa - Itens\"");
    const PlanoNFe p = planejarXmlNFe({nfe("nfe_valores.xml")}, s.due, s.cad, s.ambiente);
    EXPECT_TRUE(p.mostrarCapaItens);
    EXPECT_TRUE(p.vazio());
}

TEST(PlanoNFe, DrawbackAnsweredOnceForTheImport)
{
    Cenario s;
    s.due.moeda = kMoedaReal;
    // The same file twice: the second time it is already in the plan and is asked about. The
    // drawback answers are typed once and serve both invoices' items.
    s.prompts.mensagem("já foi importada nesta DU-E", BotaoSim)
        .mensagem("Informações Adicionais", BotaoNao)
        .mensagem("Deseja cadastrar o Drawback nos itens?", BotaoSim)
        .mensagem("Deseja agrupar por NCM o Drawback?", BotaoNao)
        .digitar("Tipo do Ato: ", "AC")
        .digitar("CNPJ: ", "")
        .digitar("Valor c/ cobertura: ", "")
        .digitar("Valor s/ cobertura: ", "0")
        .digitar("Enquadramento: ", "81101");
    // Two invoices: the answers serve both.
    const PlanoNFe p = planejarXmlNFe({nfe("nfe_drawback.xml"), nfe("nfe_drawback.xml")}, s.due, s.cad, s.ambiente);
    ASSERT_EQ(p.itens.size(), 2);
    for (const ItemNovoNFe &item : p.itens) {
        EXPECT_DOUBLE_EQ(num(item.colunas, "VALOR_LE"), 500);
        EXPECT_DOUBLE_EQ(num(item.colunas, "QUANTIDADE_ME"), 7);
        // The typed enquadramento replaces the capa-item default "80000".
        EXPECT_EQ(txt(item.colunas, "ENQUADRAMENTO_1"), "81101");
        ASSERT_EQ(item.drawbacks.size(), 1);
        const ColunasNFe &d = item.drawbacks[0];
        EXPECT_EQ(txt(d, "TIPO"), "AC");
        // Left empty, CNPJ takes the declarant's; the act number and item come from the invoice.
        EXPECT_EQ(txt(d, "CNPJ"), "12345678000195");
        EXPECT_EQ(txt(d, "NCM"), "84879000");
        EXPECT_EQ(txt(d, "ATO_CONCESSORIO"), "20210012345");
        EXPECT_EQ(txt(d, "ITEM_ATO_CONCESSORIO"), "001");
        // Left empty, the covered value takes the item's VALOR_LE of 500; "0" uncovered leaves
        // that column null. QUANTIDADE follows QUANTIDADE_ME, 7.
        EXPECT_DOUBLE_EQ(num(d, "VALOR_RE_COM_COBERTURA"), 500);
        EXPECT_TRUE(colunaDe(d, "VALOR_RE_SEM_COBERTURA").isNull());
        EXPECT_DOUBLE_EQ(num(d, "QUANTIDADE"), 7);
    }
}

TEST(PlanoNFe, PaperInvoiceKeys)
{
    {
        Cenario s;
        s.cad.atributos = {{7, "84879000", "ATT_1", "01", "Material", "Sim", "LISTA", {}},
                           {8, "84879000", "ATT_1", "02", "Material", "Sim", "LISTA", {}}};
        // Each answer goes into the key: "35" UF, "2108" from the emission 15/08/2021, the
        // declarant's CNPJ, model "1" as typed, series "001" and number "000000123". The quantity
        // of items, 2, makes two items, and "8487.90.00" is read as NCM 84879000.
        s.prompts.digitar("Informe a UF: ", "35")
            .digitar("Informe a Emissão da NF: ", "15/08/2021")
            .digitar("Informe o Modelo: ", "1")
            .digitar("Informe a Serie: ", "1")
            .digitar("Informe o Número do DOC: ", "123")
            .digitar("Informe a Quantidade de Itens: ", "2")
            .digitar("Informe o CFOP: ", "7101")
            .digitar("Informe a NCM: ", "8487.90.00");
        const PlanoNFe p = planejarNFFormulario(s.due, s.cad, s.ambiente);
        ASSERT_EQ(p.itens.size(), 2);
        for (const ItemNovoNFe &i : p.itens) {
            EXPECT_EQ(txt(i.colunas, "CHAVE_NFE"), "352108123456780001951001000000123");
            EXPECT_EQ(txt(i.colunas, "CFOP"), "7101");
            // 10 and the attribute come from the NCM's entry in cad; the attribute chooser is
            // asked once for both items.
            EXPECT_EQ(colunaDe(i.colunas, "NCM_UNIDADE_MEDIDA").toInt(), 10);
            EXPECT_EQ(txt(i.colunas, "ATRIBUTO"), "02");
            EXPECT_EQ(colunaDe(i.colunas, "ATRIBUTO_CODIGO").toInt(), 8);
            EXPECT_EQ(txt(i.colunas, "PAIS_DESTINO"), "US");
        }
        EXPECT_EQ(s.escolhas, 1); // remembered for the NCM
    }
    {
        Cenario s;
        // One item with code 4, made current, so the new row belongs to that item.
        s.due.itens = {{4, "P", "", 7, "KG", {}}};
        s.due.itemAtual = 0;
        s.prompts.digitar("Informe o Código da UF: ", "sp")
            .digitar("Ano/Mês", "2108")
            .digitar("CNPJ/CPF", "12345678000195")
            .digitar("Modelo da Nota", "1")
            .digitar("Serie da Nota", "1")
            .digitar("Número da Nota", "123")
            .digitar("Item: ", "1")
            .digitar("Quantidade", "7,5");
        const PlanoNFe p = planejarNFRefFormulario(s.due, s.cad, s.ambiente);
        ASSERT_EQ(p.nfRefsNovas.size(), 1);
        EXPECT_EQ(p.nfRefsNovas[0].codDueItem, 4);
        // After "F": UF 35 from "sp", 2108, the CNPJ, model padded to "01", series "001" and
        // number "000000123", followed by more digits. The quantity "7,5" gives 7.5.
        EXPECT_EQ(txt(p.nfRefsNovas[0].colunas, "CHAVE"), "F3521081234567800019501001000000123142");
        EXPECT_DOUBLE_EQ(num(p.nfRefsNovas[0].colunas, "QTDE_MED_ESTATISTICA"), 7.5);
        EXPECT_EQ(colunaDe(p.nfRefsNovas[0].colunas, "ITEM").toInt(), 1);
    }
}

TEST(PlanoNFe, KeyImportReadsThePortalAnswer)
{
    // Spaces, dots, slashes, dashes and backslashes are dropped; the result must be exactly 44
    // digits, and a letter leaves it empty.
    EXPECT_EQ(chaveNFeLimpa("3521 0812.3456/7800-0195\\5500 1000 0567 8910 0005 6781"),
              "35210812345678000195550010000567891000056781");
    EXPECT_TRUE(chaveNFeLimpa("3521081234567800019555001000056789100005678").isEmpty()); // 43
    EXPECT_TRUE(chaveNFeLimpa("3521081234567800019555001000056789100005678X").isEmpty());

    Cenario s;
    s.prompts.mensagem("calcule a taxa automaticamente", BotaoSim) // no total: straight to the rate
        .digitar("Informe a taxa:", "2")
        .mensagem("Valor LE com o valor do \"Frete\"", BotaoSim)
        .mensagem("Valor CV com o valor do \"Frete\"", BotaoNao);
    // Two items from the portal's answer; the second has an NCM missing from cad and no
    // description.
    const QByteArray resposta = R"({"chaveAcesso":"x","itens":[
        {"numeroItem":1,"codigoProduto":"A","descricao":"D","ncm":"84879000","cfop":"7101","unidadeComercial":"PC",
         "qtComercial":10,"qtTributacao":"3.5","valorTotalBruto":100,"valorFrete":10},
        {"numeroItem":2,"codigoProduto":"B","ncm":"99999999","unidadeComercial":"KG","valorTotalBruto":50,"valorFrete":2}]})";
    const PlanoNFe p = planejarChaveNFe("35210812345678000195550010000567891000056781", resposta, s.due, s.cad,
                                        s.ambiente);
    ASSERT_EQ(p.itens.size(), 2);
    const ColunasNFe &i = p.itens[0].colunas;
    EXPECT_EQ(colunaDe(i, "ITEM").toInt(), 1);
    EXPECT_EQ(txt(i, "PRODUTO"), "A");
    EXPECT_DOUBLE_EQ(num(i, "QUANTIDADE_ME"), 3.5);
    EXPECT_DOUBLE_EQ(num(i, "VALOR_REAL"), 100);
    // Rate 2, freight added to LE and not to CV: (100 + 10) / 2 = 55, 100 / 2 = 50; the second
    // item gives (50 + 2) / 2 = 26. QUANTIDADE_ME reads the string "3.5".
    EXPECT_DOUBLE_EQ(num(i, "VALOR_LE"), 55);
    EXPECT_DOUBLE_EQ(num(i, "VALOR_CV"), 50);
    EXPECT_FALSE(colunaDe(i, "ENQUADRAMENTO_1").isValid()); // no capa-item defaults
    EXPECT_DOUBLE_EQ(num(p.itens[1].colunas, "VALOR_LE"), 26);
    EXPECT_DOUBLE_EQ(colunaDe(p.capa, "TAXA").toDouble(), 2);
}

// ------------------------------------------------------------ on a database

namespace {

// Runs the import commands against a database holding process 1 with DU-E 1, exporter 1 as
// declarant, one capa-item row and items 1 and 2.
class ComandosNFeTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    FixedClock clock{kAgora};
    std::unique_ptr<TDM> dm;
    ScriptedPrompts prompts;
    ContextoNFe ctx;

    // dm is built in the initializer list, before ctx receives *dm; temp and clock, declared
    // before dm, already exist when criar uses them.
    ComandosNFeTest() : dm(criar()), ctx{*dm, prompts, [](int) { return 42; }, {}, {}, {}} {}

    std::unique_ptr<TDM> criar()
    {
        auto d = std::make_unique<TDM>(temp.params(), clock);
        auto sql = [&](const char *t) { d->conexao().executeDirect(QString::fromUtf8(t)); };
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')");
        sql("insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, NOME_RESUMIDO, CNPJ) values (1, 'EXP DB', 'EXPDB', "
            "'12345678000195')");
        // Emptying the units and NCMs leaves known codes only, so a unit registered by the import
        // gets code 3 after KG 1 and SC 2.
        sql("delete from TB_UNIDADE_MEDIDA");
        sql("insert into TB_UNIDADE_MEDIDA (CODIGO, SIGLA, DESCRICAO) values (1, 'KG', 'QUILOGRAMA')");
        sql("insert into TB_UNIDADE_MEDIDA (CODIGO, SIGLA, DESCRICAO) values (2, 'SC', 'SACA')");
        sql("delete from TB_NCM");
        sql("insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, UNIDADE_MEDIDA) values (41, '85141900', '00', 11)");
        sql("insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, UNIDADE_MEDIDA) values (42, '09011110', '00', 10)");
        sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, MOEDA) values (1, 1, 1, 790)");
        sql("insert into PROCESSO_DUE_CAPA_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_CAPA_ITEM, ENQUADRAMENTO_1) "
            "values (1, 1, 1, '80000')");
        // Two existing items, so imported items are numbered from 3.
        sql("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, PRODUTO) values (1, 1, 1, 'a')");
        sql("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, PRODUTO) values (1, 1, 2, 'b')");
        // Views open after the seed so they read it; the process view is then filtered to process
        // 1.
        d->abrirVisoesIniciais();
        db::CachedView &p = *d->cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_CODIGO"), 1);
        p.open();
        return d;
    }

    QVariant scalar(const QString &t) { return dm->conexao().queryValue(t); }
    // The rows of a select: values joined by ":", rows by "|"; null as "-",
    // numbers in their shortest form.
    QString linhas(const QString &sql)
    {
        // Rows are read in their own transaction on the module's connection.
        db::Transaction tx(dm->conexao());
        db::Statement st(tx, sql);
        st.execute();
        QStringList rows;
        while (st.fetch()) {
            QStringList vals;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QVariant v = st.value(i);
                // Doubles use up to 15 significant digits, so 100.5 prints as "100.5" and 6000 as
                // "6000"; null prints as "-".
                vals << (!v.isValid() || v.isNull()       ? QStringLiteral("-")
                         : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15)
                                                           : v.toString());
            }
            rows << vals.join(u':');
        }
        return rows.join(u'|');
    }
};

} // namespace

TEST_F(ComandosNFeTest, TwoFilesBecomeItemsAfterTheExistingOnes)
{
    // The first file's three items carry CFOP 6102 and are accepted; the second file's issuer is
    // not the declarant.
    prompts.mensagem("itens com CFOP que não é de exportação nem de remessa para exportação: 1 (6102), 2 (6102), 3 (6102)",
                     BotaoSim)
        .mensagem("o emitente (75277525000178) não é o declarante da DU-E (12345678000195)", BotaoSim)
        .mensagem("Deseja compor o Valor CV com o valor do \"Frete\" por item?", BotaoSim)
        .mensagem("Exportador não cadastrado!: 75335849000115", BotaoSim)
        .mensagem("Importador não cadastrado!: MEDICOS", BotaoNao)
        .mensagem("Unidade de medida (UN)", BotaoSim)
        .digitar("Unidade", "UNIDADE")
        .mensagem("Informações Adicionais", BotaoSim)
        .mensagem("Exportador não cadastrado!: 75277525000178", BotaoNao);
    const ResultadoNFe r =
        importarXmlNFe(ctx, {arquivo("26180875335849000115550010000016871192213331-nfe.xml"),
                             arquivo("42220575277525000178550030000292481295366801-procNFe.xml")});
    ASSERT_TRUE(r.gravado) << r.erro.toStdString();
    // The first file gives items 3–5, the second 6–7, each keeping its ITEM number from its
    // invoice.
    EXPECT_EQ(linhas("select COD_DUE_ITEM, ITEM, PRODUTO from PROCESSO_DUE_ITEM order by COD_DUE_ITEM"),
              "1:-:a|2:-:b|3:1:880945|4:2:880930|5:3:880200|6:1:TB2001210|7:2:TB3001207");
    // The export invoice's first item, column by column.
    const QString onde = QStringLiteral(" from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 6");
    EXPECT_EQ(linhas("select CHAVE_NFE, CFOP, NFE_NCM, NFE_NCM_CODIGO, NCM_UNIDADE_MEDIDA, NFE_EXPORTADOR_CNPJ, "
                     "NFE_EXPORTADOR_NOME, ENQUADRAMENTO_1, NFE_DESCRICAO" + onde),
              "42220575277525000178550030000292481295366801:7101:85141900:41:11:75277525000178:FORNOS LTDA:80000:"
              "[TB2001210] FORNO LINHA INDUSTRIAL MODELO TB2001210");
    // LE is the real value less the freight: 31539.15 − 7597.02 = 23942.13; CV keeps the freight
    // and equals the real value.
    EXPECT_EQ(linhas("select VALOR_REAL, VALOR_LE, VALOR_CV, VALOR_FRETE, QUANTIDADE_ME, QUANTIDADE_MC, PESO_LIQUIDO" + onde),
              "31539.15:23942.13:31539.15:7597.02:1:1:0");
    const int unidade = scalar("select CODIGO from TB_UNIDADE_MEDIDA where SIGLA = 'UN'").toInt();
    EXPECT_EQ(unidade, 3);
    // All five imported items use the unit registered during the import.
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM where ME_COMERCIALIZACAO = 3").toInt(), 5);
    // The issuer registered and made the declarant.
    EXPECT_EQ(linhas("select CODIGO_EXPORTADOR, NOME_RESUMIDO, CNPJ, TIPO_PESSOA, ENDERECO, DDD1, TELEFONE1 from "
                     "EXPORTADOR where CODIGO_EXPORTADOR = 2"),
              QStringLiteral("2:Teste Produtos Médicos Ltda - ME:75335849000115:J:Avenida Manoel, 1 - :1:23456789"));
    // The issuer registered as exporter 2 became the declarant.
    EXPECT_EQ(scalar("select DECLARANTE from PROCESSO_DUE").toInt(), 2);
    EXPECT_EQ(r.exportadoresNovos, QVector<int>{2});
    // Everything was applied; no change is left pending in the views.
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
}

TEST_F(ComandosNFeTest, ABadFileLeavesTheDueAsItWas)
{
    prompts.mensagem("nfe_malformada.xml");
    // Two readable files before the malformed one: nothing from them is written either.
    const ResultadoNFe r = importarXmlNFe(ctx, {arquivo("nfe_layout4.xml"), arquivo("nfe_cpf.xml"),
                                                arquivo("nfe_malformada.xml")});
    EXPECT_FALSE(r.gravado);
    EXPECT_TRUE(r.erro.startsWith("Arquivo nfe_malformada.xml:")) << r.erro.toStdString();
    // The database and the item view both still show the two seeded items, and no exporter was
    // added.
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from EXPORTADOR").toInt(), 1);
    EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE_Item->recordCount(), 2);
}

TEST_F(ComandosNFeTest, ReferencedInvoicesAndTheirTotal)
{
    // An invoice of a trading company: drawback grouped by NCM and the
    // invoices of the goods it bought.
    prompts.mensagem("o emitente (98765432000110) não é o declarante", BotaoSim)
        .mensagem("Exportador não cadastrado!", BotaoNao)
        .mensagem("Importador não cadastrado!", BotaoNao)
        .mensagem("Informações Adicionais", BotaoNao)
        .mensagem("Deseja cadastrar o Drawback nos itens?", BotaoSim)
        .mensagem("Deseja agrupar por NCM o Drawback?", BotaoSim)
        .digitar("Tipo do Ato: ", "AC")
        .digitar("CNPJ: ", "")
        .digitar("Ato concessorio: ", "20220000001")
        .digitar("Item do Ato: ", "002")
        .digitar("Valor c/ cobertura: ", "100,50")
        .digitar("Valor s/ cobertura: ", "0")
        .digitar("Enquadramento: ", "81101")
        .mensagem("Deseja cadastrar a chave da NF Referenciada nos itens?", BotaoSim);
    ASSERT_TRUE(importarXmlNFe(ctx, {arquivo("nfe_exportind.xml")}).gravado);
    const QString nfRefs = QStringLiteral("select COD_PROCESSO_DUE_ITEM, ITEM, CHAVE, QTDE_MED_ESTATISTICA from "
                                          "PROCESSO_DUE_ITEM_NF_REF order by COD_PROCESSO_DUE_ITEM, COD_DUE_ITEM_NF_REF");
    // Item 3 gets one referenced invoice with quantity 6000; item 4 gets two keys without item or
    // quantity.
    EXPECT_EQ(linhas(nfRefs), "3:1:35210811111111000111550010000000011000000011:6000|"
                              "4:-:35210822222222000122550010000000021000000022:-|"
                              "4:-:35210833333333000133550010000000031000000033:-");
    const QString totais = QStringLiteral("select NFREF_TOTAL_QTDE from PROCESSO_DUE_ITEM order by COD_DUE_ITEM");
    // Each item's total is the sum of its referenced quantities: 6000 for item 3, 0 for item 4
    // whose rows have none, null for items without rows.
    EXPECT_EQ(linhas(totais), "-|-|6000|0");
    // "100,50" is stored as 100.5, the uncovered "0" as null, and the quantity is item 3's 6000.
    EXPECT_EQ(linhas("select TIPO, CNPJ, NCM, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO, VALOR_RE_COM_COBERTURA, "
                     "VALOR_RE_SEM_COBERTURA, QUANTIDADE from PROCESSO_DUE_ITEM_DRAWBACK"),
              "AC:12345678000195:09011110:20220000001:002:100.5:-:6000");
    // Only item 3, which has drawback, takes the typed enquadramento; item 4 keeps the capa-item's
    // "80000".
    EXPECT_EQ(linhas("select ENQUADRAMENTO_1, PESO_LIQUIDO from PROCESSO_DUE_ITEM order by COD_DUE_ITEM"),
              "-:-|-:-|81101:6000|80000:0");

    // The referenced invoice's XML fills its row on item 4; its quantity
    // differs from the item's, which the user accepts.
    QTemporaryDir pasta;
    const QString ref = pasta.filePath("ref.xml");
    {
        QFile f(ref);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The fixture file's key is replaced by item 4's first referenced key, so its data has a
        // row to fill.
        f.write(conteudo("nfe_drawback.xml")
                    .replace("NFe35210812345678000195550010000001231000001234",
                             "NFe35210822222222000122550010000000021000000022"));
    }
    prompts.mensagem("Quantidade tributável da NF Referenciada é diferente da NFe do Exportador!\r"
                     "NF Referenciada: 7,00000 - KG\rNF Exportador: 600,00000 - ",
                     BotaoOk);
    // The current item is the first one, yet item 4's row is filled: the row is found by the
    // invoice key.
    visoesDue(*dm).cdsProcesso_DUE_Item->first();
    ASSERT_TRUE(importarXmlNFeReferenciada(ctx, {ref}).gravado);
    EXPECT_EQ(linhas(nfRefs), "3:1:35210811111111000111550010000000011000000011:6000|"
                              "4:1:35210822222222000122550010000000021000000022:7|"
                              "4:-:35210833333333000133550010000000031000000033:-");
    // Item 4's total becomes 7 from that row's quantity.
    EXPECT_EQ(linhas(totais), "-|-|6000|7");

    // A paper invoice referenced on the current item adds to the total.
    ASSERT_TRUE(visoesDue(*dm).cdsProcesso_DUE_Item->locate("COD_DUE_ITEM", 4));
    // Typed numbers follow the one decimal rule: refused with its message
    // and asked again, never dropped.
    prompts.digitar("UF", "35").digitar("Ano/Mês", "2108").digitar("CNPJ/CPF", "12345678000195")
        .digitar("Modelo", "55").digitar("Serie", "1").digitar("Número", "9")
        .digitar("Item: ", "12x3").mensagem("\"12x3\" não é um número inteiro válido.").digitar("Item: ", "2")
        .digitar("Quantidade", "1.500").mensagem("\"1.500\" é ambíguo: escreva 1500 ou 1,500")
        .digitar("Quantidade", "3");
    // The third referenced row on item 4 adds its 3, so the total goes from 7 to 10.
    ASSERT_TRUE(incluirNFFormularioReferenciada(ctx).gravado);
    EXPECT_EQ(prompts.propostos().last(), "1.500"); // the refused answer is shown again to be corrected
    EXPECT_EQ(linhas(totais), "-|-|6000|10");
    // After "F": UF 35, 2108, the CNPJ, model 55, series "001" and number "000000009", followed by
    // more digits.
    EXPECT_EQ(scalar("select CHAVE from PROCESSO_DUE_ITEM_NF_REF where COD_DUE_ITEM_NF_REF = 3 and "
                     "COD_PROCESSO_DUE_ITEM = 4")
                  .toString(),
              "F3521081234567800019555001000000009142");
}

TEST_F(ComandosNFeTest, TypedKeysAreCheckedBeforeAnyQuery)
{
    QStringList consultadas;
    const ConsultaNFe consulta = [&](const QString &chave) {
        consultadas << chave;
        return QByteArray(R"({"itens":[{"numeroItem":3,"codigoProduto":"K","ncm":"09011110","unidadeComercial":"SC",
                          "qtComercial":2,"qtTributacao":120,"valorTotalBruto":640.5}]})");
    };
    prompts.mensagem("44 dígitos");
    // A key without 44 digits is refused with a message and the portal is never called.
    EXPECT_FALSE(importarChaveNFe(ctx, "3521-0812", consulta).gravado);
    EXPECT_TRUE(consultadas.isEmpty());

    // Dots are dropped before the query, so the portal receives the bare 44 digits.
    ASSERT_TRUE(importarChaveNFe(ctx, "3521.0812.3456.7800.0195.5500.1000.0567.8910.0005.6781", consulta).gravado);
    EXPECT_EQ(consultadas, QStringList{"35210812345678000195550010000567891000056781"});
    EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE_Item->currentIndex(), 0); // ends on the first item
    // ITEM 3 and unit SC's code 2 come from the answer; VALOR_LE equals the gross 640.5,
    // QUANTIDADE_ME is qtTributacao 120, and no capa-item default is applied.
    EXPECT_EQ(linhas("select CHAVE_NFE, ITEM, ME_COMERCIALIZACAO, NFE_NCM_CODIGO, VALOR_LE, QUANTIDADE_ME, "
                     "ENQUADRAMENTO_1 from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 3"),
              "35210812345678000195550010000567891000056781:3:2:42:640.5:120:-");
}

TEST_F(ComandosNFeTest, CancellingTheRateWritesNothingAndKeepsTheStoredRate)
{
    db::CachedView &due = *visoesDue(*dm).cdsProcesso_DUE;
    due.edit();
    due.setValue("MOEDA", 220);
    due.setValue("TAXA", 5.25);
    due.post();
    // Applied so the rate is stored before the import.
    dm->cdsProcesso->applyUpdates();
    prompts.mensagem("\"Desconto\" no Valor LE", BotaoNao)
        .mensagem("\"Desconto\" no Valor CV", BotaoNao)
        .mensagem("Importador não cadastrado!", BotaoNao)
        .mensagem("calcule a taxa automaticamente", BotaoNao)
        .cancelarEntrada("Informe a taxa:");
    EXPECT_FALSE(importarXmlNFe(ctx, {arquivo("nfe_valores.xml")}).gravado);
    // The stored rate is offered and then cancelled; the row still holds 5.25 and no item was
    // added.
    EXPECT_EQ(prompts.propostos(), QStringList{"5,25"});
    EXPECT_EQ(linhas("select TAXA from PROCESSO_DUE"), "5.25");
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM").toInt(), 2);
    EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE_Item->recordCount(), 2);
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
}

TEST_F(ComandosNFeTest, AnInvoiceAlreadyInTheDueIsAskedAboutWithNoAddingNothing)
{
    prompts.mensagem("Importador não cadastrado!", BotaoNao)
        .mensagem("Unidade de medida (PC)", BotaoNao)
        .mensagem("Informações Adicionais", BotaoNao)
        .mensagem("Deseja cadastrar o Drawback nos itens?", BotaoNao);
    // The first import adds item 3.
    ASSERT_TRUE(importarXmlNFe(ctx, {arquivo("nfe_drawback.xml")}).gravado);
    prompts.mensagem("A NF-e 000000123 (chave 35210812345678000195550010000001231000001234) já foi importada "
                     "nesta DU-E. Importar novamente?",
                     BotaoNao);
    // The same key again, answered Não: nothing is written and the count stays 2 + 1 = 3.
    EXPECT_FALSE(importarXmlNFe(ctx, {arquivo("nfe_drawback.xml")}).gravado);
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM").toInt(), 3);
}

TEST_F(ComandosNFeTest, UnitsMatchIgnoringCaseAndAnOddTributaryUnitIsNamedInTheSummary)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("nfe.xml");
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // "kg" in lowercase must find unit KG (code 1); the NCM becomes one whose statistical unit
        // is 10, and the tributary unit "SC" is reported in the summary.
        f.write(conteudo("nfe_drawback.xml")
                    .replace("<uCom>PC</uCom>", "<uCom>kg</uCom>")
                    .replace("<NCM>84879000</NCM>", "<NCM>09011110</NCM>")
                    .replace("<uTrib>KG</uTrib>", "<uTrib>SC</uTrib>"));
    }
    prompts.mensagem("Importador não cadastrado!", BotaoNao)
        .mensagem("Informações Adicionais", BotaoNao)
        .mensagem("Deseja cadastrar o Drawback nos itens?", BotaoNao)
        .mensagem("Resumo da importação|1 item(ns) importado(s). Verifique:\r- NF-e 000000123, item 1 (NCM 09011110): a "
                  "unidade tributável \"SC\" não é a unidade estatística da NCM (10); confira a quantidade estatística.");
    ASSERT_TRUE(importarXmlNFe(ctx, {caminho}).gravado);
    EXPECT_EQ(scalar("select ME_COMERCIALIZACAO from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 3").toInt(), 1);
    // These pairs of NCM unit code and tributary unit are accepted as matching, with case and
    // "Unid." tolerated; 10 with "UN" is not. A third argument, trimmed, can also match, as "KGL
    // " against "KGL".
    for (const auto &[codigo, uTrib] : {std::pair{10, "kg"}, {11, "UN"}, {11, "Unid."}, {21, "TON"}, {22, "g"}})
        EXPECT_TRUE(unidadeTributavelConfere(codigo, uTrib)) << uTrib;
    EXPECT_FALSE(unidadeTributavelConfere(10, "UN"));
    EXPECT_TRUE(unidadeTributavelConfere(10, "KGL  ", "KGL"));
}

TEST_F(ComandosNFeTest, NewExportersOpenOnTheirOwnRowsAndAnExporterByCpfDeclares)
{
    QList<QPair<int, int>> abertos; // the code given, the register's current row then
    // Records the code passed and the exporter view's current row at that moment, showing each new
    // exporter is opened positioned on its own row.
    ctx.completarExportador = [&](int codigo) {
        abertos << qMakePair(codigo, dm->cdsExportador->value("CODIGO_EXPORTADOR").toInt());
    };
    prompts.mensagem("o emitente (98765432000110)", BotaoSim)
        .mensagem("o emitente (12345678909)", BotaoSim)
        .mensagem("Exportador não cadastrado!: 98765432000110", BotaoSim)
        .mensagem("Importador não cadastrado!", BotaoNao)
        .mensagem("Informações Adicionais", BotaoNao)
        .mensagem("Deseja cadastrar o Drawback nos itens?", BotaoNao)
        .mensagem("Deseja cadastrar a chave da NF Referenciada nos itens?", BotaoNao)
        .mensagem("Exportador não cadastrado!: 12345678909", BotaoSim);
    ASSERT_TRUE(importarXmlNFe(ctx, {arquivo("nfe_exportind.xml"), arquivo("nfe_cpf.xml")}).gravado);
    // Exporters 2 (CNPJ) and 3 (CPF) were registered in that order.
    EXPECT_EQ(abertos, (QList<QPair<int, int>>{{2, 2}, {3, 3}}));

    // The exporter registered by its CPF is the declarant: its number is the
    // declarant's, and so part of a paper invoice's key.
    EXPECT_EQ(scalar("select DECLARANTE from PROCESSO_DUE").toInt(), 3);
    // The declarant's document shows the 11-digit CPF.
    EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE->text("DECLARANTE_CNPJ"), "12345678909");
    // Empty CFOP and NCM answers are accepted.
    prompts.digitar("Informe a UF: ", "35")
        .digitar("Informe a Emissão da NF: ", "15/08/2021")
        .digitar("Informe o Modelo: ", "55")
        .digitar("Informe a Serie: ", "1")
        .digitar("Informe o Número do DOC: ", "9")
        .digitar("Informe a Quantidade de Itens: ", "1")
        .digitar("Informe o CFOP: ", "")
        .digitar("Informe a NCM: ", "");
    ASSERT_TRUE(incluirNFFormulario(ctx).gravado);
    // Item 6 follows the seeded 1–2 and the imported 3–5. The key holds 35, 2108, the 11-digit
    // CPF, model 55, series "001" and number "000000009".
    EXPECT_EQ(scalar("select CHAVE_NFE from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 6").toString(),
              "3521081234567890955001000000009");
}
