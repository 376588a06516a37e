#include "data/datacontrol.h"
#include "data/sqlname.h"
#include "data/dataasks.h"

#include "data/namekey.h"
#include "data/nationalid.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>
#include <optional>
#include <algorithm>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

constexpr auto quoted = &sqlName;

EngineError noCurrentRecord()
{
    return EngineError(QStringLiteral("لا يوجد سجل حالي"));
}

// Runs a write; its failure says first what was not done, then why.
template <class F> void writing(const QString &notDone, F &&write)
{
    try {
        write();
    } catch (const EngineError &e) {
        EngineError said(notDone + QLatin1Char(' ') + e.message(), e.kind());
        if (e.answerLost())
            said.markAnswerLost();
        if (e.shown())
            said.markShown();
        throw said;
    }
}

// The clerk's answer when typing cannot be stored; empty when nobody is asked.
std::function<bool(const QString &)> storeFailureQuestion()
{
    DataAsks *asks = dataAsks();
    if (!asks || !asks->asksAboutStoreFailures())
        return {};
    return [asks](const QString &question) { return asks->askAboutStoreFailure(question); };
}

} // namespace

// ---------------------------------------------------------------- Recordset

void Recordset::clear()
{
    m_db.reset();
    m_table.clear();
    m_columns.clear();
    m_columnByLower.clear();
    m_nameColumn.clear();
    m_nameKeyColumn.clear();
    m_numberColumns.clear();
    m_defaults.clear();
    m_derived.clear();
    m_keys.clear();
    m_pos = -1;
    m_newRow = false;
    m_noMatch = false;
    m_row.clear();
    m_edits.clear();
    m_cache.clear();
    m_tokenColumn.clear();
    m_hasGeneration = false;
    m_generation.reset();
    m_replaced = false;
    m_lostToken.clear();
}

// The WHERE and ORDER BY of a record source, written here from its typed
// parts: names as the table spells them (an unknown one is refused by name),
// values bound. Whole numbers in a list are written as numbers, which no
// text can change and no limit on bound values cuts short.
static QString selection(const RecordSource &source, const QStringList &columns, QVariantList &bound)
{
    const auto real = [&](const QString &name) {
        for (const QString &c : columns)
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                return quoted(c);
        throw EngineError(QStringLiteral("الحقل %1 غير موجود في الجدول %2").arg(name, source.table));
    };
    QString sql;
    if (source.isFiltered()) {
        const QString column = real(source.filterColumn);
        if (source.between) {
            sql = QStringLiteral(" WHERE %1 BETWEEN ? AND ?").arg(column);
            bound << source.between->first << source.between->second;
        } else if (source.oneOf.isEmpty()) {
            sql = QStringLiteral(" WHERE 1=0");
        } else {
            QStringList items;
            for (const QVariant &v : source.oneOf) {
                const int type = v.typeId();
                if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
                    || type == QMetaType::ULongLong) {
                    items << QString::number(v.toLongLong());
                } else {
                    items << QStringLiteral("?");
                    bound << v;
                }
            }
            sql = QStringLiteral(" WHERE %1 IN (%2)").arg(column, items.join(u','));
        }
    }
    QStringList order;
    for (const QString &c : source.order)
        order << real(c);
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(u',');
    return sql;
}

