#pragma once

#include "datafixture.h"
#include "kit/platform.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// Records every effect instead of making it. Messages are answered at once
// (onMessage may act as the user would before OK is pressed).
class FakePlatform : public AnswersAsTold<Platform>
{
public:
    QStringList messages;     // every message shown, in order
    QStringList calls;        // "open c Normal", "restart Minimized", "restart program", "document PATH", "quit"
    int quitCount = 0;
    int exitStatus = -1;      // status of the last quit()
    QString folder;           // program folder
    QString workDir;          // working directory
    QString backup;           // backup copy path
    bool fontC = true, fontD = false;
    bool systemRestart = false; // true plays Windows, where a new face needs the machine restarted
    QSize screen{15 * 1280, 15 * 1024};
    std::function<void(const QString &)> onMessage;
    QStringList questions;    // every yes/no question asked, in order
    QList<QStringList> questionLists; // the list read with each question over a list
    bool answer = false;      // what the user answers to them (false: Enter's "لا")
    // What the data layer asks (passwordQuestion, conflictQuestion,
    // storeFailureQuestion) each left empty is not asked, as on the command
    // line. Its notices and errors are shown as messages, an error then
    // quits with status 1, as on the real platform.

    void showMessage(const QString &text) override;
    bool askYesNo(const QString &text) override;
    bool askYesNoOverList(const QString &text, const QStringList &items) override;
    void quit(int status = 0) override;
    QString fontFolder(QChar drive) const override;
    bool fontFolderPresent(QChar drive) const override;
    void openFolder(QChar drive, WindowStyle style) override;
    void restartSystem(WindowStyle style) override;
    bool fontsNeedSystemRestart() const override { return systemRestart; }
    void restartProgram() override { calls << QStringLiteral("restart program"); }
    void openDocument(const QString &path) override;
    QString programFolder() const override { return folder; }
    QString workingDirectory() const override { return workDir; }
    QString backupPath() const override { return backup; }
    QSize screenSizeTwips() const override { return screen; }

    static QString styleName(WindowStyle style);
};

// A temporary program folder holding a fresh database made from the seed,
// with the fake platform installed for the lifetime of the fixture.
class Fixture : public DataFixture
{
public:
    Fixture();
    ~Fixture(); // closes every window and restores the real platform

    FakePlatform fake;
};

// Makes the face "AGA Juhyna Regular" available (a renamed DejaVu Sans made
// at build time) or takes it away again.
bool loadTestFont();
void unloadTestFont();

// main() of a test program whose tests start copies of it in a part of
// their own (see childrole): a copy plays its part and never runs the tests.
#define VELMORA_TEST_MAIN_WITH_CHILDREN(TestObject)                                                \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        if (childrole::play(argc, argv))                                                           \
            return 0;                                                                              \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// Whether `part`, where it stands in `text`, reads in its own left-to-right
// order once `text` is laid out by Qt as a paragraph of `direction` in
// `font`: each character's left edge left of the next one's (a path's
// leading slash at its start, brackets where they were written).
bool laidOutLeftToRight(const QString &text, const QString &part, const QFont &font,
                        Qt::LayoutDirection direction = Qt::RightToLeft);
// The same, read from a document as its own layout has placed it.
bool laidOutLeftToRight(class QTextDocument *document, const QString &part);

// Closes every top-level window and lets deferred deletions run.
void closeAllWindows();
