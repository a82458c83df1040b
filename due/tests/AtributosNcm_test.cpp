// The NCM attribute list: the attributes-per-NCM document read into rows by
// the service's and the file's rules, and the table replaced by them.

#include "due/core/AtributosNcm.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;
using namespace Qt::StringLiterals;

namespace {

// One `atributo` element.
QString atributo(const QString &modalidade, const QString &codigo, const QString &forma, const QString &resto = {},
                 const QString &obrigatorio = u"true"_s, const QString &data = u"2021-03-15"_s)
{
    // Builds one atributo element. Its nomeApresentacao is always "Nome " plus the code, which is
    // why expected rows end in "Nome ATT_1" and similar. The placeholders do not follow the
    // parameter order: %3 is obrigatorio, %4 the date, %5 the filling form and %6 the extra
    // fragment (a dominio or objetivos).
    return u"<atributo><modalidade>%1</modalidade><codigo>%2</codigo><nomeApresentacao>Nome %2</nomeApresentacao>"
           "<obrigatorio>%3</obrigatorio><dataInicioVigencia>%4</dataInicioVigencia>"
           "<formaPreenchimento>%5</formaPreenchimento>%6</atributo>"_s
        .arg(modalidade, codigo, obrigatorio, data, forma, resto);
}

// Each item's descricao is "Valor " plus its code, so dominio({"01"}) yields a row with value 01
// and description "Valor 01".
QString dominio(const QStringList &itens)
{
    QString d = u"<dominio>"_s;
    for (const QString &i : itens)
        d += u"<itemDominio><codigo>%1</codigo><descricao>Valor %1</descricao></itemDominio>"_s.arg(i);
    return d + u"</dominio>"_s;
}

// Every objetivo gets codigo 7. Only the descriptions vary, and each one appears as the DESCRICAO
// column of a row.
QString objetivos(const QStringList &descricoes)
{
    QString o = u"<objetivos>"_s;
    for (const QString &d : descricoes)
        o += u"<objetivo><codigo>7</codigo><descricao>%1</descricao></objetivo>"_s.arg(d);
    return o + u"</objetivos>"_s;
}

// The NCM code goes in exactly as given, dots included. The expected rows show it without them:
// "8471.30.19" comes out as "84713019".
QString ncm(const QString &codigo, const QStringList &atributos)
{
    return u"<ncm><codigoNcm>%1</codigoNcm><listaAtributos>%2</listaAtributos></ncm>"_s.arg(codigo, atributos.join(QString()));
}

// Wraps the NCMs in listaNcm behind a UTF-8 declaration and returns bytes, the form
// mapearAtributos reads.
QByteArray documento(const QStringList &ncms)
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><listaNcm>"_s + ncms.join(QString()) + u"</listaNcm>"_s).toUtf8();
}

// A row as "NCM|COD_ATT|ATRIBUTO|DESCRICAO|OBRIGATORIO|dd/MM/yyyy|APRESENTACAO|QTDE_MAXIMA".
QString texto(const LinhaAtributo &l)
{
    // An invalid date and an absent qtdeMaxima both print as empty. This is why rows read by the
    // file rules end in "||||".
    return QStringList{l.ncm, l.codAtt, l.atributo, l.descricao, l.obrigatorio, l.inicioVigencia.toString(u"dd/MM/yyyy"_s),
                       l.apresentacao, l.qtdeMaxima ? QString::number(*l.qtdeMaxima) : QString()}
        .join(u'|');
}

// Keeps the order of a.linhas, so each comparison also checks the order of the rows.
QStringList textos(const AtributosNcm &a)
{
    QStringList r;
    for (const LinhaAtributo &l : a.linhas)
        r << texto(l);
    return r;
}

// The only modalidade the service rules keep; attributes with "Importação" give no rows.
const QString kExp = u"Exportação"_s;

} // namespace

