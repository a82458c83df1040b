// The DE lot file built from a snapshot (compared as element trees), the
// rules checked before a number is taken, and the result file read whole
// before anything reaches the DE.

#include "de/core/LoteDe.h"
#include "re/tests/ArvoreXml.h"

#include <QFile>

#include "testing/QtPrint.h"

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::de;
using fixtures::arvoreXml;
using fixtures::valoresXml;


namespace {

// Builds a row keyed by column name from literal pairs, so each case can write its snapshot
// inline. An empty QVariant() is a column with no value, as TP_OPERACAO_SUB_DETALHE is below.
Linha linha(std::initializer_list<std::pair<const char *, QVariant>> valores)
{
    Linha l;
    for (const auto &[c, v] : valores)
        l.insert(QString::fromLatin1(c), v);
    return l;
}

// The DE of the usual case: normal operation at bonded premises, no unit of
// shipment, no transit, two RE rows, one NF-e and one range of paper
// invoices, bulk cargo.
RetratoDe completo()
{
    RetratoDe r;
    // The gross weight total is 0.1 + 0.2, a double that is not exactly 0.3, so comparing with the
    // expected file also covers how such a value is written.
    r.dde = linha({{"CPFCNPJ", "11222333000181"},
                   {"TP_OPERACAO", 1},
                   {"TP_OPERACAO_DETALHE", 1},
                   {"TP_OPERACAO_SUB_DETALHE", QVariant()},
                   {"UL_DESPACHO", "0817600"},
                   {"UL_EMBARQUE", QVariant()},
                   {"VIA_TRANSP", "01"},
                   {"REALIZADO_TRANSITO", "N"},
                   {"NF_TIPO", 1},
                   {"CARGA_TIPO", 0},
                   {"CARGA_GRANEL_PESO_BRUTO", 1500},
                   {"CARGA_CUBAGEM_TOTAL", 0.0},
                   {"CARGA_PESO_BRUTO_TOTAL", 0.1 + 0.2}});
    // Two RE numbers with their separators, one ending after "A" and one with a further part after
    // it.
    r.res = {linha({{"NUMERO_RE", "21/1234567-001 A"}}), linha({{"NUMERO_RE", "21/1234567-002 A 003"}})};
    // TIPO_NF 0 is given by its access key alone; TIPO_NF 1 is a paper range from 100 to 120 with
    // an empty NUMERO.
    r.notas = {linha({{"TIPO_NF", 0}, {"CHAVE_NFE", "35240111222333000181550010000012341000012346"}}),
               linha({{"TIPO_NF", 1},
                      {"CNPJ", "11222333000181"},
                      {"ANO_NF", "2024"},
                      {"SERIE", "1"},
                      {"NUMERO", QVariant()},
                      {"FAIXA_INICIO", 100},
                      {"FAIXA_FIM", 120}})};
    return r;
}

} // namespace

TEST(LoteDe, OLoteCompletoEhOEsperado)
{
    // The expected lot is read from the tests' data folder; the test stops if it cannot be opened.
    QFile f(QStringLiteral(DE_TESTS_DATA "/lote_completo.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The 42 becomes the root's idArquivo attribute, as the prefix check below shows.
    const QByteArray xml = montarLoteDe(completo(), 42);
    // Compared as element trees, so only the prologue and root tag are held to exact bytes, by the
    // check that follows.
    EXPECT_EQ(arvoreXml(xml), arvoreXml(f.readAll()));
    // The declaration and the root's attributes in their order.
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<lote version=\"1.3\" "
                               "idArquivo=\"42\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xsi:noNamespaceSchemaLocation=\"lote.xsd\">"))
        << xml.left(240).toStdString();
}

