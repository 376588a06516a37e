/*
 * Tests how Navigator sizes and centres windows through a FakePlatform set by setPlatform for each
 * test. Sizes passed to sizeAndCentre are in twips, made with toTwips, and are checked in pixels.
 * Visible controls can grow the inside size past the given size, but the window stays on the
 * screen. Hidden and travelling controls do not count, and frameless windows keep the size they
 * are given. When the controls need more than the screen, they are moved onto a canvas inside a
 * scroll area, keeping their positions and the tab order. Each test clears the platform at its
 * end, and cleanup closes any windows left open.
 */
#include "kit/navigator.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

// A window's outer size and place: the office's size, centred, but never
// less inside than its controls need and never off the screen.
class TestNavigator : public QObject
{
    Q_OBJECT
private slots:
    // Closes windows left open by a failed QVERIFY, which returns before the test's own close and
    // setPlatform(nullptr).
    void cleanup() { closeAllWindows(); }

    void outerSizeYieldsToControls_data();
    void outerSizeYieldsToControls();
    void mainWindowCountsItsMenuBar();
    void controlsScrollWhenScreenTooSmall_data();
    void controlsScrollWhenScreenTooSmall();
};

namespace {
// Plain controls count toward the size, Hidden ones are hidden before sizing, and Travelling ones
// are marked with Navigator::setTravelling.
enum class Kind { Plain, Hidden, Travelling };
constexpr int givenMinusFrame = -1; // the office's outer size less the frame
// A sentinel for "the screen's length less the frame", resolved by the lambda in
// outerSizeYieldsToControls.
constexpr int screenMinusFrame = -2;
} // namespace

Q_DECLARE_METATYPE(Kind)

void TestNavigator::outerSizeYieldsToControls_data()
{
    QTest::addColumn<QSize>("given"); // outer size, pixels
    QTest::addColumn<QRect>("control");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("frameless");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("inside"); // expected inside size

    // A 1280x1024 screen is big enough for every row; rows meant to hit the screen limit use
    // 640x480.
    const QSize screen(1280, 1024);
    const QSize small(640, 480);
    const QSize given(300, 200);
    QTest::newRow("controls fit") << given << QRect(10, 10, 100, 50) << Kind::Plain << false << screen
                                  << QSize(givenMinusFrame, givenMinusFrame);
    QTest::newRow("control wider") << given << QRect(0, 10, 400, 50) << Kind::Plain << false << screen
                                   << QSize(400, givenMinusFrame);
    // The control reaches from y 150 to 260, past the 200 given, so the expected inside height
    // becomes 260 while the width stays the given width less the frame.
    QTest::newRow("control lower") << given << QRect(10, 150, 100, 110) << Kind::Plain << false << screen
                                   << QSize(givenMinusFrame, 260);
    // A control ending at 296x196 is expected to fit inside the 300x200 given less the frame, so
    // nothing grows.
    QTest::newRow("control touching the edge") << given << QRect(0, 0, 296, 196) << Kind::Plain << false << screen
                                               << QSize(givenMinusFrame, givenMinusFrame);
    QTest::newRow("hidden control") << given << QRect(0, 0, 500, 500) << Kind::Hidden << false << screen
                                    << QSize(givenMinusFrame, givenMinusFrame);
    // The caption is 2000 pixels wide starting at -900, but a travelling control's width is
    // ignored, so the given size stands.
    QTest::newRow("travelling caption") << given << QRect(-900, 20, 2000, 30) << Kind::Travelling << false
                                        << screen << QSize(givenMinusFrame, givenMinusFrame);
    // The height still counts for a travelling caption: 250 + 30 = 280 is taller than the given
    // size, so the height grows to 280.
    QTest::newRow("travelling caption too low") << given << QRect(-900, 250, 2000, 30) << Kind::Travelling
                                                << false << screen << QSize(givenMinusFrame, 280);
    // 900x700 does not fit a 640x480 screen, so both inside lengths are capped at the screen less
    // the frame.
    QTest::newRow("window larger than the screen") << QSize(900, 700) << QRect(10, 10, 50, 50) << Kind::Plain
                                                   << false << small << QSize(screenMinusFrame, screenMinusFrame);
    // The control asks for 1000 pixels of width; the width is capped at the screen less the frame,
    // and the height, which fits, stays as given.
    QTest::newRow("controls larger than the screen") << given << QRect(0, 0, 1000, 100) << Kind::Plain << false
                                                     << small << QSize(screenMinusFrame, givenMinusFrame);
    // A frameless window keeps exactly the given size even though its 400x300 control does not
    // fit.
    QTest::newRow("frameless keeps its size") << given << QRect(0, 0, 400, 300) << Kind::Plain << true << screen
                                              << given;
}

