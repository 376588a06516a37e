// The employee window's record form: opening, lookup lists and title rules,
// the name gauge and kashida rule, the national ID rules and the search.
// Long by choice: each case drives the real window through its events, and
// the cases of one part of the form stay together in one program.
#include "form3kit.h"

#include "data/datacontrol.h"
#include "seed.h"

using namespace form3kit;

namespace {
const QString ahmed = u"\u0623\u062d\u0645\u062f \u0645\u062d\u0645\u062f \u0639\u0644\u064a"_s;
const QString mona = u"\u0645\u0646\u0649 \u0633\u0627\u0644\u0645 \u062d\u0633\u0646"_s;
const QString samir = u"\u0633\u0645\u064a\u0631 \u0641\u0624\u0627\u062f \u0639\u0645\u0631"_s;
}

class TestForm3Records : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensOnEmptyTable();
    void opensOnFilledTable();
    void refusesFileWithoutDuplicateSource();
    void titleRules_data();
    void titleRules();
    void narrowingKeepsStoredJobAndCadre();
    void cadreDeleteKey();
    void gaugeFollowsTyping();
    void gaugeThresholds();
    void kashidaRule_data();
    void kashidaRule();
    void duplicateId();
    void duplicateIdStoredThisVisit();
    void idTrimmedOnLeaving();
    void idInArabicDigits_data();
    void idInArabicDigits();
    void search_data();
    void search();
    void searchStaysInCurrentList();
    void searchMeasuresTheRecordItFinds_data();
    void searchMeasuresTheRecordItFinds();
    void startUpMeasuresTheFirstRecord_data();
    void startUpMeasuresTheFirstRecord();
    void textsAsWritten_data();
    void textsAsWritten();
    void outerSizeAndCentre();
    void gaugeAgainstWidthsFixedByHand_data();
    void gaugeAgainstWidthsFixedByHand();
    void acceptedNameShownWhole();
    void subjectListReadsLikeTheOthers();
    void generatedNamesFitTheGauge();
    void nameFittedInOneStep_data();
    void nameFittedInOneStep();
    void coveredBoxIsNoTabStop_data();
    void coveredBoxIsNoTabStop();

private:
    qint64 addValid(const QString &base, int title, const QString &id, const QVariantMap &more = {});
    std::unique_ptr<Fixture> fx;
};

void TestForm3Records::init()
{
    fx = std::make_unique<Fixture>();
    QVERIFY(loadTestFont());
    registerWindows();
}

void TestForm3Records::cleanup()
{
    fx.reset();
}

qint64 TestForm3Records::addValid(const QString &base, int title, const QString &id, const QVariantMap &more)
{
    return addValidEmployee(*fx, base, title, id, more);
}

void TestForm3Records::opensOnEmptyTable()
{
    EmployeeWindow *form = openForm3(false);
    QVERIFY(form);
    QCOMPARE(form->objectName(), u"Form3"_s);
    QCOMPARE(form->windowTitle(), u"\u0623\u0633\u0645\u0627\u0621 \u0627\u0644\u0639\u0627\u0645\u0644\u064a\u0646 \u0648\u0628\u064a\u0627\u0646\u062a\u0647\u0645"_s);
    // The menu's greeting stands in the empty name box until the start-up step.
    QCOMPARE(box(form, u"Text1"_s)->text(), expected(u"greeting"_s));
    QCOMPARE(box(form, u"Text1"_s)->fontInfo().family(), u"AGA Juhyna Regular"_s);
    QCOMPARE(box(form, u"Text16"_s)->text(), u"Text16"_s);
    QVERIFY(form->startUpTimer()->isActive());
    QCOMPARE(form->startUpTimer()->interval(), 200);
    QCOMPARE(form->blinkTimer()->interval(), 1000);

    form->startUp();
    QVERIFY(!form->startUpTimer()->isActive());
    QCOMPARE(box(form, u"Text1"_s)->text(), QString());
    QCOMPARE(form->recordCount(), 0);
    QCOMPARE(label(form, u"Label9"_s)->text(), QString());
    QCOMPARE(combo(form, u"DBCombo11"_s)->currentText(), expected(u"chooser prompt"_s));
    QCOMPARE(box(form, u"Text19"_s)->text(), expected(u"search hint"_s));
    QCOMPARE(box(form, u"Text18"_s)->text(), u"0"_s);
    QVERIFY(fx->fake.messages.isEmpty());
}

