#include "data/serverconnection.h"

#include "data/engine.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const auto kState = EngineError::Kind::FileState;

ServerTimeouts g_timeouts; // setServerTimeouts()

// libpq prints the server's notices and warnings (English) on standard
// error; the program says what matters itself, in Arabic.
void dropNotice(void *, const char *) {}

// A failed connection said in Arabic, naming the database and its host.
EngineError connectionError(PGconn *conn, const ServerAddress &address, bool askedPassword)
{
    const QString place = address.shown();
    const QString text = serverText(PQerrorMessage(conn));
    if (PQconnectionNeedsPassword(conn) && !askedPassword)
        return EngineError(u"يلزم كلمة مرور للاتصال ب%1: ضعها في الملف %2 أو في المتغير %3."_s
                               .arg(place, leftToRight(u"~/.pgpass"_s), leftToRight(u"PGPASSWORD"_s)));
    if (PQconnectionUsedPassword(conn) && text.contains(u"password"_s, Qt::CaseInsensitive))
        return EngineError(u"كلمة المرور غير صحيحة للاتصال ب%1."_s.arg(place));
    // Checking the server's certificate: each cause said as it is, not as
    // a missing database or a silent server.
    if (text.contains(u"root certificate file"_s))
        return EngineError(u"لا توجد على هذا الجهاز شهادة الجذر التي يتحقق بها البرنامج من هوية الخادم للاتصال ب%1"
                           u" (sslmode=verify-full): انسخ شهادة الجذر من مسؤول الخادم إلى الملف %2 ثم أعد المحاولة."_s
                               .arg(place, leftToRight(u"~/.postgresql/root.crt"_s)));
    if (text.contains(u"does not match host name"_s))
        return EngineError(u"رُفض الاتصال ب%1: شهادة الخادم صادرة لاسم آخر غير الاسم المكتوب في العنوان. اكتب اسم الخادم"
                           u" كما في شهادته، أو اطلب من مسؤول الخادم شهادة لهذا الاسم."_s.arg(place));
    if (text.contains(u"certificate verify failed"_s))
        return EngineError(u"رُفض الاتصال ب%1: شهادة الخادم غير موقعة من شهادة الجذر الموجودة على هذا الجهاز"
                           u" (%2)، فلم تثبت هويته."_s.arg(place, leftToRight(u"~/.postgresql/root.crt"_s)));
    if (text.contains(u"SSL"_s))
        return EngineError(u"رُفض الاتصال ب%1: لا يقبل الخادم اتصالاً مشفراً (TLS)، والبرنامج لا يرسل سجلات المكتب إلى جهاز آخر دون تشفير."_s
                               .arg(place));
    if (text.contains(u"does not exist"_s))
        return EngineError(u"%1 غير موجودة، أو لا يعرف الخادم اسم المستخدم %2."_s.arg(place, leftToRight(address.user)));
    return EngineError(u"تعذر الاتصال ب%1: الخادم لا يرد. تأكد من تشغيله ومن الشبكة ثم أعد المحاولة."_s.arg(place), kState);
}

// Where a connection went, as libpq reached it.
struct Reached
{
    bool loopback = false; // this machine's loopback, or a Unix socket
    QString shown;         // the address (or socket folder) reached
};

Reached reachedBy(PGconn *conn)
{
    const QString host = QString::fromUtf8(PQhost(conn) ? PQhost(conn) : "");
    const QString address = QString::fromUtf8(PQhostaddr(conn) ? PQhostaddr(conn) : "");
    Reached r;
    r.shown = address.isEmpty() ? host : address;
    // A socket has no address; its host is the socket's folder.
    if (address.isEmpty())
        r.loopback = host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@');
    else
        r.loopback = isLoopbackAddress(address);
    return r;
}

