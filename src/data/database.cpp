#include "data/database.h"

#include "data/namekey.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

int g_busyTimeout = 5000;

// The one place where the engine's results become what the clerk reads. The
// engine's own (English) text is only looked at to pull out the name of a
// missing table or column.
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
        static const QRegularExpression missing(u"^no such (table|column): (?:main\\.)?(.+)$"_s);
        if (const auto m = missing.match(engineText); m.hasMatch()) {
            if (m.captured(1) == u"table")
                return EngineError(u"الجدول %1 غير موجود في ملف قاعدة البيانات %2."_s.arg(m.captured(2), file));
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

} // namespace

QString shownPath(const QString &path)
{
    // LEFT-TO-RIGHT EMBEDDING ... POP DIRECTIONAL FORMATTING: a path's
    // slashes and dots keep their places in an Arabic sentence. (Qt 6.4's
    // text layout does not honour the newer isolates: a leading slash still
    // moved to the far end of the path in a message box.)
    return leftToRight(QDir::toNativeSeparators(path));
}

QString leftToRight(const QString &text)
{
    return QChar(0x202A) + text + QChar(0x202C);
}

// ---------------------------------------------------------------- Statement

Statement::Statement(std::shared_ptr<Database> db, const QString &sql)
    : m_db(std::move(db)), m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db->handle(), text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        m_db->fail(QStringLiteral("تعذر تنفيذ الاستعلام"), rc);
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept
    : m_db(std::move(other.m_db)), m_stmt(other.m_stmt), m_sql(std::move(other.m_sql))
{
    other.m_stmt = nullptr;
}

Statement &Statement::bind(int index, const QVariant &value)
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
        m_db->fail(QStringLiteral("تعذر تمرير قيمة إلى الاستعلام"), rc);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The result is read before the reset. A failed statement leaves nothing
    // of itself in the file: the engine undoes it whole.
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_db->handle()));
    sqlite3_reset(m_stmt);
    throw engineError(rc, text, m_db->path(), QStringLiteral("تعذر تنفيذ الاستعلام"));
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QVariant Statement::value(int i) const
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

// ----------------------------------------------------------------- Database

std::shared_ptr<Database> Database::openImpl(const QString &path, const QString &password,
                                             bool readOnly, bool mustExist)
{
    const QString shown = shownPath(path);
    if (mustExist && !QFileInfo(path).isFile())
        throw EngineError(QStringLiteral("ملف قاعدة البيانات غير موجود: %1").arg(shown));

    std::shared_ptr<Database> db(new Database);
    db->m_path = path;
    const QByteArray name = QFile::encodeName(path);
    auto connect = [&](int flags) {
        if (db->m_db) {
            sqlite3_close_v2(db->m_db);
            db->m_db = nullptr;
        }
        if (!mustExist)
            flags |= SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(name.constData(), &db->m_db, flags, nullptr) != SQLITE_OK)
            throw EngineError(QStringLiteral("تعذر فتح ملف قاعدة البيانات: %1").arg(shown));
        sqlite3_extended_result_codes(db->m_db, 1);
        return firstRead(db->m_db, password);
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
        throw EngineError(QStringLiteral("تعذر فتح ملف قاعدة البيانات بكلمة المرور: %1").arg(shown));
    if (rc == SQLITE_NOTADB)
        throw EngineError(QStringLiteral("كلمة مرور قاعدة البيانات غير صحيحة أو الملف ليس قاعدة بيانات البرنامج: %1").arg(shown));
    if (rc != SQLITE_OK)
        throw engineError(rc, QString::fromUtf8(sqlite3_errmsg(db->m_db)), path,
                          QStringLiteral("تعذر قراءة ملف قاعدة البيانات"));
    sqlite3_exec(db->m_db, "PRAGMA cache_size=-32000", nullptr, nullptr, nullptr);
    return db;
}

std::shared_ptr<Database> Database::open(const QString &path, const QString &password, bool readOnly)
{
    return openImpl(path, password, readOnly, true);
}

