/*
 * Implements the program's Engine over a libpq connection to the server, opened by
 * openServerConnection. Each statement is rewritten by serverStatement, which uses a map from
 * lower-case names to names as the server stores them; that map is read once and read again after
 * schema changes. Cursors send a statement only when first asked for a column or a row. They keep
 * the result until reset and turn each text field into a QVariant by the column's type. exec
 * follows BEGIN and COMMIT so that a connection lost inside a transaction is reported, not quietly
 * reconnected, and server refusals become Arabic EngineErrors through serverResultError.
 */
#include "data/serverengine.h"
#include "data/serverconnection.h"
#include "data/serverrecords.h"
#include "data/serversql.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The types a result's column may have, by their fixed numbers in the
// server's catalogue.
enum : Oid { kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26,
             kFloat4 = 700, kFloat8 = 701, kNumeric = 1700 };

const auto kState = EngineError::Kind::FileState;

class ServerEngine;

// Lazy: columnCount, columnName and step all call run, which sends the statement once and keeps
// m_result until reset or destruction.
class ServerCursor final : public Cursor
{
public:
    ServerCursor(ServerEngine &engine, const QString &sql);
    ~ServerCursor() override { clear(); }
    void bind(int index, const QVariant &value) override;
    bool step() override;
    // Dropping the bound values as well means the next run re-sends the statement with every
    // parameter NULL unless bind is called again.
    void reset() override
    {
        clear();
        m_values.clear();
    }
    int columnCount() const override
    {
        run();
        return PQnfields(m_result);
    }
    QString columnName(int i) const override
    {
        run();
        return QString::fromUtf8(PQfname(m_result, i));
    }
    QVariant value(int i) const override;
    // PQcmdTuples gives an empty string for commands without a row count, which toLongLong turns
    // into 0.
    qint64 changes() const override
    {
        return m_result ? QByteArray(PQcmdTuples(m_result)).toLongLong() : 0;
    }

private:
    void clear()
    {
        if (m_result)
            PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
    }
    void run() const;

    // A reference, so the cursor must not outlive the engine that prepared it.
    ServerEngine &m_engine;
    // Holds the rewritten SQL and the parameter names that set how many values run sends.
    ServerStatement m_statement;
    QByteArray m_text;
    std::vector<QVariant> m_values;
    // Mutable because the const accessors trigger run, which fills this in.
    mutable PGresult *m_result = nullptr;
    // Stays -1 before the first step, so value returns null until step succeeds; after the last
    // row it equals the row count.
    mutable int m_row = -1;
};

class ServerEngine final : public Engine
{
public:
    ~ServerEngine() override
    {
        if (m_conn)
            PQfinish(m_conn);
    }

    // Owned by the engine and finished in its destructor; PQreset reuses the same handle.
    PGconn *m_conn = nullptr;
    ServerAddress m_address;
    bool m_inTransaction = false;
    // Set when the connection dropped inside a transaction; only a later ROLLBACK, COMMIT or END
    // in exec clears it.
    bool m_transactionLost = false;
    // Keys are lower-case, values are the names as stored, for relations and columns of the
    // current schema. Two names that differ only in case share one key, and the later row wins.
    QHash<QString, QString> m_names;
    bool m_namesRead = false;

    const QHash<QString, QString> &names()
    {
        if (!m_namesRead) {
            m_namesRead = true; // the read below goes through a cursor too
            PGresult *r = PQexec(m_conn,
                                 "SELECT c.relname, a.attname FROM pg_class c"
                                 " JOIN pg_namespace n ON n.oid = c.relnamespace"
                                 " LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
                                 " WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'p')");
            // With the LEFT JOIN, a relation without columns gives a row whose attname is null,
            // which is skipped. A relation's name repeats on every column row, and inserting it
            // again is harmless. On failure m_namesRead is reset, so a later call tries again and
            // this one returns what the map already holds.
            if (PQresultStatus(r) == PGRES_TUPLES_OK) {
                for (int i = 0; i < PQntuples(r); ++i)
                    for (int c = 0; c < 2; ++c)
                        if (!PQgetisnull(r, i, c)) {
                            const QString name = QString::fromUtf8(PQgetvalue(r, i, c));
                            m_names.insert(name.toLower(), name);
                        }
            } else {
                m_namesRead = false;
            }
            PQclear(r);
        }
        return m_names;
    }

