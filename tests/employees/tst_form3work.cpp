// The employee window at work: the record check when leaving a record,
// moving, adding, deleting, going back, the orderings and the start-up step.
// Every way of leaving a record stores what its boxes hold.
// Long by choice: each case drives the real window through its events; the
// rules without a window are in tst_staffbrowser.
#include "form3kit.h"

#include "data/datacontrol.h"

using namespace form3kit;

namespace {
const QString ahmed = u"\u0623\u062d\u0645\u062f \u0645\u062d\u0645\u062f \u0639\u0644\u064a"_s;
const QString mona = u"\u0645\u0646\u0649 \u0633\u0627\u0644\u0645 \u062d\u0633\u0646"_s;
const QString samir = u"\u0633\u0645\u064a\u0631 \u0641\u0624\u0627\u062f \u0639\u0645\u0631"_s;
const QString badr = u"\u0628\u062f\u0631 \u0646\u0628\u064a\u0644 \u0632\u0643\u064a"_s;
}

// Each private slot is one QtTest case; init builds a fresh Fixture before it and cleanup drops it
// after, so the cases share no records. The helpers below only shorten the repeated steps of
// adding a record, reading a column back and opening the window.
class TestForm3Work : public QObject
{
    Q_OBJECT
private slots:
    // Order matters: the fixture exists before the test font is loaded and the windows are
    // registered, and a failed font load stops the case here.
    void init();
    void cleanup();

    void leavingStoresTheEdit_data();
    void leavingStoresTheEdit();
    void checkHoldsButCommits_data();
    void checkHoldsButCommits();
    void nextOnLastPreviousOnFirst();
    void emptyListButtonsDoNothing();
    void addFailingAndPassing();
    void deleteOnlyRecord();
    void deleteBlankNewRecord();
    void backWithFailingCheck();
    void gridChoiceFromFailingRecord();
    void yearProbeStaysWithItsRecord();
    void switchClicks();
    void chooserInAlphabeticalState();
    void chooserTextNamingNoTitle();
    void startUpEmptyTable();
    void startUpFaceMissing();
    void qualificationOnLeaving();
    void leavingFromQualificationBox_data();
    void leavingFromQualificationBox();
    void telephone();
    void wishesTrimmed();
    void blinkAndBlankForm();
    void untouchedNewRecordNeverStored_data();
    void untouchedNewRecordNeverStored();
    void ownIdIsNoDuplicate();

private:
    // Returns the new row's ID, which stored() and the direct SQL checks use to find that row
    // again.
    qint64 addValid(const QString &base, int title, const QString &id, const QVariantMap &more = {});
    // Reads one column of one row straight from the table, so a check sees what reached the
    // database rather than what a box shows. The field name is spliced into the SQL text and must
    // be a real column; the ID is bound as a parameter.
    QVariant stored(qint64 id, const QString &field)
    {
        return fx->scalar(u"SELECT %1 FROM Data2009 WHERE ID=?"_s.arg(field), {id});
    }
    // Cases that compare the gauge, Label9 or the fitted name rely on this measuring step having
    // run once before they act.
    EmployeeWindow *openMeasured()
    {
        EmployeeWindow *form = openForm3();
        enter(box(form, u"Text1"_s)); // entering the name box measures it
        return form;
    }
    // Owned by the test object, made in init and destroyed in cleanup, so no case reads another's
    // rows or faked messages.
    std::unique_ptr<Fixture> fx;
};

void TestForm3Work::init()
{
    fx = std::make_unique<Fixture>();
    QVERIFY(loadTestFont());
    registerWindows();
}

void TestForm3Work::cleanup()
{
    // Destroying the fixture here means the next init starts from a new one, not from this case's
    // table.
    fx.reset();
}

qint64 TestForm3Work::addValid(const QString &base, int title, const QString &id, const QVariantMap &more)
{
    // Forwards to the kit helper with this case's fixture.
    return addValidEmployee(*fx, base, title, id, more);
}

void TestForm3Work::leavingStoresTheEdit_data()
{
    // The row name and the path value are the same text, so a failing row names the way of leaving
    // directly.
    QTest::addColumn<QString>("path");
    for (const char *p : {"first", "previous", "next", "last", "add", "back", "grid", "search", "close",
                          "switch", "chooser"})
        QTest::newRow(p) << QString::fromLatin1(p);
}

