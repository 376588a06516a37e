// Longer than most: one part's cases side by side with the helpers they
// share; split, each program would repeat them.
#include "data/copydatabase.h"
#include "data/namekey.h"
#include "data/datacontrol.h"
#include "kit/progress.h"
#include "kit/navigator.h"
#include "reports/output/workbookaction.h"
#include "reports/ui/reportchoice.h"
#include "reports/ui/reportengine.h"
#include "reports/ui/reportswindow.h"
#include "reporttesting.h"
#include "testserver.h"
#include "testsupport.h"
#include "workbooktesting.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace reporttesting;

// The reports window driven as a user would, every report written to PDF.
class TestReportsWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void looksAsDesigned();
    void nothingChosenPrintsNothing();
    void chosenTitlePrintsItsLists_data();
    void chosenTitlePrintsItsLists();
    void failedListDoesNotStopLaterOnes();
    void statisticsAndDesires();
    void statisticsEndsSilentlyWithoutDefinition();
    void printerSetUp();
    void printerSetUpDialogSaysWhatItDoes();
    void previewNamesJobAndFitsWidth_data();
    void previewNamesJobAndFitsWidth();
    void backToMenu();
    void previewSavesWorkbook_data();
    void previewSavesWorkbook();
    void longReportShowsProgressAndStops_data();
    void longReportShowsProgressAndStops();
    void quickReportShowsNoProgress();
    void serverFailuresAreSaid_data();
    void serverFailuresAreSaid();

private:
    ReportsWindow *open();
    void choose(ReportsWindow *w, const QString &title);
    template <class T> T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    std::unique_ptr<Fixture> fx;
    std::unique_ptr<RunLog> log;
    QTemporaryDir out;
};

void TestReportsWindow::init()
{
    fx = std::make_unique<Fixture>();
    QVERIFY(copyReports(fx->folder()));
    // The counter outlives each test, so every test gets its own folder, pdf-1, pdf-2 and so on,
    // under the one temporary directory that the whole test object shares. Runs from earlier tests
    // can then never show up in a later test's log or folder.
    static int round = 0;
    log = std::make_unique<RunLog>(out.filePath(u"pdf-%1"_s.arg(++round)));
    registerMenuStub();
    // This employee is under title 6 and has no Choose1 value. The desires tests expect him to be
    // absent from that form, and the workbook test expects his ID in the first list row.
    fx->addEmployee({{u"Name"_s, u"أحمـــد محمود حسن"_s}, {u"TitelIn"_s, 6}, {u"Kind"_s, 1},
                     {u"Num14"_s, u"27001010101011"_s}});
    // This employee is under title 1 and has a Choose1 value. He is the one the desires form is
    // expected to show, and he must not appear in a list for title 6.
    fx->addEmployee({{u"Name"_s, u"مصطفى عادل يونس"_s}, {u"TitelIn"_s, 1}, {u"Kind"_s, 1},
                     {u"Num14"_s, u"26001013333333"_s}, {u"Choose1"_s, u"الهرم"_s}});
}

// The hooks are cleared because the lambdas that tests put in them capture that test's locals by
// reference. A hook left in place would be called after those locals are gone. The delay is set
// back because some tests change it to 0 or 60000.
void TestReportsWindow::cleanup()
{
    // The log is reset before the fixture, in the reverse order of their creation in init().
    log.reset();
    fx.reset();
    Navigator::clearRegistry();
    platform().printerDialog = nullptr;
    platform().workbookFileDialog = nullptr;
    WorkProgress::setDelay(1000);
}

