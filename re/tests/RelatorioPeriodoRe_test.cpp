// "Relatório - Período RE": the proposed dates, the file of the covers of a
// period (one line per cover, its own counts), what the options select, the
// values the statement and the file must carry whole, nothing to list.

#include "re/core/RelatorioPeriodoRe.h"

#include "app/core/TDM.h"
#include "platform/io/CodePage.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;

namespace {

TEST(RelatorioPeriodoRe, TheProposedPeriodIsThePreviousMonth)
{
    // The cases cross a year and a leap February, 2024, whose last day is the 29th.
    const struct {
        QDate hoje, inicio, fim;
    } casos[] = {
        {QDate(2026, 3, 15), QDate(2026, 2, 1), QDate(2026, 2, 28)},
        {QDate(2026, 1, 10), QDate(2025, 12, 1), QDate(2025, 12, 31)},
        {QDate(2024, 3, 10), QDate(2024, 2, 1), QDate(2024, 2, 29)},
    };
    for (const auto &c : casos) {
        const MesPeriodo m = mesAnterior(c.hoje);
        EXPECT_EQ(m.inicio, c.inicio) << c.hoje.toString().toStdString();
        EXPECT_EQ(m.fim, c.fim) << c.hoje.toString().toStdString();
    }
}

class RelatorioPeriodoReTest : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    // The clock is fixed on 15 March 2026, so anything the report derives from "now" stays the
    // same on every run.
    FixedClock relogio{QDateTime(QDate(2026, 3, 15), QTime(9, 0))};
    QTemporaryDir pasta;
    db::Connection conexao;

    void SetUp() override
    {
        conexao.open(base.params());
        // Process 1 has two February covers with numbers, covers on 31 January and 1 March just
        // outside the period, and cover 5 with no NUM_RE. Process 2's names hold an apostrophe and
        // double quotes.
        const char *const sql[] = {
            "insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE) values (1, 'EX0012/26', 'PO-77')",
            "insert into PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE) values (2, 'EX0013/26', 'PO-\"8\"')",
            // Process 1: two covers registered in February, their own counts.
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_EXPORTADOR, EXP_CNPJ, NUM_RE, DATA_REGISTRO, "
            "DESPACHO_COD) values (1, 1, 'ACME LTDA', '12345678000195', '160123456001', '2026-02-15', '0817600')",
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_EXPORTADOR, EXP_CNPJ, NUM_RE, DATA_REGISTRO, "
            "DESPACHO_COD) values (1, 2, 'ACME LTDA', '12345678000195', '160123456002', '2026-02-28', '0817600')",
            // Outside the period, on either side, and one not registered.
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_EXPORTADOR, NUM_RE, DATA_REGISTRO) "
            "values (1, 3, 'ACME LTDA', '160123456003', '2026-01-31')",
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_EXPORTADOR, NUM_RE, DATA_REGISTRO) "
            "values (1, 4, 'ACME LTDA', '160123456004', '2026-03-01')",
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_EXPORTADOR, DATA_REGISTRO) "
            "values (1, 5, 'ACME LTDA', '2026-02-10')",
            // Process 2: names the statement and the file must carry whole.
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_EXPORTADOR, EXP_CNPJ, NUM_RE, DATA_REGISTRO) "
            "values (2, 1, 'D''ÁVILA LTDA', '11222333000181', '160000000001', '2026-02-01')",
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, EXP_EXPORTADOR, NUM_RE, DATA_REGISTRO) "
            "values (2, 2, 'CAFÉ \"BOM\" SA', '160000000002', '2026-02-02')",
        };
        for (const char *s : sql)
            conexao.executeDirect(QString::fromUtf8(s));
        db::Transaction tx(conexao);
        db::Statement adicao(tx, QStringLiteral("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO) "
                                                "values (1, ?, ?)"));
        db::Statement item(tx, QStringLiteral("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM) "
                                              "values (1, ?, ?)"));
        // Cover 1 gets 3 additions and 7 items, cover 2 gets 1 and 2. These are the ADICAO and
        // ITEM columns expected. Process 2's covers have none and show "0" and "0".
        for (const auto &[capa, adicoes, itens] : {std::tuple{1, 3, 7}, std::tuple{2, 1, 2}}) {
            for (int i = 1; i <= adicoes; ++i) {
                adicao.bindAll({capa, i});
                adicao.execute();
            }
            for (int i = 1; i <= itens; ++i) {
                item.bindAll({capa, i});
                item.execute();
            }
        }
        tx.commit();
    }

    // February 2026 has 28 days. registrado picks covers with or without an RE number.
    FiltroPeriodoRe fevereiro(OpcaoPeriodoRe opcao, bool registrado = true) const
    {
        FiltroPeriodoRe f;
        f.inicio = QDate(2026, 2, 1);
        f.fim = QDate(2026, 2, 28);
        f.opcao = opcao;
        f.registrado = registrado;
        return f;
    }
    // Reads through the same query and line format as the report, with no dialog and no file.
    QStringList linhas(const FiltroPeriodoRe &f)
    {
        QStringList l;
        for (const CapaPeriodoRe &c : lerCapasPeriodo(conexao, f))
            l << linhaPeriodoRe(c);
        return l;
    }
};