// Three records are added; one is edited in Text3 and Text20, left by the chosen way, and then
// checked in the table and in a reopened window.
void TestForm3Work::leavingStoresTheEdit()
{
    QFETCH(QString, path);
    const qint64 a = addValid(ahmed, 5, u"29001011234561"_s);
    addValid(mona, 5, u"29001011234562"_s);
    const qint64 c = addValid(samir, 6, u"29001011234563"_s);
    EmployeeWindow *form = openMeasured();
    // The window opens on the first record, where first and previous would not move, so for those
    // two paths the case goes to the last record before editing.
    if (path == u"first" || path == u"previous") {
        click(form, u"Command5"_s); // start from the last record
        QCOMPARE(box(form, u"Text4"_s)->text(), u"29001011234563"_s);
    }
    // First and previous edit the third record c; every other path edits the first record a.
    const qint64 edited = (path == u"first" || path == u"previous") ? c : a;

    const QString committee = u"\u0644\u062c\u0646\u0629 \u0661\u0662"_s;
    retype(box(form, u"Text3"_s), committee);
    retype(box(form, u"Text20"_s), u"77/2015"_s);
    // Done on every path, so all ways of leaving start from the same window state.
    slideOut(form);

    if (path == u"first") click(form, u"Command2"_s);
    else if (path == u"previous") click(form, u"Command3"_s);
    else if (path == u"next") click(form, u"Command4"_s);
    else if (path == u"last") click(form, u"Command5"_s);
    else if (path == u"add") click(form, u"Command6"_s);
    else if (path == u"back") click(form, u"Command1"_s);
    else if (path == u"grid") {
        auto *grid = child<QTableView>(form, u"DBGrid1"_s);
        // Row index 2 is the third row; under the title ordering (titles 5, 5, 6) that is c, which
        // the next line confirms by its ID.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 0)).center());
        QCOMPARE(box(form, u"Text4"_s)->text(), u"29001011234563"_s);
    } else if (path == u"search") {
        QLineEdit *find = box(form, u"Text19"_s);
        enter(find);
        typeText(find, u"29001011234562"_s);
        // Return in the search box starts the search; the ID typed is the second record's, so the
        // window must land there.
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(box(form, u"Text4"_s)->text(), u"29001011234562"_s);
    } else if (path == u"close") form->close();
    else if (path == u"switch") click(form, u"Label31"_s);
    else if (path == u"chooser") QVERIFY(choose(combo(form, u"DBCombo11"_s), titleText(*fx, 6)));
    // No message on any path: the edited record passes the check, so nothing holds the clerk.
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));

    // Reopen the window as the menu would and find the edit stored.
    closeAllWindows();
    // Read after every window is closed, so the values come from the table and not from a box
    // still on screen.
    QCOMPARE(stored(edited, u"LastKestrin"_s).toString(), committee);
    QCOMPARE(stored(edited, u"NumJop"_s).toString(), u"77/2015"_s);
    EmployeeWindow *again = openForm3();
    slideOut(again);
    QLineEdit *find = box(again, u"Text19"_s);
    enter(find);
    // Searching by the stored ID finds the edited record whatever order the reopened window shows.
    typeText(find, stored(edited, u"Num14"_s).toString());
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(box(again, u"Text3"_s)->text(), committee);
}

void TestForm3Work::checkHoldsButCommits_data()
{
    // Each row gives the button used to leave, the ID and qualification typed, and the one message
    // expected.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("qualification");
    QTest::addColumn<QString>("message");
    // An ID of three digits is too short, so leaving by next shows the national id message.
    QTest::newRow("next, wrong id") << u"Command4"_s << u"123"_s << commerce << expected(u"national id"_s);
    // The qualification ends in a five-digit year, 19851, which the year check refuses.
    QTest::newRow("last, five-digit year") << u"Command5"_s << u"29001011234561"_s
                                           << u"\u0628.\u062a\u062c\u0627\u0631\u0629 19851"_s << expected(u"year"_s);
    // Same qualification with no year at all; the year message is still expected.
    QTest::newRow("first, no year") << u"Command2"_s << u"29001011234561"_s << u"\u0628.\u062a\u062c\u0627\u0631\u0629"_s
                                    << expected(u"year"_s);
    // Fourteen characters, but the last is a letter, so it is not accepted as an ID.
    QTest::newRow("add, wrong id") << u"Command6"_s << u"2900101123456a"_s << commerce << expected(u"national id"_s);
}

void TestForm3Work::checkHoldsButCommits()
{
    QFETCH(QString, button);
    QFETCH(QString, id);
    QFETCH(QString, qualification);
    QFETCH(QString, message);
    const qint64 a = addValid(ahmed, 5, u"29001011234561"_s);
    addValid(mona, 5, u"29001011234562"_s);
    EmployeeWindow *form = openMeasured();
    if (box(form, u"Text4"_s)->text() != id) // retyping its own stored ID would be refused as a duplicate
        retype(box(form, u"Text4"_s), id);
    retype(box(form, u"Text2"_s), qualification);
    // Leaving the qualification box first lets its own leaving step run before the button is
    // pressed.
    tabAway(box(form, u"Text2"_s));
    click(form, button);
    // Exactly one message, the one for this row's fault, and no other.
    QCOMPARE(fx->fake.messages, QStringList{message});
    // The check failed, so the window stays on the first record.
    QCOMPARE(form->recordPassed(), false);
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(ahmed)); // still on the record
    // ... but what it holds was stored.
    QCOMPARE(stored(a, u"Num14"_s).toString(), id);
    QCOMPARE(stored(a, u"Moahal"_s).toString(), qualification);
    // Still two rows: even the add button created no record while the check failed.
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 2);
}

