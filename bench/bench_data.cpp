// Data engine figures on a generated file of 100,000 employee records.
// Usage: bench_data [records]   (prints one line per figure)
#include "data/datacontrol.h"
#include "seed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchkit.h"

using namespace benchkit;

namespace {



// Reads the VmRSS line of /proc/self/status and returns its number in kB, or -1 when the file
// can't be opened or has no such line; for example "VmRSS:   52344 kB" becomes "52344 kB" after
// mid(6) and trim, and the first word gives 52344.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = databasePath(dir.path());
    const QString password = databasePassword(dir.path());
    createDatabase(path, password);
    addSampleEmployees(path, password, count);

    const RecordSource order = RecordSource::of(QStringLiteral("Data2009")).orderedBy({QStringLiteral("TitelIn"), QStringLiteral("Kind"), QStringLiteral("JopJop"), QStringLiteral("Daraga"), QStringLiteral("DateMoahal")});

    std::vector<double> floorRuns, refreshRuns;
    DataControl dc(nullptr, QStringLiteral("Data1"));
    dc.setPassword(password);
    dc.setDatabaseName(path);
    dc.setRecordSource(order);
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        dc.refresh();
        refreshRuns.push_back(ms(t));
    }
    // The floor: the engine alone reading the same ordering's keys.

    auto db = Database::open(path, password);
    // The floor query uses the same ORDER BY as the record source, so the ratio printed below
    // compares the data layer with the bare engine doing the same ordered read.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        auto st = db->prepare(QStringLiteral("select ID from Data2009 order by TitelIn,Kind,JopJop,Daraga,DateMoahal"));
        std::vector<qint64> keys;
        while (st.step())
            keys.push_back(st.value(0).toLongLong());
        floorRuns.push_back(ms(t));
    }

    // Memory is sampled after the refreshes and the floor reads, but before any moves, finds or
    // commits.
    const long rss = residentKb();
    const double floorMs = percentile(floorRuns, 0.5), refreshMs = percentile(refreshRuns, 0.5);
    std::printf("records                       %d\n", dc.recordset().recordCount());
    std::printf("refresh, title ordering       %.2f ms (median of 5)\n", refreshMs);
    std::printf("engine alone, same keys       %.2f ms\n", floorMs);
    std::printf("ratio                         %.2f (target <= 1.5)\n", refreshMs / floorMs);
    std::printf("resident memory after refresh %.1f MB (target < 100)\n", rss / 1024.0);

    std::vector<double> moves;
    Recordset &rs = dc.recordset();
    // Up to 20000 single steps are timed, stopping early at eof, so a small file gives fewer
    // samples.
    for (int i = 0; i < 20000 && !rs.eof(); ++i) {
        QElapsedTimer t;
        t.start();
        rs.moveNext();
        moves.push_back(ms(t));
    }
    std::printf("MoveNext median / p99         %.4f / %.4f ms (target p99 < 1)\n",
                percentile(moves, 0.5), percentile(moves, 0.99));

    std::vector<double> finds;
    for (int i = 0; i < 200; ++i) {
        rs.moveFirst();
        // The multiplier spreads 200 lookups over the file; with 100000 records, i = 13 gives
        // 102947 % 100000 = 2947. The value is read before the timer starts, and the move to the
        // first record resets each search's start.
        const QVariant id = rs.valueAt((i * 7919) % rs.recordCount(), QStringLiteral("Num14"));
        QElapsedTimer t;
        t.start();
        rs.findFirst(QStringLiteral("Num14"), id);
        finds.push_back(ms(t));
        // A miss is reported but its time stays in the sample.
        if (rs.noMatch())
            std::printf("FindFirst missed %s\n", qPrintable(id.toString()));
    }
    std::printf("FindFirst by Num14 median/max %.3f / %.3f ms (target < 10)\n",
                percentile(finds, 0.5), percentile(finds, 1.0));

    std::vector<double> commits;
    for (int i = 0; i < 100; ++i) {
        // Positions 0, 13, …, 1287 are used, so each commit writes a different record; only
        // updateRecord is timed.
        rs.setAbsolutePosition(i * 13);
        rs.setField(QStringLiteral("LastKestrin"), QStringLiteral("لجنة %1").arg(i));
        QElapsedTimer t;
        t.start();
        dc.updateRecord();
        commits.push_back(ms(t));
    }
    std::printf("commit of one edited record   %.3f ms median, %.3f p99 (target < 5)\n",
                percentile(commits, 0.5), percentile(commits, 0.99));
    return 0;
}
