#include "data/nationalid.h"

#include "data/database.h"

#include <QHash>
#include <map>

using namespace Qt::StringLiterals;

namespace NationalId {

namespace {

const QString kIndex = u"Data2009_Num14Once"_s;

} // namespace

QString asciiDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(char16_t(u'0' + (u - 0x0660)));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(char16_t(u'0' + (u - 0x06F0)));
    }
    return out;
}

QString folded(const QString &id)
{
    const QString out = asciiDigits(id);
    // Spaces around the ID are no part of it (the ID box drops them too);
    // only U+0020, as the box trims.
    qsizetype from = 0, to = out.size();
    while (from < to && out.at(from) == u' ')
        ++from;
    while (to > from && out.at(to - 1) == u' ')
        --to;
    return out.mid(from, to - from);
}

QList<Twins> twins(Database &db, int limit)
{
    if (!db.hasTable(u"Data2009"_s))
        return {};
    auto st = db.prepare(u"SELECT ID, Name, Num14 FROM Data2009 WHERE Num14 IS NOT NULL AND Num14 <> '' ORDER BY ID"_s);
    QHash<QString, Twins> byId;
    std::map<qint64, QString> firstKey; // the sets in the order of their first record
    while (st.step()) {
        const QString id = folded(st.value(2).toString());
        if (id.isEmpty())
            continue;
        Twins &t = byId[id];
        t.id = id;
        t.keys << st.value(0).toLongLong();
        t.names << st.value(1).toString();
        if (t.keys.size() == 2)
            firstKey.emplace(t.keys.constFirst(), id);
    }
    QList<Twins> out;
    for (const auto &[key, id] : firstKey) {
        out << byId.value(id);
        if (limit > 0 && out.size() == limit)
            break;
    }
    return out;
}

QString describe(const QList<Twins> &twins)
{
    QStringList lines;
    for (const Twins &t : twins) {
        QStringList records;
        for (int i = 0; i < t.keys.size(); ++i)
            records << u"%1 (السجل %2)"_s.arg(t.names.at(i).trimmed().isEmpty() ? u"بلا اسم"_s : t.names.at(i))
                           .arg(t.keys.at(i));
        lines << u"الرقم القومي %1 مشترك بين: %2"_s.arg(t.id, records.join(u"، "_s));
    }
    return lines.join(u'\n');
}

void ensureUnique(Database &db)
{
    if (db.isServer())
        return;
    try {
        if (!db.hasTable(u"Data2009"_s))
            return;
        {
            auto has = db.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"_s);
            has.bind(1, kIndex);
            if (has.step())
                return;
        }
        Transaction transaction(db);
        // IDs typed in Arabic digits before there was one stored form.
        QList<std::pair<qint64, QString>> changed;
        {
            auto st = db.prepare(u"SELECT ID, Num14 FROM Data2009 WHERE Num14 GLOB '*[^0-9]*'"_s);
            while (st.step()) {
                const QString id = st.value(1).toString();
                if (const QString f = folded(id); f != id)
                    changed.append({st.value(0).toLongLong(), f});
            }
        }
        if (!changed.isEmpty()) {
            auto update = db.prepare(u"UPDATE Data2009 SET Num14 = ? WHERE ID = ?"_s);
            for (const auto &[key, id] : std::as_const(changed)) {
                update.bind(1, id);
                update.bind(2, key);
                update.run();
                update.reset();
            }
        }
        // Records that already share an ID keep it: the index waits until
        // the office has put them right.
        auto shared = db.prepare(u"SELECT 1 FROM Data2009 WHERE Num14 <> '' GROUP BY Num14 HAVING count(*) > 1 LIMIT 1"_s);
        if (!shared.step())
            db.exec(u"CREATE UNIQUE INDEX %1 ON Data2009 (Num14) WHERE Num14 <> ''"_s.arg(kIndex));
        transaction.commit();
    } catch (const EngineError &) {
        // A file opened without the right to write, or busy: the next opening tries again.
    }
}

} // namespace NationalId