// Each case runs a whole document through the service rules and compares the full list of rows, in
// order.
TEST(MapeamentoAtributos, ServiceRulesPerFillingForm)
{
    // The same attribute is placed under two NCMs to show that rows follow document order.
    const QString outros = atributo(kExp, u"ATT_9"_s, u"TEXTO"_s, objetivos({u"Outro"_s}));
    // In the first case, QTDE_MAXIMA is the number of atributo elements under the NCM, empty ones
    // included: 1 + 4 = 5. In the "Numero real" case it is 3, even though only A gives a row. The
    // filling form "booleano" in lower case still gives True/False, while "NUMERO REAL" and "DATA"
    // give nothing.
    const struct {
        const char *caso;
        QByteArray xml;
        // OBRIGATORIO follows the input: "true" gives Sim, "FALSE" gives Não, and "x" gives an
        // empty value. An impossible date ("2021-02-30") or a partial one ("15/03") gives an empty
        // start date.
        QStringList esperado;
    } casos[] = {
        {"a domain of three under five attributes",
         documento({ncm(u"8471.30.19"_s, {atributo(kExp, u"ATT_1"_s, u"LISTA_ESTATICA"_s, dominio({u"01"_s, u"02"_s, u"03"_s})),
                                          u"<atributo/>"_s, u"<atributo/>"_s, u"<atributo/>"_s, u"<atributo/>"_s})}),
         {"84713019|ATT_1|01|Valor 01|Sim|15/03/2021|Nome ATT_1|5", "84713019|ATT_1|02|Valor 02|Sim|15/03/2021|Nome ATT_1|5",
          "84713019|ATT_1|03|Valor 03|Sim|15/03/2021|Nome ATT_1|5"}},
        {"a boolean gives True and False per purpose",
         documento({ncm(u"84713019"_s, {atributo(kExp, u"ATT_2"_s, u"booleano"_s, objetivos({u"Produto"_s}), u"FALSE"_s)})}),
         {"84713019|ATT_2|True|Produto|Não|15/03/2021|Nome ATT_2|1",
          "84713019|ATT_2|False|Produto|Não|15/03/2021|Nome ATT_2|1"}},
        {"free text gives one empty value per purpose",
         documento({ncm(u"84713019"_s, {atributo(kExp, u"ATT_3"_s, u"TEXTO"_s, objetivos({u"Produto"_s, u"LPCO"_s}), u"x"_s)})}),
         {"84713019|ATT_3||Produto||15/03/2021|Nome ATT_3|1", "84713019|ATT_3||LPCO||15/03/2021|Nome ATT_3|1"}},
        {"\"Numero real\" is compared exactly",
         documento({ncm(u"1"_s, {atributo(kExp, u"A"_s, u"Numero real"_s, objetivos({u"P"_s})),
                                 atributo(kExp, u"B"_s, u"NUMERO REAL"_s, objetivos({u"P"_s})),
                                 atributo(kExp, u"C"_s, u"DATA"_s, objetivos({u"P"_s}))})}),
         {"1|A||P|Sim|15/03/2021|Nome A|3"}},
        {"import attributes give nothing",
         documento({ncm(u"84713019"_s, {atributo(u"Importação"_s, u"ATT_4"_s, u"LISTA_ESTATICA"_s, dominio({u"01"_s}))})}),
         {}},
        {"a domain item without its description is left out; a domain wins over the form",
         documento({ncm(u"2"_s, {atributo(kExp, u"D"_s, u"BOOLEANO"_s,
                                          u"<dominio><itemDominio><codigo>1</codigo></itemDominio>"
                                          "<itemDominio><codigo>2</codigo><descricao>Dois</descricao></itemDominio></dominio>"_s
                                              + objetivos({u"P"_s}))})}),
         {"2|D|2|Dois|Sim|15/03/2021|Nome D|1"}},
        {"a missing or impossible start date stays empty",
         documento({ncm(u"3"_s, {atributo(kExp, u"E"_s, u"TEXTO"_s, objetivos({u"P"_s}), u"true"_s, u"2021-02-30"_s),
                                 atributo(kExp, u"F"_s, u"TEXTO"_s, objetivos({u"P"_s}), u"true"_s, u"15/03"_s)})}),
         {"3|E||P|Sim||Nome E|2", "3|F||P|Sim||Nome F|2"}},
        {"NCMs in order", documento({ncm(u"4"_s, {outros}), ncm(u"5"_s, {outros})}),
         {"4|ATT_9||Outro|Sim|15/03/2021|Nome ATT_9|1", "5|ATT_9||Outro|Sim|15/03/2021|Nome ATT_9|1"}},
    };
    for (const auto &c : casos) {
        // Each case is parsed on its own. The caso text labels a failing comparison.
        const AtributosNcm a = mapearAtributos(c.xml, OrigemAtributos::Servico);
        EXPECT_EQ(textos(a), c.esperado) << c.caso;
    }
}

