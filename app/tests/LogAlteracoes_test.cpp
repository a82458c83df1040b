// The change log written by the database's triggers on the audited tables.

#include "app/core/TDM.h"
#include "schema/GatilhosLog.h"
#include "schema/Migracoes.h"
#include "testing/TempDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vestra;
using db::CachedView;
using Linhas = std::vector<std::string>;

namespace {

// Real current time as yyyyMMddHHmmss; the fixed-width digits make string order match time order,
// which the range checks in cabecalho rely on.
QString agora()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Rows of a query, each as its columns joined by " | " (null as "<null>").
Linhas consultar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    // Runs the query in a read-only transaction committed at the end. Each row's columns are
    // joined by " | ", and an invalid value prints as <null>, so a row (1, null) becomes "1 |
    // <null>".
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, sql);
    st.bindAll(params);
    st.execute();
    Linhas linhas;
    while (st.fetch()) {
        QStringList colunas;
        for (int i = 0; i < st.columnCount(); ++i)
            colunas << (st.value(i).isValid() ? st.value(i).toString() : QStringLiteral("<null>"));
        linhas.push_back(colunas.join(QStringLiteral(" | ")).toStdString());
    }
    tx.commit();
    return linhas;
}

// "item CAMPO=valor" of one log row's values before (LOG_PRE) or after (LOG_POS).
Linhas valores(db::Connection &c, const char *tabela, int log)
{
    // The item column is COD_LOG_PRE for LOG_PRE and COD_LOG_POS otherwise. %1 appears in both the
    // select and the ORDER BY, so entries come out in item order, such as "1 CODIGO=1", "2
    // NOME=Café Ltda".
    const QString item = QString::fromLatin1(tabela) == QLatin1String("LOG_PRE") ? QStringLiteral("COD_LOG_PRE")
                                                                                   : QStringLiteral("COD_LOG_POS");
    return consultar(c,
                     QStringLiteral("SELECT %1 || ' ' || CAMPO || '=' || COALESCE(VALOR, '<null>') FROM %2 "
                                    "WHERE LOG = ? ORDER BY %1")
                         .arg(item, QString::fromLatin1(tabela)),
                     {log});
}

// The LOG row as "TABELA | USUARIO | SENHA"; its stamps are checked here.
std::string cabecalho(db::Connection &c, int log, const QString &desde)
{
    // A missing or repeated row returns text that no expected header equals, so the caller's check
    // fails with the log number.
    const Linhas carimbos = consultar(c, QStringLiteral("SELECT CRIACAO, ALTERACAO FROM LOG WHERE COD_LOG = ?"), {log});
    if (carimbos.size() != 1)
        return "no log row " + std::to_string(log);
    const QString criacao = QString::fromStdString(carimbos[0]).section(QStringLiteral(" | "), 0, 0);
    // CRIACAO and ALTERACAO of a log row must be equal, so both columns are checked through one
    // stamp.
    EXPECT_EQ(carimbos[0], (criacao + QStringLiteral(" | ") + criacao).toStdString()) << "log " << log;
    // Log stamps follow the real time, not the fixed clock, so they are only bound between the
    // fixture's start and now.
    EXPECT_GE(criacao, desde) << "log " << log;
    EXPECT_LE(criacao, agora()) << "log " << log;
    return consultar(c, QStringLiteral("SELECT TABELA, USUARIO, SENHA FROM LOG WHERE COD_LOG = ?"), {log})[0];
}

int contarLog(db::Connection &c)
{
    // Counts every row in LOG; the tests compare it before and after a write to see whether that
    // write was logged.
    return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt();
}

void definirUsuario(db::Connection &c, const QString &usuario)
{
    // Stores VESTRA_USUARIO in the session context, where the triggers read the user for LOG. A
    // connection that never sets it logs a null user, as the remade-trigger test shows.
    c.queryValue(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'VESTRA_USUARIO', ?) FROM RDB$DATABASE"),
                 {usuario});
}

class LogAlteracoesTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    // The views stamp ALTERACAO from this clock on every post, so the stamp in the log values
    // follows it.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    std::unique_ptr<TDM> dm;
    // Taken when the fixture is built, before any write, as the lower bound for log stamps.
    QString inicio = agora();

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        // Writes through this connection, from the views and from sql alike, are then logged under
        // ana.
        dm->definirUsuarioPrograma(QStringLiteral("ana"));
    }

    db::Connection &c() { return dm->conexao(); }
    void sql(const QString &text, const QVariantList &params = {}) { c().executeDirect(text, params); }
};

} // namespace

