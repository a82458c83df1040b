#pragma once

// Databases for tests: embedded files in a temporary folder, created with the
// program's own schema, and databases on the Firebird server that the test
// script starts on 127.0.0.1 (VESTRA_TEST_FB_SERVER="127.0.0.1/port").

#include "platform/db/Database.h"

#include <QTemporaryDir>

#include <memory>

namespace vestra::fixtures {

class TempDatabase {
public:
    enum class Schema { Full, Empty };
    explicit TempDatabase(Schema schema = Schema::Full);
    const db::ConnectionParams &params() const { return m_params; }
    QString path() const { return m_params.database; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    db::ConnectionParams m_params;
};

// A database on the test server, or nothing when no server was started.
class ServerDatabase {
public:
    static std::unique_ptr<ServerDatabase> create(); // null without a server
    const db::ConnectionParams &params() const { return m_params; }

private:
    ServerDatabase() = default;
    QTemporaryDir m_dir;
    db::ConnectionParams m_params;
};

db::ConnectionParams testAccount(const QString &database);

} // namespace vestra::fixtures
