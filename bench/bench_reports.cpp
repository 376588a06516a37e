// Report timings on a generated database of 100,000 employee records:
// the 1-secret list of a title holding 5,000 of them, and the statistics
// report over all. Targets: list < 3 s and < 300 MB, statistics < 1 s.
//   bench_reports [records]      (needs no screen)

#include "data/database.h"
#include "data/engineerror.h"
#include "reports/reportengine.h"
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
    } catch (const EngineError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