// An insert logs only after-values and a delete only before-values. An edit logs the key and the
// changed columns on both sides, and columns left null are not listed.
TEST_F(LogAlteracoesTest, ClientInsertEditAndDeleteThroughTheViews)
{
    CachedView &cli = *dm->cdsClientes;
    cli.append();
    cli.setValue(QStringLiteral("NOME"), QStringLiteral("Café Ltda"));
    cli.setValue(QStringLiteral("TIPO_PESSOA"), QStringLiteral("J"));
    cli.setValue(QStringLiteral("TIPO_SERVICO"), 2);
    cli.setValue(QStringLiteral("VENCTO_PROCURACAO"), QDate(2027, 3, 31));
    cli.setValue(QStringLiteral("SALDO"), 1.5);
    cli.post();
    ASSERT_EQ(contarLog(c()), 1);
    EXPECT_EQ(cabecalho(c(), 1, inicio), "CLIENTES | ana | <null>");
    EXPECT_EQ(valores(c(), "LOG_PRE", 1), Linhas{});
    // Values as the engine prints them.
    EXPECT_EQ(valores(c(), "LOG_POS", 1), (Linhas{"1 CODIGO=1", "2 NOME=Café Ltda", "3 TIPO_PESSOA=J", "4 TIPO_SERVICO=2",
                                                  "5 VENCTO_PROCURACAO=2027-03-31", "6 SALDO=1.500000000000000",
                                                  "7 ALTERACAO=20261213094105"}));

    // Moving the clock makes the view's ALTERACAO stamp change too, so the edit logs it beside
    // NOME.
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0)));
    cli.edit();
    cli.setValue(QStringLiteral("NOME"), QStringLiteral("Café do Brasil"));
    cli.post();
    ASSERT_EQ(contarLog(c()), 2);
    EXPECT_EQ(cabecalho(c(), 2, inicio), "CLIENTES | ana | <null>");
    // One column edited: the row's key, that column and the stamp the view puts on every post.
    EXPECT_EQ(valores(c(), "LOG_PRE", 2), (Linhas{"1 CODIGO=1", "2 NOME=Café Ltda", "3 ALTERACAO=20261213094105"}));
    EXPECT_EQ(valores(c(), "LOG_POS", 2), (Linhas{"1 CODIGO=1", "2 NOME=Café do Brasil", "3 ALTERACAO=20261214080000"}));

    // A write that changes nothing leaves no log row; a value that goes is logged as null.
    sql(QStringLiteral("UPDATE CLIENTES SET NOME = NOME, SALDO = SALDO"));
    EXPECT_EQ(contarLog(c()), 2);
    sql(QStringLiteral("UPDATE CLIENTES SET SALDO = NULL"));
    ASSERT_EQ(contarLog(c()), 3);
    EXPECT_EQ(valores(c(), "LOG_PRE", 3), (Linhas{"1 CODIGO=1", "2 SALDO=1.500000000000000"}));
    EXPECT_EQ(valores(c(), "LOG_POS", 3), (Linhas{"1 CODIGO=1", "2 SALDO=<null>"}));

    // SALDO was cleared by direct SQL behind the view, so the view is refreshed before the row is
    // removed.
    cli.refresh();
    cli.remove();
    ASSERT_EQ(contarLog(c()), 4);
    EXPECT_EQ(cabecalho(c(), 4, inicio), "CLIENTES | ana | <null>");
    // SALDO is null by now and is not listed among the before-values of the delete.
    EXPECT_EQ(valores(c(), "LOG_PRE", 4), (Linhas{"1 CODIGO=1", "2 NOME=Café do Brasil", "3 TIPO_PESSOA=J", "4 TIPO_SERVICO=2",
                                                  "5 VENCTO_PROCURACAO=2027-03-31", "6 ALTERACAO=20261214080000"}));
    EXPECT_EQ(valores(c(), "LOG_POS", 4), Linhas{});
}