void Recordset::load(const std::shared_ptr<Database> &db, const RecordSource &source)
{
    // Only the keys are read here. Without a filter or an order the engine
    // may read them from its smallest index instead of every page of the
    // table; they are sorted below.
    const QString table = source.table;
    const bool sortKeys = !source.isFiltered() && source.order.isEmpty();
    // A re-read of the same table keeps what it knows of the table's columns.
    const bool known = db == m_db && table.compare(m_table, Qt::CaseInsensitive) == 0;
    QStringList columns = m_columns;
    QSet<QString> numbers = m_numberColumns;
    QVariantMap defaults = m_defaults;
    QSet<QString> derived = m_derived;
    bool hasGeneration = m_hasGeneration;
    if (!known) {
        if (!db->hasTable(table))
            throw EngineError(QStringLiteral("الجدول %1 غير موجود في ملف قاعدة البيانات %2")
                                  .arg(table, shownPath(db->path())));
        columns = db->columns(table);
        if (!columns.contains(QStringLiteral("ID"), Qt::CaseInsensitive))
            throw EngineError(QStringLiteral("الجدول %1 في ملف قاعدة البيانات %2 بلا حقل ID")
                                  .arg(table, shownPath(db->path())));
        numbers.clear();
        defaults.clear();
        derived.clear();
        for (const ColumnInfo &c : db->columnInfo(table)) {
            if (c.number)
                numbers.insert(c.name);
            if (!c.defaultValue.isNull())
                defaults.insert(c.name, c.defaultValue);
            if (c.derived)
                derived.insert(c.name.toLower());
        }
        hasGeneration = db->isServer() && db->hasTable(QStringLiteral("RecordsGeneration"));
    }

    // On a server the generation of the records comes with their keys, from
    // the same moment: a store names it, so nothing read before a replace
    // is written after it.
    static const QString generationSql = QStringLiteral("(SELECT \"Generation\" FROM \"RecordsGeneration\")");
    QVariantList bound;
    const QString keySql = QStringLiteral("SELECT ID%1 FROM %2%3")
                               .arg(hasGeneration ? QStringLiteral(", ") + generationSql : QString(), quoted(table),
                                    selection(source, columns, bound));
    std::vector<qint64> keys;
    std::optional<qint64> generation;
    auto st = db->prepare(keySql);
    for (int i = 0; i < bound.size(); ++i)
        st.bind(i + 1, bound.at(i));
    while (st.step()) {
        keys.push_back(st.value(0).toLongLong());
        if (hasGeneration && !generation)
            generation = st.value(1).toLongLong();
    }
    if (hasGeneration && !generation) {
        auto g = db->prepare(QStringLiteral("SELECT ") + generationSql);
        if (g.step())
            generation = g.value(0).toLongLong();
    }
    if (sortKeys)
        std::sort(keys.begin(), keys.end());

    clear();
    m_db = db;
    m_table = table;
    m_columns = columns;
    m_numberColumns = numbers;
    m_defaults = defaults;
    m_derived = derived;
    for (const QString &c : columns)
        m_columnByLower.insert(c.toLower(), c);
    // A table that keeps the sort key of its names has it written with them.
    m_nameColumn = m_columnByLower.value(QStringLiteral("name"));
    // A server keeps the order of names itself (the key is its own column).
    m_nameKeyColumn = m_nameColumn.isEmpty() || m_derived.contains(QStringLiteral("namekey"))
                          ? QString() : m_columnByLower.value(QStringLiteral("namekey"));
    m_versionColumn = m_columnByLower.value(QStringLiteral("rowversion"));
    m_tokenColumn = db->isServer() ? m_columnByLower.value(QStringLiteral("storetoken")) : QString();
    m_hasGeneration = hasGeneration;
    m_generation = generation;
    m_replaced = false;
    m_lostToken.clear();
    m_keys = std::move(keys);
    m_pos = m_keys.empty() ? -1 : 0;
    readCurrent();
}

QString Recordset::column(const QString &name) const
{
    const auto it = m_columnByLower.constFind(name.toLower());
    if (it == m_columnByLower.constEnd())
        throw EngineError(QStringLiteral("الحقل %1 غير موجود في الجدول %2 في ملف قاعدة البيانات %3")
                              .arg(name, m_table, m_db ? shownPath(m_db->path()) : QString()));
    return *it;
}

void Recordset::readCurrent()
{
    m_row.clear();
    if (!m_db || m_pos < 0 || m_pos >= int(m_keys.size()))
        return;
    auto st = m_db->prepare(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(quoted(m_table)));
    st.bind(1, m_keys[size_t(m_pos)]);
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i)
            m_row.insert(st.columnName(i), st.value(i));
}

