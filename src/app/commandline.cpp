/*
 * Turns the program's arguments into a CommandLine and carries out the command it names. parse()
 * builds a QCommandLineParser from Options, then checks in a fixed order: parse failures and stray
 * values, help and version, repeated or empty values, the stand-alone --copy-from and --backup,
 * then --import, --report and --select, each refusing options that do not go with it; whatever is
 * left opens the windows. run() first applies any --database override, then writes the report or
 * select files itself and hands import, copy and backup to their own functions. Every refusal is
 * Mode::Usage with an Arabic reason, which run() prints with usageLine() and status 2.
 */
#include "app/commandline.h"

#include "app/backupwindow.h"
#include "app/commandoutput.h"
#include "app/datacommands.h"
#include "app/importcommand.h"
#include "app/interruptible.h"
#include "data/copydatabase.h"
#include "data/database.h"
#include "data/databaselock.h"
#include "data/serverlocation.h"
#include "kit/platform.h"
#include "kit/progress.h"
#include "data/engineerror.h"
#include "reports/compose/fetchedrows.h"
#include "reports/model/reportdefinition.h"
#include "reports/model/reportrequest.h"
#include "reports/output/reportoutput.h"
#include "reports/ui/reportchoice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Every option the program knows; each parser gets a fresh set through addTo(), so
// commandLineHelp() and parse() always describe the same options.
struct Options
{
    QCommandLineOption report{u"report"_s, u"ملف تعريف التقرير بجوار البرنامج، مثل Seryy1.rpt."_s,
                              u"ملف.rpt"_s};
    QCommandLineOption title{u"title"_s, u"عنوان الكشف الذي تطبع أسماؤه."_s, u"عنوان الكشف"_s};
    QCommandLineOption pdf{u"pdf"_s, u"ملف PDF الناتج."_s, u"ملف.pdf"_s};
    QCommandLineOption select{u"select"_s, u"يطبع الكشوف التي يطلبها عنوان الكشف."_s,
                              u"عنوان الكشف"_s};
    QCommandLineOption pdfDir{u"pdf-dir"_s, u"مجلد ملفات PDF الناتجة مع --select."_s, u"مجلد"_s};
    QCommandLineOption xlsx{u"xlsx"_s, u"ملف Excel الناتج (مع --pdf أو بدونه)."_s, u"ملف.xlsx"_s};
    QCommandLineOption xlsxDir{u"xlsx-dir"_s, u"مجلد ملفات Excel الناتجة مع --select."_s, u"مجلد"_s};
    QCommandLineOption import{u"import"_s, u"يستورد بيانات ملف Access القديم إلى قاعدة بيانات البرنامج."_s,
                              u"ملف.mdb"_s};
    QCommandLineOption password{u"password"_s, u"كلمة مرور ملف Access إن لم تكن كلمة مرور البرنامج."_s,
                                u"كلمة المرور"_s};
    QCommandLineOption replace{u"replace"_s,
                               u"يستبدل قاعدة بيانات فيها سجلات عاملين، وتحفظ نسخة منها بجوارها."_s};
    QCommandLineOption database{u"database"_s,
                                u"قاعدة البيانات: ملف، أو عنوان خادم postgresql://موظف@خادم/velmora (يغلب إعداد velmora.ini)."_s,
                                u"المكان"_s};
    QCommandLineOption copyFrom{u"copy-from"_s,
                                u"ينقل كل سجلات المديرية من هذا المكان (ملف أو خادم) إلى قاعدة البيانات (--database)."_s,
                                u"المصدر"_s};
    QCommandLineOption backup{u"backup"_s, u"يكتب النسخة الاحتياطية المشفرة من قاعدة البيانات في هذا الملف."_s,
                              u"ملف.mdb"_s};
    QCommandLineOption help{{u"h"_s, u"help"_s}, u"يعرض هذه المساعدة."_s};
    QCommandLineOption version{{u"v"_s, u"version"_s}, u"يعرض رقم الإصدار."_s};
    // Internal: the copy the font window starts again (never typed by a clerk).
    QCommandLineOption afterFontInstall{afterFontInstallOption(), u"بعد تثبيت الخط."_s};

