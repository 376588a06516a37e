// The keyset of a data control and its moves: only the row keys are held,
// a row's fields read when it becomes current or is shown.

#include "data/recordsetparts.h"

#include <algorithm>

using namespace recordsetparts;

QVariantMap recordsetparts::rowNow(Database &db, const QString &table, qint64 key)
{
    QVariantMap row;
    auto st = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(sqlName(table)));
    st.bind(1, key);
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i)
            row.insert(st.columnName(i), st.value(i));
    return row;
}

void Recordset::clear()
{
    m_db.reset();
    m_shape = TableShape();
    m_keys.clear();
    m_pos = -1;
    m_newRow = false;
    m_noMatch = false;
    m_row.clear();
    m_edits.clear();
    m_cache.clear();
    m_generation.reset();
    m_replaced = false;
    m_lostToken.clear();
}

void Recordset::load(const std::shared_ptr<Database> &db, const RecordSource &source)
{
    // Only the keys are read here. Without a filter or an order the engine
    // may read them from its smallest index instead of every page of the
    // table; they are sorted below.
    const QString table = source.table;
    const bool sortKeys = !source.isFiltered() && source.order.isEmpty();
    // A re-read of the same table keeps what it knows of the table's columns.
    const bool known = db == m_db && table.compare(m_shape.table, Qt::CaseInsensitive) == 0;
    TableShape shape = known ? m_shape : TableShape::read(*db, table);
    shape.table = table;

    // On a server the generation of the records comes with their keys, from
    // the same moment: a store names it, so nothing read before a replace
    // is written after it.
    const QString generationNow = shape.hasGeneration ? db->generationNow() : QString();
    QVariantList bound;
    const QString keySql = QStringLiteral("SELECT ID%1 FROM %2%3")
                               .arg(shape.hasGeneration ? QStringLiteral(", ") + generationNow : QString(), sqlName(table),
                                    shape.selection(source, bound));
    std::vector<qint64> keys;
    std::optional<qint64> generation;
    auto st = db->prepare(keySql);
    for (int i = 0; i < bound.size(); ++i)
        st.bind(i + 1, bound.at(i));
    while (st.step()) {
        keys.push_back(st.value(0).toLongLong());
        if (shape.hasGeneration && !generation)
            generation = st.value(1).toLongLong();
    }
    if (shape.hasGeneration && !generation) {
        auto g = db->prepare(QStringLiteral("SELECT ") + generationNow);
        if (g.step())
            generation = g.value(0).toLongLong();
    }
    if (sortKeys)
        std::sort(keys.begin(), keys.end());

    clear();
    m_db = db;
    m_shape = std::move(shape);
    m_generation = generation;
    m_replaced = false;
    m_lostToken.clear();
    m_keys = std::move(keys);
    m_pos = m_keys.empty() ? -1 : 0;
    readCurrent();
}

QString Recordset::column(const QString &name) const
{
    const QString real = m_shape.real(name);
    if (real.isEmpty())
        throw EngineError(QStringLiteral("الحقل %1 غير موجود في الجدول %2 في ملف قاعدة البيانات %3")
                              .arg(name, m_shape.table, m_db ? shownPath(m_db->path()) : QString()));
    return real;
}

void Recordset::readCurrent()
{
    m_row.clear();
    if (!m_db || m_pos < 0 || m_pos >= int(m_keys.size()))
        return;
    m_row = rowNow(*m_db, m_shape.table, m_keys[size_t(m_pos)]);
}

bool Recordset::hasCurrent() const
{
    return m_newRow || (m_pos >= 0 && m_pos < int(m_keys.size()));
}

bool Recordset::bof() const { return m_keys.empty() ? !m_newRow : m_pos < 0; }
bool Recordset::eof() const { return m_keys.empty() ? !m_newRow : m_pos >= int(m_keys.size()); }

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

void Recordset::leaveOutCurrent()
{
    m_keys.erase(m_keys.begin() + m_pos);
    if (m_pos >= int(m_keys.size()))
        m_pos = int(m_keys.size()) - 1;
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
    auto st = m_db->prepare(QStringLiteral("SELECT ID FROM %1 WHERE %2 = ?").arg(sqlName(m_shape.table), sqlName(column(field))));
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
        if (!m_nothing || !m_nothing(it.key(), it.value(), m_shape.defaults.value(it.key())))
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
    m_row = m_shape.defaults; // the boxes show what the table gives a new row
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
        columns << sqlName(column(n));
    auto st = m_db->prepare(QStringLiteral("SELECT ID,%1 FROM %2").arg(columns.join(QLatin1Char(',')), sqlName(m_shape.table)));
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
    auto st = m_db->prepare(QStringLiteral("SELECT ID,%1 FROM %2 WHERE ID IN (%3)").arg(sqlName(c), sqlName(m_shape.table), block.join(QLatin1Char(','))));
    while (st.step())
        col.insert(st.value(0).toLongLong(), st.value(1));
    // A key whose row is gone reads as no value, not as a query each time.
    for (const QString &k : std::as_const(block))
        if (!col.contains(k.toLongLong()))
            col.insert(k.toLongLong(), QVariant());
    return col.value(key);
}
