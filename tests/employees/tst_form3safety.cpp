// The employee window when the database file refuses a save: the clerk is
// told why, the window stays open with what was typed, and a retry once the
// file is free again stores it.
#include "form3kit.h"

#include "data/database.h"

using namespace form3kit;

namespace {
const QString ahmed = u"\u0623\u062d\u0645\u062f \u0645\u062d\u0645\u062f \u0639\u0644\u064a"_s;
const QString mona = u"\u0645\u0646\u0649 \u0633\u0627\u0644\u0645 \u062d\u0633\u0646"_s;
}

class TestForm3Safety : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        fx = std::make_unique<Fixture>();
        QVERIFY(loadTestFont());
        registerWindows();
        // The shortened wait makes a refused save come back quickly while the lock is held, and
        // cleanup puts the value back to 5000 so later tests see it unchanged.
        Database::setBusyTimeout(300);
    }
    void cleanup()
    {
        fx.reset();
        Database::setBusyTimeout(5000);
    }

    void refusedSaveKeepsWhatWasTyped_data();
    void refusedSaveKeepsWhatWasTyped();

private:
    // Reads one column of one record. The column name is spliced into the SQL text, while the ID
    // is passed as a bound parameter.
    QVariant stored(qint64 id, const QString &field)
    {
        return fx->scalar(u"SELECT %1 FROM Data2009 WHERE ID=?"_s.arg(field), {id});
    }
    std::unique_ptr<Fixture> fx;
};

void TestForm3Safety::refusedSaveKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("says");
    // Each row is the message ending expected for its state. All lock rows share one text, and the
    // folder row has its own.
    const QString locked = u"مشغول: برنامج آخر يستعمله الآن. انتظر قليلاً ثم أعد المحاولة."_s;
    QTest::newRow("held lock, next") << u"lock"_s << u"next"_s << locked;
    QTest::newRow("held lock, back") << u"lock"_s << u"back"_s << locked;
    QTest::newRow("held lock, grid") << u"lock"_s << u"grid"_s << locked;
    QTest::newRow("held lock, close") << u"lock"_s << u"close"_s << locked;
    QTest::newRow("read-only folder, add") << u"folder"_s << u"add"_s << u"مجلده للقراءة فقط."_s;
}

void TestForm3Safety::refusedSaveKeepsWhatWasTyped()
{
    QFETCH(QString, state);
    QFETCH(QString, path);
    QFETCH(QString, says);
    // a is the record being edited. The second record appears as row 1 of the grid, where the grid
    // and next paths land after the retry.
    const qint64 a = addValidEmployee(*fx, ahmed, 5, u"29001011234561"_s);
    addValidEmployee(*fx, mona, 5, u"29001011234562"_s);
    // The fixture's connection is closed before the window opens. It is closed again after the
    // read through stored and before the retry.
    fx->closeDb();
    EmployeeWindow *form = openForm3();
    enter(box(form, u"Text1"_s));

    const QString committee = u"\u0644\u062c\u0646\u0629 \u0661\u0662"_s;
    retype(box(form, u"Text3"_s), committee);
    retype(box(form, u"Text20"_s), u"77/2015"_s);
    slideOut(form);

    // One action per row, kept in a lambda so the retry repeats exactly the action that was
    // refused.
    auto act = [&] {
        if (path == u"next") click(form, u"Command4"_s);
        else if (path == u"add") click(form, u"Command6"_s);
        else if (path == u"back") click(form, u"Command1"_s);
        else if (path == u"close") form->close();
        else if (path == u"grid") {
            auto *grid = child<QTableView>(form, u"DBGrid1"_s);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, 0)).center());
        }
        // Runs any pending deleteLater, so a window closed by the action is already gone when
        // Navigator::find looks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    {
        // Both guards live only in this block. Leaving it destroys them and frees the file before
        // the retry.
        std::unique_ptr<HeldLock> held;
        std::unique_ptr<ReadOnly> readOnly;
        if (state == u"lock") {
            held = std::make_unique<HeldLock>(*fx);
        } else {
            readOnly = std::make_unique<ReadOnly>(fx->folder());
            if (!readOnly->ok())
                QSKIP("this machine cannot make a folder read-only for this user (no chattr +i)");
        }
        act();

        // Exactly one message, so one refusal was reported once.
        QCOMPARE(fx->fake.messages.size(), 1);
        const QString said = fx->fake.messages.constFirst();
        QVERIFY2(said.startsWith(u"لم يحفظ السجل. "_s), qPrintable(said));
        QVERIFY2(said.endsWith(says), qPrintable(said));
        QVERIFY2(said.contains(shownPath(fx->dbPath())), qPrintable(said));
        QCOMPARE(fx->fake.quitCount, 0);
        QCOMPARE(Navigator::find(u"Form3"_s), form);
        QVERIFY(form->isVisible());
        // Form1 is absent, so the back path was stopped before it navigated.
        QVERIFY(!Navigator::find(u"Form1"_s));
        // What was typed is still there, on the same record.
        QCOMPARE(box(form, u"Text3"_s)->text(), committee);
        QCOMPARE(box(form, u"Text20"_s)->text(), u"77/2015"_s);
        QCOMPARE(box(form, u"Text4"_s)->text(), u"29001011234561"_s);
    }
    // The column is still empty, so nothing from the refused save reached the file.
    QCOMPARE(stored(a, u"LastKestrin"_s).toString(), QString());
    fx->closeDb();

    // The file is free again: the same action stores it, without a word.
    act();
    // The count is still 1, so the retry added no message.
    QVERIFY2(fx->fake.messages.size() == 1, qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(stored(a, u"LastKestrin"_s).toString(), committee);
    QCOMPARE(stored(a, u"NumJop"_s).toString(), u"77/2015"_s);
    // Two rows remain, so the add path did not store a duplicate.
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 2);
    if (path == u"back" || path == u"close")
        QVERIFY(!Navigator::find(u"Form3"_s));
    if (path == u"back")
        QVERIFY(Navigator::find(u"Form1"_s));
    if (path == u"grid" || path == u"next")
        QCOMPARE(box(form, u"Text4"_s)->text(), u"29001011234562"_s);
}

QTEST_MAIN(TestForm3Safety)
#include "tst_form3safety.moc"
