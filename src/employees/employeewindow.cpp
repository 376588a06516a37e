#include "employees/employeewindow.h"

#include "ui_Form3.h"

#include "employees/heldrecords.h"
#include "employees/namefit.h"

#include "kit/bindings.h"
#include "data/database.h"
#include "data/places.h"
#include "data/datacontrol.h"
#include "data/nationalid.h"
#include "kit/lookfont.h"
#include "employees/namegauge.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "employees/qualification.h"
#include "employees/recordcheck.h"
#include "employees/rules.h"
#include "employees/texts.h"
#include "employees/titlerule.h"
#include "kit/windowkit.h"

#include <QCloseEvent>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <utility>

using namespace EmployeeTexts;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 192, 0); // colour number 0xC000

// Focus that moves because a message box or a list popped up, or because
// another window became active, is not the user leaving or entering a box.
bool userFocusChange(QEvent *event)
{
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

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

EmployeeWindow::EmployeeWindow(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Form3>()),
      Data1(new DataControl(this, QStringLiteral("Data1"))),
      Data2(new DataControl(this, QStringLiteral("Data2"))),
      Data3(new DataControl(this, QStringLiteral("Data3"))),
      Data4(new DataControl(this, QStringLiteral("Data4"))),
      Data5(new DataControl(this, QStringLiteral("Data5"))),
      Data6(new DataControl(this, QStringLiteral("Data6"))),
      Data11(new DataControl(this, QStringLiteral("Data11"))),
      Data12(new DataControl(this, QStringLiteral("Data12"))),
      m_timer1(new QTimer(this)), m_timer2(new QTimer(this)), m_browser(*Data1, *this)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    applyFonts();

    // Every record box is bound to its field of the employee source.
    const QList<QPair<QLineEdit *, QString>> boxes = {
        {ui->Text1, QStringLiteral("Name")},       {ui->Text12, QStringLiteral("Moahalyear")},
        {ui->Text2, QStringLiteral("Moahal")},     {ui->Text3, QStringLiteral("LastKestrin")},
        {ui->Text4, QStringLiteral("Num14")},      {ui->Text11, QStringLiteral("Tel")},
        {ui->Text5, QStringLiteral("DateJopNow")}, {ui->Text6, QStringLiteral("DateDaragaNow")},
        {ui->Text7, QStringLiteral("DateDaragaPrev")}, {ui->Text8, QStringLiteral("DateTaeen")},
        {ui->Text9, QStringLiteral("DateMoahal")}, {ui->Text10, QStringLiteral("DateBearth")},
        {ui->Text13, QStringLiteral("Choose1")},   {ui->Text14, QStringLiteral("Choose2")},
        {ui->Text15, QStringLiteral("choose3")},   {ui->Text17, QStringLiteral("EdaryYear")},
        {ui->Text20, QStringLiteral("NumJop")},
    };
    for (const auto &[box, field] : boxes)
        new BoundText(box, Data1, field);

    m_kind = new LookupList(ui->DBCombo1, Data2, QStringLiteral("TheKind"), QStringLiteral("No"));
    m_title = new LookupList(ui->DBCombo2, Data3, QStringLiteral("Titel"), QStringLiteral("Num"));
    m_jobs = new LookupList(ui->DBCombo3, Data4, QStringLiteral("NamejopS"), QStringLiteral("NjopS"));
    m_grade = new LookupList(ui->DBCombo4, Data5, QStringLiteral("Draga"), QStringLiteral("ND"));
    m_subject = new LookupList(ui->DBCombo5, Data6, QStringLiteral("NameT"), QStringLiteral("NameS"));
    m_cadre = new LookupList(ui->DBCombo10, Data11, QStringLiteral("Kader"), QStringLiteral("KAS"));
    m_chooser = new LookupList(ui->DBCombo11, Data3, QStringLiteral("Titel"), QStringLiteral("Num"));
    m_kind->bindTo(Data1, QStringLiteral("Kind"));
    m_title->bindTo(Data1, QStringLiteral("TitelIn"));
    m_jobs->bindTo(Data1, QStringLiteral("JopJop"));
    m_grade->bindTo(Data1, QStringLiteral("Daraga"));
    m_subject->bindTo(Data1, QStringLiteral("Mada1"));
    m_cadre->bindTo(Data1, QStringLiteral("KaKa"));
    setUpGrid();
    fitNameBox();
    Apear(); // the box under the subject panel is covered from the first moment, not from the start-up step
    // The subject panel is navy; the list inside it reads like the other
    // lists, whose colours it takes one by one (else the panel's navy would
    // still pass down to it).
    {
        const QPalette lists = ui->DBCombo1->palette();
        QPalette subject = ui->DBCombo5->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText,
                              QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText})
                subject.setColor(group, role, lists.color(group, role));
        ui->DBCombo5->setPalette(subject);
    }

    // Load step. An engine error here (file missing, wrong password, the file
    // locked or damaged) goes to the default handling.
    guardedLoad([&] {
        m_timer1->setInterval(1000);
        m_timer1->start();

        const QString folder = platform().programFolder();
        openProgramData(Data1, staffTable());
        // The duplicate test as the ID is typed cannot see another clerk
        // typing the same ID at the same moment; the store itself checks again.
        Data1->recordset().setUniqueField(QStringLiteral("Num14"), kMsgDuplicateId);
        // A new record nobody typed into is never stored, whatever the window
        // put into it by itself (the blank name of an empty list, the "0" the
        // telephone box leaves in an empty box).
        Data1->recordset().setNothingTest([](const QString &column, const QVariant &value, const QVariant &start) {
            const QString text = trimSpaces(value.toString());
            if (value.isNull() || text.isEmpty() || sameValue(value, start))
                return true;
            return column.compare(QStringLiteral("Tel"), Qt::CaseInsensitive) == 0 && isNumeric(text)
                   && text.toDouble() == 0;
        });

        const QList<QPair<DataControl *, QString>> lookups = {
            {Data2, QStringLiteral("TheKind")}, {Data3, QStringLiteral("TopTitel")},
            {Data4, QStringLiteral("JopS")},    {Data5, QStringLiteral("Daraga")},
            {Data6, QStringLiteral("Mada1")},   {Data11, QStringLiteral("JKader")},
            {Data12, QStringLiteral("Sery1")},
        };
        for (const auto &[control, source] : lookups) {
            control->setDatabaseName(databasePath(folder));
            control->setRecordSource(RecordSource::of(source));
        }

        Navigator::sizeAndCentre(this, 12825, 9285);
        Command8_Click(); // the staff panel starts collapsed

        // The lookup sources open once the load step is done, before the window
        // shows. The duplicate source is asked afresh at every test instead
        // (a reading at load would only go stale), so it is not read here:
        // reading every key of Sery1 costs a full pass over the employee table.
        for (const auto &[control, source] : lookups)
            if (control != Data12)
                control->refresh();
        // A file without the duplicate source is refused now, by name, not
        // found out later by a duplicate test that quietly lets every ID in.
        if (!Data1->database()->hasTable(Data12->recordSource().table))
            throw EngineError(QStringLiteral("الجدول %1 غير موجود في ملف قاعدة البيانات %2")
                                  .arg(Data12->recordSource().table, shownPath(databasePath(folder))));
    });
    m_chooser->setText(kChooserPrompt);

    // The start-up step follows 200 ms after loading.
    m_timer2->setInterval(200);
    m_timer2->start();
    connect(m_timer1, &QTimer::timeout, this, &EmployeeWindow::timer1Tick);
    connect(m_timer2, &QTimer::timeout, this, &EmployeeWindow::timer2Tick);

    connect(ui->Command1, &QPushButton::clicked, this, &EmployeeWindow::Command1_Click);
    connect(ui->Command2, &QPushButton::clicked, this, &EmployeeWindow::Command2_Click);
    connect(ui->Command3, &QPushButton::clicked, this, &EmployeeWindow::Command3_Click);
    connect(ui->Command4, &QPushButton::clicked, this, &EmployeeWindow::Command4_Click);
    connect(ui->Command5, &QPushButton::clicked, this, &EmployeeWindow::Command5_Click);
    connect(ui->Command6, &QPushButton::clicked, this, &EmployeeWindow::Command6_Click);
    connect(ui->Command7, &QPushButton::clicked, this, &EmployeeWindow::Command7_Click);
    connect(ui->Command8, &QPushButton::clicked, this, &EmployeeWindow::Command8_Click);
    connect(ui->Command9, &QPushButton::clicked, this, &EmployeeWindow::Command9_Click);
    connect(ui->Command10, &QPushButton::clicked, this, &EmployeeWindow::Command10_Click);
    connect(ui->Command11, &QPushButton::clicked, this, &EmployeeWindow::Command11_Click);
    connect(ui->Command12, &QPushButton::clicked, this, &EmployeeWindow::Command12_Click);
    // The name's width is fitted from the name box without leaving it.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this), &QShortcut::activated, this,
            &EmployeeWindow::Command11_Click);
    // The review list is one key away, also with the panel collapsed.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this), &QShortcut::activated, this, [this] {
        if (m_closing)
            return;
        Frame2_MouseMove();
        Command10_Click();
    });
    connect(m_grid, &GridBinding::rowChanged, this, &EmployeeWindow::DBGrid1_RowColChange);
    connect(m_grid, &GridBinding::deleteRequested, this, &EmployeeWindow::DBGrid1_Delete);
    connect(m_title, &LookupList::changed, this, [this] {
        if (!m_closing)
            guarded([this] { selectjop(); });
    });
    connect(m_chooser, &LookupList::changed, this, &EmployeeWindow::DBCombo11_Change);

    for (QWidget *w : {static_cast<QWidget *>(ui->Text1), static_cast<QWidget *>(ui->Text2),
                       static_cast<QWidget *>(ui->Text3), static_cast<QWidget *>(ui->Text4),
                       static_cast<QWidget *>(ui->Text11), static_cast<QWidget *>(ui->Text13),
                       static_cast<QWidget *>(ui->Text14), static_cast<QWidget *>(ui->Text15),
                       static_cast<QWidget *>(ui->Text19), static_cast<QWidget *>(ui->DBCombo2),
                       static_cast<QWidget *>(ui->DBCombo10), static_cast<QWidget *>(ui->Command6),
                       static_cast<QWidget *>(ui->Command7), static_cast<QWidget *>(ui->Frame2),
                       static_cast<QWidget *>(ui->Label31)})
        w->installEventFilter(this);
    if (ui->DBCombo10->lineEdit())
        ui->DBCombo10->lineEdit()->installEventFilter(this);
    ui->Frame2->setMouseTracking(true);
    for (QLabel *l : {ui->Label31, ui->Label32, ui->Label33, ui->Label34})
        l->setCursor(Qt::PointingHandCursor);
    ui->Label9->setTextFormat(Qt::PlainText);
    ui->Label9->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignTop);
    ui->Label17->raise(); // the subject panel covers the boxes behind it, not this heading
    ui->Frame2->raise();  // the staff panel slides over everything
    setPairCaption(ui->Label31, ui->Label32, ui->Label31->text());
    setPairCaption(ui->Label34, ui->Label33, ui->Label34->text());
    // The review button shares the hide button's line.
    fitToWidth(ui->Command10);
    ui->Label32->move(ui->Label31->x() + twips(25), ui->Label32->y());
    ui->Label33->move(ui->Label34->x() + twips(15), ui->Label33->y());
}

