/*
 * Builds the mustache data that the HTML pieces and the running head are filled from, and fills
 * them. htmlNames gathers the names those templates use; the TemplateContext constructor turns
 * them and the fetched rows into one object holding the title, each query's list of rows and each
 * query's count, and checks every name against what the queries give. render and runningHead then
 * fill templates from that object without changing it.
 */
#include "reports/compose/templatecontext.h"

#include "data/engineerror.h"
#include "reports/model/digits.h"

#include <QFileInfo>
#include <QTextDocumentFragment>

using namespace Qt::StringLiterals;

mst::data rowObject(const QStringList &columns, const QStringList &values,
                    const std::function<QString(const QString &)> &shown)
{
    // A field of only spaces counts as empty too, so it is also left out and a section over it
    // prints nothing.
    mst::data obj{mst::data::type::object};
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (!values.at(i).trimmed().isEmpty())
            obj.set(utf8(columns.at(i)), utf8(shown ? shown(values.at(i)) : values.at(i)));
    return obj;
}

// Values go in as read, not through printedValue, and only at the listed indexes.
mst::data rowObject(const QStringList &columns, const QStringList &values, const QList<qsizetype> &fields)
{
    mst::data obj{mst::data::type::object};
    for (const qsizetype i : fields)
        if (!values.at(i).trimmed().isEmpty())
            obj.set(utf8(columns.at(i)), utf8(values.at(i)));
    return obj;
}

QStringList htmlNames(const ReportDefinition &def)
{
    // The head's names come first; a section's name already listed is not added again.
    QStringList names = mustacheNames(def.head);
    for (const ReportSection &s : std::as_const(def.sections))
        if (s.kind == ReportSection::Kind::Html)
            for (const QString &n : mustacheNames(s.html))
                if (!names.contains(n))
                    names << n;
    return names;
}

QString TemplateContext::blankText()
{
    return u"................................"_s;
}

TemplateContext::TemplateContext(const ReportDefinition &def, const std::map<QString, Rows> &rows,
                                 const QStringList &names, const std::optional<QString> &title, bool blank)
    : m_file(QFileInfo(def.path).fileName())
{
    // Counts and field values are shown with the digits the definition asks for (arabicIndic).
    auto shown = [&def](const QString &v) { return printedValue(v, def.arabicIndic); };
    m_context.set("title", utf8(blank ? blankText() : title.value_or(QString())));
    // "." is known so that a template can name the current item inside a list.
    QStringList known{u"title"_s, u"."_s};
    for (const ReportQuery &q : std::as_const(def.queries)) {
        known << q.name << q.name + u"_count"_s;
        mst::data list{mst::data::type::list};
        // One object with every name dotted, so a section over any list prints its body exactly
        // once in the blank form.
        if (blank) {
            mst::data obj{mst::data::type::object};
            for (const QString &n : names)
                obj.set(utf8(n), utf8(blankText()));
            list.push_back(obj);
            m_context.set(utf8(q.name + u"_count"_s), utf8(blankText()));
        } else {
            const Rows &r = rows.at(q.name);
            known << r.columns;
            // Only the lists an HTML piece walks through are copied into it.
            if (names.contains(q.name))
                for (const QStringList &values : r.rows)
                    list.push_back(rowObject(r.columns, values, shown));
            // The count is set even when the list itself is left empty, so {{People_count}} works
            // without copying every row.
            m_context.set(utf8(q.name + u"_count"_s), utf8(shown(QString::number(r.rows.size()))));
        }
        m_context.set(utf8(q.name), list);
    }
    // Only checked with real rows; the blank form fills every name, so none can be missing.
    if (!blank)
        for (const QString &n : names)
            if (!known.contains(n))
                throw EngineError(u"ملف التقرير \"%1\" يطلب قيمة غير موجودة: %2"_s.arg(m_file, n));
}

QString TemplateContext::render(const QString &tmpl) const
{
    // Validity is known only after rendering, so the output is kept and thrown away if the
    // template is broken.
    mst::mustache m(utf8(tmpl));
    const QString out = QString::fromStdString(m.render(m_context));
    if (!m.is_valid())
        throw EngineError(u"ملف التقرير \"%1\" غير صالح: %2"_s.arg(
            m_file, QString::fromStdString(m.error_message())));
    return out;
}

QString TemplateContext::runningHead(const QString &tmpl) const
{
    if (tmpl.isEmpty())
        return QString();
    // The rendered HTML is stripped to plain text and its whitespace and line breaks collapsed
    // into single spaces.
    const QTextDocumentFragment head = QTextDocumentFragment::fromHtml(render(tmpl));
    return head.toPlainText().simplified();
}
