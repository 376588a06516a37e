/*
 * Builds and runs a private PostgreSQL cluster for one test program. instance() creates the single
 * TestServer on first use and calls init(). init() finds the server programs, makes a temporary
 * folder and data directory with initdb, takes a free port and start()s the server. It then runs
 * the set-up SQL through superuser() and writes a libpq password file that PGPASSFILE points at.
 * Every server program goes through run(), which drops to the nobody user when the test runs as
 * root. Later calls such as newDatabase(), listenElsewhere() and useTls() work on the running
 * server through superuser() and pg_ctl.
 */
#include "testserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QThread>
#include <unistd.h>

namespace {

// Debian keeps the server's programs in a folder of their own per version.
QString serverBin()
{
    // Version folders are listed by name and walked from last to first, so the last-sorting folder
    // that has an initdb wins; with folders 14 and 16, 16 is tried first.
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    // Empty when no version folder has initdb; init() turns that into its first error.
    return QString();
}

// One password shared by the superuser, every office role and the password file.
const char *const kPassword = "velmora-test";

} // namespace

TestServer *TestServer::instance()
{
    // Created once, on the first call, as a function-local static. A failed init() is only warned
    // about: the object stays alive, and every later call gets null again without retrying.
    static std::unique_ptr<TestServer> server = [] {
        std::unique_ptr<TestServer> s(new TestServer);
        if (!s->init())
            qWarning("test server: %s", qPrintable(s->m_error));
        return s;
    }();
    // A zero port marks failure. init() leaves m_port at zero, or resets it, on each path that
    // returns false.
    return server->m_port ? server.get() : nullptr;
}

// Runs the first entry of `command` with the rest as arguments and returns its exit code. It
// returns -1 when the program runs past two minutes (it is then killed) or does not end normally.
// Output and error are merged, so `output` holds initdb's and pg_ctl's failure messages.
int TestServer::run(const QStringList &command, QString *output) const
{
    QStringList args = command;
    QString program = args.takeFirst();
    if (::geteuid() == 0) {
        // The server refuses to run as root: its programs run as nobody.
        args = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), program} + args;
        program = QStringLiteral("setpriv");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Two minutes leaves room for initdb and for a pg_ctl start that waits (-w) until the server
    // accepts connections.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Each failure sets m_error and returns false with m_port at zero, which instance() turns into a
// null server.
bool TestServer::init()
{
    m_bin = serverBin();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql");
        return false;
    }
    // The XXXXXX pattern gives each run its own folder, removed with the QTemporaryDir when the
    // server is destroyed.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velmora-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = m_dir->path();
    m_data = root + QStringLiteral("/data");
    // initdb reads the superuser's password from this file (--pwfile), so the password never
    // appears on a command line.
    QFile pw(root + QStringLiteral("/pw"));
    pw.open(QIODevice::WriteOnly);
    pw.write(kPassword);
    pw.close();
    // Under root the server programs run as nobody, so the folder and the password file are handed
    // to that user before initdb runs.
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("nobody:nogroup"), root});
    QString out;
    // Local socket connections are trusted, which lets superuser() run psql as postgres without a
    // password. TCP needs scram-sha-256, so roles reached by uri() log in through the password
    // file. --no-sync skips flushing, since the cluster is thrown away.
    if (run({m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("postgres"),
             QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
             QStringLiteral("--pwfile=") + root + QStringLiteral("/pw"), QStringLiteral("-E"), QStringLiteral("UTF8"),
             QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
            &out) != 0) {
        m_error = QStringLiteral("initdb failed: ") + out;
        return false;
    }
    // A free port: one the system gives out, released just before the server takes it.
    for (int attempt = 0; attempt < 5 && !m_port; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            continue;
        // The probe is closed before start(), so the port is briefly free for anyone. A failed
        // start clears the port and the loop asks for another, up to five times.
        m_port = probe.serverPort();
        probe.close();
        if (!start())
            m_port = 0;
    }
    if (!m_port) {
        // m_error here already holds pg_ctl's output from the last failed start().
        m_error = QStringLiteral("the server did not start: ") + m_error;
        return false;
    }
    // The roles an office sets up, from the program's own set-up file.
    QFile setup(QStringLiteral(VELMORA_SERVER_SETUP_SQL));
    // The set-up file's path is fixed at build time; its statements run in one psql call, and a
    // null result means psql failed.
    if (!setup.open(QIODevice::ReadOnly) || superuser(QString::fromUtf8(setup.readAll())).isNull()) {
        m_error = QStringLiteral("the set-up SQL failed");
        m_port = 0;
        return false;
    }
    // Gives the owner and both clerks the shared password, so their TCP logins succeed through the
    // password file.
    superuser(QStringLiteral("ALTER ROLE velmora_owner PASSWORD '%1'; ALTER ROLE clerk1 PASSWORD '%1';"
                             " ALTER ROLE clerk2 PASSWORD '%1';").arg(QLatin1String(kPassword)));
    // libpq's own password file, as an office keeps it.
    const QString passFile = root + QStringLiteral("/pgpass");
    QFile pass(passFile);
    pass.open(QIODevice::WriteOnly);
    // Any host name, address or port: the tests reach this server by several
    // names and through proxies of their own.
    pass.write(QStringLiteral("*:*:*:*:%1\n").arg(QLatin1String(kPassword)).toUtf8());
    pass.close();
    // libpq ignores a password file that group or others can read, so access is narrowed to the
    // owner.
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Set in this process's environment, so the data layer's connections and child processes
    // started later inherit it.
    qputenv("PGPASSFILE", passFile.toLocal8Bit());
    return true;
}

