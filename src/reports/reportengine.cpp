/*
 * Turns a report definition into a ReportDocument and then either writes it to a PDF or shows it
 * in a print preview. useReport or setReportFileName chooses the definition, prepare caches it,
 * setSelectionFormula supplies the title bound into list queries, and run calls build and then
 * hands the result to the PDF writer or to the preview. build reads every query once inside one
 * read-only snapshot, keeping only the columns that something prints. It then renders the HTML
 * pieces with mustache over a shared context and fills grid and chart blocks row by row. The PDF
 * folder, the run observer, the printer dialog hook and the printer are process-wide and shared by
 * every engine.
 */
#include "reports/reportengine.h"

#include "data/places.h"

#include "data/database.h"
#include "data/engineerror.h"
#include "data/outputtarget.h"
#include "kit/progress.h"
#include "reports/workbookaction.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>

#include <kainjow/mustache.hpp>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;
namespace mst = kainjow::mustache;

namespace {

// Set through the static setters below and read by every engine in the process; an empty folder
// means no automatic PDF output.
QString g_pdfFolder;
ReportEngine::RunObserver g_observer;
ReportEngine::PrinterDialog g_printerDialog;

// Only a formula that starts with exactly this text is understood by setSelectionFormula; runToPdf
// builds its formula from the same prefix.
const QString formulaStart = u"{Sery1.Titel}='"_s;

// Placeholder printed in the blank form wherever a value would stand: the title, every HTML field
// and every query count.
QString blankText()
{
    return u"................................"_s;
}

// A whole-valued double prints without a fraction, so 3.0 becomes "3", while 2.5 falls through to
// toString and stays "2.5"; a null value becomes an empty string.
QString valueText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString();
}

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// A column's values held once each when they repeat (titles, jobs, places):
// 100,000 rows keep a few hundred texts instead of 100,000 copies. A column
// of values that do not repeat (names, IDs) soon stops being looked up.
class Interned
{
public:
    // Returns the first stored copy of an equal text, so later equal cells share its storage.
    // Empty values and values seen after the cache is switched off pass through untouched.
    QString operator()(const QString &value)
    {
        if (m_off || value.isEmpty())
            return value;
        if (auto it = m_seen.constFind(value); it != m_seen.cend())
            return *it;
        // Once 2000 distinct texts are held, the column is taken as non-repeating: the set is
        // freed and every later call returns its input unchanged.
        if (m_seen.size() >= 2000) {
            m_off = true;
            m_seen.clear();
            return value;
        }
        m_seen.insert(value);
        return value;
    }

private:
    QSet<QString> m_seen;
    bool m_off = false;
};

// Rows of one query as text, with the column names. Only the columns in
// `wanted` are read (all when it is empty): a list of 100,000 people reads
// the few fields it prints, not every field of the view.
struct Rows
{
    QStringList columns;
    std::vector<QStringList> rows;
};

// The title is bound only when the query takes it, and a missing title binds a null value. Any
// EngineError from preparing or stepping is rethrown with the query name and the file's bare name
// in front of the original message.
Rows fetch(Database &db, const ReportQuery &q, const std::optional<QString> &title,
           const QString &file, const QStringList &wanted)
{
    Rows out;
    try {
        Statement st = db.prepare(q.sql);
        if (q.takesTitle)
            st.bind(1, title ? QVariant(*title) : QVariant());
        // For each result column this holds either its own index or -1 for a column that is not
        // wanted.
        QList<int> read;
        for (int i = 0; i < st.columnCount(); ++i) {
            out.columns << st.columnName(i);
            read << (wanted.isEmpty() || wanted.contains(out.columns.last()) ? i : -1);
        }
        std::vector<Interned> interned(size_t(read.size()));
        while (st.step()) {
            QStringList row;
            row.reserve(out.columns.size());
            for (qsizetype c = 0; c < read.size(); ++c) {
                const int i = read.at(c);
                // An unwanted column still gets an empty entry, so each row keeps the same length
                // and order as `columns` and indexes stay aligned.
                row << (i < 0 ? QString() : interned[size_t(c)](valueText(st.value(i))));
            }
            out.rows.push_back(std::move(row));
            // Reports the count of rows read so far to the progress display.
            LongWork::step(qint64(out.rows.size()));
        }
    } catch (const EngineError &e) {
        throw EngineError(u"تعذر تنفيذ الاستعلام %1 في ملف التقرير \"%2\": %3"_s.arg(
            q.name, QFileInfo(file).fileName(), e.message()));
    }
    return out;
}