bool Recordset::hasCurrent() const
{
    return m_newRow || (m_pos >= 0 && m_pos < int(m_keys.size()));
}

bool Recordset::bof() const { return m_keys.empty() ? !m_newRow : m_pos < 0; }
bool Recordset::eof() const { return m_keys.empty() ? !m_newRow : m_pos >= int(m_keys.size()); }

QVariant Recordset::storable(const QString &column, const QVariant &value) const
{
    // An empty box means "no value" for a number field.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty() && m_numberColumns.contains(column))
        return QVariant();
    // The unique field is the national ID: stored in its one form, so the
    // guard, the search and the unique index see the same value.
    if (column == m_uniqueField && value.typeId() == QMetaType::QString)
        return NationalId::folded(value.toString());
    return value;
}

void Recordset::commitPending()
{
    try {
        storePending();
    } catch (const EngineError &e) {
        // A store that keeps failing must not hold the clerk on the record:
        // told why, they keep trying or set the typing aside themselves.
        if (!e.leavesWindowOpen() || e.shown() || !storeFailureQuestion() || !isDirty())
            throw;
        const QString question = e.message() + QStringLiteral("\n\n")
            + (m_replaced ? QStringLiteral("هل تترك ما كتبته وتقرأ السجلات الجديدة؟ (لا: يبقى ما كتبته في الخانات لتنسخه.)")
                          : QStringLiteral("هل تترك ما كتبته دون حفظ؟ (لا: يبقى في الخانات لتعيد المحاولة.)"));
        if (!storeFailureQuestion()(question))
            throw EngineError(e).markShown();
        setAside();
    }
}

void Recordset::setAside()
{
    m_edits.clear();
    m_lostToken.clear();
    if (m_newRow) {
        m_newRow = false;
        m_pos = m_posBeforeNew;
    }
    if (m_replaced) {
        // The list of the records as they are now, from their start.
        const std::shared_ptr<Database> db = m_db; // load() starts from a clear recordset
        load(db, m_owner.m_recordSource);
        emit m_owner.reloaded();
    } else {
        readCurrent();
    }
    emit m_owner.currentChanged();
}

QString Recordset::rowCondition(bool versioned) const
{
    return QStringLiteral("ID=?%1%2").arg(versioned ? QStringLiteral(" AND %1=?").arg(quoted(m_versionColumn)) : QString(),
                                          m_generation ? QStringLiteral(" AND velmora_generation_is(?)") : QString());
}

void Recordset::bindRowCondition(Statement &st, int &i, qint64 key, bool versioned) const
{
    st.bind(i++, key);
    if (versioned)
        st.bind(i++, m_row.value(m_versionColumn));
    if (m_generation)
        st.bind(i++, *m_generation);
}

void Recordset::requireGeneration(bool deleting)
{
    if (!m_generation)
        return;
    auto st = m_db->prepare(QStringLiteral("SELECT \"Generation\", \"ReplacedBy\", \"ReplacedAt\" FROM \"RecordsGeneration\""));
    if (!st.step() || st.value(0).toLongLong() == *m_generation)
        return;
    m_replaced = true;
    const QString who = leftToRight(st.value(1).toString()), when = leftToRight(clerkTime(st.value(2)));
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

bool Recordset::foundLostStore()
{
    auto st = m_db->prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(quoted(m_table), quoted(m_tokenColumn)));
    st.bind(1, m_lostToken);
    const bool landed = st.step();
    m_lostToken.clear();
    if (!landed)
        return false;
    QVariantMap row;
    for (int i = 0; i < st.columnCount(); ++i)
        row.insert(st.columnName(i), st.value(i));
    if (m_newRow) {
        m_keys.push_back(row.value(column(QStringLiteral("ID"))).toLongLong());
        m_pos = int(m_keys.size()) - 1;
        m_newRow = false;
    }
    m_row = row;
    // What was typed after the lost store stays to be stored.
    for (auto it = m_edits.begin(); it != m_edits.end();) {
        const QVariant mine = storable(it.key(), it.value()), stored = row.value(it.key());
        const bool same = mine.isNull() ? stored.isNull() : !stored.isNull() && mine.toString() == stored.toString();
        it = same ? m_edits.erase(it) : std::next(it);
    }
    return true;
}