void TestForm3Records::opensOnFilledTable()
{
    // Table order puts Samir first; the title ordering puts Mona (title 1) first.
    addValid(samir, 6, u"29001011234561"_s);
    addValid(mona, 1, u"29001011234562"_s);
    addValid(ahmed, 6, u"29001011234563"_s, {{u"Kind"_s, 0}});

    EmployeeWindow *form = openForm3(false);
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(samir)); // table order before the start-up step
    form->startUp();

    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(mona));
    QCOMPARE(gridNames(form), (QStringList{fittingName(mona), fittingName(ahmed), fittingName(samir)}));
    QCOMPARE(combo(form, u"DBCombo2"_s)->currentText(), titleText(*fx, 1));
    QCOMPARE(box(form, u"Text4"_s)->text(), u"29001011234562"_s);
    QCOMPARE(label(form, u"Label9"_s)->text(), fittingName(mona));
    QCOMPARE(form->recordCount(), 3);
    QCOMPARE(label(form, u"Label31"_s)->text(), u"\u062a\u0631\u062a\u064a\u0628 \u0623\u0628\u062c\u062f\u064a \u0644\u0644\u0623\u0633\u0645\u0627\u0621"_s);

    // The staff panel is a 100-twip strip at the right edge until the mouse passes over it.
    QWidget *panel = child(form, u"Frame2"_s);
    QCOMPARE(panel->width(), twips(100));
    QCOMPARE(panel->x(), twips(12690 - 100));
    slideOut(form);
    QCOMPARE(panel->width(), twips(4815));
    QCOMPARE(panel->x(), twips(12690 - 4815));
    QTest::mouseMove(form, QPoint(10, 10));
    QCOMPARE(panel->width(), twips(4815)); // moving away does not collapse it
    click(form, u"Command8"_s);
    QCOMPARE(panel->width(), twips(100));

    // The grid's cells cannot be edited.
    auto *grid = child<QTableView>(form, u"DBGrid1"_s);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), u"\u0627\u0644\u0627\u0633\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0645"_s);
    QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
    QCOMPARE(grid->model()->columnCount(), 2);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QString());
}

void TestForm3Records::refusesFileWithoutDuplicateSource()
{
    // A file that lacks the source of the duplicate ID test is refused at load,
    // by name, rather than letting every ID through unchecked.
    fx->exec(u"DROP VIEW Sery1"_s);
    QWidget *form = Navigator::get(u"Form3"_s);
    QVERIFY(form);
    QCOMPARE(fx->fake.messages.size(), 1);
    QVERIFY2(fx->fake.messages.first().contains(u"Sery1"_s), qPrintable(fx->fake.messages.first()));
    QCOMPARE(fx->fake.quitCount, 1);
}

void TestForm3Records::titleRules_data()
{
    QTest::addColumn<int>("title");
    QTest::addColumn<int>("jobLow");
    QTest::addColumn<int>("jobHigh");
    QTest::addColumn<int>("cadreLow");
    QTest::addColumn<int>("cadreHigh");
    QTest::addColumn<bool>("frame1");
    // Seeded titles: 0 empty, 1 directors, 2 deputies, 3 heads, 4 coordination,
    // 5 and 6 inspectors, 9 development, 10 laboratory keepers, 11 administrators.
    QTest::newRow("administrators") << 11 << 65 << 71 << 0 << 0 << false;
    QTest::newRow("director mark") << 1 << 1 << 71 << 1 << 46 << false;
    QTest::newRow("deputy mark") << 2 << 1 << 71 << 1 << 46 << false;
    QTest::newRow("head mark") << 3 << 1 << 71 << 1 << 46 << false;
    QTest::newRow("coordination mark") << 4 << 1 << 71 << 1 << 46 << false;
    QTest::newRow("development mark") << 9 << 1 << 71 << 1 << 46 << false;
    QTest::newRow("inspectors") << 5 << 1 << 71 << 1 << 46 << true;
    QTest::newRow("laboratory keepers") << 10 << 1 << 71 << 1 << 46 << true;
    QTest::newRow("empty title") << 0 << 1 << 71 << 1 << 46 << true;
}

