/*
 * Wraps the engine's C client API from ibase.h in four types: Connection, Transaction, Statement
 * and DbError. Connection attaches to a database, turning forced writes on when they are off, and
 * keeps prepared statements and primary keys in caches tied to one shared read-only transaction.
 * Transaction starts read committed and waits a bounded time on locks. Statement is prepared
 * within a transaction and binds QVariant values into an input descriptor; it then executes and
 * fetches rows into fixed output buffers that value() turns back into QVariant. Every API status
 * vector goes through check(), which throws DbError with the engine's text and error codes, so a
 * Connection must be open before any Transaction or Statement is made on it.
 */
#include "platform/db/Database.h"

#include "platform/db/MotorEmbutido.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vestra::db {

namespace {

// The engine stores a DATE as a count of days from this day, and bind() and value() convert with
// daysTo() and addDays() from it: 17/11/1858 is day 0 and 18/11/1858 is day 1.
const QDate kBaseDate(1858, 11, 17);

// The longest text a VARCHAR parameter carries (its length is a 16-bit
// count and the engine keeps two bytes of it for itself).
constexpr qsizetype kMaxTextoParametro = 32765;

// Time-of-day units in one day. The engine counts time in tenths of a millisecond, so milliseconds
// are multiplied by 10 when bound and divided by 10 when read, and one day is 864,000,000 units.
constexpr quint32 kFracoesPorDia = 24u * 3600u * 10000u;

// Lets a QVariant holding a Timestamp convert to QDateTime and to QString, for example through
// toDateTime() or toString(). It runs once at static initialization through kTimestampRegistered.
bool registerTimestamp()
{
    QMetaType::registerConverter<Timestamp, QDateTime>(&Timestamp::toDateTime);
    QMetaType::registerConverter<Timestamp, QString>(&Timestamp::toString);
    return true;
}
[[maybe_unused]] const bool kTimestampRegistered = registerTimestamp();

// Collects the gds codes of a status vector into codes and returns the engine's messages, one per
// line. The first loop walks kind-and-value slots up to isc_arg_end; a cstring argument takes two
// slots after its kind (a length and a pointer), and any other kind takes one. fb_interpret() then
// moves its own pointer over the same vector, filling buffer with one message per call until it
// returns 0.
QString interpret(const ISC_STATUS *status, QList<long> *codes)
{
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS arg = *p++;
        if (arg == isc_arg_gds && codes)
            codes->append(long(*p));
        if (arg == isc_arg_cstring)
            p += 2;
        else
            ++p;
    }
    QStringList parts;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        parts << QString::fromUtf8(buffer);
    return parts.join(QStringLiteral("\n"));
}

// Throws DbError when the vector reports an error, that is when status[0] is 1 and status[1] holds
// a nonzero code. The text of what is used as the message only when the engine gives no text of
// its own.
void check(const ISC_STATUS *status, const char *what)
{
    if (status[0] == 1 && status[1] > 0) {
        QList<long> codes;
        QString text = interpret(status, &codes);
        if (text.isEmpty())
            text = QString::fromUtf8(what);
        throw DbError(text, codes);
    }
}

// Appends one parameter-block item: the tag, a single length byte, then the bytes themselves.
void appendDpbString(std::vector<char> &dpb, char tag, const QByteArray &value)
{
    dpb.push_back(tag);
    dpb.push_back(char(value.size()));
    dpb.insert(dpb.end(), value.begin(), value.end());
}

// Allocates a zeroed descriptor with room for n columns or parameters. sqln holds that room, and
// the engine reports the count it needs in sqld. DaDeleter frees it with std::free, matching
// calloc.
XSQLDA *allocDa(int n)
{
    auto *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    da->version = SQLDA_VERSION1;
    da->sqln = short(n);
    return da;
}

struct DaDeleter {
    void operator()(XSQLDA *da) const { std::free(da); }
};
using DaPtr = std::unique_ptr<XSQLDA, DaDeleter>;

} // namespace

// The time part counts tenths of a millisecond, so dividing by 10 gives milliseconds. An invalid
// date gives an invalid QDateTime, which is how a null timestamp reads.
QDateTime Timestamp::toDateTime() const
{
    if (!date.isValid())
        return {};
    return QDateTime(date, QTime(0, 0).addMSecs(int(time / 10)));
}

QString Timestamp::toString() const
{
    return toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The inverse of toDateTime(): milliseconds since midnight times 10, so 00:00:01.5 gives 15000. An
// invalid QDateTime gives a Timestamp with an invalid date, which bind() sends as NULL.
Timestamp Timestamp::fromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return {dateTime.date(), quint32(QTime(0, 0).msecsTo(dateTime.time())) * 10};
}