void TestNavigator::outerSizeYieldsToControls()
{
    QFETCH(QSize, given);
    QFETCH(QRect, control);
    QFETCH(Kind, kind);
    QFETCH(bool, frameless);
    QFETCH(QSize, screen);
    QFETCH(QSize, inside);

    // The fake screen size is given in twips, the same unit sizeAndCentre takes.
    FakePlatform fake;
    fake.screen = QSize(toTwips(screen.width()), toTwips(screen.height()));
    setPlatform(&fake);

    auto *w = new QWidget(nullptr, frameless ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    auto *c = new QLabel(QStringLiteral("عنصر"), w);
    c->setGeometry(control);
    if (kind == Kind::Hidden)
        c->hide();
    if (kind == Kind::Travelling)
        Navigator::setTravelling(c);
    Navigator::sizeAndCentre(w, toTwips(given.width()), toTwips(given.height()));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    // The frame is read only after the window is exposed, so the platform has already reported its
    // margins.
    const QMargins m = w->windowHandle()->frameMargins();
    const QSize frame(m.left() + m.right(), m.top() + m.bottom());
    // Resolves a sentinel to a pixel length. For example, givenMinusFrame with given 300 and a
    // frame 16 wide gives 284; any other value is taken as it stands.
    const auto expected = [](int want, int givenLength, int screenLength, int frameLength) {
        if (want == givenMinusFrame)
            return givenLength - frameLength;
        if (want == screenMinusFrame)
            return screenLength - frameLength;
        return want;
    };
    const QSize want(expected(inside.width(), given.width(), screen.width(), frame.width()),
                     expected(inside.height(), given.height(), screen.height(), frame.height()));
    // Waits with QTRY because the size can settle after the window is shown.
    QTRY_COMPARE(w->size(), want);

    // Centred by the outer size it took, and whole on the screen.
    const QRect outer = w->frameGeometry();
    // Centring and containment are checked against the fake screen, taken to start at the origin.
    const QRect onScreen(QPoint(0, 0), screen);
    QVERIFY2(onScreen.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y())
                                                      .arg(outer.width()).arg(outer.height())));
    // Allows one pixel either way, since an odd leftover cannot be split evenly on both sides.
    QVERIFY(qAbs(outer.center().x() - onScreen.center().x()) <= 1);
    QVERIFY(qAbs(outer.center().y() - onScreen.center().y()) <= 1);

    w->close();
    setPlatform(nullptr);
}

void TestNavigator::mainWindowCountsItsMenuBar()
{
    FakePlatform fake;
    setPlatform(&fake);
    auto *w = new QMainWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->menuBar()->addMenu(QStringLiteral("حول البرنامج"));
    auto *central = new QWidget;
    w->setCentralWidget(central);
    auto *c = new QLabel(QStringLiteral("عنصر"), central);
    c->setGeometry(10, 180, 100, 20);

    // The label ends at y 200 and x 110, so the room is 200 plus the menu bar's height, and at
    // least 110 wide.
    const QSize room = Navigator::roomForControls(w);
    QCOMPARE(room.height(), 200 + w->menuBar()->sizeHint().height());
    QVERIFY(room.width() >= 110);

    // Given less than the menu bar and the controls below it, it grows.
    Navigator::sizeAndCentre(w, toTwips(300), toTwips(200));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The central widget must hold the label whole, and the menu bar must sit above it, not cover
    // it.
    QTRY_VERIFY(w->centralWidget()->rect().contains(c->geometry()));
    QVERIFY(w->menuBar()->geometry().bottom() < w->centralWidget()->geometry().top());
    w->close();
    setPlatform(nullptr);
}

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"

