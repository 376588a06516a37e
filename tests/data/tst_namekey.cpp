#include "datafixture.h"
#include "data/namekey.h"

#include <QCollator>
#include <QtTest>
#include <sqlcipher/sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A plain SQLCipher connection with nothing of the program's: what the
// sqlcipher command line, or any other tool, has.
class PlainConnection
{
public:
    PlainConnection(const QString &path, const QString &password)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray key = password.toUtf8();
        sqlite3_key(m_db, key.constData(), int(key.size()));
    }
    ~PlainConnection() { sqlite3_close(m_db); }
    bool exec(const QString &sql)
    {
        char *error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK)
            qWarning("%s", error);
        sqlite3_free(error);
        return rc == SQLITE_OK;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Names as the office writes them, and the order a reader of Arabic looks
// for them in: kashidas count for nothing, the alef forms stand together
// (alef with madda first, then the others as if one letter), a space ends a
// word before any letter does.
const QStringList inDictionaryOrder = {
    u"آمال فؤاد"_s,
    u"إبراهيم حسن"_s,
    u"احمد سامي"_s,
    u"أحمد سعيد"_s,
    u"عبد الله نبيل"_s,
    u"عبدالله رضا"_s,
    u"علي حسن"_s,
    u"عليم فاروق"_s,
    u"غادة كمال"_s,
    u"فاطمة علي"_s,
    u"محمد عبد الله"_s,
    u"مـــحمد علي"_s,
    u"مصطفى كامل"_s,
    u"يوسف منصور"_s,
};

// The same names, stored in a muddled order.
QStringList muddled()
{
    QStringList names = inDictionaryOrder;
    std::reverse(names.begin(), names.end());
    names.move(3, 0);
    names.swapItemsAt(5, 9);
    return names;
}

QStringList namesInOrder(DataFixture &f)
{
    auto dc = f.control(RecordSource::of(u"Data2009"_s).orderedBy({u"NameKey"_s}));
    Recordset &rs = dc->recordset();
    QStringList names;
    for (int i = 0; i < rs.recordCount(); ++i)
        names << rs.valueAt(i, u"Name"_s).toString();
    return names;
}

} // namespace

// The stored key that puts names in Arabic dictionary order.
class TestNameKey : public QObject
{
    Q_OBJECT
private slots:
    void dictionaryOrder()
    {
        DataFixture f;
        for (const QString &n : muddled())
            f.addEmployee({{u"Name"_s, n}});
        QCOMPARE(namesInOrder(f), inDictionaryOrder);
    }

    void keysCompareAsQtsArabicCollator()
    {
        QCollator arabic{QLocale(QLocale::Arabic)};
        QStringList names = muddled() << u"ـعلي"_s << QString() << u"123"_s << u"Ahmed"_s << u"ء"_s << u"ؤ"_s
                                      << u"هبة"_s << u"هبت"_s << u"منى"_s << u"مني"_s << u"محمد"_s;
        for (const QString &a : names)
            for (const QString &b : names) {
                const int byKey = NameKey::sortKey(a).compare(NameKey::sortKey(b));
                const int byCollator = arabic.compare(a, b);
                QVERIFY2((byKey < 0) == (byCollator < 0) && (byKey == 0) == (byCollator == 0),
                         qPrintable(a + u" / "_s + b));
            }
        // Kashidas are ignored altogether.
        QCOMPARE(NameKey::sortKey(u"مـــحمد"_s), NameKey::sortKey(u"محمد"_s));
        QVERIFY(NameKey::sortKey(u"محمد"_s).startsWith(NameKey::prefix()));
        QVERIFY(NameKey::sortKey(QString()) < NameKey::prefixEnd());
    }

