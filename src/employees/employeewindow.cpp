#include "employees/employeewindow.h"

#include "ui_Form3.h"

#include "data/datacontrol.h"
#include "employees/rules.h"
#include "employees/texts.h"
#include "employees/titlerule.h"
#include "kit/bindings.h"
#include "kit/lookfont.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "kit/windowkit.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QTimer>

using namespace EmployeeTexts;

EmployeeWindow::EmployeeWindow(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Form3>()),
      m_staff(new DataControl(this, QStringLiteral("Data1"))),
      m_kinds(new DataControl(this, QStringLiteral("Data2"))),
      m_titles(new DataControl(this, QStringLiteral("Data3"))),
      m_jobs(new DataControl(this, QStringLiteral("Data4"))),
      m_grades(new DataControl(this, QStringLiteral("Data5"))),
      m_subjects(new DataControl(this, QStringLiteral("Data6"))),
      m_cadres(new DataControl(this, QStringLiteral("Data11"))),
      m_duplicates(new DataControl(this, QStringLiteral("Data12"))),
      m_blinkTimer(new QTimer(this)), m_startUpTimer(new QTimer(this)), m_browser(*m_staff, *this)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_blinkTimer->setObjectName(QStringLiteral("Timer1"));
    m_startUpTimer->setObjectName(QStringLiteral("Timer2"));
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
        new BoundText(box, m_staff, field);

    m_kindList = new LookupList(ui->DBCombo1, m_kinds, QStringLiteral("TheKind"), QStringLiteral("No"));
    m_titleList = new LookupList(ui->DBCombo2, m_titles, QStringLiteral("Titel"), QStringLiteral("Num"));
    m_jobList = new LookupList(ui->DBCombo3, m_jobs, QStringLiteral("NamejopS"), QStringLiteral("NjopS"));
    m_gradeList = new LookupList(ui->DBCombo4, m_grades, QStringLiteral("Draga"), QStringLiteral("ND"));
    m_subjectList = new LookupList(ui->DBCombo5, m_subjects, QStringLiteral("NameT"), QStringLiteral("NameS"));
    m_cadreList = new LookupList(ui->DBCombo10, m_cadres, QStringLiteral("Kader"), QStringLiteral("KAS"));
    m_titleChooser = new LookupList(ui->DBCombo11, m_titles, QStringLiteral("Titel"), QStringLiteral("Num"));
    m_kindList->bindTo(m_staff, QStringLiteral("Kind"));
    m_titleList->bindTo(m_staff, QStringLiteral("TitelIn"));
    m_jobList->bindTo(m_staff, QStringLiteral("JopJop"));
    m_gradeList->bindTo(m_staff, QStringLiteral("Daraga"));
    m_subjectList->bindTo(m_staff, QStringLiteral("Mada1"));
    m_cadreList->bindTo(m_staff, QStringLiteral("KaKa"));
    setUpGrid();
    fitNameBox();
    // The box under the subject panel is covered from the first moment, not from the start-up step.
    showSubjectPanel();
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

    guardedLoad([this] { load(); });
    m_titleChooser->setText(kChooserPrompt);

    // The start-up step follows 200 ms after loading.
    m_startUpTimer->setInterval(200);
    m_startUpTimer->start();
    connectControls();
    routeBoxEvents();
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

void EmployeeWindow::connectControls()
{
    connect(m_blinkTimer, &QTimer::timeout, this, &EmployeeWindow::blinkHeadings);
    connect(m_startUpTimer, &QTimer::timeout, this, &EmployeeWindow::startUp);

    connect(ui->Command1, &QPushButton::clicked, this, &EmployeeWindow::backToMenu);
    connect(ui->Command2, &QPushButton::clicked, this, &EmployeeWindow::moveFirst);
    connect(ui->Command3, &QPushButton::clicked, this, &EmployeeWindow::movePrevious);
    connect(ui->Command4, &QPushButton::clicked, this, &EmployeeWindow::moveNext);
    connect(ui->Command5, &QPushButton::clicked, this, &EmployeeWindow::moveLast);
    connect(ui->Command6, &QPushButton::clicked, this, &EmployeeWindow::addRecord);
    connect(ui->Command7, &QPushButton::clicked, this, &EmployeeWindow::deleteRecord);
    connect(ui->Command8, &QPushButton::clicked, this, &EmployeeWindow::collapseStaffPanel);
    connect(ui->Command9, &QPushButton::clicked, this, &EmployeeWindow::printBlankForm);
    connect(ui->Command10, &QPushButton::clicked, this, &EmployeeWindow::showReviewList);
    connect(ui->Command11, &QPushButton::clicked, this, &EmployeeWindow::fitName);
    connect(ui->Command12, &QPushButton::clicked, this, &EmployeeWindow::fitReviewNames);
    // The name's width is fitted from the name box without leaving it.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this), &QShortcut::activated, this,
            &EmployeeWindow::fitName);
    // The review list is one key away, also with the panel collapsed.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this), &QShortcut::activated, this, [this] {
        if (m_closing)
            return;
        expandStaffPanel();
        showReviewList();
    });
    connect(m_grid, &GridBinding::rowChanged, this, &EmployeeWindow::followGridRow);
    connect(m_grid, &GridBinding::deleteRequested, this, &EmployeeWindow::deleteFromGrid);
    connect(m_titleList, &LookupList::changed, this, [this] {
        if (!m_closing)
            guarded([this] { narrowLists(); });
    });
    connect(m_titleChooser, &LookupList::changed, this, &EmployeeWindow::titleChosen);
}

