/*
 * A window for printing school lists: the user picks a list title from a chooser filled from the
 * TopTitel data, then prints the lists that title calls for, prints the statistics report or the
 * desires form, or picks a printer. The constructor sets the fonts, creates Data1 and the engines
 * rt and rt1, wires each button to its handler, and runs load under runLoadStep. A failed load
 * keeps the window hidden and leaves Data1 unclosed. Each print builds a fresh ReportRequest and
 * hands it to an engine inside trapAll, under a WorkProgress. Title lists use rt with the title,
 * and whole reports use rt1 with no title.
 */
#include "reports/ui/reportswindow.h"
#include "kit/windowkit.h"
#include "ui_Reportes.h"

#include "kit/bindings.h"
#include "data/database.h"
#include "data/datacontrol.h"
#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "kit/progress.h"
#include "reports/ui/reportchoice.h"
#include "reports/ui/reportengine.h"

#include <QCloseEvent>

using namespace Qt::StringLiterals;

namespace {
constexpr int widthTwips = 7260;
constexpr int heightTwips = 3315;
}

ReportsWindow::ReportsWindow(QWidget *parent) : QWidget(parent), ui(new Ui::Reportes)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);

    ui->Label1->setFont(lookFont(u"PT Bold Arch"_s, 14.25, true));
    QFont chooser = ui->DBCombo1->font();
    chooser.setFamily(u"AGA Juhyna Regular"_s);
    chooser.setPointSizeF(12);
    ui->DBCombo1->setFont(chooser);
    ui->DBCombo1->setPlaceholderText(reportPromptText());

    m_data1 = new DataControl(this, u"Data1"_s);
    m_rt = new ReportEngine(this, u"rt"_s);
    m_rt1 = new ReportEngine(this, u"rt1"_s);

    connect(ui->Command1, &QPushButton::clicked, this, &ReportsWindow::backToMenu);
    connect(ui->Command2, &QPushButton::clicked, this, &ReportsWindow::printChosenLists);
    connect(ui->Command3, &QPushButton::clicked, this, &ReportsWindow::printStatistics);
    connect(ui->Command4, &QPushButton::clicked, this, &ReportsWindow::printDesiresForm);
    connect(ui->Command5, &QPushButton::clicked, this, &ReportsWindow::setUpPrinter);

    // The result of runLoadStep is kept, because setVisible and closeEvent both read m_loadFailed
    // afterwards.
    m_loadFailed = !runLoadStep(this, [this] { load(); });
}

ReportsWindow::~ReportsWindow()
{
    delete ui;
}

void ReportsWindow::load()
{
    Navigator::sizeAndCentre(this, widthTwips, heightTwips);
    // The window is sized and centred before the data opens, and again once the chooser is filled.
    openProgramData(m_data1, RecordSource::of(u"TopTitel"_s));
    // Unbound: the chooser stores nothing, it only names the title.
    m_titles = new LookupList(ui->DBCombo1, m_data1, u"Titel"_s, u"Num"_s);
    // Index -1 leaves no title chosen; printChosenLists checks for this before printing anything.
    ui->DBCombo1->setCurrentIndex(-1);
    Navigator::sizeAndCentre(this, widthTwips, heightTwips);
}

void ReportsWindow::setVisible(bool visible)
{
    // A window whose load failed never shows; hiding still goes through.
    if (visible && m_loadFailed)
        return;
    QWidget::setVisible(visible);
}

void ReportsWindow::closeEvent(QCloseEvent *event)
{
    // Data1 is closed only when load got as far as opening it.
    if (!m_loadFailed)
        guarded([this] { m_data1->close(); });
    event->accept();
}

QString ReportsWindow::chosenTitle() const
{
    // The prompt can be returned only when nothing is chosen, and printChosenLists stops before
    // then, so lists always receive a real title.
    return ui->DBCombo1->currentIndex() < 0 ? reportPromptText() : ui->DBCombo1->currentText();
}

void ReportsWindow::backToMenu()
{
    guarded([this] { Navigator::switchTo(this, u"Form1"_s); });
}

void ReportsWindow::printChosenLists()
{
    guarded([this] {
        // Nothing chosen would print nothing without a word, and the clerk
        // would wait for a list that never comes.
        if (ui->DBCombo1->currentIndex() < 0) {
            // The message shows, focus goes back to the chooser, and no report runs.
            platform().showMessage(noTitleChosenMessage());
            ui->DBCombo1->setFocus();
            return;
        }
        // Each chosen list prints at once, in this order; a failed list does
        // not stop the ones after it.
        for (const QString &file : chooseReports(chosenTitle()))
            printList(file);
    });
}

void ReportsWindow::printStatistics()
{
    printWhole(u"EhsaaN.rpt"_s);
}

void ReportsWindow::printDesiresForm()
{
    printWhole(u"SortRoasaa.rpt"_s);
}

void ReportsWindow::setUpPrinter()
{
    // A cancelled dialog is no error and changes nothing.
    guarded([this] { ReportEngine::choosePrinter(this); });
}

void ReportsWindow::printList(const QString &file)
{
    const QString title = chosenTitle();
    WorkProgress progress(this); // a long list shows how far it is and may be stopped
    trapAll([&] {
        // run(request) drops any definition read before and keeps this request as rt's settings,
        // so nothing from the previous list carries over to the next one.
        m_rt->run(ReportRequest::forProgram(platform().programFolder(), file, title));
    });
}

void ReportsWindow::printWhole(const QString &file)
{
    WorkProgress progress(this);
    trapAll([&] {
        // A request with no title prints the whole report, unfiltered.
        m_rt1->run(ReportRequest::forProgram(platform().programFolder(), file));
    });
}

QString ReportsWindow::noTitleChosenMessage()
{
    return u"اختر أولاً من القائمة عنوان الكشف المراد طباعته، ثم اضغط \"طباعة كشوف 1 سري\"."_s;
}

QWidget *createReportsWindow()
{
    // The window deletes itself when closed (WA_DeleteOnClose), so the caller does not free it.
    return new ReportsWindow;
}
