#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QWidget;

// Long work (a report of thousands of rows, a workbook) says how far it has
// come between its rows and pages; a window that listens shows a progress
// dialog after about a second and lets the user stop. The work itself knows
// no window: with nobody listening (the command line, the benchmarks) a step
// costs one test.

// Thrown out of LongWork::step() when the user stopped the work. It is no
// error: whoever started the work ends quietly, and what was being written
// is dropped, never left half-written.
struct WorkStopped
{
};

class ProgressListener
{
public:
    virtual ~ProgressListener() = default;
    // A long step starts or ends; steps may nest (a layout inside a print).
    virtual void begin(const QString &what) = 0;
    virtual void end() = 0;
    // How far the innermost step has come (total 0 when not known yet);
    // false stops the work.
    virtual bool advance(qint64 done, qint64 total) = 0;
};

// One long step, from its construction to its end.
class LongWork
{
public:
    explicit LongWork(const QString &what);
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    // Called between rows and pages. Throws WorkStopped when the user stopped.
    static void step(qint64 done, qint64 total = 0);

    // The listener of this thread's work; returns the one it replaces.
    static ProgressListener *setListener(ProgressListener *listener);

private:
    ProgressListener *m_listener;
};

// The progress dialog of a window, for as long as it lives: a run started
// under it shows "what" with a bar and a stop button once it has taken
// longer than the delay, and stays modal until the step ends, so nothing
// else of the program is pressed meanwhile.
class WorkProgress : public ProgressListener
{
public:
    explicit WorkProgress(QWidget *window);
    ~WorkProgress() override;
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    void begin(const QString &what) override;
    void end() override;
    bool advance(qint64 done, qint64 total) override;

    // How long work runs before the dialog appears (tests set 0).
    static void setDelay(int milliseconds);
    static int delay();

private:
    void show();

    QPointer<QWidget> m_window;
    ProgressListener *m_previous = nullptr;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
    QElapsedTimer m_ended; // since the last step ended
    QString m_what;
    int m_depth = 0;
    bool m_stopped = false;
    bool m_wasShown = false; // the step before this one showed the dialog
};
