/*
 * Gives each test a fresh database in its own folder, also copied to a server database when the
 * engine variable asks for it, and a lazily opened connection that exec, scalar and addEmployee
 * share. HeldLock, the child roles and ReadOnly put that file under an exclusive lock, a killed
 * writer or a write ban. Child roles rerun the test program with "--child-<role>", and start()
 * returns only after the child prints "ready". fileMode, fileBytes and folderDigest let tests
 * compare files before and after.
 */
#include "datafixture.h"

#include <sys/stat.h>

#include "seed.h"

#include "data/databaselock.h"
#include "data/copydatabase.h"
#include "testserver.h"

#include <QSettings>

#include <QCoreApplication>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

DataFixture::DataFixture()
{
    createDatabase(databaseFilePath(m_dir.path()), databasePassword(m_dir.path()));
    // The same tests on a server: the fresh file is copied onto a new
    // database of the test's private cluster, and the folder's settings
    // name it, so the windows and the fixture work on it as a clerk.
    if (qEnvironmentVariable("VELMORA_TEST_ENGINE") == QLatin1String("server")) {
        TestServer *server = TestServer::instance();
        if (!server)
            qFatal("the private PostgreSQL cluster did not start");
        const QString name = server->newDatabase();
        CopyOptions options;
        options.filePassword = databasePassword(m_dir.path());
        // Fixture queries use this owner URI, while the settings point the program at the same
        // database as clerk1.
        m_owner = server->uri(name);
        copyDatabase(databaseFilePath(m_dir.path()), m_owner, options);
        QSettings settings(QDir(m_dir.path()).filePath(QStringLiteral("velmora.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("database/location"), server->uri(name, QStringLiteral("clerk1")));
    }
}

DataFixture::~DataFixture() = default;

QString DataFixture::dbPath() const
{
    return databasePath(m_dir.path());
}

std::shared_ptr<Database> DataFixture::db()
{
    // Opened on first use and kept, so each later call returns the same connection.
    if (!m_db)
        m_db = Database::open(m_owner.isEmpty() ? dbPath() : m_owner, databasePassword(m_dir.path()));
    return m_db;
}

void DataFixture::exec(const QString &sql, const QVariantList &values)
{
    auto st = db()->prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.run();
}

QVariant scalar(Database &db, const QString &sql, const QVariantList &values)
{
    auto st = db.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    // Only the first column of the first row; a null QVariant when the query yields no row.
    return st.step() ? st.value(0) : QVariant();
}

QVariant DataFixture::scalar(const QString &sql, const QVariantList &values)
{
    return ::scalar(*db(), sql, values);
}

qint64 DataFixture::addEmployee(const QVariantMap &fields)
{
    QStringList names, marks;
    QVariantList values;
    // QVariantMap iterates in key order, and the three lists grow together so each "?" matches its
    // column: {Name: "x", Moahal: 2} gives "(Moahal,Name) VALUES (?,?)" bound to 2 and "x".
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    exec(QStringLiteral("INSERT INTO Data2009 (%1) VALUES (%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
         values);
    return db()->lastInsertId();
}

std::unique_ptr<DataControl> DataFixture::control(const RecordSource &source) const
{
    auto dc = std::make_unique<DataControl>(nullptr, QStringLiteral("Data1"));
    dc->setPassword(databasePassword(folder()));
    dc->setDatabaseName(dbPath());
    dc->setRecordSource(source);
    // Records are loaded before the control is handed back.
    dc->refresh();
    return dc;
}

// ---------------------------------------------------------------- HeldLock

HeldLock::HeldLock(DataFixture &f) : m_db(Database::open(f.dbPath(), databasePassword(f.folder())))
{
    // The exclusive transaction holds the database until release() rolls it back.
    m_db->exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

void HeldLock::release()
{
    // The rollback leaves the data unchanged; after reset() a second call does nothing.
    if (m_db)
        m_db->exec(QStringLiteral("ROLLBACK"));
    m_db.reset();
}

// ------------------------------------------------------------- child roles

namespace childrole {

namespace {
[[noreturn]] void waitToBeKilled()
{
    // start() reads this line to know the child has reached its state before the test goes on.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}
} // namespace

bool play(int argc, char **argv)
{
    // False lets a normal test run go on; a child never returns: exit 3 when the lock is already
    // held, 2 for an unknown role or an engine error.
    if (argc != 3 || !QByteArray(argv[1]).startsWith("--child-"))
        return false;
    // mid(8) drops the eight characters of "--child-", so "--child-hold-lock" gives "hold-lock".
    const QByteArray role = QByteArray(argv[1]).mid(8);
    const QString dbPath = QString::fromLocal8Bit(argv[2]);
    try {
        if (role == "hold-lock") {
            DatabaseLock lock(dbPath);
            if (!lock.tryLock())
                std::exit(3);
            waitToBeKilled();
        }
        if (role == "die-mid-save") {
            // Enough changed in one transaction that the engine must write
            // into the file itself before the end: only the journal beside it
            // knows what the file held.
            auto db = Database::open(dbPath, databasePassword(QFileInfo(dbPath).absolutePath()));
            db->exec(QStringLiteral("PRAGMA cache_size=10"));
            db->begin();
            db->exec(QStringLiteral("UPDATE Data2009 SET Name='نصف حفظ'"));
            auto st = db->prepare(QStringLiteral("INSERT INTO Data2009 (Name, Moahal) VALUES (?, ?)"));
            // 3000 rows of 400 characters each cannot stay within a ten-page cache.
            for (int i = 0; i < 3000; ++i) {
                st.bind(1, QStringLiteral("سجل لم يكتمل %1").arg(i));
                st.bind(2, QString(400, QChar(0x0640)));
                st.run();
                st.reset();
            }
            // The transaction is never committed; the test kills the child while it is still open.
            waitToBeKilled();
        }
    } catch (const EngineError &e) {
        std::fputs(qUtf8Printable(e.message()), stderr);
    }
    std::exit(2);
}

std::unique_ptr<QProcess> start(const QString &role, const QString &dbPath)
{
    auto child = std::make_unique<QProcess>();
    // The child's stderr reaches the test's, while stdout stays readable for the "ready" line.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-") + role, dbPath});
    if (!child->waitForStarted(10000))
        return nullptr;
    // Each wait allows up to 30 seconds; the caller gets null on a timeout or any other first line
    // and must check for it.
    while (!child->canReadLine()) {
        if (!child->waitForReadyRead(30000))
            return nullptr;
    }
    if (child->readLine().trimmed() != "ready")
        return nullptr;
    return child;
}

void kill(QProcess &child)
{
    child.kill();
    // Waits up to 10 seconds for the child to exit after the kill.
    child.waitForFinished(10000);
}

} // namespace childrole

// ---------------------------------------------------------------- ReadOnly

ReadOnly::ReadOnly(const QString &path) : m_path(path), m_before(QFile::permissions(path))
{
    // Root writes past any permission; only the immutable attribute stops it.
    m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    // m_ok records that release() has something to undo.
    if (m_immutable) {
        m_ok = true;
        return;
    }
    // Under root, permission bits would not stop writes, so nothing is changed and m_ok stays
    // false.
    if (::geteuid() != 0)
        m_ok = QFile::setPermissions(path, m_before & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser
                                                        | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

ReadOnly::~ReadOnly()
{
    release();
}

void ReadOnly::release()
{
    if (m_immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    else if (m_ok)
        QFile::setPermissions(m_path, m_before);
    // Cleared so the destructor's release() after an explicit one does nothing.
    m_immutable = m_ok = false;
}

int fileMode(const QString &path)
{
    struct stat st;
    // Masks to the permission bits with setuid, setgid and sticky; -1 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> folderDigest(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system files are included, and subfolders are walked.
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        // Keys are paths relative to the folder, so two folders compare directly; a file that
        // cannot be opened gets the digest of no data.
        files.insert(QDir(folder).relativeFilePath(it.filePath()), hash.result());
    }
    return files;
}

void FakeDataAsks::notice(const QString &message)
{
    // Without a handler the message goes to Qt's warning log.
    if (onNotice)
        onNotice(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

void FakeDataAsks::fatalError(const QString &message)
{
    if (onError)
        onError(message);
    else
        qCritical("%s", qUtf8Printable(message));
}
