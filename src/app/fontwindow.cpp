#include "app/fontwindow.h"
#include "kit/windowkit.h"
#include "ui_Form5.h"

#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "data/database.h"
#include "app/mainmenu.h"
#include "app/windows.h"

#include <QDir>
#include <QDirIterator>
#include <QFontInfo>
#include <QTimer>

using Style = Platform::WindowStyle;

FontWindow::FontWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(new Ui::Form5)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    fillBackground(this, Qt::black);
    ui->Label1->setFont(lookFont(QStringLiteral("MS Sans Serif"), 18, false));

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(4000);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    // The restart follows a fixed timeline; coarse timers may drift by 5 %.
    m_timer1->setTimerType(Qt::PreciseTimer);
    m_timer2->setTimerType(Qt::PreciseTimer);
    connect(m_timer1, &QTimer::timeout, this, &FontWindow::openFontFolder);
    connect(m_timer2, &QTimer::timeout, this, &FontWindow::openFoldersThenRestart);

    connect(ui->Command1, &QPushButton::clicked, this, [] { guarded([] { platform().quit(); }); });

    guarded([this] {
        Navigator::sizeAndCentre(this, 4815, 3090);
        m_counter = 0;
        if (!platform().fontsNeedSystemRestart() && !startedAfterFontInstall()) {
            waitForFaceCopied();
            return;
        }
        if (startedAfterFontInstall()) {
            // Started again by this window and the face is still missing:
            // another round would only loop. The clerk's next start checks again.
            QTimer::singleShot(0, this, [] {
                guarded([] {
                    platform().showMessage(faceMissingMessage());
                    platform().quit(1);
                });
            });
            return;
        }
        m_timer1->start();
    });
}

QString FontWindow::copyFaceCaption()
{
    return QStringLiteral("الخط \"AGA Juhyna Regular\" الذي يكتب به البرنامج غير مثبت على هذا الجهاز، ولا يمكن أن يأتي مع البرنامج. "
                          "انسخ ملف الخط من قرص المكتب إلى مجلد الخطوط المفتوح الآن:\n%1\n"
                          "وحين ينسخ يعيد البرنامج تشغيل نفسه.")
        .arg(shownPath(platform().fontFolder(u'c')));
}

bool FontWindow::faceInstalled()
{
    QFont probe;
    probe.setFamily(MainMenu::requiredFace());
    return QFontInfo(probe).family() == MainMenu::requiredFace();
}

QHash<QString, qint64> FontWindow::fontFiles()
{
    QHash<QString, qint64> files;
    QDirIterator it(platform().fontFolder(u'c'), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(it.filePath(), it.fileInfo().size());
    }
    return files;
}

void FontWindow::waitForFaceCopied()
{
    // Opened on the first start with the face already there (installed for
    // the whole machine, say), there is nothing to bring in.
    if (faceInstalled()) {
        QTimer::singleShot(0, this, [this] { guarded([this] { Navigator::switchTo(this, QStringLiteral("Form1")); }); });
        return;
    }
    // The folder the README names, made if this clerk never had one, opened
    // once: the round of openings and the restart of the machine's own
    // folder would only take the clerk's time, as nothing can be put there.
    const QString folder = platform().fontFolder(u'c');
    if (!QDir().mkpath(folder))
        throw EngineError(QStringLiteral("تعذر إنشاء مجلد الخطوط %1").arg(shownPath(folder)));
    ui->Label1->setText(copyFaceCaption());
    ui->Label1->setAccessibleName(ui->Label1->text());
    ui->Frame1->setAccessibleName(ui->Label1->text());
    // The words take the panel down to the button that lets the clerk go
    // when the disc is not at hand.
    ui->Label1->setGeometry(16, 8, 273, 154);
    ui->Command1->show();
    fitCaption();
    platform().openFolder(u'c', Style::NormalFocus);
    m_before = m_seen = fontFiles();
    m_watching = true;
    m_timer1->setInterval(1000);
    m_timer1->start();
}

void FontWindow::fitCaption()
{
    QFont face = ui->Label1->font();
    const QRect room = ui->Label1->contentsRect();
    while (face.pointSizeF() > 6) {
        const QRect need = QFontMetrics(face).boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, ui->Label1->text());
        if (need.height() <= room.height() && need.width() <= room.width())
            break;
        face.setPointSizeF(face.pointSizeF() - 0.5);
    }
    ui->Label1->setFont(face);
}

void FontWindow::watchFolder()
{
    // A file new to the folder, no longer growing since the last look, is
    // taken for the copied face: the program starts again to see it (and,
    // if that was not the face, says so then).
    const QHash<QString, qint64> now = fontFiles();
    bool copied = false;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!m_before.contains(it.key()) && m_seen.value(it.key(), -1) == it.value())
            copied = true;
    m_seen = now;
    if (!copied)
        return;
    m_timer1->stop();
    m_watching = false;
    platform().restartProgram();
    platform().quit();
}

QString FontWindow::faceMissingMessage()
{
    return QStringLiteral("الخط \"AGA Juhyna Regular\" غير مثبت على هذا الجهاز. ضع ملف الخط في المجلد %1 ثم افتح البرنامج مرة أخرى.")
        .arg(shownPath(platform().fontFolder(u'c')));
}

FontWindow::~FontWindow()
{
    delete ui;
}

void FontWindow::armTimer2()
{
    // Arming again with the same interval keeps the countdown already running,
    // so the first Timer2 tick comes 5 s after the first folder opened.
    if (!m_timer2->isActive())
        m_timer2->start(5000);
}

void FontWindow::openFontFolder()
{
    guarded([this] {
        if (m_watching) {
            watchFolder();
            return;
        }
        Platform &p = platform();
        if (p.fontFolderPresent(u'c')) {
            p.openFolder(u'c', Style::NormalFocus);
            armTimer2();
        } else if (p.fontFolderPresent(u'd')) {
            p.openFolder(u'd', Style::NormalFocus);
            armTimer2();
        }
    });
}

void FontWindow::openFoldersThenRestart()
{
    guarded([this] {
        Platform &p = platform();
        ++m_counter;
        m_timer1->stop();
        if (m_counter == 1) {
            for (QChar drive : {QChar(u'c'), QChar(u'd')}) {
                if (!p.fontFolderPresent(drive))
                    continue;
                p.openFolder(drive, Style::MaximizedFocus);
                p.openFolder(drive, Style::Hidden);
                p.openFolder(drive, Style::NormalFocus);
            }
        }
        if (m_counter == 3) {
            m_timer2->stop();
            p.restartSystem(Style::MinimizedFocus);
            p.quit();
        }
    });
}

QWidget *createFontWindow()
{
    return new FontWindow;
}
