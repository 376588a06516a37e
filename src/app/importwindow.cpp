/*
 * Drives the import of an Access file from the windows. importFromWindows asks for the file, then
 * for a password until accessPasswordAccepted takes it, then for consent when the database holds
 * staff or cannot be read. It takes the lock unless this process already holds it, and runs
 * importAccessFile under a progress dialog before showing ImportReportWindow. Each question goes
 * first to a hook in platform().importQuestions, and a real dialog appears only when that hook is
 * empty. The file chooser hides the program's own database through a proxy model, and the report
 * window prints the report or writes it as a PDF through OutputTarget.
 */
#include "app/importwindow.h"

#include "app/staffwindowcheck.h"

#include "data/database.h"
#include "data/databaselock.h"
#include "data/engineerror.h"
#include "data/outputtarget.h"
#include "import/accessimport.h"
#include "kit/navigator.h"
#include "kit/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLockFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const ImportQuestions &questions()
{
    return platform().importQuestions;
}

// Hides the program's own database: it has the Access file's name and
// ending, but importing it over itself would only be refused.
class NotTheDatabase : public QSortFilterProxyModel
{
public:
    NotTheDatabase(const QString &database, QObject *parent)
        : QSortFilterProxyModel(parent), m_database(QFileInfo(database).canonicalFilePath())
    {
    }

protected:
    // Paths are compared in canonical form, so a link or a differently written path to the
    // database is hidden too; every row is kept when the source is not a QFileSystemModel or the
    // database had no canonical path when the proxy was made.
    bool filterAcceptsRow(int row, const QModelIndex &parentIndex) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files || m_database.isEmpty())
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parentIndex));
        return info.canonicalFilePath() != m_database;
    }

private:
    QString m_database;
};

// Where the file dialogs open: the program's folder when everything lies
// beside the program, the clerk's documents when it is installed (its data
// folder is hidden from the clerk).
QString startFolder()
{
    // The same canonical folder as the executable means the data lies beside the program;
    // otherwise the documents folder is used, or home when documents is missing.
    const QString folder = platform().programFolder();
    if (QDir(folder).canonicalPath() == QDir(QCoreApplication::applicationDirPath()).canonicalPath())
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

QString askAccessFile(QWidget *parent)
{
    if (questions().accessFile)
        return questions().accessFile(parent);
    // The dialog is owned here and deleted on return; an accept with no selected file counts as a
    // cancel and gives an empty path.
    std::unique_ptr<QFileDialog> dialog(accessFileDialog(parent));
    return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()
               ? dialog->selectedFiles().constFirst()
               : QString();
}

std::optional<QString> askPassword(QWidget *parent, bool wrongBefore)
{
    if (questions().password)
        return questions().password(parent, wrongBefore);
    keepOutOfCoreDumps();
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, u"Velmora"_s,
        wrongBefore ? u"كلمة المرور غير صحيحة. أدخل كلمة مرور ملف Access:"_s
                    : u"ملف Access محمي بكلمة مرور غير كلمة مرور البرنامج. أدخل كلمة مروره:"_s,
        QLineEdit::Password, QString(), &ok);
    // A cancel gives nullopt, which importFromWindows takes as giving up; an accepted empty text
    // is still returned as a password.
    return ok ? std::optional<QString>(text) : std::nullopt;
}

bool askYesNo(QWidget *parent, const QString &question)
{
    if (questions().yesNo)
        return questions().yesNo(parent, question);
    // The platform's question: Enter alone answers "لا".
    return platform().askYesNo(question);
}

// Whether this program may write the database now: it holds the lock
// itself (its windows do), or nobody does and it takes it for the import.
bool mayWrite(const QString &database, std::optional<DatabaseLock> &taken)
{
    // Reads who holds the lock file without taking it; when the holder's pid is this process, the
    // windows already hold the database and no second lock is taken.
    QLockFile probe(DatabaseLock::lockPath(database));
    qint64 pid = 0;
    QString host, app;
    if (probe.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid())
        return true;
    // The lock is emplaced in the caller's optional so it stays held until the caller's scope
    // ends; tryLock's answer decides.
    taken.emplace(database);
    return taken->tryLock();
}

} // namespace

QFileDialog *accessFileDialog(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent, u"اختر ملف Access القديم"_s, startFolder(),
                                   u"ملفات Access (*.mdb *.MDB);;كل الملفات (*)"_s);
    dialog->setObjectName(u"AccessFileDialog"_s);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A dialog of the system's would not take the filter below.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The proxy is parented to the dialog and goes with it; the caller owns the dialog.
    dialog->setProxyModel(new NotTheDatabase(databasePath(platform().programFolder()), dialog));
    dialog->setLayoutDirection(Qt::RightToLeft);
    return dialog;
}

QString importProgressText(const QString &file)
{
    return u"جار استيراد بيانات ملف Access %1..."_s.arg(shownPath(QFileInfo(file).absoluteFilePath()));
}

