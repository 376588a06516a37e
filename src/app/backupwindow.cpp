#include "app/backupwindow.h"
#include "kit/windowkit.h"
#include "ui_Re.h"

#include "data/copydatabase.h"
#include "data/database.h"
#include "data/serverlocation.h"
#include "data/datacontrol.h"
#include "data/engineerror.h"
#include "data/filereplace.h"
#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "app/windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

[[noreturn]] void copyFailed(const QString &source, const QString &target, const QString &why)
{
    throw EngineError(QStringLiteral("تعذر نسخ الملف %1 إلى %2: %3")
                          .arg(shownPath(source), shownPath(target), why));
}

// Whichever window of the program holds the file open would make the copy
// a snapshot of a file in use; the menu's connection is the one left.
void releaseMenuConnection()
{
    QWidget *menu = Navigator::find(QStringLiteral("Form1"));
    if (!menu)
        return;
    if (auto *data1 = menu->findChild<DataControl *>(QStringLiteral("Data1"))) {
        data1->setDatabaseName(QString());
        data1->setRecordSource(RecordSource());
        data1->refresh();
    }
}

// The place the copy goes as the captions name it: the office's "c:\" where
// the copy really is on drive C:, the real folder anywhere else.
bool onDriveC(const QString &target)
{
    return target.startsWith(QStringLiteral("c:\\"), Qt::CaseInsensitive);
}

} // namespace

QString backupPlaceCaption(const QString &caption, const QString &target)
{
    if (onDriveC(target) || !onDriveC(caption))
        return caption;
    return shownPath(QFileInfo(target).absolutePath()) + caption.mid(3);
}

QString backupDoneCaption(const QString &target)
{
    return QStringLiteral("نسخ الملف إلى %1").arg(shownPath(target));
}

QString backupDoneMessage(const QString &target)
{
    return QStringLiteral("تم نسخ ملف البيانات بنجاح إلى %1\nيمكن الآن نسخه على قرص للحفظ.").arg(shownPath(target));
}

void requireProgramDatabase(const QString &source, const QString &programFolder)
{
    // Only the file the windows work on is worth burning: anything else under
    // its name (an old Access file, a copy of another office) would replace
    // the good copy without a word.
    bool ours = false;
    try {
        const auto db = Database::open(source, databasePassword(programFolder), true);
        ours = db->hasTable(QStringLiteral("REP")) && db->hasTable(QStringLiteral("Data2009"));
    } catch (const EngineError &) {
    }
    if (!ours)
        throw EngineError(QStringLiteral("الملف %1 ليس قاعدة بيانات البرنامج أو لا يفتح بكلمة مرورها؛ لم ينسخ، وبقيت النسخة السابقة كما هي.")
                              .arg(shownPath(source)));
}

void copyFileSafely(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.exists())
        copyFailed(source, target, QStringLiteral("الملف غير موجود."));
    if (!in.open(QIODevice::ReadOnly))
        copyFailed(source, target, QStringLiteral("لا يمكن قراءة الملف."));

    // A copy the clerk made read-only is left as it is.
    const QFileInfo existing(target);
    FileReplace file(target);
    if ((existing.exists() && !existing.isWritable()) || !file.create())
        copyFailed(source, target, QStringLiteral("لا يمكن الكتابة في مكان النسخة."));
    QFile out(file.temporaryPath());
    if (!out.open(QIODevice::WriteOnly))
        copyFailed(source, target, QStringLiteral("لا يمكن الكتابة في مكان النسخة."));
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty()) {
        if (out.write(block) != block.size())
            copyFailed(source, target, QStringLiteral("لا يمكن الكتابة في مكان النسخة."));
    }
    if (in.error() != QFileDevice::NoError)
        copyFailed(source, target, QStringLiteral("لا يمكن قراءة الملف."));
    if (!out.flush())
        copyFailed(source, target, QStringLiteral("لا يمكن الكتابة في مكان النسخة."));
    out.close();
    // The copy holds the office's records under the same key: only its owner
    // reads it, whatever an older copy allowed.
    if (!file.commit(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        copyFailed(source, target, QStringLiteral("لا يمكن الكتابة في مكان النسخة."));
}

BackupWindow::BackupWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(new Ui::Re)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    fillBackground(this, QColor(0, 64, 0));
    const QFont face = lookFont(QStringLiteral("MS Sans Serif"), 13.5, true);
    ui->Label1_0->setFont(face);
    ui->Label1_1->setFont(face);
    ui->Label1_0->setText(backupPlaceCaption(ui->Label1_0->text(), platform().backupPath()));
    ui->Label1_0->setAccessibleName(ui->Label1_0->text());
    fitToWidth(ui->Label1_0);
    fitToWidth(ui->Label1_1);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(700);
    connect(m_timer1, &QTimer::timeout, this, &BackupWindow::copyThenReturn);

    guarded([this] {
        Navigator::sizeAndCentre(this, 4680, 1965);
        m_counter = 0;
        m_timer1->start();
    });
}

BackupWindow::~BackupWindow()
{
    delete ui;
}

void BackupWindow::copyThenReturn()
{
    guarded([this] {
        releaseMenuConnection();
        ++m_counter;
        if (m_counter == 1) {
            m_timer1->setInterval(1000);
            try {
                // The file every window opens, wherever the program was started from.
                makeBackupCopy(platform().programFolder(), platform().backupPath());
                showWhereItWent();
            } catch (...) {
                m_timer1->stop(); // the program is ending; no menu comes back
                throw;
            }
        }
        if (m_counter == 2) {
            m_timer1->stop();
            // The window is gone within a second: the clerk is told in words
            // that wait to be read that the copy is made, and where.
            platform().showMessage(backupDoneMessage(platform().backupPath()));
            Navigator::switchTo(this, QStringLiteral("Form1"));
        }
    });
}

void BackupWindow::showWhereItWent()
{
    const QFont face = ui->Label1_1->font();
    ui->Label1_0->setText(backupDoneCaption(platform().backupPath()));
    ui->Label1_0->setAccessibleName(ui->Label1_0->text());
    ui->Label1_0->setFont(face);
    // A clerk's home folder may make the line too long for one line at a
    // readable size: the path then takes the second line too.
    fitToWidth(ui->Label1_0, 9);
    if (QFontMetrics(ui->Label1_0->font()).horizontalAdvance(ui->Label1_0->text()) > ui->Label1_0->contentsRect().width()) {
        ui->Label1_0->setWordWrap(true);
        ui->Label1_0->setGeometry(ui->Label1_0->x(), ui->Label1_0->y(), ui->Label1_0->width(),
                                  ui->Label1_1->geometry().bottom() - ui->Label1_0->y() + 1);
    }
    ui->Label1_1->clear();
    ui->Label1_1->setAccessibleName(QString());
    ui->Label1_1->hide();
}

void makeBackupCopy(const QString &programFolder, const QString &target)
{
    const QString source = databasePath(programFolder);
    if (isServerLocation(source)) {
        CopyOptions options;
        options.replace = true; // the previous copy is what a backup replaces
        options.filePassword = databasePassword(programFolder);
        copyDatabase(source, target, options);
        return;
    }
    requireProgramDatabase(source, programFolder);
    copyFileSafely(source, target);
}

QWidget *createBackupWindow()
{
    return new BackupWindow;
}
