#include "kit/navigator.h"

#include "kit/platform.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMainWindow>
#include <QMargins>
#include <QTimer>
#include <QWindow>

namespace Navigator {

namespace {
QHash<QString, Factory> &registry()
{
    static QHash<QString, Factory> factories;
    return factories;
}

// A closed window may linger until its deferred deletion; it no longer counts.
bool isOpen(QWidget *w)
{
    return !(w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden());
}
} // namespace

void registerWindow(const QString &name, Factory factory)
{
    registry().insert(name, std::move(factory));
}

void clearRegistry()
{
    registry().clear();
}

QWidget *find(const QString &name)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->objectName() == name && isOpen(w))
            return w;
    return nullptr;
}

QWidget *get(const QString &name)
{
    if (QWidget *open = find(name))
        return open;
    const auto it = registry().constFind(name);
    if (it == registry().constEnd())
        return nullptr;
    return (*it)();
}

QWidget *show(const QString &name)
{
    QWidget *w = get(name);
    if (w) {
        w->show();
        w->raise();
        w->activateWindow();
    }
    return w;
}

void switchTo(QWidget *from, const QString &target)
{
    if (!show(target))
        return; // that window is not part of this build
    if (from)
        from->close();
}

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
        if (!frameless())
            inside = inside.expandedTo(roomForControls(m_window)).boundedTo(area.size() - frameSize);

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
