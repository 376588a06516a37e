#pragma once

#include "employees/recordcheck.h"
#include "employees/staffordering.h"

#include <QString>
#include <QVariantList>

class Database;
class DataControl;

// What the window does around the browser's steps: the browser says when,
// the window knows its boxes and lists. A test plays the window with a log.
class StaffSteps
{
public:
    virtual ~StaffSteps() = default;
    virtual void leaveBoxes() = 0;        // the focused box's leaving rule, before the record is left
    virtual bool checkRecord() = 0;       // the check on leaving a record; true when it passes
    virtual void widenLists() = 0;        // the job and cadre lists offer every entry
    virtual void narrowLists() = 0;       // the lists offer what the record's title allows
    virtual void measureName() = 0;       // the gauge measures the name shown
    virtual void followProbe() = 0;       // the year probe follows the record shown
    virtual QVariantList reviewIds() = 0; // the records the check would hold, found afresh
    virtual void orderingChosen(StaffOrdering ordering) = 0; // before the list is read in it
    virtual void reviewListRead(int count) = 0;
};

// The staff list of the employee window without its widgets: the orderings,
// the moves from record to record, adding and deleting, and the questions a
// record's ID raises. Every way out of a record goes through here, so a
// record is checked and stored the same way whichever button left it.
class StaffBrowser
{
public:
    enum class Move { First, Previous, Next, Last };

    StaffBrowser(DataControl &staff, StaffSteps &steps) : m_staff(staff), m_steps(steps) {}

    DataControl &staff() const { return m_staff; }
    StaffOrdering ordering() const { return m_ordering; }
    bool reviewing() const { return m_ordering == StaffOrdering::Review; }
    // The list shows some records only: an ID searched for may lie outside it.
    bool showsPart() const;

    // Lists the staff in an ordering; `title` is the one title's number.
    void order(StaffOrdering ordering, qint64 title = 0);
    // Reads the list again; the review list is found afresh (what was put right leaves it).
    void reread();

    // The key of the record shown; -1 for none or a new record.
    qint64 currentKey() const;
    int recordCount() const;

    // Stores what was typed and widens the lists: the record is being left.
    void commitAndWidenLists(); // Unselectjop
    // The move sequence: leave the box, check, store, move when the check
    // passed, measure, narrow the lists. Returns whether the check passed.
    bool move(Move move);
    // The same sequence ending on a new blank record (after a re-read).
    bool addRecord();
    // Deletes the record shown (the caller has the clerk's yes), re-reads, and
    // gives an emptied list a blank record to type into. Returns the count left.
    int deleteRecord();
    // The check on leaving: a list with no record holds nothing to check.
    RecordCheckResult checkOnLeaving(const RecordCheckInput &input) const;

    // Whether `typed` (Arabic digits or not) is a full ID that another record
    // of `duplicateTable` holds. The record's own stored ID is no duplicate.
    bool idHeldByAnother(const QString &typed, const QString &duplicateTable) const;
    // Whether any stored record holds the ID, whatever the list shows.
    bool idStored(const QString &id) const;

private:
    DataControl &m_staff;
    StaffSteps &m_steps;
    StaffOrdering m_ordering = StaffOrdering::ByTitle;
};