// The message is kept twice: as a QString, and converted, as the std::runtime_error text that
// what() returns.
DbError::DbError(const QString &message, QList<long> codes)
    : std::runtime_error(message.toStdString()), m_message(message), m_codes(std::move(codes))
{
}

// Tested against the gds codes that interpret() gathered from the status vector, not against the
// message text.
bool DbError::isUniqueViolation() const
{
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup);
}

bool DbError::isUpdateConflict() const
{
    return hasCode(isc_update_conflict) || hasCode(isc_deadlock) || hasCode(isc_lock_conflict);
}

bool DbError::isLockTimeout() const
{
    return hasCode(isc_lock_timeout);
}

// Takes the name in double quotes that follows the word constraint or index in the message, so a
// message ending in constraint "PK_X" gives PK_X. It returns empty when the error is not a unique
// violation or the message names nothing.
QString DbError::violatedConstraint() const
{
    if (!isUniqueViolation())
        return {};
    static const QRegularExpression re(QStringLiteral("(?:constraint|index) \"([^\"]+)\""));
    const QRegularExpressionMatch m = re.match(m_message);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Connection and Transaction keep their handles as unsigned int. Every API call copies the handle
// into a local of the API's own type, and this check keeps the two types the same size.
static_assert(sizeof(isc_db_handle) == sizeof(unsigned int), "handles are kept as unsigned int");

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;

Connection::~Connection()
{
    try {
        close();
    } catch (const DbError &) {
        // The handle is gone either way; nothing a destructor can do about it.
    }
}

// Builds the attach parameter block: user and password as UTF-8, UTF8 as the connection character
// set, and SQL dialect 3 as the item, a length of 1 and the value. A zero-length flag then says
// that the file name is passed in UTF-8.
static std::vector<char> buildDpb(const ConnectionParams &params)
{
    std::vector<char> dpb{char(isc_dpb_version1)};
    appendDpbString(dpb, isc_dpb_user_name, params.user.toUtf8());
    appendDpbString(dpb, isc_dpb_password, params.password.toUtf8());
    appendDpbString(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    dpb.push_back(char(isc_dpb_sql_dialect));
    dpb.push_back(char(1));
    dpb.push_back(char(SQL_DIALECT_V6));
    dpb.push_back(char(isc_dpb_utf8_filename));
    dpb.push_back(char(0));
    return dpb;
}

// Asks the attached database whether forced writes are on. The reply is the item code, a two-byte
// little-endian length, then a value of that length; a nonzero value means on.
static bool forcedWrites(isc_db_handle &handle)
{
    const char item = isc_info_forced_writes;
    char buffer[16] = {};
    ISC_STATUS_ARRAY status;
    isc_database_info(status, &handle, 1, &item, sizeof buffer, buffer);
    check(status, "database info");
    if (buffer[0] != isc_info_forced_writes)
        return true; // an engine that does not say: leave it as it is
    const short len = short(isc_vax_integer(buffer + 1, 2));
    return isc_vax_integer(buffer + 3, len) != 0;
}

// Attaches; a database found without forced writes (made elsewhere, or by an
// older program) is switched to them, so that a machine switched off
// mid-write leaves committed work on disk in the engine's order.
static isc_db_handle attach(const ConnectionParams &params)
{
    std::vector<char> dpb = buildDpb(params);
    const QByteArray name = params.database.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    isc_attach_database(status, short(name.size()), name.constData(), &handle, short(dpb.size()), dpb.data());
    check(status, "attach");
    // Forced writes are already on, so the first attachment is kept.
    if (forcedWrites(handle))
        return handle;
    // Forced writes are off: detach, then attach again with isc_dpb_force_write set to 1. That
    // item switches the setting for the database file, not just for this attachment.
    isc_detach_database(status, &handle);
    check(status, "detach");
    handle = 0;
    dpb.push_back(char(isc_dpb_force_write));
    dpb.push_back(char(1));
    dpb.push_back(char(1));
    isc_attach_database(status, short(name.size()), name.constData(), &handle, short(dpb.size()), dpb.data());
    check(status, "attach");
    return handle;
}

// Any current attachment is closed first. m_handle is set only after attach() succeeds, so a
// failed attach leaves the connection closed. The lock time-out is stored for transactions started
// later.
void Connection::open(const ConnectionParams &params)
{
    close();
    if (params.database.trimmed().isEmpty())
        throw DbError(QStringLiteral("Nenhum banco de dados foi informado."));
    prepararMotorEmbutido();
    m_handle = attach(params);
    m_database = params.database;
    m_lockTimeout = params.lockTimeoutSeconds;
}

// Frees the cached statements and primary keys, then ends the read-only transaction they were
// prepared in. The statements go first, so that none is left pointing at a transaction that no
// longer exists. A commit error is ignored.
void Connection::dropCache()
{
    m_cache.clear();
    m_primaryKeys.clear();
    if (m_readTransaction && m_readTransaction->isActive()) {
        try {
            m_readTransaction->commit();
        } catch (const DbError &) {
            // A read-only transaction has nothing to lose; the handle is gone.
        }
    }
    m_readTransaction.reset();
}

// Shared by cachedStatement(), primaryKey() and indexColumns(). A new one is started when none
// exists or the previous one is no longer active.
Transaction &Connection::readTransaction()
{
    if (!m_readTransaction || !m_readTransaction->isActive())
        m_readTransaction = std::make_unique<Transaction>(*this, Transaction::Mode::ReadOnly);
    return *m_readTransaction;
}

// Keeps prepared statements keyed by their exact SQL text, each prepared in the read transaction;
// a caller that runs one elsewhere sets its transaction with setTransaction(). At 256 entries the
// whole cache is emptied. A returned reference therefore holds only until the next call with new
// text, or until dropCache().
Statement &Connection::cachedStatement(const QString &sql)
{
    auto it = m_cache.find(sql);
    if (it != m_cache.end())
        return *it->second;
    if (m_cache.size() >= 256) // updates vary with the columns changed; keep the cache bounded
        m_cache.clear();
    auto st = std::make_unique<Statement>(readTransaction(), sql);
    return *m_cache.emplace(sql, std::move(st)).first->second;
}

// Returns a table's primary-key column names in key order, cached by the table name exactly as
// given. A table without a primary key gets an empty list, and that list is cached too.
const QStringList &Connection::primaryKey(const QString &table)
{
    auto it = m_primaryKeys.find(table);
    if (it != m_primaryKeys.end())
        return it->second;
    Statement &st = cachedStatement(QStringLiteral(
        "select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s "
        "on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$RELATION_NAME = ? "
        "and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' order by s.RDB$FIELD_POSITION"));
    st.setTransaction(readTransaction());
    st.bindAll({table});
    st.execute();
    QStringList columns;
    while (st.fetch())
        columns << st.value(0).toString().trimmed();
    return m_primaryKeys.emplace(table, columns).first->second;
}

// The coalesce treats the argument as a constraint name first. When no constraint has that name,
// it is taken as an index name, and an unknown name gives an empty list. Unlike primaryKey(), the
// result is not cached; only the statement is.
QStringList Connection::indexColumns(const QString &indexOrConstraint)
{
    Statement &st = cachedStatement(QStringLiteral(
        "select s.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS s where s.RDB$INDEX_NAME = coalesce("
        "(select c.RDB$INDEX_NAME from RDB$RELATION_CONSTRAINTS c where c.RDB$CONSTRAINT_NAME = ?), ?) "
        "order by s.RDB$FIELD_POSITION"));
    st.setTransaction(readTransaction());
    st.bindAll({indexOrConstraint, indexOrConstraint});
    st.execute();
    QStringList columns;
    while (st.fetch())
        columns << st.value(0).toString().trimmed();
    return columns;
}

// m_handle is cleared before the status is checked. A failed detach still throws, but the
// connection is left closed.
void Connection::close()
{
    if (!m_handle)
        return;
    dropCache();
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = m_handle;
    isc_detach_database(status, &handle);
    m_handle = 0;
    check(status, "detach");
}

void Connection::createDatabase(const ConnectionParams &params)
{
    // CREATE DATABASE takes the file name and account as literals; none of
    // them may carry a quote that would end the literal.
    auto literal = [](const QString &text) {
        QString escaped = text;
        escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + escaped + QLatin1Char('\'');
    };
    // Built as text because CREATE DATABASE takes no parameters. The page size and the UTF8
    // default character set are fixed here.
    const QByteArray sql = (QStringLiteral("CREATE DATABASE ") + literal(params.database)
                            + QStringLiteral(" USER ") + literal(params.user)
                            + QStringLiteral(" PASSWORD ") + literal(params.password)
                            + QStringLiteral(" PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8"))
                               .toUtf8();
    prepararMotorEmbutido();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // With a zero database handle, executing CREATE DATABASE immediately creates the file and
    // leaves db attached to it.
    isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr);
    check(status, "create database");
    const bool forced = forcedWrites(db);
    isc_detach_database(status, &db);
    check(status, "detach");
    // A new database without forced writes goes through attach(), which switches them on, and is
    // then detached.
    if (!forced) {
        db = attach(params);
        isc_detach_database(status, &db);
        check(status, "detach");
    }
}

// Runs one statement in its own transaction and commits it. When bind, execute or commit throws,
// the Transaction destructor rolls the work back.
void Connection::executeDirect(const QString &sql, const QVariantList &params)
{
    Transaction tx(*this);
    Statement st(tx, sql);
    st.bindAll(params);
    st.execute();
    tx.commit();
}

// Returns the first column of the first row, read in a read-only transaction. The result is a null
// QVariant when the statement returns no rows.
QVariant Connection::queryValue(const QString &sql, const QVariantList &params)
{
    Transaction tx(*this, Transaction::Mode::ReadOnly);
    Statement st(tx, sql);
    st.bindAll(params);
    st.execute();
    QVariant result;
    if (st.fetch())
        result = st.value(0);
    tx.commit();
    return result;
}

// --------------------------------------------------------------- Transaction

Transaction::Transaction(Connection &connection, Mode mode) : m_connection(connection)
{
    if (!connection.isOpen())
        throw DbError(QStringLiteral("A conexão com o banco de dados não está aberta."));
    // Read committed, seeing the latest committed version, waiting on locks
    // for a while: a row another workstation holds ends in a lock time-out
    // instead of a window that hangs.
    const quint32 timeout = quint32(std::max(1, connection.lockTimeoutSeconds()));
    // Parameter block: version, write or read access, read committed with rec_version, and wait on
    // locks. Then comes lock_timeout, a length of 4 and the seconds as four little-endian bytes,
    // so 30 gives the bytes 30, 0, 0, 0. A setting of 0 or less still waits one second.
    const char tpb[] = {isc_tpb_version3,
                        char(mode == Mode::ReadWrite ? isc_tpb_write : isc_tpb_read),
                        isc_tpb_read_committed,
                        isc_tpb_rec_version,
                        isc_tpb_wait,
                        isc_tpb_lock_timeout,
                        4,
                        char(timeout & 0xff),
                        char((timeout >> 8) & 0xff),
                        char((timeout >> 16) & 0xff),
                        char((timeout >> 24) & 0xff)};
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = 0;
    isc_start_transaction(status, &handle, 1, static_cast<isc_db_handle *>(connection.handlePtr()),
                          short(sizeof tpb), tpb);
    check(status, "start transaction");
    m_handle = handle;
}

// A transaction that was never committed or rolled back is rolled back here, and its status is not
// checked.
Transaction::~Transaction()
{
    if (m_handle) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle handle = m_handle;
        isc_rollback_transaction(status, &handle);
        m_handle = 0;
    }
}