    void olderFileIsUpgradedAtOpen()
    {
        DataFixture f;
        // The file as the first version of the program made it: no key, an index on the name.
        {
            PlainConnection plain(f.dbPath(), databasePassword(f.folder()));
            QVERIFY(plain.exec(u"DROP VIEW Sery1; DROP TRIGGER Data2009_NameKeyStale; DROP INDEX Data2009_NameKey;"
                               "DROP TABLE Data2009;"
                               "CREATE TABLE Data2009 (ID INTEGER PRIMARY KEY, Name TEXT, TitelIn INTEGER DEFAULT 0, Num14 TEXT);"
                               "CREATE INDEX Data2009_Name ON Data2009 (Name);"
                               "CREATE VIEW Sery1 AS SELECT d.* FROM Data2009 d;"
                               "PRAGMA user_version = 1;"_s));
        }
        for (const QString &n : muddled())
            f.addEmployee({{u"Name"_s, n}});
        QCOMPARE(f.scalar(u"PRAGMA user_version"_s).toInt(), 1);
        f.closeDb();

        QCOMPARE(namesInOrder(f), inDictionaryOrder);
        QCOMPARE(f.scalar(u"PRAGMA user_version"_s).toInt(), NameKey::kSchemaVersion);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM Data2009 WHERE NameKey IS NULL"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM sqlite_master WHERE name='Data2009_NameKeyStale'"_s).toInt(), 1);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM sqlite_master WHERE name='Data2009_NameKey'"_s).toInt(), 1);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM sqlite_master WHERE name='Data2009_Name'"_s).toInt(), 0);
    }

    void rowsWrittenElsewhereAreKeyedAtNextOpen()
    {
        DataFixture f;
        f.addEmployee({{u"Name"_s, u"مصطفى كامل"_s}});
        f.addEmployee({{u"Name"_s, u"يوسف منصور"_s}});
        QCOMPARE(namesInOrder(f).size(), 2); // keyed now
        QCOMPARE(f.scalar(u"SELECT count(*) FROM Data2009 WHERE NameKey IS NULL"_s).toInt(), 0);
        {
            // Another tool adds a row and renames one; it knows nothing of keys.
            PlainConnection plain(f.dbPath(), databasePassword(f.folder()));
            QVERIFY(plain.exec(u"INSERT INTO Data2009 (Name) VALUES ('مـــحمد علي');"
                               "UPDATE Data2009 SET Name='أحمد سعيد' WHERE Name='يوسف منصور';"_s));
        }
        QCOMPARE(f.scalar(u"SELECT count(*) FROM Data2009 WHERE NameKey IS NULL"_s).toInt(), 2);
        QCOMPARE(namesInOrder(f), (QStringList{u"أحمد سعيد"_s, u"مـــحمد علي"_s, u"مصطفى كامل"_s}));
        QCOMPARE(f.scalar(u"SELECT count(*) FROM Data2009 WHERE NameKey IS NULL"_s).toInt(), 0);
    }

    void keysOfAnotherCollatorAreMadeAgain()
    {
        DataFixture f;
        const qint64 a = f.addEmployee({{u"Name"_s, u"مصطفى كامل"_s}});
        const qint64 b = f.addEmployee({{u"Name"_s, u"أحمد سعيد"_s}});
        // Keys left by another version of the collator (or scheme), and a
        // key that is not even a blob.
        f.exec(u"UPDATE Data2009 SET NameKey=? WHERE ID=?"_s, {QByteArray("\x01\x00\x00\x00\x00zz", 7), a});
        f.exec(u"UPDATE Data2009 SET NameKey='abc' WHERE ID=?"_s, {b});
        QCOMPARE(namesInOrder(f), (QStringList{u"أحمد سعيد"_s, u"مصطفى كامل"_s}));
        QCOMPARE(f.scalar(u"SELECT NameKey FROM Data2009 WHERE ID=?"_s, {a}).toByteArray(),
                 NameKey::sortKey(u"مصطفى كامل"_s));
    }

    void programKeepsTheKeyOnEveryWrite()
    {
        DataFixture f;
        f.addEmployee({{u"Name"_s, u"مصطفى كامل"_s}});
        auto dc = f.control(RecordSource::of(u"Data2009"_s).orderedBy({u"NameKey"_s}));
        Recordset &rs = dc->recordset();
        rs.setField(u"Name"_s, u"يوسف منصور"_s);
        dc->updateRecord();
        rs.addNew();
        rs.setField(u"Name"_s, u"مـــحمد علي"_s);
        dc->updateRecord();
        rs.setField(u"Name"_s, u"مـحمد علي"_s); // kashidas only: the same key
        dc->updateRecord();
        rs.addNew();
        rs.setField(u"Num14"_s, u"29001011234561"_s); // a row without a name
        dc->updateRecord();
        QCOMPARE(f.scalar(u"SELECT count(*) FROM Data2009 WHERE NameKey IS NULL"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT NameKey FROM Data2009 WHERE Name='يوسف منصور'"_s).toByteArray(),
                 NameKey::sortKey(u"يوسف منصور"_s));
        dc->refresh();
        QStringList names;
        for (int i = 0; i < rs.recordCount(); ++i)
            names << rs.valueAt(i, u"Name"_s).toString();
        QCOMPARE(names, (QStringList{QString(), u"مـحمد علي"_s, u"يوسف منصور"_s}));
    }
};

QTEST_GUILESS_MAIN(TestNameKey)
#include "tst_namekey.moc"
