// genbench PATH N: makes a new database at PATH and fills it with N
// generated employee records, for the benchmarks. Names are stretched with
// kashidas for the name gauge in the office's face, as an office's records
// are, so any record can be left in the employee window.
#include "seed.h"

#include "data/database.h"
#include "data/engineerror.h"
#include "employees/namegauge.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    // Fonts are measured, nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    bool ok = false;
    const int count = args.size() == 3 ? args.at(2).toInt(&ok) : 0;
    if (!ok || count < 0) {
        err << u"الاستخدام: genbench مسار_ملف_البيانات عدد_السجلات"_s << Qt::endl;
        return 2;
    }
    // The office's face where it is installed; on a build machine its
    // stand-in made by the build.
    if (QFontInfo(gaugeFont()).family() != u"AGA Juhyna Regular"_s && QFile::exists(QStringLiteral(VELMORA_TEST_FONT)))
        QFontDatabase::addApplicationFont(QStringLiteral(VELMORA_TEST_FONT));
    if (QFontInfo(gaugeFont()).family() != u"AGA Juhyna Regular"_s) {
        err << u"الخط AGA Juhyna Regular غير مثبت: لا يمكن ضبط طول الأسماء"_s << Qt::endl;
        return 1;
    }
    const QString path = args.at(1);
    try {
        QElapsedTimer timer;
        timer.start();
        const QString password = seedPasswordFor(path);
        createDatabase(path, password);
        addSampleEmployees(path, password, count, 1, stretchToGauge);
        // The program's opening keys the names for the alphabetical order;
        // done here, the file is ready as the program leaves it.
        Database::shared(path, password);
        out << u"%1: %2 records in %3 ms"_s.arg(QDir::toNativeSeparators(path)).arg(count)
                   .arg(timer.elapsed())
            << Qt::endl;
    } catch (const EngineError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
