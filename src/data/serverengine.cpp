#include "data/engine.h"
#include "data/serverlocation.h"
#include "data/serversql.h"

#include <QHash>
#include <QRegularExpression>
#include <libpq-fe.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The types a result's column may have, by their fixed numbers in the
// server's catalogue.
enum : Oid { kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26,
             kFloat4 = 700, kFloat8 = 701, kNumeric = 1700 };

const auto kState = EngineError::Kind::FileState;

QString serverText(const char *text)
{
    return QString::fromUtf8(text ? text : "").trimmed();
}

QString lostConnection(const QString &place)
{
    return u"انقطع الاتصال ب%1 قبل أن يتم الأمر؛ أعد المحاولة بعد عودة الخادم."_s.arg(place);
}

// How long a session's statements may wait: a lock held by another session,
// and a statement as a whole. A clerk's store is told within seconds; a
// report, a copy or a backup reads and writes for longer.
int g_storeLockMs = 5000, g_storeStatementMs = 10000;
int g_longLockMs = 30000, g_longStatementMs = 300000;

// libpq prints the server's notices and warnings (English) on standard
// error; the program says what matters itself, in Arabic.
void dropNotice(void *, const char *) {}

// A failed connection said in Arabic, naming the database and its host.
EngineError connectionError(PGconn *conn, const ServerAddress &address, bool askedPassword)
{
    const QString place = address.shown();
    const QString text = serverText(PQerrorMessage(conn));
    if (PQconnectionNeedsPassword(conn) && !askedPassword)
        return EngineError(u"يلزم كلمة مرور للاتصال ب%1: ضعها في الملف %2 أو في المتغير %3."_s
                               .arg(place, leftToRight(u"~/.pgpass"_s), leftToRight(u"PGPASSWORD"_s)));
    if (PQconnectionUsedPassword(conn) && text.contains(u"password"_s, Qt::CaseInsensitive))
        return EngineError(u"كلمة المرور غير صحيحة للاتصال ب%1."_s.arg(place));
    // Checking the server's certificate: each cause said as it is, not as
    // a missing database or a silent server.
    if (text.contains(u"root certificate file"_s))
        return EngineError(u"لا توجد على هذا الجهاز شهادة الجذر التي يتحقق بها البرنامج من هوية الخادم للاتصال ب%1"
                           u" (sslmode=verify-full): انسخ شهادة الجذر من مسؤول الخادم إلى الملف %2 ثم أعد المحاولة."_s
                               .arg(place, leftToRight(u"~/.postgresql/root.crt"_s)));
    if (text.contains(u"does not match host name"_s))
        return EngineError(u"رُفض الاتصال ب%1: شهادة الخادم صادرة لاسم آخر غير الاسم المكتوب في العنوان. اكتب اسم الخادم"
                           u" كما في شهادته، أو اطلب من مسؤول الخادم شهادة لهذا الاسم."_s.arg(place));
    if (text.contains(u"certificate verify failed"_s))
        return EngineError(u"رُفض الاتصال ب%1: شهادة الخادم غير موقعة من شهادة الجذر الموجودة على هذا الجهاز"
                           u" (%2)، فلم تثبت هويته."_s.arg(place, leftToRight(u"~/.postgresql/root.crt"_s)));
    if (text.contains(u"SSL"_s))
        return EngineError(u"رُفض الاتصال ب%1: لا يقبل الخادم اتصالاً مشفراً (TLS)، والبرنامج لا يرسل سجلات المكتب إلى جهاز آخر دون تشفير."_s
                               .arg(place));
    if (text.contains(u"does not exist"_s))
        return EngineError(u"%1 غير موجودة، أو لا يعرف الخادم اسم المستخدم %2."_s.arg(place, leftToRight(address.user)));
    return EngineError(u"تعذر الاتصال ب%1: الخادم لا يرد. تأكد من تشغيله ومن الشبكة ثم أعد المحاولة."_s.arg(place), kState);
}

// Where a connection went, as libpq reached it.
struct Reached
{
    bool loopback = false; // this machine's loopback, or a Unix socket
    QString shown;         // the address (or socket folder) reached
};

Reached reachedBy(PGconn *conn)
{
    const QString host = QString::fromUtf8(PQhost(conn) ? PQhost(conn) : "");
    const QString address = QString::fromUtf8(PQhostaddr(conn) ? PQhostaddr(conn) : "");
    Reached r;
    r.shown = address.isEmpty() ? host : address;
    // A socket has no address; its host is the socket's folder.
    if (address.isEmpty())
        r.loopback = host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@');
    else
        r.loopback = isLoopbackAddress(address);
    return r;
}

