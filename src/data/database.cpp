#include "data/database.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <mutex>

namespace {

QString fileLabel(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// ---------------------------------------------------------------- Statement

Statement::Statement(std::shared_ptr<Database> db, const QString &sql)
    : m_db(std::move(db)), m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db->handle(), text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        m_db->fail(QStringLiteral("تعذر تنفيذ الاستعلام"));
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
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        m_db->fail(QStringLiteral("تعذر تمرير قيمة إلى الاستعلام"));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    m_db->fail(QStringLiteral("تعذر تنفيذ الاستعلام"));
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
    const QString shown = fileLabel(path);
    if (mustExist && !QFileInfo(path).isFile())
        throw EngineError(QStringLiteral("ملف قاعدة البيانات غير موجود: %1").arg(shown));

    std::shared_ptr<Database> db(new Database);
    db->m_path = path;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (!mustExist)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db->m_db, flags, nullptr) != SQLITE_OK)
        throw EngineError(QStringLiteral("تعذر فتح ملف قاعدة البيانات: %1").arg(shown));

    const QByteArray key = password.toUtf8();
    if (sqlite3_key(db->m_db, key.constData(), int(key.size())) != SQLITE_OK)
        throw EngineError(QStringLiteral("تعذر فتح ملف قاعدة البيانات بكلمة المرور: %1").arg(shown));

    // A wrong key only shows at the first read; the code, not the text, tells.
    const int rc = sqlite3_exec(db->m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_NOTADB)
        throw EngineError(QStringLiteral("كلمة مرور قاعدة البيانات غير صحيحة أو الملف ليس قاعدة بيانات البرنامج: %1").arg(shown));
    if (rc != SQLITE_OK)
        throw EngineError(QStringLiteral("تعذر قراءة ملف قاعدة البيانات: %1").arg(shown));
    sqlite3_busy_timeout(db->m_db, 2000);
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
        throw EngineError(QStringLiteral("الملف موجود من قبل ولن يستبدل: %1").arg(fileLabel(path)));
    return openImpl(path, password, false, false);
}

std::shared_ptr<Database> Database::shared(const QString &path, const QString &password)
{
    // One connection per file while anyone holds it; released with the last holder.
    static std::map<QString, std::weak_ptr<Database>> open;
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto db = open[key].lock())
        return db;
    auto db = Database::open(path, password);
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
    const QString detail = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw EngineError(QStringLiteral("%1 (%2): %3").arg(what, fileLabel(m_path), detail));
}

Statement Database::prepare(const QString &sql)
{
    return Statement(shared_from_this(), sql);
}

void Database::exec(const QString &sql)
{
    char *err = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        fail(QStringLiteral("تعذر تنفيذ الأمر على قاعدة البيانات"));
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
