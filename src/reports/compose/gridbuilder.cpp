#include "reports/compose/gridbuilder.h"

#include "data/engineerror.h"
#include "kit/progress.h"
#include "reports/compose/interned.h"
#include "reports/compose/templatecontext.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A table cell: "{{Field}}" is copied straight from the row (the common case,
// and thousands of rows need it fast); anything else goes through mustache
// without HTML escaping, since a cell is plain text.
class CellTemplate
{
public:
    CellTemplate(const ReportColumnDef &def, const QStringList &columns, const QString &file)
    {
        static const QRegularExpression plain(u"^\\{\\{\\s*(\\w+)\\s*\\}\\}$"_s);
        const auto m = plain.match(def.cell);
        for (const QString &name : mustacheNames(def.cell))
            if (name != u"row" && name != u"." && !columns.contains(name))
                throw EngineError(u"ملف التقرير \"%1\": العمود \"%2\" يطلب حقلاً غير موجود: %3"_s.arg(
                    QFileInfo(file).fileName(), def.heading, name));
        if (def.cell.trimmed().isEmpty()) {
            m_index = -1; // a column to fill in by hand
        } else if (m.hasMatch()) {
            const QString name = m.captured(1);
            m_index = name == u"row" ? -2 : int(columns.indexOf(name));
        } else {
            m_template = std::make_unique<mst::mustache>(utf8(def.cell));
            m_template->set_custom_escape([](const std::string &s) { return s; });
        }
    }

    bool needsObject() const { return bool(m_template); }
    // A field copied as read is held once already (see fetch); a row
    // number never repeats.
    bool worthInterning() const { return bool(m_template); }

    QString cell(int rowNumber, const QStringList &values, const mst::data *obj) const
    {
        QString s;
        if (m_index == -2)
            s = QString::number(rowNumber);
        else if (m_index >= 0)
            s = values.at(m_index);
        else if (m_template)
            s = QString::fromStdString(m_template->render(*obj));
        return s;
    }

private:
    int m_index = -1;
    std::unique_ptr<mst::mustache> m_template;
};

// The cells of each row of `src`, handed to `sink` in order.
template <typename Sink>
void fill(const ReportSection &s, const Rows &src, const QString &file, Sink &&sink)
{
    std::vector<Interned> interned(size_t(s.columns.size()));
    std::vector<std::unique_ptr<CellTemplate>> cells;
    bool objects = false;
    for (const ReportColumnDef &c : s.columns) {
        cells.push_back(std::make_unique<CellTemplate>(c, src.columns, file));
        objects = objects || cells.back()->needsObject();
    }
    // A row's object holds the fields its templates name, not the whole
    // row: a dotted name may reach any field, and then all are there.
    QList<qsizetype> fields;
    QStringList names;
    for (const ReportColumnDef &c : s.columns)
        names << mustacheNames(c.cell);
    const bool dotted = std::any_of(names.cbegin(), names.cend(),
                                    [](const QString &n) { return n.size() > 1 && n.contains(u'.'); });
    for (qsizetype i = 0; i < src.columns.size(); ++i)
        if (dotted || names.contains(src.columns.at(i)))
            fields << i;
    int number = 0;
    for (const QStringList &values : src.rows) {
        ++number;
        mst::data obj;
        if (objects) {
            obj = rowObject(src.columns, values, fields);
            obj.set("row", utf8(QString::number(number)));
        }
        QStringList out;
        out.reserve(qsizetype(cells.size()));
        for (size_t c = 0; c < cells.size(); ++c) {
            QString cell = cells[c]->cell(number, values, &obj);
            out << (cells[c]->worthInterning() ? interned[c](cell) : cell);
        }
        sink(std::move(out));
        LongWork::step(number, qint64(src.rows.size()));
    }
}

} // namespace

ReportBlock buildGrid(const ReportSection &s, const std::map<QString, Rows> &rows, bool blank,
                      const QString &file)
{
    ReportBlock block;
    block.kind = ReportBlock::Kind::Grid;
    block.headingRow = s.headingRow;
    block.rowHeight = s.rowHeight;
    for (const ReportColumnDef &c : s.columns)
        block.columns << ReportColumn{c.heading, c.width, c.centre, c.indic, c.shade, c.bold};

    if (blank) {
        for (int i = 1; i <= s.blankRows; ++i) {
            QStringList out;
            for (const ReportColumnDef &c : s.columns)
                out << (c.cell.contains(u"{{row}}"_s) ? QString::number(i) : QString());
            block.rows.push_back(out);
        }
        return block;
    }
    const Rows &src = rows.at(s.query);
    block.rows.reserve(src.rows.size());
    fill(s, src, file, [&](QStringList &&r) { block.rows.push_back(std::move(r)); });
    if (!s.totalQuery.isEmpty()) {
        fill(s, rows.at(s.totalQuery), file, [&](QStringList &&r) {
            if (block.total.isEmpty())
                block.total = r;
        });
    }
    return block;
}
