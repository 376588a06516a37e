// Longer than most: one part's cases side by side with the helpers they
// share; split, each program would repeat them.
#include "import/accessimport.h"
#include "import/accessreader.h"
#include "import/datetext.h"
#include "data/database.h"
#include "data/namekey.h"
#include "data/nationalid.h"
#include "data/newdatabase.h"

#include "accessdamage.h"
#include "datafixture.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Folder of the .mdb fixtures; expectedRows reads the expected rows from its expected/<base
// name>/<table>.jsonl files.
const QString fixtures = QStringLiteral(VELMORA_IMPORT_FIXTURES);
const QString emptyTitle = QString(13, QChar(0x0640));

// A program folder with a database of its own.
struct Office
{
    // The QTemporaryDir and everything in it are removed when the Office goes away.
    QTemporaryDir dir;

    // A non-empty password is written to velmora.ini before the database is created, so
    // createDatabase uses whatever databasePassword gives for this folder; an empty password
    // writes no ini and the delivered default applies.
    explicit Office(bool withDatabase = true, const QString &password = {})
    {
        if (!password.isEmpty()) {
            QSettings ini(dir.filePath(QStringLiteral("velmora.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("database/password"), password);
        }
        // Office(false) leaves the folder without a database, for the import into a folder with no
        // database.
        if (withDatabase)
            createDatabase(databasePath(), databasePassword(folder()));
    }
    QString folder() const { return dir.path(); }
    QString databasePath() const { return ::databasePath(dir.path()); }
    // Opens the database anew at each call, so each check sees what the import wrote to disk.
    std::shared_ptr<Database> db() const { return Database::open(databasePath(), databasePassword(folder())); }
    // Runs the statement once and returns the first column of its first row as an integer, as used
    // for count(*) queries.
    qint64 count(const QString &sql) const
    {
        auto st = db()->prepare(sql);
        st.step();
        return st.value(0).toLongLong();
    }
    // Each row gets a name and an ID built from i, so the IDs differ between rows, and title 1.
    void addStaff(int n) const
    {
        auto d = db();
        for (int i = 0; i < n; ++i) {
            auto st = d->prepare(QStringLiteral("INSERT INTO Data2009 (Name, Num14, TitelIn) VALUES (?, ?, 1)"));
            st.bind(1, QStringLiteral("موظف %1").arg(i));
            st.bind(2, QStringLiteral("2900101000000%1").arg(i));
            st.run();
        }
    }
    // Everything in the folder apart from the database: temporary and dated files.
    QStringList others() const
    {
        // Hidden and System are included so that leftovers whose names start with a dot are
        // counted too.
        QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // The database and the ini are the only files a tidy folder should hold; whatever else is
        // listed was left behind by an import.
        names.removeAll(QStringLiteral("DataSchoolIn.mdb"));
        names.removeAll(QStringLiteral("velmora.ini"));
        return names;
    }
};


QByteArray digest(const QString &path)
{
    // A SHA-256 of the whole file, used to show that a failed import left the current database
    // unchanged byte for byte.
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex();
}

// A password of nullopt means none was given. Replace lets the import overwrite a database that
// holds staff.
ImportReport runImport(const Office &office, const QString &fixture, std::optional<QString> password = {},
                       bool replace = false)
{
    ImportOptions options;
    options.source = fixtures + u'/' + fixture;
    options.programFolder = office.folder();
    options.password = std::move(password);
    options.replace = replace;
    return importAccessFile(options);
}

// The small file with one kind of damage done to it.
QByteArray damagedSmallFile(const QString &damage)
{
    // Takes the small fixture's bytes and damages them; an unknown kind of damage gives an empty
    // array.
    return jettesting::damagedAccessFile(fileBytes(fixtures + QStringLiteral("/access-small.mdb")), damage);
}

using jettesting::jet4Page;

// A reader standing in for the real one (this program), as a shell script.
QString fakeReader(const QTemporaryDir &dir, const QString &body)
{
    // The script sets REAL to this test program's path, so a body can run the real reader as
    // "$REAL" "$@" and then crash, hang or add output around it.
    const QString path = dir.filePath(QStringLiteral("reader.sh"));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nREAL='" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "'\n"
                 + body.toUtf8() + '\n');
    script.close();
    // Without the owner's execute bit the import could not start the script.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

// Runs an import that must fail; returns its reason (-1 when it did not fail).
int failure(const std::function<void()> &run, QString *message = nullptr)
{
    // Returns the ImportError's reason as an int and fills in its message; a normal return gives
    // -1. Any other exception is not caught here.
    try {
        run();
    } catch (const ImportError &e) {
        if (message)
            *message = e.message();
        return int(e.reason());
    }
    return -1;
}

QList<QJsonObject> expectedRows(const QString &fixture, const QString &table)
{
    // A missing .jsonl file gives an empty list, which the callers use to try the lower-case name
    // and then the small file's delivered rows.
    QList<QJsonObject> rows;
    QFile file(fixtures + QStringLiteral("/expected/") + QFileInfo(fixture).completeBaseName() + u'/' + table
               + QStringLiteral(".jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    // One JSON object per line; blank lines, such as the one after the last newline, are skipped.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            rows.append(QJsonDocument::fromJson(line).object());
    return rows;
}

// What the program stores for a value of the file: a Date/Time as the
// window shows dates, a number in a text field without exponent or fraction,
// an employee's date typed as text in the window's style where it reads one
// way only (else as typed).
QVariant stored(const QJsonValue &value, bool integerColumn, bool dateTime, bool dateText)
{
    // A JSON null must stay SQL NULL, not become an empty string.
    if (value.isNull())
        return QVariant();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // In an INTEGER column a JSON number becomes a qint64; in a text column a whole number is
        // written without a fraction, so 12.0 is expected as "12" while 1.5 stays "1.5".
        if (integerColumn)
            return QVariant(qint64(d));
        return d == std::floor(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    bool whole = false;
    const qint64 n = value.toString().toLongLong(&whole);
    // A string of digits in an INTEGER column is expected as a number, not as text.
    if (integerColumn && whole)
        return QVariant(n);
    if (dateTime) {
        // A timestamp such as "1995-05-16 00:00:00" is expected as "1995/5/16": no leading zeros
        // and no time.
        const QDateTime t = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return QStringLiteral("%1/%2/%3").arg(t.date().year()).arg(t.date().month()).arg(t.date().day());
    }
    if (dateText) {
        const DateReading read = readDateText(value.toString());
        // The date text is expected rewritten only when readDateText reads it one way only;
        // ambiguous or unreadable text is expected as typed.
        return read.result == DateReading::Result::Read ? read.text : value.toString();
    }
    return value.toString();
}

} // namespace

class TestAccessImport : public QObject
{
    Q_OBJECT
private slots:
    // Every table of the file that the program keeps, field by field.
    void fixtureRowsComeOverExactly_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("Jet 4") << QStringLiteral("access-small.mdb");
        QTest::newRow("Jet 4 with the office password") << QStringLiteral("access-password.mdb");
        QTest::newRow("Jet 3, Arabic code page") << QStringLiteral("access97-cp1256.mdb");
        QTest::newRow("odd content") << QStringLiteral("access-edge.mdb");
        QTest::newRow("rows moved after an edit") << QStringLiteral("access-overflow.mdb");
    }
    void fixtureRowsComeOverExactly()
    {
        QFETCH(QString, fixture);
        Office office;
        const ImportReport report = runImport(office, fixture);
        auto db = office.db();

        // firstRowOnly marks the one-row tables, REP and SchoolDa, where only the file's first row
        // is expected.
        struct Expected { QString table; QString file; bool firstRowOnly; };
        const QList<Expected> tables = {
            {QStringLiteral("REP"), QStringLiteral("REP"), true},
            {QStringLiteral("SchoolDa"), QStringLiteral("SchoolDa"), true},
            {QStringLiteral("Data2009"), QStringLiteral("Data2009"), false},
            {QStringLiteral("TheKind"), QStringLiteral("TheKind"), false},
            {QStringLiteral("TopTitel"), QStringLiteral("TopTitel"), false},
            {QStringLiteral("JopS"), QStringLiteral("JopS"), false},
            {QStringLiteral("JKader"), QStringLiteral("JKader"), false},
            {QStringLiteral("Daraga"), QStringLiteral("Daraga"), false},
            {QStringLiteral("Mada1"), QStringLiteral("Mada1"), false},
        };
        int compared = 0;
        for (const Expected &t : tables) {
            // The file may spell a table in another case (rep); a table it
            // lacks keeps the delivered rows, which the small file repeats.
            QList<QJsonObject> rows = expectedRows(fixture, t.file);
            if (rows.isEmpty())
                rows = expectedRows(fixture, t.file.toLower());
            const bool delivered = rows.isEmpty();
            if (delivered)
                rows = expectedRows(QStringLiteral("access-small.mdb"), t.file);
            QVERIFY2(!rows.isEmpty(), qPrintable(t.table));
            if (t.firstRowOnly && !delivered)
                rows = rows.mid(0, 1);
            // A delivered REP is expected as the single row Repeat = 0 rather than as the small
            // file's REP.
            if (t.table == QStringLiteral("REP") && delivered)
                rows = {QJsonObject{{QStringLiteral("Repeat"), 0}}};

            const QStringList columns = db->columns(t.table);
            QStringList integerColumns;
            auto info = db->prepare(QStringLiteral("PRAGMA table_info(%1)").arg(t.table));
            while (info.step())
                if (info.value(2).toString() == QStringLiteral("INTEGER"))
                    integerColumns << info.value(1).toString();
            // Ordering by ID lines the stored rows up with the file's rows, one by one.
            auto st = db->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(t.table));
            for (int i = 0; i < rows.size(); ++i) {
                QVERIFY2(st.step(), qPrintable(QStringLiteral("%1: row %2 missing").arg(t.table).arg(i + 1)));
                const QJsonObject &row = rows.at(i);
                for (auto it = row.begin(); it != row.end(); ++it) {
                    // Names match without regard to case, and the ID column is never compared.
                    // When several columns match, the last one wins.
                    int column = -1;
                    for (int c = 0; c < columns.size(); ++c)
                        if (columns.at(c).compare(it.key(), Qt::CaseInsensitive) == 0 && columns.at(c) != QStringLiteral("ID"))
                            column = c;
                    if (column < 0)
                        continue; // a field the program does not keep; the report lists it
                    const bool integerColumn = integerColumns.contains(columns.at(column));
                    // The stored() timestamp rule applies only to the edge file's DateBearth.
                    const bool dateTime = fixture == QStringLiteral("access-edge.mdb") && it.key() == QStringLiteral("DateBearth");
                    const bool dateText = t.table == QStringLiteral("Data2009") && it.key().startsWith(QStringLiteral("Date"));
                    QVariant want = stored(it.value(), integerColumn, dateTime, dateText);
                    // The ID in its one stored form: Arabic digits of the file come in as ASCII.
                    if (it.key().compare(QStringLiteral("Num14"), Qt::CaseInsensitive) == 0 && want.typeId() == QMetaType::QString)
                        want = NationalId::folded(want.toString());
                    const QVariant got = st.value(column);
                    const QString where = QStringLiteral("%1 row %2 %3: got [%4] want [%5]")
                                              .arg(t.table).arg(i + 1).arg(it.key(), got.toString(), want.toString());
                    // Null is checked first; after that the text and whether both values are
                    // strings must agree, so a number stored as text fails even when it reads the
                    // same.
                    QVERIFY2(got.isNull() == want.isNull(), qPrintable(where));
                    if (!want.isNull()) {
                        QVERIFY2(got.toString() == want.toString(), qPrintable(where));
                        QVERIFY2((got.typeId() == QMetaType::QString) == (want.typeId() == QMetaType::QString), qPrintable(where));
                    }
                    ++compared;
                }
            }
            // A stored row beyond the expected ones fails the test as well.
            QVERIFY2(!st.step(), qPrintable(t.table + QStringLiteral(": more rows than the file")));
            // The report's read count is checked only for tables taken from the file under a
            // source name, against that file's own expected rows.
            if (const ImportReport::Table *entry = report.table(t.table); entry && !entry->sourceName.isEmpty())
                QCOMPARE(entry->read, qint64(expectedRows(fixture, entry->sourceName).size()));
        }
        // Guards against a pass in which almost nothing was compared, for example when the
        // expected files could not be found.
        QVERIFY(compared > 500);
        QCOMPARE(report.table(QStringLiteral("Data2009"))->written, report.table(QStringLiteral("Data2009"))->read);
        // No two records share an ID here: the file keeps one record per ID from the start.
        if (fixture != QStringLiteral("access-edge.mdb"))
            QCOMPARE(scalar(*db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'Data2009_Num14Once'")).toInt(), 1);
    }

    void edgeFileListsWhatNeedsTheClerk()
    {
        Office office;
        const ImportReport report = runImport(office, QStringLiteral("access-edge.mdb"));
        // Maps each listed staff row to all its reasons joined, so has() can look for any part of
        // any reason.
        QHash<qint64, QString> staff;
        for (const ImportReport::Record &r : report.recordsOf(QStringLiteral("Data2009")))
            staff.insert(r.row, r.reasons.join(QStringLiteral(" | ")));
        auto has = [&](qint64 row, const QString &words) {
            return staff.value(row).contains(words);
        };
        const QString duplicate = QStringLiteral("الرقم القومي مكرر: تحمله 4 سجلات");
        // Rows 1 to 4 share one ID, and each carries the duplicate reason with the count 4.
        for (qint64 row : {1, 2, 3, 4})
            QVERIFY2(has(row, duplicate), qPrintable(staff.value(row)));
        // The ID in its one stored form: spaces around it dropped, Arabic
        // digits made ASCII, so these two are sound IDs now.
        QVERIFY(!has(4, QStringLiteral("ليس 14 رقماً")));
        QVERIFY(!has(13, QStringLiteral("ليس 14 رقماً")));
        {
            auto db = office.db();
            QCOMPARE(scalar(*db, QStringLiteral("SELECT Num14 FROM Data2009 WHERE ID = 4")).toString(), QStringLiteral("28501011234567"));
            QCOMPARE(scalar(*db, QStringLiteral("SELECT Num14 FROM Data2009 WHERE ID = 13")).toString(), QStringLiteral("28501011234568"));
            // The four records that share an ID are all kept, for the clerk
            // to put right; the file's one-record-per-ID index waits for that.
            QCOMPARE(scalar(*db, QStringLiteral("SELECT count(*) FROM Data2009 WHERE Num14 = '28501011234567'")).toInt(), 4);
            // With no row found, scalar gives an invalid QVariant: the one-record-per-ID index was
            // not created.
            QVERIFY(!scalar(*db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'Data2009_Num14Once'")).isValid());
        }
        QVERIFY(has(5, QStringLiteral("رقم عنوان الكشف «99» لا عنوان له")));
        QVERIFY(has(6, QStringLiteral("لم يحدد عنوان الكشف")));
        QVERIFY(has(8, QStringLiteral("الاسم فارغ")));
        QVERIFY(has(8, QStringLiteral("لا رقم قومي")));
        QVERIFY(has(8, QStringLiteral("عنوان الكشف هو العنوان الفارغ")));
        QVERIFY(has(9, QStringLiteral("الاسم فارغ")));
        for (qint64 row : {15, 16, 17})
            QVERIFY2(has(row, QStringLiteral("ليس 14 رقماً")), qPrintable(QString::number(row)));
        // Row 14 gets one reason for each code field whose value has no row in its lookup table,
        // naming the field, the value and the table.
        QVERIFY(has(14, QStringLiteral("الحقل Kind «3» لا يقابله صف في جدول TheKind")));
        QVERIFY(has(14, QStringLiteral("الحقل JopJop «150» لا يقابله صف في جدول JopS")));
        QVERIFY(has(14, QStringLiteral("الحقل KaKa «-1» لا يقابله صف في جدول JKader")));
        QVERIFY(has(14, QStringLiteral("الحقل Daraga «0» لا يقابله صف في جدول Daraga")));
        QVERIFY(has(15, QStringLiteral("الحقل Daraga «10» لا يقابله صف في جدول Daraga")));
        // A telephone kept as a number in the file.
        for (qint64 row : {1, 2, 3, 4, 8, 11, 12})
            QVERIFY2(has(row, QStringLiteral("الحقل Tel رقم في ملف Access")), qPrintable(QString::number(row)));
        QVERIFY(has(1, QStringLiteral("«1001234567»: قد يكون فقد صفراً في أوله")));
        // Rows 7, 10 and 11's name and ID are in order; 14's ID with leading zeros is 14 digits.
        QVERIFY(!has(7, QStringLiteral("ليس 14")));
        QVERIFY(!has(14, QStringLiteral("ليس 14")));
        // Row 10 is not in the report at all: only records with at least one reason are listed.
        QVERIFY(!staff.contains(10));
        // A date typed in no style that reads one way only stays as typed, listed.
        for (qint64 row : {2, 3, 4, 6, 8, 11, 12, 13})
            QVERIFY2(has(row, QStringLiteral("الحقل DateMoahal لا يقرأ تاريخاً كالمثال 1995/5/16")),
                     qPrintable(QString::number(row)));
        QVERIFY(!has(5, QStringLiteral("DateMoahal")));
        QVERIFY(!has(7, QStringLiteral("DateMoahal")));
        // The first listed record carries the name and the ID as stored, not as the file spelled
        // them.
        const ImportReport::Record first = report.recordsOf(QStringLiteral("Data2009")).first();
        QCOMPARE(first.name, QStringLiteral("محمـــد أحمد السيد"));
        QCOMPARE(first.nationalId, QStringLiteral("28501011234567"));

        // The second rows of the one-row tables, and what was left out.
        QCOMPARE(report.recordsOf(QStringLiteral("REP")).size(), 1);
        QCOMPARE(report.recordsOf(QStringLiteral("SchoolDa")).size(), 1);
        // Each skipped item is written as a table, or as table.column, so that both kinds can be
        // checked in one list.
        QStringList skipped;
        for (const ImportReport::Skipped &s : report.skipped)
            skipped << (s.column.isEmpty() ? s.table : s.table + u'.' + s.column);
        for (const QString &name : {QStringLiteral("Data2009.ID"), QStringLiteral("Data2009.Notes"),
                                    QStringLiteral("Sery1"), QStringLiteral("Data2008"), QStringLiteral("جدول1")})
            QVERIFY2(skipped.contains(name), qPrintable(skipped.join(u',')));
        // Exactly five are skipped: two columns of Data2009, the stored query, and two tables the
        // program does not have.
        QCOMPARE(skipped.size(), 5);
        // Mada1 is missing from the edge file: it has no source name and a note saying its
        // delivered rows were kept.
        QCOMPARE(report.table(QStringLiteral("Mada1"))->sourceName, QString());
        QVERIFY(report.table(QStringLiteral("Mada1"))->note.contains(QStringLiteral("بقيت صفوفه المسلمة")));
        // REP was found under the lower-case name rep.
        QCOMPARE(report.table(QStringLiteral("REP"))->sourceName, QStringLiteral("rep"));

        // The report names them on the terminal and in the window.
        const QString text = report.toText();
        QVERIFY(text.contains(QStringLiteral("Data2009، الصف 5: عبير كمال منصور")));
        QVERIFY(text.contains(QStringLiteral("جدول1: ليس من جداول البرنامج")));
        const QString html = report.toHtml();
        QVERIFY(html.contains(QStringLiteral("<td>عبير كمال منصور</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>جدول1</td>")));
    }

    // The small file's staff are in order but for one empty title and the
    // dates its clerks typed day first or month first, which cannot be told
    // apart: each of those is listed by field and value, and nothing else.
    void smallFileListsTheEmptyTitleAndDatesToSettle()
    {
        Office office;
        const ImportReport report = runImport(office, QStringLiteral("access-small.mdb"));
        QMultiHash<qint64, QString> want;
        const QList<QJsonObject> rows = expectedRows(QStringLiteral("access-small.mdb"), QStringLiteral("Data2009"));
        // Builds the expected reasons: one for each Date field whose text readDateText finds
        // ambiguous, keyed by its 1-based row, with the field and the value as typed.
        for (int i = 0; i < rows.size(); ++i)
            for (auto it = rows.at(i).begin(); it != rows.at(i).end(); ++it)
                if (it.key().startsWith(QStringLiteral("Date"))
                    && readDateText(it.value().toString()).result == DateReading::Result::Ambiguous)
                    want.insert(i + 1, QStringLiteral("الحقل %1 تاريخ يقرأ على وجهين (اليوم أولاً أو الشهر أولاً) «%2»: ترك كما كتب ليصحح")
                                           .arg(it.key(), it.value().toString()));
        QVERIFY(want.size() > 10); // the file mixes its styles as offices did
        QMultiHash<qint64, QString> got;
        int emptyTitles = 0;
        // The one empty title is counted apart; every other reason must equal the expected set
        // exactly, so an extra reason of any other kind fails the test.
        for (const ImportReport::Record &r : report.recordsOf(QStringLiteral("Data2009")))
            for (const QString &reason : r.reasons) {
                if (reason == QStringLiteral("عنوان الكشف هو العنوان الفارغ: لم يختر كشف"))
                    ++emptyTitles;
                else
                    got.insert(r.row, reason);
            }
        QCOMPARE(emptyTitles, 1);
        QCOMPARE(got, want);
        // Only Data2009 records are listed for this file.
        QCOMPARE(report.records.size(), report.recordsOf(QStringLiteral("Data2009")).size());
        QCOMPARE(report.skipped.size(), 1); // the stored query Sery1
        // The stored query comes in as the view Sery1, with 40 rows. Its rows for title number 6
        // are as many as the staff with TitelIn 6.
        QCOMPARE(office.count(QStringLiteral("SELECT count(*) FROM Sery1")), qint64(40));
        QCOMPARE(office.count(QStringLiteral("SELECT count(*) FROM Sery1 WHERE Titel = (SELECT Titel FROM TopTitel WHERE Num = 6)")),
                 office.count(QStringLiteral("SELECT count(*) FROM Data2009 WHERE TitelIn = 6")));
    }

    // The imported file has the program's schema exactly: tables, view, indexes, version.
    void importedDatabaseHasTheProgramSchema()
    {
        // A fresh Office holds the schema createDatabase writes, the reference for the imported
        // one.
        Office fresh;
        Office office;
        runImport(office, QStringLiteral("access-edge.mdb"));
        // Lists every sqlite_master entry as type|name|tbl_name|sql, sorted, then adds
        // user_version, so a difference in any table, view, index or the version fails the
        // comparison.
        auto schema = [](const Office &o) {
            QStringList items;
            auto st = o.db()->prepare(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
            while (st.step())
                items << QStringLiteral("%1|%2|%3|%4").arg(st.value(0).toString(), st.value(1).toString(),
                                                          st.value(2).toString(), st.value(3).toString());
            items.sort();
            auto version = o.db()->prepare(QStringLiteral("PRAGMA user_version"));
            version.step();
            return items << version.value(0).toString();
        };
        // All but the one-record-per-ID index, which waits until the
        // records of this file that share an ID are put right.
        QStringList expected = schema(fresh);
        // removeIf returns how many entries it removed; exactly 1 shows the fresh schema holds the
        // index that the edge import leaves out.
        QCOMPARE(expected.removeIf([](const QString &item) { return item.contains(QStringLiteral("|Data2009_Num14Once|")); }), 1);
        QCOMPARE(schema(office), expected);
        // Three indexes stay on Data2009 without the one-record-per-ID index.
        QCOMPARE(office.count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Data2009'")),
                 qint64(3));
    }

    // Each name's sort key is written as the windows write it: opening the
    // file finds nothing to key again, and the keys order as the names do.
    void namesAreKeyed()
    {
        Office office;
        runImport(office, QStringLiteral("access-edge.mdb"));
        auto db = office.db();
        auto st = db->prepare(QStringLiteral("SELECT Name, NameKey FROM Data2009"));
        int rows = 0;
        while (st.step()) {
            // The stored key must equal NameKey::sortKey of the stored name, the key the program
            // itself computes.
            QCOMPARE(st.value(1).toByteArray(), NameKey::sortKey(st.value(0).toString()));
            ++rows;
        }
        // The edge file has 17 staff rows.
        QCOMPARE(rows, 17);
        // ensureKeys returns how many names it had to key; 0 shows none were missing.
        QCOMPARE(NameKey::ensureKeys(*db), 0);
        // A second import with replace must not report anything about NameKey either.
        QVERIFY(!runImport(office, QStringLiteral("access-small.mdb"), {}, true).toText().contains(QStringLiteral("NameKey")));
    }

    void password_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("configured"); // empty: the delivered default
        QTest::addColumn<QString>("given");      // empty: none given
        QTest::addColumn<int>("reason");         // -1: imported
        // Reasons are compared as ints so that -1 can mean the import went through.
        const int needed = int(ImportError::Reason::PasswordNeeded), wrong = int(ImportError::Reason::WrongPassword);
        QTest::newRow("the configured password opens it") << "access-password.mdb" << "" << "" << -1;
        QTest::newRow("other configuration, none given") << "access-password.mdb" << "Zerqa" << "" << needed;
        QTest::newRow("other configuration, right one given") << "access-password.mdb" << "Zerqa" << "Quastroliv" << -1;
        QTest::newRow("wrong one given") << "access-password.mdb" << "Zerqa" << "quastroliv" << wrong;
        // With the default configuration the file opens even when a wrong password is given.
        QTest::newRow("wrong one given, default configuration") << "access-password.mdb" << "" << "Zerqa" << -1;
        QTest::newRow("file without password") << "access-small.mdb" << "Zerqa" << "" << -1;
        QTest::newRow("file without password, one given") << "access-small.mdb" << "Zerqa" << "x" << -1;
    }
    void password()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, configured);
        QFETCH(QString, given);
        QFETCH(int, reason);
        Office office(true, configured);
        const QByteArray before = digest(office.databasePath());
        // Without a given password the check passes unless the file has a password and the folder
        // has its own configured password.
        QCOMPARE(accessPasswordAccepted(fixtures + u'/' + fixture, office.folder()),
                 fixture != QStringLiteral("access-password.mdb") || configured.isEmpty());
        // With the given password, the check passes exactly in the rows where the import goes
        // through.
        QCOMPARE(accessPasswordAccepted(fixtures + u'/' + fixture, office.folder(),
                                        given.isEmpty() ? std::nullopt : std::optional<QString>(given)),
                 reason < 0);
        QString message;
        const int got = failure([&] {
            runImport(office, fixture, given.isEmpty() ? std::nullopt : std::optional<QString>(given));
        }, &message);
        QCOMPARE(got, reason);
        if (reason >= 0) {
            // A refused password leaves the database unchanged and leaves no file beside it; the
            // message must not repeat any of the passwords used here.
            QCOMPARE(digest(office.databasePath()), before);
            QVERIFY(message.contains(QStringLiteral("كلمة مرور")));
            QVERIFY(message.contains(QStringLiteral("لم تتغير قاعدة البيانات الحالية")));
            // A password is never shown.
            QVERIFY(!message.contains(QStringLiteral("Quastroliv")));
            QVERIFY(!message.contains(QStringLiteral("quastroliv")));
            QVERIFY(!message.contains(QStringLiteral("Zerqa")));
            QVERIFY(office.others().isEmpty());
        } else {
            // The new database is keyed with the configured password.
            QCOMPARE(office.count(QStringLiteral("SELECT count(*) FROM Data2009")), qint64(40));
        }
    }

    void databaseWithStaffIsReplacedOnlyWhenAsked()
    {
        Office office;
        office.addStaff(3);
        const QByteArray before = fileBytes(office.databasePath());

        QString message;
        // Without replace, a database with 3 staff is refused; the message gives the count and
        // names the --replace option, and no byte of the database changes.
        QCOMPARE(failure([&] { runImport(office, QStringLiteral("access-small.mdb")); }, &message),
                 int(ImportError::Reason::HoldsStaff));
        QVERIFY(message.contains(QStringLiteral("3 سجلاً")));
        QVERIFY(message.contains(QStringLiteral("--replace")));
        QCOMPARE(fileBytes(office.databasePath()), before);
        QVERIFY(office.others().isEmpty());

        // With replace the file is imported, and the database it replaced is kept beside it.
        const ImportReport report = runImport(office, QStringLiteral("access-small.mdb"), {}, true);
        QCOMPARE(office.count(QStringLiteral("SELECT count(*) FROM Data2009")), qint64(40));
        // The replaced database is kept beside it, byte for byte, under a dated name.
        QVERIFY(!report.previousCopy.isEmpty());
        QCOMPARE(QFileInfo(report.previousCopy).absolutePath(), QFileInfo(office.databasePath()).absolutePath());
        QVERIFY(QFileInfo(report.previousCopy).fileName().startsWith(QStringLiteral("DataSchoolIn-")));
        QVERIFY(QFileInfo(report.previousCopy).fileName().endsWith(QStringLiteral(".mdb")));
        QCOMPARE(fileBytes(report.previousCopy), before);
        QCOMPARE(office.others(), QStringList{QFileInfo(report.previousCopy).fileName()});
        QVERIFY(report.toText().contains(QFileInfo(report.previousCopy).fileName()));

        // A second import keeps a second copy rather than overwriting the first.
        const ImportReport again = runImport(office, QStringLiteral("access97-cp1256.mdb"), {}, true);
        QVERIFY(again.previousCopy != report.previousCopy);
        QCOMPARE(fileBytes(report.previousCopy), before);
        QCOMPARE(office.others().size(), 2);
    }

    // A character that cannot be read as it is (here half of a UTF-16 pair
    // put into a name) is stored as U+FFFD and its record listed.
    void unreadableCharacterIsListed()
    {
        Office office;
        QTemporaryDir work;
        const QString broken = work.filePath(QStringLiteral("broken.mdb"));
        QByteArray bytes = fileBytes(fixtures + QStringLiteral("/access-small.mdb"));
        const QString name = QStringLiteral("فاطمة السيد");
        // The bytes of utf16() are in the host's byte order; on a little-endian host they match
        // the file's UTF-16LE text.
        const QByteArray utf16(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
        const qsizetype at = bytes.indexOf(utf16);
        QVERIFY(at > 0);
        bytes[at] = char(0x3D); // ف becomes a lone high surrogate U+D83D
        bytes[at + 1] = char(0xD8);
        QFile out(broken);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();

        ImportOptions options;
        options.source = broken;
        options.programFolder = office.folder();
        const ImportReport report = importAccessFile(options);
        // The stored name goes on past the searched text because the file's full name is longer;
        // only its first character became U+FFFD.
        const QString stored = QString(QChar(0xFFFD)) + QStringLiteral("اطمة السيد محمود الشافعي");
        auto st = office.db()->prepare(QStringLiteral("SELECT count(*) FROM Data2009 WHERE Name = ?"));
        st.bind(1, stored);
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toInt(), 1);
        bool listed = false;
        for (const ImportReport::Record &r : report.recordsOf(QStringLiteral("Data2009")))
            listed = listed || (r.name == stored && r.reasons.join(u' ').contains(QStringLiteral("الحقل Name فيه حرف لا يقرأ")));
        QVERIFY(listed);
    }

    void leftoversOfAKilledImportAreRemoved()
    {
        Office office;
        // Files named like those an interrupted import leaves: a hidden import copy and its
        // journal.
        for (const char *name : {".DataSchoolIn.mdb.import-AbC123", ".DataSchoolIn.mdb.import-AbC123-journal"}) {
            QFile junk(office.dir.filePath(QString::fromLatin1(name)));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("half a database");
        }
        QFile other(office.dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        const ImportReport report = runImport(office, QStringLiteral("access-small.mdb"));
        // The leftovers are gone, notes.txt stays, and the database that existed before is kept as
        // a dated copy.
        QCOMPARE(office.others(), (QStringList{QFileInfo(report.previousCopy).fileName(), QStringLiteral("notes.txt")}));
    }

    void emptyOrMissingDatabaseIsReplacedWithoutAsking()
    {
        Office empty;
        runImport(empty, QStringLiteral("access-small.mdb"));
        // A database without staff is replaced without replace being set.
        QCOMPARE(empty.count(QStringLiteral("SELECT count(*) FROM Data2009")), qint64(40));

        Office none(false);
        const ImportReport report = runImport(none, QStringLiteral("access-small.mdb"));
        // With no database there is nothing to copy: no previous copy and no leftovers.
        QVERIFY(report.previousCopy.isEmpty());
        QCOMPARE(none.count(QStringLiteral("SELECT count(*) FROM Data2009")), qint64(40));
        QVERIFY(none.others().isEmpty());
    }

    void unreadableCurrentDatabaseCountsAsHoldingStaff()
    {
        Office office(true, QStringLiteral("Zerqa"));
        // The ini now names another password, so the current database cannot be opened; it is
        // refused as if it held staff and stays unchanged.
        QSettings(QDir(office.folder()).filePath(QStringLiteral("velmora.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("database/password"), QStringLiteral("Other"));
        const QByteArray before = fileBytes(office.databasePath());
        QCOMPARE(failure([&] { runImport(office, QStringLiteral("access-small.mdb")); }),
                 int(ImportError::Reason::HoldsStaff));
        QCOMPARE(fileBytes(office.databasePath()), before);
    }

    // A file cut short fails at any point and leaves the current database as it was.
    void fileCutShort_data()
    {
        // Sizes in bytes at which the copy is cut; 4096 is one Jet 4 page, jet4Page.
        QTest::addColumn<int>("size");
        QTest::newRow("header only") << 4096;
        QTest::newRow("catalogue") << 4096 * 8;
        QTest::newRow("halfway") << 303104 / 2;
        QTest::newRow("last pages missing") << 303104 - 4096 * 4;
        QTest::newRow("not on a page boundary") << 303104 - 4096 * 4 - 1000;
        QTest::newRow("the last page") << 303104 - 4096;
    }
    void fileCutShort()
    {
        QFETCH(int, size);
        Office office;
        office.addStaff(2);
        const QByteArray before = fileBytes(office.databasePath());
        QTemporaryDir work;
        const QString cut = work.filePath(QStringLiteral("cut.mdb"));
        {
            QFile out(cut);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(fileBytes(fixtures + QStringLiteral("/access-small.mdb")).left(size));
        }
        ImportOptions options;
        options.source = cut;
        options.programFolder = office.folder();
        // Replace is set so that a refusal can come only from the damage, not from the two staff
        // already stored.
        options.replace = true;
        QString message;
        const int reason = failure([&] { importAccessFile(options); }, &message);
        QVERIFY2(reason == int(ImportError::Reason::Damaged), qPrintable(QString::number(reason) + message));
        QVERIFY2(message.startsWith(QStringLiteral("ملف Access تالف أو ناقص")), qPrintable(message));
        QVERIFY(message.contains(QDir::toNativeSeparators(cut)));
        QVERIFY(message.contains(QStringLiteral("لم تتغير قاعدة البيانات الحالية")));
        QCOMPARE(fileBytes(office.databasePath()), before);
        QVERIFY2(office.others().isEmpty(), qPrintable(office.others().join(u',')));
    }

    // Damage done in the test: refused as a damaged file naming it, the
    // current database as it was, nothing left beside it.
    void damagedFileIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        // True where accessPasswordAccepted already fails with Damaged from the header and its
        // catalogue page; for the others only the full import finds the damage.
        QTest::addColumn<bool>("header"); // seen from the header and its catalogue page alone
        for (const char *damage : {"map pointer outside the file", "map pointer to another row", "map bits flipped",
                                   "a staff page zeroed", "the staff definition zeroed", "the last page cut off",
                                   "a page of the catalogue zeroed"})
            QTest::newRow(damage) << QString::fromLatin1(damage) << false;
        for (const char *damage : {"the catalogue zeroed", "version byte read as Jet 3", "version byte read as newer"})
            QTest::newRow(damage) << QString::fromLatin1(damage) << true;
    }
    void damagedFileIsRefused()
    {
        QFETCH(QString, damage);
        QFETCH(bool, header);
        Office office;
        office.addStaff(2);
        const QByteArray before = fileBytes(office.databasePath());
        QTemporaryDir work;
        const QString source = work.filePath(QStringLiteral("old.mdb"));
        {
            QFile out(source);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(damagedSmallFile(damage));
        }
        // Its password is not asked for: a damaged header is no password.
        QString message;
        // Whether the password check fails as Damaged must match the header column; either way the
        // import below must fail as Damaged.
        QCOMPARE(failure([&] { accessPasswordAccepted(source, office.folder()); }, &message) == int(ImportError::Reason::Damaged),
                 header);
        ImportOptions options;
        options.source = source;
        options.programFolder = office.folder();
        options.replace = true;
        const int reason = failure([&] { importAccessFile(options); }, &message);
        QVERIFY2(reason == int(ImportError::Reason::Damaged), qPrintable(QString::number(reason) + message));
        QVERIFY2(message.startsWith(QStringLiteral("ملف Access تالف أو ناقص")), qPrintable(message));
        QVERIFY(message.contains(QDir::toNativeSeparators(source)));
        // The message must end with the sentence saying the current database did not change, with
        // its period.
        QVERIFY(message.endsWith(QStringLiteral("لم تتغير قاعدة البيانات الحالية.")));
        QCOMPARE(fileBytes(office.databasePath()), before);
        QVERIFY2(office.others().isEmpty(), qPrintable(office.others().join(u',')));
    }

    // The reader crashes, hangs, writes what is no stream or says what is
    // wrong in English: a damaged file in Arabic, and this process lives on.
    void failingReaderIsADamagedFile_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("table"); // the table named, if any
        QTest::newRow("crashes at once") << "kill -SEGV $$" << QString();
        // head -c 12000 cuts the real reader's output partway through, so the failure comes after
        // some staff rows were read and the message names that table.
        QTest::newRow("crashes inside the staff table")
            << "\"$REAL\" \"$@\" | head -c 12000; kill -SEGV $$" << QStringLiteral("Data2009");
        QTest::newRow("hangs") << "exec sleep 60" << QString();
        QTest::newRow("hangs inside the staff table")
            << "\"$REAL\" \"$@\" | head -c 12000; exec sleep 60" << QStringLiteral("Data2009");
        QTest::newRow("garbage") << "printf 'offset 8192 is beyond EOF\\n'" << QString();
        QTest::newRow("garbage after good rows")
            << "\"$REAL\" \"$@\" | head -c 12000; printf 'Unable to find page row'" << QStringLiteral("Data2009");
        QTest::newRow("whole stream, then fails")
            << "\"$REAL\" \"$@\"; echo 'defaulting to brute force read' >&2; exit 1" << QString();
        QTest::newRow("whole stream twice") << "\"$REAL\" \"$@\"; \"$REAL\" \"$@\"" << QString();
        QTest::newRow("nothing at all") << "exit 0" << QString();
    }
    void failingReaderIsADamagedFile()
    {
        QFETCH(QString, script);
        QFETCH(QString, table);
        Office office;
        office.addStaff(2);
        const QByteArray before = fileBytes(office.databasePath());
        QTemporaryDir work;
        ImportOptions options;
        options.source = fixtures + QStringLiteral("/access-small.mdb");
        options.programFolder = office.folder();
        options.replace = true;
        options.reader = fakeReader(work, script);
        // Short only where the reader is meant to hang; the others must not be taken for hanging.
        if (script.contains(QStringLiteral("sleep")))
            options.readerSilenceMs = 1500;
        QString message;
        const int reason = failure([&] { importAccessFile(options); }, &message);
        QVERIFY2(reason == int(ImportError::Reason::Damaged), qPrintable(QString::number(reason) + message));
        QVERIFY2(message.startsWith(QStringLiteral("ملف Access تالف أو ناقص")), qPrintable(message));
        QVERIFY(message.contains(QDir::toNativeSeparators(options.source)));
        if (!table.isEmpty())
            QVERIFY2(message.contains(QStringLiteral("الجدول ") + table), qPrintable(message));
        // Only the path, the table and the word Access are not Arabic.
        QString rest = message;
        rest.remove(QDir::toNativeSeparators(options.source)).remove(QStringLiteral("Access")).remove(table);
        for (QChar c : std::as_const(rest))
            QVERIFY2(c.unicode() < u'A' || c.unicode() > u'z', qPrintable(message));
        QCOMPARE(fileBytes(office.databasePath()), before);
        QVERIFY2(office.others().isEmpty(), qPrintable(office.others().join(u',')));
    }

    // A reader that hangs can be cancelled while it is awaited.
    void hangingReaderCanBeCancelled()
    {
        Office office;
        QTemporaryDir work;
        ImportOptions options;
        options.source = fixtures + QStringLiteral("/access-small.mdb");
        options.programFolder = office.folder();
        options.reader = fakeReader(work, QStringLiteral("exec sleep 60"));
        options.readerSilenceMs = 60000;
        int asked = 0;
        // The callback is asked while the hung reader is awaited. Returning false on the third
        // call cancels, and asked == 3 shows it is not asked again after that.
        options.progress = [&](int) { return ++asked < 3; };
        QCOMPARE(failure([&] { importAccessFile(options); }), int(ImportError::Reason::Cancelled));
        QCOMPARE(asked, 3);
        QVERIFY(office.others().isEmpty());
    }

    // The library read past damage, saying so in English: everything came
    // in, and the report says in Arabic that the data wants checking.
    void damageReadPastIsReported_data()
    {
        QTest::addColumn<QString>("reader");
        // The fake reader writes an English warning to stderr and then runs the real reader, so
        // all the data still arrives.
        QTest::newRow("the library warns") << "echo 'offset 4096 is beyond EOF' >&2; exec \"$REAL\" \"$@\"";
        // The catalogue's properties, kept as long values, unreadable.
        QTest::newRow("the last page of long values zeroed") << QString();
    }
    void damageReadPastIsReported()
    {
        QFETCH(QString, reader);
        Office office;
        QTemporaryDir work;
        ImportOptions options;
        options.source = fixtures + QStringLiteral("/access-small.mdb");
        options.programFolder = office.folder();
        if (!reader.isEmpty()) {
            options.reader = fakeReader(work, reader);
        } else {
            QByteArray bytes = fileBytes(options.source);
            qsizetype last = -1;
            // Finds the last page whose bytes 4 to 7 read LVAL and zeroes it; the import must
            // still write all 40 staff.
            for (qsizetype at = 0; at < bytes.size(); at += jet4Page)
                if (bytes.mid(at + 4, 4) == "LVAL")
                    last = at;
            QVERIFY(last > 0);
            bytes.replace(last, jet4Page, QByteArray(jet4Page, '\0'));
            options.source = work.filePath(QStringLiteral("old.mdb"));
            QFile out(options.source);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        const ImportReport report = importAccessFile(options);
        QCOMPARE(report.table(QStringLiteral("Data2009"))->written, qint64(40));
        QVERIFY(report.damage.startsWith(QStringLiteral("ملف Access تالف")));
        QVERIFY(report.toText().contains(report.damage));
        QVERIFY(report.toHtml().contains(report.damage));
        // The reader's English words, such as EOF, never reach the report.
        QVERIFY(!report.toText().contains(QStringLiteral("EOF")));

        const ImportReport clean = runImport(office, QStringLiteral("access-small.mdb"), {}, true);
        // A clean import reports no damage and does not carry over the earlier damage text.
        QVERIFY(clean.damage.isEmpty());
        QVERIFY(!clean.toText().contains(report.damage));
    }

    void notAnAccessFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("the program's own database") << "sqlcipher";
        QTest::newRow("empty file") << "empty";
    }
    void notAnAccessFile()
    {
        QFETCH(QString, kind);
        Office office;
        office.addStaff(1);
        const QByteArray before = fileBytes(office.databasePath());
        QTemporaryDir work;
        QString source = work.filePath(QStringLiteral("old.mdb"));
        // For sqlcipher the source is the office's own database. For empty a zero-byte file is
        // created; for missing the path is never created.
        if (kind == QStringLiteral("sqlcipher"))
            source = office.databasePath();
        else if (kind == QStringLiteral("empty"))
            QFile(source).open(QIODevice::WriteOnly);
        ImportOptions options;
        options.source = source;
        options.programFolder = office.folder();
        options.replace = true;
        QCOMPARE(failure([&] { importAccessFile(options); }), int(ImportError::Reason::NotAccess));
        QCOMPARE(fileBytes(office.databasePath()), before);
        QVERIFY(office.others().isEmpty());
    }

    // The disk fills up while the new database is written.
    void diskFull()
    {
        Office office;
        office.addStaff(2);
        const QByteArray before = fileBytes(office.databasePath());
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        // SIGXFSZ is ignored so that going over the size limit makes the write fail with an error
        // instead of ending the test process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // The import's new file is about 60 KB and cannot grow past this 40 KB limit.
        small.rlim_cur = 40 * 1024; // the new file (about 60 KB) cannot grow past this
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        QString message;
        const int reason = failure([&] { runImport(office, QStringLiteral("access-small.mdb"), {}, true); }, &message);
        // The limit and the handler are put back before any check, so a failing check cannot leave
        // them in place.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(reason, int(ImportError::Reason::Failed));
        QVERIFY2(message.contains(QStringLiteral("تعذرت الكتابة على القرص")), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("لم تتغير قاعدة البيانات الحالية")));
        QCOMPARE(fileBytes(office.databasePath()), before);
        QVERIFY2(office.others().isEmpty(), qPrintable(office.others().join(u',')));
    }

    void cancelledImportChangesNothing()
    {
        Office office;
        const QByteArray before = fileBytes(office.databasePath());
        ImportOptions options;
        options.source = fixtures + QStringLiteral("/access-small.mdb");
        options.programFolder = office.folder();
        QList<int> seen;
        options.progress = [&](int permille) {
            seen << permille;
            // The callback returns false once the progress reaches 900 per mille, which cancels
            // the import. The values it saw must never go down.
            return permille < 900;
        };
        QCOMPARE(failure([&] { importAccessFile(options); }), int(ImportError::Reason::Cancelled));
        QCOMPARE(fileBytes(office.databasePath()), before);
        QVERIFY(office.others().isEmpty());
        QVERIFY(!seen.isEmpty());
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    }
};

int main(int argc, char *argv[])
{
    // The import reads the Access file through a copy of this program.
    if (const std::optional<int> status = playAccessReader(argc, argv))
        return *status;
    QCoreApplication app(argc, argv);
    TestAccessImport test;
    // Sets the source path that QtTest uses when it reports failures.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_accessimport.moc"
