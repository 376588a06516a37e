/*
 * Installs noteInterrupt for each caught signal, keeping the handlers it replaces, and registers
 * itself as LongWork's progress listener. From then on advance answers false once a signal has
 * arrived. The destructor puts back the previous listener and the old handlers.
 */
#include "app/interruptible.h"

#include "app/commandoutput.h"

using namespace Qt::StringLiterals;

namespace {

// The handler only notes the signal.
volatile std::sig_atomic_t g_interrupted = 0;

void noteInterrupt(int signal)
{
    g_interrupted = signal;
}

} // namespace

Interruptible::Interruptible()
{
    // Reset so that a signal noted during an earlier command does not stop this one.
    g_interrupted = 0;
#ifdef Q_OS_UNIX
    struct sigaction noting = {};
    noting.sa_handler = noteInterrupt;
    sigemptyset(&noting.sa_mask);
    noting.sa_flags = SA_RESTART; // the work goes on to its next step
    for (size_t i = 0; i < std::size(caught); ++i)
        sigaction(caught[i], &noting, &m_before[i]);
#else
    for (size_t i = 0; i < std::size(caught); ++i)
        m_before[i] = std::signal(caught[i], noteInterrupt);
#endif
    // The listener it replaces is kept for the destructor to restore.
    m_previous = LongWork::setListener(this);
}

Interruptible::~Interruptible()
{
    LongWork::setListener(m_previous);
    for (size_t i = 0; i < std::size(caught); ++i) {
#ifdef Q_OS_UNIX
        sigaction(caught[i], &m_before[i], nullptr);
#else
        std::signal(caught[i], m_before[i]);
#endif
    }
}

bool Interruptible::advance(qint64, qint64)
{
    return g_interrupted == 0;
}

bool Interruptible::interrupted() const
{
    return g_interrupted != 0;
}

int Interruptible::status() const
{
    say(u"أوقف الأمر قبل تمامه، ولم يترك ملفاً ناقصاً."_s);
    // For example, SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    return 128 + int(g_interrupted);
}