void TestForm3Work::nextOnLastPreviousOnFirst()
{
    addValid(ahmed, 5, u"29001011234561"_s);
    addValid(mona, 5, u"29001011234562"_s);
    EmployeeWindow *form = openMeasured();
    QLineEdit *id = box(form, u"Text4"_s);
    // Previous on the first record leaves it in place and shows no message.
    click(form, u"Command3"_s);
    QCOMPARE(id->text(), u"29001011234561"_s);
    click(form, u"Command4"_s);
    QCOMPARE(id->text(), u"29001011234562"_s);
    // Next on the last record likewise stays on the last record.
    click(form, u"Command4"_s);
    QCOMPARE(id->text(), u"29001011234562"_s);
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(mona));
    QCOMPARE(label(form, u"Label9"_s)->text(), fittingName(mona));
    // The gauge and Label9 follow the record shown.
    QVERIFY(gaugeGreen(form));
    click(form, u"Command2"_s);
    QCOMPARE(id->text(), u"29001011234561"_s);
    click(form, u"Command5"_s);
    QCOMPARE(id->text(), u"29001011234562"_s);
    QVERIFY(fx->fake.messages.isEmpty());
}

void TestForm3Work::emptyListButtonsDoNothing()
{
    addValid(ahmed, 5, u"29001011234561"_s);
    EmployeeWindow *form = openMeasured();
    // Choosing a title nobody holds empties the grid and the boxes.
    QVERIFY(choose(combo(form, u"DBCombo11"_s), titleText(*fx, 8))); // nobody has title 8
    QVERIFY(gridNames(form).isEmpty());
    QCOMPARE(box(form, u"Text1"_s)->text(), QString());
    // With nothing listed, each move button must neither show a message nor add a row.
    for (const char *b : {"Command2", "Command3", "Command4", "Command5"})
        click(form, QString::fromLatin1(b));
    QVERIFY(fx->fake.messages.isEmpty());
    QCOMPARE(box(form, u"Text1"_s)->text(), QString());
    // The one stored record is untouched.
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 1);
}

void TestForm3Work::addFailingAndPassing()
{
    addValid(ahmed, 5, u"29001011234561"_s);
    EmployeeWindow *form = openMeasured();
    // Two digits fail the ID check, so add shows a message and keeps the current record.
    retype(box(form, u"Text4"_s), u"12"_s);
    click(form, u"Command6"_s);
    QCOMPARE(fx->fake.messages, QStringList{expected(u"national id"_s)});
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(ahmed)); // nothing added
    fx->fake.messages.clear();

    // replace(13, 1, '9') changes the fourteenth and last digit: ...1234561 becomes ...1234569, a
    // valid ID used by no other record, so the next add passes.
    retype(box(form, u"Text4"_s), u"29001011234561"_s.replace(13, 1, u'9'));
    click(form, u"Command6"_s);
    QVERIFY(fx->fake.messages.isEmpty());
    // The new record starts with these boxes blank.
    for (const char *b : {"Text1", "Text2", "Text4", "Text3", "Text11"})
        QCOMPARE(box(form, QString::fromLatin1(b))->text(), QString());

    // The user types the new employee; the next move stores it.
    retype(box(form, u"Text1"_s), fittingName(mona));
    // DBCombo2 sets the record's own title; the stored TitelIn below must be 6.
    QVERIFY(choose(combo(form, u"DBCombo2"_s), titleText(*fx, 6)));
    retype(box(form, u"Text4"_s), u"29001011234562"_s);
    retype(box(form, u"Text2"_s), commerce);
    tabAway(box(form, u"Text2"_s));
    // Moving to the first record is what stores the new one.
    click(form, u"Command2"_s);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(fx->scalar(u"SELECT Name FROM Data2009 WHERE Num14='29001011234562'"_s).toString(), fittingName(mona));
    QCOMPARE(fx->scalar(u"SELECT TitelIn FROM Data2009 WHERE Num14='29001011234562'"_s).toInt(), 6);
    // The year is taken from the qualification text commerce and stored as 1985.
    QCOMPARE(fx->scalar(u"SELECT Moahalyear FROM Data2009 WHERE Num14='29001011234562'"_s).toString(), u"1985"_s);
}

void TestForm3Work::deleteOnlyRecord()
{
    addValid(ahmed, 5, u"29001011234561"_s);
    EmployeeWindow *form = openMeasured();
    slideOut(form);
    // The confirmation will be answered yes, so the delete goes ahead.
    fx->fake.answer = true;
    click(form, u"Command7"_s);
    QVERIFY(fx->fake.messages.isEmpty());
    QCOMPARE(fx->fake.questions.size(), 1); // asked, naming whom
    QVERIFY(fx->fake.questions.constFirst().contains(fittingName(ahmed)));
    QVERIFY(fx->fake.questions.constFirst().contains(u"29001011234561"_s));
    // After deleting the only record the list is empty and the boxes are blank.
    QCOMPARE(form->recordCount(), 0);
    QCOMPARE(box(form, u"Text1"_s)->text(), QString());
    QCOMPARE(label(form, u"Label9"_s)->text(), QString());
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009 WHERE Num14='29001011234561'"_s).toInt(), 0);
    // The blank record started for the empty list takes the next employee.
    retype(box(form, u"Text1"_s), fittingName(samir));
    form->close();
    QCOMPARE(fx->scalar(u"SELECT Name FROM Data2009"_s).toString(), fittingName(samir));
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 1);
}

