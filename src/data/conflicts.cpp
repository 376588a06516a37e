// What a clerk is asked when another clerk changed, deleted or replaced
// the records they were working on, and what is done with the answer.

#include "data/recordsetparts.h"
#include "data/dataasks.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace recordsetparts;

std::function<ConflictChoice(const RecordConflict &)> recordsetparts::conflictQuestion()
{
    DataAsks *asks = dataAsks();
    if (!asks || !asks->asksAboutConflicts())
        return {};
    return [asks](const RecordConflict &conflict) { return asks->askAboutConflict(conflict); };
}

QString clerkTime(const QVariant &serverTime)
{
    if (serverTime.typeId() == QMetaType::QDateTime)
        return serverTime.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The server's text of a time with its zone: 2026-12-13 17:45:12.123456+00
    // (the offset may carry minutes, +05:30).
    static const QRegularExpression stamp(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})[ T](\\d{2}:\\d{2}:\\d{2})(?:\\.\\d+)?(?:([+-])(\\d{2})(?::?(\\d{2}))?)?$"));
    const QString text = serverTime.toString().trimmed();
    const auto m = stamp.match(text);
    if (!m.hasMatch())
        return text;
    const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
    const QTime time = QTime::fromString(m.captured(2), Qt::ISODate);
    int offset = 0;
    if (m.hasCaptured(3))
        offset = (m.captured(3) == QStringLiteral("-") ? -1 : 1)
                 * (m.captured(4).toInt() * 3600 + m.captured(5).toInt() * 60);
    const QDateTime at(date, time, Qt::OffsetFromUTC, offset);
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

std::pair<QString, QString> Recordset::deletedBy(qint64 key)
{
    if (!m_shape.hasGeneration) // the log of deletions came with the generations
        return {};
    const auto [by, at] = m_db->deletedBy(m_shape.table, key);
    if (by.isNull() && at.isNull())
        return {};
    return {by, clerkTime(at)};
}

void Recordset::requireGeneration(bool deleting)
{
    if (!m_generation)
        return;
    const std::optional<RecordsGeneration> now = m_db->recordsGeneration();
    if (!now || now->generation == *m_generation)
        return;
    m_replaced = true;
    const QString who = leftToRight(now->replacedBy), when = leftToRight(clerkTime(now->replacedAt));
    if (deleting) {
        // Nothing typed waits here: the records as they are now are shown.
        const std::shared_ptr<Database> db = m_db;
        load(db, m_owner.m_recordSource);
        emit m_owner.reloaded();
        emit m_owner.currentChanged();
        throw EngineError(QStringLiteral("لم يحذف السجل: استبدل %1 سجلات المديرية في %2 بعد أن قرأته، فلم يحذف شيء حتى لا يحذف سجل شخص آخر؛ يعرض البرنامج الآن السجلات الجديدة.")
                              .arg(who, when),
                          EngineError::Kind::FileState);
    }
    throw EngineError(QStringLiteral("استبدل %1 سجلات المديرية في %2 بعد أن قرأت هذا السجل، فلم يحفظ ما كتبته حتى لا يقع على شخص آخر؛ ما زال في الخانات.")
                          .arg(who, when),
                      EngineError::Kind::FileState);
}

void Recordset::settleConflict(qint64 key)
{
    for (;;) {
        // A replace of the records is no conflict with one clerk: nothing
        // of what was read is stored over what is there now.
        requireGeneration();
        RecordConflict conflict;
        conflict.table = m_shape.table;
        conflict.key = key;
        conflict.mine = m_edits;
        conflict.theirs = rowNow(*m_db, m_shape.table, key);
        conflict.deleted = conflict.theirs.isEmpty();
        if (!conflict.deleted) {
            conflict.changedBy = conflict.theirs.value(QStringLiteral("ChangedBy")).toString();
            conflict.changedAt = clerkTime(conflict.theirs.value(QStringLiteral("ChangedAt")));
        } else {
            std::tie(conflict.changedBy, conflict.changedAt) = deletedBy(key);
        }
        const ConflictChoice choice = conflictQuestion() ? conflictQuestion()(conflict) : ConflictChoice::Undecided;
        switch (choice) {
        case ConflictChoice::KeepTheirs:
        case ConflictChoice::Drop:
            m_edits.clear();
            if (conflict.deleted) {
                // The record is gone for this clerk too; the one after it is shown.
                leaveOutCurrent();
            }
            readCurrent();
            emit m_owner.currentChanged();
            return;
        case ConflictChoice::StoreMine:
            if (conflict.deleted)
                break;
            m_row = conflict.theirs; // the version now stored is the one overwritten
            if (storeEdits(key)) {
                stored(key);
                emit m_owner.currentChanged();
                return;
            }
            continue; // changed again meanwhile: asked again
        case ConflictChoice::StoreAsNew: {
            if (!conflict.deleted)
                break;
            // What the clerk saw (the record as read, with the typing over it)
            // becomes a new record; the server gives it a new key.
            QVariantMap values = m_row;
            for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
                values.insert(it.key(), it.value());
            values.remove(QStringLiteral("ID"));
            for (const QString &c : std::as_const(m_shape.columns))
                if (m_shape.keptByDatabase(c))
                    values.remove(c);
            m_edits = values;
            m_newRow = true;
            m_posBeforeNew = m_pos;
            m_keys.erase(m_keys.begin() + m_pos);
            commitPending();
            emit m_owner.currentChanged();
            return;
        }
        case ConflictChoice::Undecided:
            break;
        }
        EngineError undecided(conflict.deleted
                                  ? QStringLiteral("حذف موظف آخر هذا السجل بعد أن فتحته، ولم يحفظ ما كتبته؛ ما زال في الخانات.")
                                  : QStringLiteral("غيّر موظف آخر هذا السجل بعد أن فتحته، ولم يحفظ ما كتبته؛ ما زال في الخانات."),
                              EngineError::Kind::FileState);
        // The clerk has just closed the question that said so.
        if (conflictQuestion())
            undecided.markShown();
        throw undecided;
    }
}

Recordset::DeleteAnswer Recordset::settleDeleteConflict(qint64 key)
{
    requireGeneration(true);
    RecordConflict conflict;
    conflict.table = m_shape.table;
    conflict.key = key;
    conflict.deleting = true;
    conflict.theirs = rowNow(*m_db, m_shape.table, key);
    if (conflict.theirs.isEmpty())
        return DeleteAnswer::Gone; // another clerk deleted it already: it is gone, as asked
    conflict.changedBy = conflict.theirs.value(QStringLiteral("ChangedBy")).toString();
    conflict.changedAt = clerkTime(conflict.theirs.value(QStringLiteral("ChangedAt")));
    const ConflictChoice choice = conflictQuestion() ? conflictQuestion()(conflict) : ConflictChoice::Undecided;
    if (choice == ConflictChoice::StoreMine) {
        m_row = conflict.theirs; // the version now stored is the one deleted
        return DeleteAnswer::Again;
    }
    if (choice == ConflictChoice::KeepTheirs) {
        // Kept as the other clerk left it, and shown so.
        m_edits.clear();
        m_row = conflict.theirs;
        emit m_owner.currentChanged();
        return DeleteAnswer::Kept;
    }
    EngineError undecided(QStringLiteral("لم يحذف السجل: غيّره موظف آخر بعد أن فتحته."), EngineError::Kind::FileState);
    if (conflictQuestion())
        undecided.markShown();
    throw undecided;
}
