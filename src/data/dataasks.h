#pragma once

#include <QString>
#include <optional>

struct RecordConflict;
enum class ConflictChoice;

// What the data layer asks of the program around it: a server's password, a
// clerk's choice when records collide, and where its errors go. The windows'
// platform answers it (kit's Platform, installed with the platform); with
// none installed (the command line, the tools) nobody is asked and errors
// are logged.
class DataAsks
{
public:
    virtual ~DataAsks() = default;

    // A server's password (Arabic question, the place named); `again` after
    // a wrong one. Empty optional: the clerk gave up. Nobody to ask: a
    // missing password is an error.
    virtual bool canAskPassword() const = 0;
    virtual std::optional<QString> askPassword(const QString &place, bool again) = 0;

    // Another clerk changed or deleted the record being stored. Nobody to
    // ask: the conflict is an error of kind FileState and the typing stays
    // pending.
    virtual bool asksAboutConflicts() const = 0;
    virtual ConflictChoice askAboutConflict(const RecordConflict &conflict) = 0;

    // What was typed cannot be stored (the server gone, a value it refuses,
    // the records replaced meanwhile): the question's text says why. True
    // sets the typing aside and the work asked for goes on; false keeps it
    // to try again. Nobody to ask: the failure is raised.
    virtual bool asksAboutStoreFailures() const = 0;
    virtual bool askAboutStoreFailure(const QString &question) = 0;

    // An error of kind FileState raised inside a binding: a message, the
    // program goes on.
    virtual void notice(const QString &message) = 0;
    // Any other error raised inside a binding (a slot of Qt): the program's
    // default error handling (a message, then the program ends).
    virtual void fatalError(const QString &message) = 0;
};

// Not owned; nullptr: nobody is asked.
void installDataAsks(DataAsks *asks);
DataAsks *dataAsks();

// Where an engine error raised inside a binding (a slot of Qt) goes: the
// installed fatalError(), and notice() for one of kind FileState; logged
// when nothing is installed.
void defaultErrorHandling(const QString &message);
void noticeHandling(const QString &message);
