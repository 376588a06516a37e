/*
 * Tests of the directorate window, which shows and edits a SchoolDa row through six boxes and
 * prints the Sdata.rpt statement. Each test gets a fresh Fixture with the report definitions
 * copied into its folder, and a RunLog that records report runs in its own PDF folder. Cleanup
 * clears the Navigator registry and resets the progress delay. Tests find widgets by object name:
 * Command3 prints and Command1 goes back. They then check the stored row, the logged runs, the PDF
 * text and the fixture's recorded messages.
 */
#include "data/datacontrol.h"
#include "directorate/directoratewindow.h"
#include "kit/navigator.h"
#include "kit/progress.h"
#include "reports/model/digits.h"
#include "reports/ui/reportengine.h"
#include "reporttesting.h"
#include "testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace reporttesting;

// Arabic typed key by key (QTest::keyClicks knows only Latin keys).
static void type(QWidget *w, const QString &text)
{
    // One key event per character, using Key_unknown with the character as its text, so the line
    // edit inserts it as typed.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The directorate window: its six boxes over SchoolDa and the statement.
class TestDirectorateWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // QtTest runs these in order, each between init and cleanup.
    void showsTheFirstRow();
    void printRightAfterOpening();
    void printAfterEditPrintsEditedValues();
    void missingDefinitionPrintsNothingSilently();
    void backStoresTheEdit();
    void emptyTableKeepsWhatIsTyped();
    void refusedSaveKeepsTheWindowOpen();
    void longPrintShowsProgressAndStops();
    void emptyTablePrintThenType();

private:
    // The window has no parent; going back deletes it, as the QPointer checks below show.
    DirectorateWindow *open();
    QLineEdit *box(QWidget *w, const char *name)
    {
        // Null when no such line edit exists; callers dereference the result at once.
        return w->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    // The window's back button, and what it leaves to the event loop.
    static void back(QWidget *w)
    {
        QTest::mouseClick(w->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
        // settle processes pending events, so a deferred close and deletion have happened before
        // the caller checks.
        settle();
    }
    QString storedGovernorate() const
    {
        // Reads the first row by ID, which is the row the window shows.
        return fx->scalar(u"SELECT SchoolMoaftha FROM SchoolDa ORDER BY ID LIMIT 1"_s).toString();
    }
    // Recreated for every test by init, so each test starts from its own database file.
    std::unique_ptr<Fixture> fx;
    // Reset in cleanup before the fixture, and recreated in init with a fresh output folder.
    std::unique_ptr<RunLog> log;
    // One folder for the whole run; each test writes into its own numbered subfolder.
    QTemporaryDir out;
};

void TestDirectorateWindow::init()
{
    fx = std::make_unique<Fixture>();
    QVERIFY(copyReports(fx->folder()));
    // The counter outlives each test, so the folders run pdf-1, pdf-2 and so on and no test reads
    // another test's PDFs.
    static int round = 0;
    log = std::make_unique<RunLog>(out.filePath(u"pdf-%1"_s.arg(++round)));
    // Registers the menu stub that back returns to; later tests find it as Form1 through
    // Navigator::find.
    registerMenuStub();
}

void TestDirectorateWindow::cleanup()
{
    log.reset();
    fx.reset();
    Navigator::clearRegistry();
    // Restores the delay that longPrintShowsProgressAndStops lowers to 0.
    WorkProgress::setDelay(1000);
}

DirectorateWindow *TestDirectorateWindow::open()
{
    auto *w = new DirectorateWindow;
    w->show();
    return w;
}

void TestDirectorateWindow::showsTheFirstRow()
{
    // a second row is never shown
    fx->exec(u"INSERT INTO SchoolDa (Edara, SchoolMoaftha) VALUES ('إدارة أخرى', 'القاهرة')"_s);
    // The inserted second row sits after the seeded one by ID, so the first row's values must
    // still be the ones shown.
    DirectorateWindow *w = open();
    QCOMPARE(w->objectName(), u"Form2"_s);
    QCOMPARE(w->windowTitle(), u"بيانات المدرسة"_s);
    // The size is the outer size, frame included, and centres the window.
    QCOMPARE(w->frameGeometry().size(), QSize(twips(8005), twips(6285)));
    const QSize screen = fx->fake.screen;
    // Centred in twips before conversion: a screen 15360 twips wide gives (15360 - 8005) / 2 =
    // 3677.5.
    QCOMPARE(w->pos(), QPoint(twips((screen.width() - 8005) / 2.0), twips((screen.height() - 6285) / 2.0)));

    // Each entry holds a box, its label, the caption shared by both, and the value from the seeded
    // row.
    const QList<std::tuple<const char *, const char *, QString, QString>> boxes{
        {"Text1", "Label1", u"اسم ( مديرية / إدارة )"_s,
         u"مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري"_s},
        {"Text7", "Label7", u"اسم المحافظة"_s, u"الجيزة"_s},
        {"Text3", "Label3", u"عنوان / مدينة "_s, u"الجيزة - الدقي"_s},
        {"Text4", "Label4", u"شـــــــــــارع"_s, u"شارع التحرير"_s},
        {"Text5", "Label5", u"رقم الهــــاتف"_s, u"0233352140"_s},
        {"Text6", "Label6", u"للعام الدراسـي"_s, u"2026 / 2027"_s}};
    for (const auto &[name, label, caption, value] : boxes) {
        QCOMPARE(box(w, name)->text(), value);
        QCOMPARE(box(w, name)->accessibleName(), caption);
        QCOMPARE(box(w, name)->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(w->findChild<QLabel *>(QString::fromLatin1(label))->text(), caption);
    }
    QCOMPARE(w->findChild<QLabel *>(u"Label2"_s)->text(), u"بيانات ( مديرية / إدارة )"_s);
    QCOMPARE(w->findChild<QPushButton *>(u"Command3"_s)->text(), u"طباعة بيان ( المديرية / الإدارة )"_s);
    QCOMPARE(w->findChild<QPushButton *>(u"Command1"_s)->text(), u"عــــــــودة"_s);

    // The tab order starts at the governorate box Text7, not at Text1.
    const QStringList order{u"Text7"_s, u"Text1"_s, u"Text3"_s, u"Text4"_s,
                            u"Text5"_s, u"Text6"_s, u"Command1"_s, u"Command3"_s};
    QWidget *from = box(w, "Text7");
    for (int i = 1; i < order.size(); ++i) {
        from = from->nextInFocusChain();
        // Labels and other widgets that take no focus are skipped, so only focusable widgets are
        // compared with the list.
        while (from->focusPolicy() == Qt::NoFocus)
            from = from->nextInFocusChain();
        QCOMPARE(from->objectName(), order.at(i));
    }
}

void TestDirectorateWindow::printRightAfterOpening()
{
    DirectorateWindow *w = open();
    // Printed with no edit at all; the statement must hold the seeded values.
    QTest::mouseClick(w->findChild<QPushButton *>(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(log->reports(), QStringList{u"Sdata.rpt"_s});
    const QString text = pdfText(log->runs.at(0).pdf);
    // The phone number must appear in the PDF in Arabic-Indic digits.
    for (const QString &v : {u"مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري"_s,
                             u"الجيزة - الدقي"_s, u"شارع التحرير"_s,
                             arabicIndicDigits(u"0233352140"_s)})
        QVERIFY2(has(text, v), qPrintable(v));
}

void TestDirectorateWindow::printAfterEditPrintsEditedValues()
{
    DirectorateWindow *w = open();
    QLineEdit *street = box(w, "Text4");
    street->setFocus();
    street->selectAll();
    // Arabic text goes through type, because keyClicks sends only Latin keys.
    type(street, u"شارع الهرم الرئيسي"_s);
    QLineEdit *year = box(w, "Text6");
    year->setFocus();
    year->selectAll();
    // Replaces the year; the PDF must show 2027 in Arabic-Indic digits and no trace of 2026.
    QTest::keyClicks(year, u"2027"_s);
    // printed without leaving the box or the window
    QTest::mouseClick(w->findChild<QPushButton *>(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(log->runs.size(), 1);
    const QString text = pdfText(log->runs.at(0).pdf);
    QVERIFY2(has(text, u"شارع الهرم الرئيسي"_s), qPrintable(text));
    QVERIFY(!has(text, u"شارع التحرير"_s));
    QVERIFY(has(text, u"٢٠٢٧"_s) && !has(text, u"٢٠٢٦"_s));
    // The print also stored the edited street in the table.
    QCOMPARE(fx->scalar(u"SELECT SchoolAdress FROM SchoolDa ORDER BY ID LIMIT 1"_s).toString(),
             u"شارع الهرم الرئيسي"_s);
    QCOMPARE(street->text(), u"شارع الهرم الرئيسي"_s);
    QVERIFY(w->isVisible());
}

void TestDirectorateWindow::missingDefinitionPrintsNothingSilently()
{
    // Without the report definition, the print must do nothing and say nothing.
    QFile::remove(QDir(fx->folder()).filePath(u"Sdata.rpt"_s));
    DirectorateWindow *w = open();
    box(w, "Text5")->setFocus();
    QTest::keyClick(box(w, "Text5"), Qt::Key_End);
    // Appends 1 to the phone number, an edit that must still be in the box after the silent print.
    QTest::keyClicks(box(w, "Text5"), u"1"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"Command3"_s), Qt::LeftButton);
    QVERIFY(log->runs.isEmpty());
    // No PDF, no message and no quit request.
    QVERIFY(QDir(ReportEngine::pdfOutputFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(fx->fake.messages.isEmpty());
    QCOMPARE(fx->fake.quitCount, 0);
    QVERIFY(w->isVisible());
    QCOMPARE(box(w, "Text5")->text(), u"02333521401"_s);
}

void TestDirectorateWindow::backStoresTheEdit()
{
    DirectorateWindow *w = open();
    // The QPointer turns null once the window is deleted.
    QPointer<DirectorateWindow> guard(w);
    box(w, "Text7")->setFocus();
    QTest::keyClick(box(w, "Text7"), Qt::Key_End);
    type(box(w, "Text7"), u" الكبرى"_s);
    back(w);
    // Back closes and deletes the window and shows the Form1 menu.
    QVERIFY(guard.isNull());
    QVERIFY(Navigator::find(u"Form1"_s));
    QCOMPARE(storedGovernorate(), u"الجيزة الكبرى"_s);
    QVERIFY(log->runs.isEmpty());
}

void TestDirectorateWindow::emptyTableKeepsWhatIsTyped()
{
    // With no row to show, what the clerk types becomes the directorate's row.
    fx->exec(u"DELETE FROM SchoolDa"_s);
    DirectorateWindow *w = open();
    box(w, "Text1")->setFocus();
    type(box(w, "Text1"), u"إدارة شرق"_s);
    back(w);
    // Exactly one row is created, holding what was typed.
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM SchoolDa"_s).toInt(), 1);
    QCOMPARE(fx->scalar(u"SELECT Edara FROM SchoolDa"_s).toString(), u"إدارة شرق"_s);
}

// Another program holds the file: back and close say why and keep the
// window open with the edit; once the file is free, back stores it.
void TestDirectorateWindow::refusedSaveKeepsTheWindowOpen()
{
    // A short busy timeout makes the locked save fail quickly; the scope guard brings back 5000
    // even if a check fails.
    Database::setBusyTimeout(200);
    auto restore = qScopeGuard([] { Database::setBusyTimeout(5000); });
    DirectorateWindow *w = open();
    QPointer<DirectorateWindow> guard(w);
    box(w, "Text7")->setFocus();
    QTest::keyClick(box(w, "Text7"), Qt::Key_End);
    type(box(w, "Text7"), u" الكبرى"_s);
    // The fixture's own connection is closed before another holder takes the lock.
    fx->closeDb();
    {
        // While held is in scope, saving to the file must fail.
        HeldLock held(*fx);
        QTest::mouseClick(w->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
        w->close();
        settle();
        QVERIFY(!guard.isNull());
        QVERIFY(w->isVisible());
        QVERIFY(!Navigator::find(u"Form1"_s));
        QCOMPARE(box(w, "Text7")->text(), u"الجيزة الكبرى"_s);
        // Two messages: one from back and one from closing the window, each naming the busy file.
        QCOMPARE(fx->fake.messages.size(), 2);
        for (const QString &said : std::as_const(fx->fake.messages))
            QVERIFY2(said.startsWith(u"لم يحفظ السجل. ملف قاعدة البيانات "_s) && said.contains(u"مشغول"_s),
                     qPrintable(said));
        QCOMPARE(fx->fake.quitCount, 0);
    }
    // With the lock released, back stores the kept edit and adds no new message.
    back(w);
    QVERIFY(guard.isNull());
    QVERIFY(Navigator::find(u"Form1"_s));
    QCOMPARE(storedGovernorate(), u"الجيزة الكبرى"_s);
    QCOMPARE(fx->fake.messages.size(), 2);
}

void TestDirectorateWindow::longPrintShowsProgressAndStops()
{
    // As if the statement took long: the dialog shows at once, and its
    // stop button ends the print with nothing written.
    WorkProgress::setDelay(0);
    DirectorateWindow *w = open();
    QString label, cancel;
    QTimer poll;
    poll.setInterval(0); // at every turn of the event loop
    // Looks for a visible progress dialog, notes its label and button text, clicks the button,
    // then stops polling so it clicks only once.
    connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QProgressDialog *>(top);
            auto *stop = dialog ? dialog->findChild<QPushButton *>() : nullptr;
            if (stop && dialog->isVisible()) {
                label = dialog->labelText();
                cancel = stop->text();
                QTest::mouseClick(stop, Qt::LeftButton);
                poll.stop();
            }
        }
    });
    poll.start();
    // The timer fires from the event loop the print runs while it works, which is where the stop
    // button gets clicked.
    QTest::mouseClick(w->findChild<QPushButton *>(u"Command3"_s), Qt::LeftButton);
    // The label's first line is the statement's title.
    QVERIFY2(label.startsWith(u"بيان المديرية / الإدارة\n"_s), qPrintable(label));
    QCOMPARE(cancel, u"إيقاف"_s);
    QVERIFY(log->runs.isEmpty());
    QVERIFY(QDir(ReportEngine::pdfOutputFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(fx->fake.messages.isEmpty());
    QVERIFY(w->isVisible());
}

void TestDirectorateWindow::emptyTablePrintThenType()
{
    // The statement is printed before anything is typed; what is typed
    // afterwards is kept, across a second print and the way back.
    fx->exec(u"DELETE FROM SchoolDa"_s);
    DirectorateWindow *w = open();
    // Printed with an empty table and nothing typed; it must still make one run.
    QTest::mouseClick(w->findChild<QPushButton *>(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(log->runs.size(), 1);
    box(w, "Text1")->setFocus();
    type(box(w, "Text1"), u"إدارة غرب"_s);
    box(w, "Text6")->setFocus();
    // Latin digits can be sent with keyClicks.
    QTest::keyClicks(box(w, "Text6"), u"2027"_s);
    QTest::mouseClick(w->findChild<QPushButton *>(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(log->runs.size(), 2);
    // The second print shows what was typed after the first.
    QVERIFY(has(pdfText(log->runs.at(1).pdf), u"إدارة غرب"_s));
    box(w, "Text7")->setFocus();
    type(box(w, "Text7"), u"الجيزة"_s);
    back(w);
    // The two prints and the way back together leave exactly one row holding every typed value.
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM SchoolDa"_s).toInt(), 1);
    QCOMPARE(fx->scalar(u"SELECT Edara FROM SchoolDa"_s).toString(), u"إدارة غرب"_s);
    QCOMPARE(fx->scalar(u"SELECT Year FROM SchoolDa"_s).toString(), u"2027"_s);
    QCOMPARE(fx->scalar(u"SELECT SchoolMoaftha FROM SchoolDa"_s).toString(), u"الجيزة"_s);
    // No message at any step.
    QVERIFY(fx->fake.messages.isEmpty());
}

QTEST_MAIN(TestDirectorateWindow)
#include "tst_directoratewindow.moc"
