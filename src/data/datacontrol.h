#pragma once

#include "data/database.h"
#include "data/recordsource.h"
#include "data/tableshape.h"

#include <QObject>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataControl;

// What a clerk is asked when the record they were editing was changed or
// deleted by another clerk since they read it (a server's row version told).
struct RecordConflict
{
    QString table;
    qint64 key = 0;
    bool deleted = false;   // gone: stored again as a new record, or dropped
    bool deleting = false;  // the clerk asked to delete it: StoreMine deletes
                            // it all the same, KeepTheirs keeps it
    QString changedBy;      // who changed (or deleted) it last, and when, in
    QString changedAt;      // the clerk's own time; empty when not known
    QVariantMap theirs;     // the record as stored now (empty when deleted)
    QVariantMap mine;       // what this clerk typed, still in the boxes
};
enum class ConflictChoice {
    Undecided,  // nothing is stored; the typing stays pending
    KeepTheirs, // this clerk's typing is dropped, the stored record shown
    StoreMine,  // this clerk's values are stored over the other's
    StoreAsNew, // (deleted) what this clerk sees is stored as a new record
    Drop,       // (deleted) the typing is dropped with the record
};
// The clerk is asked through dataAsks() (data/dataasks.h), as is what to do
// when what they typed cannot be stored.

// A server's time as a clerk reads it: their own zone, to the second.
QString clerkTime(const QVariant &serverTime);

// The rows of a data control's record source. Only the row keys are held
// (a keyset); a row's fields are read when it becomes current or is shown.
class Recordset
{
public:
    explicit Recordset(DataControl &owner) : m_owner(owner) {}

    // Each move first stores a pending edit or new row, then moves.
    // On an empty recordset they raise an EngineError.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    bool bof() const;
    bool eof() const;

    // Criteria "field = 'value'" with the value bound, never spliced.
    void findFirst(const QString &field, const QVariant &value);
    bool noMatch() const { return m_noMatch; }

    void addNew();
    void deleteCurrent(); // the caller refreshes afterwards
    int recordCount() const { return int(m_keys.size()); }

    bool hasCurrent() const; // a stored row or a new row is current
    bool isNewRow() const { return m_newRow; }
    int absolutePosition() const { return m_pos; } // -1 before first, count after last
    void setAbsolutePosition(int index);           // stores pending edits first

    QVariant field(const QString &name) const;     // current row, edits included
    void setField(const QString &name, const QVariant &value); // an edit
    bool isDirty() const { return !m_edits.isEmpty(); }
    // A new row whose every edit the test calls nothing (a blank, a value the
    // row started with, what a window fills in by itself) holds nothing: like
    // a new row nobody touched it is dropped when left, never stored.
    void setNothingTest(std::function<bool(const QString &column, const QVariant &value, const QVariant &start)> test);
    bool newRowHoldsNothing() const;

    // Value of a field in any row, for grids and lists; cached per column.
    QVariant valueAt(int index, const QString &name) const;
    qint64 keyAt(int index) const { return m_keys.at(size_t(index)); }
    // Reads the given fields of every row in one pass, for short lists
    // (lookup tables) that are shown whole; valueAt() then needs no query.
    void preload(const QStringList &names) const;

    // A field whose new values no two records may share (the national ID):
    // each store of a new value checks, under a lock of the server that
    // every clerk's store of the same value takes, that no other record
    // holds it; when one does, nothing is stored and `message` is raised
    // (an error of kind FileState), the typing left in place. Records that
    // already share a value keep it.
    void setUniqueField(const QString &field, const QString &message);

private:
    friend class DataControl;
    // What a clerk deleting a record changed by another clerk chose.
    enum class DeleteAnswer { Gone, Again, Kept };

    // The keyset and its moves (recordset.cpp).
    void load(const std::shared_ptr<Database> &db, const RecordSource &source);
    void clear();
    void readCurrent();
    void requireRows() const;
    void moveTo(int index);
    QString column(const QString &name) const; // real name, any case; throws when absent
    void leaveOutCurrent();                      // the current key, gone from the database

