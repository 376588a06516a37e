// The record writer of a data control: a new row inserted, edits stored and
// a row deleted, each only over the row as it was read (its version, in its
// generation), the unique field guarded, a store whose answer was lost found
// again by its token.

#include "data/recordsetparts.h"
#include "data/dataasks.h"

#include "data/namekey.h"
#include "data/nationalid.h"

#include <QUuid>

using namespace recordsetparts;

std::function<bool(const QString &)> recordsetparts::storeFailureQuestion()
{
    DataAsks *asks = dataAsks();
    if (!asks || !asks->asksAboutStoreFailures())
        return {};
    return [asks](const QString &question) { return asks->askAboutStoreFailure(question); };
}

QVariant Recordset::storable(const QString &column, const QVariant &value) const
{
    // An empty box means "no value" for a number field.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty() && m_shape.numbers.contains(column))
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
    return QStringLiteral("ID=?%1%2").arg(versioned ? QStringLiteral(" AND %1=?").arg(sqlName(m_shape.versionColumn)) : QString(),
                                          m_generation ? QStringLiteral(" AND ") + m_db->generationIs() : QString());
}

void Recordset::bindRowCondition(Statement &st, int &i, qint64 key, bool versioned) const
{
    st.bind(i++, key);
    if (versioned)
        st.bind(i++, m_row.value(m_shape.versionColumn));
    if (m_generation)
        st.bind(i++, *m_generation);
}

bool Recordset::foundLostStore()
{
    auto st = m_db->prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(sqlName(m_shape.table), sqlName(m_shape.tokenColumn)));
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
        storeNew();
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

void Recordset::storeNew()
{
    QStringList names, marks;
    QVariantList values;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        names << sqlName(it.key());
        marks << QStringLiteral("?");
        values << storable(it.key(), it.value());
    }
    // A token of its own, so that a lost answer can be looked up; given
    // by the server only while the records are the ones read.
    const QString token = m_shape.tokenColumn.isEmpty() ? QString() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!token.isEmpty()) {
        names << sqlName(m_shape.tokenColumn);
        if (m_generation) {
            marks << m_db->tokenInGeneration();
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
            key = m_db->insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(sqlName(m_shape.table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                               values);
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
}

void Recordset::stored(qint64 key)
{
    const bool renamed = m_edits.contains(m_shape.nameColumn);
    m_edits.clear();
    if (renamed)
        keepNameKey(key);
    readCurrent();
}

bool Recordset::storeEdits(qint64 key)
{
    // The answer of the last try was lost: it may have landed.
    if (!m_lostToken.isEmpty() && m_db->isServer() && foundLostStore() && m_edits.isEmpty())
        return true;
    QStringList sets;
    QVariantList values;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        sets << sqlName(it.key()) + QStringLiteral("=?");
        values << storable(it.key(), it.value());
    }
    const QString token = m_shape.tokenColumn.isEmpty() ? QString() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!token.isEmpty()) {
        sets << sqlName(m_shape.tokenColumn) + QStringLiteral("=?");
        values << token;
    }
    // On a server the row must still be the one read: another clerk's
    // store in between shows as a version that no longer matches, a
    // replace of the records as another generation.
    const bool versioned = !m_shape.versionColumn.isEmpty() && m_row.contains(m_shape.versionColumn);
    bool stored = false;
    // On failure the edits stay pending, to be stored later.
    try {
        writing(QStringLiteral("لم يحفظ السجل."), [&] {
            std::optional<Transaction> guarded;
            guardUnique(guarded, key);
            auto st = m_db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                        .arg(sqlName(m_shape.table), sets.join(QLatin1Char(',')), rowCondition(versioned)));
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
    m_db->lockValue(m_uniqueField + QLatin1Char(':') + value.toString());
    auto st = m_db->prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND ID <> ? LIMIT 1")
                                .arg(sqlName(m_shape.table), sqlName(m_uniqueField)));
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

void Recordset::keepNameKey(qint64 key)
{
    if (m_shape.nameKeyColumn.isEmpty())
        return;
    // The row is stored already; a key that cannot be written now is made
    // again when the file is next opened (it is empty meanwhile).
    try {
        auto name = m_db->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(sqlName(m_shape.nameColumn), sqlName(m_shape.table)));
        name.bind(1, key);
        if (!name.step())
            return;
        auto st = m_db->prepare(QStringLiteral("UPDATE %1 SET %2=? WHERE ID=?").arg(sqlName(m_shape.table), sqlName(m_shape.nameKeyColumn)));
        st.bind(1, NameKey::sortKey(name.value(0).toString()));
        st.bind(2, key);
        st.run();
    } catch (const EngineError &) {
    }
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
    const bool versioned = !m_shape.versionColumn.isEmpty() && m_row.contains(m_shape.versionColumn);
    for (;;) {
        qint64 deleted = 0;
        writing(QStringLiteral("لم يحذف السجل."), [&] {
            auto st = m_db->prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(sqlName(m_shape.table), rowCondition(versioned)));
            int i = 1;
            bindRowCondition(st, i, key, versioned);
            st.run();
            deleted = st.changes();
        });
        if (deleted > 0 || (!versioned && !m_generation))
            break;
        switch (settleDeleteConflict(key)) {
        case DeleteAnswer::Gone:
            break;
        case DeleteAnswer::Again:
            continue;
        case DeleteAnswer::Kept:
            return;
        }
        break;
    }
    m_keys.erase(m_keys.begin() + m_pos);
    m_edits.clear();
    if (m_pos >= int(m_keys.size()))
        m_pos = int(m_keys.size());
    readCurrent();
    emit m_owner.currentChanged();
}
