#include "directorate/directoratewindow.h"
#include "kit/windowkit.h"
#include "ui_Form2.h"

#include "kit/bindings.h"
#include "data/database.h"
#include "data/datacontrol.h"
#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "kit/progress.h"
#include "reports/ui/reportengine.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {
constexpr int widthTwips = 8005;
constexpr int heightTwips = 6285;
}

DirectorateWindow::DirectorateWindow(QWidget *parent) : QWidget(parent), ui(new Ui::Form2)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);

    ui->Label2->setFont(lookFont(u"PT Bold Heading"_s, 14.25, true));
    for (QLabel *label : {ui->Label1, ui->Label7, ui->Label3, ui->Label4, ui->Label5, ui->Label6})
        label->setFont(lookFont(u"MS Sans Serif"_s, 13.5, true));
    for (QLineEdit *box : {ui->Text1, ui->Text7, ui->Text3, ui->Text4, ui->Text5, ui->Text6})
        box->setFont(lookFont(u"MS Sans Serif"_s, 13.5, false));

    m_data1 = new DataControl(this, u"Data1"_s);
    m_rt3 = new ReportEngine(this, u"rt3"_s);

    connect(ui->Command1, &QPushButton::clicked, this, &DirectorateWindow::backToMenu);
    connect(ui->Command3, &QPushButton::clicked, this, &DirectorateWindow::printStatement);

    m_loadFailed = !runLoadStep(this, [this] { load(); });
}

DirectorateWindow::~DirectorateWindow()
{
    delete ui;
}

void DirectorateWindow::load()
{
    Navigator::sizeAndCentre(this, widthTwips, heightTwips);
    openProgramData(m_data1, RecordSource::of(u"SchoolDa"_s));
    keepARow();
    new BoundText(ui->Text1, m_data1, u"Edara"_s);
    new BoundText(ui->Text7, m_data1, u"SchoolMoaftha"_s);
    new BoundText(ui->Text3, m_data1, u"SchoolMadena"_s);
    new BoundText(ui->Text4, m_data1, u"SchoolAdress"_s);
    new BoundText(ui->Text5, m_data1, u"SchoolTel"_s);
    new BoundText(ui->Text6, m_data1, u"Year"_s);
    Navigator::sizeAndCentre(this, widthTwips, heightTwips);
}

void DirectorateWindow::keepARow()
{
    // A file without the directorate's row gets one from what is typed.
    if (m_data1->recordset().recordCount() == 0 && !m_data1->recordset().isNewRow())
        m_data1->recordset().addNew();
}

void DirectorateWindow::setVisible(bool visible)
{
    if (visible && m_loadFailed)
        return;
    QWidget::setVisible(visible);
}

void DirectorateWindow::closeEvent(QCloseEvent *event)
{
    // Closing stores an edit still pending in the boxes; when it cannot be
    // stored the window stays open with it, so nothing typed is lost.
    bool stored = true;
    if (!m_loadFailed)
        guarded([&] {
            stored = false;
            m_data1->close();
            stored = true;
        });
    if (stored)
        event->accept();
    else
        event->ignore();
}

void DirectorateWindow::backToMenu()
{
    guarded([this] {
        // Stored before the menu opens: an edit that cannot be stored keeps
        // the window open with it.
        m_data1->updateRecord();
        Navigator::switchTo(this, u"Form1"_s);
    });
}

void DirectorateWindow::printStatement()
{
    WorkProgress progress(this);
    trapAll([this] {
        // The refresh stores the pending edit, so the statement shows it.
        // An untouched new row is dropped by it; a fresh one takes what is
        // typed after the print.
        m_data1->refresh();
        keepARow();
        m_rt3->run(ReportRequest::forProgram(platform().programFolder(), u"Sdata.rpt"_s));
    });
    // Also when the print failed: nothing typed next may go without a row.
    trapAll([this] { keepARow(); });
}

QWidget *createDirectorateWindow()
{
    return new DirectorateWindow;
}