void TestForm3Records::titleRules()
{
    QFETCH(int, title);
    QFETCH(int, jobLow);
    QFETCH(int, jobHigh);
    QFETCH(int, cadreLow);
    QFETCH(int, cadreHigh);
    QFETCH(bool, frame1);

    addValid(ahmed, 5, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    QVERIFY(choose(combo(form, u"DBCombo2"_s), titleText(*fx, title)));

    auto range = [](QComboBox *c) {
        int low = INT_MAX, high = INT_MIN;
        for (int i = 0; i < c->count(); ++i) {
            low = qMin(low, c->itemData(i).toInt());
            high = qMax(high, c->itemData(i).toInt());
        }
        return std::pair{low, high};
    };
    QVERIFY(combo(form, u"DBCombo3"_s)->count() > 0);
    QCOMPARE(range(combo(form, u"DBCombo3"_s)), (std::pair{jobLow, jobHigh}));
    QCOMPARE(range(combo(form, u"DBCombo10"_s)), (std::pair{cadreLow, cadreHigh}));
    QCOMPARE(!child(form, u"Frame1"_s)->isHidden(), frame1);

    // The choice is stored as the record's title number.
    form->close();
    QCOMPARE(fx->scalar(u"SELECT TitelIn FROM Data2009"_s).toInt(), title);
}

void TestForm3Records::narrowingKeepsStoredJobAndCadre()
{
    // An inspector filed with job 66 and cadre post 5: the administrators'
    // lists do not hold post 5, yet nothing stored changes.
    const qint64 id = addValid(ahmed, 5, u"29001011234563"_s, {{u"JopJop"_s, 66}, {u"KaKa"_s, 5}});
    EmployeeWindow *form = openForm3();
    QVERIFY(choose(combo(form, u"DBCombo2"_s), titleText(*fx, 11)));
    QCOMPARE(combo(form, u"DBCombo10"_s)->findData(5), -1);
    QVERIFY(choose(combo(form, u"DBCombo2"_s), titleText(*fx, 5)));
    QVERIFY(combo(form, u"DBCombo10"_s)->findData(5) >= 0);
    form->close();
    QCOMPARE(fx->scalar(u"SELECT JopJop FROM Data2009 WHERE ID=?"_s, {id}).toInt(), 66);
    QCOMPARE(fx->scalar(u"SELECT KaKa FROM Data2009 WHERE ID=?"_s, {id}).toInt(), 5);
    QCOMPARE(fx->scalar(u"SELECT TitelIn FROM Data2009 WHERE ID=?"_s, {id}).toInt(), 5);
}

void TestForm3Records::cadreDeleteKey()
{
    const qint64 id = addValid(ahmed, 5, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    QComboBox *cadre = combo(form, u"DBCombo10"_s);
    const int offered = cadre->count();
    cadre->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cadre, Qt::Key_Delete);
    QCOMPARE(cadre->currentText(), u"0"_s);
    // Enter on a text the list does not hold adds no entry and stores nothing.
    QTest::keyClick(cadre, Qt::Key_Return);
    QCOMPARE(cadre->count(), offered);
    QTest::keyClick(cadre, Qt::Key_Backspace);
    QCOMPARE(cadre->currentText(), u""_s); // other keys do what the box does
    form->close();
    QCOMPARE(fx->scalar(u"SELECT KaKa FROM Data2009 WHERE ID=?"_s, {id}).toInt(), 2); // stored post unchanged
}

void TestForm3Records::gaugeFollowsTyping()
{
    addValid(ahmed, 5, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *name = box(form, u"Text1"_s);
    retype(name, QString());
    QCOMPARE(name->text(), QString());
    QVERIFY(gaugeRed(form)); // an empty name is not suitable

    const QString target = fittingName(mona);
    QVERIFY(!target.isEmpty());
    for (QChar c : target) {
        typeText(name, QString(c));
        QCOMPARE(label(form, u"Label9"_s)->text(), name->text());
        QCOMPARE(gaugeGreen(form), nameWidthSuitable(nameWidthTwips(name->text())));
    }
    QVERIFY(gaugeGreen(form));
    // Stretched past the box's width it is red again.
    QString wide = target;
    while (nameWidthTwips(wide) < kGaugeHighTwips)
        wide.insert(1, QChar(0x0640));
    retype(name, wide);
    QVERIFY(gaugeRed(form));
}

void TestForm3Records::gaugeThresholds()
{
    // Widths just on each side of both thresholds, made by stretching a name.
    addValid(ahmed, 5, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *name = box(form, u"Text1"_s);
    QString n = mona;
    QString lastRed, firstGreen, lastGreen, firstWideRed;
    for (int i = 0; i < 300; ++i) {
        const double w = nameWidthTwips(n);
        if (w <= kGaugeLowTwips)
            lastRed = n;
        else if (w < kGaugeHighTwips) {
            if (firstGreen.isEmpty())
                firstGreen = n;
            lastGreen = n;
        } else {
            firstWideRed = n;
            break;
        }
        n.insert(1, QChar(0x0640));
    }
    QVERIFY(!lastRed.isEmpty() && !firstGreen.isEmpty() && !firstWideRed.isEmpty());
    const QList<std::pair<QString, bool>> cases = {
        {lastRed, false}, {firstGreen, true}, {lastGreen, true}, {firstWideRed, false}};
    for (const auto &[text, green] : cases) {
        retype(name, text);
        QCOMPARE(gaugeGreen(form), green);
        QCOMPARE(gaugeRed(form), !green);
    }
    // The gauge label grows leftwards from a fixed right edge, as wide as the name.
    QLabel *gauge = label(form, u"Label9"_s);
    QVERIFY(qAbs(gauge->x() + gauge->width() - twips(3695)) <= 1);
    QVERIFY(qAbs(gauge->width() - twips(nameWidthTwips(firstWideRed))) <= 1);
}

void TestForm3Records::kashidaRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("kept");
    const QString k = u"\u0640"_s;
    QTest::newRow("kashida at the end") << (ahmed + k) << true << (ahmed + k);
    QTest::newRow("kashida at the start") << (k + ahmed) << true << (k + ahmed);
    QTest::newRow("one kashida only") << k << true << k;
    QTest::newRow("kashida then a space") << (ahmed + k + u" "_s) << false << (ahmed + k);
    QTest::newRow("kashida inside") << (u"\u0623\u062d"_s + k + u"\u0645\u062f"_s) << false
                                    << (u"\u0623\u062d"_s + k + u"\u0645\u062f"_s);
    QTest::newRow("spaces around") << (u"  "_s + ahmed + u" "_s) << false << ahmed;
}

void TestForm3Records::kashidaRule()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(QString, kept);
    addValid(samir, 5, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *name = box(form, u"Text1"_s);
    retype(name, typed);
    tabAway(name);
    QCOMPARE(name->text(), kept);
    if (refused) {
        QCOMPARE(fx->fake.messages, QStringList{expected(u"kashida at ends"_s)});
        QVERIFY(name->hasFocus());
    } else {
        QVERIFY(fx->fake.messages.isEmpty());
        QVERIFY(!name->hasFocus());
        QCOMPARE(label(form, u"Label9"_s)->text(), kept); // measured again after trimming
    }
}

void TestForm3Records::duplicateId()
{
    addValid(ahmed, 5, u"29001011234561"_s);
    addValid(mona, 5, u"29001011234562"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *id = box(form, u"Text4"_s);
    QCOMPARE(id->text(), u"29001011234561"_s);

    // Typing the other record's ID: the fourteenth digit brings it back.
    retype(id, u"2900101123456"_s);
    QVERIFY(fx->fake.messages.isEmpty());
    typeText(id, u"2"_s);
    QCOMPARE(fx->fake.messages, QStringList{expected(u"duplicate id"_s)});
    QCOMPARE(id->text(), u"29001011234561"_s); // the text it had on entering
    QCOMPARE(form->idOnEntry(), u"29001011234561"_s);

    // Thirteen or fifteen characters are not tested.
    fx->fake.messages.clear();
    retype(id, u"290010112345699"_s);
    QVERIFY(fx->fake.messages.isEmpty());
    form->close();
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009 WHERE Num14='29001011234562'"_s).toInt(), 1);
}

void TestForm3Records::duplicateIdStoredThisVisit()
{
    addValid(ahmed, 5, u"29001011234561"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *id = box(form, u"Text4"_s);
    QLineEdit *name = box(form, u"Text1"_s);
    enter(name); // measures the name: the record passes the check

    click(form, u"Command6"_s); // a new record
    QVERIFY(fx->fake.messages.isEmpty());
    QCOMPARE(name->text(), QString());
    retype(id, u"29001011239999"_s);
    QVERIFY(fx->fake.messages.isEmpty());
    retype(name, fittingName(samir));
    QVERIFY(choose(combo(form, u"DBCombo2"_s), titleText(*fx, 5)));
    retype(box(form, u"Text2"_s), commerce);
    tabAway(box(form, u"Text2"_s));

    click(form, u"Command6"_s); // stores it and starts another
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009 WHERE Num14='29001011239999'"_s).toInt(), 1);

    retype(id, u"29001011239999"_s);
    QCOMPARE(fx->fake.messages, QStringList{expected(u"duplicate id"_s)});
    QCOMPARE(id->text(), QString());
}

void TestForm3Records::idTrimmedOnLeaving()
{
    addValid(ahmed, 5, u"29001011234561"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *id = box(form, u"Text4"_s);
    retype(id, u" 2900101 1234567 "_s);
    tabAway(id);
    QCOMPARE(id->text(), u"2900101 1234567"_s);
}

// Arabic-Indic and Eastern Arabic digits are the same ID: the duplicate
// test and the search find the stored one, and the box leaves the ID, and
// the record stores it, in ASCII digits.
void TestForm3Records::idInArabicDigits_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Arabic-Indic") << u"29001011234562"_s << u"\u0662\u0669\u0660\u0660\u0661\u0660\u0661\u0661\u0662\u0663\u0664\u0665\u0666\u0662"_s;
    QTest::newRow("Eastern Arabic") << u"29001011234562"_s << u"\u06F2\u06F9\u06F0\u06F0\u06F1\u06F0\u06F1\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F2"_s;
    QTest::newRow("mixed") << u"29001011234562"_s << u"2900\u0661\u06F0\u0661\u0661234562"_s;
}

void TestForm3Records::idInArabicDigits()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    addValid(ahmed, 5, u"29001011234561"_s);
    addValid(mona, 5, stored);
    EmployeeWindow *form = openForm3();
    QLineEdit *id = box(form, u"Text4"_s);

    retype(id, typed);
    QCOMPARE(fx->fake.messages, QStringList{expected(u"duplicate id"_s)});
    QCOMPARE(id->text(), u"29001011234561"_s);

    // The search box finds the record by the same digits.
    fx->fake.messages.clear();
    QLineEdit *find = box(form, u"Text19"_s);
    slideOut(form);
    enter(find);
    typeText(find, typed);
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(box(form, u"Text4"_s)->text(), stored);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));

    // A new ID typed in Arabic digits is stored in ASCII digits.
    QString fresh = typed;
    fresh.chop(1);
    fresh += typed.at(0).unicode() >= 0x06F0 ? u"\u06F9"_s : u"\u0669"_s; // ...9: no record has it
    enter(id);
    retype(id, u" "_s + fresh + u" "_s);
    tabAway(id);
    QCOMPARE(id->text(), stored.chopped(1) + u"9"_s);
    form->close();
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009 WHERE Num14=?"_s, {stored.chopped(1) + u"9"_s}).toInt(), 1);
}

void TestForm3Records::search_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownId");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("boxAfter");
    QTest::newRow("found") << u"29001011234563"_s << u"29001011234563"_s << QString() << u"29001011234563"_s;
    QTest::newRow("found with leading zeros kept") << u"00001011234562"_s << u"00001011234562"_s << QString()
                                                   << u"00001011234562"_s;
    // A miss is said, the first record shown, the box cleared.
    QTest::newRow("not found shows the first") << u"12345"_s << u"29001011234561"_s
                                               << expected(u"search miss"_s).arg(u"12345"_s) << QString();
    QTest::newRow("not numeric") << u"\u0623\u062d\u0645\u062f"_s << u"00001011234562"_s << expected(u"bad search"_s) << expected(u"search hint"_s);
    QTest::newRow("empty") << QString() << u"00001011234562"_s << expected(u"bad search"_s) << expected(u"search hint"_s);
}

