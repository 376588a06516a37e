#include "kit/navigator.h"

#include "kit/platform.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMargins>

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

// The frame the window system puts around a window (borders and title bar).
QMargins frameOf(const QWidget *w)
{
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The office gives each window's size as its outer size, frame and title
// bar included, and centres the window by it. The frame belongs to the
// window system and is known for sure only once the window is shown, so
// the inside is set from the last frame seen and set again, centred, when
// the window's own frame turns out otherwise.
class OuterGeometry : public QObject
{
public:
    OuterGeometry(QWidget *window, int widthTwips, int heightTwips)
        : QObject(window), m_window(window), m_width(widthTwips), m_height(heightTwips)
    {
        setObjectName(QStringLiteral("OuterGeometry"));
        window->installEventFilter(this);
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
        if (watched == m_window
            && (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize)
            && m_window->isVisible()) {
            const QMargins frame = frameOf(m_window);
            if (frame != m_applied) {
                if (!frameless())
                    lastFrame() = frame;
                apply(frame);
            }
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

    void apply(const QMargins &frame)
    {
        m_applied = frame;
        const QSize screen = platform().screenSizeTwips();
        m_window->resize(twips(m_width) - frame.left() - frame.right(), twips(m_height) - frame.top() - frame.bottom());
        const double top = (screen.height() - m_height) / 2.0;
        const double left = (screen.width() - m_width) / 2.0;
        m_window->move(twips(left), twips(top)); // a window's position is its frame's
    }

    QWidget *m_window;
    int m_width, m_height;
    QMargins m_applied;
};

} // namespace

void sizeAndCentre(QWidget *w, int widthTwips, int heightTwips)
{
    auto *outer = w->findChild<OuterGeometry *>(QStringLiteral("OuterGeometry"), Qt::FindDirectChildrenOnly);
    if (!outer)
        outer = new OuterGeometry(w, widthTwips, heightTwips);
    outer->set(widthTwips, heightTwips);
}

} // namespace Navigator
