#include "data/database.h"
#include "data/dataasks.h"

#include "data/engine.h"
#include "data/serverconnection.h"
#include "data/serverengine.h"
#include "data/sqliteengine.h"
#include "data/namekey.h"
#include "data/nationalid.h"
#include "data/serverlocation.h"
#include "data/sqlname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>

#include <map>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#include <mutex>

using namespace Qt::StringLiterals;


// ---------------------------------------------------------------- Statement

Statement::Statement(std::shared_ptr<Database> db, const QString &sql)
    : m_db(std::move(db)), m_cursor(m_db->m_engine->prepare(sql))
{
}

Statement::~Statement() = default;
Statement::Statement(Statement &&other) noexcept = default;

Statement &Statement::bind(int index, const QVariant &value)
{
    m_cursor->bind(index, value);
    return *this;
}

bool Statement::step() { return m_cursor->step(); }
void Statement::reset() { m_cursor->reset(); }
int Statement::columnCount() const { return m_cursor->columnCount(); }
QString Statement::columnName(int i) const { return m_cursor->columnName(i); }
QVariant Statement::value(int i) const { return m_cursor->value(i); }
qint64 Statement::changes() const { return m_cursor->changes(); }

// ----------------------------------------------------------------- Database

std::shared_ptr<Database> Database::openImpl(const QString &path, const QString &password,
                                             bool readOnly, bool mustExist)
{
    std::shared_ptr<Database> db(new Database);
    db->m_path = path;
    db->m_engine = isServerLocation(path) ? openServerEngine(path)
                                          : openFileEngine(path, password, readOnly, mustExist);
    return db;
}

std::shared_ptr<Database> Database::open(const QString &path, const QString &password, bool readOnly)
{
    return openImpl(path, password, readOnly, true);
}

std::shared_ptr<Database> Database::create(const QString &path, const QString &password)
{
    if (isServerLocation(path))
        return openImpl(path, password, false, true);
    if (QFileInfo::exists(path))
        throw EngineError(QStringLiteral("الملف موجود من قبل ولن يستبدل: %1").arg(shownPath(path)));
    auto db = openImpl(path, password, false, false);
    // Only its owner reads the office's records; the journals follow the file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return db;
}

std::shared_ptr<Database> Database::shared(const QString &path, const QString &password)
{
    // One connection per file (or server) while anyone holds it; released
    // with the last holder.
    static std::map<QString, std::weak_ptr<Database>> open;
    const QString key = isServerLocation(path) ? path : QFileInfo(path).absoluteFilePath();
    if (auto db = open[key].lock())
        return db;
    auto db = Database::open(path, password);
    // The program's first connection brings the file up to date: the name
    // keys of an older file, or of rows written without the program.
    NameKey::ensureKeys(*db);
    // and the unique national ID of a file made before there was one.
    NationalId::ensureUnique(*db);
    open[key] = db;
    return db;
}

Database::~Database() = default;

sqlite3 *Database::handle() const { return m_engine->sqliteHandle(); }
bool Database::isServer() const { return m_engine->isServer(); }
QString Database::shown() const { return m_engine->shown(); }

void Database::fail(const QString &what) const { m_engine->fail(what); }
void Database::fail(const QString &what, int result) const { m_engine->fail(what, result); }
void Database::requireWritable() const { m_engine->requireWritable(); }

Statement Database::prepare(const QString &sql)
{
    return Statement(shared_from_this(), sql);
}

void Database::exec(const QString &sql) { m_engine->exec(sql); }
qint64 Database::lastInsertId() const { return m_engine->lastInsertId(); }

bool Database::hasTable(const QString &name)
{
    if (m_engine->isServer())
        return m_engine->tables().contains(name, Qt::CaseInsensitive)
               || !m_engine->columnInfo(name).isEmpty();
    auto st = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND lower(name)=lower(?)"));
    st.bind(1, name);
    return st.step();
}

QStringList Database::columns(const QString &table)
{
    // Names never come from the user here; quoting keeps odd names harmless.
    auto st = prepare(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(sqlName(table)));
    QStringList names;
    for (int i = 0; i < st.columnCount(); ++i)
        names << st.columnName(i);
    return names;
}

QList<ColumnInfo> Database::columnInfo(const QString &table) { return m_engine->columnInfo(table); }
QStringList Database::tables() { return m_engine->tables(); }
qint64 Database::insert(const QString &sql, const QVariantList &values) { return m_engine->insert(sql, values); }