PGconn *connectWith(const ServerAddress &address, const std::optional<QByteArray> &password)
{
    std::vector<QByteArray> keys, values;
    auto has = [&](const QByteArray &key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    // The program's statements are short; compiling them (JIT) costs more
    // than it saves, ten times over for a report's totals.
    QByteArray options = "-c jit=off";
    // No window waits for ever behind another session's lock or a stuck
    // statement; dates come back in the one form the program reads.
    options += " -c lock_timeout=" + QByteArray::number(g_timeouts.storeLockMs) + " -c statement_timeout="
               + QByteArray::number(g_timeouts.storeStatementMs) + " -c DateStyle=ISO";
    // Given here, the keyword hides libpq's own PGOPTIONS: it is kept too.
    if (const QByteArray fromEnvironment = qgetenv("PGOPTIONS"); !fromEnvironment.isEmpty())
        options = fromEnvironment + ' ' + options;
    for (const auto &[key, value] : address.options) {
        if (key == "options") {
            options = value + ' ' + options;
            continue;
        }
        keys.push_back(key);
        values.push_back(value);
    }
    keys.push_back("options");
    values.push_back(options);
    if (!has("application_name")) { keys.push_back("application_name"); values.push_back("Velmora"); }
    if (!has("connect_timeout")) { keys.push_back("connect_timeout"); values.push_back("10"); }
    // A line cut without a word (a cable, a sleeping router) is noticed
    // within half a minute instead of leaving a store waiting for an answer.
    for (const auto &[key, value] : {std::pair<QByteArray, QByteArray>{"keepalives_idle", "10"},
                                     {"keepalives_interval", "5"}, {"keepalives_count", "3"},
                                     {"tcp_user_timeout", "30000"}})
        if (!has(key)) { keys.push_back(key); values.push_back(value); }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    if (password) {
        keys.push_back("password");
        values.push_back(*password);
    }
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    return PQconnectdbParams(k.data(), v.data(), 0);
}

// A name the server folded to lower case, as the statement wrote it.
QString asWritten(const QString &name, const QByteArray &statement)
{
    const QString text = QString::fromUtf8(statement);
    const QRegularExpression word(u"\\b"_s + QRegularExpression::escape(name) + u"\\b"_s,
                                  QRegularExpression::CaseInsensitiveOption);
    const auto m = word.match(text);
    return m.hasMatch() ? m.captured(0) : name;
}

} // namespace

QString serverText(const char *text)
{
    return QString::fromUtf8(text ? text : "").trimmed();
}

QString lostConnection(const QString &place)
{
    return u"انقطع الاتصال ب%1 قبل أن يتم الأمر؛ أعد المحاولة بعد عودة الخادم."_s.arg(place);
}

EngineError serverResultError(PGconn *conn, const ServerAddress &address, PGresult *result, const QString &what,
                              const QByteArray &statement)
{
    const QString place = address.shown();
    if (PQstatus(conn) != CONNECTION_OK)
        return EngineError(lostConnection(place), kState).markAnswerLost();
    const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    const QString text = serverText(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)
                                           : PQerrorMessage(conn));
    static const QRegularExpression quotedName(u"\"([^\"]+)\""_s);
    static const QRegularExpression function(u"function ([\\w.]+)\\("_s);
    static const QRegularExpression column(u"column ([\\w.\"]+) does not exist"_s);
    if (state.startsWith(u"08"_s) || state == u"57P01"_s || state == u"57P02"_s || state == u"57P03"_s)
        return EngineError(lostConnection(place), kState).markAnswerLost();
    if (state == u"57014"_s)
        return EngineError(u"%1: استغرق العمل في %2 وقتاً أطول من المسموح فأوقفه البرنامج، ولم يتم منه شيء. أعد المحاولة بعد قليل."_s
                               .arg(what, place), kState);
    if (state == u"55P03"_s)
        return EngineError(u"%1: السجل في %2 محجوز لعمل آخر (موظف يحفظ، أو المالك يستبدل سجلات المديرية) منذ ثوانٍ، فلم يتم شيء. أعد المحاولة بعد قليل."_s
                               .arg(what, place), kState);
    if (state == u"42P01"_s)
        return EngineError(u"الجدول %1 غير موجود في %2."_s.arg(asWritten(quotedName.match(text).captured(1), statement), place));
    if (state == u"42703"_s) {
        QString name = column.match(text).captured(1);
        name.remove(u'"');
        name = asWritten(name.section(u'.', -1), statement);
        return EngineError(u"الحقل %1 غير موجود في %2."_s.arg(name, place));
    }
    if (state == u"42883"_s)
        return EngineError(u"الدالة %1 لا يعرفها خادم %2."_s.arg(function.match(text).captured(1), place));
    if (state == u"42501"_s)
        return EngineError(u"لا يملك المستخدم %1 صلاحية هذا العمل في %2."_s.arg(leftToRight(address.user), place), kState);
    if (state == u"40001"_s || state == u"40P01"_s)
        return EngineError(u"%1 مشغولة بعمل مستخدم آخر الآن؛ لم يحفظ شيء. أعد المحاولة."_s.arg(place), kState);
    if (state == u"25006"_s)
        return EngineError(u"لا يمكن الكتابة في %1: القاعدة للقراءة فقط الآن."_s.arg(place), kState);
    if (state.startsWith(u"54"_s))
        return EngineError(u"%1: قيمة أطول مما يقبله الخادم في %2 (في حقلها أو في فهرسه)، فلم يتم شيء. اختصرها ثم أعد المحاولة."_s
                               .arg(what, place), kState);
    if (state.startsWith(u"22"_s) || state.startsWith(u"23"_s))
        return EngineError(u"%1: رفض الخادم قيمة لا تناسب حقلها في %2، ولم يحفظ شيء."_s.arg(what, place), kState);
    if (state.startsWith(u"53"_s))
        return EngineError(u"%1: لا يملك الخادم الآن ما يلزم لهذا العمل في %2 (مساحة القرص أو الذاكرة أو عدد الاتصالات)، فلم يتم شيء. أخبر مسؤول الخادم."_s
                               .arg(what, place), kState);
    if (state.startsWith(u"XX"_s) || state.startsWith(u"58"_s))
        return EngineError(u"%1: أصاب الخادم عطل داخلي في %2، فلم يتم شيء. أخبر مسؤول الخادم."_s.arg(what, place), kState);
    // Anything else the server refuses is still said as a sentence, its
    // code kept for the server's administrator.
    return EngineError(u"%1: رفض الخادم هذا العمل في %2، فلم يتم منه شيء (رمز الخطأ عند الخادم %3)."_s
                           .arg(what, place, state.isEmpty() ? u"?"_s : state), kState);
}

