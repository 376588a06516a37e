#pragma once

#include "app/mainmenu.h"
#include "app/windows.h"
#include "kit/navigator.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

// A window of another part of the program, standing in with only its name
// (and, for Form3, the name box the menu prepares).
inline void registerStub(const QString &name)
{
    Navigator::registerWindow(name, [name] {
        auto *w = new QWidget;
        w->setObjectName(name);
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (name == QLatin1String("Form3")) {
            auto *text1 = new QLineEdit(w);
            text1->setObjectName(QStringLiteral("Text1"));
        }
        return w;
    });
}

// The main menu alone, the welcome window standing in by its name.
inline void registerMenuAlone()
{
    Navigator::clearRegistry();
    Navigator::registerWindow(QStringLiteral("Form1"), createMainMenu);
    registerStub(QStringLiteral("Form5"));
}

// Lets windows closed by a handler be deleted, as the event loop would.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