TEST(MapeamentoAtributos, FileTakesTheFirstAttributesDomainOnly)
{
    // Under the file rules only the first attribute with a domain counts in each NCM, whatever its
    // modalidade. ATT_1 is an import attribute yet gives the rows, and ATT_2's domain is ignored.
    // Only the first four columns are filled.
    const QByteArray xml = documento({
        ncm(u"0901.11.10"_s, {atributo(u"Importação"_s, u"ATT_1"_s, u"TEXTO"_s, dominio({u"01"_s, u"02"_s})),
                              atributo(kExp, u"ATT_2"_s, u"LISTA_ESTATICA"_s, dominio({u"09"_s}))}),
        ncm(u"0902.00.00"_s, {atributo(kExp, u"ATT_3"_s, u"TEXTO"_s, objetivos({u"P"_s}))}), // no domain: skipped
        ncm(u"0903.00.00"_s, {atributo(kExp, u"ATT_4"_s, u"LISTA_ESTATICA"_s, dominio({u"7"_s}))}),
    });
    const AtributosNcm a = mapearAtributos(xml, OrigemAtributos::Arquivo);
    // ncms counts every NCM element, including 0902.00.00, which gave no rows.
    EXPECT_EQ(a.ncms, 3);
    EXPECT_EQ(textos(a), (QStringList{"09011110|ATT_1|01|Valor 01||||", "09011110|ATT_1|02|Valor 02||||",
                                      "09030000|ATT_4|7|Valor 7||||"}));
    // indiceNcm is the zero-based position of the NCM in the document. The row from the third NCM
    // gets 2 even though the second NCM gave no rows.
    EXPECT_EQ(a.linhas[2].indiceNcm, 2);
}

TEST(MapeamentoAtributos, OnlyDoubleEncodedAttributeTextsAreRedecoded)
{
    const struct {
        QString entrada, esperado;
    } casos[] = {
        {u"DescriÃ§Ã£o"_s, u"Descrição"_s}, // UTF-8 read as the code page: repaired
        {u"Descrição"_s, u"Descrição"_s},   // its bytes are not UTF-8: kept
        {u"Plain"_s, u"Plain"_s},
        {u"Ã§ 漢"_s, u"Ã§ 漢"_s}, // a character outside the code page: kept
        {QString(), QString()},
    };
    // The empty string maps to the empty string, so a missing text stays missing.
    for (const auto &c : casos)
        EXPECT_EQ(redecodificar(c.entrada), c.esperado) << c.entrada.toStdString();

    // Attribute-level texts are repaired; domain texts are taken as they are.
    const QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><listaNcm><ncm><codigoNcm>1</codigoNcm><listaAtributos>"
                        "<atributo><modalidade>Exportação</modalidade><codigo>A</codigo>"
                        "<nomeApresentacao>DescriÃ§Ã£o</nomeApresentacao><formaPreenchimento>X</formaPreenchimento>"
                        "<dominio><itemDominio><codigo>1</codigo><descricao>NÃ£o</descricao></itemDominio></dominio>"
                        "</atributo></listaAtributos></ncm></listaNcm>"_s;
    // The attribute has no objetivos but a one-item domain, so exactly one row comes out. Its
    // apresentacao comes from nomeApresentacao and its descricao from the domain item.
    const AtributosNcm a = mapearAtributos(xml.toUtf8(), OrigemAtributos::Servico);
    ASSERT_EQ(a.linhas.size(), 1u);
    EXPECT_EQ(a.linhas[0].apresentacao, u"Descrição"_s);
    EXPECT_EQ(a.linhas[0].descricao, u"NÃ£o"_s);
}