// The handle is cleared only after a successful commit. A failed commit leaves the transaction
// active, and the destructor then rolls it back.
void Transaction::commit()
{
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = m_handle;
    isc_commit_transaction(status, &handle);
    check(status, "commit");
    m_handle = 0;
}

// Does nothing on a transaction that has already ended. The handle is cleared before the check, so
// a failed rollback still ends this object.
void Transaction::rollback()
{
    if (!m_handle)
        return;
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = m_handle;
    isc_rollback_transaction(status, &handle);
    m_handle = 0;
    check(status, "rollback");
}

// ----------------------------------------------------------------- Statement

struct Statement::Impl {
    Transaction *tx;
    isc_stmt_handle stmt = 0;
    // The output descriptor; its sqldata and sqlind point into outBuffers and outNulls.
    DaPtr out;
    DaPtr in;
    std::vector<std::vector<char>> outBuffers;
    std::vector<short> outNulls;
    // The input buffers. A parameter's sqldata stays nullptr until bind() or execute() gives it
    // one.
    std::vector<std::vector<char>> inBuffers;
    std::vector<short> inNulls;
    std::vector<ColumnInfo> columns;
    // The statement kind from isc_info_sql_stmt_type. It decides how execute() runs the statement
    // and whether a cursor opens.
    int statementType = 0;
    // True while a select's cursor is open. execute(), setTransaction() and the end of fetch()
    // close it.
    bool cursorOpen = false;

