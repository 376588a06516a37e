/*
 * Reads a report definition file into a ReportDefinition. load decodes the bytes as strict UTF-8
 * and strips a byte-order mark. parse splits the text at section headers, hands each finished body
 * to the readers in definition, then checks the whole. Sections keep file order in def.sections,
 * and references from grids and charts to queries are checked only at the end, so a query may
 * follow the section that uses it.
 */
#include "reports/model/reportdefinition.h"

#include "data/engineerror.h"
#include "reports/model/definitionsections.h"

#include <algorithm>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;
using definition::broken;

const ReportQuery *ReportDefinition::query(const QString &n) const
{
    // Returns the first query of that name. The pointer points into queries and is valid only
    // while that list is unchanged.
    for (const ReportQuery &q : queries)
        if (q.name == n)
            return &q;
    return nullptr;
}

bool ReportDefinition::takesTitle() const
{
    return std::any_of(queries.cbegin(), queries.cend(), [](const ReportQuery &q) { return q.takesTitle; });
}

QStringList mustacheNames(const QString &tmpl)
{
    // The name is the first word after an optional #, ^, / or & sigil; tags opening with !, > or =
    // never match. "{{#rows}}{{name}}{{/rows}}" gives rows, then name, each name once in order of
    // first use.
    static const QRegularExpression tag(u"\\{\\{\\{?\\s*[#^/&]?\\s*([^}\\s!>=]+)\\s*\\}?\\}\\}"_s);
    QStringList names;
    auto it = tag.globalMatch(tmpl);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        if (!names.contains(n))
            names << n;
    }
    return names;
}

ReportDefinition ReportDefinition::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(u"تعذر فتح ملف التقرير \"%1\"."_s.arg(path));
    const QByteArray bytes = file.readAll();
    // Stateless decoding plus the error check makes any invalid byte sequence reject the whole
    // file.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError())
        broken(path, u"النص ليس بترميز UTF-8"_s);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return parse(text, path);
}

ReportDefinition ReportDefinition::parse(const QString &text, const QString &path)
{
    ReportDefinition def;
    def.path = path;

    // A header must start in the line's first column, and its optional name is one run of word
    // characters.
    static const QRegularExpression header(u"^\\[(report|html|query|grid|chart)(?:\\s+(\\w+))?\\]\\s*$"_s);
    enum class In { Nothing, Report, Query, Html, Grid, Chart } in = In::Nothing;
    QStringList body;
    int bodyLine = 1; // the file's line of the body's first line
    QString sectionName;
    bool sawReport = false;

    // Each section is read whole once the next one starts.
    auto finish = [&] {
        switch (in) {
        case In::Nothing:
            // Text before the first header may only be blank lines or comments.
            for (const QString &l : std::as_const(body))
                if (!l.trimmed().isEmpty() && !definition::isComment(l))
                    broken(path, u"نص خارج الأقسام: %1"_s.arg(l.trimmed()));
            break;
        case In::Report:
            definition::readSettings(body, bodyLine, def);
            break;
        case In::Query:
            definition::readQuery(sectionName, body, def);
            break;
        case In::Html:
            definition::readHtml(body, bodyLine, def);
            break;
        case In::Grid:
            definition::readGrid(sectionName, body, bodyLine, def);
            break;
        case In::Chart:
            definition::readChart(sectionName, body, def);
            break;
        }
        body.clear();
    };

    // A line that looks like a section header but is none (a misspelt kind,
    // a name of two words) would otherwise be read into the section above.
    static const QRegularExpression headerLike(u"^\\s*\\[\\s*[A-Za-z]+\\b[^\\]]*\\]\\s*$"_s);
    const QStringList lines = text.split(u'\n');
    int number = 0;
    // Each line is a copy, so a trailing '\r' from a CRLF file can be chopped.
    for (QString line : lines) {
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const auto m = header.match(line);
        if (!m.hasMatch() && headerLike.match(line).hasMatch())
            definition::brokenAt(path, number, u"عنوان قسم غير صالح: %1"_s.arg(line.trimmed()));
        if (m.hasMatch()) {
            finish();
            bodyLine = number + 1;
            const QString kind = m.captured(1);
            sectionName = m.captured(2);
            const bool needsName = kind == u"query" || kind == u"grid" || kind == u"chart";
            // query, grid and chart need a name, and report and html must have none, so both
            // "[grid]" and "[html intro]" are rejected.
            if (needsName == sectionName.isEmpty())
                definition::brokenAt(path, number, u"عنوان قسم غير صالح: %1"_s.arg(line));
            if (kind == u"report") {
                in = In::Report;
                sawReport = true;
            } else if (kind == u"query")
                in = In::Query;
            else if (kind == u"html")
                in = In::Html;
            else if (kind == u"grid")
                in = In::Grid;
            else
                in = In::Chart;
            continue;
        }
        body << line;
    }
    // The last section has no header after it, so it is finished here.
    finish();

    if (!sawReport)
        broken(path, u"لا يوجد قسم [report]"_s);
    if (def.sections.isEmpty())
        broken(path, u"لا محتوى للطباعة"_s);
    // Html sections name no query, so only grids and charts are checked, and the total query only
    // when one is given.
    for (const ReportSection &s : std::as_const(def.sections)) {
        if (s.kind == ReportSection::Kind::Html)
            continue;
        if (!def.query(s.query))
            broken(path, u"الجدول يطلب استعلاماً غير موجود: %1"_s.arg(s.query));
        if (!s.totalQuery.isEmpty() && !def.query(s.totalQuery))
            broken(path, u"سطر الإجمالي يطلب استعلاماً غير موجود: %1"_s.arg(s.totalQuery));
    }
    return def;
}
