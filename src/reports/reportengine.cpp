#include "reports/reportengine.h"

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

#include <kainjow/mustache.hpp>

#include <map>

using namespace Qt::StringLiterals;
namespace mst = kainjow::mustache;

namespace {

QString g_pdfFolder;
ReportEngine::RunObserver g_observer;
ReportEngine::PrinterDialog g_printerDialog;

const QString formulaStart = u"{Sery1.Titel}='"_s;

QString blankText()
{
    return u"................................"_s;
}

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

// Rows of one query as text, with the column names.
struct Rows
{
    QStringList columns;
    std::vector<QStringList> rows;
};

Rows fetch(Database &db, const ReportQuery &q, const std::optional<QString> &title,
           const QString &file)
{
    Rows out;
    try {
        Statement st = db.prepare(q.sql);
        if (q.takesTitle)
            st.bind(1, title ? QVariant(*title) : QVariant());
        for (int i = 0; i < st.columnCount(); ++i)
            out.columns << st.columnName(i);
        while (st.step()) {
            QStringList row;
            row.reserve(out.columns.size());
            for (int i = 0; i < out.columns.size(); ++i)
                row << valueText(st.value(i));
            out.rows.push_back(std::move(row));
            LongWork::step(qint64(out.rows.size()));
        }
    } catch (const EngineError &e) {
        throw EngineError(u"تعذر تنفيذ الاستعلام %1 في ملف التقرير \"%2\": %3"_s.arg(
            q.name, QFileInfo(file).fileName(), e.message()));
    }
    return out;
}

mst::data rowObject(const QStringList &columns, const QStringList &values)
{
    mst::data obj{mst::data::type::object};
    for (qsizetype i = 0; i < columns.size(); ++i)
        obj.set(utf8(columns.at(i)), utf8(values.at(i)));
    return obj;
}

// A table cell: "{{Field}}" is copied straight from the row (the common case,
// and thousands of rows need it fast); anything else goes through mustache
// without HTML escaping, since a cell is plain text.
class CellTemplate
{
public:
    CellTemplate(const ReportColumnDef &def, const QStringList &columns, const QString &file)
        : m_indic(def.indic)
    {
        static const QRegularExpression plain(u"^\\{\\{\\s*(\\w+)\\s*\\}\\}$"_s);
        const auto m = plain.match(def.cell);
        for (const QString &name : mustacheNames(def.cell))
            if (name != u"row" && name != u"." && !columns.contains(name))
                throw EngineError(u"ملف التقرير \"%1\": العمود \"%2\" يطلب حقلاً غير موجود: %3"_s.arg(
                    QFileInfo(file).fileName(), def.heading, name));
        if (m.hasMatch()) {
            const QString name = m.captured(1);
            m_index = name == u"row" ? -2 : int(columns.indexOf(name));
        } else {
            m_template = std::make_unique<mst::mustache>(utf8(def.cell));
            m_template->set_custom_escape([](const std::string &s) { return s; });
        }
    }

    bool needsObject() const { return bool(m_template); }

    QString cell(int rowNumber, const QStringList &values, const mst::data *obj) const
    {
        QString s;
        if (m_index == -2)
            s = QString::number(rowNumber);
        else if (m_index >= 0)
            s = values.at(m_index);
        else if (m_template)
            s = QString::fromStdString(m_template->render(*obj));
        return m_indic ? arabicIndicDigits(s) : s;
    }

private:
    bool m_indic;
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
    if (path != m_reportFile)
        m_prepared.reset();
    m_reportFile = path;
}

QString ReportEngine::reportPath(const QString &folder, const QString &name)
{
    return folder + u'/' + name;
}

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
    m_formula = formula;
    m_title = formula.mid(formulaStart.size(), formula.size() - formulaStart.size() - 1);
}