TEST(MapeamentoAtributos, RepliesAndUnreadableDocuments)
{
    // A reply made only of a status code holds no document, even with surrounding spaces and a
    // line break.
    EXPECT_FALSE(documentoDaResposta("100").has_value());
    EXPECT_FALSE(documentoDaResposta(" 100\r\n").has_value());
    // Anything before "<?xml" is dropped. A reply without a declaration that starts at an element
    // is kept whole.
    EXPECT_EQ(documentoDaResposta("lixo 123<?xml version=\"1.0\"?><listaNcm/>"), QByteArray("<?xml version=\"1.0\"?><listaNcm/>"));
    EXPECT_EQ(documentoDaResposta("<listaNcm/>"), QByteArray("<listaNcm/>"));
    // Input that does not parse, and empty input, throw std::runtime_error under both rules;
    // neither returns an empty list.
    EXPECT_THROW(mapearAtributos("não é xml", OrigemAtributos::Servico), std::runtime_error);
    EXPECT_THROW(mapearAtributos("", OrigemAtributos::Arquivo), std::runtime_error);
    // An entity the document declares is not followed; nothing is fetched.
    const QByteArray entidade = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<listaNcm><ncm><codigoNcm>1&x;</codigoNcm></ncm></listaNcm>";
    // The document with the declared entity still parses, and its one NCM is counted.
    const AtributosNcm a = mapearAtributos(entidade, OrigemAtributos::Servico);
    EXPECT_EQ(a.ncms, 1);
}

namespace {

// Every test gets a fresh database, scripted prompts, a clock fixed at 15/03/2024 10:00 and a
// temporary folder that stands for the program folder.
class Importacao : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
    QTemporaryDir pasta;
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        // Seeds one old row so each test can tell whether an import replaced the table or left it
        // as it was. The refresh makes the cached view hold that row.
        sql(u"insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO) values (1, '11111111', 'VELHO', '1')"_s);
        dm->cdsNCM_Atributo->refresh();
    }
    void sql(const QString &texto) { dm->conexao().executeDirect(texto); }
    // Reads the table straight from the database rather than the cached view, so it shows only
    // what was committed. Values are trimmed against column padding, nulls print empty, and the
    // start date is cast to a date so it prints without a time.
    QStringList linhas()
    {
        QStringList r;
        db::Transaction tx(dm->conexao(), db::Transaction::Mode::ReadOnly);
        db::Statement st(tx, u"select CODIGO, NCM, COD_ATT, ATRIBUTO, OBRIGATORIO, cast(INICIO_VIGENCIA as date), QTDE_MAXIMA "
                             "from TB_NCM_ATRIBUTO order by CODIGO"_s);
        st.execute();
        while (st.fetch()) {
            QStringList v;
            for (int i = 0; i < st.columnCount(); ++i)
                v << st.value(i).toString().trimmed();
            r << v.join(u'|');
        }
        tx.commit();
        return r;
    }
    // The seeded row as linhas prints it: OBRIGATORIO, the start date and QTDE_MAXIMA are all
    // null.
    const QStringList antigas{u"1|11111111|VELHO|1|||"_s};
    // Ends in a slash because the import adds "XML-WS/ATRIBUTOS_POR_NCM.XML" under this path.
    QString programa() const { return pasta.path() + u'/'; }
};

// The service rules give four rows here: two domain items plus True/False for the one purpose. The
// file rules give two, because only the first NCM has a domain.
const QByteArray kDoisNcms = documento({
    ncm(u"8471.30.19"_s, {atributo(kExp, u"ATT_1"_s, u"LISTA_ESTATICA"_s, dominio({u"01"_s, u"02"_s}))}),
    ncm(u"9999.99.99"_s, {atributo(kExp, u"ATT_2"_s, u"BOOLEANO"_s, objetivos({u"P"_s}))}),
});

} // namespace

TEST_F(Importacao, ServiceReplyReplacesTheRowsAndKeepsItsCopy)
{
    // A bare "100" reply yields SemTabela. The old row stays and no copy is written.
    EXPECT_EQ(importarAtributosResposta(prompts, *dm->cdsNCM_Atributo, "100", programa()), ResultadoAtributos::SemTabela);
    EXPECT_EQ(linhas(), antigas);
    EXPECT_FALSE(QFile::exists(pasta.filePath(u"XML-WS/ATRIBUTOS_POR_NCM.XML"_s)));

    // A byte-order mark and a status line come before the document, and the import still finds it.
    EXPECT_EQ(importarAtributosResposta(prompts, *dm->cdsNCM_Atributo, "\xEF\xBB\xBFok\r\n" + kDoisNcms, programa()),
              ResultadoAtributos::Importada);
    // CODIGO restarts at 1 and the old row is gone. QTDE_MAXIMA is 1 because each NCM holds one
    // attribute.
    EXPECT_EQ(linhas(), (QStringList{u"1|84713019|ATT_1|01|Sim|2021-03-15|1"_s,
                                     u"2|84713019|ATT_1|02|Sim|2021-03-15|1"_s,
                                     u"3|99999999|ATT_2|True|Sim|2021-03-15|1"_s,
                                     u"4|99999999|ATT_2|False|Sim|2021-03-15|1"_s}));
    QFile copia(pasta.filePath(u"XML-WS/ATRIBUTOS_POR_NCM.XML"_s));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), kDoisNcms) << "saved from \"<?xml\" on";
    ASSERT_EQ(prompts.progressos().size(), 1u);
    EXPECT_EQ(prompts.progressos()[0]->texto, u"Importando arquivo..."_s);
    // The maximum is the number of NCMs, 2, and the progress advanced once per NCM.
    EXPECT_EQ(prompts.progressos()[0]->maximo, 2);
    EXPECT_EQ(prompts.progressos()[0]->passos, 2);
    EXPECT_TRUE(prompts.progressos()[0]->fechado);
    EXPECT_EQ(dm->cdsNCM_Atributo->recordCount(), 4);
    // After the import the view holds the four new rows and is positioned on the first.
    EXPECT_EQ(dm->cdsNCM_Atributo->currentIndex(), 0);
}