EmployeeWindow::~EmployeeWindow() = default;

QWidget *createEmployeeWindow()
{
    return new EmployeeWindow;
}

DataControl *EmployeeWindow::dataControl(const QString &name) const
{
    return findChild<DataControl *>(name, Qt::FindDirectChildrenOnly);
}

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
    m_grid = new GridBinding(ui->DBGrid1, Data1,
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

// ------------------------------------------------------------ procedures

void EmployeeWindow::Chekdata()
{
    const RecordCheckResult result = m_browser.checkOnLeaving({ui->Label9->text(), gaugeIsRed(), m_title->text(),
                                                  ui->Text16->text(), ui->Text4->text(), ui->Text12->text()});
    if (result.pass) {
        m_dataOk = 1;
        ui->Text16->setText(QString());
    } else {
        platform().showMessage(result.message);
        m_dataOk = 0;
    }
}

void EmployeeWindow::selectjop()
{
    const QString title = m_title->text();
    // The empty title would first get lists of entry 0 only, which the normal
    // lists replace at once; only the normal lists are loaded.
    const ListSources sources = narrowedSources(titleRule(title).lists);
    Data4->setRecordSource(sources.jobs);
    Data4->refresh();
    Data11->setRecordSource(sources.cadre);
    Data11->refresh();
    Apear();
}

void EmployeeWindow::Unselectjop()
{
    m_browser.commitAndWidenLists();
}

void EmployeeWindow::widenLists()
{
    const ListSources sources = widenedSources();
    Data4->setRecordSource(sources.jobs);
    Data4->refresh();
    Data11->setRecordSource(sources.cadre);
    Data11->refresh();
}

void EmployeeWindow::Apear()
{
    const bool shown = titleRule(m_title->text()).frame1Shown;
    ui->Frame1->setVisible(shown);
    // The subject panel covers the last-year box and its caption: a box
    // nobody can see is no tab stop and takes no typing.
    ui->Text17->setVisible(!shown);
    ui->Label30->setVisible(!shown);
}

void EmployeeWindow::pos()
{
    for (QLabel *l : {ui->Label31, ui->Label32, ui->Label33, ui->Label34}) {
        double left = (m_frame2Width - toTwips(l->width())) / 2.0;
        // The switch and its shadow share their line with the delete button:
        // a caption wider than the space beside the button starts after it.
        if ((l == ui->Label31 || l == ui->Label32) && m_frame2Width > 100) {
            const double shadow = l == ui->Label32 ? 25 : 0;
            left = qMax(left, toTwips(ui->Command7->geometry().right() + 1) + 60 + shadow);
        }
        // The heading shares its line with the review list's fit button.
        if ((l == ui->Label33 || l == ui->Label34) && !ui->Command12->isHidden() && m_frame2Width > 100) {
            const double shadow = l == ui->Label33 ? 15 : 0;
            left = qMax(left, toTwips(ui->Command12->geometry().right() + 1) + 60 + shadow);
        }
        l->move(twips(left), l->y());
    }
}

void EmployeeWindow::length()
{
    setGaugeCaption(QString());
    setGaugeCaption(ui->Text1->text());
    const bool suitable = nameWidthSuitable(nameWidthTwips(ui->Label9->text()));
    fillBackground(ui->Label9, suitable ? kGreen : kRed);
    const QString verdict = suitable ? ui->Label11->text() : ui->Label10->text();
    ui->Label9->setAccessibleName(verdict);
    ui->Picture1->setAccessibleName(verdict);
}

void EmployeeWindow::SortData()
{
    trapAll([this] {
        m_browser.order(StaffOrdering::ByTitle);
    });
}

void EmployeeWindow::SortData1()
{
    trapAll([this] {
        if (m_chooser->text() == kChooserPrompt)
            return;
        // A text that names no title has no number: the ordering in force stays.
        static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
        const QString number = ui->Text18->text();
        bool whole = false;
        const qint64 title = number.toLongLong(&whole);
        if (!integer.match(number).hasMatch() || !whole)
            return;
        setPairCaption(ui->Label31, ui->Label32, kTitleOffer);
        m_browser.order(StaffOrdering::OneTitle, title);
        setPairCaption(ui->Label34, ui->Label33, m_chooser->text());
        pos();
        arrived();
    });
}

// ---------------------------------------------------------------- timers

void EmployeeWindow::timer1Tick()
{
    for (QWidget *w : {static_cast<QWidget *>(ui->Label17), static_cast<QWidget *>(ui->Label8),
                       static_cast<QWidget *>(ui->Label24)})
        setForeground(w, foreground(w) == kWhite ? kRed : kWhite);
}

void EmployeeWindow::timer2Tick()
{
    m_timer2->stop(); // once per opening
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

        m_recCount = Data1->recordset().recordCount();
        SortData();
        // An empty list gets a blank record to type into, started after the
        // ordering's re-read: that re-read would store it blank, and the
        // window would open on an empty employee ever after. Nothing of it is
        // stored until the clerk types.
        if (m_recCount == 0 && Data1->recordset().recordCount() == 0)
            Data1->recordset().addNew();
        arrived();
        Unselectjop();
        selectjop();
    });
}