PGconn *connectWith(const ServerAddress &address, const std::optional<QByteArray> &password)
{
    std::vector<QByteArray> keys, values;
    auto has = [&](const QByteArray &key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    // The program's statements are short; compiling them (JIT) costs more
    // than it saves, ten times over for a report's totals.
    QByteArray options = "-c jit=off";
    // No window waits for ever behind another session's lock or a stuck
    // statement; dates come back in the one form the program reads.
    options += " -c lock_timeout=" + QByteArray::number(g_storeLockMs) + " -c statement_timeout="
               + QByteArray::number(g_storeStatementMs) + " -c DateStyle=ISO";
    // Given here, the keyword hides libpq's own PGOPTIONS: it is kept too.
    if (const QByteArray fromEnvironment = qgetenv("PGOPTIONS"); !fromEnvironment.isEmpty())
        options = fromEnvironment + ' ' + options;
    for (const auto &[key, value] : address.options) {
        if (key == "options") {
            options = value + ' ' + options;
            continue;
        }
        keys.push_back(key);
        values.push_back(value);
    }
    keys.push_back("options");
    values.push_back(options);
    if (!has("application_name")) { keys.push_back("application_name"); values.push_back("Velmora"); }
    if (!has("connect_timeout")) { keys.push_back("connect_timeout"); values.push_back("10"); }
    // A line cut without a word (a cable, a sleeping router) is noticed
    // within half a minute instead of leaving a store waiting for an answer.
    for (const auto &[key, value] : {std::pair<QByteArray, QByteArray>{"keepalives_idle", "10"},
                                     {"keepalives_interval", "5"}, {"keepalives_count", "3"},
                                     {"tcp_user_timeout", "30000"}})
        if (!has(key)) { keys.push_back(key); values.push_back(value); }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    if (password) {
        keys.push_back("password");
        values.push_back(*password);
    }
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    return PQconnectdbParams(k.data(), v.data(), 0);
}

class ServerEngine;

class ServerCursor final : public Cursor
{
public:
    ServerCursor(ServerEngine &engine, const QString &sql);
    ~ServerCursor() override { clear(); }
    void bind(int index, const QVariant &value) override;
    bool step() override;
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

    ServerEngine &m_engine;
    ServerStatement m_statement;
    QByteArray m_text;
    std::vector<QVariant> m_values;
    mutable PGresult *m_result = nullptr;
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

    PGconn *m_conn = nullptr;
    ServerAddress m_address;
    bool m_inTransaction = false;
    bool m_transactionLost = false;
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
        PQreset(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw EngineError(lostConnection(m_address.shown()), kState);
    }

    // A name the server folded to lower case, as the statement wrote it.
    static QString asWritten(const QString &name, const QByteArray &statement)
    {
        const QString text = QString::fromUtf8(statement);
        const QRegularExpression word(u"\\b"_s + QRegularExpression::escape(name) + u"\\b"_s,
                                      QRegularExpression::CaseInsensitiveOption);
        const auto m = word.match(text);
        return m.hasMatch() ? m.captured(0) : name;
    }

    EngineError resultError(PGresult *result, const QString &what, const QByteArray &statement = {}) const
    {
        const QString place = m_address.shown();
        if (PQstatus(m_conn) != CONNECTION_OK)
            return EngineError(lostConnection(place), kState).markAnswerLost();
        const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        const QString text = serverText(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)
                                               : PQerrorMessage(m_conn));
        static const QRegularExpression quotedName(u"\"([^\"]+)\""_s);
        static const QRegularExpression function(u"function ([\\w.]+)\\("_s);
        static const QRegularExpression column(u"column ([\\w.\"]+) does not exist"_s);
        if (state.startsWith(u"08"_s) || state == u"57P01"_s || state == u"57P02"_s || state == u"57P03"_s)
            return EngineError(lostConnection(place), kState).markAnswerLost();
        if (state == u"57014"_s)
            return EngineError(u"%1: استغرق العمل في %2 وقتاً أطول من المسموح فأوقفه البرنامج، ولم يتم منه شيء. أعد المحاولة بعد قليل."_s
                                   .arg(what, place), kState);
        if (state == u"55P03"_s)
            return EngineError(u"%1: السجل في %2 محجوز لعمل آخر (موظف يحفظ، أو المالك يستبدل سجلات المديرية) منذ ثوانٍ، فلم يتم شيء. أعد المحاولة بعد قليل."_s
                                   .arg(what, place), kState);
        if (state == u"42P01"_s)
            return EngineError(u"الجدول %1 غير موجود في %2."_s.arg(asWritten(quotedName.match(text).captured(1), statement), place));
        if (state == u"42703"_s) {
            QString name = column.match(text).captured(1);
            name.remove(u'"');
            name = asWritten(name.section(u'.', -1), statement);
            return EngineError(u"الحقل %1 غير موجود في %2."_s.arg(name, place));
        }
        if (state == u"42883"_s)
            return EngineError(u"الدالة %1 لا يعرفها خادم %2."_s.arg(function.match(text).captured(1), place));
        if (state == u"42501"_s)
            return EngineError(u"لا يملك المستخدم %1 صلاحية هذا العمل في %2."_s.arg(leftToRight(m_address.user), place), kState);
        if (state == u"40001"_s || state == u"40P01"_s)
            return EngineError(u"%1 مشغولة بعمل مستخدم آخر الآن؛ لم يحفظ شيء. أعد المحاولة."_s.arg(place), kState);
        if (state == u"25006"_s)
            return EngineError(u"لا يمكن الكتابة في %1: القاعدة للقراءة فقط الآن."_s.arg(place), kState);
        if (state.startsWith(u"54"_s))
            return EngineError(u"%1: قيمة أطول مما يقبله الخادم في %2 (في حقلها أو في فهرسه)، فلم يتم شيء. اختصرها ثم أعد المحاولة."_s
                                   .arg(what, place), kState);
        if (state.startsWith(u"22"_s) || state.startsWith(u"23"_s))
            return EngineError(u"%1: رفض الخادم قيمة لا تناسب حقلها في %2، ولم يحفظ شيء."_s.arg(what, place), kState);
        if (state.startsWith(u"53"_s))
            return EngineError(u"%1: لا يملك الخادم الآن ما يلزم لهذا العمل في %2 (مساحة القرص أو الذاكرة أو عدد الاتصالات)، فلم يتم شيء. أخبر مسؤول الخادم."_s
                                   .arg(what, place), kState);
        if (state.startsWith(u"XX"_s) || state.startsWith(u"58"_s))
            return EngineError(u"%1: أصاب الخادم عطل داخلي في %2، فلم يتم شيء. أخبر مسؤول الخادم."_s.arg(what, place), kState);
        // Anything else the server refuses is still said as a sentence, its
        // code kept for the server's administrator.
        return EngineError(u"%1: رفض الخادم هذا العمل في %2، فلم يتم منه شيء (رمز الخطأ عند الخادم %3)."_s
                               .arg(what, place, state.isEmpty() ? u"?"_s : state), kState);
    }

    PGresult *execute(const QByteArray &text, int count, const char *const *values, const int *lengths,
                      const int *formats, const Oid *types, const QString &what)
    {
        ensureConnected();
        PGresult *r = PQexecParams(m_conn, text.constData(), count, types, values, lengths, formats, 0);
        const auto status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            return r;
        const EngineError error = resultError(r, what, text);
        PQclear(r);
        if (m_inTransaction && PQstatus(m_conn) != CONNECTION_OK)
            m_transactionLost = true;
        throw error;
    }

    std::unique_ptr<Cursor> prepare(const QString &sql) override
    {
        return std::make_unique<ServerCursor>(*this, sql);
    }

    void exec(const QString &sql) override
    {
        const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
        const bool ends = head == u"COMMIT"_s || head == u"ROLLBACK"_s || head == u"END"_s;
        if (head == u"ROLLBACK"_s && m_transactionLost) {
            // The server undid the work when the connection went; a new one
            // starts clean.
            m_inTransaction = m_transactionLost = false;
            PQreset(m_conn);
            return;
        }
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
            const EngineError error = resultError(r, u"تعذر تنفيذ الأمر على قاعدة البيانات"_s, text);
            PQclear(r);
            if (ends)
                m_inTransaction = false;
            throw error;
        }
        PQclear(r);
        if (head == u"BEGIN"_s || head == u"START"_s)
            m_inTransaction = true;
        else if (ends)
            m_inTransaction = false;
        if (sql.contains(u"CREATE"_s, Qt::CaseInsensitive) || sql.contains(u"ALTER"_s, Qt::CaseInsensitive)
            || sql.contains(u"DROP"_s, Qt::CaseInsensitive)) {
            m_names.clear();
            m_namesRead = false;
        }
    }

    qint64 lastInsertId() override
    {
        PGresult *r = execute("SELECT lastval()", 0, nullptr, nullptr, nullptr, nullptr, u"تعذر تنفيذ الاستعلام"_s);
        const qint64 id = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        PQclear(r);
        return id;
    }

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
        exec(u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s);
        allowLongWork();
    }

    void allowLongWork() override
    {
        // Only for the transaction under way: the session's own limits
        // come back with its end.
        exec(u"SET LOCAL lock_timeout = %1; SET LOCAL statement_timeout = %2"_s.arg(g_longLockMs).arg(g_longStatementMs));
    }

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

    [[noreturn]] void fail(const QString &what) const override { throw resultError(nullptr, what); }
    [[noreturn]] void fail(const QString &what, int) const override { throw resultError(nullptr, what); }
};