// One row for mustache. An empty field is left out, so that a section over
// it ({{#Choose2}}...{{/Choose2}}) prints nothing.
mst::data rowObject(const QStringList &columns, const QStringList &values,
                    const std::function<QString(const QString &)> &shown = {})
{
    // A value that is only whitespace counts as empty too. When `shown` is given it formats each
    // value that is kept, and the key stays the raw column name.
    mst::data obj{mst::data::type::object};
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (!values.at(i).trimmed().isEmpty())
            obj.set(utf8(columns.at(i)), utf8(shown ? shown(values.at(i)) : values.at(i)));
    return obj;
}

// A table cell: "{{Field}}" is copied straight from the row (the common case,
// and thousands of rows need it fast); anything else goes through mustache
// without HTML escaping, since a cell is plain text.
class CellTemplate
{
public:
    // Every tag the template names must be a column of the rows, {{row}} or {{.}}, checked before
    // any row is drawn. A column whose cell names a missing field throws with the file and the
    // heading.
    CellTemplate(const ReportColumnDef &def, const QStringList &columns, const QString &file)
    {
        static const QRegularExpression plain(u"^\\{\\{\\s*(\\w+)\\s*\\}\\}$"_s);
        const auto m = plain.match(def.cell);
        for (const QString &name : mustacheNames(def.cell))
            if (name != u"row" && name != u"." && !columns.contains(name))
                throw EngineError(u"ملف التقرير \"%1\": العمود \"%2\" يطلب حقلاً غير موجود: %3"_s.arg(
                    QFileInfo(file).fileName(), def.heading, name));
        // m_index encodes the mode: -1 with no template gives an empty cell, -2 gives the row
        // number, and 0 or more copies that column of the row.
        if (def.cell.trimmed().isEmpty()) {
            m_index = -1; // a column to fill in by hand
        } else if (m.hasMatch()) {
            const QString name = m.captured(1);
            m_index = name == u"row" ? -2 : int(columns.indexOf(name));
        } else {
            m_template = std::make_unique<mst::mustache>(utf8(def.cell));
            // The identity escape keeps characters such as & and < as typed, because the grid
            // prints cells as text.
            m_template->set_custom_escape([](const std::string &s) { return s; });
        }
    }

    // fill builds a mustache object per row only when at least one column of the grid returns true
    // here.
    bool needsObject() const { return bool(m_template); }

    // `obj` is dereferenced only in template mode, so callers may pass an empty object whenever
    // needsObject is false.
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

} // namespace

ReportEngine::ReportEngine(QObject *parent, const QString &objectName) : QObject(parent)
{
    setObjectName(objectName);
}

void ReportEngine::setReportFileName(const QString &path)
{
    // A new path drops the cached definition so build cannot use one prepared for another file;
    // setting the same path keeps it.
    if (path != m_reportFile)
        m_prepared.reset();
    m_reportFile = path;
}

QString ReportEngine::reportPath(const QString &folder, const QString &name)
{
    // A definition the office changed, in its own folder, wins over the shipped one.
    return shippedFile(folder, name);
}

// The connection, database and report file all come from the same folder; changing the report file
// here also drops any cached definition.
void ReportEngine::useReport(const QString &folder, const QString &file)
{
    setConnect(connectString(folder));
    setDatabasePath(databasePath(folder));
    setReportFileName(reportPath(folder, file));
}