// -------------------------------------------------------------- handlers

void EmployeeWindow::moveSequence(StaffBrowser::Move move)
{
    trapAll([&] { m_browser.move(move); });
}

void EmployeeWindow::Command1_Click()
{
    trapAll([this] {
        leaveBoxes();
        Chekdata();
        if (m_dataOk == 1) {
            // Stored before the menu opens: a record that cannot be stored
            // keeps the window open with it.
            Data1->updateRecord();
            m_timer1->stop();
            Navigator::switchTo(this, QStringLiteral("Form1"));
        }
    });
}

void EmployeeWindow::Command2_Click() { moveSequence(StaffBrowser::Move::First); }
void EmployeeWindow::Command3_Click() { moveSequence(StaffBrowser::Move::Previous); }
void EmployeeWindow::Command4_Click() { moveSequence(StaffBrowser::Move::Next); }
void EmployeeWindow::Command5_Click() { moveSequence(StaffBrowser::Move::Last); }

void EmployeeWindow::Command6_Click()
{
    guarded([this] { m_browser.addRecord(); });
}

void EmployeeWindow::Command7_Click()
{
    if (!deleteAgreed())
        return;
    guarded([this] { m_recCount = m_browser.deleteRecord(); });
}

void EmployeeWindow::Command10_Click()
{
    trapAll([this] {
        if (!Data1->isOpen())
            return;
        leaveBoxes();
        Data1->updateRecord(); // what was typed counts
        setPairCaption(ui->Label31, ui->Label32, kTitleOffer);
        m_chooser->setText(kChooserPrompt);
        m_browser.order(StaffOrdering::Review);
        pos();
        arrived();
    });
}