void TestForm3Records::search()
{
    QFETCH(QString, typed);
    QFETCH(QString, shownId);
    QFETCH(QString, message);
    QFETCH(QString, boxAfter);
    addValid(ahmed, 1, u"29001011234561"_s);
    addValid(mona, 2, u"00001011234562"_s);
    addValid(samir, 3, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    enter(box(form, u"Text1"_s)); // measures the name, so the record passes the check
    click(form, u"Command4"_s);   // second record
    QCOMPARE(box(form, u"Text4"_s)->text(), u"00001011234562"_s);
    fx->fake.messages.clear();

    QLineEdit *find = box(form, u"Text19"_s);
    slideOut(form); // the panel slides out
    enter(find);
    QCOMPARE(find->text(), QString());
    typeText(find, typed);
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(box(form, u"Text4"_s)->text(), shownId);
    QCOMPARE(fx->fake.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(find->text(), boxAfter);
}

void TestForm3Records::searchStaysInCurrentList()
{
    addValid(ahmed, 5, u"29001011234561"_s);
    addValid(mona, 6, u"29001011234562"_s);
    EmployeeWindow *form = openForm3();
    QVERIFY(choose(combo(form, u"DBCombo11"_s), titleText(*fx, 5))); // one title only
    QCOMPARE(gridNames(form), QStringList{fittingName(ahmed)});
    QLineEdit *find = box(form, u"Text19"_s);
    slideOut(form);
    enter(find);
    typeText(find, u"29001011234562"_s);
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(box(form, u"Text4"_s)->text(), u"29001011234561"_s); // Mona lies outside the list
    // and the clerk is told she is there, under another title.
    QCOMPARE(fx->fake.messages, QStringList{expected(u"search miss"_s).arg(u"29001011234562"_s) + u"\n"_s
                                            + expected(u"search outside title"_s)});
    QCOMPARE(find->text(), QString());
}

// A name the gauge finds too wide: stretched until it reaches the box's width.
static QString tooWide(const QString &base)
{
    QString name = fittingName(base);
    while (nameWidthTwips(name) < kGaugeHighTwips)
        name.insert(1, QChar(0x0640));
    return name;
}

void TestForm3Records::searchMeasuresTheRecordItFinds_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("foundWide"); // the record found has a name too wide; the one left fits, and the other way round
    for (const char *button : {"Command6", "Command4"}) {
        QTest::newRow(qPrintable(u"%1 on a fitting name found from a wide one"_s.arg(QLatin1String(button))))
            << QString::fromLatin1(button) << false;
        QTest::newRow(qPrintable(u"%1 on a wide name found from a fitting one"_s.arg(QLatin1String(button))))
            << QString::fromLatin1(button) << true;
    }
}

void TestForm3Records::searchMeasuresTheRecordItFinds()
{
    // The gauge judges the record the search brought up, not the one the
    // clerk was on before: a fitting name lets the clerk go on, a wide one
    // holds the clerk on it.
    QFETCH(QString, button);
    QFETCH(bool, foundWide);
    addValid(ahmed, 1, u"29001011234561"_s);
    addValid(mona, 2, u"29001011234562"_s, {{u"Name"_s, tooWide(mona)}});
    addValid(samir, 3, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *id = box(form, u"Text4"_s);
    if (!foundWide) {
        click(form, u"Command4"_s); // on to the wide name, which the gauge shows red
        QCOMPARE(id->text(), u"29001011234562"_s);
        QVERIFY(gaugeRed(form));
    }
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));

    const QString target = foundWide ? u"29001011234562"_s : u"29001011234561"_s;
    QLineEdit *find = box(form, u"Text19"_s);
    slideOut(form);
    enter(find);
    typeText(find, target);
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(id->text(), target);
    QCOMPARE(label(form, u"Label9"_s)->text(), box(form, u"Text1"_s)->text());
    QCOMPARE(gaugeRed(form), foundWide);

    click(form, button);
    QCOMPARE(fx->fake.messages, foundWide ? QStringList{expected(u"name width"_s)} : QStringList());
    if (foundWide)
        QCOMPARE(id->text(), target); // held on the record
    else
        QCOMPARE(id->text(), button == u"Command6"_s ? QString() : u"29001011234562"_s);
}

