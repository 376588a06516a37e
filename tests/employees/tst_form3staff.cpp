// The staff panel of the employee window: the name grid and the keyboard,
// deleting from the grid, the ordering caption, and names in the order an
// Arabic reader looks for them.
// Long by choice: the panel's cases share one window fixture.
#include "form3kit.h"
#include "form3texts.h"

#include "data/datacontrol.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QWindow>

using namespace form3kit;

namespace {
const QString ahmed = u"أحمد محمد علي"_s;
const QString mona = u"منى سالم حسن"_s;
const QString samir = u"سمير فؤاد عمر"_s;

// The control a focus widget belongs to (an editable list's own line edit
// counts as the list).
QString controlName(QWidget *w)
{
    while (w && (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_"_s)))
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}
} // namespace

class TestForm3Staff : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tabPassesTheGridOnce_data();
    void tabPassesTheGridOnce();
    void keysInTheGridKeepTheRecord();
    void gridDelete_data();
    void gridDelete();
    void doubleClickOnTheSwitchIsOneClick();
    void switchCaptionClearOfDeleteButton();
    void alphabeticalOrderingOfArabicNames();
    void reviewWalksTheHeldRecords();
    void reviewFromTheKeyboard();
    void searchMissThenDelete_data();
    void searchMissThenDelete();
    void reviewFitsEveryName();

private:
    std::unique_ptr<Fixture> fx;
};

void TestForm3Staff::init()
{
    fx = std::make_unique<Fixture>();
    QVERIFY(loadTestFont());
    registerWindows();
}

void TestForm3Staff::cleanup()
{
    fx.reset();
}

void TestForm3Staff::tabPassesTheGridOnce_data()
{
    QTest::addColumn<bool>("panelOpen");
    QTest::newRow("panel open") << true;
    QTest::newRow("panel collapsed") << false;
}

void TestForm3Staff::tabPassesTheGridOnce()
{
    // A clerk tabs round the whole window from the third wish box: the
    // record never changes and no check runs (the record on screen would
    // fail it); the grid is one stop while the panel is open, none when it
    // is collapsed, and no hidden control of the panel is reached.
    QFETCH(bool, panelOpen);
    addValidEmployee(*fx, ahmed, 5, u"29001011234561"_s);
    addValidEmployee(*fx, mona, 5, u"29001011234562"_s);
    addValidEmployee(*fx, samir, 5, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    QLineEdit *id = box(form, u"Text4"_s);
    retype(id, u"12"_s); // a wrong national ID
    if (panelOpen)
        slideOut(form);
    const int row = form->dataControl(u"Data1"_s)->recordset().absolutePosition();

    QLineEdit *wish3 = box(form, u"Text15"_s);
    enter(wish3);
    QStringList stops;
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString now = controlName(QApplication::focusWidget());
        if (now == u"Text15"_s)
            break;
        stops << now;
    }
    QVERIFY2(stops.size() < 80, "Tab never came back to the third wish box");
    QVERIFY2(stops.count(u"DBGrid1"_s) == (panelOpen ? 1 : 0), qPrintable(stops.join(u' ')));
    if (!panelOpen)
        for (const QString &hidden : {u"DBCombo11"_s, u"Text19"_s, u"Command7"_s, u"Command8"_s, u"Command9"_s})
            QVERIFY2(!stops.contains(hidden), qPrintable(hidden));
    QCOMPARE(form->dataControl(u"Data1"_s)->recordset().absolutePosition(), row);
    QCOMPARE(id->text(), u"12"_s);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
}

void TestForm3Staff::keysInTheGridKeepTheRecord()
{
    addValidEmployee(*fx, ahmed, 5, u"29001011234561"_s);
    addValidEmployee(*fx, mona, 5, u"29001011234562"_s);
    addValidEmployee(*fx, samir, 5, u"29001011234563"_s);
    for (int i = 0; i < 40; ++i) // enough rows to scroll
        addValidEmployee(*fx, samir, 6, u"290010112346%1"_s.arg(i, 2, 10, QLatin1Char('0')));
    EmployeeWindow *form = openForm3();
    slideOut(form);
    auto *grid = child<QTableView>(form, u"DBGrid1"_s);
    // The mouse chooses the second name: that is how the row changes.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(mona));
    QVERIFY2(grid->hasFocus(), qPrintable(controlName(QApplication::focusWidget()) + u" active "_s + QString::number(form->isActiveWindow())));
    retype(box(form, u"Text4"_s), u"12"_s); // the record would now fail the check
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
    QVERIFY2(grid->hasFocus(), qPrintable(controlName(QApplication::focusWidget())));

    const QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_Down, {}},     {Qt::Key_Up, {}},        {Qt::Key_Up, {}},    {Qt::Key_PageDown, {}},
        {Qt::Key_End, {}},      {Qt::Key_Home, {}},      {Qt::Key_Left, {}},  {Qt::Key_Right, {}},
        {Qt::Key_Space, {}},    {Qt::Key_Return, {}},    {Qt::Key_End, Qt::ControlModifier},
        {Qt::Key_Down, Qt::ShiftModifier}};
    for (const auto &[key, modifiers] : keys) {
        QTest::keyClick(grid, key, modifiers);
        QCOMPARE(grid->currentIndex().row(), 1);
    }
    typeText(grid, u"سم"_s); // letters search nothing out
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(mona));
    QCOMPARE(box(form, u"Text4"_s)->text(), u"12"_s);

    // Arrow keys still scroll the list, without choosing.
    QTest::keyClick(grid, Qt::Key_Home);
    const int top = grid->verticalScrollBar()->value();
    QTest::keyClick(grid, Qt::Key_PageDown);
    QVERIFY(grid->verticalScrollBar()->value() > top);
    QCOMPARE(grid->currentIndex().row(), 1);

    // Tab leaves the grid and Shift+Tab comes back to it, with the record unchanged.
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(!grid->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(grid->hasFocus());
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(mona));
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
}

