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
    ":/schema/sql/006_due.sql",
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
    // stopped before the triggers were made.
    if (atual == ultimaVersao()) {
        if (!gatilhosLogCompletos(c))
            recriarGatilhosLog(c);
        return;
    }
    removerGatilhosLog(c);
    for (int v = atual + 1; v <= ultimaVersao(); ++v) {
        const QStringList statements = dividirScript(lerScript(kScripts[v - 1]));
        // Firebird needs DDL committed before the new objects are used, so
        // each statement commits; the version is recorded after the last.
        for (const QString &sql : statements) {
            try {
                c.executeDirect(sql);
            } catch (const db::DbError &e) {
                throw db::DbError(QStringLiteral("Falha ao atualizar o banco de dados para a versão %1: %2")
                                      .arg(v)
                                      .arg(e.message()),
                                  e.codes());
            }
        }
        c.executeDirect(QStringLiteral("INSERT INTO SCHEMA_VERSAO (VERSAO, APLICADA) VALUES (?, ?)"),
                        {v, QDateTime::currentDateTime()});
    }
    recriarGatilhosLog(c);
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
