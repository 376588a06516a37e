/*
 * Renders one ImportReport two ways: plain lines for a terminal and a right-to-left HTML document.
 * Both walk the report in the same order: file, database, kept copy, time, damage, tables, skipped
 * items, records for review, and then the held staff section, which appears only when the window
 * check ran. They share the helpers in the anonymous namespace, so both forms word tables, skipped
 * names, records and headings alike. Only the HTML path escapes text, and callers of htmlTable
 * must pass cells already escaped. table() and recordsOf() are linear scans over the report's
 * lists.
 */
#include "import/importreport.h"

#include "data/database.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// One line of text for a value that may hold line breaks or tabs.
QString oneLine(const QString &text, int limit = 80)
{
    // Every control character, line breaks and tabs included, becomes a space, so "a\tb" prints as
    // "a b" and a value never splits a report line.
    QString line = text;
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    // A longer text keeps limit characters and gains an ellipsis: 85 characters with the default
    // 80 come out as 81.
    if (line.size() > limit)
        line = line.left(limit) + u'…';
    return line;
}

// "(Jet 4 (Access 2000-2003))" keeps its brackets in a right-to-left line.
QString shownFormat(const QString &format)
{
    // The brackets are added before wrapping, so they sit inside the left-to-right run with the
    // format name.
    return leftToRight(u"("_s + format + u")"_s);
}

QString tableLine(const ImportReport::Table &t)
{
    // The file's spelling is shown only when it differs from the program's name. Counts are shown
    // only for tables found in the file, and the note then follows a dash; for an absent table it
    // follows a colon.
    QString line = t.sourceName.isEmpty() || t.sourceName == t.table
        ? t.table
        : u"%1 (في الملف: %2)"_s.arg(t.table, t.sourceName);
    if (!t.sourceName.isEmpty())
        line += u": قرئ %1، كتب %2"_s.arg(t.read).arg(t.written);
    if (!t.note.isEmpty())
        line += (t.sourceName.isEmpty() ? u": "_s : u" — "_s) + t.note;
    return line;
}

QString skippedName(const ImportReport::Skipped &s)
{
    // A skipped whole table has an empty column and shows its name alone; a skipped column shows
    // as table.column.
    return s.column.isEmpty() ? s.table : s.table + u'.' + s.column;
}

QString heldHeading(qsizetype count)
{
    return u"سجلات لا تسمح نافذة العاملين بمغادرتها قبل تصحيحها (%1)"_s.arg(count);
}

// Shared by toText and toHtml, so the two forms say the same thing.
const QString widthsNotJudged = u"لم يفحص عرض الأسماء: الخط «AGA Juhyna Regular» غير مثبت على هذا الجهاز، "
                                u"ففحصت باقي القواعد وحدها."_s;
const QString reachHeld = u"تصل إليها في نافذة العاملين واحداً بعد الآخر بزر «سجلات للمراجعة»، "
                           u"ويضبط زر «ضبط الأسماء» هناك طول كل اسم غير مناسب بالكشيدة مرة واحدة بعد موافقتك."_s;

QString recordName(const ImportReport::Record &r)
{
    // An empty name gets a placeholder. The national ID is added only for Data2009 rows, with its
    // own placeholder when empty.
    QString text = u"%1، الصف %2: %3"_s.arg(r.table).arg(r.row)
                       .arg(r.name.isEmpty() ? u"(بلا اسم)"_s : oneLine(r.name));
    if (r.table == u"Data2009"_s)
        text += u" — الرقم القومي: %1"_s.arg(r.nationalId.isEmpty() ? u"(لا يوجد)"_s : oneLine(r.nationalId));
    return text;
}

// A table of the report: its headings and rows of cells already in HTML.
QString htmlTable(const QStringList &headings, const QList<QStringList> &rows)
{
    // Cells and headings are inserted as given, with no escaping here.
    QString t = u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>"_s;
    for (const QString &h : headings)
        t += u"<th>"_s + h + u"</th>"_s;
    t += u"</tr>"_s;
    for (const QStringList &row : rows) {
        t += u"<tr>"_s;
        for (const QString &cell : row)
            t += u"<td>"_s + cell + u"</td>"_s;
        t += u"</tr>"_s;
    }
    return t + u"</table>"_s;
}

} // namespace

QString quotedValue(const QString &value)
{
    // A 50-character value becomes its first 40 characters plus an ellipsis, between « and ».
    return u"«"_s + oneLine(value, 40) + u"»"_s;
}

// Returns the first table with that name, or nullptr. The pointer points into tables and is valid
// only while that list is not changed.
const ImportReport::Table *ImportReport::table(const QString &name) const
{
    for (const Table &t : tables)
        if (t.table == name)
            return &t;
    return nullptr;
}

QList<ImportReport::Record> ImportReport::recordsOf(const QString &tableName) const
{
    // Copies the matching records in their report order; an unknown table gives an empty list.
    QList<Record> list;
    for (const Record &r : records)
        if (r.table == tableName)
            list.append(r);
    return list;
}

