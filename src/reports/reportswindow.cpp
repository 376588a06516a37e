/*
 * A window for printing school lists: the user picks a list title from a chooser filled from the
 * TopTitel data, then prints the lists that title calls for, prints one of two whole reports, or
 * picks a printer. The constructor sets the fonts, creates Data1 and two report engines, wires the
 * five buttons, and runs load under runLoadStep. A failed load keeps the window hidden and leaves
 * Data1 unclosed. Title lists run on rt with a selection formula naming the title, and whole
 * reports run on rt1 with no filter. Each print runs under a WorkProgress inside trapAll.
 */
#include "reports/reportswindow.h"
#include "kit/windowkit.h"
#include "ui_Reportes.h"

#include "kit/bindings.h"
#include "data/database.h"
#include "data/datacontrol.h"
#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "kit/progress.h"
#include "reports/reportchoice.h"
#include "reports/reportengine.h"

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

    connect(ui->Command1, &QPushButton::clicked, this, &ReportsWindow::command1Click);
    connect(ui->Command2, &QPushButton::clicked, this, &ReportsWindow::command2Click);
    connect(ui->Command3, &QPushButton::clicked, this, &ReportsWindow::command3Click);
    connect(ui->Command4, &QPushButton::clicked, this, &ReportsWindow::command4Click);
    connect(ui->Command5, &QPushButton::clicked, this, &ReportsWindow::command5Click);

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
    // The window is sized and centred before the data opens, and again once the chooser is filled.
    Navigator::sizeAndCentre(this, widthTwips, heightTwips);
    openProgramData(m_data1, u"TopTitel"_s);
    // Unbound: the chooser stores nothing, it only names the title.
    m_titles = new LookupList(ui->DBCombo1, m_data1, u"Titel"_s, u"Num"_s);
    // Index -1 leaves no title chosen, so chosenTitle returns the prompt text until the user picks
    // one.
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
    // With nothing chosen, the prompt text itself stands as the title, so chooseReports and the
    // selection formula receive the prompt.
    return ui->DBCombo1->currentIndex() < 0 ? reportPromptText() : ui->DBCombo1->currentText();
}

void ReportsWindow::command1Click()
{
    guarded([this] { Navigator::switchTo(this, u"Form1"_s); });
}

void ReportsWindow::command2Click()
{
    guarded([this] { SelectReport(); });
}

void ReportsWindow::command3Click()
{
    printWhole(u"EhsaaN.rpt"_s);
}

void ReportsWindow::command4Click()
{
    printWhole(u"SortRoasaa.rpt"_s);
}

void ReportsWindow::command5Click()
{
    // A cancelled dialog is no error and changes nothing.
    guarded([this] { ReportEngine::choosePrinter(this); });
}

void ReportsWindow::SelectReport()
{
    // Each chosen list prints at once, in this order; a failed list does not
    // stop the ones after it.
    for (const QString &file : chooseReports(chosenTitle())) {
        // Seryy1 to Seryy3 go through their ReportPrint methods, and each of those only calls
        // printList with the same file, so every file ends up in printList.
        if (file == u"Seryy1.rpt")
            ReportPrint1();
        else if (file == u"Seryy2.rpt")
            ReportPrint2();
        else if (file == u"Seryy3.rpt")
            ReportPrint3();
        else
            printList(file);
    }
}

void ReportsWindow::ReportPrint1()
{
    printList(u"Seryy1.rpt"_s);
}

void ReportsWindow::ReportPrint2()
{
    printList(u"Seryy2.rpt"_s);
}

void ReportsWindow::ReportPrint3()
{
    printList(u"Seryy3.rpt"_s);
}

void ReportsWindow::printList(const QString &file)
{
    const QString title = chosenTitle();
    // The progress object lives across the whole trapAll call, so it covers reading, filtering and
    // running.
    WorkProgress progress(this); // a long list shows how far it is and may be stopped
    trapAll([&] {
        const QString folder = platform().programFolder();
        m_rt->useReport(folder, file);
        m_rt->prepare();
        // The filter is cleared first and then set to the rows whose Sery1.Titel equals the title,
        // pasted between single quotes as it stands; prepare runs again once the filter is in
        // place.
        m_rt->setSelectionFormula(QString());
        m_rt->setSelectionFormula(u"{Sery1.Titel}='"_s + title + u"'"_s);
        m_rt->prepare();
        m_rt->run();
    });
}

void ReportsWindow::printWhole(const QString &file)
{
    WorkProgress progress(this);
    // rt1 gets no selection formula, so the whole report prints.
    trapAll([&] {
        const QString folder = platform().programFolder();
        m_rt1->useReport(folder, file);
        m_rt1->prepare();
        m_rt1->run();
    });
}

QWidget *createReportsWindow()
{
    // The window deletes itself when closed (WA_DeleteOnClose), so the caller does not free it.
    return new ReportsWindow;
}