void TestForm3Staff::gridDelete_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered yes") << true;
    QTest::newRow("answered no") << false;
}

void TestForm3Staff::gridDelete()
{
    QFETCH(bool, yes);
    addValidEmployee(*fx, ahmed, 5, u"29001011234561"_s);
    const qint64 m = addValidEmployee(*fx, mona, 5, u"29001011234562"_s);
    addValidEmployee(*fx, samir, 5, u"29001011234563"_s);
    EmployeeWindow *form = openForm3();
    slideOut(form);
    auto *grid = child<QTableView>(form, u"DBGrid1"_s);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(mona));

    fx->fake.answer = yes;
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(fx->fake.questions, QStringList{expected(u"delete question"_s) + u"\n\n"_s + fittingName(mona) + u"\n"_s
                                             + expected(u"delete id label"_s) + u"29001011234562"_s});
    QVERIFY(fx->fake.messages.isEmpty());
    if (yes) {
        // As the delete button does: gone, the list read again, its first name current.
        QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009 WHERE ID=?"_s, {m}).toInt(), 0);
        QCOMPARE(gridNames(form), (QStringList{fittingName(ahmed), fittingName(samir)}));
        QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(ahmed));
        QCOMPARE(label(form, u"Label9"_s)->text(), fittingName(ahmed));
        QCOMPARE(form->recordCount(), 2);
    } else {
        QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 3);
        QCOMPARE(gridNames(form).size(), 3);
        QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(mona));
    }
}

void TestForm3Staff::doubleClickOnTheSwitchIsOneClick()
{
    addValidEmployee(*fx, samir, 1, u"29001011234563"_s);
    addValidEmployee(*fx, ahmed, 6, u"29001011234561"_s);
    EmployeeWindow *form = openForm3();
    slideOut(form);
    QSignalSpy reads(form->dataControl(u"Data1"_s), &DataControl::reloaded);
    QLabel *sw = label(form, u"Label31"_s);
    // As the window system delivers it: press, release, press (a double-click), release.
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, sw->mapTo(form, sw->rect().center()));
    QCOMPARE(reads.size(), 1);
    QCOMPARE(sw->text(), expected(u"title offer"_s));
    QCOMPARE(gridNames(form), (QStringList{fittingName(ahmed), fittingName(samir)}));
    // A single click after it is a click of its own.
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, sw->mapTo(form, sw->rect().center()));
    QCOMPARE(reads.size(), 2);
    QCOMPARE(sw->text(), expected(u"alphabetical offer"_s));
}