void Recordset::storePending()
{
    if (!m_db)
        return;
    if (m_replaced && isDirty())
        requireGeneration(); // says again who replaced the records; the typing stays
    if (m_newRow && newRowHoldsNothing()) {
        // A new row nobody touched is dropped, not stored; the bound
        // boxes show again what is current, so nothing is typed into a
        // row that no longer exists.
        m_newRow = false;
        m_pos = m_posBeforeNew;
        readCurrent();
        emit m_owner.currentChanged();
        return;
    }
    // The answer of the last try was lost: it may have landed.
    if (!m_lostToken.isEmpty() && m_db->isServer() && foundLostStore()) {
        emit m_owner.currentChanged();
        if (m_edits.isEmpty())
            return;
    }
    if (m_newRow) {
        QStringList names, marks;
        QVariantList values;
        for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
            names << quoted(it.key());
            marks << QStringLiteral("?");
            values << storable(it.key(), it.value());
        }
        // A token of its own, so that a lost answer can be looked up; given
        // by the server only while the records are the ones read.
        const QString token = m_tokenColumn.isEmpty() ? QString() : QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!token.isEmpty()) {
            names << quoted(m_tokenColumn);
            if (m_generation) {
                marks << QStringLiteral("velmora_store_token(?, ?)");
                values << *m_generation;
            } else {
                marks << QStringLiteral("?");
            }
            values << token;
        }
        qint64 key = -1;
        // On failure the new row and its edits stay as they are, to be stored later.
        try {
            writing(QStringLiteral("لم يحفظ السجل."), [&] {
                std::optional<Transaction> guarded;
                guardUnique(guarded, -1);
                // On a server the key comes back with the insert itself.
                auto st = m_db->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                                            .arg(quoted(m_table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')),
                                                 m_db->isServer() ? QStringLiteral(" RETURNING ID") : QString()));
                for (int i = 0; i < values.size(); ++i)
                    st.bind(i + 1, values.at(i));
                if (m_db->isServer()) {
                    if (st.step())
                        key = st.value(0).toLongLong();
                    st.run();
                } else {
                    st.run();
                    key = m_db->lastInsertId();
                }
                if (guarded)
                    guarded->commit();
            });
        } catch (const EngineError &e) {
            if (e.answerLost())
                m_lostToken = token;
            else if (m_generation)
                requireGeneration();
            throw;
        }
        // The stored row stays current, at the end of the keyset until the next re-read.
        m_keys.push_back(key);
        m_pos = int(m_keys.size()) - 1;
        m_newRow = false;
        m_edits.clear();
        keepNameKey(m_keys.back());
        readCurrent();
        return;
    }
    if (m_edits.isEmpty() || m_pos < 0 || m_pos >= int(m_keys.size()))
        return;
    const qint64 key = m_keys[size_t(m_pos)];
    if (storeEdits(key))
        stored(key);
    else
        settleConflict(key);
}

void Recordset::stored(qint64 key)
{
    const bool renamed = m_edits.contains(m_nameColumn);
    m_edits.clear();
    if (renamed)
        keepNameKey(key);
    readCurrent();
}

void Recordset::leaveOutCurrent()
{
    m_keys.erase(m_keys.begin() + m_pos);
    if (m_pos >= int(m_keys.size()))
        m_pos = int(m_keys.size()) - 1;
}

