// The employee window's look (faces, the grid, the name box's width), its
// load step, the start-up step that follows it, and the blinking headings.
#include "employees/employeewindow.h"

#include "ui_Form3.h"

#include "data/database.h"
#include "data/datacontrol.h"
#include "data/places.h"
#include "employees/namegauge.h"
#include "employees/rules.h"
#include "employees/texts.h"
#include "kit/bindings.h"
#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "kit/windowkit.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

using namespace EmployeeTexts;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

QColor foreground(const QWidget *w) { return w->palette().color(QPalette::WindowText); }

void setForeground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, c);
    w->setPalette(p);
}

QFont exactFace(double pt)
{
    QFont f(kRequiredFace);
    f.setPointSizeF(pt);
    return f;
}

QFont underlined(QFont f)
{
    f.setUnderline(true);
    return f;
}

} // namespace

void EmployeeWindow::applyFonts()
{
    // Point sizes such as 9.75 cannot be written in a form file, so the faces
    // are set here. The office's face is asked for by its exact name (the
    // font rule reads back what the system gave); the faces named only for
    // the look get a free Arabic-capable stand-in when absent.
    const QString sans = QStringLiteral("MS Sans Serif");
    const QString heading = QStringLiteral("PT Bold Heading");
    setFont(lookFont(sans, 8.25, false));

    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLabel *>(w) && foreground(w) == QColor(255, 255, 0))
            w->setFont(lookFont(sans, 8.25, true)); // the yellow field captions

    ui->Text1->setFont(exactFace(14.25));
    ui->Label9->setFont(gaugeFont());
    ui->DBCombo11->setFont(exactFace(9.75));
    for (QWidget *w : {ui->Text2, ui->Text3, ui->Text4, ui->Text11, ui->Text17})
        w->setFont(lookFont(sans, 9.75, false));
    for (QWidget *w : {ui->Text5, ui->Text6, ui->Text7, ui->Text8, ui->Text9, ui->Text10, ui->Text20})
        w->setFont(lookFont(sans, 12, false));
    ui->DBCombo2->setFont(lookFont(sans, 12, true));

    ui->Label1->setFont(underlined(lookFont(QStringLiteral("PT Bold Stars"), 15.75, false)));
    // DejaVu's Arabic is wide; this long heading keeps to its line in a narrower stand-in.
    ui->Label17->setFont(underlined(lookFont(heading, 12, false, QStringLiteral("DejaVu Sans Condensed"))));
    ui->Label27->setFont(underlined(lookFont(sans, 12, true)));

    // The panel's heading face must not spread to what the panel holds.
    ui->Frame2->setFont(lookFont(heading, 9.75, false));
    for (QWidget *w : ui->Frame2->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setFont(lookFont(sans, 8.25, false));
    ui->DBCombo11->setFont(exactFace(9.75));
    ui->Label31->setFont(underlined(exactFace(14.25)));
    ui->Label32->setFont(underlined(exactFace(14.25)));
    ui->Label33->setFont(underlined(lookFont(heading, 9.75, false)));
    ui->Label34->setFont(underlined(lookFont(heading, 9.75, false)));
}

void EmployeeWindow::fitNameBox()
{
    // The gauge's 3735 twips are the width of the text the name box shows,
    // so a name the gauge accepts is seen whole: the box's frame and inner
    // margins lie outside that span, on both sides of the gauge strip
    // (the cursor's 2 pixels count as text, as the box counts them).
    QLineEdit *box = ui->Text1;
    const int textWidth = twips(kGaugeHighTwips) + 2;
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.rect = QRect(0, 0, textWidth + 100, box->height());
    frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
    frame.midLineWidth = 0;
    frame.features = QStyleOptionFrame::None;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box)
                               .marginsRemoved(box->textMargins());
    const int inner = 2; // what a line edit keeps clear on each side of its text
    const int left = contents.left() + inner;
    const int right = frame.rect.right() - contents.right() + inner;
    box->setGeometry(twips(7800) - left, box->y(), left + textWidth + right, box->height());
}