// Each case inserts one row. A table with an empty pos list must add no log row; any other must
// add exactly one, whose header and after-values match.
TEST_F(LogAlteracoesTest, EveryAuditedTableIsLoggedAndNoOtherIs)
{
    struct Caso {
        const char *tabela;
        const char *insercao;
        Linhas pos; // none: the table is not logged
    } casos[] = {
        {"PROCESSO", "INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (5, 'EXP-5')",
         {"1 COD_PROCESSO=5", "2 REFERENCIA=EXP-5"}},
        {"CLIENTES", "INSERT INTO CLIENTES (CODIGO) VALUES (5)", {"1 CODIGO=5"}},
        {"EXPORTADOR", "INSERT INTO EXPORTADOR (CODIGO_EXPORTADOR) VALUES (5)", {"1 CODIGO_EXPORTADOR=5"}},
        {"IMPORTADOR", "INSERT INTO IMPORTADOR (CODIGO_IMPORTADOR) VALUES (5)", {"1 CODIGO_IMPORTADOR=5"}},
        {"FABRICANTE", "INSERT INTO FABRICANTE (CODIGO_FABRICANTE) VALUES (5)", {"1 CODIGO_FABRICANTE=5"}},
        {"DESPACHANTE", "INSERT INTO DESPACHANTE (CODIGO) VALUES (5)", {"1 CODIGO=5"}},
        {"CONFIGURACOES", "INSERT INTO CONFIGURACOES (NR_SERIE) VALUES (5)", {"1 NR_SERIE=5"}},
        {"USUARIOS", "INSERT INTO USUARIOS (CODIGO) VALUES (5)", {"1 CODIGO=5"}},
        {"TB_TEXTO", "INSERT INTO TB_TEXTO (COD_TEXTO) VALUES (5)", {}},
        {"SISCOMEX", "INSERT INTO SISCOMEX (COD_SISCOMEX, SENHA) VALUES (5, 'x')", {}},
        {"CONFIGURACOES_CERTIFICADO", "INSERT INTO CONFIGURACOES_CERTIFICADO (COD_CONFIGURACOES_CERT) VALUES (5)", {}},
    };
    for (const Caso &caso : casos) {
        const int antes = contarLog(c());
        sql(QString::fromLatin1(caso.insercao));
        if (caso.pos.empty()) {
            EXPECT_EQ(contarLog(c()), antes) << caso.tabela;
            continue;
        }
        ASSERT_EQ(contarLog(c()), antes + 1) << caso.tabela;
        // The newest log row is the one with the highest COD_LOG.
        const int log = c().queryValue(QStringLiteral("SELECT MAX(COD_LOG) FROM LOG")).toInt();
        EXPECT_EQ(cabecalho(c(), log, inicio), std::string(caso.tabela) + " | ana | <null>");
        EXPECT_EQ(valores(c(), "LOG_POS", log), caso.pos) << caso.tabela;
    }
}

TEST_F(LogAlteracoesTest, NoPasswordReachesTheLog)
{
    const QString primeira = QStringLiteral("Primeira#Senha1");
    const QString segunda = QStringLiteral("Segunda#Senha2");
    CachedView &u = *dm->cdsConfigUsuarios;
    u.append();
    u.setValue(QStringLiteral("USUARIO"), QStringLiteral("bruno"));
    u.setValue(QStringLiteral("SENHA"), primeira);
    u.post();
    ASSERT_EQ(contarLog(c()), 1);
    // SENHA is never among the logged columns, not even on insert.
    EXPECT_EQ(valores(c(), "LOG_POS", 1), (Linhas{"1 CODIGO=1", "2 USUARIO=bruno"}));

    // Only the password changed: nothing to log.
    u.edit();
    u.setValue(QStringLiteral("SENHA"), segunda);
    u.post();
    // An edit that changes only the password leaves no log row at all.
    EXPECT_EQ(contarLog(c()), 1);
    // With another column, only that one.
    sql(QStringLiteral("UPDATE USUARIOS SET SENHA = ?, ACESSO_TAB_CLIENTE = 'S'"), {primeira});
    ASSERT_EQ(contarLog(c()), 2);
    EXPECT_EQ(valores(c(), "LOG_PRE", 2), (Linhas{"1 CODIGO=1", "2 ACESSO_TAB_CLIENTE=<null>"}));
    EXPECT_EQ(valores(c(), "LOG_POS", 2), (Linhas{"1 CODIGO=1", "2 ACESSO_TAB_CLIENTE=S"}));
    u.refresh();
    u.remove();
    ASSERT_EQ(contarLog(c()), 3);
    EXPECT_EQ(valores(c(), "LOG_PRE", 3), (Linhas{"1 CODIGO=1", "2 USUARIO=bruno", "3 ACESSO_TAB_CLIENTE=S"}));

    // Nor does anyone writing the log's own password column.
    sql(QStringLiteral("INSERT INTO LOG (COD_LOG, SENHA) VALUES (100, ?)"), {primeira});
    sql(QStringLiteral("UPDATE LOG SET SENHA = ?"), {segunda});

    // Each password is searched for in every text column of LOG, in every value of both value
    // tables, and in their field names.
    for (const QString &senha : {primeira, segunda}) {
        EXPECT_EQ(consultar(c(), QStringLiteral("SELECT COD_LOG FROM LOG WHERE COALESCE(TABELA, '') || COALESCE(USUARIO, '') "
                                                "|| COALESCE(SENHA, '') || COALESCE(CRIACAO, '') || COALESCE(ALTERACAO, '') "
                                                "CONTAINING ?"),
                            {senha}),
                  Linhas{});
        for (const char *t : {"LOG_PRE", "LOG_POS"})
            EXPECT_EQ(consultar(c(), QStringLiteral("SELECT LOG FROM %1 WHERE VALOR CONTAINING ? OR CAMPO CONTAINING 'SENHA'")
                                         .arg(QString::fromLatin1(t)),
                                {senha}),
                      Linhas{})
                << t;
    }
    EXPECT_EQ(c().queryValue(QStringLiteral("SELECT COUNT(*) FROM LOG WHERE SENHA IS NOT NULL")).toInt(), 0);
}