void TestForm3Work::deleteBlankNewRecord()
{
    // Add starts a blank record; deleting it at once removes nothing stored.
    addValid(ahmed, 5, u"29001011234561"_s);
    addValid(mona, 5, u"29001011234562"_s);
    EmployeeWindow *form = openMeasured();
    // Add gives a blank record; the next lines delete it before anything is typed.
    click(form, u"Command6"_s);
    QCOMPARE(box(form, u"Text1"_s)->text(), QString());
    slideOut(form);
    click(form, u"Command7"_s);
    QVERIFY(fx->fake.messages.isEmpty());
    QVERIFY(fx->fake.questions.isEmpty()); // nobody to name, nothing to lose
    // Both stored rows survive, and the window returns to the first of them.
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 2);
    QCOMPARE(form->recordCount(), 2);
    QCOMPARE(gridNames(form), (QStringList{fittingName(ahmed), fittingName(mona)}));
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(ahmed));
}

void TestForm3Work::backWithFailingCheck()
{
    // A record with title 0 fails the check on back.
    addValid(ahmed, 0, u"29001011234561"_s); // filed under the empty title
    EmployeeWindow *form = openMeasured();
    // Back is refused: one message, the window stays visible and the menu window Form1 is not
    // shown.
    click(form, u"Command1"_s);
    QCOMPARE(fx->fake.messages, QStringList{expected(u"no title"_s)});
    QVERIFY(form->isVisible());
    QVERIFY(!Navigator::find(u"Form1"_s));

    // With a title chosen the record passes, so the second back shows no new message.
    QVERIFY(choose(combo(form, u"DBCombo2"_s), titleText(*fx, 5)));
    QPointer<EmployeeWindow> watch(form);
    click(form, u"Command1"_s);
    QCOMPARE(fx->fake.messages.size(), 1);
    QVERIFY(Navigator::find(u"Form1"_s));
    // The window is deleted later, not at once, so QTRY waits for the guarded pointer to become
    // null.
    QTRY_VERIFY(!watch);
    // The chosen title was stored on leaving.
    QCOMPARE(fx->scalar(u"SELECT TitelIn FROM Data2009"_s).toInt(), 5);
}

void TestForm3Work::gridChoiceFromFailingRecord()
{
    const qint64 a = addValid(ahmed, 5, u"29001011234561"_s);
    addValid(mona, 5, u"29001011234562"_s);
    EmployeeWindow *form = openMeasured();
    // An ID of one digit would fail the check on a move button, but the grid choice below does not
    // run it.
    retype(box(form, u"Text4"_s), u"1"_s); // would fail the check
    slideOut(form);
    auto *grid = child<QTableView>(form, u"DBGrid1"_s);
    // Row index 1 is the second record.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
    QVERIFY(fx->fake.messages.isEmpty());
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(mona));
    // The gauge caption is measured again on arrival at the chosen record.
    QCOMPARE(label(form, u"Label9"_s)->text(), fittingName(mona)); // measured on arrival
    // The failing ID was still written to the first record.
    QCOMPARE(stored(a, u"Num14"_s).toString(), u"1"_s);
}

void TestForm3Work::yearProbeStaysWithItsRecord()
{
    // A five-digit year typed into one record and left through the grid does
    // not hold the clerk on the next record, whose stored year is right;
    // back on the first record it holds the clerk again.
    addValid(ahmed, 5, u"29001011234561"_s);
    addValid(mona, 5, u"29001011234562"_s);
    EmployeeWindow *form = openMeasured();
    QLineEdit *qualification = box(form, u"Text2"_s);
    retype(qualification, u"\u0628.\u062a\u062c\u0627\u0631\u0629 19851"_s);
    tabAway(qualification);
    slideOut(form);
    auto *grid = child<QTableView>(form, u"DBGrid1"_s);
    // Leaving through the grid runs no check, so the faulty year stays in the first record's
    // stored data.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(mona));
    // Leaving the second record passes because its own stored year is right; the probe of the
    // first record does not follow the clerk there.
    click(form, u"Command2"_s);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(ahmed));
    // Leaving the first record again by a button runs the check on its faulty year and holds the
    // clerk.
    click(form, u"Command4"_s);
    QCOMPARE(fx->fake.messages, QStringList{expected(u"year"_s)});
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(ahmed));
}

