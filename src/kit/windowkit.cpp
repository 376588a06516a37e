/*
 * Shared window steps: opening a data control on the database in the program folder, running a
 * load step that throws the window away when it fails, and painting a plain background.
 */
#include "kit/windowkit.h"

#include "data/database.h"
#include "data/datacontrol.h"
#include "kit/platform.h"

#include <QWidget>

void openProgramData(DataControl *data, const RecordSource &recordSource)
{
    const QString folder = platform().programFolder();
    data->setPassword(databasePassword(folder));
    data->setDatabaseName(databasePath(folder));
    data->setRecordSource(recordSource);
    data->refresh();
}

bool runLoadStep(QWidget *window, const std::function<void()> &load)
{
    bool loaded = false;
    guardedLoad([&] {
        load();
        loaded = true;
    });
    // loaded turns true only after load() returns inside guardedLoad, so anything that cuts load()
    // short leaves it false; deleteLater lets callers still on the stack unwind before the window
    // goes.
    if (!loaded) {
        window->hide();
        window->deleteLater();
    }
    return loaded;
}

void fillBackground(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