namespace {

// Calls `f` at every turn of the event loop, while the program waits in a
// dialog or shows its progress, until it returns true.
class Poll
{
public:
    // The interval of zero fires the timer on each pass of the event loop, including the nested
    // loops of modal dialogs and progress. Because of that, a Poll must be made before the click
    // that blocks. The timer belongs to the Poll, so polling ends at the latest when the Poll
    // leaves scope.
    explicit Poll(std::function<bool()> f)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, f] {
            // Once f returns true the timer stops, so the check runs at most once after it
            // succeeds.
            if (f())
                m_timer.stop();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Hidden windows are skipped, because a dialog that has been rejected can stay among the top-level
// widgets until it is deleted. Without that check, the next search could find it again.
template <class T> T *shownTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

} // namespace

ReportsWindow *TestReportsWindow::open()
{
    // The window is not deleted here. The back test instead expects it to go away by itself.
    auto *w = new ReportsWindow;
    w->show();
    return w;
}

void TestReportsWindow::choose(ReportsWindow *w, const QString &title)
{
    // as the user does it: open the list, go to the title, press Enter
    auto *box = child<QComboBox>(w, "DBCombo1");
    // The match is exact and case-sensitive, so a title that differs only in its kashidas is not
    // taken as the same title.
    const int at = box->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(at >= 0, qPrintable(title));
    box->setFocus();
    // Home lands on index 0 even from the empty index -1. For example, at = 3 gives Home to 0 and
    // then three Down presses, ending on 3.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < at; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), title);
}

void TestReportsWindow::looksAsDesigned()
{
    ReportsWindow *w = open();
    QCOMPARE(w->objectName(), u"Reportes"_s);
    QCOMPARE(w->windowTitle(), u"طباعة التقارير"_s);
    // The size is the outer size, frame included, and centres the window.
    QCOMPARE(w->frameGeometry().size(), QSize(twips(7260), twips(3315)));
    const QSize screen = fx->fake.screen;
    // The screen size is in the same units as 7260 and 3315, since those are taken from it. The
    // window sits at half the room that is left over. For example, a width of 15360 gives (15360 -
    // 7260) / 2 = 4050.
    QCOMPARE(w->pos(), QPoint(twips((screen.width() - 7260) / 2.0), twips((screen.height() - 3315) / 2.0)));

    const QList<QPair<const char *, QString>> captions{
        {"Label1", u"طباعة التقارير"_s},           {"Command2", u"طباعة كشوف 1 سري"_s},
        {"Command4", u"طباعة استمارة الرغبات"_s},   {"Command3", u"طباعة الإحصـــــــــــــاء"_s},
        {"Command5", u"ضبـــط الطابعــة"_s},        {"Command1", u"عــــودة"_s}};
    // Each caption must be both the text that is shown and the accessible name, so that a screen
    // reader reads the same words.
    for (const auto &[name, text] : captions) {
        QWidget *c = child<QWidget>(w, name);
        QVERIFY2(c, name);
        // Each control named in the list is either a label (Label1) or a push button (the five
        // Command buttons), so one of the two casts applies.
        const QString shown = qobject_cast<QLabel *>(c) ? qobject_cast<QLabel *>(c)->text()
                                                         : qobject_cast<QPushButton *>(c)->text();
        QCOMPARE(shown, text);
        QCOMPARE(c->accessibleName(), text);
    }

    // the chooser lists TopTitel in table order and shows the prompt
    auto *box = child<QComboBox>(w, "DBCombo1");
    QVERIFY(!box->isEditable());
    // With nothing chosen the index is -1, and the window reports the prompt itself as its chosen
    // title.
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->placeholderText(), reportPromptText());
    QCOMPARE(w->chosenTitle(), reportPromptText());
    QStringList expected;
    // This runs one query per offset for the first twelve TopTitel rows by ID. The comparison
    // below also requires the box to hold exactly twelve items.
    for (int i = 0; i < 12; ++i)
        expected << fx->scalar(u"SELECT Titel FROM TopTitel ORDER BY ID LIMIT 1 OFFSET ?"_s, {i}).toString();
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed << box->itemText(i);
    QCOMPARE(listed, expected);