void EmployeeWindow::Command11_Click()
{
    if (m_closing)
        return;
    const NameFit fit = fitNameWidth(ui->Text1->text(), nameWidthTwips);
    if (!fit.fits()) {
        platform().showMessage(nameFitFailure(fit.outcome));
        return;
    }
    // Put in as if typed: the record holds the fitted name from now on.
    if (fit.name != ui->Text1->text())
        ui->Text1->setText(fit.name);
    length();
}

void EmployeeWindow::Command12_Click()
{
    guarded([this] {
        if (!Data1->isOpen() || !m_browser.reviewing())
            return;
        leaveBoxes();
        Data1->updateRecord(); // what was typed counts
        const QList<NameFitProposal> proposals = proposeNameFits(*Data1->database());
        QStringList lines;
        int fitted = 0;
        for (const NameFitProposal &p : proposals) {
            if (!p.after.isEmpty()) {
                lines << kFitLine.arg(p.before, p.after);
                ++fitted;
            }
        }
        for (const NameFitProposal &p : proposals)
            if (p.after.isEmpty())
                lines << kFitLineUnfit.arg(p.before, nameFitFailure(NameFit::Outcome(p.outcome)));
        if (fitted == 0) {
            platform().showMessage(proposals.isEmpty() ? kMsgNoNameToFit : kMsgNoNameToFit + u'\n' + lines.join(u'\n'));
            return;
        }
        if (!platform().askYesNoOverList(kAskFitNames.arg(fitted), lines))
            return;
        const int stored = storeNameFits(*Data1->database(), proposals);
        m_browser.reread();
        pos();
        arrived();
        selectjop();
        if (stored < fitted)
            platform().showMessage(kMsgFitNamesChanged.arg(stored).arg(fitted - stored));
    });
}