void TestForm3Work::switchClicks()
{
    // Title ordering: Samir (title 1) before Ahmed and Badr (title 6); by name: Ahmed, Badr, Samir.
    addValid(badr, 6, u"29001011234562"_s);
    addValid(samir, 1, u"29001011234563"_s);
    // Kind 0 puts this record before the other title-6 record in the title ordering, as the
    // expected list byTitle shows.
    addValid(ahmed, 6, u"29001011234561"_s, {{u"Kind"_s, 0}});
    EmployeeWindow *form = openMeasured();
    const QStringList byTitle{fittingName(samir), fittingName(ahmed), fittingName(badr)};
    const QStringList byName{fittingName(ahmed), fittingName(badr), fittingName(samir)};
    QCOMPARE(gridNames(form), byTitle);

    slideOut(form);
    // Frame2 width is compared after converting 4815 twips to pixels.
    QCOMPARE(child(form, u"Frame2"_s)->width(), twips(4815));
    // The switch changes to the name ordering, and the window shows the first record in that
    // order.
    click(form, u"Label31"_s);
    QCOMPARE(gridNames(form), byName);
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(ahmed));
    // All four labels now offer the title ordering.
    QCOMPARE(label(form, u"Label31"_s)->text(), expected(u"title offer"_s));
    QCOMPARE(label(form, u"Label32"_s)->text(), expected(u"title offer"_s));
    QCOMPARE(label(form, u"Label34"_s)->text(), expected(u"title offer"_s));
    QCOMPARE(label(form, u"Label33"_s)->text(), expected(u"title offer"_s));
    // Centred in the panel, unless that would run over the delete button
    // (240 + 615 twips): then it starts 60 twips after it.
    const int centred = twips((4815 - toTwips(label(form, u"Label31"_s)->width())) / 2.0);
    QCOMPARE(label(form, u"Label31"_s)->x(), qMax(centred, twips(240 + 615 + 60)));
    // Label34 is only centred, with no floor applied.
    QCOMPARE(label(form, u"Label34"_s)->x(), twips((4815 - toTwips(label(form, u"Label34"_s)->width())) / 2.0));

    click(form, u"Label32"_s); // the shadow does not react
    QCOMPARE(gridNames(form), byName);

    // A second click returns to the title ordering, offers the name ordering again and resets the
    // chooser to its prompt.
    click(form, u"Label31"_s);
    QCOMPARE(gridNames(form), byTitle);
    QCOMPARE(label(form, u"Label31"_s)->text(), expected(u"alphabetical offer"_s));
    QCOMPARE(label(form, u"Label34"_s)->text(), expected(u"alphabetical offer"_s));
    QCOMPARE(combo(form, u"DBCombo11"_s)->currentText(), expected(u"chooser prompt"_s));
    QVERIFY(fx->fake.messages.isEmpty());
}

void TestForm3Work::chooserInAlphabeticalState()
{
    addValid(badr, 6, u"29001011234562"_s);
    addValid(samir, 1, u"29001011234563"_s);
    addValid(ahmed, 6, u"29001011234561"_s, {{u"Kind"_s, 0}});
    EmployeeWindow *form = openMeasured();
    slideOut(form);
    click(form, u"Label31"_s); // alphabetical
    // In the name ordering the chooser keeps only title-6 records, still listed by name.
    QVERIFY(choose(combo(form, u"DBCombo11"_s), titleText(*fx, 6)));
    QCOMPARE(gridNames(form), (QStringList{fittingName(ahmed), fittingName(badr)}));
    // Text18 shows the chosen title's number and Label34 its text, while Label31 still offers the
    // title ordering.
    QCOMPARE(box(form, u"Text18"_s)->text(), u"6"_s);
    QCOMPARE(label(form, u"Label34"_s)->text(), titleText(*fx, 6));
    QCOMPARE(label(form, u"Label31"_s)->text(), expected(u"title offer"_s));
    click(form, u"Label31"_s); // one click back to the title ordering
    // All three records are listed again, and the chooser shows its prompt.
    QCOMPARE(gridNames(form).size(), 3);
    QCOMPARE(label(form, u"Label31"_s)->text(), expected(u"alphabetical offer"_s));
    QCOMPARE(combo(form, u"DBCombo11"_s)->currentText(), expected(u"chooser prompt"_s));
}

void TestForm3Work::chooserTextNamingNoTitle()
{
    addValid(samir, 1, u"29001011234563"_s);
    addValid(ahmed, 6, u"29001011234561"_s);
    EmployeeWindow *form = openMeasured();
    slideOut(form);
    QComboBox *chooser = combo(form, u"DBCombo11"_s);
    chooser->setFocus(Qt::MouseFocusReason);
    chooser->lineEdit()->selectAll();
    // The number of titles is noted first, so the check after Return can show nothing was added.
    const int titles = chooser->count();
    typeText(chooser, u"\u0633\u064a\u0646"_s);
    QCOMPARE(chooser->currentText(), u"\u0633\u064a\u0646"_s);
    QTest::keyClick(chooser, Qt::Key_Return); // a typed text does not join the list of titles
    QCOMPARE(chooser->count(), titles);
    QCOMPARE(gridNames(form).size(), 2); // ordering unchanged
    // With no title named, the switch label and Label34 show the same text.
    QCOMPARE(label(form, u"Label31"_s)->text(), label(form, u"Label34"_s)->text());
    // Next still moves from the first record to the second.
    click(form, u"Command4"_s); // the employee source still works
    QCOMPARE(box(form, u"Text4"_s)->text(), u"29001011234561"_s);
    QVERIFY(fx->fake.messages.isEmpty());
}

