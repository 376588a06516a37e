#pragma once

#include "reports/compose/fetchedrows.h"
#include "reports/model/reportdefinition.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include <kainjow/mustache.hpp>

namespace mst = kainjow::mustache;

inline std::string utf8(const QString &s)
{
    return s.toStdString();
}

// One row for mustache. An empty field is left out, so that a section over
// it ({{#Choose2}}...{{/Choose2}}) prints nothing.
mst::data rowObject(const QStringList &columns, const QStringList &values,
                    const std::function<QString(const QString &)> &shown = {});
// The same with only the fields at `fields`, those its templates name.
mst::data rowObject(const QStringList &columns, const QStringList &values, const QList<qsizetype> &fields);

// The names the HTML pieces and the running head of a definition use.
QStringList htmlNames(const ReportDefinition &def);

// What the HTML pieces and the running head may name: the title, each
// query as a list of rows, each query's row count, and the fields of those
// rows. The blank form fills every name with a dotted line.
class TemplateContext
{
public:
    // `rows` is empty for the blank form; `names` are the definition's
    // HTML names (htmlNames). Throws EngineError when a piece names a value
    // no query gives.
    TemplateContext(const ReportDefinition &def, const std::map<QString, Rows> &rows, const QStringList &names,
                    const std::optional<QString> &title, bool blank);

    // `tmpl` filled in; throws EngineError naming the definition when the
    // template is broken.
    QString render(const QString &tmpl) const;

    // The running head: one line of plain text.
    QString runningHead(const QString &tmpl) const;

    // The dotted line that stands for every value in the blank form.
    static QString blankText();

private:
    mst::data m_context{mst::data::type::object};
    QString m_file;
};