void EmployeeWindow::Command8_Click()
{
    setFrame2(referenceWidthTwips() - 100, 100);
}

void EmployeeWindow::Command9_Click()
{
    guarded([] { platform().openDocument(shippedFile(platform().programFolder(), QStringLiteral("sery1.pdf"))); });
}

void EmployeeWindow::Frame2_MouseMove()
{
    setFrame2(referenceWidthTwips() - 4815, 4815);
}

void EmployeeWindow::DBGrid1_Delete()
{
    // The grid's Delete key deletes as the delete button does, question included.
    Command7_Click();
}

bool EmployeeWindow::deleteAgreed()
{
    // Nothing is deleted without the clerk's yes, given knowing whom it
    // deletes; "لا" is the answer Enter gives. A new record nobody typed
    // into holds nobody: it goes without a question.
    bool ask = false;
    trapAll([&] {
        if (!Data1->isOpen())
            return;
        const Recordset &rs = Data1->recordset();
        ask = rs.isNewRow() ? !rs.newRowHoldsNothing() : rs.hasCurrent() && !rs.bof() && !rs.eof();
    });
    if (!ask)
        return true;
    QString question = kAskDeleteRow + QStringLiteral("\n\n") + ui->Text1->text();
    const QString id = trimSpaces(ui->Text4->text());
    if (!id.isEmpty())
        question += QStringLiteral("\n") + kDeleteIdLabel + id;
    return platform().askYesNo(question);
}

