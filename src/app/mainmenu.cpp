/*
 * Runs the main menu. On construction it opens the REP record source through m_data1, binds Text3
 * to its Repeat field, and starts two timers. Timer1 ticks once after 700 ms to check the
 * first-run flag and the required face, sending the clerk to Form5 when either calls for it.
 * Timer2 moves the hint label across the window every 35 ms. Each button opens another window
 * through Navigator and closes the menu only when that window exists.
 */
#include "app/mainmenu.h"
#include "kit/windowkit.h"
#include "ui_Form1.h"

#include "kit/bindings.h"
#include "data/database.h"
#include "data/places.h"
#include "data/datacontrol.h"
#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "app/backupwindow.h"
#include "app/importwindow.h"
#include "app/windows.h"

#include <QCloseEvent>
#include <QDir>
#include <QFontInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

namespace {
// Sizes are in twips; the hint starts far to the left and moves 25 twips each Timer2 tick, about
// 714 twips a second at 35 ms.
constexpr int outerWidthTwips = 5895;
constexpr int outerHeightTwips = 5820;
constexpr int hintStartTwips = -13500;
constexpr int hintStepTwips = 25;
}

QString MainMenu::requiredFace()
{
    return QStringLiteral("AGA Juhyna Regular");
}

QString MainMenu::hintText()
{
    const QChar quote(u'"');
    return QStringLiteral("تحتاج إلى برنامج ") + quote + QStringLiteral(" Adobe Reader ") + quote
        + QStringLiteral(" إذا لم يكن منصب على جهازك ، يمكن تحميله وتنصيبه من على موقع Velmora وكذلك برنامج ") + quote + QStringLiteral("WinRar") + quote
        + QStringLiteral(" لفك الضغط .");
}

MainMenu::MainMenu(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::Form1)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    ui->Label1->setFont(lookFont(QStringLiteral("Arial"), 14.25, false));
    ui->Label1->hide(); // only a probe for the required face
    ui->Text3->hide();
    ui->Label2->setFont(lookFont(QStringLiteral("MS Sans Serif"), 9.75, true));
    ui->Label2->setText(hintText());
    ui->Label2->setAccessibleName(hintText());
    fitToWidth(ui->Label2);
    ui->Label2->setAttribute(Qt::WA_TranslucentBackground);
    Navigator::setTravelling(ui->Label2); // the hint runs across the menu
    ui->Command5->setText(backupPlaceCaption(ui->Command5->text(), platform().backupPath()));
    ui->Command5->setAccessibleName(ui->Command5->text());
    ui->Image1->setPixmap(QPixmap(shippedFile(platform().programFolder(), QStringLiteral("menu.jpg"))));

    m_data1 = new DataControl(this, QStringLiteral("Data1"));
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(700);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(35);

    connect(m_timer1, &QTimer::timeout, this, &MainMenu::checkFirstRunAndFont);
    connect(m_timer2, &QTimer::timeout, this, &MainMenu::scrollHint);
    connect(ui->Command1, &QPushButton::clicked, this, &MainMenu::openDirectorate);
    connect(ui->Command2, &QPushButton::clicked, this, &MainMenu::openEmployees);
    connect(ui->Command3, &QPushButton::clicked, this, &MainMenu::exitProgram);
    connect(ui->Command4, &QPushButton::clicked, this, &MainMenu::openReports);
    connect(ui->Command5, &QPushButton::clicked, this, &MainMenu::openBackup);
    connect(ui->Tareef, &QAction::triggered, this, &MainMenu::openAbout);
    connect(ui->Estirad, &QAction::triggered, this, &MainMenu::importAccessFile);

    // A false from runLoadStep marks the menu failed: the timers are not started and setVisible
    // keeps it hidden.
    m_loadFailed = !runLoadStep(this, [this] { load(); });
    if (m_loadFailed)
        return;
    m_timer1->start();
    m_timer2->start();
}

MainMenu::~MainMenu()
{
    delete ui;
}

void MainMenu::load()
{
    openProgramData(m_data1, RecordSource::of(QStringLiteral("REP")));
    // A file that cannot take what the clerk types is said now, not at the
    // first record stored.
    m_data1->database()->requireWritable();
    // The guard keeps a second call to load from binding Text3 twice.
    if (!m_repeat)
        m_repeat = new BoundText(ui->Text3, m_data1, QStringLiteral("Repeat"));

    Navigator::sizeAndCentre(this, outerWidthTwips, outerHeightTwips);
    m_hintLeft = hintStartTwips;
    positionHint();
}