    // The record writer (recordwriter.cpp).
    void commitPending();
    void storePending();
    void storeNew();
    QVariant storable(const QString &column, const QVariant &value) const;
    void keepNameKey(qint64 key);
    bool storeEdits(qint64 key);                 // false: the row version did not match
    void stored(qint64 key);                     // the edits are in the row: read it back
    void setAside();                             // the clerk chose to drop the typing
    // After a store whose answer was lost: true when it landed (found by
    // its token); the record is then taken as stored, and what was typed
    // since is left pending.
    bool foundLostStore();
    // "ID=?" with the version read and the generation where they are kept,
    // and their values bound from `i` on: a store or delete of the row read.
    QString rowCondition(bool versioned) const;
    void bindRowCondition(Statement &st, int &i, qint64 key, bool versioned) const;
    // Opens in `guarded` a transaction in which no other record holds the
    // unique field's new value (throws when one does); none when the edits
    // leave it alone.
    void guardUnique(std::optional<Transaction> &guarded, qint64 key);

    // Conflicts with other clerks (conflicts.cpp).
    void settleConflict(qint64 key);
    // A delete that found the row changed: the clerk is asked.
    DeleteAnswer settleDeleteConflict(qint64 key);
    // The generation the server's records are in now; throws the Arabic
    // error when it is not the one this recordset was read in (for a
    // deletion, after reading the records as they are now).
    void requireGeneration(bool deleting = false);
    // Who deleted the row with this key and when, as the server logged it.
    std::pair<QString, QString> deletedBy(qint64 key);

    DataControl &m_owner;
    std::shared_ptr<Database> m_db;
    TableShape m_shape;            // what rows are read from and written to
    std::optional<qint64> m_generation; // the one these rows were read in
    bool m_replaced = false;       // the records were replaced since they were read
    QString m_lostToken;           // the token of a store whose answer was lost
    QString m_uniqueField, m_uniqueMessage;
    std::function<bool(const QString &, const QVariant &, const QVariant &)> m_nothing;
    std::vector<qint64> m_keys;
    int m_pos = -1;
    int m_posBeforeNew = -1;
    bool m_newRow = false;
    bool m_noMatch = false;
    QVariantMap m_row;      // current row as stored, by real column name
    QVariantMap m_edits;    // pending edits, by real column name
    mutable QHash<QString, QHash<qint64, QVariant>> m_cache;
};

// A hidden data control: password, database name, record source,
// Refresh, UpdateRecord and its recordset. Bound controls follow it through
// currentChanged(); lists and grids through reloaded().
class DataControl : public QObject
{
    Q_OBJECT
public:
    explicit DataControl(QObject *parent = nullptr, const QString &objectName = QString());
    ~DataControl() override; // stores what is pending, silently

    // The file's password, as a value. None given: the settings password
    // of the folder the file is in.
    void setPassword(const QString &password) { m_password = password; }
    std::optional<QString> password() const { return m_password; }
    void setDatabaseName(const QString &path) { m_databaseName = path; }
    QString databaseName() const { return m_databaseName; }
    void setRecordSource(const RecordSource &source) { m_recordSource = source; }
    const RecordSource &recordSource() const { return m_recordSource; }

    // Stores what is pending, opens the file if needed and runs the record
    // source; the first row becomes current. Empty name and source release
    // the file.
    void refresh();
    // Writes pending edits into the current row; nothing without one.
    void updateRecord();
    // Stores what is pending and releases the file (the window is closing).
    void close();
    bool isOpen() const { return bool(m_db); }

    Recordset &recordset();
    std::shared_ptr<Database> database() const { return m_db; }

signals:
    void currentChanged(); // another row is current, or it was re-read
    void reloaded();       // the keyset was re-read
    void edited(const QString &field);

private:
    friend class Recordset;
    std::shared_ptr<Database> m_db;
    std::optional<QString> m_password;
    QString m_databaseName;
    RecordSource m_recordSource;
    Recordset m_rs;
};