bool TestServer::start()
{
    const QString listen = m_elsewhere.isEmpty() ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.0.1,") + m_elsewhere;
    // arg(m_port) fills the lowest placeholder, %1, with the port. The two-string arg then fills
    // %2 with the socket folder and %3 with the listen list, in that order.
    const QString options = QStringLiteral("-c listen_addresses=%3 -c port=%1 -c unix_socket_directories=%2"
                                           " -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
                                           " -c shared_buffers=64MB -c max_connections=60")
                                .arg(m_port).arg(m_dir->path(), listen);
    QString out;
    if (run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-l"),
             m_dir->path() + QStringLiteral("/log"), QStringLiteral("-w"), QStringLiteral("-o"), options,
             QStringLiteral("start")},
            &out) != 0) {
        m_error = out;
        return false;
    }
    return true;
}

// Fast mode ends open sessions instead of waiting for clients to leave, and -w waits until the
// server has stopped.
bool TestServer::stop()
{
    return run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-w"),
                QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")}) == 0;
}

// Only a server that started is stopped; its temporary folder is removed afterwards with m_dir.
TestServer::~TestServer()
{
    if (m_port)
        stop();
}

// Connects through the Unix socket in the temporary folder (-h given a path), where trust
// authentication applies. -X skips any psqlrc, and -A with -t prints bare rows with no headers.
// ON_ERROR_STOP makes the first failing statement end psql with a non-zero code.
QString TestServer::superuser(const QString &sql, const QString &database) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                                     QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                     QStringLiteral("-h"), m_dir->path(), QStringLiteral("-p"), QString::number(m_port),
                                     QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database,
                                     QStringLiteral("-f"), QStringLiteral("-")});
    // From standard input each statement runs on its own, as a set-up
    // file is run (CREATE DATABASE refuses a transaction).
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    // On failure psql's merged messages are logged and a null string is returned.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("psql: %s", p.readAll().constData());
        return QString();
    }
    const QString out = QString::fromUtf8(p.readAll()).trimmed();
    // A successful run with no output, such as an ALTER, gives an empty but non-null string, so
    // callers test isNull() for failure.
    return out.isNull() ? QString(QLatin1String("")) : out; // null means failure
}

// Names combine the process ID and a running count, e.g. t4321_1 then t4321_2, so they differ
// across test programs and calls.
QString TestServer::newDatabase()
{
    const QString name = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_databases);
    superuser(QStringLiteral("CREATE DATABASE %1 OWNER velmora_owner TEMPLATE template0 ENCODING 'UTF8'").arg(name));
    // As the set-up file leaves the office's database: no one else's, no
    // temporary tables.
    superuser(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC; GRANT CONNECT ON DATABASE %1 TO velmora_clerks").arg(name));
    return name;
}

QString TestServer::uri(const QString &database, const QString &role) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(role).arg(m_port).arg(database);
}

QString TestServer::listenElsewhere()
{
    // A second call returns the address already taken without restarting.
    if (!m_elsewhere.isEmpty())
        return m_elsewhere;
    QString address;
    // The first IPv4 address in interface order that is neither loopback nor link-local is taken.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) {
            address = a.toString();
            break;
        }
    if (address.isEmpty()) {
        m_error = QStringLiteral("this machine has no IPv4 address but its loopback");
        return QString();
    }
    QFile hba(m_data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::Append)) {
        m_error = QStringLiteral("pg_hba.conf cannot be written");
        return QString();
    }
    // A /32 rule admits every role to every database from exactly that address, by password.
    hba.write(QStringLiteral("host all all %1/32 scram-sha-256\n").arg(address).toUtf8());
    hba.close();
    m_elsewhere = address;
    // start() builds its listen list from m_elsewhere, so it is set before the restart and cleared
    // again when the restart fails.
    if (!stop() || !start()) {
        m_error = QStringLiteral("the server did not start again on %1: %2").arg(address, m_error);
        m_elsewhere.clear();
        return QString();
    }
    return address;
}

bool TestServer::useTls(const QString &certificate, const QString &key)
{
    // An empty certificate path turns ssl off and reloads; `key` is not used then.
    if (certificate.isEmpty())
        return !superuser(QStringLiteral("ALTER SYSTEM SET ssl = off; SELECT pg_reload_conf();")).isNull();
    // The server reads its key only when the key is its own user's, and
    // no one else's to read.
    const QString cert = m_dir->path() + QStringLiteral("/server.crt"), ownKey = m_dir->path() + QStringLiteral("/server.key");
    // Earlier copies are removed first, since QFile::copy does not overwrite an existing file.
    QFile::remove(cert);
    QFile::remove(ownKey);
    if (!QFile::copy(certificate, cert) || !QFile::copy(key, ownKey))
        return false;
    QFile::setPermissions(ownKey, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(cert, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("nobody:nogroup"), cert, ownKey});
    const QString set = QStringLiteral("ALTER SYSTEM SET ssl_cert_file = '%1'; ALTER SYSTEM SET ssl_key_file = '%2';"
                                       " ALTER SYSTEM SET ssl = on; SELECT pg_reload_conf();")
                            .arg(cert, ownKey);
    if (superuser(set).isNull())
        return false;
    // A reload that could not read the files keeps TLS off and says so only in its log.
    for (int i = 0; i < 50; ++i) {
        // Polls SHOW ssl up to 50 times, 100 ms apart (about five seconds), since pg_reload_conf()
        // only signals the server and returns before it rereads its settings.
        if (superuser(QStringLiteral("SHOW ssl")) == QStringLiteral("on"))
            return true;
        QThread::msleep(100);
    }
    return false;
}
