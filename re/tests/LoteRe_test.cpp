// The RE lot document from a snapshot, against a golden file compared as an
// element tree (plus the exact declaration and root lines), and the reading
// of the site's answer.

#include "re/core/LoteRe.h"
#include "re/tests/ArvoreXml.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;
using fixtures::arvoreXml;
using fixtures::valoresXml;

namespace {

// Folder of the golden files, taken from the RE_TESTS_DATA macro; the reference test appends the
// file name to it.
const QString kDados = QStringLiteral(RE_TESTS_DATA);

// Three additions: a legal-person exporter with every linked document, one
// item, a drawback and a CCPTC line and no manufacturer; a natural-person
// exporter with two items and a manufacturer; an exporter not in the
// register, a DI of mask characters only and no item.
RetratoLote retratoExemplo()
{
    // The cover values are shared by every addition. NUM_RE keeps twelve digits once its mask is
    // stripped, so an Alteracao build has a number to count on from: 160123456001, 002 and 003 in
    // InclusaoNumeroReEAdicaoDoLote.
    RetratoLote r;
    r.capa = {{"NUM_RE", "16/0123456-001"},   {"EXP_NR_PROCESSO", "PX-7"}, {"PRAZO_PAGAMENTO", 30},
              {"COMISSAO_QTDE", 2.5},         {"COMISSAO_FORMA", "1"},     {"CONDICAO_VENDA_COD", "FOB"},
              {"PAGTOTAL_VALOR_TOTAL", 1500}, {"PAGTOTAL_PESO_TOTAL", 30}};
    // Each addition starts from a copy of these keys, and its own insert then adds or replaces
    // keys. For example, a2 sets FABRICANTE to "S" over the "N" given here.
    const Linha comum = {{"PAIS_COD", "589"},          {"IMP_PAIS_COD", "589"},          {"DESPACHO_COD", "0817700"},
                         {"EMBARQUE_COD", "0817800"},  {"CONDICAO_VENDA_COD", "FOB"},    {"PAGTOTAL_MODALIDADE_COD", "1"},
                         {"PAGTOTAL_MOEDA_COD", "220"}, {"PT_VALOR_SEM_COBERTURA_CV", 0}, {"FABRICANTE", "N"}};
    AdicaoLote a1;
    a1.linha = comum;
    // IMP_NOME and OBS_EXP hold &, <, > and double quotes, which the built XML has to escape to
    // stay well-formed. ENQ_MARGEM 12.5 is the value the locale test later reads back as "12.5".
    a1.linha.insert({{"COD_ADICAO", 1},
                     {"EXP_CODIGO_EXPORTADOR", 1},
                     {"EXP_CNPJ", "11.222.333/0001-81"},
                     {"ENQ_ENQUADRAMENTO_1", "80000"},
                     {"ENQ_ENQUADRAMENTO_3", "81101"},
                     {"ENQ_DATA_LIMITE", QDate(2016, 3, 31)},
                     {"ENQ_MARGEM", 12.5},
                     {"ENQ_GE_DE_RE", "16/1234567-001"},
                     {"ENQ_DI_RI", "16/12345678-901"},
                     {"ENQ_DSI", "__/_______-_"},
                     {"IMP_NOME", "A & B <Ltda>"},
                     {"IMP_ENDERECO", "Av. X 1"},
                     {"IMP_CODIGO_IMPORTADOR", 3},
                     {"INSTR_NEGOCIACAO_COD", "0"},
                     {"PT_VALOR_COM_COBERTURA_CV", 1234.5},
                     {"PT_VALOR_CV", 1234.5},
                     {"PL_QUANTIDADE", 10},
                     {"NCM", "09011110"},
                     {"NCM_DESTAQUE", "999"},
                     {"NALADI", "0901"},
                     {"ME_COMERCIALIZACAO", 10},
                     {"OBS_EXP", "Café \"especial\""}});
    // The only item of a1. With one item, the FCA test expects its PT_VALOR_CV under
    // item-mercadoria-unico as "1234.50".
    a1.itens = {{{"DESCRICAO", "Café"},
                 {"PT_VALOR_CV", 1234.5},
                 {"PT_VALOR_LE", 1200},
                 {"ME_COM_QUANTIDADE", 10},
                 {"ME_QUANTIDADE", 10},
                 {"PL_QUANTIDADE", 10}}};
    // NCM is given here as an integer, 9011110. Ncm8Digitos shows that ncm8 pads such a value to
    // the eight digits 09011110.
    a1.drawbacks = {{{"CNPJ", "11222333000181"},
                     {"NCM", 9011110},
                     {"ATO_CONCESSORIO", "20160001234"},
                     {"ITEM_ATO_CONCESSORIO", "001"},
                     {"VALOR_RE_COM_COBERTURA", 1234.5},
                     {"VALOR_RE_SEM_COBERTURA", 0},
                     {"QUANTIDADE", 10}}};
    // The second CCPTC line carries only two keys, so the builder has to cope with the other keys
    // being absent from a line.
    a1.ccptc = {{{"AMP_CCPTC", "S"}, {"ES_AMP_CCPTC", "N"}, {"AMP_CCROM", "N"}, {"NUM_CCPTC", 123},
                 {"NCM", 9011110}, {"QTDE_MED_EST", 2.5}},
                {{"AMP_CCPTC", "N"}, {"NUM_CCPTC", 999}}};

    // The register below gives exporter 2 TIPO_PESSOA "F" and a CPF, alongside the EXP_CNPJ value
    // set here.
    AdicaoLote a2;
    a2.linha = comum;
    a2.linha.insert({{"COD_ADICAO", 2},
                     {"EXP_CODIGO_EXPORTADOR", 2},
                     {"EXP_CNPJ", "ignorado"},
                     {"IMP_NOME", "Cliente"},
                     {"IMP_ENDERECO", "Av. Y 2"},
                     {"INSTR_NEGOCIACAO_COD", "5"},
                     {"PT_VALOR_COM_COBERTURA_CV", 265.5},
                     {"FABRICANTE", "S"},
                     {"NCM", "73181500"}});
    // This loop adds two items, valued 100.0 and 165.5, with PT_VALOR_LE 10 lower (90.0 and
    // 155.5). The FCA test expects 100.00 and 165.50, which come from PT_VALOR_CV. ME_QUANTIDADE
    // 0.125 is what the locale test reads back as "0.12500".
    for (double v : {100.0, 165.5})
        a2.itens << Linha{{"DESCRICAO", "Parafuso"}, {"PT_VALOR_CV", v},        {"PT_VALOR_LE", v - 10},
                          {"ME_COM_QUANTIDADE", 1.5}, {"ME_QUANTIDADE", 0.125}, {"PL_QUANTIDADE", 10}};
    // VALOR 265.5 equals the sum of the two items (100 + 165.5) and this addition's
    // PT_VALOR_COM_COBERTURA_CV.
    a2.fabricantes = {{{"CNPJ", "44555666000110"}, {"UF", "MG"},       {"QTDE", 3},
                       {"PESO", 20},              {"VALOR", 265.5},   {"OBS", "lote 2"}}};

    // EXP_CODIGO_EXPORTADOR 99 has no entry in r.exportadores. INSTR_NEGOCIACAO_COD is empty, and
    // a3 is left with no items.
    AdicaoLote a3;
    a3.linha = comum;
    a3.linha.insert({{"COD_ADICAO", 3},
                     {"EXP_CODIGO_EXPORTADOR", 99},
                     {"EXP_CNPJ", "11.222.333/0001-81"},
                     {"ENQ_DI_RI", "__/________-___"},
                     {"IMP_NOME", "Outro"},
                     {"INSTR_NEGOCIACAO_COD", ""},
                     {"NCM", "73181500"}});
    // Order matters: in Alteracao each addition takes the next numero-re in this order, and only
    // the first gets adicao-re-lote "N" in Inclusao.
    r.adicoes = {a1, a2, a3};
    // The exporter, importer and unit maps are keyed by the EXP_CODIGO_EXPORTADOR,
    // IMP_CODIGO_IMPORTADOR and ME_COMERCIALIZACAO values that the additions carry.
    r.exportadores.insert(1, {{"TIPO_PESSOA", "J"}});
    r.exportadores.insert(2, {{"TIPO_PESSOA", "F"}, {"CPF", "123.456.789-09"}});
    r.importadores.insert(3, {{"CIDADE", "Lima"}});
    r.unidades.insert(10, QStringLiteral("QUILOGRAMA LIQUIDO"));
    return r;
}

EnderecosRe enderecos()
{
    // Only hostEsquema is set; every other address keeps its default.
    EnderecosRe e;
    e.hostEsquema = QStringLiteral("http://esquema.exemplo");
    return e;
}

// Returns an empty array when the file cannot be opened. The reference test asserts non-empty, so
// a missing golden file fails loudly rather than being compared as nothing.
QByteArray ler(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(LoteRe, AlteracaoIgualAoArquivoDeReferencia)
{
    // The file id 42 passed here is the value the golden file was built with.
    const QByteArray xml = montarLoteRe(retratoExemplo(), TipoArquivoLote::Alteracao, 42, enderecos());
    const QByteArray esperado = ler(kDados + QStringLiteral("/lote_alteracao.xml"));
    ASSERT_FALSE(esperado.isEmpty());
    const QList<QByteArray> linhas = xml.split('\n');
    // The declaration line must match byte for byte, standalone="yes" included.
    EXPECT_EQ(linhas.value(0), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    // The root's attributes in their order.
    EXPECT_EQ(linhas.value(1), esperado.split('\n').value(1));
    // After the first two lines are checked, the whole document is compared as the trees arvoreXml
    // returns for each side.
    EXPECT_EQ(arvoreXml(xml), arvoreXml(esperado));
}

TEST(LoteRe, InclusaoNumeroReEAdicaoDoLote)
{
    // numRe replaces the snapshot's NUM_RE. numeros and adicaoLote are the values expected, in
    // order, under numero-re and adicao-re-lote.
    struct Caso {
        const char *numRe;
        TipoArquivoLote tipo;
        QStringList numeros;
        QStringList adicaoLote;
    };
    // Alteracao marks every addition "N". Inclusao marks the first "N" and the two after it "S".
    const QStringList nns{"N", "N", "N"};
    const QStringList nss{"N", "S", "S"};
    // "1601234" has seven digits and the mask has none. Both therefore fall back to the Inclusao
    // output, with no numero-re and N,S,S, even when Alteracao is asked for.
    const Caso casos[] = {
        {"160123456001", TipoArquivoLote::Alteracao, {"160123456001", "160123456002", "160123456003"}, nns},
        {"160123456001", TipoArquivoLote::Inclusao, {}, nss},
        // Without 12 digits there is nothing to amend.
        {"__/_______-___", TipoArquivoLote::Alteracao, {}, nss},
        {"1601234", TipoArquivoLote::Alteracao, {}, nss},
    };
    for (const Caso &c : casos) {
        RetratoLote r = retratoExemplo();
        // insert overwrites the NUM_RE key that retratoExemplo set.
        r.capa.insert(QStringLiteral("NUM_RE"), QString::fromLatin1(c.numRe));
        const QStringList a = arvoreXml(montarLoteRe(r, c.tipo, 7, enderecos()));
        EXPECT_EQ(valoresXml(a, "/lote/registro-exportacao/numero-re"), c.numeros) << c.numRe;
        EXPECT_EQ(valoresXml(a, "/lote/registro-exportacao/adicao-re-lote"), c.adicaoLote) << c.numRe;
    }
    // Twelve digits under the mask are enough to amend. A mask with no digits is not.
    EXPECT_TRUE(podeSerAlteracao(QStringLiteral("16/0123456-001")));
    EXPECT_FALSE(podeSerAlteracao(QStringLiteral("__/_______-___")));
}

TEST(LoteRe, FcaLevaOValorDaCondicaoDeVendaAoEmbarque)
{
    RetratoLote r = retratoExemplo();
    r.capa.insert(QStringLiteral("CONDICAO_VENDA_COD"), QStringLiteral("FCA"));
    const QStringList a = arvoreXml(montarLoteRe(r, TipoArquivoLote::Inclusao, 1, enderecos()));
    // Under FCA the amount comes from PT_VALOR_CV with two decimals. PT_VALOR_LE would have given
    // 90.00 and 155.50.
    EXPECT_EQ(valoresXml(a, "/lote/registro-exportacao/item-mercadoria/valor-local-embarque"),
              (QStringList{"100.00", "165.50"}));
    EXPECT_EQ(valoresXml(a, "/lote/registro-exportacao/item-mercadoria-unico/valor-local-embarque"),
              QStringList{"1234.50"});
}

TEST(LoteRe, NumerosComPontoEmQualquerLocale)
{
    const QLocale antes;
    // The Brazilian default locale uses a comma as its decimal separator. It is restored right
    // after the build, so the checks and any later test run under the previous default.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QStringList a = arvoreXml(montarLoteRe(retratoExemplo(), TipoArquivoLote::Inclusao, 1, enderecos()));
    QLocale::setDefault(antes);
    // The margin keeps its own digits, "12.5". The statistical quantity 0.125 of each a2 item is
    // written with five decimals.
    EXPECT_EQ(valoresXml(a, "/lote/registro-exportacao/percentual-margem-nao-sacada"), QStringList{"12.5"});
    EXPECT_EQ(valoresXml(a, "/lote/registro-exportacao/item-mercadoria/quantidade-estatistica"),
              (QStringList{"0.12500", "0.12500"}));
}

TEST(LoteRe, Ncm8Digitos)
{
    // ncm8 left-pads with zeros to eight digits, whether given an integer or a string. A null
    // QVariant gives an empty string.
    EXPECT_EQ(ncm8(9011110), QStringLiteral("09011110"));
    EXPECT_EQ(ncm8(QStringLiteral("9011110")), QStringLiteral("09011110"));
    EXPECT_EQ(ncm8(QStringLiteral("73181500")), QStringLiteral("73181500"));
    EXPECT_EQ(ncm8(QVariant()), QString());
}

// ----------------------------------------------------------- the answer

namespace {

// numero-lote and qtd-res="2" are fixed, even when res holds fewer re elements. Only the date, the
// body and the id vary.
QByteArray resposta(const char *dtHora, const char *res, const char *id = "42")
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resposta-lote id-arquivo=\"") + id
           + "\" numero-lote=\"2016000123\" dt-hora-processamento=\"" + dtHora + "\" qtd-res=\"2\">" + res
           + "</resposta-lote>";
}

// The second detalhe-tratamento of the first re lacks mensagem and status-anuencia. The second
// re's message holds an escaped &.
const char *const kDuasRes =
    "<re seq=\"1\"><nr-processo-exportador>PX-7</nr-processo-exportador><numero-re>160123456001</numero-re>"
    "<status>REGISTRADO</status><tratamento-administrativo><detalhe-tratamento><orgao>MAPA</orgao>"
    "<mensagem>Anuência</mensagem><status-anuencia>DEFERIDO</status-anuencia></detalhe-tratamento>"
    "<detalhe-tratamento><orgao>ANVISA</orgao></detalhe-tratamento></tratamento-administrativo></re>"
    "<re seq=\"2\"><nr-processo-exportador>PX-7</nr-processo-exportador><numero-re>160123456002</numero-re>"
    "<status>REGISTRADO</status><erro-validacao><msg>Aviso &amp; nota</msg></erro-validacao></re>";

} // namespace

TEST(RespostaLote, RegistradaLinhasEData)
{
    const LeituraResposta l = lerRespostaLote(resposta("2016-03-31 14:05:09", kDuasRes));
    ASSERT_TRUE(l.resposta) << l.erro.toStdString();
    const RespostaLote &r = *l.resposta;
    // Four header lines come first, then the separator, which also closes each re block. A child
    // element that is absent prints its label with an empty value, and &amp; is read back as &.
    EXPECT_EQ(r.linhas(), (QStringList{
                              "ID.................: 42",
                              "Numero Lote........: 2016000123",
                              "Data/Hora..........: 2016-03-31 14:05:09",
                              "qtde REs...........: 2",
                              kSeparadorResposta,
                              "Seq................: 1",
                              "Processo...........: PX-7",
                              "RE.................: 160123456001",
                              "STATUS.............: REGISTRADO",
                              "orgao..............: MAPA",
                              "mensagem...........: Anuência",
                              "status anuencia....: DEFERIDO",
                              "orgao..............: ANVISA",
                              "mensagem...........: ",
                              "status anuencia....: ",
                              kSeparadorResposta,
                              "Seq................: 2",
                              "Processo...........: PX-7",
                              "RE.................: 160123456002",
                              "STATUS.............: REGISTRADO",
                              "mensagem...........: Aviso & nota",
                              kSeparadorResposta,
                          }));
    // ultimoReFormatado takes the last numero-re, 160123456002, and masks it 2+7+3 as
    // 16/0123456-002. dataRegistro is the date part of dt-hora-processamento.
    EXPECT_TRUE(r.registrada());
    EXPECT_EQ(r.ultimoReFormatado(), QStringLiteral("16/0123456-002"));
    EXPECT_EQ(r.dataRegistro, QDate(2016, 3, 31));
}

TEST(RespostaLote, CasosRecusadosOuNaoRegistrados)
{
    // Each case either expects a refusal naming a fragment, or a file that reads, with
    // registrada() then checked against the expected flag.
    struct Caso {
        const char *nome;
        QByteArray xml;
        const char *erro;   // fragment of the refusal; null when read
        bool registrada;
    };
    // A year-first date is accepted with '/' or '-', while a day-first date is refused. An empty
    // numero-re, or no re at all, still reads but counts as not registered. One byte over
    // kTamanhoMaximoResposta is refused.
    const Caso casos[] = {
        {"slash date", resposta("2016/03/31 14:05:09", kDuasRes), nullptr, true},
        {"empty numero-re", resposta("2016-03-31 14:05:09", "<re seq=\"1\"><numero-re/><status>ERRO</status></re>"),
         nullptr, false},
        {"no re", resposta("2016-03-31 14:05:09", ""), nullptr, false},
        {"day first", resposta("31/03/2016 14:05:09", kDuasRes), "dt-hora-processamento", false},
        {"bad re", resposta("2016-03-31 14:05:09", "<re seq=\"1\"><numero-re>16012345600X</numero-re></re>"),
         "numero-re", false},
        {"bad id", resposta("2016-03-31 14:05:09", kDuasRes, "4 2"), "id-arquivo", false},
        {"other root", "<lote/>", "resposta-lote", false},
        {"too large", QByteArray(kTamanhoMaximoResposta + 1, ' '), "limite", false},
        // An external entity is never fetched: the DTD alone refuses the file.
        {"dtd", "<?xml version=\"1.0\"?><!DOCTYPE resposta-lote [<!ENTITY x SYSTEM \"http://127.0.0.1:1/x\">]>"
                "<resposta-lote id-arquivo=\"42\">&x;</resposta-lote>",
         "DTD", false},
    };
    // A refused case must give no answer and an error text that contains the fragment. A read case
    // must give an answer.
    for (const Caso &c : casos) {
        const LeituraResposta l = lerRespostaLote(c.xml);
        if (c.erro) {
            EXPECT_FALSE(l.resposta) << c.nome;
            EXPECT_TRUE(l.erro.contains(QLatin1String(c.erro))) << c.nome << ": " << l.erro.toStdString();
        } else {
            ASSERT_TRUE(l.resposta) << c.nome << ": " << l.erro.toStdString();
            EXPECT_EQ(l.resposta->registrada(), c.registrada) << c.nome;
        }
    }
}
