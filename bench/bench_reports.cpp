// Report timings on a generated database of 100,000 employee records:
// the 1-secret list of a title holding 5,000 of them, and the statistics
// report over all. Targets: list < 3 s and < 300 MB, statistics < 1 s.
// The same list grown to 10,000 rows, saved as an Excel workbook: < 1.5 s.
//   bench_reports [records]      (needs no screen)

#include "data/database.h"
#include "data/engineerror.h"
#include "reports/reportengine.h"
#include "reports/workbook.h"
#include "seed.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
    ReportEngine::runToPdf(folder, file, title, pdf);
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
    ReportEngine rt;
    rt.setConnect(connectString(here));
    rt.setReportFileName(ReportEngine::reportPath(here, u"Seryy00.rpt"_s));
    rt.setSelectionFormula(u"{Sery1.Titel}='"_s + title + u"'"_s);
    t.restart();
    const ReportDocument doc = rt.build();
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no window is shown
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString db = databasePath(folder);
    const QString password = databasePassword(folder);

    // the delivered definitions, from the source tree beside this file
    const QDir definitions(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath()
                           + u"/../resources/reports"_s);
    try {
        std::printf("generating %d records...\n", records);
        createDatabase(db, password);
        addSampleEmployees(db, password, records);
        for (const QString &name : {u"Seryy00.rpt"_s, u"EhsaaN.rpt"_s})
            if (!QFile::copy(definitions.filePath(name), QDir(folder).filePath(name)))
                throw EngineError(u"cannot copy "_s + name);

        QString title;
        {
            auto conn = Database::open(db, password, true);
            Statement st = conn->prepare(u"SELECT Titel FROM TopTitel WHERE Num = ?"_s);
            st.bind(1, benchBigTitle);
            if (st.step())
                title = st.value(0).toString();
            Statement n = conn->prepare(u"SELECT COUNT(*) FROM Data2009 WHERE TitelIn = ?"_s);
            n.bind(1, benchBigTitle);
            n.step();
            std::printf("title %d holds %lld records\n", benchBigTitle, n.value(0).toLongLong());
        }
        const long before = peakKb();
        resetPeak();
        const QString listPdf = QDir(folder).filePath(u"list.pdf"_s);
        const double list = timeRun(folder, u"Seryy00.rpt"_s, title, listPdf);
        const long afterList = peakKb();
        // the same list's data alone (queries and templates), without paper
        double data = 0;
        {
            ReportEngine rt;
            rt.setConnect(connectString(folder));
            rt.setReportFileName(ReportEngine::reportPath(folder, u"Seryy00.rpt"_s));
            rt.setSelectionFormula(u"{Sery1.Titel}='"_s + title + u"'"_s);
            QElapsedTimer t;
            t.start();
            const ReportDocument doc = rt.build();
            data = t.nsecsElapsed() / 1e9;
        }
        const double stats = timeRun(folder, u"EhsaaN.rpt"_s, std::nullopt,
                                     QDir(folder).filePath(u"stats.pdf"_s));
        std::printf("1-secret list (5,000 rows) to PDF: %.3f s  (target < 3 s), %.1f MB PDF\n",
                    list, QFileInfo(listPdf).size() / 1048576.0);
        std::printf("  of which reading the rows: %.3f s\n", data);
        std::printf("peak memory while generating: %.1f MB; during the list: %.1f MB (target < 300 MB)\n",
                    before / 1024.0, afterList / 1024.0);
        std::printf("statistics report over %d records: %.3f s  (target < 1 s)\n", records, stats);
        std::printf("peak memory at the end: %.1f MB\n", peakKb() / 1024.0);
        benchWorkbook(folder, title);
    } catch (const EngineError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
