// Report timings on a generated database of 100,000 employee records:
//   the 1-secret list of a title holding 5,000 of them (< 3 s, < 300 MB),
//   a 10,000-row 1-secret list (< 0.8 s),
//   the statistics report with its chart over all (< 1 s),
//   the desires form of the whole file (< 4 s, < 200 MB peak),
//   the one-page directorate statement (< 30 KB).
// Each report runs in a child process of its own, so that its peak memory
// is its own.
// The 10,000-row list saved as an Excel workbook: < 1.5 s.
//   bench_reports [records]      (needs no screen)
//   bench_reports --run FOLDER FILE [TITLE] PDF   (one run, for the above)
//   bench_reports --prepare FOLDER [records]      (the database of the
//       10,000-row list and the desires form, kept in FOLDER, for timing
//       or profiling the runs above one at a time)

#include "data/database.h"
#include "data/engineerror.h"
#include "reports/output/reportoutput.h"
#include "reports/output/reportpdf.h"
#include "reports/output/workbook/workbook.h"
#include "seed.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Lets the peak resident size count again from now: generating the records
// is not part of a report's cost.
void resetPeak()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double timeRun(const QString &folder, const QString &file, const std::optional<QString> &title,
               const QString &pdf)
{
    QElapsedTimer t;
    t.start();
    runToPdf(folder, file, title, pdf);
    return t.nsecsElapsed() / 1e9;
}

// The 1-secret list of a title holding 10,000 records, to .xlsx. Runs on a
// copy of the database in which records of other titles join the big title
// until it holds 10,000, so the other measures keep their data.
void benchWorkbook(const QString &folder, const QString &title)
{
    constexpr int rows = 10000;
    const QString here = QDir(folder).filePath(u"workbook"_s);
    if (!QDir().mkpath(here) || !QFile::copy(databasePath(folder), databasePath(here))
        || !QFile::copy(QDir(folder).filePath(u"Seryy00.rpt"_s), QDir(here).filePath(u"Seryy00.rpt"_s)))
        throw EngineError(u"cannot prepare the workbook folder"_s);
    {
        auto conn = Database::open(databasePath(here), databasePassword(here), false);
        Statement n = conn->prepare(u"SELECT COUNT(*) FROM Data2009 WHERE TitelIn = ?"_s);
        n.bind(1, benchBigTitle);
        n.step();
        const qint64 missing = rows - n.value(0).toLongLong();
        if (missing > 0) {
            Statement move = conn->prepare(
                u"UPDATE Data2009 SET TitelIn = ? WHERE ID IN "
                "(SELECT ID FROM Data2009 WHERE TitelIn <> ? ORDER BY ID LIMIT ?)"_s);
            move.bind(1, benchBigTitle);
            move.bind(2, benchBigTitle);
            move.bind(3, missing);
            move.step();
        }
    }
    const QString xlsx = QDir(here).filePath(u"list.xlsx"_s);
    resetPeak();
    QElapsedTimer t;
    t.start();
    runToWorkbook(here, u"Seryy00.rpt"_s, title, xlsx);
    const double seconds = t.nsecsElapsed() / 1e9;
    const long peak = peakKb();

    // the same list's data alone, and the workbook alone
    const ReportRequest request = ReportRequest::forProgram(here, u"Seryy00.rpt"_s, title);
    t.restart();
    const ReportDocument doc = ReportOutput::build(request);
    const double data = t.nsecsElapsed() / 1e9;
    qsizetype listed = 0;
    for (const ReportBlock &b : doc.blocks)
        listed += qsizetype(b.rows.size());
    t.restart();
    saveWorkbook(doc, QDir(here).filePath(u"again.xlsx"_s), {});
    const double write = t.nsecsElapsed() / 1e9;

    std::printf("1-secret list (%lld rows) to .xlsx: %.3f s  (target < 1.5 s), %.1f MB workbook\n",
                qint64(listed), seconds, QFileInfo(xlsx).size() / 1048576.0);
    std::printf("  of which reading the rows: %.3f s, writing the workbook: %.3f s; peak memory %.1f MB\n",
                data, write, peak / 1024.0);
}

struct Measured
{
    double seconds = 0;
    double cpu = 0;
    double peakMb = 0;
    int pages = 0;
};

// One run in a child process: wall time, processor time and its peak
// resident memory.
Measured runApart(const QString &folder, const QString &file, const std::optional<QString> &title,
                  const QString &pdf)
{
    QStringList args{u"--run"_s, folder, file};
    if (title)
        args << *title;
    args << pdf;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    Measured m;
    m.seconds = t.nsecsElapsed() / 1e9;
    const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).split(u' ');
    if (p.exitCode() != 0 || parts.size() < 3)
        throw EngineError(u"the run of "_s + file + u" failed"_s);
    m.cpu = parts.at(0).toDouble();
    m.peakMb = parts.at(1).toDouble() / 1024.0;
    m.pages = parts.at(2).toInt();
    return m;
}

int childRun(const QStringList &args)
{
    // FOLDER FILE [TITLE] PDF
    const QString folder = args.at(0), file = args.at(1), pdf = args.last();
    const std::optional<QString> title =
        args.size() == 4 ? std::optional<QString>(args.at(2)) : std::nullopt;
    const int pages = writeReportPdf(ReportOutput::build(ReportRequest::forProgram(folder, file, title)), pdf);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const double cpu = u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec
                       + u.ru_stime.tv_usec / 1e6;
    std::printf("%.3f %ld %d\n", cpu, u.ru_maxrss, pages);
    return 0;
}

