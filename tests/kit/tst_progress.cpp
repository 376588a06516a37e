/*
 * Tests how LongWork steps report to a WorkProgress listener, which shows a progress dialog over a
 * window once a set delay has passed. Clicking the dialog's stop button makes later steps of that
 * work throw WorkStopped, while the next work starts afresh. Nested works share one dialog, and
 * listeners nest. After each test, cleanup puts the delay back to 1000 and expects nullptr from
 * setListener(nullptr), so every test must let its WorkProgress go out of scope.
 */
#include "kit/progress.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// Long work and the progress dialog a window shows for it.
class TestProgress : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void withoutListenerNothingStops();
    void dialogAfterTheDelay_data();
    void dialogAfterTheDelay();
    void stopButtonStopsTheWork();
    void nestedStepsShareOneDialog();
    void listenersNest();
};

namespace {

// Only a visible dialog counts, so one that was hidden when its work ended reads as gone.
QProgressDialog *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Steps until the work is stopped or a few seconds pass; true when stopped.
bool stepUntilStopped(qint64 total)
{
    QElapsedTimer clock;
    clock.start();
    // The loop is bounded by time rather than a count; i % total keeps each step in 0..total-1, so
    // with total 100, i = 250 steps at 50.
    for (qint64 i = 0; clock.elapsed() < 5000; ++i) {
        try {
            LongWork::step(i % total, total);
        } catch (const WorkStopped &) {
            return true;
        }
    }
    return false;
}

} // namespace

void TestProgress::cleanup()
{
    WorkProgress::setDelay(1000);
    QCOMPARE(LongWork::setListener(nullptr), nullptr);
}

void TestProgress::withoutListenerNothingStops()
{
    LongWork work(u"قراءة"_s);
    for (int i = 0; i < 100000; ++i)
        LongWork::step(i, 100000);
    QVERIFY(!shownDialog());
}

void TestProgress::dialogAfterTheDelay_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("shown");
    // With a delay of 0 the first step brings the dialog up; with 60000 ms the single step comes
    // long before the delay runs out, so no dialog shows.
    QTest::newRow("long work") << 0 << true;
    QTest::newRow("work shorter than the delay") << 60000 << false;
}

void TestProgress::dialogAfterTheDelay()
{
    QFETCH(int, delay);
    QFETCH(bool, shown);
    QWidget window;
    window.show();
    WorkProgress::setDelay(delay);
    WorkProgress progress(&window);
    {
        LongWork work(u"استمارة الرغبات\nقراءة بيانات التقرير..."_s);
        LongWork::step(1, 10);
        QProgressDialog *d = shownDialog();
        QCOMPARE(d != nullptr, shown);
        if (d) {
            QCOMPARE(d->labelText(), u"استمارة الرغبات\nقراءة بيانات التقرير..."_s);
            QCOMPARE(d->windowTitle(), u"Velmora"_s);
            QCOMPARE(d->windowModality(), Qt::ApplicationModal);
            QCOMPARE(d->layoutDirection(), Qt::RightToLeft);
            QCOMPARE(d->findChild<QPushButton *>()->text(), u"إيقاف"_s);
            QCOMPARE(d->maximum(), 10);
            QCOMPARE(d->value(), 1);
        }
    }
    // The LongWork ended at the close of the block above, and its dialog went with it.
    QVERIFY(!shownDialog()); // gone with the work
}

void TestProgress::stopButtonStopsTheWork()
{
    QWidget window;
    window.show();
    WorkProgress::setDelay(0);
    WorkProgress progress(&window);
    {
        LongWork work(u"كتابة ملف Excel..."_s);
        LongWork::step(0, 100);
        QProgressDialog *d = shownDialog();
        QVERIFY(d);
        // The click itself throws nothing; the next step throws WorkStopped.
        QTest::mouseClick(d->findChild<QPushButton *>(), Qt::LeftButton);
        QVERIFY(stepUntilStopped(100));
        // Once stopped, the rest of this work stops too.
        QVERIFY(stepUntilStopped(100));
    }
    QVERIFY(!shownDialog());
    // The next work starts afresh.
    LongWork again(u"إعداد الصفحات..."_s);
    // All 100 steps run without a throw, so the stop ended with the previous LongWork.
    for (int i = 0; i < 100; ++i)
        LongWork::step(i, 100);
    QVERIFY(shownDialog());
}

void TestProgress::nestedStepsShareOneDialog()
{
    QWidget window;
    window.show();
    WorkProgress::setDelay(0);
    WorkProgress progress(&window);
    LongWork outer(u"الخارج"_s);
    LongWork::step(1, 2);
    QProgressDialog *d = shownDialog();
    QVERIFY(d);
    {
        // The inner work takes over the outer one's dialog and only changes its label.
        LongWork inner(u"الداخل"_s);
        QCOMPARE(shownDialog(), d);
        QCOMPARE(d->labelText(), u"الداخل"_s);
    }
    QCOMPARE(shownDialog(), d); // the outer work goes on
}

void TestProgress::listenersNest()
{
    QWidget window;
    // The window is never shown, because this test only checks which listener is in place.
    WorkProgress outer(&window);
    {
        WorkProgress inner(&window);
        QCOMPARE(LongWork::setListener(&inner), &inner);
    }
    QCOMPARE(LongWork::setListener(&outer), &outer);
}

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