void EmployeeWindow::DBGrid1_RowColChange()
{
    guarded([this] {
        arrived();
        Unselectjop();
        selectjop();
    });
}

void EmployeeWindow::Label31_Click()
{
    trapAll([this] {
        leaveBoxes();
        if (ui->Label31->text() == kTitleOffer) {
            setPairCaption(ui->Label31, ui->Label32, kAlphabeticalOffer);
            m_chooser->setText(kChooserPrompt);
            SortData();
        } else {
            setPairCaption(ui->Label31, ui->Label32, kTitleOffer);
            m_browser.order(StaffOrdering::Alphabetical);
        }
        setPairCaption(ui->Label34, ui->Label33, ui->Label31->text());
        pos();
        arrived();
    });
}

void EmployeeWindow::DBCombo11_Change()
{
    if (m_closing)
        return;
    const QVariant number = m_chooser->storedValue();
    ui->Text18->setText(number.isNull() ? QString() : number.toString());
    SortData1();
}

// ------------------------------------------------------------ box rules

void EmployeeWindow::kashidaRule()
{
    const QString text = ui->Text1->text();
    const QChar kashida(0x0640);
    if (text.endsWith(kashida) || text.startsWith(kashida)) {
        m_refocusing = true;
        ui->Text1->setFocus(Qt::OtherFocusReason);
        m_refocusing = false;
        platform().showMessage(kMsgKashidaAtEnds);
        return;
    }
    ui->Text1->setText(trimSpaces(text));
    length();
}

void EmployeeWindow::qualificationRule()
{
    const Qualification q = ::qualificationRule(ui->Text2->text());
    ui->Text2->setText(q.text);
    ui->Text12->setText(q.year);
    ui->Text16->setText(q.probe);
    m_probeKey = currentKey();
    m_probe = q.probe;
}

void EmployeeWindow::duplicateTest()
{
    trapAll([this] {
        // The duplicate source is asked afresh at each key: an ID stored
        // earlier in this visit counts too.
        if (m_browser.idHeldByAnother(ui->Text4->text(), Data12->recordSource().table)) {
            ui->Text4->setText(m_oldNum14);
            platform().showMessage(kMsgDuplicateId);
        }
    });
}

