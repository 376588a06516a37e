#include "data/datacontrol.h"
#include "kit/navigator.h"
#include "reports/reportchoice.h"
#include "reports/reportengine.h"
#include "reports/reportswindow.h"
#include "reporttesting.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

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
    void backToMenu();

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
    static int round = 0;
    log = std::make_unique<RunLog>(out.filePath(u"pdf-%1"_s.arg(++round)));
    registerMenuStub();
    fx->addEmployee({{u"Name"_s, u"أحمـــد محمود حسن"_s}, {u"TitelIn"_s, 6}, {u"Kind"_s, 1},
                     {u"Num14"_s, u"27001010101011"_s}});
    fx->addEmployee({{u"Name"_s, u"مصطفى عادل يونس"_s}, {u"TitelIn"_s, 1}, {u"Kind"_s, 1},
                     {u"Num14"_s, u"26001013333333"_s}, {u"Choose1"_s, u"الهرم"_s}});
}

void TestReportsWindow::cleanup()
{
    log.reset();
    fx.reset();
    Navigator::clearRegistry();
    ReportEngine::setPrinterDialog(nullptr);
}

ReportsWindow *TestReportsWindow::open()
{
    auto *w = new ReportsWindow;
    w->show();
    return w;
}

void TestReportsWindow::choose(ReportsWindow *w, const QString &title)
{
    // as the user does it: open the list, go to the title, press Enter
    auto *box = child<QComboBox>(w, "DBCombo1");
    const int at = box->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(at >= 0, qPrintable(title));
    box->setFocus();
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
    QCOMPARE(w->pos(), QPoint(twips((screen.width() - 7260) / 2.0), twips((screen.height() - 3315) / 2.0)));

    const QList<QPair<const char *, QString>> captions{
        {"Label1", u"طباعة التقارير"_s},           {"Command2", u"طباعة كشوف 1 سري"_s},
        {"Command4", u"طباعة استمارة الرغبات"_s},   {"Command3", u"طباعة الإحصـــــــــــــاء"_s},
        {"Command5", u"ضبـــط الطابعــة"_s},        {"Command1", u"عــــودة"_s}};
    for (const auto &[name, text] : captions) {
        QWidget *c = child<QWidget>(w, name);
        QVERIFY2(c, name);
        const QString shown = qobject_cast<QLabel *>(c) ? qobject_cast<QLabel *>(c)->text()
                                                         : qobject_cast<QPushButton *>(c)->text();
        QCOMPARE(shown, text);
        QCOMPARE(c->accessibleName(), text);
    }

    // the chooser lists TopTitel in table order and shows the prompt
    auto *box = child<QComboBox>(w, "DBCombo1");
    QVERIFY(!box->isEditable());
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->placeholderText(), reportPromptText());
    QCOMPARE(w->chosenTitle(), reportPromptText());
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << fx->scalar(u"SELECT Titel FROM TopTitel ORDER BY ID LIMIT 1 OFFSET ?"_s, {i}).toString();
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed << box->itemText(i);
    QCOMPARE(listed, expected);

    // keyboard order: back, lists, chooser, desires, printer, statistics
    const QStringList order{u"Command1"_s, u"Command2"_s, u"DBCombo1"_s,
                            u"Command4"_s, u"Command5"_s, u"Command3"_s};
    QWidget *from = child<QWidget>(w, "Command1");
    for (int i = 1; i < order.size(); ++i) {
        from = from->nextInFocusChain();
        while (from->focusPolicy() == Qt::NoFocus)
            from = from->nextInFocusChain();
        QCOMPARE(from->objectName(), order.at(i));
    }
}

void TestReportsWindow::nothingChosenPrintsNothing()
{
    ReportsWindow *w = open();
    QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
    QVERIFY(log->runs.isEmpty());
    QVERIFY(QDir(ReportEngine::pdfOutputFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(fx->fake.messages.isEmpty());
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
    fx->exec(u"INSERT INTO TopTitel (Num, Titel) VALUES (30, ?)"_s, {title});
    fx->addEmployee({{u"Name"_s, u"هالة سمير"_s}, {u"TitelIn"_s, 30}, {u"Num14"_s, u"29201015555555"_s}});
    QFile::remove(QDir(fx->folder()).filePath(u"Seryy00.rpt"_s));
    ReportsWindow *w = open();
    choose(w, title);
    QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
    QCOMPARE(log->reports(), (QStringList{u"Seryy1.rpt"_s, u"Seryy2.rpt"_s}));
    for (const auto &run : std::as_const(log->runs)) {
        const QString text = pdfText(run.pdf);
        QVERIFY(has(text, u"هالة سمير"_s));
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
    QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    QCOMPARE(log->reports(), (QStringList{u"EhsaaN.rpt"_s, u"SortRoasaa.rpt"_s, u"SortRoasaa.rpt"_s}));
    for (const auto &run : std::as_const(log->runs))
        QVERIFY(run.title.isEmpty());
    QVERIFY(has(pdfText(log->runs.at(0).pdf), u"الإجمالي"_s));
    const QString desires = pdfText(log->runs.at(1).pdf);
    QVERIFY(has(desires, u"مصطفى عادل يونس"_s) && has(desires, u"الهرم"_s));
    QVERIFY(!has(desires, u"أحمـــد"_s));
    QCOMPARE(pdfText(log->runs.at(2).pdf), desires);
}

void TestReportsWindow::statisticsEndsSilentlyWithoutDefinition()
{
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
    QCOMPARE(fx->scalar(u"SELECT COUNT(*) FROM Data2009 WHERE Name = ''"_s).toInt(), 0);
}

void TestReportsWindow::printerSetUp()
{
    ReportsWindow *w = open();
    QPrinter *seen = nullptr;
    QWidget *owner = nullptr;
    ReportEngine::setPrinterDialog([&](QPrinter &printer, QWidget *parent) {
        seen = &printer;
        owner = parent;
        printer.setCopyCount(3);
        return true;
    });
    QTest::mouseClick(child<QPushButton>(w, "Command5"), Qt::LeftButton);
    // later runs print on the printer the dialog set up
    QCOMPARE(seen, &ReportEngine::sharedPrinter());
    QCOMPARE(owner, w);
    QCOMPARE(ReportEngine::sharedPrinter().copyCount(), 3);
    QVERIFY(log->runs.isEmpty());
    QVERIFY(fx->fake.messages.isEmpty());
}

void TestReportsWindow::backToMenu()
{
    ReportsWindow *w = open();
    QPointer<ReportsWindow> guard(w);
    QTest::mouseClick(child<QPushButton>(w, "Command1"), Qt::LeftButton);
    settle();
    QVERIFY(guard.isNull());
    QVERIFY(Navigator::find(u"Form1"_s));
    QVERIFY(Navigator::find(u"Form1"_s)->isVisible());
}

QTEST_MAIN(TestReportsWindow)
#include "tst_reportswindow.moc"
