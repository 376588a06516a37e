// Eight clerks at once on one server for a minute, each a process of its
// own with its own connection, through the data layer the windows use:
// moves, edits (70 %), adds (20 %) and deletes (10 %), one record in ten
// drawn from a hot set of 50 that every clerk shares. Then, from the
// database alone: every acknowledged edit is there or its clerk was told
// of a conflict; no national ID stored twice by the run; the floor is the
// same mix through plain libpq, without the program's checks.
// Halfway through, the owner replaces the records (--copy-from --replace of
// the same file), and the first clerk's line, through a proxy, is cut every
// few seconds: every store whose answer came back is there (or its record
// was deleted later, or replaced), none is stored twice.
// Usage: bench_clerks [records] [seconds] [clerks]
#include "data/copydatabase.h"
#include "data/database.h"
#include "data/datacontrol.h"
#include "cutproxy.h"
#include "seed.h"
#include "testserver.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <vector>

#include "benchkit.h"

using namespace benchkit;

namespace {


struct Tally
{
    qint64 ops = 0, edits = 0, adds = 0, deletes = 0, conflicts = 0, refusedIds = 0, errors = 0;
    qint64 setAside = 0;
    std::vector<double> saves;
};

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

// One clerk through the data layer. Writes "edit <id> <version> <token>"
// for every acknowledged edit, then the tally.
int session(const QString &uri, int seconds, quint32 seed, const QString &out)
{
    QRandomGenerator random(seed);
    Tally t;
    QFile log(out);
    log.open(QIODevice::WriteOnly);
    FakeDataAsks asks;
    asks.onNotice = [](const QString &) {};
    asks.conflictQuestion = [&](const RecordConflict &) {
        ++t.conflicts; // told; the clerk keeps the other's record
        return ConflictChoice::KeepTheirs;
    };
    DataControl dc;
    dc.setDatabaseName(uri);
    dc.setRecordSource(RecordSource::of(QStringLiteral("Data2009")).orderedBy({QStringLiteral("TitelIn"), QStringLiteral("Kind"), QStringLiteral("JopJop"), QStringLiteral("Daraga"), QStringLiteral("DateMoahal")}));
    dc.refresh();
    Recordset &rs = dc.recordset();
    rs.setUniqueField(QStringLiteral("Num14"), QStringLiteral("هذا الرقم موجود من قبل"));
    // A store that fails (the line cut, the records replaced) is tried
    // again a few times as a clerk would; records replaced meanwhile are
    // read again at once.
    int failuresInARow = 0;
    asks.storeFailureQuestion = [&](const QString &question) {
        const bool aside = question.contains(QStringLiteral("استبدل")) || ++failuresInARow > 5;
        if (aside) {
            ++t.setAside;
            failuresInARow = 0;
        }
        return aside;
    };
    // Until the store went through (or was set aside): what a clerk who
    // is told "not stored" does.
    auto store = [&] {
        for (int attempt = 0; attempt < 20; ++attempt) {
            try {
                dc.updateRecord();
                failuresInARow = 0;
                return true;
            } catch (const EngineError &e) {
                if (++t.errors < 20)
                    log.write("error " + e.message().toUtf8() + '\n');
                if (!rs.isDirty())
                    return false;
            }
        }
        return false;
    };
    std::vector<qint64> hot;
    for (int i = 0; i < 50; ++i)
        hot.push_back(rs.keyAt(i * 7));
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        try {
            // A move: to a hot record one time in ten, else somewhere in the list.
            const qint64 key = random.bounded(10) == 0 ? hot[random.bounded(int(hot.size()))] : -1;
            int at = random.bounded(qMax(1, rs.recordCount()));
            if (key >= 0)
                for (int i = 0; i < rs.recordCount(); ++i)
                    if (rs.keyAt(i) == key) { at = i; break; }
            rs.setAbsolutePosition(at);
            const int what = random.bounded(10);
            QElapsedTimer save;
            if (what < 7) {
                const QString token = QStringLiteral("s%1-%2").arg(seed).arg(++n);
                const qint64 id = rs.keyAt(rs.absolutePosition());
                const qint64 conflictsBefore = t.conflicts;
                rs.setField(QStringLiteral("Tel"), token);
                save.start();
                const bool stored = store();
                t.saves.push_back(save.nsecsElapsed() / 1e6);
                if (stored && t.conflicts == conflictsBefore && rs.absolutePosition() >= 0
                    && rs.absolutePosition() < rs.recordCount() && rs.keyAt(rs.absolutePosition()) == id)
                    log.write(QStringLiteral("edit %1 %2 %3 %4\n").arg(id).arg(rs.field(QStringLiteral("RowVersion")).toLongLong())
                                  .arg(token).arg(now()).toUtf8());
                ++t.edits;
            } else if (what < 9) {
                rs.addNew();
                const QString name = QStringLiteral("bench-%1-%2").arg(seed).arg(++n);
                rs.setField(QStringLiteral("Name"), name);
                // From a small set, so that clerks do type the same ID at times.
                rs.setField(QStringLiteral("Num14"), QStringLiteral("399%1").arg(random.bounded(2000), 11, 10, QLatin1Char('0')));
                save.start();
                try {
                    dc.updateRecord();
                    log.write(QStringLiteral("add %1 %2\n").arg(rs.keyAt(rs.absolutePosition())).arg(now()).toUtf8());
                } catch (const EngineError &e) {
                    if (e.message().contains(QStringLiteral("هذا الرقم موجود من قبل")))
                        ++t.refusedIds;
                    else if (store() && !rs.isNewRow())
                        log.write(QStringLiteral("add %1 %2\n").arg(rs.keyAt(rs.absolutePosition())).arg(now()).toUtf8());
                    if (rs.isNewRow())
                        rs.deleteCurrent(); // the new row is dropped
                }
                t.saves.push_back(save.nsecsElapsed() / 1e6);
                ++t.adds;
            } else {
                save.start();
                rs.deleteCurrent();
                t.saves.push_back(save.nsecsElapsed() / 1e6);
                ++t.deletes;
            }
            ++t.ops;
        } catch (const EngineError &e) {
            if (++t.errors < 20)
                log.write("error " + e.message().toUtf8() + '\n');
        }
    }
    log.write(QStringLiteral("tally %1 %2 %3 %4 %5 %6 %7 %8\n").arg(t.ops).arg(t.edits).arg(t.adds).arg(t.deletes)
                  .arg(t.conflicts).arg(t.refusedIds).arg(t.errors).arg(t.setAside).toUtf8());
    for (double s : t.saves)
        log.write(QByteArray("save ") + QByteArray::number(s, 'f', 3) + '\n');
    return 0;
}

