/*
 * Builds test databases: TempDatabase copies a per-schema template, built once per test program,
 * into its own temporary folder, while ServerDatabase builds the full schema afresh on the server
 * the environment names. Both use testAccount, whose user and password the environment can
 * override.
 */
#include "testing/TempDatabase.h"

#include "schema/Migracoes.h"

#include <QFile>
#include <QMutex>

namespace vestra::fixtures {

db::ConnectionParams testAccount(const QString &database)
{
    const QString user = qEnvironmentVariable("VESTRA_DB_USER", QStringLiteral("SYSDBA"));
    const QString password = qEnvironmentVariable("VESTRA_DB_PASSWORD", QStringLiteral("qv7Rmt2Lp"));
    return {database, user, password};
}

namespace {

// Building the schema takes a moment; each test gets a copy of one file
// built once per test program.
QString templateFile(TempDatabase::Schema schema)
{
    // The statics share one template per schema across all tests, and the lock keeps two threads
    // from building the same file at once.
    static QMutex mutex;
    static QTemporaryDir dir;
    QMutexLocker lock(&mutex);
    const QString file = dir.path() + (schema == TempDatabase::Schema::Full ? QStringLiteral("/full.fdb")
                                                                             : QStringLiteral("/empty.fdb"));
    if (!QFile::exists(file)) {
        if (schema == TempDatabase::Schema::Full)
            schema::criarBanco(testAccount(file));
        else
            db::Connection::createDatabase(testAccount(file));
    }
    return file;
}

} // namespace

TempDatabase::TempDatabase(Schema schema)
{
    const QString file = m_dir.path() + QStringLiteral("/test.fdb");
    // A failed copy throws rather than leaving a TempDatabase without a file.
    if (!QFile::copy(templateFile(schema), file))
        throw db::DbError(QStringLiteral("could not copy the test database"));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    m_params = testAccount(file);
}

std::unique_ptr<ServerDatabase> ServerDatabase::create()
{
    const QString server = qEnvironmentVariable("VESTRA_TEST_FB_SERVER");
    // Null lets tests skip when no server was started.
    if (server.isEmpty())
        return nullptr;
    std::unique_ptr<ServerDatabase> db(new ServerDatabase);
    db->m_params = testAccount(server + QLatin1Char(':') + db->m_dir.path() + QStringLiteral("/shared.fdb"));
    schema::criarBanco(db->m_params);
    return db;
}

} // namespace vestra::fixtures
