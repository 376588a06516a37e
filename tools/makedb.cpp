// makedb PATH: makes the program's encrypted database file at PATH, with the
// password set in velmora.ini beside it. An existing file is never replaced:
// it may hold the office's records.
#include "seed.h"

#include "data/engineerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const QString usage = u"الاستخدام: makedb مسار_ملف_البيانات\n"
                          u"ينشئ ملف البيانات المشفر بكلمة المرور المضبوطة في velmora.ini بجواره، ولا يستبدل ملفاً موجوداً."_s;
    if (args.size() == 2 && (args.at(1) == u"--help"_s || args.at(1) == u"-h"_s)) {
        out << usage << Qt::endl;
        return 0;
    }
    // An option is never taken for a file name (a file named "--help" would
    // be made); a path that starts with a dash is written "./-name".
    if (args.size() != 2 || args.at(1).startsWith(u'-')) {
        err << usage << Qt::endl;
        return 2;
    }
    const QString path = args.at(1);
    if (QFileInfo::exists(path)) {
        out << u"ملف البيانات %1 موجود بالفعل؛ لم يتغير شيء."_s.arg(QDir::toNativeSeparators(path))
            << Qt::endl;
        return 0;
    }
    try {
        createDatabase(path, seedPasswordFor(path));
    } catch (const EngineError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    out << u"تم إنشاء ملف البيانات %1"_s.arg(QDir::toNativeSeparators(path)) << Qt::endl;
    return 0;
}