    // The last text read from each column. Text columns often repeat the
    // previous row's value (flags, codes, places): such a value shares the
    // string made for that row instead of allocating one of its own.
    struct RecentText {
        bool held = false;
        std::string bytes;
        QString text;
    };
    std::vector<RecentText> recent;

    explicit Impl(Transaction &t) : tx(&t) {}
    // Also when the constructor failed half way (a statement that does not
    // prepare): the handle is freed either way.
    ~Impl()
    {
        if (stmt) {
            ISC_STATUS_ARRAY status;
            isc_dsql_free_statement(status, &stmt, DSQL_drop);
        }
    }

    // Returns the stored QString when the bytes equal the last ones read from this column,
    // comparing the length first. Otherwise it stores the new bytes and converts them.
    QString text(int index, const char *data, int len)
    {
        RecentText &r = recent[size_t(index)];
        if (r.held && r.bytes.size() == size_t(len) && std::memcmp(r.bytes.data(), data, size_t(len)) == 0)
            return r.text;
        r.bytes.assign(data, size_t(len)); // keeps its capacity: no allocation once grown
        r.text = QString::fromUtf8(data, len);
        r.held = true;
        return r.text;
    }

    isc_db_handle *db() { return static_cast<isc_db_handle *>(tx->connection().handlePtr()); }
    isc_tr_handle *tr() { return static_cast<isc_tr_handle *>(tx->handlePtr()); }