void MainMenu::setVisible(bool visible)
{
    // Hidden explicitly, a failed menu no longer counts as an open window.
    QMainWindow::setVisible(visible && !m_loadFailed);
}

void MainMenu::closeEvent(QCloseEvent *event)
{
    m_timer1->stop();
    m_timer2->stop();
    // Closing stores what the check put into Text3.
    if (!m_loadFailed)
        guarded([this] { m_data1->close(); });
    event->accept();
}

void MainMenu::openWindow(const QString &name)
{
    // A window that this build does not have leaves the menu as it is.
    if (Navigator::show(name))
        close();
}

void MainMenu::checkFirstRunAndFont()
{
    guarded([this] {
        // The check runs once per opening, whatever it decides.
        m_timer1->stop();

        // Setting the family on Label1 and asking QFontInfo which family was actually resolved
        // tells whether the face is installed; a substitute reports another name.
        QFont probe = ui->Label1->font();
        probe.setFamily(requiredFace());
        ui->Label1->setFont(probe);

        bool isNumber = false;
        const double repeat = ui->Text3->text().trimmed().toDouble(&isNumber);
        // For example, "1" or " 1.0 " passes, while "", "0" or "x" counts as a first run.
        if (!isNumber || repeat != 1) {
            // First run; an empty or unreadable flag, or no REP row at all,
            // counts as one too.
            Recordset &rs = m_data1->recordset();
            // With no REP row a new record is started, so the "1" put into Text3 has a row to go
            // into when closeEvent stores it.
            if (!rs.hasCurrent())
                rs.addNew();
            ui->Text3->setText(QStringLiteral("1"));
            openWindow(QStringLiteral("Form5"));
            return;
        }

        if (QFontInfo(ui->Label1->font()).family() != requiredFace())
            openWindow(QStringLiteral("Form5"));
    });
}

void MainMenu::scrollHint()
{
    guarded([this] {
        // Once the label's left edge passes the outer width, it jumps to minus its own width and
        // enters again from the left, hidden at first.
        if (m_hintLeft > toTwips(frameGeometry().width())) // the outer width
            m_hintLeft = -toTwips(ui->Label2->width());
        else
            m_hintLeft += hintStepTwips;
        positionHint();
    });
}

void MainMenu::positionHint()
{
    ui->Label2->move(twips(m_hintLeft), ui->Label2->y());
}

void MainMenu::openDirectorate()
{
    guarded([this] { openWindow(QStringLiteral("Form2")); });
}

void MainMenu::openEmployees()
{
    guarded([this] {
        // Form3 is fetched before it is shown so that Text1 gets its default text and the required
        // face; with no Form3 the menu stays open.
        QWidget *form3 = Navigator::get(QStringLiteral("Form3"));
        if (!form3)
            return;
        if (auto *text1 = form3->findChild<QLineEdit *>(QStringLiteral("Text1"))) {
            if (text1->text().isEmpty())
                text1->setText(QStringLiteral("بسم الله الرحمن الرحيم"));
            QFont face = text1->font();
            face.setFamily(requiredFace());
            text1->setFont(face);
        }
        openWindow(QStringLiteral("Form3"));
    });
}

void MainMenu::exitProgram()
{
    guarded([] { platform().quit(); });
}

void MainMenu::openReports()
{
    guarded([this] { openWindow(QStringLiteral("Reportes")); });
}

void MainMenu::openBackup()
{
    guarded([this] { openWindow(QStringLiteral("Re")); });
}

void MainMenu::openAbout()
{
    guarded([this] { openWindow(QStringLiteral("form4")); });
}

void MainMenu::importAccessFile()
{
    guarded([this] {
        // The menu lets go of the file while it is replaced, then reads REP
        // again from whichever file is in place.
        importFromWindows(this, [this] { m_data1->close(); });
        // Runs whether or not the import went through, since release may already have closed
        // m_data1; importFromWindows shows its own errors, so REP is reopened in every case.
        openProgramData(m_data1, RecordSource::of(QStringLiteral("REP")));
    });
}

QWidget *createMainMenu()
{
    return new MainMenu;
}