const ServerTimeouts &serverTimeouts()
{
    return g_timeouts;
}

void setServerTimeouts(int storeLockMs, int storeStatementMs, int longLockMs, int longStatementMs)
{
    g_timeouts = {storeLockMs, storeStatementMs, longLockMs, longStatementMs};
}

PGconn *openServerConnection(const QString &uri, const ServerAddress &address)
{
    // A password the clerk typed is kept in memory for the run only, so the
    // reports' own connections do not ask again.
    static QHash<QString, QByteArray> typed;
    const auto known = typed.constFind(uri);
    PGconn *conn = connectWith(address, known == typed.cend() ? std::nullopt : std::optional<QByteArray>(*known));
    bool asked = false;
    QByteArray given;
    while (PQstatus(conn) != CONNECTION_OK) {
        const bool wrongPassword = PQconnectionUsedPassword(conn)
                                   && serverText(PQerrorMessage(conn)).contains(u"password"_s, Qt::CaseInsensitive);
        if ((PQconnectionNeedsPassword(conn) || wrongPassword) && canAskPassword()) {
            const auto password = askPassword(address.shown(), asked);
            if (!password) {
                PQfinish(conn);
                throw EngineError(u"لم تدخل كلمة المرور للاتصال ب%1."_s.arg(address.shown()));
            }
            asked = true;
            given = password->toUtf8();
            PQfinish(conn);
            conn = connectWith(address, given);
            continue;
        }
        const EngineError error = connectionError(conn, address, asked);
        PQfinish(conn);
        throw error;
    }
    // What was reached decides, not the text of the location: a service
    // file, PGHOST or PGHOSTADDR, or a name that merely looks local may lead
    // elsewhere. Plain text is for this machine's loopback or a socket only,
    // unless the location itself says sslmode=disable.
    const bool disabled = std::any_of(address.options.begin(), address.options.end(), [](const auto &o) {
        return o.first == "sslmode" && o.second == "disable";
    });
    const Reached reached = reachedBy(conn);
    if (!PQsslInUse(conn) && !reached.loopback && !disabled) {
        PQfinish(conn);
        throw EngineError(u"رُفض الاتصال ب%1: وصل البرنامج إلى %2 دون تشفير (TLS)، وهو ليس هذا الجهاز؛ لا ترسل سجلات"
                          u" المكتب إلى جهاز آخر دون تشفير. اطلب من مسؤول الخادم تشغيل TLS."_s
                              .arg(address.shown(), leftToRight(reached.shown)));
    }
    if (asked)
        typed.insert(uri, given);
    PQsetNoticeProcessor(conn, dropNotice, nullptr);
    return conn;
}