    // Single-dash words are read as long options, so -report works like --report; afterFontInstall
    // is hidden before it is added, so it parses but never appears in the help text.
    void addTo(QCommandLineParser &parser)
    {
        parser.setApplicationDescription(
            u"Velmora: بيانات المرشحين لأعمال الامتحانات. بلا خيارات يفتح البرنامج نوافذه."_s);
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({report, title, pdf, xlsx, select, pdfDir, xlsxDir, import, password, replace, database, copyFrom,
                           backup, help, version});
        afterFontInstall.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(afterFontInstall);
    }
};

// The short synopsis printed after every usage error.
QString usageLine()
{
    return u"الاستخدام:\n"
           u"  velmora --report ملف.rpt [--title \"عنوان الكشف\"] [--pdf ملف.pdf] [--xlsx ملف.xlsx]\n"
           u"  velmora --select \"عنوان الكشف\" [--pdf-dir مجلد] [--xlsx-dir مجلد]\n"
           u"  (ملف PDF أو ملف Excel أو كلاهما)\n"
           u"  velmora --import ملف.mdb [--password كلمة_المرور] [--replace]\n"
           u"  velmora --database الهدف --copy-from المصدر [--replace]\n"
           u"  velmora --backup ملف.mdb [--replace]\n"
           u"  (كل أمر يقبل --database المكان، وبه وحده تفتح النوافذ على ذلك المكان)\n"
           u"  velmora --help"_s;
}

// The title is trimmed so spaces typed around it do not show in the message.
QString unknownTitle(const QString &title)
{
    return u"لا يوجد كشف بالعنوان \"%1\" في عناوين الكشوف؛ لم يكتب أي ملف."_s.arg(title.trimmed());
}

// A file named on the command line is the file in the working folder; a
// server's URI stays as it is.
QString location(const QString &given)
{
    return isServerLocation(given) ? given : QFileInfo(given).absoluteFilePath();
}

// run() prints the reason followed by usageLine() and returns 2.
CommandLine usage(const QString &what)
{
    CommandLine c;
    c.mode = CommandLine::Mode::Usage;
    c.error = what;
    return c;
}

} // namespace

QString commandLineHelp()
{
    QCommandLineParser parser;
    Options o;
    o.addTo(parser);
    return parser.helpText();
}

