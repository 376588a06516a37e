#pragma once

// Shared helpers of the employee window tests: open Form3 as the main menu
// does, type with real key events, and read what the user sees.
#include "employees/employeewindow.h"
#include "employees/namegauge.h"
#include "kit/navigator.h"
#include "testsupport.h"
#include "form3texts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace form3kit {

using namespace Qt::Literals::StringLiterals;

inline QWidget *stubWindow(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}

// The menu and the font window stand in as empty windows with their names.
inline void registerWindows()
{
    Navigator::clearRegistry();
    Navigator::registerWindow(u"Form3"_s, [] { return createEmployeeWindow(); });
    Navigator::registerWindow(u"Form1"_s, [] { return stubWindow(u"Form1"_s); });
    Navigator::registerWindow(u"Form5"_s, [] { return stubWindow(u"Form5"_s); });
}

// As the menu's button does: take the name box (creating the window), put the
// greeting into an empty one, set the face, show. Then the start-up step.
inline EmployeeWindow *showForm3AsMenu()
{
    auto *form = qobject_cast<EmployeeWindow *>(Navigator::get(u"Form3"_s));
    if (!form)
        return nullptr;
    auto *name = form->findChild<QLineEdit *>(u"Text1"_s);
    if (name->text().isEmpty())
        name->setText(expected(u"greeting"_s));
    QFont face = name->font();
    face.setFamily(u"AGA Juhyna Regular"_s);
    name->setFont(face);
    form->show();
    return form;
}

inline EmployeeWindow *openForm3(bool runStartUp = true)
{
    EmployeeWindow *form = showForm3AsMenu();
    if (!form)
        return nullptr;
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form))
        qWarning("Form3 did not become active");
    if (runStartUp)
        form->startUp();
    return form;
}

template <class T = QWidget> T *child(QWidget *form, const QString &name)
{
    T *w = form->findChild<T *>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

inline QLineEdit *box(QWidget *form, const QString &name) { return child<QLineEdit>(form, name); }
inline QComboBox *combo(QWidget *form, const QString &name) { return child<QComboBox>(form, name); }
inline QLabel *label(QWidget *form, const QString &name) { return child<QLabel>(form, name); }

inline void click(QWidget *form, const QString &name)
{
    QWidget *w = child(form, name);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Gives a box the focus the way a user does: a mouse click into it.
inline void enter(QLineEdit *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Real key presses and releases for any text, Arabic included.
inline void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const Qt::Key key = c.unicode() < 128 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode())
                                                                       : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

// Click into a box, select what it holds (as with the mouse) and type over it.
inline void retype(QLineEdit *b, const QString &text)
{
    enter(b);
    b->selectAll();
    if (text.isEmpty())
        QTest::keyClick(b, Qt::Key_Delete);
    else
        typeText(b, text);
}

// Leaves the focused box with Tab.
inline void tabAway(QWidget *w) { QTest::keyClick(w, Qt::Key_Tab); }

// Picks an entry of a list by its shown text with the keyboard, as a user does.
inline bool choose(QComboBox *c, const QString &text)
{
    const int at = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0)
        return false;
    c->setFocus(Qt::TabFocusReason);
    if (c->isEditable()) {
        // An editable list keeps Home for its text: pick from the open list instead.
        c->showPopup();
        QAbstractItemView *view = c->view();
        const QModelIndex index = view->model()->index(at, c->modelColumn());
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        // The closed popup hands activation back to the window.
        c->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(c->window()))
            return false;
        return c->currentIndex() == at && c->currentText() == text;
    }
    QTest::keyClick(c, Qt::Key_Home);
    for (int i = 0; i < at; ++i)
        QTest::keyClick(c, Qt::Key_Down);
    return c->currentIndex() == at;
}

// Passes the mouse over the collapsed staff panel's strip (twice, at two
// points, so that a pointer left there by an earlier test still moves).
inline void slideOut(QWidget *form)
{
    QWidget *panel = child(form, u"Frame2"_s);
    QTest::mouseMove(panel, QPoint(1, 60));
    QTest::mouseMove(panel, QPoint(2, 100));
}

inline bool gaugeGreen(QWidget *form)
{
    return label(form, u"Label9"_s)->palette().color(QPalette::Window) == QColor(0, 192, 0);
}
inline bool gaugeRed(QWidget *form)
{
    return label(form, u"Label9"_s)->palette().color(QPalette::Window) == QColor(255, 0, 0);
}

// A name that the gauge finds suitable: kashidas stretch it after its first letter.
inline QString fittingName(const QString &base)
{
    QString name = base;
    const QChar kashida(0x0640);
    for (int i = 0; i < 200 && nameWidthTwips(name) <= kGaugeLowTwips; ++i)
        name.insert(1, kashida);
    return nameWidthSuitable(nameWidthTwips(name)) ? name : QString();
}

inline QStringList gridNames(QWidget *form)
{
    auto *grid = child<QTableView>(form, u"DBGrid1"_s);
    QStringList names;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        names << grid->model()->index(r, 0).data().toString();
    return names;
}

// Names of the titles as the seed stores them (TopTitel.Num -> Titel).
inline QString titleText(Fixture &fx, int num)
{
    return fx.scalar(u"SELECT Titel FROM TopTitel WHERE Num=?"_s, {num}).toString();
}

// A qualification in the example's form: it passes the year rule.
inline const QString commerce = u"\u0628.\u062a\u062c\u0627\u0631\u0629 1985"_s;

// Stores an employee whose record passes the check, with `more` on top.
inline qint64 addValidEmployee(Fixture &fx, const QString &base, int title, const QString &id,
                               const QVariantMap &more = {})
{
    QVariantMap fields{{u"Name"_s, fittingName(base)}, {u"TitelIn"_s, title}, {u"Num14"_s, id},
                       {u"Moahal"_s, commerce}, {u"Moahalyear"_s, u"1985"_s}, {u"Kind"_s, 1},
                       {u"JopJop"_s, 10}, {u"KaKa"_s, 2}, {u"Daraga"_s, 1}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        fields.insert(it.key(), it.value());
    return fx.addEmployee(fields);
}

} // namespace form3kit
