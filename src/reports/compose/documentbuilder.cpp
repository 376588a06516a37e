/*
 * Assembles a ReportDocument from a definition and a request. It copies the page and font settings
 * and fetches every query's rows unless the blank form is asked for. It then walks the sections in
 * order, rendering HTML through a TemplateContext and handing charts and grids to their builders.
 */
#include "reports/compose/documentbuilder.h"

#include "kit/progress.h"
#include "reports/compose/chartbuilder.h"
#include "reports/compose/fetchedrows.h"
#include "reports/compose/gridbuilder.h"
#include "reports/compose/templatecontext.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

ReportDocument buildDocument(const ReportDefinition &def, const ReportRequest &request)
{
    const QString file = QFileInfo(request.definition).fileName();
    // The LongWork lives for the whole build, so steps taken while fetching and building report
    // under this label; its destructor ends the step on return or throw.
    LongWork work(def.name + u"\nقراءة بيانات التقرير..."_s);

    ReportDocument doc;
    doc.name = def.name;
    // A missing title and an all-blank one both become empty.
    doc.title = request.title.value_or(QString()).trimmed();
    doc.landscape = def.landscape;
    doc.fontFamily = def.fontFamily;
    doc.fontSize = def.fontSize;
    doc.arabicIndic = def.arabicIndic;

    // Every query's rows; the blank form reads nothing.
    const QStringList names = htmlNames(def);
    std::map<QString, Rows> rows;
    if (!request.blank)
        rows = fetchAll(def, request, names);

    const TemplateContext context(def, rows, names, request.title, request.blank);
    doc.runningHead = context.runningHead(def.head);

    for (const ReportSection &s : std::as_const(def.sections)) {
        switch (s.kind) {
        case ReportSection::Kind::Html: {
            ReportBlock block;
            block.kind = ReportBlock::Kind::Html;
            block.html = context.render(s.html);
            doc.blocks.push_back(std::move(block));
            break;
        }
        case ReportSection::Kind::Chart:
            // The blank form has no numbers to draw.
            if (!request.blank)
                doc.blocks.push_back(buildChart(s, rows, file));
            break;
        case ReportSection::Kind::Grid:
            doc.blocks.push_back(buildGrid(s, rows, request.blank, request.definition));
            break;
        }
    }
    return doc;
}
