#pragma once

// Thin access layer over the Firebird client library (libfbclient).
//
// We talk to fbclient directly rather than through a generic SQL layer because
// the program needs control that such layers do not give: read-committed
// transactions that wait on locks, creating database files, the number of rows
// an update matched, and the engine's error codes (to tell a duplicate key from
// other refusals).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <stdexcept>

namespace vestra::db {

// Everything needed to attach. A database string without a server part
// ("/path/file.fdb") opens the file with the embedded engine; "host:path" or
// "host/port:path" goes through a Firebird server.
struct ConnectionParams {
    QString database;
    QString user;
    QString password;
    // How long a write waits for a row another connection holds before it
    // gives up (seconds).
    int lockTimeoutSeconds = 10;
};

// A failure reported by the database or the client library. message() is the
// engine's own text; codes() are the engine's error codes in order.
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, QList<long> codes = {});
    QString message() const { return m_message; }
    const QList<long> &codes() const { return m_codes; }
    bool hasCode(long code) const { return m_codes.contains(code); }
    bool isUniqueViolation() const;
    bool isUpdateConflict() const;
    // The wait for a row held by another connection ran out.
    bool isLockTimeout() const;
    // The unique index or constraint a unique violation names; empty when none.
    QString violatedConstraint() const;

private:
    QString m_message;
    QList<long> m_codes;
};

// A TIMESTAMP as the engine keeps it, to 1/10000 s; QDateTime stops at the
// millisecond, and a value read and written back (or compared in a WHERE)
// must be the one stored. It converts to QDateTime and QString, so readers
// that want those need not know it.
struct Timestamp {
    QDate date;
    quint32 time = 0; // 1/10000 s since midnight
    QDateTime toDateTime() const;
    QString toString() const; // "dd/MM/yyyy HH:mm:ss"
    static Timestamp fromDateTime(const QDateTime &dateTime);
    friend bool operator==(const Timestamp &a, const Timestamp &b) { return a.date == b.date && a.time == b.time; }
    friend bool operator!=(const Timestamp &a, const Timestamp &b) { return !(a == b); }
};

class Connection;

class Transaction {
public:
    enum class Mode { ReadWrite, ReadOnly };
    Transaction(Connection &connection, Mode mode = Mode::ReadWrite);
    ~Transaction(); // rolls back when neither committed nor rolled back
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isActive() const { return m_handle != 0; }
    Connection &connection() const { return m_connection; }
    void *handlePtr() { return &m_handle; }

private:
    Connection &m_connection;
    unsigned int m_handle = 0;
};

struct ColumnInfo {
    QString name;     // alias as returned by the database
    QString relation; // table it comes from, when any
    int sqlType = 0;  // engine type without the nullable bit
    int subType = 0;
    int scale = 0;
    int length = 0;   // bytes
};

// A prepared statement with positional "?" parameters, bound to one transaction.
class Statement {
public:
    Statement(Transaction &transaction, const QString &sql);
    // A prepared statement may run in any later transaction of its connection.
    void setTransaction(Transaction &transaction);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    int parameterCount() const;
    // An invalid or null QVariant, and a null QDate, QTime or QDateTime, bind
    // SQL NULL. A text longer than a text parameter can carry is refused.
    void bind(int index, const QVariant &value);
    void bindAll(const QVariantList &values);

    // Runs the statement. For a select, rows are then read with fetch().
    void execute();
    bool fetch();
    int columnCount() const;
    const ColumnInfo &column(int index) const;
    // Null reads as an invalid QVariant; a TIMESTAMP as a db::Timestamp.
    QVariant value(int index) const;
    // Rows inserted, updated or deleted by the last execute().
    long long rowsAffected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void open(const ConnectionParams &params);
    void close();
    bool isOpen() const { return m_handle != 0; }
    const QString &databaseString() const { return m_database; }
    void *handlePtr() { return &m_handle; }

    // Creates a new database file (SQL dialect 3, UTF8) and leaves it closed.
    static void createDatabase(const ConnectionParams &params);

    // A read-only, read-committed transaction kept open for short reads (the
    // key rule): each statement in it sees what is committed at that moment.
    Transaction &readTransaction();

    // Statements prepared once and kept for the life of the connection, for
    // the statements the program runs again and again. The caller sets the
    // transaction before executing.
    Statement &cachedStatement(const QString &sql);

    // The primary key columns of a table, in key order (empty when it has
    // none); read from the catalogue once per connection.
    const QStringList &primaryKey(const QString &table);
    // The columns of a unique index or of the index behind a constraint.
    QStringList indexColumns(const QString &indexOrConstraint);

    // How many statements ran on this connection: lets a test tell how many
    // reads a window or a view made.
    quint64 executedStatements() const { return m_executed; }

    int lockTimeoutSeconds() const { return m_lockTimeout; }
    void setLockTimeoutSeconds(int seconds) { m_lockTimeout = seconds; }

    // Conveniences, each in a transaction of its own that is committed.
    void executeDirect(const QString &sql, const QVariantList &params = {});
    QVariant queryValue(const QString &sql, const QVariantList &params = {});

private:
    void dropCache();

    unsigned int m_handle = 0;
    QString m_database;
    std::unique_ptr<Transaction> m_readTransaction;
    std::map<QString, std::unique_ptr<Statement>> m_cache;
    std::map<QString, QStringList> m_primaryKeys;
    int m_lockTimeout = 10;
    quint64 m_executed = 0;
    friend class Statement;
};

} // namespace vestra::db

Q_DECLARE_METATYPE(vestra::db::Timestamp)