void TestForm3Staff::switchCaptionClearOfDeleteButton()
{
    addValidEmployee(*fx, ahmed, 6, u"29001011234561"_s);
    EmployeeWindow *form = openForm3();
    slideOut(form);
    QWidget *del = child(form, u"Command7"_s);
    for (int i = 0; i < 3; ++i) { // alphabetical, title, alphabetical
        click(form, u"Label31"_s);
        for (const char *name : {"Label31", "Label32"}) {
            QLabel *caption = label(form, QString::fromLatin1(name));
            const QRect drawn(caption->pos(), QSize(caption->fontMetrics().horizontalAdvance(caption->text()),
                                                   caption->height()));
            QVERIFY2(!drawn.intersects(del->geometry()), name);
            QVERIFY2(caption->geometry().right() < child(form, u"Frame2"_s)->width(), name);
        }
    }
}

void TestForm3Staff::alphabeticalOrderingOfArabicNames()
{
    // The names are stored in a muddled order; the alphabetical ordering and
    // the grid show them as a dictionary does: kashidas count for nothing,
    // the alef forms stand together, a space ends a word before a letter.
    const QStringList inOrder = {u"آمال فؤاد"_s,    u"إبراهيم حسن"_s, u"احمد سامي"_s,   u"أحمد سعيد"_s,
                                 u"عبد الله نبيل"_s, u"عبدالله رضا"_s,  u"علي حسن"_s,     u"عليم فاروق"_s,
                                 u"محمد عبد الله"_s, u"مـــحمد علي"_s,  u"مصطفى كامل"_s};
    QStringList stored = inOrder;
    std::reverse(stored.begin(), stored.end());
    stored.swapItemsAt(0, 4);
    int serial = 10;
    QStringList fitted;
    for (const QString &n : inOrder)
        fitted << fittingName(n);
    for (const QString &n : stored)
        addValidEmployee(*fx, n, 5, u"290010112345%1"_s.arg(serial++));
    EmployeeWindow *form = openForm3();
    slideOut(form);
    click(form, u"Label31"_s);
    QCOMPARE(gridNames(form), fitted);
    QCOMPARE(box(form, u"Text1"_s)->text(), fitted.first());
    // Moving through the list follows the same order.
    click(form, u"Command5"_s);
    QCOMPARE(box(form, u"Text1"_s)->text(), fitted.last());
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
}

void TestForm3Staff::searchMissThenDelete_data()
{
    QTest::addColumn<bool>("review");
    QTest::newRow("title ordering") << false;
    QTest::newRow("review list, the ID outside it") << true;
}

void TestForm3Staff::searchMissThenDelete()
{
    // An ID one digit off: the clerk is told, the first record of the list
    // is shown and the box lets the ID go; the delete that follows names
    // that first record, and Enter (its "لا") deletes nobody.
    QFETCH(bool, review);
    addValidEmployee(*fx, ahmed, 1, u"29001011234561"_s);
    addValidEmployee(*fx, mona, 2, u"29001011234562"_s);
    addValidEmployee(*fx, samir, 3, u"29001011234563"_s, {{u"Moahalyear"_s, QVariant()}}); // held: no year
    EmployeeWindow *form = openForm3();
    enter(box(form, u"Text1"_s));
    slideOut(form);
    if (review)
        click(form, u"Command10"_s);
    const QString first = review ? fittingName(samir) : fittingName(ahmed);
    const QString firstId = review ? u"29001011234563"_s : u"29001011234561"_s;
    QCOMPARE(box(form, u"Text1"_s)->text(), first);
    if (!review)
        click(form, u"Command4"_s); // away from the first record

    QLineEdit *find = box(form, u"Text19"_s);
    enter(find);
    // In the review list Mona's own ID: she is there, only not in this list.
    const QString typed = review ? u"29001011234562"_s : u"29001011234569"_s;
    typeText(find, typed);
    QTest::keyClick(find, Qt::Key_Return);
    QString said = expected(u"search miss"_s).arg(typed);
    if (review)
        said += u"\n"_s + expected(u"search outside review"_s);
    QCOMPARE(fx->fake.messages, QStringList{said});
    QCOMPARE(find->text(), QString());
    QCOMPARE(box(form, u"Text1"_s)->text(), first);
    QCOMPARE(box(form, u"Text4"_s)->text(), firstId);

    fx->fake.messages.clear();
    fx->fake.answer = false; // Enter: the question's default
    click(form, u"Command7"_s);
    QCOMPARE(fx->fake.questions, QStringList{expected(u"delete question"_s) + u"\n\n"_s + first + u"\n"_s
                                             + expected(u"delete id label"_s) + firstId});
    QCOMPARE(fx->scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 3);
    QCOMPARE(box(form, u"Text1"_s)->text(), first);
    QVERIFY(fx->fake.messages.isEmpty());
}