QString ImportReport::toText() const
{
    QStringList lines;
    lines << u"تقرير استيراد ملف Access"_s;
    lines << u"الملف: %1 %2"_s.arg(shownPath(source), shownFormat(format));
    lines << u"قاعدة البيانات: %1"_s.arg(shownPath(database));
    if (!previousCopy.isEmpty())
        lines << u"حفظت قاعدة البيانات السابقة باسم: %1"_s.arg(shownPath(previousCopy));
    lines << u"التاريخ: %1"_s.arg(finished.toString(u"yyyy/M/d HH:mm"_s));
    // Each section is preceded by an empty line, which becomes a blank line once joined.
    if (!damage.isEmpty())
        lines << QString() << damage;
    lines << QString() << u"الجداول:"_s;
    for (const Table &t : tables)
        lines << u"  "_s + tableLine(t);
    lines << QString() << u"ما لم ينقل (%1):"_s.arg(skipped.size());
    for (const Skipped &s : skipped)
        lines << u"  %1: %2"_s.arg(skippedName(s), s.reason);
    lines << QString() << u"سجلات تحتاج مراجعة (%1):"_s.arg(records.size());
    for (const Record &r : records) {
        lines << u"  "_s + recordName(r);
        for (const QString &reason : r.reasons)
            lines << u"    - "_s + reason;
    }
    // WidthsNotJudged adds its note even when no record is held. The hint on reaching held records
    // is added only when there are some.
    if (windowCheck != WindowCheck::NotRun) {
        lines << QString() << heldHeading(held.size()) + u':';
        if (windowCheck == WindowCheck::WidthsNotJudged)
            lines << u"  "_s + widthsNotJudged;
        for (const Record &r : held) {
            lines << u"  "_s + recordName(r);
            for (const QString &reason : r.reasons)
                lines << u"    - "_s + reason;
        }
        if (!held.isEmpty())
            lines << u"  "_s + reachHeld;
    }
    // The result always ends with a newline, even after the last section.
    return lines.join(u'\n') + u'\n';
}

QString ImportReport::toHtml() const
{
    auto esc = [](const QString &s) { return s.toHtmlEscaped(); };
    QString html;
    html += u"<html dir=\"rtl\"><head><meta charset=\"utf-8\"><title>تقرير استيراد ملف Access</title></head>"
            u"<body dir=\"rtl\" style=\"font-size:11pt\">"_s;
    html += u"<h2>تقرير استيراد ملف Access</h2>"_s;
    // The file and its format on lines of their own: a line broken inside a
    // left-to-right run would show its pieces in the wrong order.
    html += u"<p>الملف: %1<br/>نوعه: %2<br/>قاعدة البيانات: %3"_s.arg(esc(shownPath(source)), esc(shownFormat(format)),
                                                              esc(shownPath(database)));
    if (!previousCopy.isEmpty())
        html += u"<br/>حفظت قاعدة البيانات السابقة باسم: %1"_s.arg(esc(shownPath(previousCopy)));
    html += u"<br/>التاريخ: %1</p>"_s.arg(esc(finished.toString(u"yyyy/M/d HH:mm"_s)));
    if (!damage.isEmpty())
        html += u"<p><b>%1</b></p>"_s.arg(esc(damage));

    // One rows list serves every table in turn and is cleared before each reuse.
    QList<QStringList> rows;
    for (const Table &t : tables) {
        // Tables absent from the file show dashes instead of a file name and counts.
        const bool present = !t.sourceName.isEmpty();
        rows.append({esc(t.table), esc(present ? t.sourceName : u"—"_s),
                     present ? QString::number(t.read) : u"—"_s,
                     present ? QString::number(t.written) : u"—"_s, esc(t.note)});
    }
    html += u"<h3>الجداول</h3>"_s
            + htmlTable({u"الجدول"_s, u"اسمه في الملف"_s, u"قرئ"_s, u"كتب"_s, u"ملاحظة"_s}, rows);

    html += u"<h3>ما لم ينقل (%1)</h3>"_s.arg(skipped.size());
    if (!skipped.isEmpty()) {
        rows.clear();
        for (const Skipped &s : skipped)
            rows.append({esc(skippedName(s)), esc(s.reason)});
        html += htmlTable({u"الجدول أو الحقل"_s, u"السبب"_s}, rows);
    }

    html += u"<h3>سجلات تحتاج مراجعة (%1)</h3>"_s.arg(records.size());
    // Reasons are joined with newlines and escaped before the newlines are replaced by "<br/>• ",
    // so the inserted markup itself is not escaped. For example, {a, b} becomes "• a<br/>• b". The
    // national ID is cut to 30 characters.
    if (!records.isEmpty()) {
        rows.clear();
        for (const Record &r : records)
            rows.append({esc(r.table), QString::number(r.row), esc(oneLine(r.name)),
                         esc(oneLine(r.nationalId, 30)),
                         r.reasons.isEmpty() ? QString()
                                             : u"• "_s + esc(r.reasons.join(u"\n"_s)).replace(u"\n"_s, u"<br/>• "_s)});
        html += htmlTable({u"الجدول"_s, u"الصف"_s, u"الاسم"_s, u"الرقم القومي"_s, u"ما يحتاج مراجعة"_s}, rows);
    }
    if (windowCheck != WindowCheck::NotRun) {
        // The heading carries the count of held records.
        html += u"<h3>%1</h3>"_s.arg(esc(heldHeading(held.size())));
        if (windowCheck == WindowCheck::WidthsNotJudged)
            html += u"<p>%1</p>"_s.arg(esc(widthsNotJudged));
        if (!held.isEmpty()) {
            // One paragraph a record: a table of thousands of rows takes the
            // report window seconds to lay out, a list a fraction of one.
            html += u"<p>%1</p>"_s.arg(esc(reachHeld));
            for (const Record &r : held) {
                html += u"<p>"_s + esc(recordName(r));
                for (const QString &reason : r.reasons)
                    html += u"<br/>&nbsp;&nbsp;• "_s + esc(reason);
                html += u"</p>"_s;
            }
        }
    }
    html += u"</body></html>"_s;
    return html;
}
