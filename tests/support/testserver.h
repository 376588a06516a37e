#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A private PostgreSQL cluster for one test program: made with initdb in a
// temporary folder, run by an unprivileged user (the server refuses root),
// reached over a Unix socket in that folder and TCP on 127.0.0.1 at a free
// port, and stopped when the program ends. It has the roles an office sets
// up (velmora_owner, the group velmora_clerks, the clerks clerk1 and
// clerk2), each with a password kept in a libpq password file of its own
// that the test process points PGPASSFILE at.
class TestServer
{
public:
    // The one server of this test program, started on first use. Fails the
    // test (QFAIL through the returned null) when it cannot start.
    static TestServer *instance();
    ~TestServer();

    // A new empty database owned by velmora_owner; its name.
    QString newDatabase();
    // A URI for `role` on `database` over TCP.
    QString uri(const QString &database, const QString &role = QStringLiteral("velmora_owner")) const;
    // Runs SQL as the superuser on `database` (psql over the socket); the
    // output, or a null string on failure.
    QString superuser(const QString &sql, const QString &database = QStringLiteral("postgres")) const;

    // Also listens on an address of this machine that is not its loopback
    // (the first IPv4 one of a network interface), with clerks let in by
    // password as from another machine; the address, or empty (error()
    // says why). The server is started again to take it.
    QString listenElsewhere();
    // Turns TLS on with this certificate and key (copied where the server
    // reads them), or off with empty paths; the server reloads its settings.
    bool useTls(const QString &certificate, const QString &key);

    bool stop();  // pg_ctl stop -m fast
    bool start(); // again, on the same port
    int port() const { return m_port; }
    QString error() const { return m_error; }

private:
    TestServer() = default;
    bool init();
    int run(const QStringList &command, QString *output = nullptr) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    QString m_data;
    int m_port = 0;
    int m_databases = 0;
    QString m_elsewhere;
    QString m_error;
};
