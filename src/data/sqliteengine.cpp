#include "data/sqliteengine.h"
#include "data/sqlname.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <sqlcipher/sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

int g_busyTimeout = 5000;

// The one place where the engine's results become what the clerk reads. The
// engine's own (English) text is only looked at to pull out the name of a
// missing table, column or function.
EngineError engineError(int result, const QString &engineText, const QString &path, const QString &what)
{
    const QString file = shownPath(path);
    const auto state = EngineError::Kind::FileState;
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineError(u"ملف قاعدة البيانات %1 مشغول: برنامج آخر يستعمله الآن. انتظر قليلاً ثم أعد المحاولة."_s
                               .arg(file), state);
    case SQLITE_READONLY:
        if (result == SQLITE_READONLY_ROLLBACK)
            return EngineError(u"ملف قاعدة البيانات %1 بجواره حفظ لم يكتمل، ولا يمكن إرجاعه لأن الملف أو مجلده للقراءة فقط."_s
                                   .arg(file), state);
        return EngineError(u"لا يمكن الكتابة في ملف قاعدة البيانات %1: الملف للقراءة فقط."_s.arg(file), state);
    case SQLITE_PERM:
        return EngineError(u"لا يمكن الكتابة في ملف قاعدة البيانات %1: الملف للقراءة فقط."_s.arg(file), state);
    case SQLITE_CANTOPEN:
        // A write needs a journal beside the file; not being able to make one
        // is a folder that cannot be written.
        return EngineError(u"لا يمكن الكتابة في ملف قاعدة البيانات %1: مجلده للقراءة فقط."_s.arg(file), state);
    case SQLITE_FULL:
        return EngineError(u"لا يمكن الكتابة في ملف قاعدة البيانات %1: القرص ممتلئ."_s.arg(file), state);
    case SQLITE_IOERR:
        return EngineError(u"تعذرت القراءة من ملف قاعدة البيانات %1 أو الكتابة فيه: خطأ في القرص."_s.arg(file), state);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return EngineError(u"ملف قاعدة البيانات %1 تالف أو ليس ملف بيانات البرنامج."_s.arg(file), state);
    case SQLITE_ERROR: {
        static const QRegularExpression missing(u"^no such (table|column|function): (?:main\\.)?(.+)$"_s);
        if (const auto m = missing.match(engineText); m.hasMatch()) {
            if (m.captured(1) == u"table")
                return EngineError(u"الجدول %1 غير موجود في ملف قاعدة البيانات %2."_s.arg(m.captured(2), file));
            if (m.captured(1) == u"function")
                return EngineError(u"الدالة %1 لا يعرفها محرك ملف قاعدة البيانات %2."_s.arg(m.captured(2), file));
            return EngineError(u"الحقل %1 غير موجود في ملف قاعدة البيانات %2."_s.arg(m.captured(2), file));
        }
        break;
    }
    default:
        break;
    }
    return EngineError(u"%1 في ملف قاعدة البيانات %2 (رمز الخطأ %3)."_s.arg(what, file).arg(result));
}

// The key is set and the first page read: a wrong key or a file that is no
// database only shows at that read; the result code, not the text, tells.
int firstRead(sqlite3 *db, const QString &password)
{
    const QByteArray key = password.toUtf8();
    if (sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
        return SQLITE_AUTH;
    // Set before the first read: a lock held for a moment is waited for, not
    // taken for an unreadable file.
    sqlite3_busy_timeout(db, g_busyTimeout);
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

class FileEngine;

class FileCursor final : public Cursor
{
public:
    FileCursor(FileEngine &engine, const QString &sql);
    ~FileCursor() override
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
    }
    void bind(int index, const QVariant &value) override;
    bool step() override;
    void reset() override
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int i) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }
    QVariant value(int i) const override;
    qint64 changes() const override;

private:
    FileEngine &m_engine;
    sqlite3_stmt *m_stmt = nullptr;
};

