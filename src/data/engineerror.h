#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data engine and the report engine. Its text is
// shown to the user by the default error handling, so it is Arabic and names
// the file or table concerned.
//
// Most errors end the program (a missing file or table, a broken definition).
// An error of kind FileState says that the database file refused an
// operation because of its state at that moment: locked by another program,
// read-only (the file or its folder), a full disk, a damaged file. Nothing
// was changed, so the window that asked stays open with what was typed, and
// the clerk may try again or copy the values.
//
// A connection lost while a store was under way is of kind FileState too,
// marked answerLost(): whether the store landed is not known, and is looked
// up before the store is tried again. An error already put before the clerk
// (in a question they answered) is marked shown(), so nothing says it twice.
class EngineError : public std::runtime_error
{
public:
    enum class Kind { Fatal, FileState };

    explicit EngineError(const QString &message, Kind kind = Kind::Fatal)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }
    bool leavesWindowOpen() const { return m_kind == Kind::FileState; }

    bool answerLost() const { return m_answerLost; }
    EngineError &markAnswerLost() { m_answerLost = true; return *this; }
    bool shown() const { return m_shown; }
    EngineError &markShown() { m_shown = true; return *this; }

private:
    QString m_message;
    Kind m_kind;
    bool m_answerLost = false;
    bool m_shown = false;
};

#include <functional>

#include "data/dataasks.h" // defaultErrorHandling(), noticeHandling()

// Runs f; an engine error goes to the default error handling (or, when the
// file's state refused the work, to the notice) instead of crossing into
// Qt's event loop.
template <class F> void bindingCall(F &&f)
{
    try { f(); }
    catch (const EngineError &e) {
        if (e.shown())
            return;
        if (e.leavesWindowOpen())
            noticeHandling(e.message());
        else
            defaultErrorHandling(e.message());
    }
    catch (const std::exception &e) { defaultErrorHandling(QString::fromLocal8Bit(e.what())); }
}