void TestForm3Work::startUpEmptyTable()
{
    EmployeeWindow *form = openForm3();
    QLineEdit *name = box(form, u"Text1"_s);
    // With an empty table no greeting is left in the name box.
    QCOMPARE(name->text(), QString()); // greeting removed
    QCOMPARE(form->recordCount(), 0);
    // The timer has stopped, so the start-up step has finished by the time openForm3 returns.
    QVERIFY(!form->startUpTimer()->isActive());
    // The record source orders by title, then Kind, JopJop, Daraga and DateMoahal.
    QCOMPARE(form->dataControl(u"Data1"_s)->recordSource(),
             RecordSource::of(u"Data2009"_s).orderedBy({u"TitelIn"_s, u"Kind"_s, u"JopJop"_s, u"Daraga"_s, u"DateMoahal"_s}));

    // A record typed into the blank form is stored when back closes the window.
    retype(name, fittingName(ahmed));
    QVERIFY(choose(combo(form, u"DBCombo2"_s), titleText(*fx, 5)));
    retype(box(form, u"Text4"_s), u"29001011234561"_s);
    retype(box(form, u"Text2"_s), commerce);
    retype(box(form, u"Text11"_s), u"01001234567"_s);
    // Leaving the telephone box before back lets its own leaving step run.
    tabAway(box(form, u"Text11"_s));
    QPointer<EmployeeWindow> watch(form);
    click(form, u"Command1"_s);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    // The window is deleted later, so the case waits for the guard to clear.
    QTRY_VERIFY(!watch);
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 1);
    QCOMPARE(fx->scalar(u"SELECT Name FROM Data2009"_s).toString(), fittingName(ahmed));
    QCOMPARE(fx->scalar(u"SELECT Moahalyear FROM Data2009"_s).toString(), u"1985"_s);
    QCOMPARE(fx->scalar(u"SELECT Tel FROM Data2009"_s).toString(), u"01001234567"_s); // leading zero kept
}

void TestForm3Work::startUpFaceMissing()
{
    addValid(samir, 6, u"29001011234563"_s);
    addValid(ahmed, 1, u"29001011234561"_s);
    // With the test font unloaded, start-up must still finish.
    unloadTestFont();
    QWidget *menu = Navigator::show(u"Form1"_s);
    QPointer<QWidget> menuWatch(menu);
    EmployeeWindow *form = openForm3();
    QVERIFY(Navigator::find(u"Form5"_s));
    // Opening the window shows Form5 and closes or hides the menu, which QTRY waits for.
    QTRY_VERIFY(!menuWatch || !menuWatch->isVisible());
    QVERIFY(form->isVisible());
    QVERIFY(!form->startUpTimer()->isActive());
    // The start-up step still finished: title ordering, gauge caption, lists.
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(ahmed));
    QCOMPARE(label(form, u"Label9"_s)->text(), fittingName(ahmed));
    // The box still asks for that font family by name, though the font is unloaded.
    QCOMPARE(box(form, u"Text1"_s)->font().family(), u"AGA Juhyna Regular"_s);
    QVERIFY(child(form, u"Frame1"_s)->isHidden()); // title 1 holds a director mark
}

void TestForm3Work::qualificationOnLeaving()
{
    const qint64 a = addValid(ahmed, 5, u"29001011234561"_s);
    EmployeeWindow *form = openMeasured();
    // Spaces before and after the qualification text are cut when the box is left.
    retype(box(form, u"Text2"_s), u"  \u0628.\u0639\u0644\u0648\u0645 2001 "_s);
    tabAway(box(form, u"Text2"_s));
    QCOMPARE(box(form, u"Text2"_s)->text(), u"\u0628.\u0639\u0644\u0648\u0645 2001"_s);
    // The year 2001 is taken from the text into both Text12 and Text16.
    QCOMPARE(box(form, u"Text12"_s)->text(), u"2001"_s);
    QCOMPARE(box(form, u"Text16"_s)->text(), u"2001"_s);
    click(form, u"Command4"_s);
    QVERIFY(fx->fake.messages.isEmpty());
    // After the check passes, Text16 is emptied, while the year stays in the stored row.
    QCOMPARE(box(form, u"Text16"_s)->text(), QString()); // emptied by the passing check
    QCOMPARE(stored(a, u"Moahalyear"_s).toString(), u"2001"_s);
}

void TestForm3Work::leavingFromQualificationBox_data()
{
    // Both ways leave the record without taking the focus from the qualification box.
    QTest::addColumn<QString>("way");
    QTest::newRow("closing the window") << u"close"_s;
    QTest::newRow("ordering switch") << u"switch"_s;
}

