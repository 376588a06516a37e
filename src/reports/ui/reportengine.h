#pragma once

#include "reports/model/reportdefinition.h"
#include "reports/model/reportdocument.h"
#include "reports/model/reportrequest.h"
#include "reports/output/printer.h"
#include "reports/output/reportoutput.h"

#include <QObject>
#include <QString>
#include <optional>

class QPrinter;
class QWidget;

// The report engine placed (hidden) on a window that prints, under the
// name the window gives it (rt, rt1, rt3). A window hands it a request
// (run(request)); the old control's settings (setPassword,
// setReportFileName, setSelectionFormula, prepare) still make one. The
// work itself is done by ReportOutput.
class ReportEngine : public QObject
{
    Q_OBJECT
public:
    explicit ReportEngine(QObject *parent = nullptr, const QString &objectName = QString());

    // Runs `request`, as run() does, and keeps it as the engine's settings.
    void run(const ReportRequest &request);

    // The database's password, as a value.
    void setPassword(const QString &password) { m_request.password = password; }
    QString password() const { return m_request.password; }
    void setReportFileName(const QString &path);
    QString reportFileName() const { return m_request.definition; }

    // Reads the definition ahead of the run; false when it cannot be read
    // (the run then raises the error). Callers may ignore the result.
    bool prepare();

    // "" clears the filter; "{Sery1.Titel}='TITLE'" keeps the rows of that
    // title, TITLE taken as it stands (quotes included) and passed to the
    // queries as a bound value. Anything else raises EngineError.
    void setSelectionFormula(const QString &formula);
    QString selectionFormula() const { return selectionFormulaOf(m_request.title); }
    std::optional<QString> titleFilter() const { return m_request.title; }

    // This engine's runs write this PDF file instead of the process-wide
    // output (the command line). Empty restores the process-wide output.
    void setPdfFile(const QString &path) { m_pdfFile = path; }
    // The empty form: no database is read, fields are dotted lines and the
    // tables hold their blank rows.
    void setBlankForm(bool blank) { m_request.blank = blank; }
    // Another database file than DataSchoolIn.mdb beside the definition.
    void setDatabasePath(const QString &path) { m_request.database = path; }

    // The request the settings make.
    ReportRequest request() const { return m_request; }

    // Renders the report and sends it to the output: a PDF file, or the
    // print preview (with its print button) on the shared printer.
    // Throws EngineError (Arabic, naming the file) on any failure.
    void run();

    // The report with its data, as run() would print it.
    ReportDocument build();

    // The definition of `name` for the program's data in `folder`: the
    // office's own when it changed one, else the shipped one.
    static QString reportPath(const QString &folder, const QString &name);

    // See ReportOutput; tests set the folder and the observer on the platform.
    static QString pdfOutputFolder() { return ReportOutput::pdfFolder(); }

    // See printer.h.
    static QPrinter &sharedPrinter() { return ::sharedPrinter(); }
    static bool choosePrinter(QWidget *parent) { return ::choosePrinter(parent); }

private:
    QString m_pdfFile;
    ReportRequest m_request;
    std::optional<ReportDefinition> m_prepared;
};