TEST_F(Importacao, FailureCancelOrUnreadableReplyLeaveTheOldRows)
{
    // The database refuses the second NCM's rows.
    sql(u"alter table TB_NCM_ATRIBUTO add constraint CK_TESTE_NCM check (NCM <> '99999999')"_s);
    // The check fails on the second NCM's rows and the exception reaches the caller. The old row
    // survives, so no partial replacement is committed, and the progress box is closed even on
    // this path.
    EXPECT_ANY_THROW(importarAtributosResposta(prompts, *dm->cdsNCM_Atributo, kDoisNcms, programa()));
    EXPECT_EQ(linhas(), antigas);
    EXPECT_TRUE(prompts.progressos().at(0)->fechado);

    sql(u"alter table TB_NCM_ATRIBUTO drop constraint CK_TESTE_NCM"_s);
    // The progress is cancelled after one step and the message shown is scripted. The result is
    // Cancelada and the table is unchanged.
    prompts.cancelarProgressoApos(1).mensagem(u"Importação cancelada"_s);
    EXPECT_EQ(importarAtributosResposta(prompts, *dm->cdsNCM_Atributo, kDoisNcms, programa()),
              ResultadoAtributos::Cancelada);
    EXPECT_EQ(linhas(), antigas);

    // An unclosed HTML reply is not a readable document. It throws and the table stays as it was.
    EXPECT_ANY_THROW(importarAtributosResposta(prompts, *dm->cdsNCM_Atributo, "<html>erro</html", programa()));
    EXPECT_EQ(linhas(), antigas);
}

TEST_F(Importacao, FileImportAsksFirstAndSetsOnlyItsColumns)
{
    const QString arquivo = pasta.filePath(u"atributos.xml"_s);
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDoisNcms);
    }
    // Answering No to the warning gives Recusada before any file is asked for.
    prompts.mensagem(u"ATENÇÃO!!! Ao importar nova tabela"_s, BotaoNao);
    EXPECT_EQ(importarAtributosArquivo(prompts, *dm->cdsNCM_Atributo), ResultadoAtributos::Recusada);
    // An empty name from the file dialog gives SemArquivo and touches nothing.
    prompts.mensagem(u"ATENÇÃO!!!"_s, BotaoSim).arquivo(QString(), QString());
    EXPECT_EQ(importarAtributosArquivo(prompts, *dm->cdsNCM_Atributo), ResultadoAtributos::SemArquivo);
    EXPECT_EQ(linhas(), antigas);

    prompts.mensagem(u"ATENÇÃO!!!"_s, BotaoSim).arquivo(QString(), arquivo);
    EXPECT_EQ(importarAtributosArquivo(prompts, *dm->cdsNCM_Atributo), ResultadoAtributos::Importada);
    // Only the first NCM's domain rows come in. OBRIGATORIO, the date and QTDE_MAXIMA stay null,
    // since the file rules fill none of them.
    EXPECT_EQ(linhas(), (QStringList{u"1|84713019|ATT_1|01|||"_s, u"2|84713019|ATT_1|02|||"_s}));
    // The file import shows no progress box.
    EXPECT_TRUE(prompts.progressos().empty());
    EXPECT_EQ(dm->cdsNCM_Atributo->recordCount(), 2);
}
