#include "app/importwindow.h"
#include "app/mainmenu.h"
#include "app/windows.h"
#include "kit/navigator.h"
#include "accessreadermain.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollArea>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

// Under a real window manager, with its frames and title bars, every
// window holds all its controls whole and stays on the screen, each time it
// opens. Run on a private X server with openbox (see under_openbox.sh).
class TestWindowGeometry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void controlsAreWholeEveryOpening_data();
    void controlsAreWholeEveryOpening();
    void importReportIsWhole();
    void titleBarChangedWhileOpen();
};

namespace {

// Controls the form itself places partly above or left of the window: they
// are shown cut there by design.
bool croppedByDesign(const QWidget *window, const QWidget *c)
{
    return window->objectName() == u"Form1" && c->objectName() == u"Image1";
}

QString describe(const QWidget *c, const QRect &r)
{
    return u"%1 (%2,%3 %4x%5)"_s.arg(c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className())
                                                               : c->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// The window with the frame the window system reports now (the widget's
// own copy of the frame may lag behind a redecoration).
QRect outerRect(const QWidget *window)
{
    return window->geometry().marginsAdded(window->windowHandle()->frameMargins());
}

// The surface a window's controls scroll on when the screen is too small
// for them, if `w` is that surface.
QScrollArea *scrollingSurface(const QWidget *w)
{
    QWidget *viewport = w->parentWidget();
    auto *scroll = qobject_cast<QScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
    return scroll && scroll->widget() == w && scroll->objectName() == u"ScreenScroll" ? scroll : nullptr;
}

// A control's rectangle in `to`'s coordinates as its containers up to `to`
// let it be seen (what a container cuts off is its own design); the
// surface it scrolls on, if any, in `surface`.
QRect seenIn(QWidget *c, QWidget *to, QScrollArea **surface)
{
    *surface = nullptr;
    QRect shown(c->mapTo(to, QPoint(0, 0)), c->size());
    for (QWidget *p = c->parentWidget(); p && p != to; p = p->parentWidget()) {
        if (QScrollArea *scroll = scrollingSurface(p)) {
            *surface = scroll;
            return shown;
        }
        shown &= QRect(p->mapTo(to, QPoint(0, 0)), p->size());
    }
    return shown;
}

// What is cut off, off the screen or out of reach; empty when every control
// of the window can be seen whole, at once or by scrolling to it.
QStringList problems(QWidget *window)
{
    QStringList found;
    const QRect screen = window->screen()->availableGeometry();
    if (!screen.contains(outerRect(window)))
        found << u"window off the screen: "_s + describe(window, outerRect(window));
    const QRect inside = window->rect();
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *c : children) {
        if (!c->isVisible() || c->isWindow())
            continue;
        QScrollArea *scroll = nullptr;
        QRect shown = seenIn(c, window, &scroll);
        if (shown.isEmpty())
            continue;
        QWidget *surface = scroll ? scroll->widget() : window;
        const QRect room = scroll ? surface->rect() : inside;
        if (scroll) {
            // On the surface: within it, so that scrolling reaches it.
            QScrollArea *inner = nullptr;
            shown = seenIn(c, surface, &inner);
            if (shown.isEmpty())
                continue;
        }
        QRect need = shown;
        if (Navigator::isTravelling(c)) // it runs across the window: its height only
            need = QRect(room.left(), shown.top(), room.width(), shown.height());
        if (croppedByDesign(window, c))
            need.setTopLeft(QPoint(qMax(0, need.left()), qMax(0, need.top())));
        if (!room.contains(need)) {
            found << (scroll ? u"beyond the scrolling surface: "_s : u"cut off: "_s) + describe(c, need);
            continue;
        }
        if (scroll) {
            // Scrolled to as a keyboard or a wheel would: whole in the view
            // unless larger than it.
            const QRect view(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
            if (!inside.contains(view)) {
                found << u"scroll view cut off: "_s + describe(scroll, view);
                continue;
            }
            if (need.width() > view.width() || need.height() > view.height())
                continue; // its parts are checked one by one
            scroll->ensureVisible(need.center().x(), need.center().y(), need.width() / 2 + 1, need.height() / 2 + 1);
            need.moveTopLeft(surface->mapTo(window, need.topLeft()));
            if (!view.contains(need)) {
                found << u"not reached by scrolling: "_s + describe(c, need);
                continue;
            }
        }
        if (!screen.contains(QRect(window->mapToGlobal(need.topLeft()), need.size())))
            found << u"off the screen: "_s + describe(c, need);
    }
    return found;
}

// The fake platform tells the windows of the screen they really are on.
void onRealScreen(Fixture &f)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    f.fake.screen = QSize(toTwips(screen->size().width()), toTwips(screen->size().height()));
}

bool framed(QWidget *window)
{
    const bool frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
    return frameless || window->windowHandle()->frameMargins().top() > 0;
}

// Centred on the screen by the outer size it took.
bool centred(const QWidget *window)
{
    const QPoint off = outerRect(window).center() - window->screen()->geometry().center();
    return qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1;
}

QWidget *waitForWindow(const QString &name)
{
    QWidget *w = nullptr;
    if (!QTest::qWaitFor([&] { return (w = Navigator::find(name)) && w->isVisible(); }))
        return nullptr;
    return QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

void click(QWidget *window, const QString &button)
{
    auto *b = window->findChild<QAbstractButton *>(button);
    QVERIFY2(b, qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

// Checks a shown window: once the window manager has framed it, nothing is
// cut off and it lies on the screen, every control reached at once or by
// scrolling when the screen is too small for them; it is never smaller than
// the office's outer size (as the screen allows), a frameless one is exactly
// that, and a window given a size is centred by the outer size it took.
#define CHECK_WHOLE(window, given)                                                                            \
    do {                                                                                                      \
        QTRY_VERIFY_WITH_TIMEOUT(framed(window), 10000);                                                      \
        QTRY_VERIFY2_WITH_TIMEOUT(problems(window).isEmpty(),                                                 \
                                  qPrintable(window->objectName() + u": "_s + problems(window).join(u"; "_s)), \
                                  10000);                                                                     \
        const QSize outer = outerRect(window).size();                                                         \
        const QSize fits = given.boundedTo(window->screen()->availableGeometry().size());                     \
        if (window->windowFlags().testFlag(Qt::FramelessWindowHint) && !window->findChild<QScrollArea *>(u"ScreenScroll"_s)) \
            QCOMPARE(outer, fits);                                                                            \
        else                                                                                                  \
            QVERIFY2(outer.width() >= fits.width() && outer.height() >= fits.height(),                        \
                     qPrintable(describe(window, outerRect(window))));                                        \
        if (!given.isEmpty())                                                                                 \
            QTRY_VERIFY2_WITH_TIMEOUT(centred(window), qPrintable(describe(window, outerRect(window))),       \
                                      10000);                                                                 \
    } while (false)

void TestWindowGeometry::initTestCase()
{
    // The point is a real window manager: the offscreen platform would pass
    // without showing anything.
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QVERIFY(loadTestFont());
}

void TestWindowGeometry::cleanup()
{
    closeAllWindows();
    Navigator::clearRegistry();
    platform().importQuestions = {};
}

void TestWindowGeometry::controlsAreWholeEveryOpening_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("given"); // outer size, pixels
    QTest::newRow("directorate") << u"Form2"_s << QSize(twips(8005), twips(6285));
    QTest::newRow("employees") << u"Form3"_s << QSize(twips(12825), twips(9285));
    QTest::newRow("reports") << u"Reportes"_s << QSize(twips(7260), twips(3315));
    QTest::newRow("about") << u"form4"_s << QSize(twips(6660), twips(9060));
    QTest::newRow("backup") << u"Re"_s << QSize(twips(4680), twips(1965));
    QTest::newRow("font") << u"Form5"_s << QSize(twips(4815), twips(3090));
}

void TestWindowGeometry::controlsAreWholeEveryOpening()
{
    QFETCH(QString, window);
    QFETCH(QSize, given);
    Fixture f;
    onRealScreen(f);
    f.exec(u"UPDATE REP SET Repeat=1"_s);
    registerProgramWindows();
    // The font window has its words to say only while the face is missing.
    if (window == u"Form5")
        unloadTestFont();
    const auto faceBack = qScopeGuard([] { loadTestFont(); });

    const QSize menuGiven(twips(5895), twips(5820));
    QSize menuSize;
    for (int opening = 1; opening <= 2; ++opening) {
        // The menu, at first and again after the window.
        auto *menu = qobject_cast<MainMenu *>(opening == 1 ? Navigator::show(u"Form1"_s) : waitForWindow(u"Form1"_s));
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        menu->timer1()->stop(); // the face check would hand over to the font window
        CHECK_WHOLE(menu, menuGiven);
        if (opening == 1)
            menuSize = outerRect(menu).size();
        else
            QTRY_COMPARE(outerRect(menu).size(), menuSize);

        // Opened from the menu as the clerk does.
        if (window == u"Form2")
            click(menu, u"Command1"_s);
        else if (window == u"Form3")
            click(menu, u"Command2"_s);
        else if (window == u"Reportes")
            click(menu, u"Command4"_s);
        else if (window == u"Re")
            click(menu, u"Command5"_s);
        else if (window == u"form4")
            menu->findChild<QAction *>(u"Tareef"_s)->trigger();
        else
            Navigator::switchTo(menu, window); // after the face check
        QWidget *w = waitForWindow(window);
        QVERIFY2(w, qPrintable(window));
        CHECK_WHOLE(w, given);
        // Taller than the screen (at twice the size): its controls scroll.
        if (given.height() > w->screen()->availableGeometry().height())
            QVERIFY2(w->findChild<QScrollArea *>(u"ScreenScroll"_s), qPrintable(window));

        if (window == u"Form3") {
            // The staff panel slides out under the mouse, with its buttons at the bottom.
            auto *panel = w->findChild<QGroupBox *>(u"Frame2"_s);
            QVERIFY(panel);
            QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(panel, &move);
            QCOMPARE(panel->width(), twips(4815));
            for (const QString &button : {u"Command8"_s, u"Command9"_s})
                QVERIFY(panel->findChild<QAbstractButton *>(button)->isVisible());
            CHECK_WHOLE(w, given);
        }

        // Back to the menu.
        if (window == u"Form2" || window == u"Reportes")
            click(w, u"Command1"_s);
        else
            Navigator::switchTo(w, u"Form1"_s);
        QTRY_VERIFY(!Navigator::find(window));
    }
}

void TestWindowGeometry::importReportIsWhole()
{
    Fixture f;
    onRealScreen(f);
    f.exec(u"UPDATE REP SET Repeat=1"_s);
    f.closeDb();
    registerProgramWindows();
    ImportQuestions answers;
    answers.accessFile = [](QWidget *) { return QStringLiteral(VELMORA_IMPORT_FIXTURES "/access-small.mdb"); };
    answers.yesNo = [](QWidget *, const QString &) { return true; };
    platform().importQuestions = answers;

    auto *menu = qobject_cast<MainMenu *>(Navigator::show(u"Form1"_s));
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->timer1()->stop();
    for (int opening = 1; opening <= 2; ++opening) {
        menu->importAccessFile();
        auto *report = menu->findChild<ImportReportWindow *>();
        QVERIFY(report);
        QVERIFY(QTest::qWaitForWindowExposed(report));
        CHECK_WHOLE(report, QSize(0, 0));
        report->close();
        delete report;
        CHECK_WHOLE(menu, QSize(twips(5895), twips(5820)));
    }
    QVERIFY2(f.fake.messages.isEmpty(), qPrintable(f.fake.messages.join(u'\n')));
}

void TestWindowGeometry::titleBarChangedWhileOpen()
{
    // The window manager redecorates an open window with a taller title bar.
    const QString rc = qEnvironmentVariable("OPENBOX_RC");
    QVERIFY2(!rc.isEmpty(), "OPENBOX_RC: the window manager's settings, as under_openbox.sh gives them");
    QFile file(rc);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray usual = file.readAll();
    file.close();
    const auto redecorate = [&](const QByteArray &settings) {
        QFile out(rc);
        return out.open(QIODevice::WriteOnly) && out.write(settings) == settings.size() && out.flush()
            && QProcess::execute(u"openbox"_s, {u"--reconfigure"_s}) == 0;
    };

    Fixture f;
    onRealScreen(f);
    f.exec(u"UPDATE REP SET Repeat=1"_s);
    registerProgramWindows();
    QWidget *w = Navigator::show(u"Form3"_s);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QSize given(twips(12825), twips(9285));
    CHECK_WHOLE(w, given);
    // Long after opening, as when the user picks another theme (on a slow
    // machine the change only comes sooner, which is checked the same way).
    QTest::qWait(3500);
    const int before = w->windowHandle()->frameMargins().top();

    QByteArray taller = usual;
    taller.replace("<size>24</size>", "<size>40</size>");
    QVERIFY(taller != usual);
    QVERIFY(redecorate(taller));
    QTRY_VERIFY_WITH_TIMEOUT(w->windowHandle()->frameMargins().top() > before, 10000);
    CHECK_WHOLE(w, given);
    QVERIFY(redecorate(usual));
}

VELMORA_TEST_MAIN_READING_ACCESS(TestWindowGeometry)
#include "tst_windowgeometry.moc"
