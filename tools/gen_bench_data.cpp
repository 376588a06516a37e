// genbench PATH N: makes a new database at PATH and fills it with N
// generated employee records, for the benchmarks.
#include "seed.h"

#include "data/engineerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    bool ok = false;
    const int count = args.size() == 3 ? args.at(2).toInt(&ok) : 0;
    if (!ok || count < 0) {
        err << u"الاستخدام: genbench مسار_ملف_البيانات عدد_السجلات"_s << Qt::endl;
        return 2;
    }
    const QString path = args.at(1);
    try {
        QElapsedTimer timer;
        timer.start();
        const QString password = seedPasswordFor(path);
        createDatabase(path, password);
        addSampleEmployees(path, password, count);
        out << u"%1: %2 records in %3 ms"_s.arg(QDir::toNativeSeparators(path)).arg(count)
                   .arg(timer.elapsed())
            << Qt::endl;
    } catch (const EngineError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
