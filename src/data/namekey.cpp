#include "data/namekey.h"

#include "data/database.h"

#include <QLocale>
#include <unicode/ucol.h>

#include <vector>

namespace NameKey {

namespace {

// Bumped when the way keys are made changes; old keys then count as stale.
constexpr char kScheme = 1;

// The collator QCollator makes for QLocale::Arabic with its default
// settings: tertiary strength, normalisation on, punctuation and spaces
// not ignored, no numeric mode.
UCollator *collator()
{
    static UCollator *c = [] {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray locale = QLocale(QLocale::Arabic).bcp47Name().toLatin1();
        UCollator *made = ucol_open(locale.constData(), &status);
        if (U_FAILURE(status) || !made)
            throw EngineError(QStringLiteral("تعذر تجهيز ترتيب الأسماء العربي"));
        ucol_setAttribute(made, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(made, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
        ucol_setAttribute(made, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(made, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        return made;
    }();
    return c;
}

} // namespace

QByteArray prefix()
{
    static const QByteArray p = [] {
        UVersionInfo version;
        ucol_getVersion(collator(), version);
        QByteArray bytes(1, kScheme);
        bytes.append(reinterpret_cast<const char *>(version), U_MAX_VERSION_LENGTH);
        return bytes;
    }();
    return p;
}

QByteArray prefixEnd()
{
    // The smallest value greater than every key that starts with the prefix.
    QByteArray end = prefix();
    for (int i = end.size() - 1; i >= 0; --i) {
        if (quint8(end[i]) != 0xFF) {
            end[i] = char(quint8(end[i]) + 1);
            return end.left(i + 1);
        }
    }
    return QByteArray(end.size() + 1, char(0xFF));
}

QByteArray sortKey(const QString &name)
{
    QByteArray key = prefix();
    const int head = key.size();
    const auto *text = reinterpret_cast<const UChar *>(name.utf16());
    int length = ucol_getSortKey(collator(), text, int(name.size()), nullptr, 0);
    key.resize(head + length);
    length = ucol_getSortKey(collator(), text, int(name.size()),
                             reinterpret_cast<uint8_t *>(key.data() + head), length);
    // ICU ends its key with a zero byte, which adds nothing to a comparison.
    if (length > 0 && key.at(head + length - 1) == '\0')
        --length;
    key.resize(head + qMax(0, length));
    return key;
}

namespace {

bool hasColumn(Database &db, const QString &table, const QString &column)
{
    return db.columns(table).contains(column, Qt::CaseInsensitive);
}

void collect(Database &db, const QString &where, const QVariant &bound,
             std::vector<std::pair<qint64, QString>> &rows)
{
    auto st = db.prepare(QStringLiteral("SELECT ID, Name FROM Data2009 WHERE ") + where);
    if (bound.isValid())
        st.bind(1, bound);
    while (st.step())
        rows.emplace_back(st.value(0).toLongLong(), st.value(1).toString());
}

} // namespace

int ensureKeys(Database &db)
{
    // A server orders names itself, the same way for every clerk.
    if (db.isServer())
        return 0;
    if (!db.hasTable(QStringLiteral("Data2009")))
        return 0;
    const int fileVersion = [&] {
        auto version = db.prepare(QStringLiteral("PRAGMA user_version"));
        return version.step() ? version.value(0).toInt() : 0;
    }(); // finished before the schema may change

    Transaction transaction(db);
    if (fileVersion < kSchemaVersion) {
        if (!hasColumn(db, QStringLiteral("Data2009"), QStringLiteral("NameKey")))
            db.exec(QStringLiteral("ALTER TABLE Data2009 ADD COLUMN NameKey BLOB"));
        // The same statements as the schema file: see there why each is there.
        db.exec(QStringLiteral(
            "DROP INDEX IF EXISTS Data2009_Name;"
            "CREATE INDEX IF NOT EXISTS Data2009_NameKey ON Data2009 (NameKey);"
            "CREATE TRIGGER IF NOT EXISTS Data2009_NameKeyStale AFTER UPDATE OF Name ON Data2009"
            " WHEN new.NameKey IS old.NameKey AND new.Name IS NOT old.Name"
            " BEGIN UPDATE Data2009 SET NameKey = NULL WHERE ID = new.ID; END;"));
    }

    // Missing keys, and keys of another collator or scheme: each is a seek
    // on the key index, so a file with nothing to do costs three probes.
    std::vector<std::pair<qint64, QString>> rows;
    collect(db, QStringLiteral("NameKey IS NULL"), QVariant(), rows);
    collect(db, QStringLiteral("NameKey < ?"), prefix(), rows);
    collect(db, QStringLiteral("NameKey >= ?"), prefixEnd(), rows);
    if (!rows.empty()) {
        auto update = db.prepare(QStringLiteral("UPDATE Data2009 SET NameKey = ? WHERE ID = ?"));
        for (const auto &[id, name] : rows) {
            update.bind(1, sortKey(name));
            update.bind(2, id);
            update.run();
            update.reset();
        }
    }
    if (fileVersion < kSchemaVersion)
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    transaction.commit();
    return int(rows.size());
}

} // namespace NameKey