// The same mix through plain libpq: no versions, no locks, no checks.
int floorSession(const QString &uri, int seconds, quint32 seed, const QString &out)
{
    QRandomGenerator random(seed);
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    PGresult *ids = PQexec(conn, "SELECT \"ID\" FROM \"Data2009\"");
    std::vector<QByteArray> keys;
    for (int i = 0; i < PQntuples(ids); ++i)
        keys.emplace_back(PQgetvalue(ids, i, 0));
    PQclear(ids);
    std::vector<double> saves;
    qint64 ops = 0;
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    auto run = [&](const char *sql, std::initializer_list<QByteArray> values) {
        std::vector<const char *> v;
        for (const QByteArray &b : values)
            v.push_back(b.constData());
        PQclear(PQexecParams(conn, sql, int(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
    };
    while (clock.elapsed() < seconds * 1000LL) {
        const QByteArray key = keys[random.bounded(int(keys.size()))];
        run("SELECT * FROM \"Data2009\" WHERE \"ID\" = $1", {key});
        const int what = random.bounded(10);
        QElapsedTimer save;
        save.start();
        if (what < 7)
            run("UPDATE \"Data2009\" SET \"Tel\" = $1 WHERE \"ID\" = $2", {QByteArray("f") + QByteArray::number(++n), key});
        else if (what < 9)
            // Each session's own IDs: the server keeps one record per ID.
            run("INSERT INTO \"Data2009\" (\"Name\", \"Num14\") VALUES ($1, $2)",
                {QByteArray("floor"), QByteArray::number(seed) + '-' + QByteArray::number(++n)});
        else
            run("DELETE FROM \"Data2009\" WHERE \"ID\" = $1", {key});
        saves.push_back(save.nsecsElapsed() / 1e6);
        ++ops;
    }
    PQfinish(conn);
    QFile log(out);
    log.open(QIODevice::WriteOnly);
    log.write("tally " + QByteArray::number(ops) + " 0 0 0 0 0 0 0\n");
    for (double s : saves)
        log.write(QByteArray("save ") + QByteArray::number(s, 'f', 3) + '\n');
    return 0;
}

// Runs the clerks; meanwhile, unless for the floor, cuts the line of the
// first one (through `proxy`) every three seconds and has the owner replace
// the records halfway (`replace`). Returns when the replace was done (ms
// since the epoch; 0 when none).
qint64 runClerks(const QString &program, const QStringList &uris, int seconds, bool floor, const QString &folder,
                 CutProxy *proxy, const std::function<void()> &replace)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < uris.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(program, {floor ? QStringLiteral("--floor") : QStringLiteral("--session"), uris.at(i),
                           QString::number(seconds), QString::number(i + 1), folder + QStringLiteral("/clerk%1").arg(i + 1)});
        children.push_back(std::move(p));
    }
    qint64 replaced = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 nextCut = 3000;
    auto running = [&] {
        return std::any_of(children.begin(), children.end(), [](auto &p) { return p->state() != QProcess::NotRunning; });
    };
    while (!floor && running()) {
        // The children's ends are noticed by the event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
        if (proxy && clock.elapsed() >= nextCut) {
            proxy->cutNow();
            nextCut += 3000;
        }
        if (!replaced && clock.elapsed() >= seconds * 500LL) {
            replace();
            replaced = now();
        }
    }
    for (auto &p : children)
        p->waitForFinished(-1);
    return replaced;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && (qstrcmp(argv[1], "--session") == 0 || qstrcmp(argv[1], "--floor") == 0)) {
        QCoreApplication app(argc, argv);
        const auto f = qstrcmp(argv[1], "--floor") == 0 ? floorSession : session;
        return f(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), quint32(std::atoi(argv[4])), QString::fromLocal8Bit(argv[5]));
    }
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int clerks = argc > 3 ? std::atoi(argv[3]) : 8;
    TestServer *server = TestServer::instance();
    if (!server) {
        std::fprintf(stderr, "the PostgreSQL cluster did not start\n");
        return 1;
    }
    QTemporaryDir work;
    DataFixture fx;
    addSampleEmployees(databaseFilePath(fx.folder()), databasePassword(fx.folder()), records);
    fx.closeDb();
    const QString name = server->newDatabase();
    CopyOptions options;
    options.filePassword = databasePassword(fx.folder());
    copyDatabase(databaseFilePath(fx.folder()), server->uri(name), options);
    server->superuser(QStringLiteral("VACUUM ANALYZE"), name);
    QStringList uris;
    for (int i = 0; i < clerks; ++i)
        uris << server->uri(name, i % 2 ? QStringLiteral("clerk2") : QStringLiteral("clerk1"));
    CutProxy proxy(server->port());
    QStringList programUris = uris;
    programUris[0].replace(QStringLiteral(":%1/").arg(server->port()), QStringLiteral(":%1/").arg(proxy.port()));
    qint64 replaceMs = 0;
    QStringList ownerTold;
    auto replace = [&] {
        CopyOptions again = options;
        again.replace = true;
        again.beforeReplace = [&](const QStringList &logins) { ownerTold = logins; };
        QElapsedTimer t;
        t.start();
        copyDatabase(databaseFilePath(fx.folder()), server->uri(name), again);
        replaceMs = t.elapsed();
    };

    for (bool floor : {false, true}) {
        const qint64 replacedAt = runClerks(QCoreApplication::applicationFilePath(), floor ? uris : programUris, seconds,
                                            floor, work.path(), floor ? nullptr : &proxy, replace);
        Tally all;
        QMap<qint64, QPair<qint64, QByteArray>> lastAck; // id -> (version, token), after the replace
        QList<qint64> added;                              // acknowledged after the replace
        QMap<QByteArray, int> errorKinds;                 // the first words of the failures said
        for (int i = 1; i <= clerks; ++i) {
            QFile log(work.path() + QStringLiteral("/clerk%1").arg(i));
            log.open(QIODevice::ReadOnly);
            while (!log.atEnd()) {
                const QList<QByteArray> w = log.readLine().trimmed().split(' ');
                if (w.first() == "error") {
                    errorKinds[w.mid(1, 6).join(' ')]++;
                } else if (w.first() == "save") {
                    all.saves.push_back(w.at(1).toDouble());
                } else if (w.first() == "edit") {
                    // What was stored before the replace was replaced with the rest.
                    const qint64 id = w.at(1).toLongLong(), version = w.at(2).toLongLong();
                    if (w.at(4).toLongLong() > replacedAt && (!lastAck.contains(id) || lastAck[id].first < version))
                        lastAck[id] = {version, w.at(3)};
                } else if (w.first() == "add") {
                    if (w.at(2).toLongLong() > replacedAt)
                        added << w.at(1).toLongLong();
                } else if (w.first() == "tally") {
                    all.ops += w.at(1).toLongLong(); all.edits += w.at(2).toLongLong(); all.adds += w.at(3).toLongLong();
                    all.deletes += w.at(4).toLongLong(); all.conflicts += w.at(5).toLongLong();
                    all.refusedIds += w.at(6).toLongLong(); all.errors += w.at(7).toLongLong();
                    all.setAside += w.at(8).toLongLong();
                }
            }
        }
        std::printf("%s: %d clerks, %d s: %lld operations (%.0f per second), save p50 %.2f ms, p99 %.2f ms%s\n",
                    floor ? "floor (plain libpq)" : "program (data layer)", clerks, seconds, qlonglong(all.ops),
                    all.ops / double(seconds), percentile(all.saves, 0.5), percentile(all.saves, 0.99),
                    floor ? "" : "   target p99 < 50 ms");
        if (floor)
            break;
        std::printf("  edits %lld, adds %lld, deletes %lld; conflicts told %lld; IDs refused as taken %lld; failed stores told %lld,"
                    " typing set aside %lld\n",
                    qlonglong(all.edits), qlonglong(all.adds), qlonglong(all.deletes), qlonglong(all.conflicts),
                    qlonglong(all.refusedIds), qlonglong(all.errors), qlonglong(all.setAside));
        for (auto it = errorKinds.cbegin(); it != errorKinds.cend(); ++it)
            std::printf("    failure said (first of each clerk's): %d x %s ...\n", it.value(), it.key().constData());
        std::printf("  the owner's replace halfway: %lld ms, clerks named before it: %s; the first clerk's line cut %d times\n",
                    qlonglong(replaceMs), qPrintable(ownerTold.join(QLatin1Char(','))), proxy.cuts());
        // From the database alone.
        auto db = Database::open(server->uri(name), QString());
        // A record not there is lost unless the server logged its deletion.
        auto deletedLater = [&](qint64 id) {
            auto st = db->prepare(QStringLiteral("SELECT 1 FROM \"DeletedRecords\" WHERE \"TableName\" = 'Data2009' AND \"DeletedID\" = ?"));
            st.bind(1, id);
            return st.step();
        };
        qint64 there = 0, lost = 0, gone = 0;
        for (auto it = lastAck.cbegin(); it != lastAck.cend(); ++it) {
            auto st = db->prepare(QStringLiteral("SELECT Tel FROM Data2009 WHERE ID = ?"));
            st.bind(1, it.key());
            if (!st.step())
                (deletedLater(it.key()) ? gone : lost)++;
            else if (st.value(0).toString().toUtf8() == it.value().second)
                ++there;
            else
                ++lost;
        }
        auto twice = db->prepare(QStringLiteral("SELECT count(*) FROM (SELECT Num14 FROM Data2009 WHERE Num14 LIKE '399%'"
                                                " GROUP BY Num14 HAVING count(*) > 1) AS d"));
        twice.step();
        auto check = db->prepare(QStringLiteral("SELECT count(*) FROM Data2009 WHERE ID IS NULL OR RowVersion < 1"));
        check.step();
        qint64 addsThere = 0, addsGone = 0, addsLost = 0;
        for (qint64 id : std::as_const(added)) {
            auto st = db->prepare(QStringLiteral("SELECT 1 FROM Data2009 WHERE ID = ?"));
            st.bind(1, id);
            if (st.step())
                ++addsThere;
            else
                (deletedLater(id) ? addsGone : addsLost)++;
        }
        auto doubled = db->prepare(QStringLiteral("SELECT count(*) FROM (SELECT Name FROM Data2009 WHERE Name LIKE 'bench-%'"
                                                  " GROUP BY Name HAVING count(*) > 1) AS d"));
        doubled.step();
        std::printf("  after the replace: acknowledged edits (last per record): %lld there, %lld on records deleted later, %lld lost\n",
                    qlonglong(there), qlonglong(gone), qlonglong(lost));
        std::printf("  after the replace: acknowledged new records: %lld there, %lld deleted later, %lld lost;"
                    " records stored twice: %lld\n",
                    qlonglong(addsThere), qlonglong(addsGone), qlonglong(addsLost), doubled.value(0).toLongLong());
        std::printf("  national IDs stored twice by the run: %lld; rows failing integrity: %lld\n",
                    twice.value(0).toLongLong(), check.value(0).toLongLong());
    }
    return 0;
}