CommandLine CommandLine::parse(const QStringList &args)
{
    QCommandLineParser parser;
    Options o;
    o.addTo(parser);
    // parse() returns false instead of printing and exiting, so each failure is reported below in
    // Arabic.
    if (!parser.parse(args)) {
        // Qt's own wording is English; say the same in Arabic.
        if (!parser.unknownOptionNames().isEmpty())
            return usage(u"خيار غير معروف: %1"_s.arg(parser.unknownOptionNames().constFirst()));
        // With no unknown option the failure is a missing value; a last argument starting with a
        // dash is taken as the option that lacked it, e.g. "velmora --pdf" names --pdf.
        if (args.size() > 1 && args.constLast().startsWith(u'-'))
            return usage(u"القيمة ناقصة بعد %1"_s.arg(args.constLast()));
        return usage(u"خطأ في الخيارات."_s);
    }
    // A value with no option to take it is refused rather than ignored, e.g. "velmora --replace
    // x.mdb", since --replace takes no value.
    if (!parser.positionalArguments().isEmpty())
        return usage(u"قيمة بلا خيار: %1"_s.arg(parser.positionalArguments().constFirst()));

    CommandLine c;
    // Help and version win over anything given with them and skip every check below.
    if (parser.isSet(o.help)) {
        c.mode = Mode::Help;
        return c;
    }
    if (parser.isSet(o.version)) {
        c.mode = Mode::Version;
        return c;
    }
    // An option given twice would leave one of the values unused without a word.
    for (const QCommandLineOption *opt :
         {&o.report, &o.title, &o.pdf, &o.xlsx, &o.select, &o.pdfDir, &o.xlsxDir, &o.import, &o.password, &o.database,
          &o.copyFrom, &o.backup}) {
        const QString name = opt->names().constFirst();
        // Each option checked here has a single name, so names().constFirst() is the long name;
        // "--pdf a.pdf --pdf b.pdf" gives two values and is refused.
        if (parser.values(*opt).size() > 1)
            return usage(u"الخيار --%1 مكرر."_s.arg(name));
        // A value of only spaces counts as empty, e.g. --title " ".
        if (parser.isSet(*opt) && parser.value(*opt).trimmed().isEmpty())
            return usage(u"القيمة بعد --%1 فارغة."_s.arg(name));
    }

    // Kept for every mode, the windows included; run() applies it before anything else.
    if (parser.isSet(o.database))
        c.database = parser.value(o.database).trimmed();
    const bool report = parser.isSet(o.report), select = parser.isSet(o.select);
    // --copy-from and --backup each stand alone: with any other command or companion, except
    // --database and --replace, the line is refused. Both given together fail at the first one's
    // inner check.
    for (const QCommandLineOption *command : {&o.copyFrom, &o.backup}) {
        if (!parser.isSet(*command))
            continue;
        const QString name = command->names().constFirst();
        for (const QCommandLineOption *other : {&o.report, &o.select, &o.import, &o.copyFrom, &o.backup, &o.title, &o.pdf,
                                                &o.pdfDir, &o.xlsx, &o.xlsxDir, &o.password})
            if (other != command && parser.isSet(*other))
                return usage(u"الأمر --%1 وحده، لا يجتمع مع --%2."_s.arg(name, other->names().constFirst()));
        c.replace = parser.isSet(o.replace);
        if (command == &o.copyFrom) {
            // The copy goes into the database location, which only --database names here.
            if (c.database.isEmpty())
                return usage(u"حدد الهدف بالخيار --database مع --copy-from."_s);
            c.mode = Mode::Copy;
            c.copyFrom = parser.value(o.copyFrom).trimmed();
        } else {
            c.mode = Mode::Backup;
            c.backup = parser.value(o.backup).trimmed();
        }
        return c;
    }
    if (report && select)
        return usage(u"اطلب تقريراً واحداً (--report) أو اختيار الكشوف (--select)، لا الاثنين."_s);
    // Import allows only --password, --replace and --database beside it.
    if (parser.isSet(o.import)) {
        if (report || select)
            return usage(u"الاستيراد (--import) أمر وحده، لا يجتمع مع --report أو --select."_s);
        for (const QCommandLineOption *opt : {&o.title, &o.pdf, &o.pdfDir, &o.xlsx, &o.xlsxDir})
            if (parser.isSet(*opt))
                return usage(u"الخيار --%1 لا يصحب --import."_s.arg(opt->names().constFirst()));
        c.mode = Mode::Import;
        c.importFile = parser.value(o.import);
        if (parser.isSet(o.password)) {
            // Called only when a password is given, before it is stored in the result.
            keepOutOfCoreDumps();
            c.password = parser.value(o.password);
        }
        c.replace = parser.isSet(o.replace);
        return c;
    }
    // No command that takes --password or --replace is set past this point, so either one here
    // stands alone.
    if (parser.isSet(o.password))
        return usage(u"الخيار --password يصحب --import وحده."_s);
    if (parser.isSet(o.replace))
        return usage(u"الخيار --replace يصحب --import أو --copy-from أو --backup."_s);
    // A report writes PDF, workbook or both, but never into the --select folders.
    if (report) {
        if (!parser.isSet(o.pdf) && !parser.isSet(o.xlsx))
            return usage(u"حدد الملف الناتج بالخيار --pdf أو --xlsx."_s);
        for (const QCommandLineOption *opt : {&o.pdfDir, &o.xlsxDir})
            if (parser.isSet(*opt))
                return usage(u"الخيار --%1 يصحب --select وحده."_s.arg(opt->names().constFirst()));
        c.mode = Mode::Report;
        c.report = parser.value(o.report);
        c.pdf = parser.value(o.pdf);
        c.xlsx = parser.value(o.xlsx);
        // Written one after the other, the second would be refused over the first.
        if (!c.pdf.isEmpty() && !c.xlsx.isEmpty()
            && QFileInfo(c.pdf).absoluteFilePath() == QFileInfo(c.xlsx).absoluteFilePath())
            return usage(u"ملف PDF وملف Excel لا يكونان ملفاً واحداً."_s);
        if (parser.isSet(o.title))
            c.title = parser.value(o.title);
        // The report is a bare file name, looked up in the program folder by run();
        // "reports/Seryy1.rpt" is refused.
        if (c.report.contains(u'/') || c.report.contains(u'\\'))
            return usage(u"اسم ملف التقرير بلا مجلد: التقارير تقرأ من مجلد البرنامج."_s);
        return c;
    }
    // Select needs at least one output folder and takes its title from --select itself.
    if (select) {
        if (!parser.isSet(o.pdfDir) && !parser.isSet(o.xlsxDir))
            return usage(u"حدد مجلد الملفات الناتجة بالخيار --pdf-dir أو --xlsx-dir."_s);
        if (parser.isSet(o.pdf) || parser.isSet(o.xlsx) || parser.isSet(o.title))
            return usage(u"مع --select يؤخذ العنوان من --select والملفات إلى --pdf-dir أو --xlsx-dir."_s);
        c.mode = Mode::Select;
        c.select = parser.value(o.select);
        c.pdfDir = parser.value(o.pdfDir);
        c.xlsxDir = parser.value(o.xlsxDir);
        return c;
    }
    // Only a command's companions, without the command itself.
    for (const QCommandLineOption *opt : {&o.title, &o.pdf, &o.xlsx, &o.pdfDir, &o.xlsxDir})
        if (parser.isSet(*opt))
            return usage(u"الخيار --%1 لا يعمل وحده: يصحب --report أو --select."_s.arg(opt->names().constFirst()));
    // Read only once every command has been ruled out; given with a command it is parsed but has
    // no effect.
    c.afterFontInstall = parser.isSet(o.afterFontInstall);
    return c; // the windows
}

