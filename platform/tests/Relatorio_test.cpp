// Report definitions: a mistake is told with the file and its line.

#include "platform/report/Relatorio.h"

#include <gtest/gtest.h>

using namespace vestra::report;

TEST(DefinicaoRelatorio, ErroNomeiaArquivoELinha)
{
    const struct {
        const char *texto;
        const char *trecho;
    } casos[] = {
        {"@relatorio r\n@corpo\n<p>\n{{#rvdsProcesso}}\n{{REFERENCIA}}\n", "relatorios/x.mustache, linha 4: seção não fechada"},
        {"@corpo\n<p>\n</p>\n{{/rvdsProcesso}}\n", "linha 4: seção fechada sem ser aberta"},
        {"@corpo\n\n{{REFERENCIA\n", "linha 3: marca não fechada"},
        {"@titulo t\n@fonte grande\n@corpo\n", "linha 2: diretiva desconhecida \"@fonte\""},
        {"@margens 10 10\n@corpo\n", "linha 1: @margens"},
        {"<p>sem corpo</p>\n", "linha 1: texto antes de @corpo"},
        {"@rodape\n{{pagina}}\n", "falta a parte @corpo"},
        {"@cabecalho\n{{titulo}}\n@corpo\nok\n@rodape\n\n{{#a}}\n", "linha 7: seção não fechada"},
    };
    for (const auto &c : casos) {
        try {
            Definicao::deTexto(QString::fromUtf8(c.texto), QStringLiteral("relatorios/x.mustache"));
            ADD_FAILURE() << "aceita: " << c.texto;
        } catch (const ErroDefinicao &e) {
            EXPECT_NE(std::string(e.what()).find(c.trecho), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("relatorios/x.mustache"), std::string::npos) << e.what();
        }
    }
}

TEST(DefinicaoRelatorio, Diretivas)
{
    // The first line ends in CRLF and is read like the others.
    const Definicao d = Definicao::deTexto(
        QStringLiteral("@relatorio rptCapa\r\n@titulo Capa do processo\n@orientacao paisagem\n@margens 10 8 6 4\n"
                       "@corpo\n<p>{{titulo}}</p>\n"),
        QStringLiteral("capa"));
    EXPECT_EQ(d.nome(), QStringLiteral("rptCapa"));
    EXPECT_EQ(d.titulo(), QStringLiteral("Capa do processo"));
    EXPECT_EQ(d.layoutPagina().orientation(), QPageLayout::Landscape);
    // "@margens 10 8 6 4" gives QMarginsF(4, 10, 8, 6), which is left, top, right, bottom; so the
    // directive lists top, right, bottom, left, in millimetres.
    EXPECT_EQ(d.layoutPagina().margins(QPageLayout::Millimeter), QMarginsF(4, 10, 8, 6));
    EXPECT_EQ(d.corpo().primeiraLinha, 6);
    EXPECT_EQ(d.corpo().texto, "<p>{{titulo}}</p>\n");
}

TEST(DefinicaoRelatorio, FonteDesconhecidaNomeiaALinha)
{
    const Definicao d = Definicao::deTexto(
        QStringLiteral("@corpo\n{{#rvdsProcesso}}\n{{#rvdsProcesso_Capaa}}{{NUM_RE}}{{/rvdsProcesso_Capaa}}\n"
                       "{{/rvdsProcesso}}\n"),
        QStringLiteral("ConferenciaRE.mustache"));
    vestra::FixedClock relogio{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    try {
        preencher(d, {FonteDados{QStringLiteral("rvdsProcesso"), nullptr}}, {}, relogio);
        ADD_FAILURE() << "aceita";
    } catch (const ErroDefinicao &e) {
        EXPECT_NE(std::string(e.what()).find("ConferenciaRE.mustache, linha 3: fonte de dados desconhecida "
                                             "\"rvdsProcesso_Capaa\""),
                  std::string::npos)
            << e.what();
    }
}