TEST_F(RelatorioPeriodoReTest, AllRegisteredCoversOfFebruaryWithTheirOwnCounts)
{
    const QString destino = pasta.filePath(QStringLiteral("relatorio"));
    // The dialog answer has no extension; the report appends ".csv".
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), destino);
    const std::optional<QString> escrito =
        gerarRelatorioPeriodoRe(conexao, prompts, relogio, fevereiro(OpcaoPeriodoRe::Todos), pasta.path());
    ASSERT_EQ(escrito, destino + QStringLiteral(".csv"));
    QFile f(*escrito);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The header is unquoted and every field quoted. Inner double quotes are doubled, lines end in
    // CRLF, the file is Windows-1252, and empty columns still appear as "".
    const QByteArray esperado = io::paraWindows1252(QString::fromUtf8(
        "PROCESSO;CLIENTE;CNPJ;REF CLIENTE;NUM RE;DATA RE;ADICAO;ITEM;URF DESPACHO\r\n"
        "\"EX0012/26\";\"ACME LTDA\";\"12345678000195\";\"PO-77\";\"160123456001\";\"15/02/2026\";\"3\";\"7\";\"0817600\"\r\n"
        "\"EX0012/26\";\"ACME LTDA\";\"12345678000195\";\"PO-77\";\"160123456002\";\"28/02/2026\";\"1\";\"2\";\"0817600\"\r\n"
        "\"EX0013/26\";\"D'ÁVILA LTDA\";\"11222333000181\";\"PO-\"\"8\"\"\";\"160000000001\";\"01/02/2026\";\"0\";\"0\";\"\"\r\n"
        "\"EX0013/26\";\"CAFÉ \"\"BOM\"\" SA\";\"\";\"PO-\"\"8\"\"\";\"160000000002\";\"02/02/2026\";\"0\";\"0\";\"\"\r\n"));
    EXPECT_EQ(f.readAll(), esperado);

    const auto &progresso = *prompts.progressos().at(0);
    EXPECT_EQ(progresso.texto, QStringLiteral("Gerando arquivo..."));
    // The maximum is 4, one step for each cover in the period.
    EXPECT_EQ(progresso.maximo, 4);
    EXPECT_TRUE(progresso.fechado);
}

TEST_F(RelatorioPeriodoReTest, OptionsSelectWithOneStatement)
{
    FiltroPeriodoRe cliente = fevereiro(OpcaoPeriodoRe::Clientes);
    cliente.cliente = QStringLiteral("D'ÁVILA LTDA");
    const quint64 antes = conexao.executedStatements();
    ASSERT_EQ(linhas(cliente).size(), 1);
    // All rows come from one executed statement.
    EXPECT_EQ(conexao.executedStatements() - antes, 1u);
    EXPECT_TRUE(linhas(cliente).first().startsWith(QStringLiteral("\"EX0013/26\";\"D'ÁVILA LTDA\"")));

    // Nothing chosen in this run: nothing listed.
    EXPECT_TRUE(linhas(fevereiro(OpcaoPeriodoRe::Clientes)).isEmpty());
    EXPECT_TRUE(linhas(fevereiro(OpcaoPeriodoRe::Processos)).isEmpty());

    FiltroPeriodoRe processo = fevereiro(OpcaoPeriodoRe::Processos);
    processo.processo = QStringLiteral("1");
    EXPECT_EQ(linhas(processo).size(), 2);
    processo.registrado = false;
    ASSERT_EQ(linhas(processo).size(), 1);
    // Cover 5 has no RE number, so its NUM RE is empty and its date is 10/02/2026.
    EXPECT_TRUE(linhas(processo).first().contains(QStringLiteral("\"\";\"10/02/2026\"")));

    // The order chosen: by RE number puts process 2's covers first.
    FiltroPeriodoRe todos = fevereiro(OpcaoPeriodoRe::Todos);
    todos.ordem = OrdemPeriodoRe::NumeroRe;
    // By default, process 1's covers come first, as in the file above.
    EXPECT_TRUE(linhas(todos).first().contains(QStringLiteral("\"160000000001\"")));
}

TEST_F(RelatorioPeriodoReTest, NoCoverNoFileAndNoMessage)
{
    FiltroPeriodoRe f = fevereiro(OpcaoPeriodoRe::Todos);
    f.inicio = QDate(2025, 2, 1);
    f.fim = QDate(2025, 2, 28);
    // An empty period yields no result, no prompt of any kind and no file in the folder.
    EXPECT_FALSE(gerarRelatorioPeriodoRe(conexao, prompts, relogio, f, pasta.path()));
    EXPECT_TRUE(prompts.vistos().isEmpty());
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());

    // Cancelled while the lines are built: no save dialog, no file.
    prompts.cancelarProgressoApos(1);
    // Cancelling after the first progress step returns no path and leaves the folder empty.
    EXPECT_FALSE(gerarRelatorioPeriodoRe(conexao, prompts, relogio, fevereiro(OpcaoPeriodoRe::Todos), pasta.path()));
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());
}

} // namespace