bool Recordset::storeEdits(qint64 key)
{
    // The answer of the last try was lost: it may have landed.
    if (!m_lostToken.isEmpty() && m_db->isServer() && foundLostStore() && m_edits.isEmpty())
        return true;
    QStringList sets;
    QVariantList values;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        sets << quoted(it.key()) + QStringLiteral("=?");
        values << storable(it.key(), it.value());
    }
    const QString token = m_tokenColumn.isEmpty() ? QString() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!token.isEmpty()) {
        sets << quoted(m_tokenColumn) + QStringLiteral("=?");
        values << token;
    }
    // On a server the row must still be the one read: another clerk's
    // store in between shows as a version that no longer matches, a
    // replace of the records as another generation.
    const bool versioned = !m_versionColumn.isEmpty() && m_row.contains(m_versionColumn);
    bool stored = false;
    // On failure the edits stay pending, to be stored later.
    try {
        writing(QStringLiteral("لم يحفظ السجل."), [&] {
            std::optional<Transaction> guarded;
            guardUnique(guarded, key);
            auto st = m_db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                        .arg(quoted(m_table), sets.join(QLatin1Char(',')), rowCondition(versioned)));
            int i = 1;
            for (const QVariant &v : std::as_const(values))
                st.bind(i++, v);
            for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
                m_cache[it.key()].remove(key);
            bindRowCondition(st, i, key, versioned);
            st.run();
            stored = (!versioned && !m_generation) || st.changes() > 0;
            if (guarded)
                guarded->commit();
        });
    } catch (const EngineError &e) {
        if (e.answerLost())
            m_lostToken = token;
        throw;
    }
    return stored;
}

void Recordset::guardUnique(std::optional<Transaction> &guarded, qint64 key)
{
    if (m_uniqueField.isEmpty() || !m_edits.contains(m_uniqueField))
        return;
    const QVariant value = storable(m_uniqueField, m_edits.value(m_uniqueField));
    if (value.toString().trimmed().isEmpty())
        return;
    guarded.emplace(*m_db);
    // Every clerk storing this value waits here for the others, until
    // their transactions end; then the look below sees what they stored.
    if (m_db->isServer()) {
        auto lock = m_db->prepare(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"));
        lock.bind(1, m_uniqueField + QLatin1Char(':') + value.toString());
        lock.run();
    }
    auto st = m_db->prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND ID <> ? LIMIT 1")
                                .arg(quoted(m_table), quoted(m_uniqueField)));
    st.bind(1, value);
    st.bind(2, key);
    if (st.step())
        throw EngineError(m_uniqueMessage, EngineError::Kind::FileState);
}

void Recordset::setUniqueField(const QString &field, const QString &message)
{
    m_uniqueField = m_db ? column(field) : field;
    m_uniqueMessage = message;
}

namespace {
// The clerk's choice in a conflict; empty when nobody is asked.
std::function<ConflictChoice(const RecordConflict &)> conflictQuestion()
{
    DataAsks *asks = dataAsks();
    if (!asks || !asks->asksAboutConflicts())
        return {};
    return [asks](const RecordConflict &conflict) { return asks->askAboutConflict(conflict); };
}
} // namespace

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
    if (!m_hasGeneration) // the log of deletions came with the generations
        return {};
    auto st = m_db->prepare(QStringLiteral("SELECT \"DeletedBy\", \"DeletedAt\" FROM \"DeletedRecords\""
                                           " WHERE \"TableName\" = ? AND \"DeletedID\" = ? ORDER BY \"DeletedAt\" DESC LIMIT 1"));
    st.bind(1, m_table);
    st.bind(2, key);
    if (!st.step())
        return {};
    return {st.value(0).toString(), clerkTime(st.value(1))};
}