ServerCursor::ServerCursor(ServerEngine &engine, const QString &sql)
    : m_engine(engine), m_statement(serverStatement(sql, engine.names())), m_text(m_statement.sql.toUtf8())
{
}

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
        case QMetaType::QByteArray:
            texts[size_t(i)] = v.toByteArray();
            formats[size_t(i)] = 1;
            types[size_t(i)] = kBytea;
            break;
        case QMetaType::Bool:
            texts[size_t(i)] = v.toBool() ? "1" : "0";
            break;
        default:
            texts[size_t(i)] = v.toString().toUtf8();
        }
        values[size_t(i)] = texts[size_t(i)].constData();
        lengths[size_t(i)] = int(texts[size_t(i)].size());
    }
    m_result = const_cast<ServerEngine &>(m_engine).execute(m_text, count, values.data(), lengths.data(),
                                                            formats.data(), types.data(),
                                                            u"تعذر تنفيذ الاستعلام"_s);
    m_row = -1;
}

bool ServerCursor::step()
{
    run();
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
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

} // namespace

void setServerTimeouts(int storeLockMs, int storeStatementMs, int longLockMs, int longStatementMs)
{
    g_storeLockMs = storeLockMs;
    g_storeStatementMs = storeStatementMs;
    g_longLockMs = longLockMs;
    g_longStatementMs = longStatementMs;
}