void TestForm3Records::startUpMeasuresTheFirstRecord_data()
{
    QTest::addColumn<bool>("firstWide");
    QTest::newRow("fitting first name") << false;
    QTest::newRow("wide first name") << true;
}

void TestForm3Records::startUpMeasuresTheFirstRecord()
{
    // The clerk opens the window and goes on without touching the name:
    // the gauge already judges the first record's name.
    QFETCH(bool, firstWide);
    addValid(ahmed, 1, u"29001011234561"_s, firstWide ? QVariantMap{{u"Name"_s, tooWide(ahmed)}} : QVariantMap());
    addValid(mona, 2, u"29001011234562"_s);
    EmployeeWindow *form = openForm3();
    QCOMPARE(gaugeRed(form), firstWide);
    click(form, u"Command4"_s);
    QCOMPARE(fx->fake.messages, firstWide ? QStringList{expected(u"name width"_s)} : QStringList());
    QCOMPARE(box(form, u"Text4"_s)->text(), firstWide ? u"29001011234561"_s : u"29001011234562"_s);
}

void TestForm3Records::textsAsWritten_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("window") << u"Form3"_s << u"window caption"_s;
    QTest::newRow("switch") << u"Label31"_s << u"design caption"_s;
    QTest::newRow("switch shadow") << u"Label32"_s << u"design caption"_s;
    QTest::newRow("heading") << u"Label34"_s << u"design caption"_s;
    QTest::newRow("chooser") << u"DBCombo11"_s << u"chooser prompt"_s;
    QTest::newRow("search") << u"Text19"_s << u"search hint"_s;
    QTest::newRow("legend suitable") << u"Label11"_s << u"legend suitable"_s;
    QTest::newRow("legend unsuitable") << u"Label10"_s << u"legend unsuitable"_s;
    QTest::newRow("grid heading") << u"DBGrid1"_s << u"grid heading"_s;
    for (int i = 1; i <= 9; ++i)
        QTest::newRow(qPrintable(u"Command%1"_s.arg(i))) << u"Command%1"_s.arg(i) << u"Command%1"_s.arg(i);
}