ReportDocument ReportEngine::build()
{
    // Read the definition afresh when it was not prepared for this file.
    ReportDefinition def = m_prepared && m_prepared->path == m_reportFile
                               ? *m_prepared
                               : ReportDefinition::load(m_reportFile);
    const QString file = QFileInfo(m_reportFile).fileName();
    LongWork work(def.name + u"\nقراءة بيانات التقرير..."_s);

    ReportDocument doc;
    doc.name = def.name;
    doc.landscape = def.landscape;
    doc.fontFamily = def.fontFamily;
    doc.fontSize = def.fontSize;

    // Every query's rows; the blank form reads nothing.
    std::map<QString, Rows> rows;
    if (!m_blank) {
        const QString dbPath = m_databasePath.isEmpty()
                                   ? databasePath(QFileInfo(m_reportFile).absolutePath())
                                   : m_databasePath;
        std::shared_ptr<Database> db =
            Database::open(dbPath, passwordFromConnect(m_connect), /*readOnly=*/true);
        for (const ReportQuery &q : std::as_const(def.queries))
            rows[q.name] = fetch(*db, q, m_title, m_reportFile);
    }

    // What the HTML pieces may name: the title, each query as a list of
    // rows, each query's row count, and the fields of those rows.
    QStringList htmlNames;
    for (const ReportSection &s : std::as_const(def.sections))
        if (s.kind == ReportSection::Kind::Html)
            for (const QString &n : mustacheNames(s.html))
                if (!htmlNames.contains(n))
                    htmlNames << n;

    mst::data context{mst::data::type::object};
    context.set("title", utf8(m_blank ? blankText() : m_title.value_or(QString())));
    QStringList known{u"title"_s, u"."_s};
    for (const ReportQuery &q : std::as_const(def.queries)) {
        known << q.name << q.name + u"_count"_s;
        mst::data list{mst::data::type::list};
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
                    list.push_back(rowObject(r.columns, values));
            context.set(utf8(q.name + u"_count"_s), utf8(QString::number(r.rows.size())));
        }
        context.set(utf8(q.name), list);
    }
    if (!m_blank)
        for (const QString &n : std::as_const(htmlNames))
            if (!known.contains(n))
                throw EngineError(u"ملف التقرير \"%1\" يطلب قيمة غير موجودة: %2"_s.arg(file, n));

    for (const ReportSection &s : std::as_const(def.sections)) {
        ReportBlock block;
        if (s.kind == ReportSection::Kind::Html) {
            block.kind = ReportBlock::Kind::Html;
            mst::mustache tmpl(utf8(s.html));
            block.html = QString::fromStdString(tmpl.render(context));
            if (!tmpl.is_valid())
                throw EngineError(u"ملف التقرير \"%1\" غير صالح: %2"_s.arg(
                    file, QString::fromStdString(tmpl.error_message())));
            doc.blocks.push_back(std::move(block));
            continue;
        }
        block.kind = ReportBlock::Kind::Grid;
        for (const ReportColumnDef &c : s.columns)
            block.columns << ReportColumn{c.heading, c.width, c.centre, c.indic};

        auto fill = [&](const Rows &src, auto &&sink) {
            std::vector<std::unique_ptr<CellTemplate>> cells;
            bool objects = false;
            for (const ReportColumnDef &c : s.columns) {
                cells.push_back(std::make_unique<CellTemplate>(c, src.columns, m_reportFile));
                objects = objects || cells.back()->needsObject();
            }
            int number = 0;
            for (const QStringList &values : src.rows) {
                ++number;
                mst::data obj;
                if (objects) {
                    obj = rowObject(src.columns, values);
                    obj.set("row", utf8(QString::number(number)));
                }
                QStringList out;
                out.reserve(qsizetype(cells.size()));
                for (const auto &c : cells)
                    out << c->cell(number, values, &obj);
                sink(std::move(out));
                LongWork::step(number, qint64(src.rows.size()));
            }
        };

        if (m_blank) {
            for (int i = 1; i <= s.blankRows; ++i) {
                QStringList out;
                for (const ReportColumnDef &c : s.columns)
                    out << (c.cell.contains(u"{{row}}"_s)
                                ? (c.indic ? arabicIndicDigits(QString::number(i)) : QString::number(i))
                                : QString());
                block.rows.push_back(out);
            }
        } else {
            const Rows &src = rows[s.query];
            block.rows.reserve(src.rows.size());
            fill(src, [&](QStringList &&r) { block.rows.push_back(std::move(r)); });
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
    if (!m_pdfFile.isEmpty())
        return m_pdfFile;
    if (g_pdfFolder.isEmpty())
        return QString();
    const QString base = QFileInfo(m_reportFile).completeBaseName();
    QString path = QDir(g_pdfFolder).filePath(base + u".pdf"_s);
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
        target.emplace(pdf, QByteArrayLiteral("%PDF-"), u"PDF"_s, QStringList{db});
        target->open();
    }
    const ReportDocument doc = build();
    if (target) {
        LongWork work(doc.name + u"\nكتابة ملف PDF..."_s);
        try {
            writeReportPdf(doc, target->temporaryPath());
        } catch (const EngineError &) {
            throw EngineError(u"تعذر كتابة ملف التقرير \"%1\"."_s.arg(QDir::toNativeSeparators(pdf)));
        }
        target->commit();
    } else {
        QPrinter &printer = sharedPrinter();
        applyPageLayout(doc, &printer);
        QPrintPreviewDialog preview(&printer);
        preview.setWindowTitle(doc.name);
        preview.setLayoutDirection(Qt::RightToLeft);
        addWorkbookAction(preview, doc,
                          {m_databasePath.isEmpty()
                               ? databasePath(QFileInfo(m_reportFile).absolutePath())
                               : m_databasePath});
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
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void ReportEngine::setPrinterDialog(PrinterDialog dialog)
{
    g_printerDialog = std::move(dialog);
}

bool ReportEngine::choosePrinter(QWidget *parent)
{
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
    engine.setConnect(connectString(folder));
    engine.setReportFileName(reportPath(folder, file));
    engine.prepare();
    if (title) {
        engine.setSelectionFormula(QString());
        engine.setSelectionFormula(QStringLiteral("{Sery1.Titel}='") + *title + QStringLiteral("'"));
        engine.prepare();
    }
    engine.setPdfFile(pdf);
    engine.run();
}
