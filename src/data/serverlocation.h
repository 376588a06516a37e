#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Where the records are: a database file (a path), or a PostgreSQL server
// (a URI, postgresql://clerk@host:5432/velmora?sslmode=verify-full).
bool isServerLocation(const QString &location);

// A server URI as libpq reads it, with the program's rules applied: a host
// that is not this machine is reached over TLS only (sslmode=require when
// the URI asks for less), unless the URI says sslmode=disable in so many
// words. The password is never part of what is kept here.
struct ServerAddress
{
    std::vector<std::pair<QByteArray, QByteArray>> options; // keyword, value
    QString host;     // as messages name it
    QString database; // as messages name it
    QString user;
    bool local = true;
    QString error; // Arabic; empty when the URI is usable
    // "قاعدة البيانات velmora على الخادم dbhost"
    QString shown() const;
};
ServerAddress serverAddress(const QString &uri);

// True for a Unix socket folder, "localhost" and the loopback addresses.
bool isThisMachine(const QString &host);

// True for a numeric address of this machine's loopback (127.0.0.0/8,
// ::1, and 127.x mapped into IPv6), as libpq says what it reached; a name
// is never one.
bool isLoopbackAddress(const QString &address);
