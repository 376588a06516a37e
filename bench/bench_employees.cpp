// Employee window figures on a file of 100,000 generated employee records:
// opening Form3 until its start-up step has run, each navigation button,
// add, delete and an ordering switch. Prints medians and 99th percentiles.
// Usage: bench_employees [records]
#include "employees/employeewindow.h"
#include "form3kit.h"
#include "employees/namegauge.h"
#include "data/namekey.h"
#include "kit/navigator.h"
#include "seed.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchkit.h"

using namespace benchkit;

namespace {





// As the menu opens it, then the start-up step.
EmployeeWindow *openForm3()
{
    EmployeeWindow *form = form3kit::showForm3AsMenu();
    form->startUp();
    return form;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    Fixture fx;
    loadTestFont();
    // Generated as genbench makes them: names stretched for the gauge, a
    // title and a year on every record, so the record check lets the
    // buttons move (the check itself still runs every time).
    addSampleEmployees(fx.dbPath(), databasePassword(fx.folder()), count, 1, stretchToGauge);
    std::printf("records: %d\n", fx.scalar(QStringLiteral("SELECT count(*) FROM Data2009")).toInt());
    fx.closeDb();

    // The program's first opening keys every name written without it.
    {
        QElapsedTimer t;
        t.start();
        auto first = Database::shared(fx.dbPath(), databasePassword(fx.folder()));
        std::printf("%-34s %8.2f ms (once per file)\n", "name keys built at first open", ms(t));
    }
    // With every key in place an opening only looks: the look alone, and
    // openings with and without it, taken in turn.
    {
        auto db = Database::open(fx.dbPath(), databasePassword(fx.folder()));
        report("key check, nothing missing", timeIt(50, [&] { NameKey::ensureKeys(*db); }));
    }
    std::vector<double> withCheck, withoutCheck;
    for (int i = 0; i < 10; ++i) {
        withCheck.push_back(timeIt(1, [&] { Database::shared(fx.dbPath(), databasePassword(fx.folder())); }).front());
        withoutCheck.push_back(timeIt(1, [&] { Database::open(fx.dbPath(), databasePassword(fx.folder())); }).front());
    }
    report("open file, keys in place", withCheck);
    report("open file, no key check", withoutCheck);

    Navigator::clearRegistry();
    Navigator::registerWindow(QStringLiteral("Form3"), [] { return createEmployeeWindow(); });

    // The floor: the engine alone reading the title ordering's keys.
    auto db = fx.db();
    const auto floorRuns = timeIt(5, [&] {
        auto st = db->prepare(QStringLiteral(
            "SELECT ID FROM Data2009 ORDER BY TitelIn,Kind,JopJop,Daraga,DateMoahal"));
        while (st.step()) {}
    });
    report("floor: title ordering keys", floorRuns);
    const double floor = percentile(floorRuns, 0.5);

    auto openOnce = [] {
        EmployeeWindow *form = openForm3();
        QCoreApplication::processEvents();
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    char target[96];
    std::snprintf(target, sizeof target, "   target < %.1f ms", 1.5 * floor + 150);
    // The menu opens the employee window while its own connection still
    // holds the file, so the window finds the key already derived.
    {
        auto menuConnection = Database::shared(fx.dbPath(), databasePassword(fx.folder()));
        report("open Form3 through start-up", timeIt(5, openOnce), target);
    }
    // For comparison: nobody holds the file, so the window derives the key.
    report("  same, file not yet open", timeIt(5, openOnce));

    EmployeeWindow *form = openForm3();
    form->findChild<QLineEdit *>(QStringLiteral("Text1"))->setFocus(); // measures the name
    form->measureName();
    const char *button = "   target p99 < 50 ms";
    report("Command4 next", timeIt(100, [&] { form->moveNext(); }), button);
    report("Command3 previous", timeIt(100, [&] { form->movePrevious(); }), button);
    report("Command5 last", timeIt(50, [&] { form->moveLast(); }), button);
    report("Command2 first", timeIt(50, [&] { form->moveFirst(); }), button);
    std::printf("record check passed: %s, messages shown: %lld\n", form->recordPassed() ? "yes" : "no",
                qlonglong(fx.fake.messages.size()));
    report("Command6 add", timeIt(20, [&] { form->addRecord(); }), button);
    report("Command7 delete", timeIt(20, [&] { form->deleteRecord(); }), button);
    std::vector<double> toNames, toTitles;
    for (int i = 0; i < 20; ++i) {
        for (auto *runs : {&toNames, &toTitles}) {
            QElapsedTimer t;
            t.start();
            form->switchOrdering();
            runs->push_back(ms(t));
        }
    }
    report("Label31 switch to alphabetical", toNames, button);
    report("Label31 switch to title ordering", toTitles, button);
    form->close();
    return 0;
}