// The EngineError's message is discarded here and only false is returned. With nothing cached,
// build loads the file again, and that load throws the detailed error.
bool ReportEngine::prepare()
{
    try {
        m_prepared = ReportDefinition::load(m_reportFile);
        return true;
    } catch (const EngineError &) {
        m_prepared.reset();
        return false;
    }
}

void ReportEngine::setSelectionFormula(const QString &formula)
{
    // An empty formula clears both the formula and the title, so list queries then bind a null
    // title.
    if (formula.isEmpty()) {
        m_formula.clear();
        m_title.reset();
        return;
    }
    // The title is everything between the opening "='" and the closing
    // quote, quotes inside it included: it is only ever a bound value.
    if (!formula.startsWith(formulaStart) || !formula.endsWith(u'\'')
        || formula.size() < formulaStart.size() + 1)
        throw EngineError(u"صيغة الاختيار غير مفهومة: %1"_s.arg(formula));
    // Example: "{Sery1.Titel}='Ann's'" gives the title "Ann's", and the prefix followed by a
    // single quote gives an empty title. The prefix alone fails the size test, because its own
    // last quote would otherwise count as the closing one.
    m_formula = formula;
    m_title = formula.mid(formulaStart.size(), formula.size() - formulaStart.size() - 1);
}

ReportDocument ReportEngine::build()
{
    // Read the definition afresh when it was not prepared for this file.
    ReportDefinition def = m_prepared && m_prepared->path == m_reportFile
                               ? *m_prepared
                               : ReportDefinition::load(m_reportFile);
    // The bare file name is the one that appears in the error messages below.
    const QString file = QFileInfo(m_reportFile).fileName();
    LongWork work(def.name + u"\nقراءة بيانات التقرير..."_s);

    ReportDocument doc;
    doc.name = def.name;
    doc.landscape = def.landscape;
    doc.fontFamily = def.fontFamily;
    doc.fontSize = def.fontSize;
    doc.arabicIndic = def.arabicIndic;
    auto shown = [&def](const QString &v) { return printedValue(v, def.arabicIndic); };

    // What the HTML pieces and the running head may name: the title, each
    // query as a list of rows, each query's row count, and the fields of
    // those rows.
    QStringList htmlNames = mustacheNames(def.head);
    for (const ReportSection &s : std::as_const(def.sections))
        if (s.kind == ReportSection::Kind::Html)
            for (const QString &n : mustacheNames(s.html))
                if (!htmlNames.contains(n))
                    htmlNames << n;

    // Every query's rows; the blank form reads nothing. A query that only
    // tables and charts use reads only the fields they print.
    std::map<QString, Rows> rows;
    // The database path falls back to the one derived from the report file's folder when none was
    // set.
    if (!m_blank) {
        const QString dbPath = m_databasePath.isEmpty()
                                   ? databasePath(QFileInfo(m_reportFile).absolutePath())
                                   : m_databasePath;
        std::shared_ptr<Database> db =
            Database::open(dbPath, passwordFromConnect(m_connect), /*readOnly=*/true);
        // Every query of one report reads the same moment of the records,
        // whatever other clerks store meanwhile, and writes nothing.
        Transaction snapshot(*db, Transaction::Kind::Snapshot);
        for (const ReportQuery &q : std::as_const(def.queries)) {
            QStringList wanted;
            if (!htmlNames.contains(q.name)) {
                // A non-empty wanted list stops fetch from reading every column. If no grid or
                // chart names this query, the sentinel alone stays and no column is read.
                wanted << u"\x01"_s; // never a column: read none unless named below
                for (const ReportSection &s : std::as_const(def.sections)) {
                    if (s.query != q.name && s.totalQuery != q.name)
                        continue;
                    for (const ReportColumnDef &c : s.columns)
                        wanted << mustacheNames(c.cell);
                    wanted << s.labelColumn;
                    for (const ReportBarDef &b : s.bars)
                        wanted << b.column;
                }
            }
            // Each query is read exactly once, even when several sections use it; the rows are
            // kept by query name for the grid and chart sections below.
            rows[q.name] = fetch(*db, q, m_title, m_reportFile, wanted);
        }
    }

    mst::data context{mst::data::type::object};
    context.set("title", utf8(m_blank ? blankText() : m_title.value_or(QString())));
    // `known` gathers every name that the context or row fields can satisfy; in a real run an HTML
    // name outside it fails the build before anything is rendered.
    QStringList known{u"title"_s, u"."_s};
    for (const ReportQuery &q : std::as_const(def.queries)) {
        known << q.name << q.name + u"_count"_s;
        mst::data list{mst::data::type::list};
        // The blank form gets one row per list in which every HTML name prints as dots, so a
        // {{#query}} section prints once with placeholders.
        if (m_blank) {
            mst::data obj{mst::data::type::object};
            for (const QString &n : std::as_const(htmlNames))
                obj.set(utf8(n), utf8(blankText()));
            list.push_back(obj);
            context.set(utf8(q.name + u"_count"_s), utf8(blankText()));
        } else {
            const Rows &r = rows[q.name];
            known << r.columns;
            // Only the lists an HTML piece walks through are copied into it.
            if (htmlNames.contains(q.name))
                for (const QStringList &values : r.rows)
                    list.push_back(rowObject(r.columns, values, shown));
            // The count is the number of rows fetched, passed through the same digit formatting as
            // the field values.
            context.set(utf8(q.name + u"_count"_s), utf8(shown(QString::number(r.rows.size()))));
        }
        context.set(utf8(q.name), list);
    }
    if (!m_blank)
        for (const QString &n : std::as_const(htmlNames))
            if (!known.contains(n))
                throw EngineError(u"ملف التقرير \"%1\" يطلب قيمة غير موجودة: %2"_s.arg(file, n));

    // Every HTML piece and the head render over the same context. A template that fails to parse
    // throws with the mustache error message, and unlike grid cells it keeps mustache's default
    // HTML escaping.
    auto render = [&](const QString &tmpl) {
        mst::mustache m(utf8(tmpl));
        const QString out = QString::fromStdString(m.render(context));
        if (!m.is_valid())
            throw EngineError(u"ملف التقرير \"%1\" غير صالح: %2"_s.arg(
                file, QString::fromStdString(m.error_message())));
        return out;
    };
    if (!def.head.isEmpty()) {
        // The head is one line of plain text.
        QTextDocumentFragment head = QTextDocumentFragment::fromHtml(render(def.head));
        // The rendered HTML is turned into plain text and its runs of whitespace are collapsed
        // into single spaces.
        doc.runningHead = head.toPlainText().simplified();
    }

    for (const ReportSection &s : std::as_const(def.sections)) {
        ReportBlock block;
        if (s.kind == ReportSection::Kind::Html) {
            block.kind = ReportBlock::Kind::Html;
            block.html = render(s.html);
            doc.blocks.push_back(std::move(block));
            continue;
        }
        if (s.kind == ReportSection::Kind::Chart) {
            // The blank form has no numbers to draw.
            if (m_blank)
                continue;
            block.kind = ReportBlock::Kind::Chart;
            block.chart.title = s.title;
            const Rows &src = rows[s.query];
            // Looks up a field of the chart's query by name and throws, naming the file, when the
            // query has no such column.
            auto column = [&](const QString &name) {
                const qsizetype i = src.columns.indexOf(name);
                if (i < 0)
                    throw EngineError(u"ملف التقرير \"%1\": الرسم يطلب حقلاً غير موجود: %2"_s.arg(
                        file, name));
                return i;
            };
            const qsizetype label = column(s.labelColumn);
            for (const ReportBarDef &b : s.bars) {
                const qsizetype c = column(b.column);
                ReportSeries series{b.legend, {}};
                for (const QStringList &r : src.rows)
                    series.values << r.at(c).toDouble();
                block.chart.series << series;
            }
            for (const QStringList &r : src.rows)
                block.chart.labels << r.at(label);
            doc.blocks.push_back(std::move(block));
            continue;
        }
        block.kind = ReportBlock::Kind::Grid;
        block.headingRow = s.headingRow;
        block.rowHeight = s.rowHeight;
        for (const ReportColumnDef &c : s.columns)
            block.columns << ReportColumn{c.heading, c.width, c.centre, c.indic, c.shade, c.bold};

        // The cell templates are built for each source separately, so a total query is checked
        // against its own columns and not those of the main query.
        auto fill = [&](const Rows &src, auto &&sink) {
            std::vector<Interned> interned(size_t(s.columns.size()));
            std::vector<std::unique_ptr<CellTemplate>> cells;
            bool objects = false;
            for (const ReportColumnDef &c : s.columns) {
                cells.push_back(std::make_unique<CellTemplate>(c, src.columns, m_reportFile));
                objects = objects || cells.back()->needsObject();
            }
            int number = 0;
            for (const QStringList &values : src.rows) {
                ++number;
                // The row object is built only when some column renders a template, and it gets
                // the 1-based row number under "row" as well as the fields.
                mst::data obj;
                if (objects) {
                    obj = rowObject(src.columns, values);
                    obj.set("row", utf8(QString::number(number)));
                }
                QStringList out;
                out.reserve(qsizetype(cells.size()));
                for (size_t c = 0; c < cells.size(); ++c)
                    out << interned[c](cells[c]->cell(number, values, &obj));
                sink(std::move(out));
                // Reports progress as the number of rows done out of the total.
                LongWork::step(number, qint64(src.rows.size()));
            }
        };

        if (m_blank) {
            // Only a cell whose text contains exactly "{{row}}" gets the line number, 1 to
            // blankRows; every other cell of the blank form is left empty.
            for (int i = 1; i <= s.blankRows; ++i) {
                QStringList out;
                for (const ReportColumnDef &c : s.columns)
                    out << (c.cell.contains(u"{{row}}"_s) ? QString::number(i) : QString());
                block.rows.push_back(out);
            }
        } else {
            const Rows &src = rows[s.query];
            block.rows.reserve(src.rows.size());
            fill(src, [&](QStringList &&r) { block.rows.push_back(std::move(r)); });
            // Every row of the total query is drawn, but only the first one is kept as the closing
            // row.
            if (!s.totalQuery.isEmpty()) {
                const Rows &tot = rows[s.totalQuery];
                fill(tot, [&](QStringList &&r) {
                    if (block.total.isEmpty())
                        block.total = r;
                });
            }
        }
        doc.blocks.push_back(std::move(block));
    }
    return doc;
}

