#pragma once

// How the server engine reaches its server: the connection made (its
// options and limits, the password asked, TLS required off this machine)
// and the server's failures said in Arabic. Only the server engine sees
// this header, and the database's settings that set its limits.

#include "data/engineerror.h"
#include "data/serverlocation.h"

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>

QString serverText(const char *text);
QString lostConnection(const QString &place);

// How long a session's statements may wait: a lock held by another session,
// and a statement as a whole. A clerk's store is told within seconds; a
// report, a copy or a backup reads and writes for longer.
struct ServerTimeouts
{
    int storeLockMs = 5000, storeStatementMs = 10000;
    int longLockMs = 30000, longStatementMs = 300000;
};
const ServerTimeouts &serverTimeouts();
void setServerTimeouts(int storeLockMs, int storeStatementMs, int longLockMs, int longStatementMs);

// A connection to `address` (parsed from `uri`, without error), the
// password asked when the server wants one; throws the Arabic EngineError.
PGconn *openServerConnection(const QString &uri, const ServerAddress &address);

// What the server refused (`result`, or the connection's last error when
// null), said in Arabic; `what` says what failed when it has no sentence of
// its own, `statement` spells the names it folded.
EngineError serverResultError(PGconn *conn, const ServerAddress &address, PGresult *result, const QString &what,
                              const QByteArray &statement = {});