    // Reads a blob in 16 KB segments within the statement's transaction. isc_segment means a
    // segment longer than the buffer was cut and the rest comes with the next call, so it appends
    // just as success does. isc_segstr_eof ends the loop, and any other error closes the blob and
    // throws.
    QByteArray readBlob(ISC_QUAD id)
    {
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        isc_open_blob2(status, db(), tr(), &blob, &id, 0, nullptr);
        check(status, "open blob");
        QByteArray data;
        char chunk[16384];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof chunk, chunk);
            if (rc == 0 || status[1] == isc_segment) {
                data.append(chunk, got);
                continue;
            }
            if (status[1] == isc_segstr_eof)
                break;
            ISC_STATUS_ARRAY ignored;
            isc_close_blob(ignored, &blob);
            check(status, "read blob");
        }
        isc_close_blob(status, &blob);
        check(status, "close blob");
        return data;
    }

    // Creates a blob in the statement's transaction and writes data in segments of at most 16384
    // bytes. A failed segment cancels the blob before throwing. The returned id is what a blob
    // parameter carries, and an empty array makes an empty blob.
    ISC_QUAD writeBlob(const QByteArray &data)
    {
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        ISC_QUAD id{};
        isc_create_blob2(status, db(), tr(), &blob, &id, 0, nullptr);
        check(status, "create blob");
        for (qsizetype at = 0; at < data.size();) {
            const unsigned short n = ushort(qMin<qsizetype>(16384, data.size() - at));
            isc_put_segment(status, &blob, n, data.constData() + at);
            if (status[0] == 1 && status[1]) {
                ISC_STATUS_ARRAY ignored;
                isc_cancel_blob(ignored, &blob);
                check(status, "write blob");
            }
            at += n;
        }
        isc_close_blob(status, &blob);
        check(status, "close blob");
        return id;
    }
};

// Prepares with room for 32 output columns and describes again with the exact count when the
// engine reports more.
Statement::Statement(Transaction &transaction, const QString &sql) : d(std::make_unique<Impl>(transaction))
{
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, d->db(), &d->stmt);
    check(status, "allocate statement");

    d->out.reset(allocDa(32));
    const QByteArray text = sql.toUtf8();
    isc_dsql_prepare(status, d->tr(), &d->stmt, 0, text.constData(), SQL_DIALECT_V6, d->out.get());
    check(status, "prepare");
    if (d->out->sqld > d->out->sqln) {
        const int n = d->out->sqld;
        d->out.reset(allocDa(n));
        isc_dsql_describe(status, &d->stmt, SQL_DIALECT_V6, d->out.get());
        check(status, "describe");
    }

    // The reply is the item, a two-byte length and the statement type. statementType stays 0 when
    // the item is missing.
    const char item[] = {isc_info_sql_stmt_type};
    char info[16];
    isc_dsql_sql_info(status, &d->stmt, sizeof item, item, sizeof info, info);
    check(status, "statement info");
    if (info[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(info + 1, 2));
        d->statementType = int(isc_vax_integer(info + 3, len));
    }

    const int n = d->out->sqld;
    d->outBuffers.resize(size_t(n));
    d->outNulls.assign(size_t(n), 0);
    d->columns.resize(size_t(n));
    d->recent.resize(size_t(n));
    // Each output column gets its own buffer of sqllen bytes, plus two for a VARCHAR's length
    // prefix, plus one. Setting the nullable bit on every column makes the engine always fill the
    // indicator, and value() reads that indicator to return null.
    for (int i = 0; i < n; ++i) {
        XSQLVAR &var = d->out->sqlvar[i];
        const int type = var.sqltype & ~1;
        size_t bytes = size_t(var.sqllen);
        if (type == SQL_VARYING)
            bytes += sizeof(short);
        d->outBuffers[size_t(i)].resize(bytes + 1);
        var.sqldata = d->outBuffers[size_t(i)].data();
        var.sqlind = &d->outNulls[size_t(i)];
        var.sqltype = short(type | 1);
        ColumnInfo &c = d->columns[size_t(i)];
        c.name = QString::fromUtf8(var.aliasname, var.aliasname_length);
        c.relation = QString::fromUtf8(var.relname, var.relname_length);
        c.sqlType = type;
        c.subType = var.sqlsubtype;
        c.scale = var.sqlscale;
        c.length = var.sqllen;
    }

    // Parameters are described the same way, starting with room for one.
    d->in.reset(allocDa(1));
    isc_dsql_describe_bind(status, &d->stmt, SQL_DIALECT_V6, d->in.get());
    check(status, "describe parameters");
    if (d->in->sqld > d->in->sqln) {
        const int m = d->in->sqld;
        d->in.reset(allocDa(m));
        isc_dsql_describe_bind(status, &d->stmt, SQL_DIALECT_V6, d->in.get());
        check(status, "describe parameters");
    }
    const int m = d->in->sqld;
    d->inBuffers.resize(size_t(m));
    d->inNulls.assign(size_t(m), -1);
    // Every parameter starts as NULL with no data, and execute() fills any that are still unbound.
    for (int i = 0; i < m; ++i) {
        XSQLVAR &var = d->in->sqlvar[i];
        var.sqltype = short((var.sqltype & ~1) | 1);
        var.sqlind = &d->inNulls[size_t(i)];
        var.sqldata = nullptr;
    }
}