void Recordset::settleConflict(qint64 key)
{
    for (;;) {
        // A replace of the records is no conflict with one clerk: nothing
        // of what was read is stored over what is there now.
        requireGeneration();
        RecordConflict conflict;
        conflict.table = m_table;
        conflict.key = key;
        conflict.mine = m_edits;
        auto st = m_db->prepare(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(quoted(m_table)));
        st.bind(1, key);
        conflict.deleted = !st.step();
        if (!conflict.deleted) {
            for (int i = 0; i < st.columnCount(); ++i)
                conflict.theirs.insert(st.columnName(i), st.value(i));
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
            for (const QString &c : std::as_const(m_columns))
                if (m_derived.contains(c.toLower()) || c == m_versionColumn || c == m_tokenColumn
                    || c == QStringLiteral("ChangedBy") || c == QStringLiteral("ChangedAt"))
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

void Recordset::keepNameKey(qint64 key)
{
    if (m_nameKeyColumn.isEmpty())
        return;
    // The row is stored already; a key that cannot be written now is made
    // again when the file is next opened (it is empty meanwhile).
    try {
        auto name = m_db->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(quoted(m_nameColumn), quoted(m_table)));
        name.bind(1, key);
        if (!name.step())
            return;
        auto st = m_db->prepare(QStringLiteral("UPDATE %1 SET %2=? WHERE ID=?").arg(quoted(m_table), quoted(m_nameKeyColumn)));
        st.bind(1, NameKey::sortKey(name.value(0).toString()));
        st.bind(2, key);
        st.run();
    } catch (const EngineError &) {
    }
}

void Recordset::requireRows() const
{
    if (m_keys.empty())
        throw EngineError(QStringLiteral("لا توجد سجلات"));
}

void Recordset::moveTo(int index)
{
    m_pos = index;
    m_newRow = false;
    m_edits.clear();
    readCurrent();
    // Another clerk deleted the record since the list was read: it is
    // left out, and the clerk told in a line.
    if (m_row.isEmpty() && m_pos >= 0 && m_pos < int(m_keys.size())) {
        const auto [by, at] = deletedBy(m_keys[size_t(m_pos)]);
        leaveOutCurrent();
        readCurrent();
        noticeHandling(by.isEmpty()
                           ? QStringLiteral("سجل حذفه موظف آخر فلم يعد في القائمة؛ عرض البرنامج الذي يليه.")
                           : QStringLiteral("سجل حذفه الموظف %1 في %2 فلم يعد في القائمة؛ عرض البرنامج الذي يليه.")
                                 .arg(leftToRight(by), leftToRight(at)));
    }
    emit m_owner.currentChanged();
}

void Recordset::moveFirst()
{
    commitPending();
    requireRows();
    moveTo(0);
}

void Recordset::moveLast()
{
    commitPending();
    requireRows();
    moveTo(int(m_keys.size()) - 1);
}

void Recordset::moveNext()
{
    commitPending();
    requireRows();
    if (m_pos >= int(m_keys.size()))
        throw noCurrentRecord();
    moveTo(m_pos + 1);
}

void Recordset::movePrevious()
{
    commitPending();
    requireRows();
    if (m_pos < 0)
        throw noCurrentRecord();
    moveTo(m_pos - 1);
}

void Recordset::setAbsolutePosition(int index)
{
    commitPending();
    if (index < 0 || index >= int(m_keys.size()))
        throw noCurrentRecord();
    if (index != m_pos)
        moveTo(index);
}

void Recordset::findFirst(const QString &field, const QVariant &value)
{
    if (!m_db)
        throw noCurrentRecord();
    commitPending();
    auto st = m_db->prepare(QStringLiteral("SELECT ID FROM %1 WHERE %2 = ?").arg(quoted(m_table), quoted(column(field))));
    st.bind(1, value);
    QSet<qint64> found;
    while (st.step())
        found.insert(st.value(0).toLongLong());
    if (!found.isEmpty()) {
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (found.contains(m_keys[i])) {
                m_noMatch = false;
                moveTo(int(i));
                return;
            }
        }
    }
    // Nothing matched in this recordset: the current row stays where it was.
    m_noMatch = true;
}

void Recordset::setNothingTest(std::function<bool(const QString &, const QVariant &, const QVariant &)> test)
{
    m_nothing = std::move(test);
}

bool Recordset::newRowHoldsNothing() const
{
    if (!m_newRow)
        return false;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        if (!m_nothing || !m_nothing(it.key(), it.value(), m_defaults.value(it.key())))
            return false;
    return true;
}

void Recordset::addNew()
{
    if (!m_db)
        throw noCurrentRecord();
    commitPending();
    m_posBeforeNew = m_pos;
    m_newRow = true;
    m_edits.clear();
    m_row = m_defaults; // the boxes show what the table gives a new row
    emit m_owner.currentChanged();
}

void Recordset::deleteCurrent()
{
    if (m_newRow) {
        // Deleting a row that was never stored just drops it.
        m_newRow = false;
        m_edits.clear();
        m_pos = m_posBeforeNew;
        readCurrent();
        emit m_owner.currentChanged();
        return;
    }
    if (!m_db || m_pos < 0 || m_pos >= int(m_keys.size()))
        throw noCurrentRecord();
    const qint64 key = m_keys[size_t(m_pos)];
    // On a server the record deleted must be the one the clerk sees: the
    // version read, in the generation read.
    const bool versioned = !m_versionColumn.isEmpty() && m_row.contains(m_versionColumn);
    for (;;) {
        qint64 deleted = 0;
        writing(QStringLiteral("لم يحذف السجل."), [&] {
            auto st = m_db->prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(m_table), rowCondition(versioned)));
            int i = 1;
            bindRowCondition(st, i, key, versioned);
            st.run();
            deleted = st.changes();
        });
        if (deleted > 0 || (!versioned && !m_generation))
            break;
        requireGeneration(true);
        auto st = m_db->prepare(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(quoted(m_table)));
        st.bind(1, key);
        if (!st.step())
            break; // another clerk deleted it already: it is gone, as asked
        RecordConflict conflict;
        conflict.table = m_table;
        conflict.key = key;
        conflict.deleting = true;
        for (int i = 0; i < st.columnCount(); ++i)
            conflict.theirs.insert(st.columnName(i), st.value(i));
        conflict.changedBy = conflict.theirs.value(QStringLiteral("ChangedBy")).toString();
        conflict.changedAt = clerkTime(conflict.theirs.value(QStringLiteral("ChangedAt")));
        const ConflictChoice choice = conflictQuestion() ? conflictQuestion()(conflict) : ConflictChoice::Undecided;
        if (choice == ConflictChoice::StoreMine) {
            m_row = conflict.theirs; // the version now stored is the one deleted
            continue;
        }
        if (choice == ConflictChoice::KeepTheirs) {
            // Kept as the other clerk left it, and shown so.
            m_edits.clear();
            m_row = conflict.theirs;
            emit m_owner.currentChanged();
            return;
        }
        EngineError undecided(QStringLiteral("لم يحذف السجل: غيّره موظف آخر بعد أن فتحته."), EngineError::Kind::FileState);
        if (conflictQuestion())
            undecided.markShown();
        throw undecided;
    }
    m_keys.erase(m_keys.begin() + m_pos);
    m_edits.clear();
    if (m_pos >= int(m_keys.size()))
        m_pos = int(m_keys.size());
    readCurrent();
    emit m_owner.currentChanged();
}