QString ReportEngine::outputPdf() const
{
    // An explicit file set through setPdfFile wins over the folder. An empty result means run
    // shows a preview instead.
    if (!m_pdfFile.isEmpty())
        return m_pdfFile;
    if (g_pdfFolder.isEmpty())
        return QString();
    const QString base = QFileInfo(m_reportFile).completeBaseName();
    QString path = QDir(g_pdfFolder).filePath(base + u".pdf"_s);
    // The first free name is used: for staff.rpt that is staff.pdf, then staff-2.pdf, staff-3.pdf
    // and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(g_pdfFolder).filePath(base + u"-%1.pdf"_s.arg(n));
    return path;
}

void ReportEngine::run()
{
    const QString pdf = outputPdf();
    // A PDF never goes over the database, under any name or link, nor over a
    // file that is no PDF; it is made beside its place and put there whole.
    // The place is checked before the database is read.
    std::optional<OutputTarget> target;
    if (!pdf.isEmpty()) {
        const QString db = m_databasePath.isEmpty() ? databasePath(QFileInfo(m_reportFile).absolutePath())
                                                    : m_databasePath;
        // The database path goes to the target as a path it protects, and "%PDF-" is the leading
        // bytes that an existing file in its place must carry.
        target.emplace(pdf, QByteArrayLiteral("%PDF-"), u"PDF"_s, QStringList{db});
        // Opening the target before build means a bad output place fails before any query runs.
        target->open();
    }
    const ReportDocument doc = build();
    if (target) {
        LongWork work(doc.name + u"\nكتابة ملف PDF..."_s);
        try {
            // The PDF is written to the target's temporary path, and commit then puts it in place.
            // A writer error is replaced by one naming the intended PDF path.
            writeReportPdf(doc, target->temporaryPath());
        } catch (const EngineError &) {
            throw EngineError(u"تعذر كتابة ملف التقرير \"%1\"."_s.arg(QDir::toNativeSeparators(pdf)));
        }
        target->commit();
    } else {
        // The shared printer carries whatever choosePrinter set; applyPageLayout takes the page
        // layout from the document.
        QPrinter &printer = sharedPrinter();
        applyPageLayout(doc, &printer);
        QPrintPreviewDialog preview(&printer);
        preview.setWindowTitle(doc.name);
        preview.setLayoutDirection(Qt::RightToLeft);
        addWorkbookAction(preview, doc,
                          {m_databasePath.isEmpty()
                               ? databasePath(QFileInfo(m_reportFile).absolutePath())
                               : m_databasePath});
        // Records whether a paint has finished at least once, so a later stop while repainting
        // keeps the open preview.
        bool shown = false;
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&doc, &preview, &shown](QPrinter *p) {
                             try {
                                 LongWork work(doc.name + u"\nإعداد الصفحات..."_s);
                                 paintReport(doc, p);
                                 shown = true;
                             } catch (const WorkStopped &) {
                                 // Stopped before anything was shown: no preview.
                                 if (!shown)
                                     QMetaObject::invokeMethod(&preview, &QDialog::reject,
                                                               Qt::QueuedConnection);
                             } catch (...) {
                                 // nothing may escape into the event loop
                             }
                         });
        preview.exec();
    }
    // The observer is called only after a run completes, with the title or an empty one and the
    // PDF path, which is empty for a preview; an exception from build or writing skips it.
    if (g_observer)
        g_observer(m_reportFile, m_title.value_or(QString()), pdf);
}