TEST(LoteDe, DispensadaProcessosECargaSolta)
{
    RetratoDe r = completo();
    // Appears as sequencial-lote, checked first below.
    r.sequencial = 3;
    // NF_TIPO 0 takes the "dispensada" branch, so "obrigatoria" must be absent and the NF-e and
    // range rows of completo() are not listed.
    r.dde[QStringLiteral("NF_TIPO")] = 0;
    // The \x01 and \x1F are control characters that must be dropped, leaving "ART. 1 " with its
    // two blanks joined into one trailing blank.
    r.dde[QStringLiteral("NF_DISPENSADA")] = QStringLiteral("ART. 1\x01 \x1F");
    // CARGA_TIPO 1 writes the volumes under carga/soltas instead of the granel element.
    r.dde[QStringLiteral("CARGA_TIPO")] = 1;
    r.dde[QStringLiteral("CARGA_CUBAGEM_TOTAL")] = 12.5;
    r.dde[QStringLiteral("UL_EMBARQUE")] = QStringLiteral("0817800");
    r.dde[QStringLiteral("REALIZADO_TRANSITO")] = QStringLiteral("S");
    // Detalhe 9 is the case that needs a sub-detalhe, here 4 (see the rules test below).
    r.dde[QStringLiteral("TP_OPERACAO_DETALHE")] = 9;
    r.dde[QStringLiteral("TP_OPERACAO_SUB_DETALHE")] = 4;
    r.outrosDocs = {linha({{"TIPO", "1"}, {"IDENTIFICADOR", "A-1"}}), linha({{"TIPO", "22"}, {"IDENTIFICADOR", "B"}})};
    // QUANTIDADE is text, so "00025" keeps its leading zeros; the empty MARCACAO of the second
    // volume gives no marca-embalagem, so only "M&M" is listed; PESO_BRUTO 20.0 is written "20".
    r.volumes = {linha({{"ESPECIE", "01"}, {"QUANTIDADE", "00025"}, {"MARCACAO", "M&M"}, {"PESO_BRUTO", 10.5}}),
                 linha({{"ESPECIE", "12"}, {"QUANTIDADE", "00001"}, {"MARCACAO", ""}, {"PESO_BRUTO", 20.0}})};
    // TIPO 0 is written as processo/judicial; TIPO 1, further down, as processo/administrativo.
    r.processos = {linha({{"TIPO", 0}, {"NUMERO", "0001234-56.2024"}, {"DESCRICAO", "Liminar"}})};
    const QStringList a = arvoreXml(montarLoteDe(r, 7));
    const QString d = QStringLiteral("/lote/declaracao-exportacao");
    EXPECT_EQ(valoresXml(a, d + "/sequencial-lote"), QStringList{"3"});
    EXPECT_EQ(valoresXml(a, d + "/dados-gerais/tipo-operacao/codigo-tipo-operacao-sub-detalhe"), QStringList{"4"});
    EXPECT_EQ(valoresXml(a, d + "/dados-gerais/ul-embarque"), QStringList{"0817800"});
    // Only the element's presence is checked, not its content.
    EXPECT_TRUE(a.contains(d + "/dados-gerais/sera-realizado-transito"));
    EXPECT_FALSE(a.contains(d + "/documentos-instrutivos/notas-fiscais/obrigatoria"));
    const QString disp = d + "/documentos-instrutivos/notas-fiscais/dispensada";
    // Control characters are left out, the blank between kept.
    EXPECT_EQ(valoresXml(a, disp + "/fundamentacao-legal"), QStringList{"ART. 1 "});
    EXPECT_EQ(valoresXml(a, disp + "/outros-documentos/tipo"), (QStringList{"1", "22"}));
    EXPECT_EQ(valoresXml(a, disp + "/outros-documentos/identificador"), (QStringList{"A-1", "B"}));
    // The cubage is written with a decimal point, 12.5 as "12.5".
    EXPECT_EQ(valoresXml(a, d + "/carga/cubagem-metro3"), QStringList{"12.5"});
    EXPECT_FALSE(a.contains(d + "/carga/granel"));
    EXPECT_EQ(valoresXml(a, d + "/carga/soltas/solta/peso-bruto"), (QStringList{"10.5", "20"}));
    EXPECT_EQ(valoresXml(a, d + "/carga/soltas/solta/quantidade-embalagem"), (QStringList{"00025", "00001"}));
    EXPECT_EQ(valoresXml(a, d + "/carga/soltas/solta/marca-embalagem"), QStringList{"M&M"});
    // No complementary text: the proceeding alone.
    const QString info = d + "/informacoes-complementares";
    EXPECT_FALSE(a.contains(info + "/info-complementar"));
    EXPECT_TRUE(a.contains(info + "/processo/judicial"));
    EXPECT_EQ(valoresXml(a, info + "/processo/numero"), QStringList{"0001234-56.2024"});
    EXPECT_EQ(valoresXml(a, info + "/processo/descricao"), QStringList{"Liminar"});

    // Replacing the proceeding and adding text: both the info-complementar and the processo
    // appear.
    r.processos = {linha({{"TIPO", 1}, {"NUMERO", "9"}, {"DESCRICAO", "Adm"}})};
    r.infoCompl = QStringLiteral("BL 123");
    const QStringList b = arvoreXml(montarLoteDe(r, 7));
    EXPECT_EQ(valoresXml(b, info + "/info-complementar"), QStringList{"BL 123"});
    EXPECT_TRUE(b.contains(info + "/processo/administrativo"));
    r.processos.clear();
    r.infoCompl.clear();
    // With neither proceedings nor text the whole informacoes-complementares element is left out.
    EXPECT_FALSE(arvoreXml(montarLoteDe(r, 7)).contains(info));
}

