/*
 * Writes and saves workbooks, and makes sheet names that Excel accepts. saveWorkbook opens the
 * output target and writes to its temporary path. It commits only after writeWorkbook returns, so
 * an exception while writing skips the commit.
 */
#include "reports/output/workbook/workbook.h"

#include "data/outputtarget.h"
#include "reports/output/workbook/workbookwriter.h"

void writeWorkbook(const ReportDocument &doc, const QString &path)
{
    WorkbookWriter(doc, path).write();
}

void saveWorkbook(const ReportDocument &doc, const QString &target, const QStringList &protectedFiles)
{
    OutputTarget out(target, QByteArray(workbookKind), workbookKindName(), protectedFiles);
    out.open();
    writeWorkbook(doc, out.temporaryPath());
    out.commit();
}

using namespace Qt::StringLiterals;

namespace {
// Excel's limit of characters in a sheet name.
constexpr qsizetype maxSheetName = 31;
}

QString workbookSheetName(const QString &text, const QStringList &taken)
{
    QString name;
    for (QChar c : text) {
        if (c == u'/' || c == u'\\')
            name += u'-';
        else if (QStringView(u"[]:*?").contains(c))
            continue;
        else if (c.isSpace())
            name += u' ';
        else
            name += c;
    }
    name = name.simplified();
    // Excel refuses a name that begins or ends with an apostrophe.
    while (name.startsWith(u'\'') || name.endsWith(u'\'')) {
        name = name.startsWith(u'\'') ? name.mid(1) : name.chopped(1);
        name = name.trimmed();
    }
    auto cut = [](QString s, qsizetype max) {
        if (s.size() <= max)
            return s;
        // Example: a 40-character name with its last space before 31 at index 25 is cut there,
        // since 25 >= 31 * 2 / 3 = 20; with that space before index 20 it is cut at 31 characters
        // instead.
        const qsizetype space = s.lastIndexOf(u' ', max);
        s = space >= max * 2 / 3 ? s.left(space) : s.left(max);
        return s.trimmed();
    };
    name = cut(name, maxSheetName);
    // A name made only of removed characters falls back to a fixed name.
    if (name.isEmpty())
        name = u"ورقة"_s;

    auto isTaken = [&](const QString &n) {
        for (const QString &t : taken)
            if (t.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!isTaken(name))
        return name;
    // Numbering starts at 2, and the name is shortened to leave room for the suffix, so each
    // candidate stays within 31 characters.
    for (int n = 2;; ++n) {
        const QString suffix = u" (%1)"_s.arg(n);
        const QString candidate = cut(name, maxSheetName - suffix.size()) + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
}