    // keyboard order: back, lists, chooser, desires, printer, statistics
    const QStringList order{u"Command1"_s, u"Command2"_s, u"DBCombo1"_s,
                            u"Command4"_s, u"Command5"_s, u"Command3"_s};
    // The walk starts at the back button and follows the focus chain. Widgets with no focus, such
    // as the label, are skipped, and each stop must be the next name in the expected order.
    QWidget *from = child<QWidget>(w, "Command1");
    for (int i = 1; i < order.size(); ++i) {
        from = from->nextInFocusChain();
        while (from->focusPolicy() == Qt::NoFocus)
            from = from->nextInFocusChain();
        QCOMPARE(from->objectName(), order.at(i));
    }
}

// With no title chosen nothing prints, and the clerk is told to choose one
// (each press), the chooser taking the focus.
void TestReportsWindow::nothingChosenPrintsNothing()
{
    ReportsWindow *w = open();
    // Waiting until the window is active matters, because otherwise the later check of which
    // widget has focus would not mean anything.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
    // There are two presses, so two identical messages are expected: one for each press, not one
    // for the window.
    QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
    QVERIFY(log->runs.isEmpty());
    // The PDF folder must hold no files at all, not even an empty or partly written one.
    QVERIFY(QDir(ReportEngine::pdfOutputFolder()).entryList(QDir::Files).isEmpty());
    QCOMPARE(fx->fake.messages, QStringList(2, ReportsWindow::noTitleChosenMessage()));
    // The message names the list button by its caption, in quotes.
    QVERIFY(ReportsWindow::noTitleChosenMessage().contains(u"\"طباعة كشوف 1 سري\""_s));
    QCOMPARE(QApplication::focusWidget(), child<QComboBox>(w, "DBCombo1"));
    QVERIFY(w->isVisible());
}

void TestReportsWindow::chosenTitlePrintsItsLists_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("commercial") << u"( موجهو المواد التجارية )"_s << QStringList{u"Seryy00.rpt"_s};
    QTest::newRow("directors") << u"( مديرو العموم ومديرو الإدارات )"_s << QStringList{u"Seryy2.rpt"_s};
    QTest::newRow("languages") << u"( موجهو اللغات )"_s << QStringList{u"Seryy1.rpt"_s};
    QTest::newRow("administrators")
        << u"( الإداريـــــــــــــــــــــــــــــــــــــــــــــــــــــون )"_s << QStringList{u"Seryy3.rpt"_s};
    // This title has no lists, so the press produces no runs and shows no message.
    QTest::newRow("empty title") << u"ـــــــــــــ"_s << QStringList{};
}

void TestReportsWindow::chosenTitlePrintsItsLists()
{
    QFETCH(QString, title);
    QFETCH(QStringList, reports);
    ReportsWindow *w = open();
    choose(w, title);
    QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
    QCOMPARE(log->reports(), reports);
    // Each run must carry the chosen title, and the title must also be printed in its PDF.
    for (const auto &run : std::as_const(log->runs)) {
        QCOMPARE(run.title, title);
        QVERIFY(has(pdfText(run.pdf), title));
    }
    QVERIFY(fx->fake.messages.isEmpty());
}

void TestReportsWindow::failedListDoesNotStopLaterOnes()
{
    // A title that calls for three lists; the first one's file is missing.
    const QString title = u"( رئيس موجهي الحاسب والتربية )"_s;
    // This adds title 30, which calls for three lists, with one employee under it.
    fx->exec(u"INSERT INTO TopTitel (Num, Titel) VALUES (30, ?)"_s, {title});
    fx->addEmployee({{u"Name"_s, u"هالة سمير"_s}, {u"TitelIn"_s, 30}, {u"Num14"_s, u"29201015555555"_s}});
    // Deleting the first definition makes the first of the three runs fail. The other two must
    // still run, in order, with no message about the missing one.
    QFile::remove(QDir(fx->folder()).filePath(u"Seryy00.rpt"_s));
    ReportsWindow *w = open();
    choose(w, title);
    QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
    QCOMPARE(log->reports(), (QStringList{u"Seryy1.rpt"_s, u"Seryy2.rpt"_s}));
    for (const auto &run : std::as_const(log->runs)) {
        const QString text = pdfText(run.pdf);
        QVERIFY(has(text, u"هالة سمير"_s));
        // The fixture's title 6 employee must not appear in lists filtered to title 30.
        QVERIFY(!has(text, u"أحمـــد"_s));
    }
    QVERIFY(fx->fake.messages.isEmpty());
    QVERIFY(w->isVisible());
}

