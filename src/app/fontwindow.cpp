#include "app/fontwindow.h"
#include "kit/windowkit.h"
#include "ui_Form5.h"

#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "data/database.h"
#include "app/windows.h"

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
    connect(m_timer1, &QTimer::timeout, this, &FontWindow::timer1Tick);
    connect(m_timer2, &QTimer::timeout, this, &FontWindow::timer2Tick);

    // Where the program, not the machine, starts again, the caption says so.
    if (!platform().fontsNeedSystemRestart()) {
        ui->Label1->setText(programRestartCaption());
        ui->Label1->setAccessibleName(programRestartCaption());
        ui->Frame1->setAccessibleName(programRestartCaption());
    }

    guarded([this] {
        Navigator::sizeAndCentre(this, 4815, 3090);
        m_counter = 0;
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

QString FontWindow::programRestartCaption()
{
    return QStringLiteral("الآن يتم تثبيت الخط الخاص بالبرنامج سوف يغلق البرنامج ثم يعيد تشغيل نفسه");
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

void FontWindow::timer1Tick()
{
    guarded([this] {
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

void FontWindow::timer2Tick()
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
            if (p.fontsNeedSystemRestart())
                p.restartSystem(Style::MinimizedFocus);
            else
                p.restartProgram();
            p.quit();
        }
    });
}

QWidget *createFontWindow()
{
    return new FontWindow;
}
