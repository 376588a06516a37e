// Import figures on the 20,000-record Access file, with the two floors
// measured in the same run: mdb-export alone reading Data2009, and writing
// the same rows into a new encrypted database in one transaction.
// The import is timed twice: alone, and with the employee window's record
// check over the imported staff (names measured in the test face), as the
// command line and the menu run it.
// Usage: bench_import [ACCESS_FILE] [runs]
//   (default file: ../shared/fixtures/access/access-20k.mdb beside the sources)
#include "app/staffwindowcheck.h"
#include "employees/heldrecords.h"
#include "import/accessfile.h"
#include "import/accessimport.h"
#include "import/accessreader.h"
#include "data/database.h"
#include "data/newdatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

#include "testsupport.h"

using namespace Qt::StringLiterals;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The import alone, in a process of its own, so that its peak memory is its own.
int childImport(const QString &source, const QString &folder, bool windowCheck)
{
    ImportOptions options;
    options.source = source;
    options.programFolder = folder;
    options.replace = true;
    if (windowCheck) {
        if (!loadTestFont())
            return 1;
        options.windowCheck = staffWindowCheck();
        if (!options.windowCheck.widthsJudged)
            return 1;
    }
    try {
        QElapsedTimer t;
        t.start();
        const ImportReport report = importAccessFile(options);
        const qint64 inside = t.nsecsElapsed();
        // The check alone over the imported file, with and without the widths.
        qint64 check = 0, withoutWidths = 0;
        if (windowCheck) {
            auto db = Database::open(databasePath(folder), databasePassword(folder), true);
            t.restart();
            heldRecords(*db, true);
            check = t.nsecsElapsed();
            t.restart();
            heldRecords(*db, false);
            withoutWidths = t.nsecsElapsed();
        }
        std::printf("%lld %lld %lld %lld %lld\n", inside, report.table(u"Data2009"_s)->written,
                    qint64(report.held.size()), check, withoutWidths);
    } catch (const EngineError &e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The import reads the Access file through a copy of this program.
    if (const std::optional<int> status = playAccessReader(argc, argv))
        return *status;
    if (argc == 4 && std::string(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        return childImport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), false);
    }
    if (argc == 4 && std::string(argv[1]) == "--child-checked") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv); // names are measured with a font
        return childImport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), true);
    }
    QCoreApplication app(argc, argv);
    const QString source = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMORA_ACCESS_20K))
                               .absoluteFilePath();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!QFileInfo(source).isFile()) {
        std::fprintf(stderr, "no such file: %s\n", qUtf8Printable(source));
        return 2;
    }
    const QString self = QCoreApplication::applicationFilePath();

    // The import, each run into a folder whose database is replaced.
    std::vector<double> wall, inside;
    double peak = 0;
    qint64 rows = 0;
    QTemporaryDir dir;
    createDatabase(databasePath(dir.path()), databasePassword(dir.path()));
    for (int i = 0; i < runs; ++i) {
        // Measured through a pipe of the child's own timer and the wall clock.
        QProcess child;
        QElapsedTimer t;
        t.start();
        child.start(self, {u"--child"_s, source, dir.path()});
        child.waitForFinished(-1);
        const double seconds = t.nsecsElapsed() / 1e9;
        if (child.exitCode() != 0) {
            std::fprintf(stderr, "%s", child.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        inside.push_back(out.value(0).toLongLong() / 1e9);
        rows = out.value(1).toLongLong();
        wall.push_back(seconds);
    }
    // The largest resident size any of those processes reached, as the
    // kernel counted it (taken before any other child process runs).
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    peak = usage.ru_maxrss / 1024.0;
    // Processor time is what the import itself costs when others share the machine.
    const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
                        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6) / runs;

    // The same import with the window's record check, in processes of their own.
    std::vector<double> checkedWall, checkedInside, checkAlone, checkWithoutWidths;
    qint64 held = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QElapsedTimer t;
        t.start();
        child.start(self, {u"--child-checked"_s, source, dir.path()});
        child.waitForFinished(-1);
        const double seconds = t.nsecsElapsed() / 1e9;
        if (child.exitCode() != 0) {
            std::fprintf(stderr, "checked import failed %s", child.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        checkedInside.push_back(out.value(0).toLongLong() / 1e9);
        held = out.value(2).toLongLong();
        checkAlone.push_back(out.value(3).toLongLong() / 1e9);
        checkWithoutWidths.push_back(out.value(4).toLongLong() / 1e9);
        checkedWall.push_back(seconds);
    }

    // Floor 1: mdb-export alone reading the staff table.
    std::vector<double> exportRuns;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(u"mdb-export"_s, {u"-D"_s, u"%Y-%m-%d"_s, source, u"Data2009"_s});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::fprintf(stderr, "mdb-export failed (package mdbtools)\n");
            return 1;
        }
        exportRuns.push_back(t.nsecsElapsed() / 1e9);
    }

    // Floor 2: the same rows, already in memory, into a new encrypted
    // database in one transaction.
    std::vector<std::vector<QVariant>> staff;
    QStringList columns;
    {
        auto header = readJetHeader(AccessFile::firstPage(source));
        AccessFile file(source, *header);
        auto table = file.table(u"Data2009"_s);
        columns = table->columns();
        while (table->next()) {
            std::vector<QVariant> row;
            for (const AccessValue &v : table->row())
                row.push_back(v.kind == AccessValue::Kind::Null      ? QVariant()
                              : v.kind == AccessValue::Kind::Integer ? QVariant(v.integer)
                                                                     : QVariant(v.text));
            staff.push_back(std::move(row));
        }
    }
    std::vector<double> writeRuns;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir target;
        const QString path = databasePath(target.path());
        QElapsedTimer t;
        t.start();
        QFile(path).open(QIODevice::WriteOnly);
        auto db = Database::open(path, databasePassword(target.path()));
        db->exec(u"PRAGMA cache_size = -65536"_s);
        Transaction transaction(*db);
        writeSchemaAndSeed(*db);
        QStringList marks;
        for (qsizetype c = 0; c < columns.size(); ++c)
            marks << u"?"_s;
        auto st = db->prepare(u"INSERT INTO Data2009 (%1) VALUES (%2)"_s.arg(columns.join(u','), marks.join(u',')));
        for (const auto &row : staff) {
            for (size_t c = 0; c < row.size(); ++c)
                st.bind(int(c) + 1, row[c]);
            st.run();
            st.reset();
        }
        transaction.commit();
        db.reset();
        writeRuns.push_back(t.nsecsElapsed() / 1e9);
    }

    // The imported staff rows, hashed the way the file's summary was.
    QString hashNote = u"no summary.json beside the file"_s;
    const QString summaryPath = QFileInfo(source).absoluteDir().filePath(
        u"expected/%1/summary.json"_s.arg(QFileInfo(source).completeBaseName()));
    QFile summaryFile(summaryPath);
    if (summaryFile.open(QIODevice::ReadOnly)) {
        const QJsonObject summary = QJsonDocument::fromJson(summaryFile.readAll()).object();
        const QJsonArray order = summary.value(u"Data2009_columns"_s).toArray();
        const QStringList integers = {u"Kind"_s, u"TitelIn"_s, u"JopJop"_s, u"KaKa"_s, u"Daraga"_s, u"Mada1"_s};
        QStringList names;
        for (const QJsonValue &v : order)
            names << v.toString();
        auto db = Database::open(databasePath(dir.path()), databasePassword(dir.path()), true);
        auto st = db->prepare(u"SELECT %1 FROM Data2009 ORDER BY ID"_s.arg(names.join(u',')));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        while (st.step()) {
            QJsonArray row;
            for (int c = 0; c < names.size(); ++c) {
                const QVariant v = st.value(c);
                if (v.isNull())
                    row.append(QJsonValue::Null);
                else if (integers.contains(names.at(c)))
                    row.append(v.toLongLong());
                else
                    row.append(v.toString());
            }
            hash.addData(QJsonDocument(row).toJson(QJsonDocument::Compact) + '\n');
        }
        hashNote = hash.result().toHex() == summary.value(u"Data2009_sha256"_s).toString().toLatin1()
            ? u"equal to summary.json"_s
            : u"DIFFERENT from summary.json"_s;
    }

    std::printf("file                                   %s\n", qUtf8Printable(QDir::toNativeSeparators(source)));
    std::printf("staff rows imported                    %lld\n", rows);
    std::printf("import, whole program run              %.3f s (median of %d; target < 1 s)\n", median(wall), runs);
    std::printf("import call alone                      %.3f s\n", median(inside));
    std::printf("processor time of one import process   %.3f s (user + system, mean)\n", cpu);
    std::printf("peak memory of the import process      %.1f MB (target < 200 MB)\n", peak);
    std::printf("import with the window's check, run  %.3f s (median; %lld records held)\n", median(checkedWall), held);
    std::printf("import call with the window's check    %.3f s\n", median(checkedInside));
    std::printf("the check alone over the staff         %.3f s (%.3f s without measuring names)\n",
                median(checkAlone), median(checkWithoutWidths));
    std::printf("floor: mdb-export Data2009             %.3f s\n", median(exportRuns));
    std::printf("floor: rows into a new encrypted file  %.3f s (one transaction)\n", median(writeRuns));
    std::printf("staff rows hash                        %s\n", qUtf8Printable(hashNote));
    return 0;
}