void TestReportsWindow::statisticsAndDesires()
{
    ReportsWindow *w = open();
    // the chosen title plays no part
    choose(w, u"( موجهو اللغات )"_s);
    // Statistics runs once and desires runs twice. None of these runs carries a title, even though
    // one is chosen.
    QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    QCOMPARE(log->reports(), (QStringList{u"EhsaaN.rpt"_s, u"SortRoasaa.rpt"_s, u"SortRoasaa.rpt"_s}));
    for (const auto &run : std::as_const(log->runs))
        QVERIFY(run.title.isEmpty());
    QVERIFY(has(pdfText(log->runs.at(0).pdf), u"الإجمالي"_s));
    const QString desires = pdfText(log->runs.at(1).pdf);
    QVERIFY(has(desires, u"مصطفى عادل يونس"_s) && has(desires, u"الهرم"_s));
    // Only the employee with a Choose1 value is on the desires form.
    QVERIFY(!has(desires, u"أحمـــد"_s));
    // A second press gives the same text as the first, so the earlier run changed nothing.
    QCOMPARE(pdfText(log->runs.at(2).pdf), desires);
}

void TestReportsWindow::statisticsEndsSilentlyWithoutDefinition()
{
    // With the statistics definition gone and the desires definition replaced by one whose query
    // is an UPDATE that blanks names, neither button produces a run or a message.
    QFile::remove(QDir(fx->folder()).filePath(u"EhsaaN.rpt"_s));
    QFile f(QDir(fx->folder()).filePath(u"SortRoasaa.rpt"_s));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[report]\n[query q]\nUPDATE Data2009 SET Name = ''\n[html]\n<p>x</p>\n");
    f.close();
    ReportsWindow *w = open();
    QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    QVERIFY(log->runs.isEmpty());
    QVERIFY(fx->fake.messages.isEmpty());
    QVERIFY(w->isVisible());
    // No name is blank afterwards, so the UPDATE in the definition did not change the data.
    QCOMPARE(fx->scalar(u"SELECT COUNT(*) FROM Data2009 WHERE Name = ''"_s).toInt(), 0);
}

void TestReportsWindow::printerSetUp()
{
    ReportsWindow *w = open();
    QPrinter *seen = nullptr;
    QWidget *owner = nullptr;
    // The hook stands in for the printer dialog. It records which printer and which parent it was
    // given, sets three copies, and returns true as an accepted dialog.
    platform().printerDialog = [&](QPrinter &printer, QWidget *parent) {
        seen = &printer;
        owner = parent;
        printer.setCopyCount(3);
        return true;
    };
    QTest::mouseClick(child<QPushButton>(w, "Command5"), Qt::LeftButton);
    // later runs print on the printer the dialog set up
    QCOMPARE(seen, &ReportEngine::sharedPrinter());
    QCOMPARE(owner, w);
    // The copy count stays on the shared printer after the dialog is gone, so later runs print
    // three copies.
    QCOMPARE(ReportEngine::sharedPrinter().copyCount(), 3);
    QVERIFY(log->runs.isEmpty());
    QVERIFY(fx->fake.messages.isEmpty());
}