int CommandLine::run(const QString &programFolder) const
{
    // Applied before the switch so every mode sees it; a file name is made absolute against the
    // working folder by location().
    if (!database.isEmpty())
        setDatabaseLocationOverride(location(database));
    switch (mode) {
    case Mode::Windows:
        // No command runs for the windows; -1 is no exit status of a command.
        return -1;
    case Mode::Usage:
        say(error + u'\n' + usageLine());
        return 2;
    case Mode::Help:
        // Help and version go to stdout with status 0; usage errors go to stderr.
        say(commandLineHelp(), stdout);
        return 0;
    case Mode::Version:
        say(u"Velmora الإصدار %1"_s.arg(QStringLiteral(VELMORA_VERSION)), stdout);
        return 0;
    case Mode::Report: {
        ReportRequest request;
        ReportDefinition definition;
        try {
            // Resolves the bare report name against the program folder; the definition is then
            // loaded to learn whether it takes a title.
            request = ReportRequest::forProgram(programFolder, report);
            definition = ReportDefinition::load(request.definition);
            const bool wantsTitle = definition.takesTitle();
            // A list without its title would print an empty list and call it done.
            if (!title && wantsTitle) {
                say(u"التقرير %1 كشف لعنوان: حدد العنوان بالخيار --title.\n"_s.arg(report) + usageLine());
                return 2;
            }
            if (title && !wantsTitle) {
                say(u"التقرير %1 لا يأخذ عنواناً: احذف الخيار --title.\n"_s.arg(report) + usageLine());
                return 2;
            }
            // A mistyped title would print an official list of no one.
            if (title && !(request.title = storedListTitle(request, *title))) {
                say(unknownTitle(*title));
                return 1;
            }
        } catch (const EngineError &e) {
            say(e.message());
            return 1;
        }
        Interruptible interrupt;
        int status = 0;
        // The same fault met by both files (the database unreadable) is said once.
        QString said;
        // Each output is written only if named and no interrupt came, and a failed PDF does not
        // stop the workbook. said holds the last message, so the same error from both files prints
        // once; any engine error sets status 1, while a WorkStopped leaves it as it was.
        auto write = [&](const QString &out, auto &&writeTo) {
            if (out.isEmpty() || interrupt.interrupted())
                return;
            try {
                writeTo(request, QFileInfo(out).absoluteFilePath(), &definition);
            } catch (const EngineError &e) {
                if (e.message() != said)
                    say(e.message());
                said = e.message();
                status = 1;
            } catch (const WorkStopped &) {
            }
        };
        write(pdf, ReportOutput::toPdf);
        write(xlsx, ReportOutput::toWorkbook);
        // An interrupt overrides the status, e.g. a PDF written and the workbook skipped returns
        // interrupt.status(), not 0.
        return interrupt.interrupted() ? interrupt.status() : status;
    }
    case Mode::Import:
        return runImportCommand(importFile, password, replace, programFolder);
    case Mode::Copy:
        // The source is made absolute here; a server URI is passed as given.
        return runCopyCommand(location(copyFrom), replace, programFolder);
    case Mode::Backup:
        return runBackupCommand(backup, replace, programFolder);
    // Select falls out of the switch to the code below.
    case Mode::Select:
        break;
    }

    std::optional<QString> listTitle;
    try {
        // An empty report name is passed, so only the stored list titles are consulted.
        listTitle = storedListTitle(ReportRequest::forProgram(programFolder, QString()), select);
    } catch (const EngineError &e) {
        say(e.message());
        return 1;
    }
    if (!listTitle) {
        say(unknownTitle(select));
        return 1;
    }
    for (const QString &dir : {pdfDir, xlsxDir}) {
        // Folders are made, nested ones included, before any list is written; one that cannot be
        // made stops the whole run with status 1.
        if (!dir.isEmpty() && !QDir().mkpath(dir)) {
            say(u"تعذر إنشاء المجلد \"%1\"."_s.arg(dir));
            return 1;
        }
    }
    const QStringList files = chooseReports(*listTitle);
    // No list for the title is no failure: status 0, after a message.
    if (files.isEmpty()) {
        say(u"لا يطبع لهذا العنوان أي كشف."_s);
        return 0;
    }
    Interruptible interrupt;
    int failed = 0;
    // like the window: one failed list does not stop the others
    auto write = [&](const QString &dir, const QString &file, const QString &suffix, auto &&runTo) {
        if (dir.isEmpty() || interrupt.interrupted())
            return;
        const QString out = QDir(dir).absoluteFilePath(QFileInfo(file).completeBaseName() + suffix);
        try {
            runTo(programFolder, file, listTitle, out);
            say(QDir::toNativeSeparators(out), stdout);
        } catch (const EngineError &e) {
            say(e.message());
            ++failed;
        } catch (const WorkStopped &) {
        }
    };
    for (const QString &file : files) {
        write(pdfDir, file, u".pdf"_s, runToPdf);
        write(xlsxDir, file, u".xlsx"_s, runToWorkbook);
    }
    if (interrupt.interrupted())
        return interrupt.status();
    // Any failed list makes the status 1, however many others were written.
    return failed ? 1 : 0;
}
