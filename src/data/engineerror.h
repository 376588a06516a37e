#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data engine and the report engine. Its text is
// shown to the user by the default error handling, so it is Arabic and names
// the file or table concerned.
class EngineError : public std::runtime_error
{
public:
    explicit EngineError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

#include <functional>

// Where an engine error raised inside a binding (a slot of Qt) goes: the
// program's default error handling, installed by the application.
void setDefaultErrorHandler(std::function<void(const QString &)> handler);
void defaultErrorHandling(const QString &message);

// Runs f; an engine error goes to the default error handling instead of
// crossing into Qt's event loop.
template <class F> void bindingCall(F &&f)
{
    try { f(); }
    catch (const EngineError &e) { defaultErrorHandling(e.message()); }
    catch (const std::exception &e) { defaultErrorHandling(QString::fromLocal8Bit(e.what())); }
}