std::unique_ptr<Engine> openServerEngine(const QString &uri)
{
    auto engine = std::make_unique<ServerEngine>();
    engine->m_address = serverAddress(uri);
    const ServerAddress &address = engine->m_address;
    if (!address.error.isEmpty())
        throw EngineError(address.error);

    // A password the clerk typed is kept in memory for the run only, so the
    // reports' own connections do not ask again.
    static QHash<QString, QByteArray> typed;
    const auto known = typed.constFind(uri);
    PGconn *conn = connectWith(address, known == typed.cend() ? std::nullopt : std::optional<QByteArray>(*known));
    bool asked = false;
    QByteArray given;
    while (PQstatus(conn) != CONNECTION_OK) {
        const bool wrongPassword = PQconnectionUsedPassword(conn)
                                   && serverText(PQerrorMessage(conn)).contains(u"password"_s, Qt::CaseInsensitive);
        if ((PQconnectionNeedsPassword(conn) || wrongPassword) && canAskPassword()) {
            const auto password = askPassword(address.shown(), asked);
            if (!password) {
                PQfinish(conn);
                throw EngineError(u"لم تدخل كلمة المرور للاتصال ب%1."_s.arg(address.shown()));
            }
            asked = true;
            given = password->toUtf8();
            PQfinish(conn);
            conn = connectWith(address, given);
            continue;
        }
        const EngineError error = connectionError(conn, address, asked);
        PQfinish(conn);
        throw error;
    }
    // What was reached decides, not the text of the location: a service
    // file, PGHOST or PGHOSTADDR, or a name that merely looks local may lead
    // elsewhere. Plain text is for this machine's loopback or a socket only,
    // unless the location itself says sslmode=disable.
    const bool disabled = std::any_of(address.options.begin(), address.options.end(), [](const auto &o) {
        return o.first == "sslmode" && o.second == "disable";
    });
    const Reached reached = reachedBy(conn);
    if (!PQsslInUse(conn) && !reached.loopback && !disabled) {
        PQfinish(conn);
        throw EngineError(u"رُفض الاتصال ب%1: وصل البرنامج إلى %2 دون تشفير (TLS)، وهو ليس هذا الجهاز؛ لا ترسل سجلات"
                          u" المكتب إلى جهاز آخر دون تشفير. اطلب من مسؤول الخادم تشغيل TLS."_s
                              .arg(address.shown(), leftToRight(reached.shown)));
    }
    if (asked)
        typed.insert(uri, given);
    PQsetNoticeProcessor(conn, dropNotice, nullptr);
    engine->m_conn = conn;
    return engine;
}