void EmployeeWindow::search(int key)
{
    guarded([&] {
        Recordset &rs = Data1->recordset();
        QString missed;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QString text = NationalId::asciiDigits(ui->Text19->text());
            if (isNumeric(text)) {
                rs.findFirst(QStringLiteral("Num14"), text);
                Data1->updateRecord();
                if (rs.noMatch())
                    missed = text;
            } else {
                platform().showMessage(kMsgBadSearch);
                ui->Text19->setText(kSearchHint);
            }
        }
        // An empty list has no first record to show.
        const bool first = rs.noMatch() && rs.recordCount() > 0;
        if (first)
            rs.moveFirst();
        // The gauge judges the record the search shows, not the one left.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || first)
            arrived();
        // A miss is said, so the first record shown is never taken for the
        // one asked for, and the box lets the typed ID go.
        if (!missed.isEmpty()) {
            platform().showMessage(searchMissText(missed));
            ui->Text19->setText(QString());
        }
    });
}

QString EmployeeWindow::searchMissText(const QString &id) const
{
    QString text = kMsgSearchMiss.arg(id);
    // A list of some records only may leave out the one asked for.
    if (m_browser.showsPart() && m_browser.idStored(id))
        text += u'\n' + (m_browser.reviewing() ? kMsgSearchOutsideReview : kMsgSearchOutsideTitle);
    return text;
}

bool EmployeeWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_closing)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();

    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        if (m_refocusing || !userFocusChange(event))
            return QWidget::eventFilter(watched, event);
        const bool in = type == QEvent::FocusIn;
        if (watched == ui->Text1) {
            if (in)
                length();
            else
                kashidaRule();
        } else if (watched == ui->Text2 && !in) {
            qualificationRule();
        } else if (watched == ui->Text4) {
            if (in)
                m_oldNum14 = ui->Text4->text();
            else
                ui->Text4->setText(NationalId::folded(ui->Text4->text())); // trimmed, in ASCII digits
        } else if ((watched == ui->Text3 || watched == ui->Text13 || watched == ui->Text14 || watched == ui->Text15)
                   && !in) {
            auto *box = static_cast<QLineEdit *>(watched);
            box->setText(trimSpaces(box->text()));
        } else if (watched == ui->Text11) {
            const QString text = ui->Text11->text();
            if (in && isNumeric(text) && trimSpaces(text).toDouble() == 0)
                ui->Text11->setText(QString());
            else if (!in && text.isEmpty())
                ui->Text11->setText(QStringLiteral("0"));
        } else if (watched == ui->Text19 && in) {
            ui->Text19->setText(QString());
        } else if ((watched == ui->DBCombo2 || watched == ui->Command6 || watched == ui->Command7) && !in) {
            guarded([this] { selectjop(); });
        }
        return QWidget::eventFilter(watched, event);
    }

    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == ui->Text1) {
            length(); // before the character reaches the box
        } else if (watched == ui->Text19 && !key->text().isEmpty()) {
            search(key->key()); // keys that type a character, Enter and Backspace included
        }
    } else if (type == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == ui->Text1) {
            length();
        } else if (watched == ui->Text4) {
            duplicateTest();
        } else if ((watched == ui->DBCombo10 || watched == ui->DBCombo10->lineEdit()) && key->key() == Qt::Key_Delete
                   && !key->isAutoRepeat()) {
            m_cadre->setText(QStringLiteral("0"));
        }
    } else if (type == QEvent::MouseMove && watched == ui->Frame2) {
        Frame2_MouseMove();
    } else if (type == QEvent::MouseButtonDblClick && watched == ui->Label31) {
        m_label31Double = true;
    } else if (type == QEvent::MouseButtonRelease && watched == ui->Label31) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A double-click is one click: the release that ends it does nothing.
        const bool second = std::exchange(m_label31Double, false);
        if (!second && mouse->button() == Qt::LeftButton && ui->Label31->rect().contains(mouse->position().toPoint()))
            Label31_Click();
    }
    return QWidget::eventFilter(watched, event);
}

void EmployeeWindow::closeEvent(QCloseEvent *event)
{
    // Closing stores the record on screen; if it cannot be stored the window
    // stays open with it, so nothing typed is lost.
    if (!m_closing)
        leaveBoxes();
    try {
        Data1->close();
    } catch (const EngineError &e) {
        if (!e.shown())
            platform().showMessage(e.message());
        event->ignore();
        return;
    }
    m_closing = true;
    m_timer1->stop();
    m_timer2->stop();
    for (DataControl *d : {Data2, Data3, Data4, Data5, Data6, Data11, Data12})
        trapAll([d] { d->close(); });
    event->accept();
}