void TestNavigator::controlsScrollWhenScreenTooSmall_data()
{
    QTest::addColumn<QString>("window"); // "plain", "frameless" or "main"
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("scrolls");
    // 360 pixels is less than the 584 that the lower box reaches, so every row given this screen
    // scrolls.
    const QSize small(640, 360);
    QTest::newRow("fits: as it was") << u"plain"_s << QSize(1280, 1024) << false;
    QTest::newRow("taller than the screen") << u"plain"_s << small << true;
    QTest::newRow("frameless taller than the screen") << u"frameless"_s << small << true;
    QTest::newRow("main window taller than the screen") << u"main"_s << small << true;
}

// Controls placed by position that need more than the screen: the window
// keeps to the screen, its controls scroll in it, each can be scrolled to,
// and the keyboard still goes from one to the next in the given order.
void TestNavigator::controlsScrollWhenScreenTooSmall()
{
    QFETCH(QString, window);
    QFETCH(QSize, screen);
    QFETCH(bool, scrolls);
    FakePlatform fake;
    fake.screen = QSize(toTwips(screen.width()), toTwips(screen.height()));
    setPlatform(&fake);

    // surface is where the controls go: the central widget of a main window, or the window itself
    // otherwise.
    QWidget *w = nullptr;
    QWidget *surface = nullptr;
    if (window == u"main") {
        auto *main = new QMainWindow;
        main->menuBar()->addMenu(u"حول البرنامج"_s);
        surface = new QWidget;
        main->setCentralWidget(surface);
        w = main;
    } else {
        w = new QWidget(nullptr, window == u"frameless" ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
        surface = w;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setLayoutDirection(Qt::RightToLeft);
    auto *top = new QLineEdit(surface);
    top->setGeometry(300, 10, 200, 24);
    auto *hidden = new QLabel(u"مخفي"_s, surface);
    hidden->setGeometry(10, 40, 100, 20);
    hidden->hide();
    auto *bottom = new QLineEdit(surface);
    bottom->setGeometry(20, 560, 200, 24);
    QWidget::setTabOrder(bottom, top); // not the order of their making
    // 600 twips' worth of height is requested; on the small screen this cannot fit, which is what
    // triggers scrolling.
    Navigator::sizeAndCentre(w, toTwips(560), toTwips(600));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    // A main window's scroll area replaces its central widget; for the others it is looked up as a
    // child named "ScreenScroll".
    auto *scroll = qobject_cast<QMainWindow *>(w) ? qobject_cast<QScrollArea *>(qobject_cast<QMainWindow *>(w)->centralWidget())
                                                 : w->findChild<QScrollArea *>(u"ScreenScroll"_s);
    QCOMPARE(scroll != nullptr, scrolls);
    QTRY_VERIFY(QRect(QPoint(0, 0), screen).contains(w->frameGeometry()));
    // When the controls fit, they stay on the window itself and no scroll area is made.
    if (!scrolls) {
        QCOMPARE(bottom->parentWidget(), w);
    } else {
        // The controls stand where they stood, on the surface that scrolls.
        QWidget *canvas = scroll->widget();
        QCOMPARE(bottom->parentWidget(), canvas);
        QCOMPARE(bottom->geometry(), QRect(20, 560, 200, 24));
        QVERIFY(hidden->isHidden());
        QVERIFY(top->isVisible() && bottom->isVisible());
        // The lower box ends at 560 + 24 = 584, so the canvas must be at least that tall for the
        // box to be reached.
        QVERIFY(canvas->height() >= 584);
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible()); // the window took the bar's width
        const QRect view(QPoint(0, 0), scroll->viewport()->size());
        for (QLineEdit *box : {top, bottom}) {
            // Scrolls to each box in turn and checks that it lands whole inside the viewport.
            scroll->ensureWidgetVisible(box);
            QVERIFY(view.contains(QRect(box->mapTo(scroll->viewport(), QPoint(0, 0)), box->size())));
        }
        // A control grown later is still reached.
        bottom->move(20, 700);
        // Moving the box to y 700 needs 724 pixels, so the canvas is expected to grow to follow
        // it.
        QTRY_VERIFY(canvas->height() >= 724);
    }
    // Tab from the lower box must reach the upper one, as setTabOrder set, whether or not the
    // boxes were moved onto the canvas.
    bottom->setFocus();
    QTest::keyClick(bottom, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), top);
    w->close();
    setPlatform(nullptr);
}
