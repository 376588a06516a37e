#pragma once

#include "data/dataasks.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// The dialogs a test answers in the user's place (see Platform): each left
// empty, the program's own dialog.
// The printer set-up on `printer`; false when cancelled.
using PrinterDialog = std::function<bool(QPrinter &printer, QWidget *parent)>;
// Where the preview saves a workbook; "" when cancelled.
using WorkbookFileDialog = std::function<QString(QWidget *parent, const QString &suggested)>;
// What the import from the windows asks.
struct ImportQuestions
{
    std::function<QString(QWidget *parent)> accessFile; // "" when cancelled
    // The Access file's password; nullopt when cancelled. wrongBefore: the
    // previous answer did not fit.
    std::function<std::optional<QString>(QWidget *parent, bool wrongBefore)> password;
    std::function<bool(QWidget *parent, const QString &question)> yesNo;
    std::function<QString(QWidget *parent)> pdfFile; // "" when cancelled
    std::function<bool(QPrinter &printer, QWidget *parent)> printer; // false when cancelled
};
// Told of every finished report run: definition file, title filter (empty
// when none) and the PDF written (empty for the preview).
using RunObserver = std::function<void(const QString &report, const QString &title, const QString &output)>;

// Every effect outside the program goes through here, so that tests can put
// a recording fake in its place: no test may reboot, open another program's
// window or print on a real printer. It answers the data layer's questions
// too (DataAsks): setPlatform() installs it there, once for all of them.
class Platform : public DataAsks
{
public:
    enum class WindowStyle { NormalFocus, MaximizedFocus, Hidden, MinimizedFocus };

    virtual ~Platform() = default;

    // Modal message, OK only, no icon, titled "Velmora"; waits for the user.
    virtual void showMessage(const QString &text) = 0;
    // Modal question with the buttons Yes and No (in Arabic), titled
    // "Velmora"; true when the user answers Yes. Esc or closing means No.
    virtual bool askYesNo(const QString &text) = 0;
    // The same question over a list the user reads first, one item a line,
    // shown so that a long list scrolls inside the screen; "لا" is what
    // Enter and Esc answer.
    virtual bool askYesNoOverList(const QString &text, const QStringList &items) = 0;
    // Ends the program at once (windows are closed first so bound edits are
    // stored), with the exit status: 0 when asked to, 1 after a fatal error.
    virtual void quit(int status = 0) = 0;

    // The system font folder of a drive ('c' or 'd') and whether it lists a file.
    virtual QString fontFolder(QChar drive) const = 0;
    virtual bool fontFolderPresent(QChar drive) const = 0;
    // Opens a font folder in the file manager; restarts the machine at once.
    // Not waited for; throws EngineError when the command cannot start.
    virtual void openFolder(QChar drive, WindowStyle style) = 0;
    virtual void restartSystem(WindowStyle style) = 0;
    // Whether a face put into the font folder needs the machine restarted
    // before programs see it (Windows). Elsewhere the program starting again
    // is enough, and the machine is never restarted.
    virtual bool fontsNeedSystemRestart() const = 0;
    // Once the windows have ended and the database is let go: the font
    // cache refreshed, then this program started again as a new process
    // (same program, folder and working directory), marked so that it does
    // not come back to the font window in a loop.
    virtual void restartProgram() = 0;
    // Opens a document with the system's program for it; the result is not examined.
    virtual void openDocument(const QString &path) = 0;

    virtual QString programFolder() const = 0;
    virtual QString workingDirectory() const = 0;
    virtual QString backupPath() const = 0; // c:\Kestrin2015.mdb or its equivalent
    virtual QSize screenSizeTwips() const = 0;
    // The part of the screen windows may take (without the desktop's panels).
    virtual QRect workAreaTwips() const { return QRect(QPoint(0, 0), screenSizeTwips()); }