// The real set-up dialog: its accepting button keeps the set-up and says
// so; it never reads "print".
void TestReportsWindow::printerSetUpDialogSaysWhatItDoes()
{
    ReportsWindow *w = open();
    QString caption;
    bool shown = false;
    // This polls while the real dialog's modal loop runs. It reads the Ok button's caption and
    // whether it is visible, then rejects the dialog so that the click below can return.
    Poll poll([&] {
        auto *dialog = shownTopLevel<QPrintDialog>();
        if (!dialog)
            return false;
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (ok) {
            caption = ok->text();
            shown = ok->isVisible();
        }
        dialog->reject();
        return true;
    });
    QTest::mouseClick(child<QPushButton>(w, "Command5"), Qt::LeftButton);
    // The accepting button's caption must be the set-up wording, not the one the print dialog
    // usually shows.
    QCOMPARE(caption, printerSetUpButtonText());
    QVERIFY(shown);
    QVERIFY(log->runs.isEmpty());
    QVERIFY(fx->fake.messages.isEmpty());
}

// A list shown in the preview goes to the printer named by its report and
// title, and opens at the page's width; a whole report by its name alone.
void TestReportsWindow::previewNamesJobAndFitsWidth_data()
{
    QTest::addColumn<QString>("title"); // empty: the statistics
    QTest::addColumn<QString>("job");
    QTest::newRow("list") << u"( موجهو المواد التجارية )"_s
                          << u"كشف ١ سري - موجهو المواد التجارية والحاسب الآلي - ( موجهو المواد التجارية )"_s;
    QTest::newRow("statistics") << QString() << u"إحصاء المرشحين لأعمال الامتحانات"_s;
}

void TestReportsWindow::previewNamesJobAndFitsWidth()
{
    QFETCH(QString, title);
    QFETCH(QString, job);
    // An empty PDF folder sends the run to the preview instead, as the other preview tests also
    // rely on.
    platform().pdfFolder = QString();
    ReportsWindow *w = open();
    if (!title.isEmpty())
        choose(w, title);
    // The document name is cleared first, so the name read below can only have been set by this
    // run.
    ReportEngine::sharedPrinter().setDocName(QString());
    QString named;
    int zoomMode = -1;
    Poll poll([&] {
        auto *preview = shownTopLevel<QPrintPreviewDialog>();
        if (!preview)
            return false;
        named = preview->printer()->docName();
        if (auto *pages = preview->findChild<QPrintPreviewWidget *>())
            zoomMode = pages->zoomMode();
        preview->reject();
        return true;
    });
    // An empty title selects the statistics button. Any other title selects the list button after
    // that title is chosen.
    QTest::mouseClick(child<QPushButton>(w, title.isEmpty() ? "Command3" : "Command2"), Qt::LeftButton);
    QCOMPARE(named, job);
    // Fit-to-width is read from the preview's page widget. It stays -1 if that widget is not
    // found.
    QCOMPARE(zoomMode, int(QPrintPreviewWidget::FitToWidth));
    QVERIFY(fx->fake.messages.isEmpty());
}

void TestReportsWindow::backToMenu()
{
    ReportsWindow *w = open();
    // The guard becomes null once the window is deleted. settle() gives deferred deletion the
    // chance to happen before the check.
    QPointer<ReportsWindow> guard(w);
    QTest::mouseClick(child<QPushButton>(w, "Command1"), Qt::LeftButton);
    settle();
    QVERIFY(guard.isNull());
    // The menu named Form1 must then exist and be shown.
    QVERIFY(Navigator::find(u"Form1"_s));
    QVERIFY(Navigator::find(u"Form1"_s)->isVisible());
}

void TestReportsWindow::previewSavesWorkbook_data()
{
    QTest::addColumn<QString>("target"); // "new", "letter", "database" or "" (dialog cancelled)
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("message");

    // Saved, the clerk is told in one line where the workbook went.
    QTest::newRow("new file") << u"new"_s << true << u"حفظ ملف Excel في "_s;
    QTest::newRow("not a workbook") << u"letter"_s << false << u"وليس ملف Excel، فلا يكتب فوقه."_s;
    QTest::newRow("the database") << u"database"_s << false << u"لا يكتب الملف الناتج فوق ملف البيانات"_s;
    QTest::newRow("dialog cancelled") << QString() << false << QString();
}

