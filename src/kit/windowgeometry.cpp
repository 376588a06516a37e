#include "kit/windowgeometry.h"

#include "kit/platform.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace Navigator {

namespace {

const char kTravelling[] = "travelsAcrossWindow";

// The frame the window system puts around a window (borders and title bar).
QMargins frameOf(const QWidget *w)
{
    // Asked of the window system itself: the widget's own copy is renewed
    // only when the window moves, and a title bar may be reported later.
    if (w->isVisible() && w->windowHandle())
        return w->windowHandle()->frameMargins();
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QRect toPixels(const QRect &t)
{
    return QRect(twips(t.x()), twips(t.y()), twips(t.width()), twips(t.height()));
}

const char kScreenScroll[] = "ScreenScroll";

// The scroll area a window's controls were put in because the screen is
// too small for them, or nullptr.
QScrollArea *screenScroll(const QWidget *w)
{
    if (const auto *main = qobject_cast<const QMainWindow *>(w))
        return qobject_cast<QScrollArea *>(main->centralWidget());
    return w->findChild<QScrollArea *>(QLatin1String(kScreenScroll), Qt::FindDirectChildrenOnly);
}

// The surface inside the scroll area keeps at least the room its controls
// take, however they move, grow or show (the staff panel slides out), so
// that every one can be scrolled to.
class Canvas : public QObject
{
public:
    explicit Canvas(QWidget *canvas) : QObject(canvas), m_canvas(canvas)
    {
        canvas->installEventFilter(this);
        for (QObject *c : canvas->children())
            c->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (watched == m_canvas)
                static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (watched != m_canvas)
                follow();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow()
    {
        const QSize room = roomForControls(m_canvas);
        if (room != m_canvas->minimumSize())
            m_canvas->setMinimumSize(room);
    }

    QWidget *m_canvas;
};

// A window whose controls, placed by position, need more than the screen
// gives it: they are moved, as they stand, onto a surface that scrolls in
// the window, so every one can still be reached. A main window's central
// widget is that surface; a window laid out by a layout shrinks by itself.
void scrollControls(QWidget *window)
{
    if (screenScroll(window))
        return;
    auto makeScroll = [](QWidget *parent) {
        auto *scroll = new QScrollArea(parent);
        scroll->setObjectName(QLatin1String(kScreenScroll));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setFocusPolicy(Qt::NoFocus);
        // The window's own background shows through, as before.
        scroll->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        return scroll;
    };
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        QWidget *central = main->centralWidget();
        if (!central || central->layout())
            return;
        const QSize room = roomForControls(central);
        main->takeCentralWidget();
        QScrollArea *scroll = makeScroll(main);
        central->setMinimumSize(room);
        scroll->setWidget(central);
        central->setAutoFillBackground(false); // set by the scroll area
        new Canvas(central);
        main->setCentralWidget(scroll);
    } else {
        if (window->layout())
            return;
        const QSize room = roomForControls(window);
        QList<QWidget *> controls;
        QList<bool> shown;
        for (QWidget *c : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (c->isWindow())
                continue;
            controls << c;
            shown << !c->isHidden();
        }
        QScrollArea *scroll = makeScroll(window);
        auto *canvas = new QWidget;
        canvas->setObjectName(QStringLiteral("ScreenCanvas"));
        canvas->setMinimumSize(room);
        canvas->resize(room);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            const QRect at = controls.at(i)->geometry();
            controls.at(i)->setParent(canvas);
            controls.at(i)->setGeometry(at);
            controls.at(i)->setVisible(shown.at(i));
        }
        scroll->setWidget(canvas);
        canvas->setAutoFillBackground(false); // set by the scroll area
        new Canvas(canvas);
        scroll->setGeometry(window->rect());
        scroll->show();
    }
    if (focused && focused->window() == window)
        focused->setFocus();
}

// The office gives each window's size as its outer size, frame and title
// bar included, and centres the window by it. The frame belongs to the
// window system and is known for sure only once the window is shown (some
// window managers give it later, or change it), so the inside is set from
// the last frame seen and set again, centred, when the window's own frame
// turns out otherwise. Whatever the frame, the inside
// keeps the room its controls need: a taller title bar makes a taller
// window. Nothing may leave the screen's free area.
class OuterGeometry : public QObject
{
public:
    OuterGeometry(QWidget *window, int widthTwips, int heightTwips)
        : QObject(window), m_window(window), m_width(widthTwips), m_height(heightTwips)
    {
        setObjectName(QStringLiteral("OuterGeometry"));
        window->installEventFilter(this);
        m_watch.setInterval(200);
        connect(&m_watch, &QTimer::timeout, this, &OuterGeometry::frameSeen);
    }

    void set(int widthTwips, int heightTwips)
    {
        m_width = widthTwips;
        m_height = heightTwips;
        const QMargins known = frameOf(m_window);
        if (m_window->isVisible() || !known.isNull() || frameless())
            apply(known);
        else
            apply(lastFrame());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Resize && !qobject_cast<QMainWindow *>(m_window))
                if (QScrollArea *scroll = screenScroll(m_window))
                    scroll->setGeometry(m_window->rect());
            if (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize)
                frameSeen();
            // A window manager may give the frame, or a new one when it
            // redecorates, without the window hearing of it at all, so it is
            // looked at now and then while the window is shown (Qt asks the
            // window system again only after it said the frame changed).
            if (event->type() == QEvent::Show)
                m_watch.start();
            if (event->type() == QEvent::Hide)
                m_watch.stop();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool frameless() const { return m_window->windowFlags().testFlag(Qt::FramelessWindowHint); }