bool Database::keepsGenerations() { return m_engine->keepsGenerations(); }
QString Database::generationNow() const { return m_engine->generationNow(); }
QString Database::generationIs() const { return m_engine->generationIs(); }
QString Database::tokenInGeneration() const { return m_engine->tokenInGeneration(); }
std::optional<RecordsGeneration> Database::recordsGeneration() { return m_engine->recordsGeneration(); }
std::pair<QString, QVariant> Database::deletedBy(const QString &table, qint64 key) { return m_engine->deletedBy(table, key); }
void Database::lockValue(const QString &name) { m_engine->lockValue(name); }

void Database::begin() { exec(QStringLiteral("BEGIN")); }
void Database::commit() { exec(QStringLiteral("COMMIT")); }
void Database::rollback() { exec(QStringLiteral("ROLLBACK")); }
void Database::beginSnapshot() { m_engine->beginSnapshot(); }
void Database::allowLongWork() { m_engine->allowLongWork(); }

void Database::setServerTimeouts(int storeLockMs, int storeStatementMs, int longLockMs, int longStatementMs)
{
    ::setServerTimeouts(storeLockMs, storeStatementMs, longLockMs, longStatementMs);
}

// ------------------------------------------------------- password question

bool canAskPassword() { return dataAsks() && dataAsks()->canAskPassword(); }

std::optional<QString> askPassword(const QString &place, bool again)
{
    if (!canAskPassword())
        return std::nullopt;
    keepOutOfCoreDumps();
    return dataAsks()->askPassword(place, again);
}

void keepOutOfCoreDumps()
{
#ifdef Q_OS_LINUX
    // Also keeps other users' debuggers from reading the process, which
    // is no loss for a clerk's program.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

// ----------------------------------------------------------- error handler



// ----------------------------------------------------------------- settings

namespace {

// A [database] setting of velmora.ini as the office wrote it; null when the
// setting is absent. Qt's INI reader splits an unquoted value at its commas
// into a list (a server URI with two hosts, a password with a comma): such a
// value is read again from its own line of the file. One that cannot be
// read back as written is refused, never taken as absent.
QString databaseSetting(const QString &programFolder, const QString &key)
{
    const QString file = QDir(programFolder).filePath(QStringLiteral("velmora.ini"));
    QSettings settings(file, QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("database/") + key);
    if (!value.isValid())
        return QString();
    if (value.typeId() == QMetaType::QString)
        return value.toString().isNull() ? QStringLiteral("") : value.toString();
    if (value.typeId() == QMetaType::QStringList) {
        QFile ini(file);
        if (ini.open(QIODevice::ReadOnly | QIODevice::Text)) {
            bool inSection = false;
            while (!ini.atEnd()) {
                const QString line = QString::fromUtf8(ini.readLine()).trimmed();
                if (line.startsWith(QLatin1Char('['))) {
                    inSection = line == QStringLiteral("[database]");
                    continue;
                }
                const qsizetype equals = line.indexOf(QLatin1Char('='));
                if (!inSection || equals < 0 || line.left(equals).trimmed() != key)
                    continue;
                const QString written = line.mid(equals + 1).trimmed();
                // Quotes and backslashes are the reader's own escapes: the
                // text it made of them is not known here.
                if (!written.contains(QLatin1Char('"')) && !written.contains(QLatin1Char('\\')))
                    return written;
                break;
            }
        }
    }
    throw EngineError(QStringLiteral("تعذرت قراءة الإعداد %1 في الملف %2 كما كتب. اكتب القيمة كلها بين علامتي تنصيص \"...\" ثم أعد تشغيل البرنامج.")
                          .arg(leftToRight(key), shownPath(file)));
}

} // namespace

QString databasePassword(const QString &programFolder)
{
    const QString password = databaseSetting(programFolder, QStringLiteral("password"));
    return password.isNull() ? QStringLiteral("Quastroliv") : password;
}

namespace {
QString &locationOverride()
{
    static QString location;
    return location;
}
} // namespace

void setDatabaseLocationOverride(const QString &location)
{
    locationOverride() = location;
}

QString databasePath(const QString &programFolder)
{
    if (!locationOverride().isEmpty())
        return locationOverride();
    const QString location = databaseSetting(programFolder, QStringLiteral("location")).trimmed();
    if (!location.isEmpty())
        return isServerLocation(location) || QDir::isAbsolutePath(location)
                   ? location
                   : QDir(programFolder).absoluteFilePath(location);
    return databaseFilePath(programFolder);
}

QString databaseFilePath(const QString &programFolder)
{
    QString folder = programFolder;
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder + QLatin1Char('/') + QStringLiteral("DataSchoolIn.mdb");
}