// The generated records and the delivered definitions in `folder`.
void prepare(const QString &folder, int records)
{
    const QDir definitions(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath()
                           + u"/../resources/reports"_s);
    std::printf("generating %d records...\n", records);
    createDatabase(databasePath(folder), databasePassword(folder));
    addSampleEmployees(databasePath(folder), databasePassword(folder), records);
    for (const QString &name : {u"Seryy00.rpt"_s, u"EhsaaN.rpt"_s, u"SortRoasaa.rpt"_s, u"Sdata.rpt"_s})
        if (!QFile::copy(definitions.filePath(name), QDir(folder).filePath(name)))
            throw EngineError(u"cannot copy "_s + name);
}

// The big title's name and how many records it holds.
std::pair<QString, qint64> bigTitle(const QString &folder)
{
    auto conn = Database::open(databasePath(folder), databasePassword(folder), true);
    Statement st = conn->prepare(u"SELECT Titel FROM TopTitel WHERE Num = ?"_s);
    st.bind(1, benchBigTitle);
    QString title;
    if (st.step())
        title = st.value(0).toString();
    Statement n = conn->prepare(u"SELECT COUNT(*) FROM Data2009 WHERE TitelIn = ?"_s);
    n.bind(1, benchBigTitle);
    n.step();
    return {title, n.value(0).toLongLong()};
}

// A title holding 10,000 people: the first 10,000 records moved to it.
void tenThousandInBigTitle(const QString &folder)
{
    auto conn = Database::open(databasePath(folder), databasePassword(folder), false);
    conn->begin();
    Statement st = conn->prepare(u"UPDATE Data2009 SET TitelIn = ? WHERE ID <= 10000"_s);
    st.bind(1, benchBigTitle);
    st.step();
    conn->commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no window is shown
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--run") {
        try {
            return childRun(app.arguments().mid(2));
        } catch (const EngineError &e) {
            std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
            return 1;
        }
    }
    if (argc > 2 && QByteArray(argv[1]) == "--prepare") {
        try {
            const QString folder = app.arguments().at(2);
            if (!QDir().mkpath(folder))
                throw EngineError(u"cannot make "_s + folder);
            prepare(folder, argc > 3 ? std::atoi(argv[3]) : 100000);
            tenThousandInBigTitle(folder);
            std::printf("the 10,000-row list: %s --run %s Seryy00.rpt '%s' %s/list10k.pdf\n"
                        "the desires form:    %s --run %s SortRoasaa.rpt %s/desires.pdf\n",
                        argv[0], argv[2], qPrintable(bigTitle(folder).first), argv[2], argv[0], argv[2], argv[2]);
        } catch (const EngineError &e) {
            std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString folder = dir.path();
    try {
        prepare(folder, records);
        const auto [title, held] = bigTitle(folder);
        std::printf("title %d holds %lld records\n", benchBigTitle, held);
        const long before = peakKb();
        resetPeak();
        const QString listPdf = QDir(folder).filePath(u"list.pdf"_s);
        const double list = timeRun(folder, u"Seryy00.rpt"_s, title, listPdf);
        const long afterList = peakKb();
        // the same list's data alone (queries and templates), without paper
        double data = 0;
        {
            const ReportRequest request = ReportRequest::forProgram(folder, u"Seryy00.rpt"_s, title);
            QElapsedTimer t;
            t.start();
            const ReportDocument doc = ReportOutput::build(request);
            data = t.nsecsElapsed() / 1e9;
        }
        const double stats = timeRun(folder, u"EhsaaN.rpt"_s, std::nullopt,
                                     QDir(folder).filePath(u"stats.pdf"_s));
        std::printf("1-secret list (5,000 rows) to PDF: %.3f s  (target < 3 s), %.1f MB PDF\n",
                    list, QFileInfo(listPdf).size() / 1048576.0);
        std::printf("  of which reading the rows: %.3f s\n", data);
        std::printf("peak memory while generating: %.1f MB; during the list: %.1f MB (target < 300 MB)\n",
                    before / 1024.0, afterList / 1024.0);
        std::printf("statistics report with its chart over %d records: %.3f s  (target < 1 s)\n",
                    records, stats);
        std::printf("peak memory at the end: %.1f MB\n", peakKb() / 1024.0);
        benchWorkbook(folder, title);

        tenThousandInBigTitle(folder);
        const Measured tenK = runApart(folder, u"Seryy00.rpt"_s, title,
                                       QDir(folder).filePath(u"list10k.pdf"_s));
        std::printf("1-secret list of 10,000 rows to PDF: %.3f s (processor %.3f s), %d pages, "
                    "peak %.1f MB  (target < 0.8 s)\n",
                    tenK.seconds, tenK.cpu, tenK.pages, tenK.peakMb);
        const Measured st = runApart(folder, u"EhsaaN.rpt"_s, std::nullopt,
                                     QDir(folder).filePath(u"stats-apart.pdf"_s));
        std::printf("statistics report with its chart, alone: %.3f s (processor %.3f s), "
                    "peak %.1f MB  (target < 1 s)\n", st.seconds, st.cpu, st.peakMb);
        const Measured desires = runApart(folder, u"SortRoasaa.rpt"_s, std::nullopt,
                                          QDir(folder).filePath(u"desires.pdf"_s));
        std::printf("desires form of all %d records: %.3f s (processor %.3f s), %d pages, "
                    "peak %.1f MB  (targets < 4 s, < 200 MB)\n",
                    records, desires.seconds, desires.cpu, desires.pages, desires.peakMb);
        const QString statement = QDir(folder).filePath(u"statement.pdf"_s);
        runToPdf(folder, u"Sdata.rpt"_s, std::nullopt, statement);
        std::printf("directorate statement, one page: %.1f KB  (target < 30 KB)\n",
                    QFileInfo(statement).size() / 1024.0);
    } catch (const EngineError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
