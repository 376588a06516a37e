// The records on a PostgreSQL server on this machine, over TCP on
// 127.0.0.1, with 100,000 generated employee records: each figure beside
// its floor measured in the same run (the same statement through plain
// libpq). The server is a private cluster started for the run.
// Usage: bench_server [records]
#include "data/copydatabase.h"
#include "data/database.h"
#include "data/datacontrol.h"
#include "employees/employeewindow.h"
#include "form3kit.h"
#include "reports/output/reportoutput.h"
#include "reports/output/reportpdf.h"
#include "seed.h"
#include "testserver.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <vector>

#include "benchkit.h"

using namespace benchkit;

namespace {





// The floor: one statement through libpq alone, on a connection of its own.
std::vector<double> floorOf(const QString &uri, int runs, const char *sql, int params = 0, const char *value = nullptr)
{
    // The connection is separate from the program's data layer, so the floor measures libpq and
    // the server alone.
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    // Holds the one parameter, if there is one. With params 0, libpq does not read it.
    const char *values[] = {value};
    // Each run executes the statement and frees the result with PQclear, so a figure covers
    // sending, executing and receiving the whole result.
    auto out = timeIt(runs, [&] { PQclear(PQexecParams(conn, sql, params, nullptr, values, nullptr, nullptr, 0)); });
    PQfinish(conn);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // Set unconditionally, so the windows measured below open without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Defaults to 100,000 records. A non-numeric argument gives 0 through atoi.
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    TestServer *server = TestServer::instance();
    if (!server) {
        std::fprintf(stderr, "the PostgreSQL cluster did not start\n");
        return 1;
    }

    Fixture fx;
    loadTestFont();
    // The records are generated into the fixture's file database. They are the source that is
    // copied to the server below.
    addSampleEmployees(fx.dbPath(), databasePassword(fx.folder()), count, 1, stretchToGauge);
    fx.closeDb();
    const QString uri = server->uri(server->newDatabase());
    // Same database as uri, the last path segment, but reached as the role clerk1. The reports and
    // windows below use this role.
    const QString clerk = server->uri(uri.section(u'/', -1), QStringLiteral("clerk1"));
    {
        CopyOptions options;
        options.filePassword = databasePassword(fx.folder());
        QElapsedTimer t;
        t.start();
        // The copy is timed once, as one whole operation, against a 10 s target.
        copyDatabase(fx.dbPath(), uri, options);
        std::printf("%-40s %8.2f ms   target < 10000 ms (%d records)\n", "--copy-from file to server", ms(t), count);
    }
    // ANALYZE after the bulk copy gives the server's planner statistics for the new rows before
    // anything is timed.
    server->superuser(QStringLiteral("VACUUM ANALYZE"), uri.section(u'/', -1));

    // Every report on the file, then on the server (each run is one whole command).
    const QString commercial = QStringLiteral("( موجهو المواد التجارية )");
    struct Run { const char *file; std::optional<QString> title; };
    const std::vector<Run> reports{{"Seryy1.rpt", commercial}, {"EhsaaN.rpt", std::nullopt},
                                   {"Sdata.rpt", std::nullopt}, {"SortRoasaa.rpt", std::nullopt}};
    // The report definitions are copied into the fixture folder, where runToPdf looks for them by
    // file name.
    for (const char *r : {"Seryy1.rpt", "EhsaaN.rpt", "Sdata.rpt", "SortRoasaa.rpt"})
        QFile::copy(QStringLiteral(VELMORA_REPORT_SOURCES "/") + QLatin1String(r), fx.folder() + u'/' + QLatin1String(r));
    QTemporaryDir out;
    for (const Run &r : reports) {
        std::vector<double> onFile, onServer;
        // File and server alternate, twice each. An empty override keeps a run on the file; the
        // clerk URI sends it to the server.
        for (int i = 0; i < 2; ++i) {
            setDatabaseLocationOverride(QString());
            onFile.push_back(timeIt(1, [&] { runToPdf(fx.folder(), QLatin1String(r.file), r.title, out.filePath(QStringLiteral("f.pdf"))); }).front());
            setDatabaseLocationOverride(clerk);
            onServer.push_back(timeIt(1, [&] { runToPdf(fx.folder(), QLatin1String(r.file), r.title, out.filePath(QStringLiteral("s.pdf"))); }).front());
        }
        // With two runs, percentile 0.5 takes index 1, the slower run of each pair.
        const double f = percentile(onFile, 0.5), s = percentile(onServer, 0.5);
        std::printf("%-40s file %8.1f ms   server %8.1f ms   ratio %.2f (target <= 1.5)\n",
                    qPrintable(QStringLiteral("report ") + QLatin1String(r.file)), f, s, s / f);
    }

    // The windows on the server, as a clerk.
    setDatabaseLocationOverride(clerk);
    form3kit::registerWindows();
    // Closing and then flushing deferred deletes removes each window before the next of the five
    // openings.
    auto openOnce = [] {
        EmployeeWindow *form = form3kit::showForm3AsMenu();
        form->startUp();
        QCoreApplication::processEvents();
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    {
        // The menu's connection is open while the window opens, as in the program.
        auto menu = Database::shared(clerk, QString());
        report("open Form3 through start-up", timeIt(5, openOnce), QStringLiteral("   target < 300 ms"));
    }
    EmployeeWindow *form = form3kit::showForm3AsMenu();
    form->startUp();
    const auto next = timeIt(200, [&] { form->moveNext(); });
    // A mid-table key, 50000 for 100,000 records, for the one-row floor.
    const QByteArray someId = QByteArray::number(count / 2);
    const auto nextFloor = floorOf(clerk, 200, "SELECT * FROM \"Data2009\" WHERE \"ID\" = $1", 1, someId.constData());
    report("floor: one row by key", nextFloor);
    report("Command4 next (MoveNext)", next, QStringLiteral("   target p99 < 2 ms"));

    // The same five ordering keys as the title ordering, sorted over the whole table.
    const auto titleFloor = floorOf(clerk, 10, "SELECT \"ID\" FROM \"Data2009\" ORDER BY \"TitelIn\" NULLS FIRST,\"Kind\" NULLS FIRST,"
                                    "\"JopJop\" NULLS FIRST,\"Daraga\" NULLS FIRST,\"DateMoahal\" NULLS FIRST");
    report("floor: title ordering keys", titleFloor);
    std::vector<double> toNames, toTitles;
    // Each switchOrdering call flips the ordering, so each pair times one switch to names and then
    // one to titles. The labels hold only if the form starts in title ordering.
    for (int i = 0; i < 10; ++i) {
        for (auto *runs : {&toNames, &toTitles}) {
            QElapsedTimer t;
            t.start();
            form->switchOrdering();
            runs->push_back(ms(t));
        }
    }
    // Target is 1.5 times the median floor. A 40 ms floor, for example, gives 60.0 ms.
    report("Label31 switch to title ordering", toTitles,
           QStringLiteral("   target <= %1 ms (1.5 x floor)").arg(1.5 * percentile(titleFloor, 0.5), 0, 'f', 1));
    const auto nameFloor = floorOf(clerk, 10, "SELECT \"ID\" FROM \"Data2009\" ORDER BY \"NameKey\" NULLS FIRST, \"ID\" NULLS FIRST");
    report("floor: alphabetical keys", nameFloor);
    report("Label31 switch to alphabetical", toNames);
    form->close();

    // MoveNext of the data layer: the row read when it becomes current.
    {
        DataControl dc;
        dc.setDatabaseName(clerk);
        // Ordered by the same keys as the title-ordering floor, so moveNext walks the table in
        // title order.
        dc.setRecordSource(RecordSource::of(QStringLiteral("Data2009")).orderedBy({QStringLiteral("TitelIn"), QStringLiteral("Kind"), QStringLiteral("JopJop"), QStringLiteral("Daraga"), QStringLiteral("DateMoahal")}));
        dc.refresh();
        Recordset &rs = dc.recordset();
        report("Recordset::moveNext (data layer)", timeIt(1000, [&] { rs.moveNext(); }),
               QStringLiteral("   target p99 < 2 ms"));
    }
    // A commit: one edited field stored through the data control.
    {
        DataControl dc;
        dc.setDatabaseName(clerk);
        dc.setRecordSource(RecordSource::of(QStringLiteral("Data2009")));
        dc.refresh();
        Recordset &rs = dc.recordset();
        int i = 0;
        const auto commits = timeIt(300, [&] {
            // i grows each run, giving 010, 011, and so on, so every commit stores a changed
            // value.
            rs.setField(QStringLiteral("Tel"), QStringLiteral("01%1").arg(i++));
            dc.updateRecord();
        });
        // The floor updates the fixed row ID 1 with a constant value.
        const auto commitFloor = floorOf(clerk, 300, "UPDATE \"Data2009\" SET \"Tel\" = $1 WHERE \"ID\" = 1", 1, "0100");
        report("floor: UPDATE one field", commitFloor);
        report("commit (updateRecord)", commits, QStringLiteral("   target p99 < 10 ms"));
    }
    // Cleared, so nothing that runs after the benchmark still points at the server.
    setDatabaseLocationOverride(QString());
    return 0;
}