// An open cursor belongs to the old transaction, so it is closed before the statement moves to
// another.
void Statement::setTransaction(Transaction &transaction)
{
    if (d->cursorOpen) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &d->stmt, DSQL_close);
        d->cursorOpen = false;
    }
    d->tx = &transaction;
}

Statement::~Statement() = default;

int Statement::parameterCount() const
{
    return d->in->sqld;
}

// The count must match exactly, and the values bind in order to the ? markers.
void Statement::bindAll(const QVariantList &values)
{
    if (values.size() != parameterCount())
        throw DbError(QStringLiteral("Número de parâmetros incorreto (%1 esperados, %2 informados).")
                          .arg(parameterCount())
                          .arg(values.size()));
    for (int i = 0; i < values.size(); ++i)
        bind(i, values[i]);
}

void Statement::bind(int index, const QVariant &value)
{
    if (index < 0 || index >= d->in->sqld)
        throw DbError(QStringLiteral("Parâmetro %1 inexistente.").arg(index));
    XSQLVAR &var = d->in->sqlvar[index];
    std::vector<char> &buf = d->inBuffers[size_t(index)];
    short &isNull = d->inNulls[size_t(index)];
    // described is the type the parameter holds now: either the one described at prepare, or the
    // one the last bind() set.
    const int described = var.sqltype & ~1;
    const int type = value.typeId();
    // An invalid or null QVariant counts as NULL, and so does an invalid date, time, date-time or
    // Timestamp.
    const bool nullValue = !value.isValid() || value.isNull()
                           || (type == QMetaType::QDate && !value.toDate().isValid())
                           || (type == QMetaType::QTime && !value.toTime().isValid())
                           || (type == QMetaType::QDateTime && !value.toDateTime().isValid())
                           || (type == qMetaTypeId<Timestamp>() && !value.value<Timestamp>().date.isValid());
    if (nullValue) {
        isNull = -1;
        // Keep the described type; the engine only looks at the indicator.
        buf.assign(size_t(qMax<int>(var.sqllen, 8)) + sizeof(short), 0);
        var.sqltype = short(described | 1);
        var.sqldata = buf.data();
        return;
    }
    isNull = 0;
    // Sends the value in the given type rather than the described one, and the engine converts it
    // to the column's type.
    auto setFixed = [&](int type, const void *data, size_t len, short scale = 0) {
        buf.assign(static_cast<const char *>(data), static_cast<const char *>(data) + len);
        var.sqltype = short(type | 1);
        var.sqllen = short(len);
        var.sqlscale = scale;
        var.sqldata = buf.data();
    };
    auto setText = [&](const QByteArray &bytes) {
        // Sent as VARCHAR in the connection character set; the engine converts
        // to the column's type and refuses what does not fit. A longer text
        // fits no VARCHAR column at all: only a blob takes it.
        if (bytes.size() > kMaxTextoParametro) {
            // The parameter is marked NULL before the throw.
            isNull = -1;
            throw DbError(QStringLiteral("Texto longo demais para o campo: %1 bytes, o máximo é %2.")
                              .arg(bytes.size())
                              .arg(kMaxTextoParametro));
        }
        buf.resize(sizeof(ISC_USHORT) + size_t(bytes.size()));
        const ISC_USHORT len = ISC_USHORT(bytes.size());
        std::memcpy(buf.data(), &len, sizeof len);
        std::memcpy(buf.data() + sizeof len, bytes.constData(), size_t(bytes.size()));
        var.sqltype = short(SQL_VARYING | 1);
        var.sqllen = ISC_SHORT(bytes.size());
        var.sqlscale = 0;
        var.sqlsubtype = 0;
        var.sqldata = buf.data();
    };

    // A blob parameter is first written as a blob in the statement's transaction, and only its id
    // is bound. A QByteArray is written as it is, and any other value as UTF-8 text.
    if (described == SQL_BLOB) {
        const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                          : value.toString().toUtf8();
        const ISC_QUAD id = d->writeBlob(bytes);
        setFixed(SQL_BLOB, &id, sizeof id);
        var.sqlsubtype = short(d->in->sqlvar[index].sqlsubtype);
        return;
    }

    if (type == qMetaTypeId<Timestamp>()) {
        const Timestamp t = value.value<Timestamp>();
        ISC_TIMESTAMP v;
        v.timestamp_date = ISC_DATE(kBaseDate.daysTo(t.date));
        // The time is taken modulo one day, so 864000005 gives 5.
        v.timestamp_time = ISC_TIME(t.time % kFracoesPorDia);
        setFixed(SQL_TIMESTAMP, &v, sizeof v);
        return;
    }

    switch (type) {
    case QMetaType::Bool:
        // A bool goes as a one-byte boolean only to a boolean parameter; otherwise it goes as the
        // integer 1 or 0.
        if (described == SQL_BOOLEAN) {
            const char b = value.toBool() ? 1 : 0;
            setFixed(SQL_BOOLEAN, &b, 1);
        } else {
            const ISC_INT64 v = value.toBool() ? 1 : 0;
            setFixed(SQL_INT64, &v, sizeof v);
        }
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    // Every integer kind goes as a 64-bit integer with scale 0.
    case QMetaType::UShort: {
        const ISC_INT64 v = value.toLongLong();
        setFixed(SQL_INT64, &v, sizeof v);
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        setFixed(SQL_DOUBLE, &v, sizeof v);
        return;
    }
    case QMetaType::QDate: {
        const ISC_DATE v = ISC_DATE(kBaseDate.daysTo(value.toDate()));
        setFixed(SQL_TYPE_DATE, &v, sizeof v);
        return;
    }
    case QMetaType::QTime: {
        // Milliseconds since midnight times 10, in the engine's tenths of a millisecond.
        const ISC_TIME v = ISC_TIME(QTime(0, 0).msecsTo(value.toTime()) * 10);
        setFixed(SQL_TYPE_TIME, &v, sizeof v);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        ISC_TIMESTAMP v;
        v.timestamp_date = ISC_DATE(kBaseDate.daysTo(dt.date()));
        v.timestamp_time = ISC_TIME(QTime(0, 0).msecsTo(dt.time()) * 10);
        setFixed(SQL_TIMESTAMP, &v, sizeof v);
        return;
    }
    case QMetaType::QByteArray:
        setText(value.toByteArray());
        return;
    // Any other type, QString included, goes as its text.
    default:
        setText(value.toString().toUtf8());
        return;
    }
}

