/*
 * Parses the body of each kind of section of a report definition into a ReportDefinition and
 * throws EngineError on anything malformed. ReportDefinition::parse splits the file into sections
 * and hands each body here, with the file line of its first body line, so errors in settings and
 * templates can point back into the file. Settings, grid and chart bodies are key=value or
 * pipe-separated lines, and blank lines and lines starting with ';' are skipped. A query body
 * drops its comment lines and keeps the rest as SQL, while an html body is kept whole.
 */
#include "reports/model/definitionsections.h"

#include "data/engineerror.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <kainjow/mustache.hpp>

using namespace Qt::StringLiterals;

namespace definition {

void broken(const QString &path, const QString &why)
{
    throw EngineError(u"ملف التقرير \"%1\" غير صالح: %2"_s.arg(QFileInfo(path).fileName(), why));
}

void brokenAt(const QString &path, int line, const QString &why)
{
    throw EngineError(u"ملف التقرير \"%1\" غير صالح في السطر %2: %3"_s.arg(QFileInfo(path).fileName()).arg(line).arg(why));
}

bool isComment(const QString &line)
{
    return line.trimmed().startsWith(u';');
}

// Only statements that read: the engine opens the file read-only as well.
bool isReadOnlySelect(const QString &sql)
{
    // Trailing semicolons are dropped first, so "select 1;;" passes as one statement, while
    // "select 1; select 2" keeps an inner ';' and is refused.
    QString s = sql.trimmed();
    while (s.endsWith(u';'))
        s.chop(1);
    if (s.contains(u';'))
        return false; // one statement only
    static const QRegularExpression start(u"^(select|with)\\b"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression writes(
        u"\\b(insert|update|delete|drop|create|alter|attach|detach|pragma|vacuum|reindex)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    // The statement must start with SELECT or WITH and contain none of the listed keywords as
    // whole words, in any case. A column named "updated" passes because no word boundary follows
    // "update".
    return start.match(s).hasMatch() && !writes.match(s).hasMatch();
}

void checkTemplate(const QString &tmpl, const QString &path, int line)
{
    const std::string text = tmpl.toStdString();
    kainjow::mustache::mustache m(text);
    if (m.is_valid())
        return;
    // The parser says what is wrong in English, at a byte of the template;
    // the clerk who edits the file is told in Arabic, at its line.
    const QString said = QString::fromStdString(m.error_message());
    // The parser's message has the form what "name" at byte, with the quoted name optional. A
    // message of any other form is passed on unchanged, without a line.
    static const QRegularExpression where(u"^(.*?)(?: \"([^\"]*)\")? at (\\d+)$"_s);
    const auto found = where.match(said);
    if (!found.hasMatch())
        broken(path, said);
    const QString what = found.captured(1), name = found.captured(2);
    const size_t at = std::min<size_t>(found.captured(3).toULongLong(), text.size());
    const int within = int(std::count(text.begin(), text.begin() + qsizetype(at), '\n'));
    QString why;
    // The three known messages are put into Arabic with the section name; any other message keeps
    // the parser's wording.
    if (what == u"Unclosed section")
        why = u"القسم {{#%1}} لا يغلقه {{/%1}}"_s.arg(name);
    else if (what == u"Unopened section")
        why = u"{{/%1}} يغلق قسماً لم يبدأ"_s.arg(name);
    else if (what == u"Unclosed tag")
        why = u"وسم {{ بلا }}"_s;
    else
        why = said;
    brokenAt(path, line + within, why);
}

void readSettings(const QStringList &body, int firstLine, ReportDefinition &def)
{
    const QString &path = def.path;
    // The counter starts one below firstLine and is incremented before each line, so the first
    // body line is numbered firstLine, which checkTemplate needs for the head.
    int line = firstLine - 1;
    for (const QString &l : std::as_const(body)) {
        ++line;
        if (l.trimmed().isEmpty() || isComment(l))
            continue;
        const qsizetype eq = l.indexOf(u'=');
        // A non-blank, non-comment line without '=' is an error. Everything after the first '=' is
        // the value, so a value may itself contain '='.
        if (eq < 0)
            broken(path, u"سطر غير مفهوم: %1"_s.arg(l.trimmed()));
        const QString key = l.left(eq).trimmed();
        const QString value = l.mid(eq + 1).trimmed();
        if (key == u"name")
            def.name = value;
        else if (key == u"orientation") {
            if (value != u"landscape" && value != u"portrait")
                broken(path, u"اتجاه الصفحة غير معروف: %1"_s.arg(value));
            def.landscape = value == u"landscape";
        } else if (key == u"font")
            def.fontFamily = value;
        else if (key == u"size") {
            bool ok = false;
            def.fontSize = value.toDouble(&ok);
            // A size is accepted only from 4 to 40 inclusive, and a value that is not a number
            // fails the same way.
            if (!ok || def.fontSize < 4 || def.fontSize > 40)
                broken(path, u"حجم الخط غير صالح: %1"_s.arg(value));
        } else if (key == u"digits") {
            if (value != u"arabic-indic" && value != u"western")
                broken(path, u"نوع الأرقام غير معروف: %1"_s.arg(value));
            def.arabicIndic = value == u"arabic-indic";
        } else if (key == u"head") {
            checkTemplate(value, path, line);
            def.head = value;
        } else
            broken(path, u"إعداد غير معروف: %1"_s.arg(key));
    }
}

void readQuery(const QString &name, const QStringList &body, ReportDefinition &def)
{
    const QString &path = def.path;
    QStringList lines;
    // Comment lines are dropped before joining, but blank lines stay inside the SQL; only the
    // joined text is trimmed.
    for (const QString &l : std::as_const(body))
        if (!isComment(l))
            lines << l;
    ReportQuery q{name, lines.join(u'\n').trimmed(), false};
    if (q.sql.isEmpty())
        broken(path, u"الاستعلام %1 فارغ"_s.arg(q.name));
    if (!isReadOnlySelect(q.sql))
        broken(path, u"الاستعلام %1 ليس استعلام قراءة (SELECT)"_s.arg(q.name));
    // A name already used by an earlier query section is rejected, matched exactly by
    // ReportDefinition::query.
    if (def.query(q.name))
        broken(path, u"الاستعلام %1 مكرر"_s.arg(q.name));
    // Positional '?' parameters are refused anywhere in the text. The only binding recognised is
    // the named :title, whose presence sets takesTitle.
    if (q.sql.contains(u'?'))
        broken(path, u"الاستعلام %1: يكتب العنوان :title"_s.arg(q.name));
    q.takesTitle = q.sql.contains(u":title"_s);
    def.queries << q;
}

void readHtml(const QStringList &body, int firstLine, ReportDefinition &def)
{
    const QString &path = def.path;
    ReportSection s;
    s.kind = ReportSection::Kind::Html;
    // Blank and ';' lines are kept here: the body is the HTML template as written, joined with
    // newlines and checked from firstLine.
    s.html = body.join(u'\n');
    checkTemplate(s.html, path, firstLine);
    def.sections << s;
}

void readGrid(const QString &query, const QStringList &body, int firstLine, ReportDefinition &def)
{
    const QString &path = def.path;
    ReportSection s;
    s.kind = ReportSection::Kind::Grid;
    s.query = query;
    int line = firstLine - 1;
    for (const QString &l : std::as_const(body)) {
        ++line;
        if (l.trimmed().isEmpty() || isComment(l))
            continue;
        // A line without '|' is a grid setting: total names the closing row's query, blank gives
        // the rows of the empty form, heading accepts only none, and rowheight runs from 0 to 60.
        // A line with neither '|' nor '=' gets an empty key and falls to the error.
        if (!l.contains(u'|')) {
            const qsizetype eq = l.indexOf(u'=');
            const QString key = eq < 0 ? QString() : l.left(eq).trimmed();
            const QString value = l.mid(eq + 1).trimmed();
            if (key == u"total")
                s.totalQuery = value;
            else if (key == u"blank")
                s.blankRows = value.toInt();
            else if (key == u"heading" && value == u"none")
                s.headingRow = false;
            else if (key == u"rowheight") {
                bool ok = false;
                s.rowHeight = value.toDouble(&ok);
                if (!ok || s.rowHeight < 0 || s.rowHeight > 60)
                    broken(path, u"ارتفاع الصف غير صالح: %1"_s.arg(value));
            }
            else
                broken(path, u"سطر غير مفهوم في الجدول %1: %2"_s.arg(s.query, l.trimmed()));
            continue;
        }
        // A column line is heading|width|cell followed by optional flags, for example
        // "No|1|{{row}}|centre|indic". Fewer than three parts is an error.
        const QStringList parts = l.split(u'|');
        if (parts.size() < 3)
            broken(path, u"عمود ناقص في الجدول %1: %2"_s.arg(s.query, l.trimmed()));
        ReportColumnDef c;
        c.heading = parts.at(0).trimmed();
        bool ok = false;
        c.width = parts.at(1).trimmed().toDouble(&ok);
        if (!ok || c.width <= 0)
            broken(path, u"عرض عمود غير صالح: %1"_s.arg(l.trimmed()));
        // A backslash and "n" in a cell template break the line.
        c.cell = parts.at(2).trimmed().replace(u"\\n"_s, u"\n"_s);
        checkTemplate(c.cell, path, line);
        // Every part from the fourth on is a flag. An unknown flag is an error, and a repeated
        // flag changes nothing further.
        for (qsizetype i = 3; i < parts.size(); ++i) {
            const QString flag = parts.at(i).trimmed();
            if (flag == u"centre")
                c.centre = true;
            else if (flag == u"indic")
                c.indic = true;
            else if (flag == u"shade")
                c.shade = true;
            else if (flag == u"bold")
                c.bold = true;
            else
                broken(path, u"خيار عمود غير معروف: %1"_s.arg(flag));
        }
        s.columns << c;
    }
    if (s.columns.isEmpty())
        broken(path, u"الجدول %1 بلا أعمدة"_s.arg(s.query));
    def.sections << s;
}

void readChart(const QString &query, const QStringList &body, ReportDefinition &def)
{
    const QString &path = def.path;
    ReportSection s;
    s.kind = ReportSection::Kind::Chart;
    s.query = query;
    for (const QString &l : std::as_const(body)) {
        if (l.trimmed().isEmpty() || isComment(l))
            continue;
        // Chart errors carry no line number. A line without '=' gets an empty key and is rejected.
        const qsizetype eq = l.indexOf(u'=');
        const QString key = eq < 0 ? QString() : l.left(eq).trimmed();
        const QString value = l.mid(eq + 1).trimmed();
        if (key == u"title") {
            s.title = value;
        } else if (key == u"label") {
            s.labelColumn = value;
        } else if (key == u"bar") {
            const QStringList parts = value.split(u'|');
            // A bar is column|legend, with exactly two parts and a non-empty column; the legend
            // may be empty.
            if (parts.size() != 2 || parts.at(0).trimmed().isEmpty())
                broken(path, u"عمود غير مفهوم في الرسم %1: %2"_s.arg(s.query, l.trimmed()));
            s.bars << ReportBarDef{parts.at(0).trimmed(), parts.at(1).trimmed()};
        } else {
            broken(path, u"سطر غير مفهوم في الرسم %1: %2"_s.arg(s.query, l.trimmed()));
        }
    }
    // The query named by the header is checked later by ReportDefinition::parse, once every query
    // has been read.
    if (s.labelColumn.isEmpty() || s.bars.isEmpty())
        broken(path, u"الرسم %1 بلا أسماء أو أعمدة"_s.arg(s.query));
    def.sections << s;
}

} // namespace definition