void TestReportsWindow::previewSavesWorkbook()
{
    QFETCH(QString, target);
    QFETCH(bool, saved);
    QFETCH(QString, message);
    using namespace workbooktesting;

    // With no target the path stays empty, so the hook returns an empty name, as a cancelled
    // dialog would.
    QString path;
    if (target == u"new")
        path = out.filePath(u"saved.xlsx"_s);
    else if (target == u"letter")
        path = out.filePath(u"letter.xlsx"_s);
    else if (target == u"database")
        path = fx->dbPath();
    if (target == u"letter") {
        QFile f(path);
        // The file gets a name ending in .xlsx but bytes that are not a workbook.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a letter");
    }
    if (target == u"database") {
        // The program keys the fixture's names when it opens the file: have
        // that done first, so the bytes compared are the ones it keeps.
        NameKey::ensureKeys(*fx->db());
        // The connection is closed so the database file is not changed under the byte comparison.
        fx->closeDb();
    }
    // These bytes are compared later to show that a refused target was left untouched.
    const QByteArray before = path.isEmpty() ? QByteArray() : fileBytes(path);
    QString askedBy;
    QString suggested;
    // The hook records the class of the window that asked and the name it suggested.
    platform().workbookFileDialog = [&](QWidget *parent, const QString &name) {
        askedBy = parent ? QString::fromLatin1(parent->metaObject()->className()) : QString();
        suggested = name;
        return path;
    };

    // The windows preview what they print: the button sits beside print.
    platform().pdfFolder = QString();
    ReportsWindow *w = open();
    choose(w, u"( موجهو المواد التجارية )"_s);
    QPointer<QPrintPreviewDialog> preview;
    QString beside;
    bool clicked = false;
    Poll poll([&] {
        preview = shownTopLevel<QPrintPreviewDialog>();
        if (!preview)
            return false;
        auto *bar = preview->findChild<QToolBar *>();
        auto *save = preview->findChild<QAction *>(u"saveExcel"_s);
        auto *button = bar && save ? qobject_cast<QToolButton *>(bar->widgetForAction(save)) : nullptr;
        // A missing or mis-captioned button rejects the preview and stops the polling, so clicked
        // stays false and the check after the click fails.
        if (!button || button->text() != workbookActionText()
            || button->accessibleName() != workbookActionText()) {
            preview->reject();
            return true;
        }
        const QList<QAction *> actions = bar->actions();
        beside = actions.value(actions.indexOf(save) - 1)->text();
        if (!button->isVisible()) {
            // The test screen is narrower than an office's: widen the preview as a user would.
            preview->resize(bar->sizeHint().width() + 40, preview->height());
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        clicked = true;
        preview->reject();
        return true;
    });
    QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);

    // The preview may already be deleted, in which case the pointer is null, or it may only be
    // hidden.
    QVERIFY(preview.isNull() || !preview->isVisible());
    QVERIFY(clicked);
    QCOMPARE(beside, QPrintPreviewDialog::tr("Print"));
    QCOMPARE(askedBy, u"QPrintPreviewDialog"_s);
    QVERIFY2(suggested.endsWith(u"كشف ١ سري - موجهو المواد التجارية والحاسب الآلي.xlsx"_s),
             qPrintable(suggested));
    QCOMPARE(log->reports(), QStringList{u"Seryy00.rpt"_s});
    if (saved) {
        const QList<Sheet> sheets = readWorkbook(path);
        QCOMPARE(sheets.size(), 1);
        QVERIFY(sheets[0].rightToLeft);
        // In the row that starts with "1", column 2 holds the title 6 employee's fourteen-digit
        // ID. The title 1 employee must be absent.
        QCOMPARE(sheets[0].at(sheets[0].rowStarting({u"1"_s}), 2).text, u"27001010101011"_s);
        QVERIFY(!sheets[0].allText().contains(u"مصطفى عادل يونس"_s));
        QCOMPARE(fx->fake.messages, QStringList{savedWorkbookMessage(path)});
        QVERIFY(savedWorkbookMessage(path).contains(shownPath(path)));
    } else if (!path.isEmpty()) {
        QCOMPARE(fileBytes(path), before);
    }
    // An empty expected message means no message at all. Otherwise there must be exactly one
    // message, and it must contain the expected wording.
    if (message.isEmpty()) {
        QVERIFY(fx->fake.messages.isEmpty());
    } else {
        QCOMPARE(fx->fake.messages.size(), 1);
        QVERIFY2(fx->fake.messages.first().contains(message), qPrintable(fx->fake.messages.first()));
    }
    QVERIFY(w->isVisible());
}