QVariant Recordset::field(const QString &name) const
{
    if (!m_db)
        throw noCurrentRecord();
    const QString c = column(name);
    if (auto it = m_edits.constFind(c); it != m_edits.constEnd())
        return *it;
    return m_row.value(c);
}

void Recordset::setField(const QString &name, const QVariant &value)
{
    if (!m_db || !hasCurrent())
        return; // nothing to hold the value: the box shows no record
    const QString c = column(name);
    m_edits.insert(c, value);
    emit m_owner.edited(c);
}

void Recordset::preload(const QStringList &names) const
{
    if (!m_db || m_keys.empty())
        return;
    QStringList columns;
    for (const QString &n : names)
        columns << quoted(column(n));
    auto st = m_db->prepare(QStringLiteral("SELECT ID,%1 FROM %2").arg(columns.join(QLatin1Char(',')), quoted(m_table)));
    QList<QHash<qint64, QVariant> *> caches;
    for (const QString &n : names)
        caches << &m_cache[column(n)];
    while (st.step()) {
        const qint64 key = st.value(0).toLongLong();
        for (int i = 0; i < caches.size(); ++i)
            caches[i]->insert(key, st.value(i + 1));
    }
}

QVariant Recordset::valueAt(int index, const QString &name) const
{
    if (!m_db || index < 0 || index >= int(m_keys.size()))
        return QVariant();
    const QString c = column(name);
    const qint64 key = m_keys[size_t(index)];
    if (index == m_pos && !m_newRow)
        return field(c);
    auto &col = m_cache[c];
    if (auto it = col.constFind(key); it != col.constEnd())
        return *it;
    if (col.size() > 20000)
        col.clear();
    // A list asks for the rows it shows one after another: the next ones
    // come with the first in one query (one round trip to a server).
    QStringList block;
    for (int i = index; i < int(m_keys.size()) && block.size() < 256; ++i)
        if (!col.contains(m_keys[size_t(i)]))
            block << QString::number(m_keys[size_t(i)]); // keys of the keyset: numbers, never typed text
    auto st = m_db->prepare(QStringLiteral("SELECT ID,%1 FROM %2 WHERE ID IN (%3)").arg(quoted(c), quoted(m_table), block.join(QLatin1Char(','))));
    while (st.step())
        col.insert(st.value(0).toLongLong(), st.value(1));
    // A key whose row is gone reads as no value, not as a query each time.
    for (const QString &k : std::as_const(block))
        if (!col.contains(k.toLongLong()))
            col.insert(k.toLongLong(), QVariant());
    return col.value(key);
}

