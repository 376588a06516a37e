/*
 * Keeps a name-to-factory registry and finds open windows among the top-level widgets by object
 * name. get reuses an open window and otherwise calls the factory. show brings the window to the
 * front.
 */
#include "kit/navigator.h"

#include "kit/platform.h"

#include <QApplication>
#include <QHash>

namespace Navigator {

namespace {
QHash<QString, Factory> &registry()
{
    // This static is made on first use, so registration works from any point in main.
    static QHash<QString, Factory> factories;
    return factories;
}

// A closed window may linger until its deferred deletion; it no longer counts.
bool isOpen(QWidget *w)
{
    // A window never shown has no ExplicitShowHide flag yet, so it counts as open and is found
    // again instead of being made twice.
    return !(w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden());
}
} // namespace

void registerWindow(const QString &name, Factory factory)
{
    // A second registration under the same name replaces the first factory.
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
    // Nothing keeps the new window. Later calls find it only if the factory set its object name to
    // this name.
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

} // namespace Navigator