    // Before each statement: a connection lost since the last one is made
    // again, unless a transaction was open on it (its work is gone, and the
    // caller must learn so instead of going on outside it).
    void ensureConnected()
    {
        if (PQstatus(m_conn) == CONNECTION_OK)
            return;
        if (m_inTransaction) {
            m_transactionLost = true;
            throw EngineError(lostConnection(m_address.shown()), kState).markAnswerLost();
        }
        // PQreset reconnects with the same parameters. A failure here is not marked answer-lost
        // because the statement was never sent.
        PQreset(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw EngineError(lostConnection(m_address.shown()), kState);
    }

    // The caller owns the returned result and must PQclear it. The result format is text (the last
    // 0), so ServerCursor::value parses strings. Parameters with type 0 let the server infer their
    // type.
    PGresult *execute(const QByteArray &text, int count, const char *const *values, const int *lengths,
                      const int *formats, const Oid *types, const QString &what)
    {
        ensureConnected();
        PGresult *r = PQexecParams(m_conn, text.constData(), count, types, values, lengths, formats, 0);
        const auto status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            return r;
        const EngineError error = serverResultError(m_conn, m_address, r, what, text);
        PQclear(r);
        if (m_inTransaction && PQstatus(m_conn) != CONNECTION_OK)
            m_transactionLost = true;
        throw error;
    }

    std::unique_ptr<Cursor> prepare(const QString &sql) override
    {
        return std::make_unique<ServerCursor>(*this, sql);
    }

    // Only the first word decides transaction state. For example, "BEGIN ISOLATION LEVEL …" gives
    // the head "BEGIN" and sets m_inTransaction.
    void exec(const QString &sql) override
    {
        const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
        const bool ends = head == u"COMMIT"_s || head == u"ROLLBACK"_s || head == u"END"_s;
        // Nothing is sent: the transaction died with the old connection, so the ROLLBACK has
        // already happened on the server.
        if (head == u"ROLLBACK"_s && m_transactionLost) {
            // The server undid the work when the connection went; a new one
            // starts clean.
            m_inTransaction = m_transactionLost = false;
            PQreset(m_conn);
            return;
        }
        // A COMMIT after the loss must fail so the caller knows the work was not saved; the state
        // is cleared so the next statement can reconnect.
        if (ends && m_transactionLost) {
            m_inTransaction = m_transactionLost = false;
            throw EngineError(lostConnection(m_address.shown()), kState).markAnswerLost();
        }
        const QByteArray text = serverStatement(sql, names()).sql.toUtf8();
        ensureConnected();
        // Several statements at once, no values: the simple protocol.
        PGresult *r = PQexec(m_conn, text.constData());
        const auto status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const EngineError error = serverResultError(m_conn, m_address, r, u"تعذر تنفيذ الأمر على قاعدة البيانات"_s, text);
            PQclear(r);
            // A failed COMMIT or ROLLBACK still leaves no transaction open on this side.
            if (ends)
                m_inTransaction = false;
            throw error;
        }
        PQclear(r);
        if (head == u"BEGIN"_s || head == u"START"_s)
            m_inTransaction = true;
        else if (ends)
            m_inTransaction = false;
        // A plain substring test, so the word anywhere in the text empties the name map; a match
        // inside another word only costs a reread on the next names call.
        if (sql.contains(u"CREATE"_s, Qt::CaseInsensitive) || sql.contains(u"ALTER"_s, Qt::CaseInsensitive)
            || sql.contains(u"DROP"_s, Qt::CaseInsensitive)) {
            m_names.clear();
            m_namesRead = false;
        }
    }

    qint64 lastInsertId() override
    {
        // Uses the session's last sequence value; if no sequence was used yet, the server refuses
        // and execute throws.
        PGresult *r = execute("SELECT lastval()", 0, nullptr, nullptr, nullptr, nullptr, u"تعذر تنفيذ الاستعلام"_s);
        const qint64 id = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        PQclear(r);
        return id;
    }

    // COLLATE "C" sorts byte by byte, so the order does not depend on the server's locale.
    QStringList tables() override
    {
        // The server's own bookkeeping (the generation of the records, the
        // log of deletions) is no table of the directorate's: never copied,
        // never compared.
        PGresult *r = execute("SELECT table_name FROM information_schema.tables"
                              " WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"
                              " AND table_name NOT IN ('RecordsGeneration', 'DeletedRecords')"
                              " ORDER BY table_name COLLATE \"C\"",
                              0, nullptr, nullptr, nullptr, nullptr, u"تعذر قراءة الجداول"_s);
        QStringList out;
        for (int i = 0; i < PQntuples(r); ++i)
            out << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }

    QList<ColumnInfo> columnInfo(const QString &table) override
    {
        const QByteArray name = table.toUtf8();
        const char *values[] = {name.constData()};
        // Comparing lower(table_name) finds the table whatever case the caller wrote.
        PGresult *r = execute("SELECT column_name, data_type, column_default, is_generated"
                              " FROM information_schema.columns"
                              " WHERE table_schema = current_schema() AND lower(table_name) = lower($1)"
                              " ORDER BY ordinal_position",
                              1, values, nullptr, nullptr, nullptr, u"تعذر قراءة حقول الجدول"_s);
        static const QStringList numbers{u"smallint"_s, u"integer"_s, u"bigint"_s, u"numeric"_s, u"real"_s,
                                         u"double precision"_s};
        static const QRegularExpression textDefault(u"^'((?:[^']|'')*)'(?:::[\\w ]+)?$"_s);
        QList<ColumnInfo> out;
        for (int i = 0; i < PQntuples(r); ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(PQgetvalue(r, i, 0));
            c.number = numbers.contains(QString::fromUtf8(PQgetvalue(r, i, 1)));
            c.derived = QByteArray(PQgetvalue(r, i, 3)) == "ALWAYS";
            // Only two kinds of default are kept. A plain integer such as 0 becomes a qint64. A
            // quoted literal such as 'a''b'::character varying becomes the text a'b. Anything
            // else, such as nextval(...) or a function call, leaves defaultValue unset.
            if (!PQgetisnull(r, i, 2)) {
                const QString literal = QString::fromUtf8(PQgetvalue(r, i, 2));
                bool isNumber = false;
                const qint64 number = literal.toLongLong(&isNumber);
                if (isNumber)
                    c.defaultValue = number;
                else if (const auto m = textDefault.match(literal); m.hasMatch())
                    c.defaultValue = m.captured(1).replace(u"''"_s, u"'"_s);
            }
            out << c;
        }
        PQclear(r);
        return out;
    }

    void beginSnapshot() override
    {
        // The limits are raised after BEGIN because SET LOCAL only lasts inside a transaction; the
        // snapshot then sees one consistent state for its whole read.
        exec(u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s);
        allowLongWork();
    }

    void allowLongWork() override
    {
        // Only for the transaction under way: the session's own limits
        // come back with its end.
        exec(u"SET LOCAL lock_timeout = %1; SET LOCAL statement_timeout = %2"_s.arg(serverTimeouts().longLockMs).arg(serverTimeouts().longStatementMs));
    }

    // Asks the server rather than trusting local state, so a standby or a read-only transaction is
    // refused before any write is tried.
    void requireWritable() override
    {
        PGresult *r = execute("SHOW transaction_read_only", 0, nullptr, nullptr, nullptr, nullptr, u"تعذر تنفيذ الاستعلام"_s);
        const bool readOnly = QByteArray(PQgetvalue(r, 0, 0)) == "on";
        PQclear(r);
        if (readOnly)
            throw EngineError(u"لا يمكن الكتابة في %1: القاعدة للقراءة فقط الآن."_s.arg(m_address.shown()), kState);
    }

    QString shown() const override { return m_address.shown(); }
    bool isServer() const override { return true; }

    qint64 insert(const QString &sql, const QVariantList &values) override { return serverrecords::insert(*this, sql, values); }
    bool keepsGenerations() override { return serverrecords::keepsGenerations(*this); }
    QString generationNow() const override { return serverrecords::generationNow(); }
    QString generationIs() const override { return serverrecords::generationIs(); }
    QString tokenInGeneration() const override { return serverrecords::tokenInGeneration(); }
    std::optional<RecordsGeneration> recordsGeneration() override { return serverrecords::recordsGeneration(*this); }
    std::pair<QString, QVariant> deletedBy(const QString &table, qint64 key) override
    {
        return serverrecords::deletedBy(*this, table, key);
    }
    void lockValue(const QString &name) override { serverrecords::lockValue(*this, name); }

