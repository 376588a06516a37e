#include "kit/progress.h"

#include <QApplication>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace {

thread_local ProgressListener *t_listener = nullptr;
// A step costs a clock reading; the listener hears of it a few dozen times
// a second, which keeps the dialog lively and the rows fast.
thread_local QElapsedTimer t_lastHeard;
constexpr qint64 hearEveryMs = 40;

int g_delay = 1000;

// A bar counts in int; a count beyond it is scaled down.
int barValue(qint64 v, qint64 total)
{
    return total > 1'000'000'000 ? int(v / (total / 1'000'000 + 1)) : int(v);
}

} // namespace

LongWork::LongWork(const QString &what) : m_listener(t_listener)
{
    t_lastHeard.invalidate(); // the first step of a work is always heard
    if (m_listener)
        m_listener->begin(what);
}

LongWork::~LongWork()
{
    if (m_listener)
        m_listener->end();
}

void LongWork::step(qint64 done, qint64 total)
{
    if (!t_listener)
        return;
    if (t_lastHeard.isValid() && t_lastHeard.elapsed() < hearEveryMs)
        return;
    t_lastHeard.start();
    if (!t_listener->advance(done, total))
        throw WorkStopped{};
}

ProgressListener *LongWork::setListener(ProgressListener *listener)
{
    ProgressListener *previous = t_listener;
    t_listener = listener;
    t_lastHeard.invalidate();
    return previous;
}

WorkProgress::WorkProgress(QWidget *window) : m_window(window)
{
    m_previous = LongWork::setListener(this);
}

WorkProgress::~WorkProgress()
{
    LongWork::setListener(m_previous);
    delete m_dialog;
}

void WorkProgress::setDelay(int milliseconds)
{
    g_delay = milliseconds;
}

int WorkProgress::delay()
{
    return g_delay;
}

void WorkProgress::begin(const QString &what)
{
    if (m_depth++ == 0) {
        m_stopped = false;
        m_clock.start();
    }
    m_what = what;
    if (m_dialog)
        m_dialog->setLabelText(what);
    else if (m_wasShown && m_ended.isValid() && m_ended.elapsed() < 300)
        show(); // the step just before was long: keep the user informed at once
}

void WorkProgress::end()
{
    if (m_depth > 0 && --m_depth == 0) {
        m_wasShown = !m_dialog.isNull();
        m_ended.start();
        delete m_dialog;
    }
}

bool WorkProgress::advance(qint64 done, qint64 total)
{
    if (m_stopped)
        return false;
    if (!m_dialog) {
        if (m_clock.elapsed() < g_delay)
            return true;
        show();
    }
    const int max = total > 0 ? barValue(total, total) : 0;
    if (m_dialog->maximum() != max)
        m_dialog->setRange(0, max);
    if (max > 0)
        m_dialog->setValue(std::min(barValue(done, total), max));
    // The dialog is modal: only its stop button and repaints get through.
    QCoreApplication::processEvents();
    if (m_dialog && m_dialog->wasCanceled())
        m_stopped = true;
    return !m_stopped;
}

void WorkProgress::show()
{
    // Above whatever is open now (the print preview, when it prints).
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = m_window;
    m_dialog = new QProgressDialog(m_what, u"إيقاف"_s, 0, 0, parent);
    m_dialog->setObjectName(u"WorkProgress"_s);
    m_dialog->setWindowTitle(u"Velmora"_s);
    m_dialog->setAccessibleName(m_what);
    m_dialog->setLayoutDirection(Qt::RightToLeft);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setMinimumWidth(360);
    m_dialog->show();
    QCoreApplication::processEvents();
}