void TestReportsWindow::longReportShowsProgressAndStops_data()
{
    QTest::addColumn<bool>("preview");  // else written to PDF
    QTest::addColumn<QString>("stopAt"); // the step shown when the user stops

    QTest::newRow("reading, to PDF") << false << u"قراءة بيانات التقرير"_s;
    QTest::newRow("writing the PDF") << false << u"كتابة ملف PDF"_s;
    QTest::newRow("reading, to the preview") << true << u"قراءة بيانات التقرير"_s;
    QTest::newRow("laying out the preview") << true << u"إعداد الصفحات"_s;
}

void TestReportsWindow::longReportShowsProgressAndStops()
{
    QFETCH(bool, preview);
    QFETCH(QString, stopAt);
    // Every run counts as long here: the dialog shows at the first step.
    WorkProgress::setDelay(0);
    if (preview)
        platform().pdfFolder = QString();
    // The folder is read before the later change to another folder, so the emptiness check looks
    // at this run's folder.
    const QString pdfFolder = ReportEngine::pdfOutputFolder();
    ReportsWindow *w = open();

    QStringList seen;
    bool stopped = false, previewShown = false;
    // Any preview that appears is rejected. Each label text is recorded once, in order, and the
    // stop button is pressed only once the label shows the step being tested and the dialog is
    // modal with the expected caption and title.
    Poll poll([&] {
        if (shownTopLevel<QPrintPreviewDialog>()) {
            previewShown = true;
            shownTopLevel<QPrintPreviewDialog>()->reject();
        }
        auto *dialog = shownTopLevel<QProgressDialog>();
        if (!dialog)
            return false;
        if (seen.isEmpty() || seen.last() != dialog->labelText())
            seen << dialog->labelText();
        if (!dialog->labelText().contains(stopAt))
            return false;
        // Modal, in Arabic, with its stop button.
        auto *stop = dialog->findChild<QPushButton *>();
        if (!stop || stop->text() != u"إيقاف"_s || !dialog->isModal()
            || dialog->windowTitle() != u"Velmora"_s)
            return false;
        QTest::mouseClick(stop, Qt::LeftButton);
        stopped = true;
        return true;
    });
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    // settle() lets a dialog that was closed by the stop finish going away before the checks.
    settle();

    // On failure, the steps that were seen are printed, joined by bars.
    QVERIFY2(stopped, qPrintable(seen.join(u" | "_s)));
    QVERIFY(seen.first().startsWith(u"استمارة رغبات ندب سير الامتحانات\n"_s));
    // A preview may open only when the stop comes while pages are being laid out.
    QVERIFY(!previewShown || stopAt == u"إعداد الصفحات"_s);
    QVERIFY(!shownTopLevel<QProgressDialog>());
    QVERIFY(!shownTopLevel<QPrintPreviewDialog>());
    // Nothing half-made: no file, no message, the window as it was.
    if (!preview) {
        QVERIFY(log->runs.isEmpty());
        QVERIFY(QDir(pdfFolder).entryList(QDir::Files).isEmpty());
    }
    QVERIFY(fx->fake.messages.isEmpty());
    QVERIFY(w->isVisible());

    // The next press runs again from the start.
    const qsizetype runs = log->runs.size();
    WorkProgress::setDelay(1000);
    QVERIFY(QDir().mkpath(out.filePath(u"again"_s)));
    platform().pdfFolder = out.filePath(u"again"_s);
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    QCOMPARE(log->runs.size(), runs + 1);
    QVERIFY(has(pdfText(log->runs.last().pdf), u"مصطفى عادل يونس"_s));
}