    // What the data layer asks: the clerk answers Arabic dialogs; an error
    // is shown, and one that is not of the file's state ends the program
    // (status 1).
    bool canAskPassword() const override { return true; }
    std::optional<QString> askPassword(const QString &place, bool again) override;
    bool asksAboutConflicts() const override { return true; }
    ConflictChoice askAboutConflict(const RecordConflict &conflict) override;
    bool asksAboutStoreFailures() const override { return true; }
    // "No" (the default, and Esc) keeps the typing for another try.
    bool askAboutStoreFailure(const QString &question) override { return askYesNo(question); }
    void notice(const QString &message) override { showMessage(message); }
    void fatalError(const QString &message) override
    {
        showMessage(message);
        quit(1);
    }

    // The dialogs and outputs a test takes over, each left empty on the
    // real platform: the program's own dialog, the preview.
    PrinterDialog printerDialog;
    WorkbookFileDialog workbookFileDialog;
    ImportQuestions importQuestions;
    // Every report run writes <folder>/<report>.pdf (then <report>-2.pdf,
    // ...) instead of opening the preview, so that nothing is shown or printed.
    QString pdfFolder;
    RunObserver runObserver;
};

Platform &platform();
// Not owned; also installed as the data layer's DataAsks. nullptr restores
// the real platform, and nobody answers the data layer (as on the command line).
void setPlatform(Platform *p);

// This copy of the program is the one the font window started again: if the
// face is still missing it says so and ends instead of opening that window.
void setStartedAfterFontInstall(bool after);
bool startedAfterFontInstall();
// The internal option that marks such a copy on its command line.
QString afterFontInstallOption(); // "after-font-install"

// Called by main() once the windows have ended and the database claim is
// released: carries out a restartProgram() asked of the real platform.
// False when the program could not be started again.
bool startAgainIfAsked();
// What the copy started again is given: this copy's own arguments (without
// the program), marked as started after the font window.
QStringList restartArguments(const QStringList &given);
// Refreshes the font cache, then starts `program` with `arguments` in
// `workingDirectory`, not waited for. False when it could not start.
bool startProgramAgain(const QString &program, const QStringList &arguments, const QString &workingDirectory);

// The real platform of the machine the program runs on.
Platform *systemPlatform();

// The two ways a handler treats an error (no exception may reach Qt's event loop):
// trapAll stops silently and keeps what was done; guarded shows the error's
// text and ends the program (exit status 1).
// In both, an error of kind FileState (the database file locked, read-only,
// full or damaged: nothing was stored) is shown and the program goes on, so
// the window keeps what was typed for another try.
// A window's load step uses guardedLoad: a window that could not load ends
// the program, whatever the error.
void reportAndQuit(const char *what);
void reportAndQuit(const class EngineError &e);
void reportFileState(const class EngineError &e);
template <class F> void trapAll(F &&f);
template <class F> void guarded(F &&f);
template <class F> void guardedLoad(F &&f);

#include "data/engineerror.h"
template <class F> void trapAll(F &&f)
{
    try { f(); }
    catch (const EngineError &e) { if (e.leavesWindowOpen()) reportFileState(e); }
    catch (...) {}
}
template <class F> void guarded(F &&f)
{
    try { f(); }
    catch (const EngineError &e) {
        if (e.leavesWindowOpen())
            reportFileState(e);
        else
            reportAndQuit(e);
    }
    catch (const std::exception &e) { reportAndQuit(e.what()); }
    catch (...) { reportAndQuit(nullptr); }
}
template <class F> void guardedLoad(F &&f)
{
    try { f(); }
    catch (const EngineError &e) { reportAndQuit(e); }
    catch (const std::exception &e) { reportAndQuit(e.what()); }
    catch (...) { reportAndQuit(nullptr); }
}

// Twips <-> pixels at 96 dpi (15 twips a pixel), as the windows are laid out.
constexpr int twips(double t) { return int(t / 15.0 + (t >= 0 ? 0.5 : -0.5)); }
constexpr int toTwips(int px) { return px * 15; }