// --------------------------------------------------------------- helpers

void EmployeeWindow::arrived()
{
    // A record reached without the check (the grid, the search, an
    // ordering, the start-up step, a deletion) is judged as it stands: the
    // gauge measures its own name.
    length();
    followProbe();
}

void EmployeeWindow::followProbe()
{
    // The year probe is the one typed into the record shown, never that of
    // the record left.
    ui->Text16->setText(m_probeKey >= 0 && currentKey() == m_probeKey ? m_probe : QString());
}

qint64 EmployeeWindow::currentKey() const
{
    return m_browser.currentKey();
}

bool EmployeeWindow::checkRecord()
{
    Chekdata();
    return m_dataOk == 1;
}

void EmployeeWindow::measure()
{
    length();
}

void EmployeeWindow::narrowLists()
{
    selectjop();
}

QVariantList EmployeeWindow::reviewIds()
{
    QVariantList ids;
    for (const HeldRecord &r : heldRecords(*Data1->database(), true))
        ids << r.id;
    return ids;
}

void EmployeeWindow::orderingChosen(StaffOrdering ordering)
{
    // The fit of every name is offered over the review list only.
    ui->Command12->setVisible(ordering == StaffOrdering::Review);
}

void EmployeeWindow::reviewListRead(int count)
{
    setPairCaption(ui->Label34, ui->Label33, QStringLiteral("%1 (%2)").arg(kReviewCaption).arg(count));
}

void EmployeeWindow::setGaugeCaption(const QString &text)
{
    // The measuring label is sized to its caption and keeps its right edge.
    const double width = nameWidthTwips(text);
    const double rightEdge = 3695;
    ui->Label9->setText(text);
    // Sized to its caption as a whole; the gauge strip shows only its top.
    const int height = qMax(twips(100), QFontMetrics(ui->Label9->font()).height());
    ui->Label9->setGeometry(twips(rightEdge - width), 0, qMax(1, twips(width)), height);
}

bool EmployeeWindow::gaugeIsRed() const
{
    return ui->Label9->palette().color(QPalette::Window) == kRed;
}

double EmployeeWindow::referenceWidthTwips() const
{
    return toTwips(ui->Shape3_1->width());
}

void EmployeeWindow::setFrame2(double leftTwips, double widthTwips)
{
    m_frame2Left = leftTwips;
    m_frame2Width = widthTwips;
    ui->Frame2->setGeometry(twips(leftTwips), ui->Frame2->y(), twips(widthTwips), ui->Frame2->height());
    // The controls of the collapsed panel cannot be seen: Tab passes them by.
    // (A part whose focus goes to its control, such as the grid's viewport,
    // follows that control: setting it would set the control.)
    if (m_panelFocus.isEmpty())
        for (QWidget *w : ui->Frame2->findChildren<QWidget *>())
            if (!w->focusProxy() && w->focusPolicy() != Qt::NoFocus)
                m_panelFocus.insert(w, w->focusPolicy());
    const bool open = widthTwips > 100;
    for (auto it = m_panelFocus.cbegin(); it != m_panelFocus.cend(); ++it)
        it.key()->setFocusPolicy(open ? it.value() : Qt::NoFocus);
}

void EmployeeWindow::leaveBoxes()
{
    // A way out of the record that does not take the focus (the window
    // closing, the ordering switch) still leaves the qualification box
    // first, so the year stored beside it is the one it shows.
    if (focusWidget() == ui->Text2)
        qualificationRule();
}

void EmployeeWindow::setPairCaption(QLabel *front, QLabel *shadow, const QString &text)
{
    // The ordering captions are sized to their text, so pos() can centre them.
    for (QLabel *l : {front, shadow}) {
        l->setText(text);
        l->resize(QFontMetrics(l->font()).horizontalAdvance(text) + 4, l->height());
    }
    front->setAccessibleName(text);
    shadow->setAccessibleName(text);
}