void TestForm3Records::textsAsWritten()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    EmployeeWindow *form = openForm3();
    QString shown;
    if (control == form->objectName())
        shown = form->windowTitle();
    else if (auto *l = form->findChild<QLabel *>(control))
        shown = l->text();
    else if (auto *b = form->findChild<QPushButton *>(control))
        shown = b->text();
    else if (auto *e = form->findChild<QLineEdit *>(control))
        shown = e->text();
    else if (auto *c = form->findChild<QComboBox *>(control))
        shown = c->currentText();
    else if (auto *g = form->findChild<QTableView *>(control))
        shown = g->model()->headerData(0, Qt::Horizontal).toString();
    QCOMPARE(shown, expected(text));
}

void TestForm3Records::outerSizeAndCentre()
{
    // The window's size is its outer size, frame included, and it is centred by it.
    EmployeeWindow *form = openForm3();
    QCOMPARE(form->frameGeometry().size(), QSize(twips(12825), twips(9285)));
    const QSize screen = fx->fake.screen;
    QCOMPARE(form->frameGeometry().topLeft(),
             QPoint(twips((screen.width() - 12825) / 2.0), twips((screen.height() - 9285) / 2.0)));
}

void TestForm3Records::gaugeAgainstWidthsFixedByHand_data()
{
    // Advance widths measured once by hand and written down here: the test
    // face at 14.25 pt laid out as a line of text on a 96-dpi device (the
    // laid-out line came out one pixel wider than the advance for every
    // name; that pixel is taken off).
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("twips");
    QTest::addColumn<bool>("green");
    QTest::newRow("one word") << u"علي"_s << 501.6 << false;
    QTest::newRow("three words, no kashida") << u"منى سالم حسن"_s << 1905.2 << false;
    QTest::newRow("one kashida a joint") << u"أحـمـد مـحـمـد عـلـي"_s << 2486.5 << false;
    QTest::newRow("three a joint") << u"أحـــمـــد مـــحـــمـــد عـــلـــي"_s << 3654.6 << true;
    QTest::newRow("three a joint, other name") << u"إبـــراهـــيـــم مـــصـــطـــفـــى"_s << 3677.3 << true;
    QTest::newRow("too wide") << u"مـــحـــمـــد عـــبـــد الـــعـــزيـــز"_s << 3935.6 << false;
}