    // With a null result, serverResultError words the error from the connection's last message and
    // state.
    [[noreturn]] void fail(const QString &what) const override { throw serverResultError(m_conn, m_address, nullptr, what); }
    [[noreturn]] void fail(const QString &what, int) const override { throw serverResultError(m_conn, m_address, nullptr, what); }
};

// Rewriting here may trigger the first names() read on the engine's connection.
ServerCursor::ServerCursor(ServerEngine &engine, const QString &sql)
    : m_engine(engine), m_statement(serverStatement(sql, engine.names())), m_text(m_statement.sql.toUtf8())
{
}

// Indexes start at 1; an index below 1 is ignored. Gaps stay invalid and are sent as NULL: bind(3,
// x) on a fresh cursor gives three slots, the first two NULL.
void ServerCursor::bind(int index, const QVariant &value)
{
    if (index < 1)
        return;
    if (m_values.size() < size_t(index))
        m_values.resize(size_t(index));
    m_values[size_t(index - 1)] = value;
}

void ServerCursor::run() const
{
    if (m_result)
        return;
    // Parameters the statement names but nobody bound are padded up to this count and sent as
    // NULL.
    const int count = int(qMax(m_values.size(), size_t(m_statement.parameterNames.size())));
    std::vector<QByteArray> texts; texts.resize(size_t(count));
    std::vector<const char *> values(size_t(count), nullptr);
    std::vector<int> lengths(size_t(count), 0), formats(size_t(count), 0);
    std::vector<Oid> types(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const QVariant v = size_t(i) < m_values.size() ? m_values[size_t(i)] : QVariant();
        if (!v.isValid() || v.isNull())
            continue;
        switch (v.typeId()) {
        // Byte arrays go in binary format as bytea, so no escaping is needed and their length is
        // taken from lengths.
        case QMetaType::QByteArray:
            texts[size_t(i)] = v.toByteArray();
            formats[size_t(i)] = 1;
            types[size_t(i)] = kBytea;
            break;
        case QMetaType::Bool:
            // Sent as "1" or "0", text the server accepts for a boolean parameter.
            texts[size_t(i)] = v.toBool() ? "1" : "0";
            break;
        default:
            texts[size_t(i)] = v.toString().toUtf8();
        }
        values[size_t(i)] = texts[size_t(i)].constData();
        lengths[size_t(i)] = int(texts[size_t(i)].size());
    }
    // run is const, but sending the statement changes the engine's connection state, hence the
    // cast.
    m_result = const_cast<ServerEngine &>(m_engine).execute(m_text, count, values.data(), lengths.data(),
                                                            formats.data(), types.data(),
                                                            u"تعذر تنفيذ الاستعلام"_s);
    m_row = -1;
}

bool ServerCursor::step()
{
    run();
    // Once past the end, m_row is pinned to the row count, so value keeps returning null and
    // repeated steps stay false.
    if (m_row + 1 >= PQntuples(m_result)) {
        m_row = PQntuples(m_result);
        return false;
    }
    ++m_row;
    return true;
}

QVariant ServerCursor::value(int i) const
{
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || PQgetisnull(m_result, m_row, i))
        return QVariant();
    const char *text = PQgetvalue(m_result, m_row, i);
    const int length = PQgetlength(m_result, m_row, i);
    // All integer types come back as qint64 and all floating or numeric types as double; a numeric
    // beyond double's precision loses digits.
    switch (PQftype(m_result, i)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    case kBool:
        return QVariant(qint64(text[0] == 't' ? 1 : 0));
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case kBytea: {
        size_t size = 0;
        // A bytea field arrives in the server's escaped text form; PQunescapeBytea allocates the
        // decoded copy, which is copied into the QByteArray and then freed.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    default:
        // Every other type, dates included, is returned as text; dates come in ISO form because
        // the connection sets DateStyle=ISO.
        return QVariant(QString::fromUtf8(text, length));
    }
}

} // namespace

// An address that failed to parse throws before any connection is tried. If openServerConnection
// throws, the unique_ptr destroys the engine with m_conn still null.
std::unique_ptr<Engine> openServerEngine(const QString &uri)
{
    auto engine = std::make_unique<ServerEngine>();
    engine->m_address = serverAddress(uri);
    if (!engine->m_address.error.isEmpty())
        throw EngineError(engine->m_address.error);
    engine->m_conn = openServerConnection(uri, engine->m_address);
    return engine;
}
