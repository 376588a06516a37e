#pragma once

#include "data/database.h"
#include "data/dataasks.h"
#include "data/datacontrol.h"

#include <QFileDevice>
#include <QMap>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>

// The data layer's questions answered as a test says, for both fakes that
// answer them (the data layer's own and the whole platform). A question
// left empty is not asked, as with nobody to ask.
template <class Asks> class AnswersAsTold : public Asks
{
public:
    std::function<std::optional<QString>(const QString &place, bool again)> passwordQuestion;
    std::function<ConflictChoice(const RecordConflict &)> conflictQuestion;
    std::function<bool(const QString &question)> storeFailureQuestion;

    bool canAskPassword() const override { return bool(passwordQuestion); }
    std::optional<QString> askPassword(const QString &place, bool again) override { return passwordQuestion(place, again); }
    bool asksAboutConflicts() const override { return bool(conflictQuestion); }
    ConflictChoice askAboutConflict(const RecordConflict &conflict) override { return conflictQuestion(conflict); }
    bool asksAboutStoreFailures() const override { return bool(storeFailureQuestion); }
    bool askAboutStoreFailure(const QString &question) override { return storeFailureQuestion(question); }
};

// Answers the data layer's questions as a test says, installed for its
// lifetime (the one before is put back after); a notice or error nobody
// hears is logged.
class FakeDataAsks : public AnswersAsTold<DataAsks>
{
public:
    FakeDataAsks() : m_before(dataAsks()) { installDataAsks(this); }
    ~FakeDataAsks() override { installDataAsks(m_before); }
    FakeDataAsks(const FakeDataAsks &) = delete;
    FakeDataAsks &operator=(const FakeDataAsks &) = delete;

    std::function<void(const QString &)> onNotice, onError;

    void notice(const QString &message) override;
    void fatalError(const QString &message) override;

private:
    DataAsks *m_before;
};

// The first value of a query with bound values, on any open database; null
// when it gives no row.
QVariant scalar(Database &db, const QString &sql, const QVariantList &values = {});

// A temporary program folder holding a fresh database made from the seed.
// Qt Core only, so the data layer's tests need no widget library.
class DataFixture
{
public:
    DataFixture();
    ~DataFixture();

    QString folder() const { return m_dir.path(); }
    QString dbPath() const;
    // Its own connection; on a server the owner's, since the test sets the
    // scene (lists, titles, keys) that the clerk's windows then work on.
    std::shared_ptr<Database> db();
    void closeDb() { m_db.reset(); }
    // Runs SQL with bound values, e.g. exec("UPDATE REP SET Repeat=?", {1}).
    void exec(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // A data control over the fixture's file, refreshed on `source`.
    std::unique_ptr<DataControl> control(const RecordSource &source) const;
    QString nameAt(qint64 id) { return scalar(QStringLiteral("SELECT Name FROM Data2009 WHERE ID=?"), {id}).toString(); }
    // Adds an employee; returns its ID. Fields not given stay empty.
    qint64 addEmployee(const QVariantMap &fields);

private:
    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_db;
    QString m_owner; // the server database as its owner; empty for a file
};

#include <QProcess>

// Holds the engine's write lock on a fixture's file from a connection of its
// own (BEGIN EXCLUSIVE), as another program writing would, until released.
class HeldLock
{
public:
    explicit HeldLock(DataFixture &f);
    ~HeldLock() { release(); }
    void release();

private:
    std::shared_ptr<Database> m_db;
};

// Another process of the same test program that plays one part and waits to
// be killed, for what only two processes show: a second copy of the program,
// a writer killed in the middle of a save.
namespace childrole {
// In main(), before anything else: plays the part named by the arguments
// (then never returns), or returns false when the program is not a child.
bool play(int argc, char **argv);
// In the test: starts this program as a child playing `role` on the database
// at `dbPath` and waits until it says it is in place. Null when it failed.
std::unique_ptr<QProcess> start(const QString &role, const QString &dbPath);
// Kills it at once (no clean-up of its own) and waits for its end.
void kill(QProcess &child);
} // namespace childrole

// Makes a file or folder read-only for as long as it lives, even for root
// (the immutable attribute, chattr +i; an owner's permissions otherwise).
class ReadOnly
{
public:
    explicit ReadOnly(const QString &path);
    ~ReadOnly();
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;
    bool ok() const { return m_ok; }
    void release();

private:
    QString m_path;
    bool m_ok = false;
    bool m_immutable = false;
    QFileDevice::Permissions m_before;
};

// A file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString &path);
// A file's permission bits as the system keeps them (0600); -1 when absent.
int fileMode(const QString &path);
// Every file below a folder (links as what they point to) with a digest of
// its bytes, to show that nothing was touched.
QMap<QString, QByteArray> folderDigest(const QString &folder);