void Statement::execute()
{
    ISC_STATUS_ARRAY status;
    if (d->cursorOpen) {
        isc_dsql_free_statement(status, &d->stmt, DSQL_close);
        d->cursorOpen = false;
    }
    for (int i = 0; i < d->in->sqld; ++i) {
        XSQLVAR &var = d->in->sqlvar[i];
        // A parameter never bound gets a zeroed buffer and the NULL indicator, so the engine reads
        // it as SQL NULL.
        if (!var.sqldata) { // never bound: SQL NULL
            d->inNulls[size_t(i)] = -1;
            d->inBuffers[size_t(i)].assign(size_t(qMax<int>(var.sqllen, 8)) + sizeof(short), 0);
            var.sqldata = d->inBuffers[size_t(i)].data();
        }
    }
    XSQLDA *in = d->in->sqld > 0 ? d->in.get() : nullptr;
    // An EXECUTE PROCEDURE returns at most one row, which execute2 writes straight into the output
    // buffers. It opens no cursor, so fetch() returns false for it.
    const bool singleton = d->statementType == isc_info_sql_stmt_exec_procedure;
    if (singleton)
        isc_dsql_execute2(status, d->tr(), &d->stmt, SQL_DIALECT_V6, in, d->out.get());
    else
        isc_dsql_execute(status, d->tr(), &d->stmt, SQL_DIALECT_V6, in);
    check(status, "execute");
    // Counts each successful execution on the connection.
    ++d->tx->connection().m_executed;
    d->cursorOpen = d->statementType == isc_info_sql_stmt_select
                    || d->statementType == isc_info_sql_stmt_select_for_upd;
}

