#include "schema/Migracoes.h"

#include "schema/GatilhosLog.h"

#include <QDateTime>
#include <QFile>

namespace vestra::schema {

namespace {

// Each entry is one schema version, in order. Never edit a script that has
// shipped: add the next one.
const char *const kScripts[] = {
    ":/schema/sql/001_nucleo.sql",
    ":/schema/sql/002_senha_hash.sql",
    ":/schema/sql/003_log_alteracoes.sql",
    ":/schema/sql/004_tabelas_referencia.sql",
    ":/schema/sql/005_referencia_unica.sql",
    ":/schema/sql/006_log_chave.sql",
    ":/schema/sql/007_indices_log.sql",
    ":/schema/sql/008_registro_cliente.sql",
    ":/schema/sql/009_due.sql",
    ":/schema/sql/010_drawback_ncm_texto.sql",
};

QString lerScript(const char *path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("Script do banco de dados não encontrado: %1").arg(QString::fromLatin1(path)));
    return QString::fromUtf8(f.readAll());
}

bool tabelaExiste(db::Connection &c, const QString &nome)
{
    return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {nome})
               .toInt()
           > 0;
}

} // namespace

QStringList dividirScript(const QString &script)
{
    QString terminator = QStringLiteral(";");
    const QString firstLine = script.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (firstLine.compare(QStringLiteral("-- terminador ^"), Qt::CaseInsensitive) == 0)
        terminator = QStringLiteral("^");
    QStringList statements;
    QString current;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (current.trimmed().isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("--"))))
            continue;
        if (trimmed.endsWith(terminator)) {
            current += line.left(line.lastIndexOf(terminator));
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
        } else {
            current += line + QLatin1Char('\n');
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

int ultimaVersao()
{
    return int(std::size(kScripts));
}

int versaoEsquema(db::Connection &c)
{
    if (!tabelaExiste(c, QStringLiteral("SCHEMA_VERSAO")))
        return 0;
    return c.queryValue(QStringLiteral("SELECT COALESCE(MAX(VERSAO), 0) FROM SCHEMA_VERSAO")).toInt();
}

namespace {

// How many statements of an upgrade that stopped half way are already in
// place: each statement commits together with this count, so the next
// upgrade goes on from the statement that failed.
void criarTabelaPassos(db::Connection &c)
{
    if (!tabelaExiste(c, QStringLiteral("SCHEMA_PASSO")))
        c.executeDirect(QStringLiteral("CREATE TABLE SCHEMA_PASSO (VERSAO INTEGER NOT NULL PRIMARY KEY, "
                                       "FEITOS INTEGER NOT NULL)"));
}

int passosFeitos(db::Connection &c, int versao)
{
    return c.queryValue(QStringLiteral("SELECT FEITOS FROM SCHEMA_PASSO WHERE VERSAO = ?"), {versao}).toInt();
}

void aplicarVersao(db::Connection &c, int v)
{
    const QStringList statements = dividirScript(lerScript(kScripts[v - 1]));
    // Firebird needs DDL committed before the new objects are used, so each
    // statement has a transaction of its own, which also records it as done.
    for (int i = passosFeitos(c, v); i < statements.size(); ++i) {
        try {
            db::Transaction tx(c);
            {
                db::Statement st(tx, statements[i]);
                st.execute();
            }
            db::Statement passo(tx, QStringLiteral("UPDATE OR INSERT INTO SCHEMA_PASSO (VERSAO, FEITOS) "
                                                   "VALUES (?, ?) MATCHING (VERSAO)"));
            passo.bindAll({v, i + 1});
            passo.execute();
            tx.commit();
        } catch (const db::DbError &e) {
            throw db::DbError(QStringLiteral("Falha ao atualizar o banco de dados para a versão %1: %2")
                                  .arg(v)
                                  .arg(e.message()),
                              e.codes());
        }
    }
    db::Transaction tx(c);
    db::Statement versao(tx, QStringLiteral("INSERT INTO SCHEMA_VERSAO (VERSAO, APLICADA) VALUES (?, ?)"));
    versao.bindAll({v, QDateTime::currentDateTime()});
    versao.execute();
    db::Statement limpar(tx, QStringLiteral("DELETE FROM SCHEMA_PASSO WHERE VERSAO = ?"));
    limpar.bind(0, v);
    limpar.execute();
    tx.commit();
}

} // namespace

bool garantirReferenciaUnica(db::Connection &c)
{
    const QString indice = QStringLiteral("UQ_PROCESSO_REFERENCIA");
    if (c.queryValue(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), {indice}).toInt() > 0)
        return true;
    if (!tabelaExiste(c, QStringLiteral("PROCESSO")))
        return false;
    if (c.queryValue(QStringLiteral("SELECT COUNT(*) FROM (SELECT REFERENCIA FROM PROCESSO GROUP BY REFERENCIA "
                                    "HAVING COUNT(*) > 1)"))
            .toInt()
        > 0)
        return false;
    try {
        c.executeDirect(QStringLiteral("CREATE UNIQUE INDEX UQ_PROCESSO_REFERENCIA ON PROCESSO (REFERENCIA)"));
    } catch (const db::DbError &e) {
        // A repeat made meanwhile, or the table in use elsewhere: the program
        // refuses new repeats itself, and the next start tries again.
        qWarning("Índice único das referências ainda não criado: %s", qPrintable(e.message()));
        return false;
    }
    return true;
}

void migrar(db::Connection &c)
{
    if (!tabelaExiste(c, QStringLiteral("SCHEMA_VERSAO")))
        c.executeDirect(QStringLiteral("CREATE TABLE SCHEMA_VERSAO (VERSAO INTEGER NOT NULL PRIMARY KEY, "
                                       "APLICADA TIMESTAMP NOT NULL)"));
    const int atual = versaoEsquema(c);
    if (atual > ultimaVersao())
        throw db::DbError(QStringLiteral("O banco de dados é de uma versão mais nova do programa (esquema %1).")
                              .arg(atual));
    // The change-log triggers name every column of their tables: they go
    // while the scripts run (which may drop or alter those columns) and are
    // made again from the new columns. Only on upgrades, so that a plain
    // start makes no DDL while other workstations work, unless an upgrade
    // stopped before the triggers were made or the data now allows what an
    // upgrade had to leave for later.
    if (atual == ultimaVersao()) {
        if (!gatilhosLogCompletos(c))
            recriarGatilhosLog(c);
        garantirReferenciaUnica(c);
        return;
    }
    criarTabelaPassos(c);
    removerGatilhosLog(c);
    for (int v = atual + 1; v <= ultimaVersao(); ++v)
        aplicarVersao(c, v);
    recriarGatilhosLog(c);
    garantirReferenciaUnica(c);
}

void criarBanco(const db::ConnectionParams &params)
{
    db::Connection::createDatabase(params);
    db::Connection c;
    c.open(params);
    migrar(c);
    c.close();
}

} // namespace vestra::schema