void TestForm3Work::leavingFromQualificationBox()
{
    // The focus is still in the qualification box when the record is left
    // by a way that takes no focus: the year stored is the new one.
    QFETCH(QString, way);
    const qint64 a = addValid(ahmed, 5, u"29001011234561"_s,
                              {{u"Moahal"_s, u"ليسانس حقوق 1997"_s}, {u"Moahalyear"_s, u"1997"_s}});
    EmployeeWindow *form = openMeasured();
    QLineEdit *qualification = box(form, u"Text2"_s);
    retype(qualification, u"ليسانس حقوق 2005"_s);
    // Typing leaves focus in the qualification box, so its own leaving step has not run.
    QVERIFY(qualification->hasFocus());
    if (way == u"close") {
        form->close();
    } else {
        slideOut(form);
        click(form, u"Label31"_s);
        // Clicking the label does not take focus, so only the window's own store can bring in the
        // new year.
        QVERIFY(qualification->hasFocus());
    }
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(stored(a, u"Moahal"_s).toString(), u"ليسانس حقوق 2005"_s);
    // The year stored is taken from the new text, 2005, not kept from the old 1997.
    QCOMPARE(stored(a, u"Moahalyear"_s).toString(), u"2005"_s);
}

void TestForm3Work::telephone()
{
    // Tel is stored as the text "00", which the box first shows as it is.
    const qint64 a = addValid(ahmed, 5, u"29001011234561"_s, {{u"Tel"_s, u"00"_s}});
    EmployeeWindow *form = openMeasured();
    QLineEdit *tel = box(form, u"Text11"_s);
    QCOMPARE(tel->text(), u"00"_s);
    enter(tel);
    // On entering, a value equal to 0 is cleared so the clerk starts from an empty box.
    QCOMPARE(tel->text(), QString()); // a value of 0 empties the box
    tabAway(tel);
    // Leaving the box empty puts 0 back in.
    QCOMPARE(tel->text(), u"0"_s); // an empty box holds 0
    retype(tel, u"0123"_s);
    tabAway(tel);
    enter(tel);
    // A leading zero survives leaving and entering again, and the closing store keeps it as
    // "0123".
    QCOMPARE(tel->text(), u"0123"_s);
    tabAway(tel);
    form->close();
    QCOMPARE(stored(a, u"Tel"_s).toString(), u"0123"_s);
}

void TestForm3Work::wishesTrimmed()
{
    const qint64 a = addValid(ahmed, 5, u"29001011234561"_s);
    EmployeeWindow *form = openMeasured();
    // Each of the four boxes cuts spaces before and after on leaving; one of them is read back
    // from column choose3.
    for (const char *b : {"Text13", "Text14", "Text15", "Text3"}) {
        retype(box(form, QString::fromLatin1(b)), u"  \u0627\u0644\u0642\u0627\u0647\u0631\u0629  "_s);
        tabAway(box(form, QString::fromLatin1(b)));
        QCOMPARE(box(form, QString::fromLatin1(b))->text(), u"\u0627\u0644\u0642\u0627\u0647\u0631\u0629"_s);
    }
    form->close();
    QCOMPARE(stored(a, u"choose3"_s).toString(), u"\u0627\u0644\u0642\u0627\u0647\u0631\u0629"_s);
}

void TestForm3Work::blinkAndBlankForm()
{
    EmployeeWindow *form = openForm3();
    const QColor white(255, 255, 255), red(255, 0, 0);
    // Each heading starts white.
    for (const char *l : {"Label17", "Label8", "Label24"})
        QCOMPARE(label(form, QString::fromLatin1(l))->palette().color(QPalette::WindowText), white);
    // Each call flips the headings: the first to red, the second back to white.
    form->blinkHeadings();
    for (const char *l : {"Label17", "Label8", "Label24"})
        QCOMPARE(label(form, QString::fromLatin1(l))->palette().color(QPalette::WindowText), red);
    form->blinkHeadings();
    QCOMPARE(label(form, u"Label24"_s)->palette().color(QPalette::WindowText), white);

    slideOut(form);
    // The button asks for sery1.pdf in the fixture folder to be opened; the fake records the call
    // instead.
    click(form, u"Command9"_s);
    QCOMPARE(fx->fake.calls, QStringList{u"document "_s + QDir(fx->folder()).filePath(u"sery1.pdf"_s)});
}

void TestForm3Work::untouchedNewRecordNeverStored_data()
{
    QTest::addColumn<QString>("path");
    // When true, a telephone is typed into the new record before the tab walk.
    QTest::addColumn<bool>("typed"); // a telephone typed into the new record
    // Eight ways of leaving the untouched blank record, none typed.
    for (const char *path : {"close box", "back", "next", "add again", "switch", "chooser", "grid", "search"})
        QTest::newRow(path) << QString::fromLatin1(path) << false;
    // Anything typed follows the ordinary rules: a record without a name passes the check.
    QTest::newRow("typed, close box") << u"close box"_s << true;
    QTest::newRow("typed, switch") << u"switch"_s << true;
}