// Logged values are cut to 1000 characters, counted as characters rather than bytes. 1500 ç
// followed by fim logs the first 1000 ç, while CONFIGURACOES keeps the whole text.
TEST_F(LogAlteracoesTest, LongTextsAreCutToTheValueSize)
{
    const QString longo = QString(1500, QChar(0x00E7)) + QStringLiteral("fim"); // "ç", two bytes each
    const QString outro = QString(3000, QChar(0x00E9));
    CachedView &cfg = *dm->cdsConfiguracao;
    cfg.append();
    cfg.setValue(QStringLiteral("PATH_XML_SAVE"), longo);
    cfg.post();
    ASSERT_EQ(contarLog(c()), 1);
    const QString valorPos = QStringLiteral("SELECT VALOR FROM LOG_POS WHERE LOG = ? AND CAMPO = 'PATH_XML_SAVE'");
    EXPECT_EQ(c().queryValue(valorPos, {1}).toString(), longo.left(1000));

    cfg.edit();
    cfg.setValue(QStringLiteral("PATH_XML_SAVE"), outro);
    cfg.post();
    ASSERT_EQ(contarLog(c()), 2);
    EXPECT_EQ(c().queryValue(QStringLiteral("SELECT VALOR FROM LOG_PRE WHERE LOG = 2 AND CAMPO = 'PATH_XML_SAVE'"))
                  .toString(),
              longo.left(1000));
    EXPECT_EQ(c().queryValue(valorPos, {2}).toString(), outro.left(1000));
    EXPECT_EQ(c().queryValue(QStringLiteral("SELECT PATH_XML_SAVE FROM CONFIGURACOES")).toString(), outro);
}

// colunaSecreta must match password, passphrase, pin and token style names, and not lookalikes
// such as PASSAPORTE or SHIPPING.
TEST(LogAlteracoes, SecretColumnNames)
{
    struct Caso {
        const char *coluna;
        bool secreta;
    } casos[] = {
        {"SENHA", true},        {"PROXY_SENHA", true},      {"SENHA_CERTIFICADO", true}, {"CERT_PASS", true},
        {"PROXY_PASSWORD", true}, {"CERTIFICADO_PASSPHRASE", true}, {"PIN", true},     {"API_TOKEN", true},
        {"NOME", false},        {"PASSAPORTE", false},      {"SHIPPING", false},         {"USUARIO", false},
    };
    for (const Caso &caso : casos)
        EXPECT_EQ(schema::colunaSecreta(QString::fromLatin1(caso.coluna)), caso.secreta) << caso.coluna;
}

TEST(LogAlteracoes, TriggersFollowTheColumnsOnlyWhenRemade)
{
    fixtures::TempDatabase temp;
    db::Connection c;
    c.open(temp.params());
    // Columns added by a later version: text longer than a logged value, a
    // secret and a binary one.
    c.executeDirect(QStringLiteral("ALTER TABLE CLIENTES ADD OBS VARCHAR(2000), ADD PROXY_SENHA VARCHAR(50), "
                                   "ADD FOTO BLOB SUB_TYPE 0"));
    // A plain start remakes nothing.
    schema::migrar(c);
    c.executeDirect(QStringLiteral("INSERT INTO CLIENTES (CODIGO, OBS) VALUES (1, 'antes')"));
    EXPECT_EQ(valores(c, "LOG_POS", 1), Linhas{"1 CODIGO=1"});

    // An upgrade: the triggers go, so a column they name may be dropped, and
    // come back with the new columns.
    schema::removerGatilhosLog(c);
    EXPECT_FALSE(schema::gatilhosLogCompletos(c));
    c.executeDirect(QStringLiteral("ALTER TABLE CLIENTES DROP SITE"));
    schema::recriarGatilhosLog(c);
    EXPECT_TRUE(schema::gatilhosLogCompletos(c));
    const QString obs(1500, QLatin1Char('o'));
    // After the triggers are remade, OBS is logged cut to 1000, while PROXY_SENHA as a secret and
    // FOTO as binary are left out of both sides.
    c.executeDirect(QStringLiteral("UPDATE CLIENTES SET OBS = ?, PROXY_SENHA = 'proxy!', FOTO = ?"),
                    {obs, QByteArray("\x89PNG\x00\x01", 6)});
    ASSERT_EQ(contarLog(c), 2);
    EXPECT_EQ(valores(c, "LOG_PRE", 2), (Linhas{"1 CODIGO=1", "2 OBS=antes"}));
    EXPECT_EQ(valores(c, "LOG_POS", 2), (Linhas{"1 CODIGO=1", "2 OBS=" + obs.left(1000).toStdString()}));
    // No program user on this connection.
    EXPECT_EQ(consultar(c, QStringLiteral("SELECT TABELA, USUARIO FROM LOG WHERE COD_LOG = 2")),
              Linhas{"CLIENTES | <null>"});
}