class FileEngine final : public Engine
{
public:
    ~FileEngine() override
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }

    sqlite3 *m_db = nullptr;
    QString m_path;

    std::unique_ptr<Cursor> prepare(const QString &sql) override
    {
        return std::make_unique<FileCursor>(*this, sql);
    }

    void exec(const QString &sql) override
    {
        char *err = nullptr;
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            throw engineError(rc, message, m_path, u"تعذر تنفيذ الأمر على قاعدة البيانات"_s);
        }
    }

    qint64 lastInsertId() override { return sqlite3_last_insert_rowid(m_db); }

    QStringList tables() override
    {
        QStringList names;
        FileCursor st(*this, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"_s);
        while (st.step())
            names << st.value(0).toString();
        return names;
    }

    QList<ColumnInfo> columnInfo(const QString &table) override
    {
        FileCursor info(*this, u"PRAGMA table_info(%1)"_s.arg(sqlName(table)));
        QList<ColumnInfo> columns;
        while (info.step()) {
            ColumnInfo c;
            c.name = info.value(1).toString();
            const QString type = info.value(2).toString().toUpper();
            c.number = type.contains(u"INT"_s) || type.contains(u"REAL"_s) || type.contains(u"NUM"_s);
            // The stored sort key of names is the program's, written with them.
            c.derived = false;
            const QVariant dflt = info.value(4);
            if (!dflt.isNull()) {
                QString literal = dflt.toString();
                bool isNumber = false;
                const qint64 number = literal.toLongLong(&isNumber);
                if (literal.size() >= 2 && literal.startsWith(u'\'') && literal.endsWith(u'\''))
                    c.defaultValue = literal.mid(1, literal.size() - 2).replace(u"''"_s, u"'"_s);
                else if (isNumber)
                    c.defaultValue = number;
                else
                    c.defaultValue = literal;
            }
            columns << c;
        }
        return columns;
    }

    void beginSnapshot() override { exec(u"BEGIN"_s); }

    void requireWritable() override
    {
        // The engine opens a file it may not write read-only without a word, and
        // a folder it may not write only shows at the first save (the journal is
        // made beside the file). Both are found out here, before anything is typed.
        if (sqlite3_db_readonly(m_db, "main") == 1)
            throw engineError(SQLITE_READONLY, QString(), m_path, QString());
        const QFileInfo info(m_path);
        QTemporaryFile probe(info.absoluteDir().filePath(u".%1.XXXXXX"_s.arg(info.fileName())));
        if (!probe.open())
            throw engineError(SQLITE_CANTOPEN, QString(), m_path, QString());
    }

    QString shown() const override { return shownPath(m_path); }
    bool isServer() const override { return false; }
    sqlite3 *sqliteHandle() const override { return m_db; }

    [[noreturn]] void fail(const QString &what) const override { fail(what, sqlite3_extended_errcode(m_db)); }
    [[noreturn]] void fail(const QString &what, int result) const override
    {
        throw engineError(result, QString::fromUtf8(sqlite3_errmsg(m_db)), m_path, what);
    }
};

FileCursor::FileCursor(FileEngine &engine, const QString &sql) : m_engine(engine)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(engine.m_db, text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        engine.fail(u"تعذر تنفيذ الاستعلام"_s, rc);
}

void FileCursor::bind(int index, const QVariant &value)
{
    int rc;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        m_engine.fail(u"تعذر تمرير قيمة إلى الاستعلام"_s, rc);
}

bool FileCursor::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The result is read before the reset. A failed statement leaves nothing
    // of itself in the file: the engine undoes it whole.
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_engine.m_db));
    sqlite3_reset(m_stmt);
    throw engineError(rc, text, m_engine.m_path, u"تعذر تنفيذ الاستعلام"_s);
}

qint64 FileCursor::changes() const
{
    return sqlite3_changes(m_engine.m_db);
}

QVariant FileCursor::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)),
                                   sqlite3_column_bytes(m_stmt, i)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                          sqlite3_column_bytes(m_stmt, i)));
    }
}

} // namespace

void Database::setBusyTimeout(int ms)
{
    g_busyTimeout = ms;
}

int Database::busyTimeout()
{
    return g_busyTimeout;
}

std::unique_ptr<Engine> openFileEngine(const QString &path, const QString &password, bool readOnly, bool mustExist)
{
    const QString shown = shownPath(path);
    if (mustExist && !QFileInfo(path).isFile())
        throw EngineError(u"ملف قاعدة البيانات غير موجود: %1"_s.arg(shown));

    auto engine = std::make_unique<FileEngine>();
    engine->m_path = path;
    sqlite3 *&db = engine->m_db;
    const QByteArray name = QFile::encodeName(path);
    auto connect = [&](int flags) {
        if (db) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        if (!mustExist)
            flags |= SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK)
            throw EngineError(u"تعذر فتح ملف قاعدة البيانات: %1"_s.arg(shown));
        sqlite3_extended_result_codes(db, 1);
        return firstRead(db, password);
    };

    int rc = connect(readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (rc == SQLITE_READONLY_ROLLBACK) {
        // A save was cut off (the program killed, the power gone) and left
        // its journal beside the file. Only a connection that may write can
        // put the file back as it was before that save; the engine does so
        // under its own locks, only when no living program is writing. Then
        // the reader reads as it asked, read-only.
        rc = connect(SQLITE_OPEN_READWRITE);
        if (rc == SQLITE_OK)
            rc = connect(SQLITE_OPEN_READONLY);
    }
    if (rc == SQLITE_AUTH)
        throw EngineError(u"تعذر فتح ملف قاعدة البيانات بكلمة المرور: %1"_s.arg(shown));
    if (rc == SQLITE_NOTADB)
        throw EngineError(u"كلمة مرور قاعدة البيانات غير صحيحة أو الملف ليس قاعدة بيانات البرنامج: %1"_s.arg(shown));
    if (rc != SQLITE_OK)
        throw engineError(rc, QString::fromUtf8(sqlite3_errmsg(db)), path, u"تعذر قراءة ملف قاعدة البيانات"_s);
    sqlite3_exec(db, "PRAGMA cache_size=-32000", nullptr, nullptr, nullptr);
    return engine;
}