void TestForm3Records::gaugeAgainstWidthsFixedByHand()
{
    QFETCH(QString, name);
    QFETCH(double, twips);
    QFETCH(bool, green);
    QVERIFY2(qAbs(nameWidthTwips(name) - twips) <= 8, qPrintable(QString::number(nameWidthTwips(name))));
    addValid(samir, 5, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    retype(box(form, u"Text1"_s), name);
    QCOMPARE(gaugeGreen(form), green);
    QCOMPARE(gaugeRed(form), !green);
    QVERIFY(qAbs(toTwips(label(form, u"Label9"_s)->width()) - twips) <= 15);
}

void TestForm3Records::acceptedNameShownWhole()
{
    // The widest name the gauge accepts, and the narrowest: both are seen
    // whole in the name box, nothing scrolled away at either edge.
    addValid(samir, 5, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *name = box(form, u"Text1"_s);
    QString widest = fittingName(mona);
    for (QString next = widest; nameWidthTwips(next) < kGaugeHighTwips; next.insert(1, QChar(0x0640)))
        widest = next;
    QVERIFY(nameWidthSuitable(nameWidthTwips(widest)));
    for (const QString &text : {fittingName(mona), widest}) {
        retype(name, text);
        QVERIFY(gaugeGreen(form));
        // The box scrolls its text when it paints; ask where each end stands then.
        name->setCursorPosition(0);
        name->grab();
        const QRect start = name->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        name->setCursorPosition(int(text.size()));
        name->grab();
        const QRect end = name->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const double drawn = QFontMetricsF(name->font()).horizontalAdvance(text);
        QVERIFY2(qAbs(end.x() - start.x()) >= drawn - 1,
                 qPrintable(u"%1 of %2 pixels shown"_s.arg(qAbs(end.x() - start.x())).arg(drawn)));
        QVERIFY(name->rect().contains(start.topLeft()) && name->rect().contains(end.topLeft()));
    }
    // The text span of the box lies over the gauge strip.
    QWidget *strip = child(form, u"Picture1"_s);
    QVERIFY(name->x() < strip->x() && name->geometry().right() > strip->geometry().right());
}

void TestForm3Records::subjectListReadsLikeTheOthers()
{
    addValid(ahmed, 5, u"29001011234563"_s); // an inspector: the subject panel shows
    EmployeeWindow *form = openForm3();
    QVERIFY(!child(form, u"Frame1"_s)->isHidden());
    QComboBox *subject = combo(form, u"DBCombo5"_s), *kind = combo(form, u"DBCombo1"_s);
    for (auto role : {QPalette::Button, QPalette::ButtonText, QPalette::Base, QPalette::Text})
        QCOMPARE(subject->palette().color(role), kind->palette().color(role));
    QVERIFY(subject->palette().color(QPalette::Button) != QColor(0, 0, 128));
}

void TestForm3Records::generatedNamesFitTheGauge()
{
    // Sample records are stretched as an office stretches names: kashidas
    // inside words, after a letter that joins the next, none at an end.
    addSampleEmployees(fx->dbPath(), databasePassword(fx->folder()), 300, 7, stretchToGauge);
    auto st = fx->db()->prepare(u"SELECT Name FROM Data2009"_s);
    const QChar kashida(0x0640);
    int rows = 0;
    while (st.step()) {
        const QString name = st.value(0).toString();
        ++rows;
        QVERIFY2(nameWidthSuitable(nameWidthTwips(name)), qPrintable(name));
        for (int i = 0; i < name.size(); ++i) {
            if (name.at(i) != kashida)
                continue;
            QVERIFY2(i > 0 && i + 1 < name.size() && name.at(i + 1) != u' ', qPrintable(name));
            QChar before = name.at(i - 1);
            for (int j = i - 1; j > 0 && before == kashida; --j)
                before = name.at(j - 1);
            QVERIFY2(before.joiningType() == QChar::Joining_Dual, qPrintable(name));
        }
    }
    QCOMPARE(rows, 300);
    QVERIFY(fx->scalar(u"SELECT count(*) FROM Data2009 WHERE Name LIKE ?"_s, {u"%ـ%"_s}).toInt() > 250);
    // A name already wider than the box cannot be fitted.
    QCOMPARE(stretchToGauge(u"مـــحـــمـــد عـــبـــد الـــعـــزيـــز"_s), QString());
    // The first of them can be left in the window: the record check passes.
    EmployeeWindow *form = openForm3();
    enter(box(form, u"Text1"_s));
    click(form, u"Command4"_s);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(form->recordPassed(), true);
}

void TestForm3Records::nameFittedInOneStep_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fits");
    QTest::newRow("too short") << ahmed << true;
    QString wide = fittingName(mona);
    while (nameWidthTwips(wide) < kGaugeHighTwips)
        wide.insert(1, QChar(0x0640));
    QTest::newRow("too wide with kashidas") << wide << true;
    QTest::newRow("no letter joins the next") << u"\u062f\u0627\u0648\u062f \u0631\u0632\u0627\u0632"_s << false;
}

void TestForm3Records::nameFittedInOneStep()
{
    // The clerk fits the name with one key in the name box: the gauge turns
    // green, the letters stay as typed, and the record may be left.
    QFETCH(QString, name);
    QFETCH(bool, fits);
    const qint64 id = addValid(ahmed, 5, u"29001011234561"_s, {{u"Name"_s, name}});
    addValid(mona, 5, u"29001011234562"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *box1 = box(form, u"Text1"_s);
    enter(box1);
    QVERIFY(gaugeRed(form));
    QTest::keyClick(box1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), box1); // the clerk stays in the name box
    if (!fits) {
        QCOMPARE(fx->fake.messages.size(), 1); // why not, in a sentence
        QCOMPARE(box1->text(), name);
        QVERIFY(gaugeRed(form));
        return;
    }
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    const QString fitted = box1->text();
    QVERIFY(gaugeGreen(form));
    QCOMPARE(QString(fitted).remove(QChar(0x0640)), QString(name).remove(QChar(0x0640)));
    // The button beside the box does the same (here: nothing left to do).
    click(form, u"Command11"_s);
    QCOMPARE(box1->text(), fitted);
    click(form, u"Command4"_s); // the check passes: the next record
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(box1->text(), fittingName(mona));
    QCOMPARE(fx->scalar(u"SELECT Name FROM Data2009 WHERE ID=?"_s, {id}).toString(), fitted);
}

void TestForm3Records::coveredBoxIsNoTabStop_data()
{
    QTest::addColumn<int>("title");
    QTest::addColumn<bool>("covered");
    QTest::newRow("inspector: the subject panel covers it") << 5 << true;
    QTest::newRow("director: the box shows") << 1 << false;
}

void TestForm3Records::coveredBoxIsNoTabStop()
{
    // Tab round the whole record: the last-year box is a stop only while
    // it can be seen, and typing while the subject panel covers it never
    // reaches the record.
    QFETCH(int, title);
    QFETCH(bool, covered);
    const qint64 id = addValid(ahmed, title, u"29001011234561"_s);
    EmployeeWindow *form = openForm3();
    QCOMPARE(!child(form, u"Frame1"_s)->isHidden(), covered);
    QLineEdit *year = box(form, u"Text17"_s);
    enter(box(form, u"Text1"_s));
    QSet<QString> stops;
    for (int i = 0; i < 80; ++i) {
        QWidget *at = QApplication::focusWidget();
        if (at == year && !stops.contains(u"Text17"_s))
            typeText(year, u"27"_s);
        stops << (at ? at->objectName() : QString());
        QTest::keyClick(at ? at : form, Qt::Key_Tab);
    }
    QVERIFY(stops.contains(u"Text20"_s)); // the round was whole
    QCOMPARE(stops.contains(u"Text17"_s), !covered);
    form->close();
    QCOMPARE(fx->scalar(u"SELECT EdaryYear FROM Data2009 WHERE ID=?"_s, {id}).toString(),
             covered ? QString() : u"27"_s);
}

QTEST_MAIN(TestForm3Records)
#include "tst_form3records.moc"