TEST(LoteDe, NumeroReSemSeparadores)
{
    const struct {
        const char *numero, *lote;
    } casos[] = {{"21/1234567-001 A 003", "211234567001003"}, {"21/1234567-005 A", "211234567005"}, {"", ""}};
    for (const auto &c : casos)
        EXPECT_EQ(numeroReLote(QString::fromLatin1(c.numero)), QString::fromLatin1(c.lote)) << c.numero;
}

TEST(LoteDe, AsRegrasAntesDoNumero)
{
    const QString op = QStringLiteral("CAPA - Operação não informada!");
    const QString det = QStringLiteral("CAPA - Detalhamento não informado!");
    const QString sit = QStringLiteral("CAPA - Situação especiais não informado!");
    const QString doc = QStringLiteral(
        "DOCUMENTOS INSTRUTIVOS - É necessario utilizar um documento quando o tipo da NF for dispensada!");
    const struct {
        QVariant operacao, detalhe, subDetalhe, nfTipo;
        int outros;
        QStringList esperado;
    } casos[] = {
        {1, 1, {}, 1, 0, {}},
        {{}, {}, {}, 0, 0, {op, det, doc}},
        {1, 9, {}, 0, 1, {sit}},
        {1, 9, 3, 0, 0, {doc}},
        {4, 2, {}, {}, 0, {}},
    };
    for (const auto &c : casos) {
        RetratoDe r;
        r.dde = linha({{"TP_OPERACAO", c.operacao},
                       {"TP_OPERACAO_DETALHE", c.detalhe},
                       {"TP_OPERACAO_SUB_DETALHE", c.subDetalhe},
                       {"NF_TIPO", c.nfTipo}});
        // Only the number of other documents matters to the rules, so empty rows are enough.
        for (int i = 0; i < c.outros; ++i)
            r.outrosDocs << Linha();
        EXPECT_EQ(validarLoteDe(r), c.esperado) << c.esperado.join(u'|').toStdString();
    }
}

// ------------------------------------------------------------ the result

namespace {

QByteArray resultado(const char *lote, const char *situacao, const char *seq)
{
    // Wraps one SeqLoteDE around the given inner XML, spliced in unescaped, under the file id and
    // lot situation.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<retornoLote><identificadorArquivo>") + lote
           + "</identificadorArquivo><indicadorSituacaoLote>" + situacao + "</indicadorSituacaoLote><seqLoteDEs>"
           + "<SeqLoteDE>" + seq + "</SeqLoteDE></seqLoteDEs></retornoLote>";
}

} // namespace