    static QMargins &lastFrame()
    {
        static QMargins frame;
        return frame;
    }

    void frameSeen()
    {
        // A maximised window's frame is the window manager's business.
        if (!m_window->isVisible()
            || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            return;
        const QMargins frame = frameOf(m_window);
        if (frame == m_applied)
            return;
        // Mapped but not yet decorated, the window keeps the frame guessed
        // from the last one rather than growing for a moment.
        if (frame.isNull() && !m_decorated && !frameless())
            return;
        if (!frame.isNull() && !frameless()) {
            m_decorated = true;
            lastFrame() = frame;
        }
        apply(frame);
    }

    void apply(const QMargins &frame)
    {
        m_applied = frame;
        const QRect area = toPixels(platform().workAreaTwips());
        const QSize screen = platform().screenSizeTwips();
        const QSize given(twips(m_width), twips(m_height));
        const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        QSize inside = given - frameSize;
        const QSize room = roomForControls(m_window);
        if (!frameless())
            inside = inside.expandedTo(room);
        // A small screen, or a large scale, leaves less room than the
        // window takes: it keeps to the screen and its controls scroll in
        // it. (A frameless window that fits keeps its size whatever its
        // controls do.)
        const QSize fits = area.size() - frameSize;
        const bool cut = inside.width() > fits.width() || inside.height() > fits.height();
        inside = inside.boundedTo(fits);
        if ((cut || !frameless()) && (room.width() > inside.width() || room.height() > inside.height())) {
            scrollControls(m_window);
            // Scrolling one way, the window takes the scroll bar's width
            // too where the screen has it, so as not to scroll the other way.
            const int bar = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_window);
            if (room.height() > inside.height())
                inside.setWidth(qMin(qMax(inside.width(), room.width() + bar), fits.width()));
            if (room.width() > inside.width())
                inside.setHeight(qMin(qMax(inside.height(), room.height() + bar), fits.height()));
        }

        // Centred by the outer size actually taken, in twips as given.
        const QSize outer = inside + frameSize;
        const double outerWidth = outer.width() == given.width() ? m_width : toTwips(outer.width());
        const double outerHeight = outer.height() == given.height() ? m_height : toTwips(outer.height());
        int left = twips((screen.width() - outerWidth) / 2.0);
        int top = twips((screen.height() - outerHeight) / 2.0);
        left = qMax(area.left(), qMin(left, area.left() + area.width() - outer.width()));
        top = qMax(area.top(), qMin(top, area.top() + area.height() - outer.height()));
        if (m_window->isVisible()) {
            // Placed by its inside: move() would add the frame Qt noted
            // before the window manager last redecorated the window.
            m_window->setGeometry(QRect(QPoint(left + frame.left(), top + frame.top()), inside));
        } else {
            m_window->resize(inside);
            m_window->move(left, top); // until shown, a window's position is its frame's
        }
    }

    QWidget *m_window;
    int m_width, m_height;
    QMargins m_applied;
    bool m_decorated = false;
    QTimer m_watch;
};

} // namespace

void sizeAndCentre(QWidget *w, int widthTwips, int heightTwips)
{
    auto *outer = w->findChild<OuterGeometry *>(QStringLiteral("OuterGeometry"), Qt::FindDirectChildrenOnly);
    if (!outer)
        outer = new OuterGeometry(w, widthTwips, heightTwips);
    outer->set(widthTwips, heightTwips);
}

QSize roomForControls(const QWidget *w)
{
    // Controls put in a scroll area need what they needed before.
    if (const auto *scroll = qobject_cast<const QScrollArea *>(w); scroll && scroll->objectName() == QLatin1String(kScreenScroll))
        return scroll->widget() ? scroll->widget()->minimumSize() : QSize(0, 0);
    if (const auto *main = qobject_cast<const QMainWindow *>(w)) {
        // A main window's controls stand on its central widget, below the menu bar.
        QSize room = main->centralWidget() ? roomForControls(main->centralWidget()) : QSize(0, 0);
        if (const QWidget *menu = main->menuWidget(); menu && !menu->isHidden()) {
            room.rheight() += menu->sizeHint().height();
            room = room.expandedTo(menu->minimumSizeHint());
        }
        return room;
    }
    if (w->layout())
        return w->minimumSizeHint();
    if (const QScrollArea *scroll = screenScroll(w))
        return roomForControls(scroll);
    // A control is shown within its container only: what lies beyond the
    // container's edges is cut off by design, so containers count, not what
    // they hold.
    int right = 0;
    int bottom = 0;
    const auto children = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *c : children) {
        if (c->isWindow() || c->isHidden())
            continue;
        const QRect r = c->geometry();
        if (!isTravelling(c))
            right = qMax(right, r.x() + r.width());
        bottom = qMax(bottom, r.y() + r.height());
    }
    return {right, bottom};
}

void setTravelling(QWidget *control)
{
    control->setProperty(kTravelling, true);
}

bool isTravelling(const QWidget *control)
{
    return control->property(kTravelling).toBool();
}

} // namespace Navigator