// Fills the output buffers with the next row. A return of 100 marks the end of the rows; the
// cursor is then closed, so later calls keep returning false.
bool Statement::fetch()
{
    if (!d->cursorOpen)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &d->stmt, SQL_DIALECT_V6, d->out.get());
    if (rc == 100) {
        isc_dsql_free_statement(status, &d->stmt, DSQL_close);
        d->cursorOpen = false;
        return false;
    }
    check(status, "fetch");
    return true;
}

int Statement::columnCount() const
{
    return int(d->columns.size());
}

const ColumnInfo &Statement::column(int index) const
{
    return d->columns.at(size_t(index));
}

// A negative scale divides by 10 once per step and gives a double, so 12345 at scale -2 gives
// 123.45. A scale of 0 or more returns the integer unchanged.
static QVariant scaled(qint64 v, int scale)
{
    if (scale >= 0)
        return QVariant(v);
    double f = double(v);
    for (int s = scale; s < 0; ++s)
        f /= 10.0;
    return QVariant(f);
}

// Converts a column of the row last fetched, or returned by an EXECUTE PROCEDURE, into a QVariant
// by its type. A set null indicator gives a null QVariant.
QVariant Statement::value(int index) const
{
    const XSQLVAR &var = d->out->sqlvar[index];
    if (d->outNulls[size_t(index)] < 0)
        return {};
    const char *data = var.sqldata;
    switch (var.sqltype & ~1) {
    case SQL_VARYING: {
        short len;
        std::memcpy(&len, data, sizeof len);
        if (var.sqlsubtype == 1) // OCTETS
            return QByteArray(data + sizeof len, len);
        return d->text(index, data + sizeof len, len);
    }
    case SQL_TEXT: {
        if (var.sqlsubtype == 1)
            return QByteArray(data, var.sqllen);
        // Fixed text comes padded with blanks up to its size in bytes.
        int len = var.sqllen;
        while (len > 0 && data[len - 1] == ' ')
            --len;
        return d->text(index, data, len);
    }
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, data, sizeof v);
        return var.sqlscale < 0 ? scaled(v, var.sqlscale) : QVariant(int(v));
    }
    case SQL_LONG: {
        ISC_LONG v;
        std::memcpy(&v, data, sizeof v);
        return var.sqlscale < 0 ? scaled(v, var.sqlscale) : QVariant(int(v));
    }
    // INT64 always goes through scaled(), so at scale 0 it returns a 64-bit integer rather than an
    // int.
    case SQL_INT64: {
        ISC_INT64 v;
        std::memcpy(&v, data, sizeof v);
        return scaled(v, var.sqlscale);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, data, sizeof v);
        return double(v);
    }
    case SQL_DOUBLE: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, data, sizeof v);
        return kBaseDate.addDays(v);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME v;
        std::memcpy(&v, data, sizeof v);
        return QTime(0, 0).addMSecs(int(v / 10));
    }
    // Returned as a Timestamp, which keeps the engine's tenths of a millisecond that QDateTime
    // would lose.
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, data, sizeof v);
        return QVariant::fromValue(Timestamp{kBaseDate.addDays(v.timestamp_date), quint32(v.timestamp_time)});
    }
    case SQL_BOOLEAN:
        return bool(*data);
    // The blob is read from the database on every call. Subtype 1 (text) gives a QString, and any
    // other subtype gives the raw bytes.
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        const QByteArray bytes = d->readBlob(id);
        if (var.sqlsubtype == 1)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    default:
        throw DbError(QStringLiteral("Tipo de coluna não suportado: %1").arg(var.sqltype & ~1));
    }
}

// Sums the rows the last execution updated, deleted and inserted; selected rows are not counted.
// The reply holds the item and its two-byte length, then entries of kind, two-byte length and
// count up to isc_info_end.
long long Statement::rowsAffected() const
{
    ISC_STATUS_ARRAY status;
    const char item[] = {isc_info_sql_records};
    char info[64];
    isc_dsql_sql_info(status, &d->stmt, sizeof item, item, sizeof info, info);
    check(status, "statement info");
    if (info[0] != isc_info_sql_records)
        return 0;
    long long total = 0;
    const char *p = info + 3;
    while (*p != isc_info_end) {
        const char kind = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const long count = long(isc_vax_integer(p, len));
        p += len;
        if (kind == isc_info_req_update_count || kind == isc_info_req_delete_count
            || kind == isc_info_req_insert_count)
            total += count;
    }
    return total;
}

} // namespace vestra::db