// -------------------------------------------------------- record steps

bool EmployeeWindow::checkRecord()
{
    const RecordCheckInput shown{ui->Label9->text(), !m_nameSuitable, m_titleList->text(),
                                 ui->Text16->text(), ui->Text4->text(), ui->Text12->text()};
    const RecordCheckResult result = m_browser.checkOnLeaving(shown);
    if (result.pass) {
        m_recordPassed = true;
        ui->Text16->setText(QString());
    } else {
        platform().showMessage(result.message);
        m_recordPassed = false;
    }
    return m_recordPassed;
}

void EmployeeWindow::narrowLists()
{
    const QString title = m_titleList->text();
    // The empty title would first get lists of entry 0 only, which the normal
    // lists replace at once; only the normal lists are loaded.
    const ListSources sources = narrowedSources(titleRule(title).lists);
    m_jobs->setRecordSource(sources.jobs);
    m_jobs->refresh();
    m_cadres->setRecordSource(sources.cadre);
    m_cadres->refresh();
    showSubjectPanel();
}

void EmployeeWindow::widenLists()
{
    const ListSources sources = widenedSources();
    m_jobs->setRecordSource(sources.jobs);
    m_jobs->refresh();
    m_cadres->setRecordSource(sources.cadre);
    m_cadres->refresh();
}

void EmployeeWindow::showSubjectPanel()
{
    const bool shown = titleRule(m_titleList->text()).frame1Shown;
    ui->Frame1->setVisible(shown);
    // The subject panel covers the last-year box and its caption: a box
    // nobody can see is no tab stop and takes no typing.
    ui->Text17->setVisible(!shown);
    ui->Label30->setVisible(!shown);
}

void EmployeeWindow::arrived()
{
    // A record reached without the check (the grid, the search, an
    // ordering, the start-up step, a deletion) is judged as it stands: the
    // gauge measures its own name.
    measureName();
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

void EmployeeWindow::leaveBoxes()
{
    // A way out of the record that does not take the focus (the window
    // closing, the ordering switch) still leaves the qualification box
    // first, so the year stored beside it is the one it shows.
    if (focusWidget() == ui->Text2)
        leaveQualification();
}

// ------------------------------------------------------------ buttons

void EmployeeWindow::moveTo(StaffBrowser::Move move)
{
    trapAll([&] { m_browser.move(move); });
}

void EmployeeWindow::backToMenu()
{
    trapAll([this] {
        leaveBoxes();
        if (checkRecord()) {
            // Stored before the menu opens: a record that cannot be stored
            // keeps the window open with it.
            m_staff->updateRecord();
            m_blinkTimer->stop();
            Navigator::switchTo(this, QStringLiteral("Form1"));
        }
    });
}

void EmployeeWindow::moveFirst() { moveTo(StaffBrowser::Move::First); }

void EmployeeWindow::movePrevious() { moveTo(StaffBrowser::Move::Previous); }

void EmployeeWindow::moveNext() { moveTo(StaffBrowser::Move::Next); }

void EmployeeWindow::moveLast() { moveTo(StaffBrowser::Move::Last); }

void EmployeeWindow::addRecord()
{
    guarded([this] { m_browser.addRecord(); });
}

void EmployeeWindow::deleteRecord()
{
    if (!deleteAgreed())
        return;
    guarded([this] { m_recordCount = m_browser.deleteRecord(); });
}

bool EmployeeWindow::deleteAgreed()
{
    // Nothing is deleted without the clerk's yes, given knowing whom it
    // deletes; "لا" is the answer Enter gives. A new record nobody typed
    // into holds nobody: it goes without a question.
    bool ask = false;
    trapAll([&] {
        if (!m_staff->isOpen())
            return;
        const Recordset &rs = m_staff->recordset();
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

void EmployeeWindow::deleteFromGrid()
{
    // The grid's Delete key deletes as the delete button does, question included.
    deleteRecord();
}

void EmployeeWindow::followGridRow()
{
    guarded([this] {
        arrived();
        m_browser.commitAndWidenLists();
        narrowLists();
    });
}

void EmployeeWindow::closeEvent(QCloseEvent *event)
{
    // Closing stores the record on screen; if it cannot be stored the window
    // stays open with it, so nothing typed is lost.
    if (!m_closing)
        leaveBoxes();
    try {
        m_staff->close();
    } catch (const EngineError &e) {
        if (!e.shown())
            platform().showMessage(e.message());
        event->ignore();
        return;
    }
    m_closing = true;
    m_blinkTimer->stop();
    m_startUpTimer->stop();
    for (DataControl *d : {m_kinds, m_titles, m_jobs, m_grades, m_subjects, m_cadres, m_duplicates})
        trapAll([d] { d->close(); });
    event->accept();
}
