#include "app/importwindow.h"

#include "app/staffwindowcheck.h"

#include "data/database.h"
#include "data/databaselock.h"
#include "data/engineerror.h"
#include "data/outputtarget.h"
#include "import/accessimport.h"
#include "kit/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLockFile>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

ImportQuestions &questions()
{
    static ImportQuestions q;
    return q;
}

QString askAccessFile(QWidget *parent)
{
    if (questions().accessFile)
        return questions().accessFile(parent);
    return QFileDialog::getOpenFileName(parent, u"اختر ملف Access القديم"_s, platform().programFolder(),
                                        u"ملفات Access (*.mdb *.MDB);;كل الملفات (*)"_s);
}

std::optional<QString> askPassword(QWidget *parent, bool wrongBefore)
{
    if (questions().password)
        return questions().password(parent, wrongBefore);
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, u"Velmora"_s,
        wrongBefore ? u"كلمة المرور غير صحيحة. أدخل كلمة مرور ملف Access:"_s
                    : u"ملف Access محمي بكلمة مرور غير كلمة مرور البرنامج. أدخل كلمة مروره:"_s,
        QLineEdit::Password, QString(), &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

bool askYesNo(QWidget *parent, const QString &question)
{
    if (questions().yesNo)
        return questions().yesNo(parent, question);
    QMessageBox box(QMessageBox::NoIcon, u"Velmora"_s, question, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(u"نعم"_s, QMessageBox::YesRole);
    box.addButton(u"لا"_s, QMessageBox::NoRole);
    box.setLayoutDirection(Qt::RightToLeft);
    box.exec();
    return box.clickedButton() == yes;
}

// Whether this program may write the database now: it holds the lock
// itself (its windows do), or nobody does and it takes it for the import.
bool mayWrite(const QString &database, std::optional<DatabaseLock> &taken)
{
    QLockFile probe(DatabaseLock::lockPath(database));
    qint64 pid = 0;
    QString host, app;
    if (probe.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid())
        return true;
    taken.emplace(database);
    return taken->tryLock();
}

} // namespace

void setImportQuestions(ImportQuestions q)
{
    questions() = std::move(q);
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
        for (bool wrong = false; !accessPasswordAccepted(file, folder, options.password); wrong = true) {
            options.password = askPassword(parent, wrong);
            if (!options.password)
                return false;
        }
        const std::optional<qint64> staff = currentStaffCount(folder);
        if (!staff || *staff > 0) {
            const QString held = staff ? u"قاعدة البيانات الحالية تحوي %1 سجلاً للعاملين."_s.arg(*staff)
                                       : u"تعذر قراءة قاعدة البيانات الحالية بكلمة مرور البرنامج."_s;
            if (!askYesNo(parent, held + u"\nهل تستبدل بها بيانات ملف Access؟ تحفظ نسخة من قاعدة البيانات الحالية بجوارها."_s))
                return false;
            options.replace = true;
        }

        std::optional<DatabaseLock> lock;
        if (!mayWrite(database, lock)) {
            platform().showMessage(u"قاعدة البيانات مفتوحة في نسخة أخرى من البرنامج أو في استيراد آخر؛ "
                                   u"لم تتغير قاعدة البيانات الحالية."_s);
            return false;
        }

        QProgressDialog progress(u"جار استيراد بيانات ملف Access..."_s, u"إلغاء"_s, 0, 1000, parent);
        progress.setWindowTitle(u"Velmora"_s);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setValue(0);
        options.progress = [&progress](int permille) {
            progress.setValue(permille);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        };
        release();
        const ImportReport report = importAccessFile(options);
        progress.close();

        auto *window = new ImportReportWindow(report, parent);
        window->show();
        return true;
    } catch (const EngineError &e) {
        platform().showMessage(e.message());
        return false;
    }
}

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
    connect(printButton, &QPushButton::clicked, this, &ImportReportWindow::printClick);
    connect(pdfButton, &QPushButton::clicked, this, &ImportReportWindow::pdfClick);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(pdfButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addLayout(buttons);
    resize(760, 560);
}

void ImportReportWindow::print(const ImportReport &report, QPrinter &printer)
{
    QTextDocument document;
    document.setDefaultFont(QFont(u"DejaVu Sans"_s, 10));
    document.setHtml(report.toHtml());
    printer.setPageSize(QPageSize(QPageSize::A4));
    document.print(&printer);
}

void ImportReportWindow::printClick()
{
    trapAll([this] {
        QPrinter printer(QPrinter::HighResolution);
        bool chosen;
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

void ImportReportWindow::pdfClick()
{
    QString file;
    if (questions().pdfFile)
        file = questions().pdfFile(this);
    else
        file = QFileDialog::getSaveFileName(this, u"حفظ التقرير PDF"_s,
                                            QDir(platform().programFolder()).filePath(u"تقرير الاستيراد.pdf"_s),
                                            u"PDF (*.pdf)"_s);
    if (file.isEmpty())
        return;
    try {
        // Written beside the target and put in place whole; never over the database.
        OutputTarget target(file, "%PDF-", u"PDF"_s, {databasePath(platform().programFolder())});
        target.open();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target.temporaryPath());
        print(m_report, printer);
        target.commit();
    } catch (const EngineError &e) {
        platform().showMessage(e.message());
    }
}