void TestReportsWindow::quickReportShowsNoProgress()
{
    // Work shorter than the delay shows no dialog at all and runs as ever
    // (a delay no run here reaches, so the machine's speed plays no part).
    WorkProgress::setDelay(60000);
    ReportsWindow *w = open();
    bool shown = false;
    // This never returns true, so it checks on every pass until the Poll leaves scope. Once a
    // dialog has been seen, the flag stays set.
    Poll poll([&] {
        shown = shown || shownTopLevel<QProgressDialog>();
        return false;
    });
    QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
    QCOMPARE(log->reports(), QStringList{u"EhsaaN.rpt"_s});
    QVERIFY(!shown);
}


void TestReportsWindow::serverFailuresAreSaid_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("a statement past its limit") << false;
    QTest::newRow("the server stopped") << true;
}

// The desires form on a server that stops or takes too long: said in
// Arabic with the database and host, the window stays.
void TestReportsWindow::serverFailuresAreSaid()
{
    QFETCH(bool, stopped);
    TestServer *server = TestServer::instance();
    // If the test server did not start, the test stops here with this text.
    QVERIFY2(server, "the private PostgreSQL cluster did not start");
    const QString name = server->newDatabase();
    CopyOptions options;
    // The fixture's database is closed first, then copied into a new server database using the
    // folder's file password.
    options.filePassword = databasePassword(fx->folder());
    fx->closeDb();
    copyDatabase(fx->dbPath(), server->uri(name), options);
    {
        // The settings object lives in its own block so that it writes the file when destroyed,
        // before the window is opened. The location given is the server URI for clerk1.
        QSettings ini(QDir(fx->folder()).filePath(u"velmora.ini"_s), QSettings::IniFormat);
        ini.setValue(u"database/location"_s, server->uri(name, u"clerk1"_s));
    }
    if (!stopped) {
        // The office's definition made slow on the server.
        QFile rpt(QDir(fx->folder()).filePath(u"SortRoasaa.rpt"_s));
        QVERIFY(rpt.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(rpt.readAll());
        rpt.close();
        // The check that "FROM Sery1" is present makes sure the replacement below really changes
        // the query. The added pg_sleep(3) makes the query run slowly on the server.
        QVERIFY(text.contains(u"FROM Sery1\n"_s));
        text.replace(u"FROM Sery1\n"_s, u"FROM Sery1, pg_sleep(3) AS slow\n"_s);
        QVERIFY(rpt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rpt.write(text.toUtf8());
        rpt.close();
        // Shorter limits are set only for the slow case. Both cases set the wider values back
        // after the press.
        Database::setServerTimeouts(5000, 10000, 5000, 300);
    }
    ReportsWindow *w = open();
    // The server is stopped after the window is open and started again after the press, so later
    // tests find it running.
    if (stopped)
        QVERIFY(server->stop());
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    if (stopped)
        QVERIFY(server->start());
    Database::setServerTimeouts(5000, 10000, 30000, 300000);
    QCOMPARE(fx->fake.messages.size(), 1);
    const QString said = fx->fake.messages.first();
    // The single message must name the database and the host, and must not contain the excluded
    // words.
    QVERIFY2(said.contains(name) && said.contains(u"127.0.0.1"_s), qPrintable(said));
    QVERIFY2(!said.contains(u"wishes"_s) && !said.contains(u"رمز الخطأ"_s), qPrintable(said));
    QVERIFY(w->isVisible());
    // A quit count of zero shows the failure was reported without ending the program.
    QCOMPARE(fx->fake.quitCount, 0);
}

QTEST_MAIN(TestReportsWindow)
#include "tst_reportswindow.moc"
