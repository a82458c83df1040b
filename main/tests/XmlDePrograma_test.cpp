// `vestra --xml-de` as a batch script runs it: the exit codes, the broken
// rules on standard error, the file and the DE's internal lot only on success.

#include "app/core/Ambiente.h"
#include "testing/LocalePtBr.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds for each wait on a child process, three minutes.
constexpr int kLimite = 180000;

// Result of one run of the program: its exit code and its standard error split into lines; codigo
// stays -1 when the run does not finish within kLimite.
struct Saida {
    int codigo = -1;
    QStringList erros;
};

// Runs the program with its home folder and configuration file inside dir and the pt_BR.UTF-8
// locale from the test fixture, writes senha and a newline to its standard input, then closes that
// input so a later read sees end of file instead of waiting.
Saida executar(const QTemporaryDir &dir, const QStringList &argumentos, const QByteArray &senha)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESTRA_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("VESTRA_INI"), dir.filePath(QStringLiteral("cfg/VESTRA.INI")));
    env.insert(QStringLiteral("LOCPATH"), QString::fromStdString(vestra::fixtures::LocalePtBr::locpath()));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VESTRA_PROGRAMA), argumentos);
    p.write(senha + '\n');
    p.closeWriteChannel();
    // A run that outlasts kLimite gives the default Saida, code -1, so every exit code expectation
    // on it fails.
    if (!p.waitForFinished(kLimite))
        return {};
    // Empty lines are dropped, so a trailing newline adds no entry to erros.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts)};
}

} // namespace

TEST(XmlDePrograma, ExitCodesLinesAndFile)
{
    QTemporaryDir dir;
    // The first run creates the database and its administrator; every later run depends on it.
    const Saida init = executar(dir, {QStringLiteral("--init-admin"), QStringLiteral("adm")}, "s3nha");
    ASSERT_EQ(init.codigo, 0) << init.erros.join(u'\n').toStdString();
    // This process opens the same database as the children, so it is given the same VESTRA_INI
    // path they receive.
    qputenv("VESTRA_INI", dir.filePath(QStringLiteral("cfg/VESTRA.INI")).toLocal8Bit());
    const auto params = vestra::parametrosConexao(dir.filePath(QStringLiteral("home/VESTRA.FDB")));
    {
        // The connection lives only for the seeding block and is closed before the batch runs
        // start.
        vestra::db::Connection c;
        c.open(params);
        // LOTE_ID starts at 41; EXP-OK gets a complete DDE with one other document whose
        // identifier holds an ampersand, EXP-FALTA a DDE with few columns set, EXP-NADA no DDE at
        // all.
        for (const char *sql : {
                 "update or insert into CONFIGURACOES (NR_SERIE, LOTE_ID) values (1, 41) matching (NR_SERIE)",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-OK')",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP-FALTA')",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (3, 'EXP-NADA')",
                 "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, CPFCNPJ, TP_OPERACAO, TP_OPERACAO_DETALHE, "
                 "UL_DESPACHO, VIA_TRANSP, REALIZADO_TRANSITO, NF_TIPO, CARGA_TIPO, CARGA_GRANEL_PESO_BRUTO) values "
                 "(1, 1, '11222333000181', 1, 1, '0817600', '01', 'N', 0, 0, 1500)",
                 "insert into PROCESSO_DDE_OUTROS_DOCS (COD_PROCESSO, COD_DDE, COD_OUTROS_DOCS, TIPO, IDENTIFICADOR) "
                 "values (1, 1, 1, '1', 'A & B')",
                 "insert into PROCESSO_DDE (COD_PROCESSO, COD_DDE, TP_OPERACAO, TP_OPERACAO_DETALHE) values (2, 1, 1, 9)",
             })
            c.executeDirect(QString::fromUtf8(sql));
    }

    const QString arquivo = dir.filePath(QStringLiteral("saida/lote.xml"));
    QDir().mkpath(dir.filePath(QStringLiteral("saida")));
    const auto xmlDe = [&](const char *referencia) {
        return QStringList{QStringLiteral("--xml-de"), QString::fromLatin1(referencia), arquivo,
                           QStringLiteral("--usuario"), QStringLiteral("adm")};
    };
    // EXP-FALTA breaks a rule: exit 1, a heading line, then the broken rule.
    Saida s = executar(dir, xmlDe("EXP-FALTA"), "s3nha");
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.erros, (QStringList{"XML não foi gerado", "CAPA - Situação especiais não informado!"}));
    // A process with no DDE also ends with exit 1.
    EXPECT_EQ(executar(dir, xmlDe("EXP-NADA"), "s3nha").codigo, 1);
    // An unknown reference gives exit 2, as does a run without output file and user below.
    EXPECT_EQ(executar(dir, xmlDe("EXP-NENHUM"), "s3nha").codigo, 2);
    EXPECT_EQ(executar(dir, {QStringLiteral("--xml-de"), QStringLiteral("EXP-OK")}, "s3nha").codigo, 2);
    // A wrong text on standard input gives exit 3.
    EXPECT_EQ(executar(dir, xmlDe("EXP-OK"), "errada").codigo, 3);
    // None of the failed runs above has left the file behind.
    EXPECT_FALSE(QFile::exists(arquivo));
    // An output folder that does not exist gives exit 4.
    EXPECT_EQ(executar(dir,
                       {QStringLiteral("--xml-de"), QStringLiteral("EXP-OK"), dir.filePath(QStringLiteral("nada/l.xml")),
                        QStringLiteral("--usuario"), QStringLiteral("adm")},
                       "s3nha")
                  .codigo,
              4);

    // The reference is given in lower case and is still found.
    s = executar(dir, xmlDe("exp-ok"), "s3nha");
    ASSERT_EQ(s.codigo, 0) << s.erros.join(u'\n').toStdString();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    // The lot number goes from the seeded 41 to 42 and is written as idArquivo.
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<lote version=\"1.3\" "
                               "idArquivo=\"42\""))
        << xml.left(200).toStdString();
    // The seeded "A & B" must come out escaped.
    EXPECT_TRUE(xml.contains("<identificador>A &amp; B</identificador>"));
    // Only the final file remains in the output folder.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("saida"))).entryList(QDir::Files), QStringList{"lote.xml"});
    vestra::db::Connection c;
    c.open(params);
    // The same 42 is stored on the DDE and in CONFIGURACOES.
    EXPECT_EQ(c.queryValue(QStringLiteral("select NUM_LOTE_INTERNO from PROCESSO_DDE where COD_PROCESSO = 1")).toString(),
              QStringLiteral("42"));
    EXPECT_EQ(c.queryValue(QStringLiteral("select LOTE_ID from CONFIGURACOES")).toInt(), 42);
}