void TestForm3Staff::reviewFitsEveryName()
{
    // After an import the names the gauge refuses are fitted at once: the
    // clerk reads every change, and nothing is stored before their yes.
    QString wide = fittingName(mona);
    while (nameWidthTwips(wide) < kGaugeHighTwips)
        wide.insert(1, QChar(0x0640));
    const QString narrow = ahmed;             // no kashida: too short for the gauge
    const QString noJoint = u"داود رزاز"_s;   // no letter joins the next
    const qint64 a = addValidEmployee(*fx, ahmed, 1, u"29001011234561"_s, {{u"Name"_s, narrow}});
    const qint64 m = addValidEmployee(*fx, mona, 2, u"29001011234562"_s, {{u"Name"_s, wide}});
    const qint64 d = addValidEmployee(*fx, noJoint, 3, u"29001011234563"_s, {{u"Name"_s, noJoint}});
    addValidEmployee(*fx, samir, 0, u"29001011234564"_s); // held for its title, its name suitable
    addValidEmployee(*fx, u"هالة فريد"_s, 4, u"29001011234565"_s); // not held
    EmployeeWindow *form = openForm3();
    slideOut(form);
    auto *fit = child<QPushButton>(form, u"Command12"_s);
    QVERIFY(fit->isHidden()); // offered over the review list only
    click(form, u"Command10"_s);
    QVERIFY(fit->isVisible());
    // The heading beside it stays clear of it.
    QVERIFY(label(form, u"Label34"_s)->x() > fit->geometry().right());
    auto storedName = [&](qint64 id) { return fx->scalar(u"SELECT Name FROM Data2009 WHERE ID=?"_s, {id}).toString(); };

    fx->fake.answer = false;
    click(form, u"Command12"_s);
    QCOMPARE(fx->fake.questions.size(), 1);
    const QStringList lines = fx->fake.questionLists.constFirst();
    QCOMPARE(lines.size(), 3); // two fitted, then the one that cannot be, with why
    QVERIFY2(lines.at(2).startsWith(noJoint) && lines.at(2).size() > noJoint.size() + 10, qPrintable(lines.at(2)));
    QCOMPARE(storedName(a), narrow);
    QCOMPARE(storedName(m), wide);

    fx->fake.answer = true;
    click(form, u"Command12"_s);
    QCOMPARE(fx->fake.questions.size(), 2);
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    for (qint64 id : {a, m}) {
        const QString name = storedName(id);
        QVERIFY2(nameWidthSuitable(nameWidthTwips(name)), qPrintable(name));
        QVERIFY2(lines.join(u'\n').contains(name), qPrintable(name)); // as listed
    }
    QCOMPARE(QString(storedName(a)).remove(QChar(0x0640)), narrow);
    QCOMPARE(QString(storedName(m)).remove(QChar(0x0640)), mona);
    QCOMPARE(storedName(d), noJoint);
    // The list is read again: the fitted names have left it.
    QCOMPARE(gridNames(form), (QStringList{fittingName(samir), noJoint}));
    // The switch leaves the review list, and the offer with it.
    QTest::mouseClick(label(form, u"Label31"_s), Qt::LeftButton);
    QVERIFY(fit->isHidden());
    QCOMPARE(gridNames(form).size(), 5);
}

QTEST_MAIN(TestForm3Staff)
#include "tst_form3staff.moc"

