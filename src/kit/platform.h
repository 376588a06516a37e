#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Every effect outside the program goes through here, so that tests can put
// a recording fake in its place: no test may reboot, open another program's
// window or print on a real printer.
class Platform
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
};

Platform &platform();
void setPlatform(Platform *p); // not owned; nullptr restores the real one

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