bool importFromWindows(QWidget *parent, const std::function<void()> &release)
{
    const QString folder = platform().programFolder();
    const QString database = databasePath(folder);
    const QString file = askAccessFile(parent);
    if (file.isEmpty())
        return false;

    ImportOptions options;
    options.source = file;
    options.programFolder = folder;
    options.windowCheck = staffWindowCheck();
    try {
        // options.password starts empty, so the first check is made without one; the first prompt
        // is the plain one, later ones say the password was wrong, and a cancel at any prompt ends
        // the import with nothing changed.
        for (bool wrong = false; !accessPasswordAccepted(file, folder, options.password); wrong = true) {
            options.password = askPassword(parent, wrong);
            if (!options.password)
                return false;
        }
        const std::optional<qint64> staff = currentStaffCount(folder);
        // Both an unreadable count and a positive one ask first; only a database read as empty is
        // replaced without asking. For example, staff = 12 asks, while staff = 0 goes on with
        // replace left false.
        if (!staff || *staff > 0) {
            const QString held = staff ? u"قاعدة البيانات الحالية تحوي %1 سجلاً للعاملين."_s.arg(*staff)
                                       : u"تعذر قراءة قاعدة البيانات الحالية بكلمة مرور البرنامج."_s;
            if (!askYesNo(parent, held + u"\nهل تستبدل بها بيانات ملف Access؟ تحفظ نسخة من قاعدة البيانات الحالية بجوارها."_s))
                return false;
            options.replace = true;
        }

        // Declared in this scope so that a lock taken by mayWrite lasts through importAccessFile
        // and is released when the function returns.
        std::optional<DatabaseLock> lock;
        if (!mayWrite(database, lock)) {
            platform().showMessage(u"قاعدة البيانات مفتوحة في نسخة أخرى من البرنامج أو في استيراد آخر؛ "
                                   u"لم تتغير قاعدة البيانات الحالية."_s);
            return false;
        }

        QProgressDialog progress(importProgressText(file), u"إلغاء"_s, 0, 1000, parent);
        progress.setWindowTitle(u"Velmora"_s);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setValue(0);
        // The import reports progress in thousandths, matching the dialog's range of 0 to 1000;
        // processEvents keeps the window drawn and its cancel button live, and the callback
        // returns false once cancel has been pressed.
        options.progress = [&progress](int permille) {
            progress.setValue(permille);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        };
        // Called only after every question and the lock, just before the file may be replaced; any
        // return above leaves the caller's connection untouched.
        release();
        const ImportReport report = importAccessFile(options);
        progress.close();

        // Parented to the caller and deleted on close through WA_DeleteOnClose, so it is not freed
        // here.
        auto *window = new ImportReportWindow(report, parent);
        window->show();
        return true;
    } catch (const EngineError &e) {
        platform().showMessage(e.message());
        return false;
    }
}

// The report is kept as a copy so that printing and the PDF render it afresh, not from the
// browser's document.
ImportReportWindow::ImportReportWindow(const ImportReport &report, QWidget *parent)
    : QDialog(parent), m_report(report), m_view(new QTextBrowser(this))
{
    setObjectName(u"ImportReport"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"تقرير استيراد ملف Access"_s);
    setAccessibleName(windowTitle());
    setLayoutDirection(Qt::RightToLeft);
    setWindowModality(Qt::WindowModal);

    m_view->setObjectName(u"ReportView"_s);
    m_view->setAccessibleName(u"تقرير استيراد ملف Access"_s);
    m_view->setHtml(report.toHtml());

    auto *printButton = new QPushButton(u"طباعة"_s, this);
    printButton->setObjectName(u"PrintButton"_s);
    auto *pdfButton = new QPushButton(u"حفظ PDF..."_s, this);
    pdfButton->setObjectName(u"PdfButton"_s);
    auto *closeButton = new QPushButton(u"إغلاق"_s, this);
    closeButton->setObjectName(u"CloseButton"_s);
    for (QPushButton *b : {printButton, pdfButton, closeButton})
        b->setAccessibleName(b->text());
    connect(printButton, &QPushButton::clicked, this, &ImportReportWindow::printReport);
    connect(pdfButton, &QPushButton::clicked, this, &ImportReportWindow::saveReportAsPdf);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(pdfButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addLayout(buttons);
    // Kept to the screen, however small or scaled: the report scrolls in its view.
    Navigator::sizeAndCentre(this, toTwips(760), toTwips(590));
}

void ImportReportWindow::print(const ImportReport &report, QPrinter &printer)
{
    // A fresh document with a fixed font and an A4 page, apart from the on-screen view, so the
    // paper and the PDF come from the same HTML.
    QTextDocument document;
    document.setDefaultFont(QFont(u"DejaVu Sans"_s, 10));
    document.setHtml(report.toHtml());
    printer.setPageSize(QPageSize(QPageSize::A4));
    document.print(&printer);
}

QString ImportReportWindow::savedReportMessage(const QString &file)
{
    return u"حفظ تقرير الاستيراد في %1"_s.arg(shownPath(QFileInfo(file).absoluteFilePath()));
}

void ImportReportWindow::printReport()
{
    trapAll([this] {
        QPrinter printer(QPrinter::HighResolution);
        bool chosen;
        // A hook in importQuestions may stand in for the print dialog; either way nothing prints
        // unless a printer was chosen.
        if (questions().printer) {
            chosen = questions().printer(printer, this);
        } else {
            QPrintDialog dialog(&printer, this);
            chosen = dialog.exec() == QDialog::Accepted;
        }
        if (chosen)
            print(m_report, printer);
    });
}

void ImportReportWindow::saveReportAsPdf()
{
    QString file;
    if (questions().pdfFile)
        file = questions().pdfFile(this);
    else
        file = QFileDialog::getSaveFileName(this, u"حفظ التقرير PDF"_s,
                                            QDir(startFolder()).filePath(u"تقرير الاستيراد.pdf"_s),
                                            u"PDF (*.pdf)"_s);
    // An empty name means the save was cancelled.
    if (file.isEmpty())
        return;
    try {
        // Written beside the target and put in place whole; never over the database.
        OutputTarget target(file, "%PDF-", u"PDF"_s, {databasePath(platform().programFolder())});
        target.open();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The printer writes only to the temporary file, and commit runs after print has returned.
        printer.setOutputFileName(target.temporaryPath());
        print(m_report, printer);
        target.commit();
        platform().showMessage(savedReportMessage(file));
    } catch (const EngineError &e) {
        platform().showMessage(e.message());
    }
}