void EmployeeWindow::setUpGrid()
{
    m_grid = new GridBinding(ui->DBGrid1, m_staff,
                             {{QStringLiteral("الاســــــــــــــــــــــــم"), QStringLiteral("Name")},
                              {QString(), QString()}});
    QTableView *grid = ui->DBGrid1;
    grid->setFont(exactFace(12.75));
    grid->verticalHeader()->setVisible(true); // record selectors
    grid->verticalHeader()->setMinimumWidth(16);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(grid->font()).height() + 6);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QFont headFont = lookFont(QStringLiteral("PT Bold Heading"), 12, false);
    grid->horizontalHeader()->setFont(headFont);
    grid->horizontalHeader()->setFixedHeight(int(QFontMetrics(headFont).height() * 1.5));
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    grid->horizontalHeader()->resizeSection(1, 24);
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, QColor(236, 236, 255));
    p.setColor(QPalette::Text, QColor(0, 0, 89));
    grid->setPalette(p);
}

// The load step. An engine error here (file missing, wrong password, the
// file locked or damaged) goes to the default handling.
void EmployeeWindow::load()
{
    m_blinkTimer->setInterval(1000);
    m_blinkTimer->start();

    const QString folder = platform().programFolder();
    openProgramData(m_staff, staffTable());
    // The duplicate test as the ID is typed cannot see another clerk
    // typing the same ID at the same moment; the store itself checks again.
    m_staff->recordset().setUniqueField(QStringLiteral("Num14"), kMsgDuplicateId);
    // A new record nobody typed into is never stored, whatever the window
    // put into it by itself (the blank name of an empty list, the "0" the
    // telephone box leaves in an empty box).
    m_staff->recordset().setNothingTest([](const QString &column, const QVariant &value, const QVariant &start) {
        const QString text = trimSpaces(value.toString());
        if (value.isNull() || text.isEmpty() || sameValue(value, start))
            return true;
        return column.compare(QStringLiteral("Tel"), Qt::CaseInsensitive) == 0 && isNumeric(text)
               && text.toDouble() == 0;
    });

    const QList<QPair<DataControl *, QString>> lookups = {
        {m_kinds, QStringLiteral("TheKind")},   {m_titles, QStringLiteral("TopTitel")},
        {m_jobs, QStringLiteral("JopS")},       {m_grades, QStringLiteral("Daraga")},
        {m_subjects, QStringLiteral("Mada1")},  {m_cadres, QStringLiteral("JKader")},
        {m_duplicates, QStringLiteral("Sery1")},
    };
    for (const auto &[control, source] : lookups) {
        control->setDatabaseName(databasePath(folder));
        control->setRecordSource(RecordSource::of(source));
    }

    Navigator::sizeAndCentre(this, 12825, 9285);
    collapseStaffPanel(); // the staff panel starts collapsed

    // The lookup sources open once the load step is done, before the window
    // shows. The duplicate source is asked afresh at every test instead
    // (a reading at load would only go stale), so it is not read here:
    // reading every key of Sery1 costs a full pass over the employee table.
    for (const auto &[control, source] : lookups)
        if (control != m_duplicates)
            control->refresh();
    // A file without the duplicate source is refused now, by name, not
    // found out later by a duplicate test that quietly lets every ID in.
    if (!m_staff->database()->hasTable(m_duplicates->recordSource().table))
        throw EngineError(QStringLiteral("الجدول %1 غير موجود في ملف قاعدة البيانات %2")
                              .arg(m_duplicates->recordSource().table, shownPath(databasePath(folder))));
}

void EmployeeWindow::startUp()
{
    m_startUpTimer->stop(); // once per opening
    guarded([this] {
        if (ui->Text1->fontInfo().family() != kRequiredFace) {
            Navigator::show(QStringLiteral("Form5"));
            if (QWidget *menu = Navigator::find(QStringLiteral("Form1")))
                menu->close();
        } else if (ui->Text1->text() == kGreeting) {
            ui->Text1->setText(QString());
        }
        QFont face = ui->Text1->font();
        face.setFamily(kRequiredFace);
        ui->Text1->setFont(face);

        m_recordCount = m_staff->recordset().recordCount();
        orderByTitle();
        // An empty list gets a blank record to type into, started after the
        // ordering's re-read: that re-read would store it blank, and the
        // window would open on an empty employee ever after. Nothing of it is
        // stored until the clerk types.
        if (m_recordCount == 0 && m_staff->recordset().recordCount() == 0)
            m_staff->recordset().addNew();
        arrived();
        m_browser.commitAndWidenLists();
        narrowLists();
    });
}

void EmployeeWindow::blinkHeadings()
{
    for (QWidget *w : {static_cast<QWidget *>(ui->Label17), static_cast<QWidget *>(ui->Label8),
                       static_cast<QWidget *>(ui->Label24)})
        setForeground(w, foreground(w) == kWhite ? kRed : kWhite);
}
