/*
 * Writes reports to PDF from the command line with no window. The two-argument runReportCommand
 * parses the options and checks that they make one request. It then either renders one named
 * definition to one PDF, or renders every list that chooseReports picks for a title into a folder,
 * printing each written path on stdout. Messages go to stderr in the local 8-bit encoding. It
 * returns -1 when no report is asked for, 2 for bad arguments, 1 for a folder or engine failure
 * and 0 otherwise.
 */
#include "commandline.h"

#include "database.h"
#include "engineerror.h"
#include "platform.h"
#include "reportchoice.h"
#include "reportengine.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void say(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputs("\n", stderr);
}

QString usage()
{
    return u"الاستخدام:\n"
           u"  velmora --report ملف.rpt [--title \"عنوان الكشف\"] --pdf ملف.pdf\n"
           u"  velmora --select \"عنوان الكشف\" --pdf-dir مجلد"_s;
}

} // namespace

int runReportCommand(const QStringList &args)
{
    // This quick test lets ordinary launches skip parsing and the program-folder lookup.
    if (!args.contains(u"--report"_s) && !args.contains(u"--select"_s))
        return -1;
    return runReportCommand(args, platform().programFolder());
}

int runReportCommand(const QStringList &args, const QString &programFolder)
{
    QString report, pdf, pdfDir;
    std::optional<QString> title, select;
    // Index 0 is skipped as the program name.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // take() moves i past the value, so the loop carries on after it; hasValue guards that
        // index, so {prog, "--pdf"} falls to the missing-value branch and returns 2.
        auto take = [&]() -> QString { return args.at(++i); };
        if (a == u"--report" && hasValue)
            report = take();
        else if (a == u"--title" && hasValue)
            title = take();
        else if (a == u"--pdf" && hasValue)
            pdf = take();
        else if (a == u"--select" && hasValue)
            select = take();
        else if (a == u"--pdf-dir" && hasValue)
            pdfDir = take();
        else if (a == u"--report" || a == u"--select" || a == u"--title" || a == u"--pdf"
                 || a == u"--pdf-dir") {
            say(u"القيمة ناقصة بعد %1\n"_s.arg(a) + usage());
            return 2;
        } else {
            say(u"خيار غير معروف: %1\n"_s.arg(a) + usage());
            return 2;
        }
    }
    // Reached when, for example, only --pdf was given: nothing to render, so the windows open.
    if (report.isEmpty() && !select)
        return -1;
    if (!report.isEmpty() && select) {
        say(u"اطلب تقريراً واحداً (--report) أو اختيار الكشوف (--select)، لا الاثنين.\n"_s + usage());
        return 2;
    }

    try {
        if (!report.isEmpty()) {
            if (pdf.isEmpty()) {
                say(u"حدد ملف PDF الناتج بالخيار --pdf.\n"_s + usage());
                return 2;
            }
            // Definitions are read only from the program folder, so any path separator is refused.
            if (report.contains(u'/') || report.contains(u'\\')) {
                say(u"اسم ملف التقرير بلا مجلد: التقارير تقرأ من مجلد البرنامج."_s);
                return 2;
            }
            // The output path is made absolute against the current directory before the engine
            // sees it.
            ReportEngine::runToPdf(programFolder, report, title, QFileInfo(pdf).absoluteFilePath());
            return 0;
        }
        if (pdfDir.isEmpty()) {
            say(u"حدد مجلد ملفات PDF بالخيار --pdf-dir.\n"_s + usage());
            return 2;
        }
        if (!QDir().mkpath(pdfDir)) {
            say(u"تعذر إنشاء المجلد \"%1\"."_s.arg(pdfDir));
            return 1;
        }
        const QStringList files = chooseReports(*select);
        if (files.isEmpty()) {
            say(u"لا يطبع لهذا العنوان أي كشف."_s);
            return 0;
        }
        int failed = 0;
        for (const QString &file : files) {
            // Each list goes to its base name in pdfDir; completeBaseName drops only the last
            // suffix, so "a.b.rpt" becomes "a.b.pdf".
            const QString out = QDir(pdfDir).absoluteFilePath(QFileInfo(file).completeBaseName()
                                                              + u".pdf"_s);
            try {
                ReportEngine::runToPdf(programFolder, file, select, out);
                std::fputs(QDir::toNativeSeparators(out).toLocal8Bit().constData(), stdout);
                std::fputs("\n", stdout);
            } catch (const EngineError &e) {
                // like the window: one failed list does not stop the others
                say(e.message());
                ++failed;
            }
        }
        // The PDFs already written stay, but any failure gives exit code 1.
        return failed ? 1 : 0;
    } catch (const EngineError &e) {
        say(e.message());
        return 1;
    }
}