void TestForm3Staff::reviewWalksTheHeldRecords()
{
    // After an import the clerk puts right, in one pass, the records the
    // check would hold: the review list holds only those, in the title
    // ordering, and the ordinary buttons walk it.
    const QString badr = u"بدر كامل يونس"_s;
    QString wide = fittingName(mona);
    while (nameWidthTwips(wide) < kGaugeHighTwips)
        wide.insert(1, QChar(0x0640));
    addValidEmployee(*fx, ahmed, 1, u"29001011234561"_s);
    addValidEmployee(*fx, mona, 2, u"29001011234562"_s, {{u"Name"_s, wide}});
    addValidEmployee(*fx, samir, 3, u"29001011234563"_s, {{u"Moahalyear"_s, QVariant()}});
    addValidEmployee(*fx, badr, 0, u"29001011234564"_s); // the empty title
    addValidEmployee(*fx, u"هالة"_s, 4, u"29001011234565"_s, {{u"Name"_s, QString()}}); // no name: never held
    EmployeeWindow *form = openForm3();
    slideOut(form);
    auto *review = child<QPushButton>(form, u"Command10"_s);
    QCOMPARE(review->accessibleName(), u"سجلات للمراجعة"_s);
    click(form, u"Command10"_s);
    QCOMPARE(gridNames(form), (QStringList{fittingName(badr), wide, fittingName(samir)}));
    QCOMPARE(label(form, u"Label34"_s)->text(), u"سجلات للمراجعة (3)"_s);
    QCOMPARE(label(form, u"Label31"_s)->text(), expected(u"title offer"_s));
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(badr));
    QVERIFY(gaugeGreen(form)); // measured on arrival

    // Each record holds the clerk until it is put right.
    click(form, u"Command4"_s);
    QCOMPARE(fx->fake.messages, QStringList{expected(u"no title"_s)});
    fx->fake.messages.clear();
    QVERIFY(choose(combo(form, u"DBCombo2"_s), titleText(*fx, 5)));
    click(form, u"Command4"_s);
    QCOMPARE(box(form, u"Text1"_s)->text(), wide);
    click(form, u"Command4"_s);
    QCOMPARE(fx->fake.messages, QStringList{expected(u"name width"_s)});
    fx->fake.messages.clear();
    retype(box(form, u"Text1"_s), fittingName(mona));
    click(form, u"Command4"_s);
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(samir));
    retype(box(form, u"Text2"_s), commerce);
    tabAway(box(form, u"Text2"_s));
    click(form, u"Command4"_s); // the last of the list: it stays, without a message
    QVERIFY2(fx->fake.messages.isEmpty(), qPrintable(fx->fake.messages.join(u'|')));
    QCOMPARE(box(form, u"Text1"_s)->text(), fittingName(samir));

    // Asked again, the list is read afresh: nothing is left to put right.
    click(form, u"Command10"_s);
    QVERIFY(gridNames(form).isEmpty());
    QCOMPARE(label(form, u"Label34"_s)->text(), u"سجلات للمراجعة (0)"_s);
    // The switch goes back to the title ordering, all records in it.
    QTest::mouseClick(label(form, u"Label31"_s), Qt::LeftButton);
    QCOMPARE(gridNames(form).size(), 5);
    QCOMPARE(fx->scalar(u"SELECT TitelIn FROM Data2009 WHERE Num14='29001011234564'"_s).toInt(), 5);
    QCOMPARE(fx->scalar(u"SELECT Moahalyear FROM Data2009 WHERE Num14='29001011234563'"_s).toString(), u"1985"_s);
}

void TestForm3Staff::reviewFromTheKeyboard()
{
    // With the panel collapsed the review list is one key away, and the
    // panel opens to show it.
    addValidEmployee(*fx, ahmed, 1, u"29001011234561"_s);
    addValidEmployee(*fx, mona, 2, u"12"_s);
    EmployeeWindow *form = openForm3();
    QWidget *panel = child(form, u"Frame2"_s);
    const int collapsed = panel->width();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(gridNames(form), QStringList{fittingName(mona)});
    QVERIFY(panel->width() > collapsed);
    QVERIFY(child(form, u"Command10"_s)->focusPolicy() != Qt::NoFocus);
}
