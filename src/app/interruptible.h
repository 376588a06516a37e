#pragma once

#include "kit/progress.h"

#include <csignal>
#include <iterator>

// Ctrl+C, kill or a closed terminal during a command's long work: while one
// of these lives, the signal is only noted; the work sees it between its
// rows and pages and stops as the stop button stops it, so the half-written
// file beside the target is removed by the code that made it, and the
// command ends with the shell's status for that signal.
class Interruptible : public ProgressListener
{
public:
    Interruptible();
    ~Interruptible() override;
    Interruptible(const Interruptible &) = delete;
    Interruptible &operator=(const Interruptible &) = delete;

    void begin(const QString &) override {}
    void end() override {}
    bool advance(qint64, qint64) override;

    bool interrupted() const;
    // What a shell reports for a command ended by the signal: 128 + its
    // number, after a line saying so.
    int status() const;

private:
#ifdef Q_OS_UNIX
    static constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_before[std::size(caught)] = {};
#else
    static constexpr int caught[] = {SIGINT, SIGTERM};
    void (*m_before[std::size(caught)])(int) = {};
#endif
    ProgressListener *m_previous = nullptr;
};