void TestForm3Work::untouchedNewRecordNeverStored()
{
    // "إضافة", then the clerk tabs round the blank record (the telephone box
    // puts its "0" into it) and leaves it by any way there is.
    QFETCH(QString, path);
    QFETCH(bool, typed);
    addValid(ahmed, 5, u"29001011234561"_s);
    // The second record has title 6, so choosing title 6 in the chooser case leaves the blank
    // record.
    addValid(mona, 6, u"29001011234562"_s);
    EmployeeWindow *form = openMeasured();
    click(form, u"Command6"_s);
    QCOMPARE(box(form, u"Text1"_s)->text(), QString());
    enter(box(form, u"Text1"_s));
    if (typed)
        retype(box(form, u"Text11"_s), u"01001234567"_s);
    // Forty Tab presses walk focus round the form, entering and leaving the telephone box, which
    // then holds 0.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Without typing, the 0 is the telephone box's own value, not something the clerk typed.
    if (!typed)
        QCOMPARE(box(form, u"Text11"_s)->text(), u"0"_s);

    QPointer<EmployeeWindow> watch(form);
    if (path == u"close box") {
        form->close();
    } else if (path == u"back") {
        click(form, u"Command1"_s);
    } else if (path == u"next") {
        click(form, u"Command4"_s);
    } else if (path == u"add again") {
        click(form, u"Command6"_s);
    } else {
        slideOut(form);
        if (path == u"switch") {
            QTest::mouseClick(label(form, u"Label31"_s), Qt::LeftButton);
        } else if (path == u"chooser") {
            QVERIFY(choose(combo(form, u"DBCombo11"_s), titleText(*fx, 6)));
        } else if (path == u"grid") {
            auto *grid = child<QTableView>(form, u"DBGrid1"_s);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, 0)).center());
        } else if (path == u"search") {
            QLineEdit *find = box(form, u"Text19"_s);
            enter(find);
            typeText(find, u"29001011234562"_s);
            QTest::keyClick(find, Qt::Key_Return);
        }
    }
    // Posted deletes are run now, so a window closed by this path is gone before the watch and row
    // counts are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    // Untouched: the table keeps its two rows. Typed: a third row is stored, and it has no name.
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), typed ? 3 : 2);
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009 WHERE Name IS NULL OR Name = ''"_s).toInt(), typed ? 1 : 0);
    if (path == u"close box" || path == u"back") {
        // Close and back destroy the window.
        QVERIFY(!watch);
        // Opened again, the window shows a stored employee, not a blank one.
        if (!typed) {
            EmployeeWindow *again = openForm3();
            // The reopened window opens on the first stored record rather than on a blank one.
            QCOMPARE(box(again, u"Text1"_s)->text(), fittingName(ahmed));
        }
    }
}

void TestForm3Work::ownIdIsNoDuplicate()
{
    // The duplicate test looks at the other records only: the caret moving
    // over the record's own ID, selecting it, retyping it say nothing.
    addValid(ahmed, 5, u"29001011234561"_s);
    const qint64 m = addValid(mona, 5, u"29001011234562"_s);
    EmployeeWindow *form = openMeasured();
    QLineEdit *id = box(form, u"Text4"_s);
    enter(id);
    // Moving the caret over the record's own ID shows no duplicate message.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_End, Qt::Key_Home})
        QTest::keyClick(id, key);
    // Shift-select, select-all and Return on the own ID stay silent too.
    QTest::keyClick(id, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(id, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(id, Qt::Key_Return);
    // Retyping the record's own ID is not a duplicate.
    retype(id, u"29001011234561"_s);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(id->text(), u"29001011234561"_s);

    // Another record's ID is still refused, and the box goes back to its own.
    retype(id, u"29001011234562"_s);
    // Another record's ID gives one duplicate message, and the box returns to the record's own ID.
    QCOMPARE(fx->fake.messages, QStringList{expected(u"duplicate id"_s)});
    QCOMPARE(id->text(), u"29001011234561"_s);
    fx->fake.messages.clear();
    // The ID was restored, so next passes and moves to the second record.
    click(form, u"Command4"_s);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(id->text(), u"29001011234562"_s);
    // And on the next record its own ID is its own.
    enter(id);
    QTest::keyClick(id, Qt::Key_End);
    QVERIFY(fx->fake.messages.isEmpty());
    // The first record's ID is stored once, and the second record's ID is unchanged.
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009 WHERE Num14='29001011234561'"_s).toInt(), 1);
    QCOMPARE(fx->scalar(u"SELECT Num14 FROM Data2009 WHERE ID=?"_s, {m}).toString(), u"29001011234562"_s);
}

// Builds the application and runs every private slot in turn, calling init before and cleanup
// after each one.
QTEST_MAIN(TestForm3Work)
#include "tst_form3work.moc"
