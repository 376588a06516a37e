#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "import/importreport.h"

class QPrinter;
class QTextBrowser;

// What the import asks the user goes through platform().importQuestions.

// The chooser of the Access file: Access files of the program's folder,
// without the program's own database.
class QFileDialog;
QFileDialog *accessFileDialog(QWidget *parent);
// What the progress window says while the file is imported.
QString importProgressText(const QString &file);

// The menu entry "استيراد بيانات من ملف Access...": asks for the file, the
// password when the file needs one and, before a database holding staff is
// replaced, a yes or no; then imports with a progress window while holding
// the database, and shows the report. `release` is called just before the
// database file is replaced, so the caller can let go of its connection.
// Returns true when the records were imported. Errors are shown as messages;
// none escapes.
bool importFromWindows(QWidget *parent, const std::function<void()> &release);

// The import report in a window that prints it or saves it as PDF.
class ImportReportWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ImportReportWindow(const ImportReport &report, QWidget *parent = nullptr);

    void printReport();     // the Print button
    void saveReportAsPdf(); // the PDF button
    QTextBrowser *view() const { return m_view; }

    // The one line said once the PDF is saved: where it went.
    static QString savedReportMessage(const QString &file);

    // The report on a printer (or PDF printer) the caller has set up.
    static void print(const ImportReport &report, QPrinter &printer);

private:
    ImportReport m_report;
    QTextBrowser *m_view;
};
