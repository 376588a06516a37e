/*
 * Opens each program window in turn through the navigator and checks that it has a caption or an
 * accessible name. It also checks that each visible control under it has an accessible name,
 * leaving out parts of composite controls and Qt's own internal widgets. A failure lists the class
 * and object name of each unnamed control.
 */
#include "kit/navigator.h"
#include "testsupport.h"
#include "app/windows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// Screen readers and tools that drive the program from outside find every
// window by its caption and every control by its accessible name.
class TestAccessibleNames : public QObject
{
    Q_OBJECT
private slots:
    void everyShownControlIsNamed_data()
    {
        QTest::addColumn<QString>("window");
        // One data row per window name, each run with a fixture and registry of its own.
        for (const char *w : {"Form1", "Form2", "Form3", "Reportes", "form4", "Form5", "Re"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void everyShownControlIsNamed()
    {
        QFETCH(QString, window);
        Fixture f;
        f.exec(QStringLiteral("UPDATE REP SET Repeat=1"));
        registerProgramWindows();

        QWidget *w = Navigator::show(window);
        QVERIFY(w);
        QVERIFY2(!w->windowTitle().isEmpty() || !w->accessibleName().isEmpty(), qPrintable(window));
        QStringList unnamed;
        const auto children = w->findChildren<QWidget *>();
        for (QWidget *c : children) {
            // isVisibleTo(w) counts controls that would show with the window, even while it is not
            // on screen.
            if (!c->isVisibleTo(w) || !c->accessibleName().isEmpty())
                continue;
            // Labels count as controls only when they carry text.
            const bool control = qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c)
                || qobject_cast<QComboBox *>(c) || qobject_cast<QAbstractItemView *>(c)
                || (qobject_cast<QLabel *>(c) && !static_cast<QLabel *>(c)->text().isEmpty());
            // Parts of a composite control (a list's own line edit, a grid's
            // viewport) speak through their owner.
            const bool part = qobject_cast<QComboBox *>(c->parentWidget())
                || qobject_cast<QAbstractItemView *>(c->parentWidget())
                || qobject_cast<QAbstractItemView *>(c->parentWidget()->parentWidget());
            // Qt's internal widgets have object names starting with qt_.
            if (control && !part && !c->objectName().startsWith(QLatin1String("qt_")))
                unnamed << QString::fromLatin1(c->metaObject()->className()) + QLatin1Char(':') + c->objectName();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
        Navigator::clearRegistry();
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