std::shared_ptr<Database> Database::create(const QString &path, const QString &password)
{
    if (QFileInfo::exists(path))
        throw EngineError(QStringLiteral("الملف موجود من قبل ولن يستبدل: %1").arg(shownPath(path)));
    auto db = openImpl(path, password, false, false);
    // Only its owner reads the office's records; the journals follow the file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return db;
}

void Database::setBusyTimeout(int ms)
{
    g_busyTimeout = ms;
}

int Database::busyTimeout()
{
    return g_busyTimeout;
}

std::shared_ptr<Database> Database::shared(const QString &path, const QString &password)
{
    // One connection per file while anyone holds it; released with the last holder.
    static std::map<QString, std::weak_ptr<Database>> open;
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto db = open[key].lock())
        return db;
    auto db = Database::open(path, password);
    // The program's first connection brings the file up to date: the name
    // keys of an older file, or of rows written without the program.
    NameKey::ensureKeys(*db);
    open[key] = db;
    return db;
}

Database::~Database()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

void Database::fail(const QString &what) const
{
    fail(what, sqlite3_extended_errcode(m_db));
}

void Database::fail(const QString &what, int result) const
{
    throw engineError(result, QString::fromUtf8(sqlite3_errmsg(m_db)), m_path, what);
}

void Database::requireWritable() const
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

Statement Database::prepare(const QString &sql)
{
    return Statement(shared_from_this(), sql);
}

void Database::exec(const QString &sql)
{
    char *err = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        sqlite3_free(err);
        fail(QStringLiteral("تعذر تنفيذ الأمر على قاعدة البيانات"), rc);
    }
}

qint64 Database::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

bool Database::hasTable(const QString &name)
{
    auto st = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND lower(name)=lower(?)"));
    st.bind(1, name);
    return st.step();
}

QStringList Database::columns(const QString &table)
{
    // Names never come from the user here; quoting keeps odd names harmless.
    QString quoted = table;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    auto st = prepare(QStringLiteral("SELECT * FROM \"%1\" LIMIT 0").arg(quoted));
    QStringList names;
    for (int i = 0; i < st.columnCount(); ++i)
        names << st.columnName(i);
    return names;
}

void Database::begin() { exec(QStringLiteral("BEGIN")); }
void Database::commit() { exec(QStringLiteral("COMMIT")); }
void Database::rollback() { exec(QStringLiteral("ROLLBACK")); }

// ----------------------------------------------------------- error handler

namespace {
std::function<void(const QString &)> &errorHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}
} // namespace

void setDefaultErrorHandler(std::function<void(const QString &)> handler)
{
    errorHandler() = std::move(handler);
}

void defaultErrorHandling(const QString &message)
{
    if (errorHandler())
        errorHandler()(message);
    else
        qCritical("%s", qUtf8Printable(message));
}

namespace {
std::function<void(const QString &)> &noticeHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}
} // namespace

void setNoticeHandler(std::function<void(const QString &)> handler)
{
    noticeHandler() = std::move(handler);
}

void noticeHandling(const QString &message)
{
    if (noticeHandler())
        noticeHandler()(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

// ----------------------------------------------------------------- settings

QString databasePassword(const QString &programFolder)
{
    QSettings settings(QDir(programFolder).filePath(QStringLiteral("velmora.ini")), QSettings::IniFormat);
    return settings.value(QStringLiteral("database/password"), QStringLiteral("Quastroliv")).toString();
}

QString passwordFromConnect(const QString &connect)
{
    const QString marker = QStringLiteral("Pwd=");
    const int at = connect.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    QString rest = connect.mid(at + marker.size());
    const int end = rest.indexOf(QLatin1Char(';'));
    return end < 0 ? rest : rest.left(end);
}

QString connectString(const QString &programFolder)
{
    return QStringLiteral(";Pwd=") + databasePassword(programFolder);
}

QString databasePath(const QString &programFolder)
{
    QString folder = programFolder;
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder + QLatin1Char('/') + QStringLiteral("DataSchoolIn.mdb");
}