TEST(ResultadoDe, RegistradoERejeitado)
{
    LeituraResultadoDe l = lerResultadoDe(resultado(
        "42", "F", "<numero>2024000123</numero><dataRegistro>05/03/2024 14:07:09</dataRegistro>"
                   "<numeroDE>2240012345/6</numeroDE>"));
    ASSERT_TRUE(l.resultado) << l.erro.toStdString();
    // Five lines: situation, DE's lot number, internal lot (the file id), registration date and DE
    // number.
    EXPECT_EQ(l.resultado->linhas(), (QStringList{"Situação do lote.....: F", "Lote.................: 2024000123",
                                                  "Lote Interno.........: 42",
                                                  "Data Registro........: 05/03/2024 14:07:09",
                                                  "Número da DE.........: 2240012345/6"}));
    // The date comes from dataRegistro in day/month/year order; the time is dropped.
    EXPECT_EQ(l.resultado->data, QDate(2024, 3, 5));
    // The "/" is removed: "2240012345/6" gives "22400123456".
    EXPECT_EQ(l.resultado->numeroDdeColuna(), QStringLiteral("22400123456"));

    // Rejected: an empty numeroDE and two reasons. There is no dataRegistro, yet the file is read,
    // whereas in the next test a numeroDE of 1 without a date refuses the file.
    l = lerResultadoDe(resultado("42", "F", "<numero>77</numero><numeroDE/><motivosRejeicaoLoteDE>"
                                            "<MotivoRejeicaoLoteDE><motivoDaRejeicao>ERRO A</motivoDaRejeicao>"
                                            "</MotivoRejeicaoLoteDE><MotivoRejeicaoLoteDE><motivoDaRejeicao>ERRO B"
                                            "</motivoDaRejeicao></MotivoRejeicaoLoteDE></motivosRejeicaoLoteDE>"));
    ASSERT_TRUE(l.resultado) << l.erro.toStdString();
    // The first five lines are the header; each rejection reason adds one line after them.
    EXPECT_EQ(l.resultado->linhas().mid(5),
              (QStringList{"Mensagem de Erro.....: ERRO A", "Mensagem de Erro.....: ERRO B"}));
    EXPECT_TRUE(l.resultado->numeroDE.isEmpty());
    EXPECT_FALSE(l.resultado->data.isValid());
}

TEST(ResultadoDe, ArquivoRecusadoInteiro)
{
    const struct {
        QByteArray xml;
        const char *erro;
    } casos[] = {
        {resultado("42", "F", "<dataRegistro>2024-03-05T14:07:09</dataRegistro><numeroDE>1</numeroDE>"), nullptr},
        {resultado("42", "F", "<dataRegistro>31/02/2024 14:07:09</dataRegistro><numeroDE>1</numeroDE>"), "dataRegistro"},
        {resultado("42", "F", "<dataRegistro>2024-03-05</dataRegistro><numeroDE>1</numeroDE>"), "dataRegistro"},
        {resultado("42", "F", "<numeroDE>1</numeroDE>"), "dataRegistro"},
        {resultado("42", "F", "<dataRegistro>05/03/2024 14:07:09</dataRegistro><numeroDE>12345678901234</numeroDE>"),
         "numeroDE"},
        {resultado("42", "F", "<dataRegistro>05/03/2024 14:07:09</dataRegistro><numeroDE>12A</numeroDE>"), "numeroDE"},
        {resultado("42", "F", "<numero>1234567890123456</numero>"), "numero"},
        {"<a><b></a>", "não é um documento XML válido"},
        {"", "vazio"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:1/x\">]>\n"
         "<r><identificadorArquivo>&x;</identificadorArquivo></r>",
         "DTD"},
    };
    for (const auto &c : casos) {
        const LeituraResultadoDe l = lerResultadoDe(c.xml);
        if (!c.erro) {
            EXPECT_TRUE(l.resultado) << l.erro.toStdString();
            continue;
        }
        // On any error no partial result is returned.
        EXPECT_FALSE(l.resultado) << c.xml.toStdString();
        // The error need only contain the fragment, such as the element's name.
        EXPECT_TRUE(l.erro.contains(QString::fromUtf8(c.erro))) << l.erro.toStdString();
    }
}
