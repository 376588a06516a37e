#include "employees/staffbrowser.h"

#include "data/database.h"
#include "data/datacontrol.h"
#include "data/nationalid.h"
#include "employees/rules.h"

bool StaffBrowser::showsPart() const
{
    return m_ordering == StaffOrdering::Review || m_ordering == StaffOrdering::OneTitle;
}

void StaffBrowser::order(StaffOrdering ordering, qint64 title)
{
    m_ordering = ordering;
    m_steps.orderingChosen(ordering);
    if (ordering == StaffOrdering::Review) {
        const QVariantList ids = m_steps.reviewIds();
        m_staff.setRecordSource(staffSource(ordering, ids));
        m_staff.refresh();
        m_steps.reviewListRead(int(ids.size()));
        return;
    }
    m_staff.setRecordSource(staffSource(ordering, {title}));
    m_staff.refresh();
}

void StaffBrowser::reread()
{
    if (reviewing())
        order(StaffOrdering::Review);
    else
        m_staff.refresh();
}

qint64 StaffBrowser::currentKey() const
{
    const Recordset &rs = m_staff.recordset();
    if (!m_staff.isOpen() || !rs.hasCurrent() || rs.isNewRow())
        return -1;
    const int at = rs.absolutePosition();
    return at >= 0 && at < rs.recordCount() ? rs.keyAt(at) : -1;
}

int StaffBrowser::recordCount() const
{
    return m_staff.recordset().recordCount();
}

void StaffBrowser::commitAndWidenLists()
{
    m_staff.updateRecord();
    m_steps.widenLists();
}

bool StaffBrowser::move(Move move)
{
    m_steps.leaveBoxes();
    const bool passed = m_steps.checkRecord();
    commitAndWidenLists();
    if (passed) {
        Recordset &rs = m_staff.recordset();
        const qint64 left = currentKey();
        switch (move) {
        case Move::First:
            rs.moveFirst();
            break;
        case Move::Previous:
            if (!rs.bof())
                rs.movePrevious();
            if (rs.bof())
                rs.moveNext();
            break;
        case Move::Next:
            if (!rs.eof())
                rs.moveNext();
            if (rs.eof())
                rs.movePrevious();
            break;
        case Move::Last:
            rs.moveLast();
            break;
        }
        if (currentKey() != left)
            m_steps.followProbe();
    }
    m_steps.measureName();
    m_steps.narrowLists();
    return passed;
}

bool StaffBrowser::addRecord()
{
    m_steps.leaveBoxes();
    const bool passed = m_steps.checkRecord();
    commitAndWidenLists();
    if (passed) {
        reread();
        m_staff.recordset().addNew();
    }
    m_steps.measureName();
    m_steps.narrowLists();
    return passed;
}

int StaffBrowser::deleteRecord()
{
    m_steps.leaveBoxes();
    commitAndWidenLists();
    if (!m_staff.recordset().bof()) {
        m_staff.recordset().deleteCurrent();
        m_staff.refresh();
    }
    reread();
    const int count = recordCount();
    // Nothing of the blank record is stored until the clerk types.
    if (count == 0)
        m_staff.recordset().addNew();
    m_steps.measureName();
    m_steps.followProbe();
    m_steps.narrowLists();
    return count;
}

RecordCheckResult StaffBrowser::checkOnLeaving(const RecordCheckInput &input) const
{
    // A list with no record (a title nobody has) holds nothing to check; the
    // gauge may still show the name of a record left before the re-read.
    if (m_staff.isOpen() && !m_staff.recordset().hasCurrent())
        return {};
    return checkRecord(input);
}

bool StaffBrowser::idHeldByAnother(const QString &typed, const QString &duplicateTable) const
{
    // Arabic digits are the same ID: looked up as it will be stored.
    const QString id = NationalId::asciiDigits(typed);
    if (id.size() != 14 || !isNumeric(id))
        return false;
    // Asked of what is stored now, so an ID stored earlier in this visit
    // counts too; the ID is a bound value, never SQL text.
    const auto db = m_staff.database();
    if (!db)
        return false;
    // The record's own ID, as stored, is no duplicate: only the other
    // records count (records that already share an ID keep it).
    const qint64 own = currentKey();
    if (own >= 0) {
        auto stored = db->prepare(QStringLiteral("SELECT 1 FROM Data2009 WHERE ID = ? AND Num14 = ?"));
        stored.bind(1, own);
        stored.bind(2, id);
        if (stored.step())
            return false;
    }
    auto query =
        db->prepare(QStringLiteral("SELECT 1 FROM %1 WHERE Num14 = ? AND ID <> ? LIMIT 1").arg(duplicateTable));
    query.bind(1, id);
    query.bind(2, own);
    return query.step();
}

bool StaffBrowser::idStored(const QString &id) const
{
    auto st = m_staff.database()->prepare(QStringLiteral("SELECT 1 FROM Data2009 WHERE Num14 = ? LIMIT 1"));
    st.bind(1, id);
    return st.step();
}
