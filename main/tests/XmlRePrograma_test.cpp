// `vestra --xml-re` as a batch script runs it: the exit codes, the problems on
// standard error, the file and the cover's internal lot only on success.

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

// Exit code and standard error lines of one run; codigo stays -1 when the run does not finish in
// time.
struct Saida {
    int codigo = -1;
    QStringList erros;
};

// Runs the program against the home folder and configuration file inside dir under pt_BR.UTF-8,
// giving senha and a newline on a standard input that is then closed.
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
    // A timed-out run yields code -1, failing any exit code check.
    if (!p.waitForFinished(kLimite))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts)};
}

} // namespace

TEST(XmlRePrograma, ExitCodesLinesAndFile)
{
    QTemporaryDir dir;
    // The first run creates the database and its administrator; every later run depends on it.
    const Saida init = executar(dir, {QStringLiteral("--init-admin"), QStringLiteral("adm")}, "s3nha");
    ASSERT_EQ(init.codigo, 0) << init.erros.join(u'\n').toStdString();
    // Gives this process the VESTRA_INI path the children get, so it opens the same database.
    qputenv("VESTRA_INI", dir.filePath(QStringLiteral("cfg/VESTRA.INI")).toLocal8Bit());
    const auto params = vestra::parametrosConexao(dir.filePath(QStringLiteral("home/VESTRA.FDB")));
    // Each statement opens its own connection, closed when the lambda returns.
    const auto sql = [&](const char *texto) {
        vestra::db::Connection c;
        c.open(params);
        c.executeDirect(QString::fromUtf8(texto));
    };
    sql("update or insert into CONFIGURACOES (NR_SERIE, LOTE_ID) values (1, 41) matching (NR_SERIE)");
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-OK')");
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP-DIVERGE')");
    sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, NUM_RE, PAGTOTAL_VALOR_TOTAL, PAGTOTAL_PESO_TOTAL) "
        "values (1, 1, '160123456001', 1234.5, 10)");
    // Process 2's cover totals 1000 while its one addition below is worth 999.99; process 1 has
    // 1234.5 on both, and only process 2 is expected to fail with the divergence message.
    sql("insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, PAGTOTAL_VALOR_TOTAL, PAGTOTAL_PESO_TOTAL) "
        "values (2, 1, 1000, 10)");
    for (int p : {1, 2}) {
        vestra::db::Connection c;
        c.open(params);
        c.executeDirect(QStringLiteral("insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, "
                                       "PT_VALOR_CV, PL_QUANTIDADE, IMP_NOME) values (?, 1, 1, ?, 10, 'A & B')"),
                        {p, p == 1 ? 1234.5 : 999.99});
    }

    const QString arquivo = dir.filePath(QStringLiteral("saida/lote.xml"));
    QDir().mkpath(dir.filePath(QStringLiteral("saida")));
    // Every run built here passes --alteracao after the user.
    const auto xmlRe = [&](const char *referencia) {
        return QStringList{QStringLiteral("--xml-re"), QString::fromLatin1(referencia), arquivo,
                           QStringLiteral("--usuario"), QStringLiteral("adm"), QStringLiteral("--alteracao")};
    };
    Saida s = executar(dir, xmlRe("EXP-DIVERGE"), "s3nha");
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.erros, QStringList{"Existe uma divergência no cálculo. Verifique!"});
    s = executar(dir, xmlRe("EXP-NADA"), "s3nha");
    EXPECT_EQ(s.codigo, 2);
    // A run without output file and user gives exit 2.
    s = executar(dir, {QStringLiteral("--xml-re"), QStringLiteral("EXP-OK")}, "s3nha");
    EXPECT_EQ(s.codigo, 2);
    s = executar(dir, xmlRe("EXP-OK"), "errada");
    EXPECT_EQ(s.codigo, 3);
    // None of the failed runs above has left the file behind.
    EXPECT_FALSE(QFile::exists(arquivo));

    // The reference in lower case still finds EXP-OK.
    s = executar(dir, xmlRe("exp-ok"), "s3nha");
    ASSERT_EQ(s.codigo, 0) << s.erros.join(u'\n').toStdString();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    // The lot number goes from the seeded 41 to 42 and is written as idArquivo.
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<lote idArquivo=\"42\" "
                               "tipoArquivo=\"A\""))
        << xml.left(200).toStdString();
    // No covered value was seeded; it is written as 0.00.
    EXPECT_TRUE(xml.contains("<valor-com-cobertura>0.00</valor-com-cobertura>"));
    EXPECT_TRUE(xml.contains("<numero-re>160123456001</numero-re>"));
    // The importer name "A & B" comes out escaped.
    EXPECT_TRUE(xml.contains("<nome-importador>A &amp; B</nome-importador>"));
    // Only the final file remains in the output folder.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("saida"))).entryList(QDir::Files), QStringList{"lote.xml"});
    vestra::db::Connection c;
    c.open(params);
    // The same 42 is stored on the cover and in CONFIGURACOES.
    EXPECT_EQ(c.queryValue(QStringLiteral("select NUM_LOTE_INTERNO from PROCESSO_CAPA where COD_PROCESSO = 1")).toString(),
              QStringLiteral("42"));
    EXPECT_EQ(c.queryValue(QStringLiteral("select LOTE_ID from CONFIGURACOES")).toInt(), 42);
}
