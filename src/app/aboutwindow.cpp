/*
 * A frameless black window that deletes itself when closed. Once it is sized, two timers start:
 * every 40 ms the credits label moves right, and every 8 s the picture moves on through three
 * shipped images. A left click released over Label1 returns to Form1. ImageBox keeps the name it
 * was last given, because the picture cycle is driven by that name.
 */
#include "app/aboutwindow.h"
#include "kit/windowkit.h"
#include "ui_form4.h"

#include "data/places.h"
#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "app/windows.h"

#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

namespace {
// Window size in twips, given to Navigator::sizeAndCentre. The credits wrap at the width.
constexpr int windowWidthTwips = 6660;
constexpr int windowHeightTwips = 9060;
// The credits move 30 twips each tick. From -9000 to 6660 is 15,660 twips, which takes 522 ticks,
// about 20.9 s at 40 ms a tick.
constexpr int creditsStepTwips = 30;
constexpr int creditsRestartTwips = -9000;
}

ImageBox::ImageBox(QWidget *parent) : QLabel(parent)
{
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
}

// The name is stored even when the picture fails to load, so showNextPicture can still advance
// from it. A relative name is looked up among the program's shipped files.
void ImageBox::setFileName(const QString &name)
{
    m_fileName = name;
    // A missing or unreadable picture simply shows nothing.
    const QString path = QDir::isAbsolutePath(name)
        ? name
        : shippedFile(platform().programFolder(), name);
    setPixmap(QPixmap(path));
}

AboutWindow::AboutWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(new Ui::form4)
{
    ui->setupUi(this);
    // Qt deletes the window when it closes, and the destructor then frees ui.
    setAttribute(Qt::WA_DeleteOnClose);
    fillBackground(this, Qt::black);

    ui->Label1->setFont(lookFont(QStringLiteral("MS Sans Serif"), 13.5, true));
    ui->Label1->setCursor(Qt::PointingHandCursor);
    // Clicks on Label1 are handled in eventFilter.
    ui->Label1->installEventFilter(this);
    const QFont contact = lookFont(QStringLiteral("MS Sans Serif"), 12, false);
    ui->Label2_0->setFont(contact);
    ui->Label2_1->setFont(contact);
    ui->Label3->setFont(lookFont(QStringLiteral("MS Sans Serif"), 18, false));
    ui->Label4->setFont(lookFont(QStringLiteral("PT Bold Heading"), 18, true, QStringLiteral("Amiri")));
    // Which program this is, for a call to whoever looks after it.
    ui->LabelVersion->setText(versionLine());
    ui->LabelVersion->setAccessibleName(versionLine());
    ui->LabelVersion->setFont(contact);
    for (QLabel *line : {ui->Label2_0, ui->Label2_1, ui->Label3, ui->Label4, ui->LabelVersion})
        fitToWidth(line);
    Navigator::setTravelling(ui->Label3); // the credits run across the window

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(40);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(8000);
    connect(m_timer1, &QTimer::timeout, this, &AboutWindow::scrollCredits);
    connect(m_timer2, &QTimer::timeout, this, &AboutWindow::showNextPicture);

    guarded([this] {
        Navigator::sizeAndCentre(this, windowWidthTwips, windowHeightTwips);
        ImageBox *image = picture();
        // Centres the picture horizontally in the window after sizing, and keeps its vertical
        // position.
        image->move((width() - image->width()) / 2, image->y());
        image->setFileName(QStringLiteral("Dravik1.jpg"));
        m_timer1->start();
        m_timer2->start();
    });
}

QString AboutWindow::versionLine()
{
    return QStringLiteral("Velmora \u2013 الإصدار %1").arg(QStringLiteral(VELMORA_VERSION));
}

AboutWindow::~AboutWindow()
{
    delete ui;
}

ImageBox *AboutWindow::picture() const
{
    return ui->FXImage1;
}

void AboutWindow::scrollCredits()
{
    guarded([this] {
        // Once the left edge reaches the window width, it jumps back to -9000 twips, so the
        // credits come in again from the left.
        if (m_creditsLeft < windowWidthTwips)
            m_creditsLeft += creditsStepTwips;
        else
            m_creditsLeft = creditsRestartTwips;
        ui->Label3->move(twips(m_creditsLeft), ui->Label3->y());
    });
}

void AboutWindow::showNextPicture()
{
    guarded([this] {
        static const QStringList cycle = {QStringLiteral("Dravik1.jpg"), QStringLiteral("Solvey1.jpg"),
                                          QStringLiteral("Quorin1.jpg")};
        // A name outside the cycle gives -1, and the picture stays. The modulo wraps from the
        // third file back to the first.
        const qsizetype at = cycle.indexOf(picture()->fileName()); // exact, case included
        if (at >= 0)
            picture()->setFileName(cycle.at((at + 1) % cycle.size()));
    });
}

void AboutWindow::backToMenu()
{
    guarded([this] { Navigator::switchTo(this, QStringLiteral("Form1")); });
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Label1 && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a release that is still inside the label counts, so pressing and dragging off
        // cancels. Returning true consumes the event.
        if (mouse->button() == Qt::LeftButton && ui->Label1->rect().contains(mouse->position().toPoint())) {
            backToMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *createAboutWindow()
{
    // The window has no parent. Its own close is what frees it.
    return new AboutWindow;
}
