/*
 * Recognises PostgreSQL server URIs and turns one into a ServerAddress. libpq parses the URI and
 * any password in it is refused. The host, database and user are picked out for messages, and the
 * other keywords pass through as options. Whether every named host and hostaddr is this machine
 * sets the local flag. A host that is not local has its sslmode raised to require unless the URI
 * says disable. shown names the result inside an Arabic sentence.
 */
#include "data/serverlocation.h"

#include "data/database.h"

#include <QRegularExpression>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

bool isServerLocation(const QString &location)
{
    return location.startsWith(u"postgresql://"_s, Qt::CaseInsensitive)
           || location.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

bool isLoopbackAddress(const QString &address)
{
    QString a = address.trimmed().toLower();
    if (a.startsWith(u"::ffff:"_s))
        a = a.mid(7);
    if (a == u"::1"_s || a == u"0:0:0:0:0:0:0:1"_s)
        return true;
    // Four decimal parts, the first 127: a numeric address, not a name.
    static const QRegularExpression loopback(u"^127\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)(\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)){2}$"_s);
    return loopback.match(a).hasMatch();
}

bool isThisMachine(const QString &host)
{
    // An empty host is libpq's default, and a leading slash or @ names a Unix socket; all of these
    // stay on this machine.
    if (host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@'))
        return true;
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    // A loopback address in numbers; a name that only starts like one
    // ("127.office.example") may lead anywhere.
    return isLoopbackAddress(host) || host == u"[::1]"_s;
}

QString ServerAddress::shown() const
{
    return u"قاعدة البيانات %1 على الخادم %2"_s.arg(leftToRight(database), leftToRight(host));
}

ServerAddress serverAddress(const QString &uri)
{
    ServerAddress out;
    char *parseError = nullptr;
    // On failure libpq returns null and fills parseError, which must be freed with PQfreemem.
    PQconninfoOption *parsed = PQconninfoParse(uri.toUtf8().constData(), &parseError);
    if (!parsed) {
        PQfreemem(parseError);
        out.error = u"عنوان قاعدة البيانات على الخادم غير صالح: %1"_s.arg(leftToRight(uri));
        return out;
    }
    QString sslmode, hostaddr;
    // The option array ends at an entry whose keyword is null; keywords without a value are
    // skipped.
    for (PQconninfoOption *o = parsed; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QByteArray key(o->keyword), value(o->val);
        // The program keeps no password, not even in its settings: libpq's
        // own sources and the question at start give it.
        if (key == "password") {
            out.error = u"لا تكتب كلمة المرور في عنوان قاعدة البيانات؛ يسألك البرنامج عنها عند البدء، أو تحفظ في الملف %1."_s.arg(leftToRight(u".pgpass"_s));
            PQconninfoFree(parsed);
            return out;
        }
        if (key == "host") out.host = QString::fromUtf8(value);
        else if (key == "hostaddr") hostaddr = QString::fromUtf8(value);
        else if (key == "dbname") out.database = QString::fromUtf8(value);
        else if (key == "user") out.user = QString::fromUtf8(value);
        else if (key == "sslmode") { sslmode = QString::fromUtf8(value); continue; }
        out.options.emplace_back(key, value);
    }
    PQconninfoFree(parsed);

    // local starts true and falls to false when any comma-separated host is not this machine. For
    // example, "db1,localhost" gives false, while an empty host splits into one empty part and
    // stays local.
    for (const QString &h : out.host.split(u','))
        out.local = out.local && isThisMachine(h);
    for (const QString &h : hostaddr.split(u',', Qt::SkipEmptyParts))
        out.local = out.local && isThisMachine(h);
    // With no host given, messages name hostaddr, or libpq's default localhost.
    if (out.host.isEmpty())
        out.host = hostaddr.isEmpty() ? u"localhost"_s : hostaddr;
    // libpq takes the user name as the database when none is given.
    if (out.database.isEmpty())
        out.database = out.user;

    // allow and prefer may fall back to plain text without a word.
    static const QStringList encrypted{u"require"_s, u"verify-ca"_s, u"verify-full"_s};
    // For example, a remote host with prefer, allow or no sslmode gets require, while an explicit
    // disable is kept.
    if (!out.local && sslmode != u"disable"_s && !encrypted.contains(sslmode))
        sslmode = u"require"_s;
    if (!sslmode.isEmpty())
        out.options.emplace_back("sslmode", sslmode.toUtf8());
    return out;
}