void ReportEngine::setPdfOutputFolder(const QString &folder)
{
    g_pdfFolder = folder;
}

QString ReportEngine::pdfOutputFolder()
{
    return g_pdfFolder;
}

void ReportEngine::setRunObserver(RunObserver observer)
{
    g_observer = std::move(observer);
}

QPrinter &ReportEngine::sharedPrinter()
{
    // Created on first use and shared by every preview and by choosePrinter, so a printer chosen
    // once stays in use for later reports.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void ReportEngine::setPrinterDialog(PrinterDialog dialog)
{
    g_printerDialog = std::move(dialog);
}

bool ReportEngine::choosePrinter(QWidget *parent)
{
    // When a dialog hook is set it replaces the print dialog, and its return value is taken as the
    // choice.
    if (g_printerDialog)
        return g_printerDialog(sharedPrinter(), parent);
    QPrintDialog dialog(&sharedPrinter(), parent);
    dialog.setWindowTitle(u"ضبـــط الطابعــة"_s);
    return dialog.exec() == QDialog::Accepted;
}

void ReportEngine::runToPdf(const QString &folder, const QString &file,
                            const std::optional<QString> &title, const QString &pdf)
{
    ReportEngine engine(nullptr, QStringLiteral("rt"));
    engine.useReport(folder, file);
    // The result of prepare is not checked: if loading fails, run's build loads the file again and
    // throws the detailed error.
    engine.prepare();
    if (title) {
        // Clearing first means a formula that setSelectionFormula rejects cannot leave an earlier
        // title in place. A title containing quotes survives, because the parser keeps everything
        // between the opening "='" and the last quote.
        engine.setSelectionFormula(QString());
        engine.setSelectionFormula(QStringLiteral("{Sery1.Titel}='") + *title + QStringLiteral("'"));
        engine.prepare();
    }
    engine.setPdfFile(pdf);
    engine.run();
}
