#pragma once

#include "reports/reportdefinition.h"
#include "reports/reportrenderer.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// The report engine placed (hidden) on a window that prints. One run:
// setConnect(";Pwd=..."), setReportFileName(folder + "/" + file), prepare(),
// for a list setSelectionFormula("") and setSelectionFormula(
// "{Sery1.Titel}='...'") and prepare() again, then run(). The engine opens
// DataSchoolIn.mdb beside the definition file by itself, read-only.
class ReportEngine : public QObject
{
    Q_OBJECT
public:
    explicit ReportEngine(QObject *parent = nullptr, const QString &objectName = QString());

    void setConnect(const QString &connect) { m_connect = connect; }
    QString connect() const { return m_connect; }
    void setReportFileName(const QString &path);
    QString reportFileName() const { return m_reportFile; }

    // Reads the definition ahead of the run; false when it cannot be read
    // (the run then raises the error). Callers may ignore the result.
    bool prepare();

    // "" clears the filter; "{Sery1.Titel}='TITLE'" keeps the rows of that
    // title, TITLE taken as it stands (quotes included) and passed to the
    // queries as a bound value. Anything else raises EngineError.
    void setSelectionFormula(const QString &formula);
    QString selectionFormula() const { return m_formula; }
    std::optional<QString> titleFilter() const { return m_title; }

    // This engine's runs write this PDF file instead of the process-wide
    // output (the command line). Empty restores the process-wide output.
    void setPdfFile(const QString &path) { m_pdfFile = path; }
    // The empty form: no database is read, fields are dotted lines and the
    // tables hold their blank rows.
    void setBlankForm(bool blank) { m_blank = blank; }
    // Another database file than DataSchoolIn.mdb beside the definition.
    void setDatabasePath(const QString &path) { m_databasePath = path; }

    // Renders the report and sends it to the output: a PDF file, or the
    // print preview (with its print button) on the shared printer.
    // Throws EngineError (Arabic, naming the file) on any failure.
    void run();

    // The report with its data, as run() would print it.
    ReportDocument build();

    // folder + one "/" + name, as the windows name their definition files.
    static QString reportPath(const QString &folder, const QString &name);
    // The connect string, database and definition of a report `file` for the
    // program's data in `folder` (the definition may be the shipped one).
    void useReport(const QString &folder, const QString &file);
    // One whole run of a definition in `folder` into a PDF file, with the
    // list filter when a title is given (the command line and benchmarks).
    static void runToPdf(const QString &folder, const QString &file,
                         const std::optional<QString> &title, const QString &pdf);

    // Process-wide output: when a folder is set every run writes
    // <folder>/<report>.pdf (then <report>-2.pdf, ...) instead of opening the
    // preview. Tests use it so that nothing is ever shown or printed.
    static void setPdfOutputFolder(const QString &folder);
    static QString pdfOutputFolder();

    // Told of every finished run: definition file, title filter (empty when
    // none) and the PDF written (empty for the preview).
    using RunObserver = std::function<void(const QString &report, const QString &title,
                                           const QString &output)>;
    static void setRunObserver(RunObserver observer);

    // The printer the printer dialog sets up and every later run prints on.
    static QPrinter &sharedPrinter();
    // Opens the printer dialog on the shared printer; a cancel changes
    // nothing. Tests replace the dialog with a hook.
    using PrinterDialog = std::function<bool(QPrinter &printer, QWidget *parent)>;
    static void setPrinterDialog(PrinterDialog dialog);
    static bool choosePrinter(QWidget *parent);

private:
    QString outputPdf() const;

    QString m_connect;
    QString m_reportFile;
    QString m_formula;
    std::optional<QString> m_title;
    QString m_pdfFile;
    QString m_databasePath;
    bool m_blank = false;
    std::optional<ReportDefinition> m_prepared;
};