TEST(LogAlteracoes, VersionTwoDatabaseMigratesAndKeepsItsLog)
{
    fixtures::TempDatabase temp(fixtures::TempDatabase::Schema::Empty);
    db::Connection c;
    c.open(temp.params());
    // A database as the previous version of the program left it.
    c.executeDirect(QStringLiteral("CREATE TABLE SCHEMA_VERSAO (VERSAO INTEGER NOT NULL PRIMARY KEY, "
                                   "APLICADA TIMESTAMP NOT NULL)"));
    const QStringList scripts{QStringLiteral(":/schema/sql/001_nucleo.sql"), QStringLiteral(":/schema/sql/002_senha_hash.sql")};
    // Applies scripts 1 and 2 and records each in SCHEMA_VERSAO, leaving the database at version 2
    // as a start point.
    for (int v : {1, 2}) {
        QFile f(scripts[v - 1]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        for (const QString &s : schema::dividirScript(QString::fromUtf8(f.readAll())))
            c.executeDirect(s);
        c.executeDirect(QStringLiteral("INSERT INTO SCHEMA_VERSAO VALUES (?, CURRENT_TIMESTAMP)"), {v});
    }
    ASSERT_EQ(schema::versaoEsquema(c), 2);
    // Old log rows, one holding a password, and an after-value under log 40, so migration has data
    // to keep.
    c.executeDirect(QStringLiteral("INSERT INTO LOG (COD_LOG, TABELA, USUARIO, SENHA) VALUES (7, 'CLIENTES', 'ana', 'x1')"));
    c.executeDirect(QStringLiteral("INSERT INTO LOG (COD_LOG, TABELA, USUARIO) VALUES (40, 'CLIENTES', 'ana')"));
    c.executeDirect(QStringLiteral("INSERT INTO LOG_POS (LOG, COD_LOG_POS, CAMPO, VALOR) VALUES (40, 1, 'NOME', 'A')"));
    c.executeDirect(QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES (1, 'A')"));

    schema::migrar(c);
    EXPECT_EQ(schema::versaoEsquema(c), schema::ultimaVersao());
    EXPECT_TRUE(schema::gatilhosLogCompletos(c));
    definirUsuario(c, QStringLiteral("ana"));
    for (const char *nome : {"B", "C"})
        c.executeDirect(QStringLiteral("UPDATE CLIENTES SET NOME = ?"), {QString::fromLatin1(nome)});
    // Migration clears the old SENHA and keeps the old rows. New log rows continue after the
    // highest existing code, 40, giving 41 and 42.
    EXPECT_EQ(consultar(c, QStringLiteral("SELECT COD_LOG, TABELA, USUARIO, SENHA FROM LOG ORDER BY COD_LOG")),
              (Linhas{"7 | CLIENTES | ana | <null>", "40 | CLIENTES | ana | <null>", "41 | CLIENTES | ana | <null>",
                      "42 | CLIENTES | ana | <null>"}));
    EXPECT_EQ(valores(c, "LOG_POS", 40), Linhas{"1 NOME=A"});
    EXPECT_EQ(valores(c, "LOG_PRE", 42), (Linhas{"1 CODIGO=1", "2 NOME=B"}));

    // An upgrade stopped before the triggers were made is finished at the next start.
    c.executeDirect(QStringLiteral("DROP TRIGGER LOGU_CLIENTES"));
    schema::migrar(c);
    c.executeDirect(QStringLiteral("UPDATE CLIENTES SET NOME = 'D'"));
    EXPECT_EQ(contarLog(c), 5);
}