// -------------------------------------------------------------- DataControl

DataControl::DataControl(QObject *parent, const QString &objectName)
    : QObject(parent), m_rs(*this)
{
    setObjectName(objectName);
}

DataControl::~DataControl()
{
    try { close(); } catch (...) {}
}

Recordset &DataControl::recordset()
{
    if (!m_db)
        throw EngineError(QStringLiteral("مصدر البيانات %1 غير مفتوح").arg(objectName()));
    return m_rs;
}

void DataControl::refresh()
{
    if (m_db)
        m_rs.commitPending();
    if (m_databaseName.isEmpty() && m_recordSource.isEmpty()) {
        m_rs.clear();
        m_db.reset();
        emit reloaded();
        emit currentChanged();
        return;
    }
    if (m_databaseName.isEmpty())
        throw EngineError(QStringLiteral("لم يحدد ملف قاعدة البيانات لمصدر البيانات %1").arg(objectName()));
    if (!m_db || QFileInfo(m_db->path()).absoluteFilePath() != QFileInfo(m_databaseName).absoluteFilePath()) {
        const QString password = m_connect.isEmpty()
            ? databasePassword(QFileInfo(m_databaseName).absolutePath())
            : passwordFromConnect(m_connect);
        auto db = Database::shared(m_databaseName, password);
        m_rs.clear();
        m_db = db;
    }
    m_rs.load(m_db, m_recordSource);
    emit reloaded();
    emit currentChanged();
}

void DataControl::updateRecord()
{
    // A new row nobody has touched has nothing to write and stays current;
    // dropping it here would make another row current behind the bound boxes.
    if (!m_db || !m_rs.hasCurrent() || m_rs.newRowHoldsNothing())
        return;
    m_rs.commitPending();
}

void DataControl::close()
{
    if (!m_db)
        return;
    auto db = m_db;
    m_rs.commitPending();
    m_rs.clear();
    m_db.reset();
}
