// The records on a PostgreSQL server: the same data layer as the file, on a
// private cluster started by the test itself.
#include "datafixture.h"
#include "testserver.h"

#include "data/copydatabase.h"
#include "data/serverlocation.h"
#include "data/serversql.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList inDictionaryOrder = {
    u"آمال فؤاد"_s, u"إبراهيم حسن"_s, u"احمد سامي"_s, u"أحمد سعيد"_s, u"عبد الله نبيل"_s,
    u"عبدالله رضا"_s, u"علي حسن"_s, u"عليم فاروق"_s, u"غادة كمال"_s, u"فاطمة علي"_s,
    u"محمد عبد الله"_s, u"مـــحمد علي"_s, u"مصطفى كامل"_s, u"يوسف منصور"_s,
};

QStringList namesInOrder(DataControl &dc)
{
    Recordset &rs = dc.recordset();
    QStringList names;
    for (int i = 0; i < rs.recordCount(); ++i)
        names << rs.valueAt(i, u"Name"_s).toString();
    return names;
}

std::unique_ptr<DataControl> control(const QString &location, const RecordSource &source)
{
    auto dc = std::make_unique<DataControl>();
    dc->setDatabaseName(location);
    dc->setRecordSource(source);
    dc->refresh();
    return dc;
}

} // namespace

class TestServerEngine : public QObject
{
    Q_OBJECT

    TestServer *server = nullptr;

    // A file with the muddled names, copied onto a new server database.
    QString serverWithStaff(DataFixture &f)
    {
        QStringList names = inDictionaryOrder;
        std::reverse(names.begin(), names.end());
        for (int i = 0; i < names.size(); ++i)
            f.addEmployee({{u"Name"_s, names.at(i)}, {u"Num14"_s, u"2900101%1"_s.arg(1000000 + i)},
                           {u"TitelIn"_s, 1 + i % 3}, {u"Kind"_s, 1 + i % 2}, {u"Tel"_s, QVariant()}});
        f.closeDb();
        const QString uri = server->uri(server->newDatabase());
        CopyOptions options;
        options.filePassword = databasePassword(f.folder());
        copyDatabase(f.dbPath(), uri, options);
        return uri;
    }

private slots:
    void initTestCase()
    {
        server = TestServer::instance();
        QVERIFY2(server, "the private PostgreSQL cluster did not start");
    }

    // Pure text: what the server is sent for what the program writes.
    void serverStatements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("parameters");
        QTest::newRow("names in any case") << u"select * from data2009 where num14 = ? limit 1"_s
                                           << u"select * from \"Data2009\" where \"Num14\" = $1 limit 1"_s << QStringList{QString()};
        QTest::newRow("quoted name of another case") << u"SELECT ID FROM \"data2009\""_s
                                                     << u"SELECT \"ID\" FROM \"Data2009\""_s << QStringList{};
        QTest::newRow("a named value used twice") << u"WHERE Titel = :title AND TitelIn IN (SELECT Num FROM TopTitel WHERE Titel = :title)"_s
                                                  << u"WHERE \"Titel\" = $1 AND \"TitelIn\" IN (SELECT \"Num\" FROM \"TopTitel\" WHERE \"Titel\" = $1)"_s
                                                  << QStringList{u":title"_s};
        QTest::newRow("literals, comments and calls untouched") << u"SELECT count(Name), 'Name' AS Label -- Name\nFROM Data2009"_s
                                                                << u"SELECT count(\"Name\"), 'Name' AS \"Label\" -- Name\nFROM \"Data2009\""_s
                                                                << QStringList{};
        QTest::newRow("alias keeps its case where used") << u"SELECT 1 AS Part FROM REP ORDER BY Part"_s
                                                         << u"SELECT 1 AS \"Part\" FROM \"REP\" ORDER BY \"Part\" NULLS FIRST"_s << QStringList{};
        // Empty values sort as the file sorts them: first upwards, last downwards.
        QTest::newRow("empty values in an ordering") << u"SELECT ID FROM Data2009 ORDER BY Kind, Name DESC, ID NULLS LAST -- x\nLIMIT 5"_s
                                                     << u"SELECT \"ID\" FROM \"Data2009\" ORDER BY \"Kind\" NULLS FIRST, \"Name\" DESC NULLS LAST, \"ID\" NULLS LAST -- x\nLIMIT 5"_s
                                                     << QStringList{};
        QTest::newRow("an ordering inside brackets") << u"SELECT * FROM (SELECT Num FROM TopTitel ORDER BY Num LIMIT 1) AS t"_s
                                                     << u"SELECT * FROM (SELECT \"Num\" FROM \"TopTitel\" ORDER BY \"Num\" NULLS FIRST LIMIT 1) AS \"t\""_s
                                                     << QStringList{};
        QTest::newRow("a table before its fields") << u"INSERT INTO Data2009 (Name) VALUES (?)"_s
                                                   << u"INSERT INTO \"Data2009\" (\"Name\") VALUES ($1)"_s << QStringList{QString()};
        QTest::newRow("a type is no alias") << u"SELECT CAST(Kind AS INTEGER) FROM Data2009"_s
                                            << u"SELECT CAST(\"Kind\" AS INTEGER) FROM \"Data2009\""_s << QStringList{};
    }
    void serverStatements()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, parameters);
        const QHash<QString, QString> known{{u"data2009"_s, u"Data2009"_s}, {u"num14"_s, u"Num14"_s}, {u"id"_s, u"ID"_s},
                                            {u"titel"_s, u"Titel"_s}, {u"titelin"_s, u"TitelIn"_s}, {u"num"_s, u"Num"_s},
                                            {u"toptitel"_s, u"TopTitel"_s}, {u"name"_s, u"Name"_s}, {u"rep"_s, u"REP"_s},
                                            {u"kind"_s, u"Kind"_s}};
        const ServerStatement s = serverStatement(sql, known);
        QCOMPARE(s.sql, expected);
        QCOMPARE(s.parameterNames, parameters);
    }

    // Another machine is reached over TLS only, unless the URI says otherwise in so many words.
    void tlsRule_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("sslmode"); // what libpq is given; empty: nothing
        QTest::newRow("this machine over TCP") << u"postgresql://clerk1@127.0.0.1:5432/velmora"_s << true << QString();
        QTest::newRow("localhost") << u"postgresql://clerk1@localhost/velmora"_s << true << QString();
        QTest::newRow("a socket folder") << u"postgresql://clerk1@%2Fvar%2Frun%2Fpostgresql/velmora"_s << true << QString();
        QTest::newRow("another host, nothing said") << u"postgresql://clerk1@dbhost/velmora"_s << false << u"require"_s;
        QTest::newRow("another host, prefer") << u"postgresql://clerk1@dbhost/velmora?sslmode=prefer"_s << false << u"require"_s;
        QTest::newRow("another host, verify-full") << u"postgresql://clerk1@dbhost/velmora?sslmode=verify-full"_s << false << u"verify-full"_s;
        QTest::newRow("another host, disable said") << u"postgresql://clerk1@dbhost/velmora?sslmode=disable"_s << false << u"disable"_s;
        QTest::newRow("a name that starts like the loopback") << u"postgresql://clerk1@127.office.example/velmora"_s << false << u"require"_s;
        QTest::newRow("a name on the loopback is still a name") << u"postgresql://clerk1@db.office/velmora?hostaddr=127.0.0.1"_s << false << u"require"_s;
    }
    void tlsRule()
    {
        QFETCH(QString, uri);
        QFETCH(bool, local);
        QFETCH(QString, sslmode);
        const ServerAddress a = serverAddress(uri);
        QVERIFY(a.error.isEmpty());
        QCOMPARE(a.local, local);
        QString given;
        for (const auto &[key, value] : a.options)
            if (key == "sslmode")
                given = QString::fromUtf8(value);
        QCOMPARE(given, sslmode);
    }

    void passwordInTheUriIsRefused()
    {
        const ServerAddress a = serverAddress(u"postgresql://clerk1:secret@dbhost/velmora"_s);
        QVERIFY(!a.error.isEmpty());
        QVERIFY(!a.error.contains(u"secret"_s));
    }

    void tlsRefusedInArabic()
    {
        // The test server speaks no TLS; named as another machine, it is refused.
        const QString uri = u"postgresql://clerk1@db.office:%1/postgres?hostaddr=127.0.0.1"_s.arg(server->port());
        try {
            Database::open(uri, QString());
            QFAIL("a connection without TLS to another machine was made");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(u"TLS"_s), qPrintable(e.message()));
            QVERIFY(e.message().contains(u"db.office"_s));
        }
    }

    // The windows' data control on the server: moves, edits, a new record,
    // a deletion; every clerk's change signed by the server.
    void dataControlOnTheServer()
    {
        DataFixture f;
        const QString owner = serverWithStaff(f);
        const QString clerk = owner;
        QString clerkUri = clerk;
        clerkUri.replace(u"velmora_owner@"_s, u"clerk1@"_s);

        auto dc = control(clerkUri, RecordSource::of(u"Data2009"_s).orderedBy({u"TitelIn"_s, u"Kind"_s, u"JopJop"_s, u"Daraga"_s, u"DateMoahal"_s}));
        Recordset &rs = dc->recordset();
        QCOMPARE(rs.recordCount(), inDictionaryOrder.size());
        rs.moveLast();
        const qint64 last = rs.keyAt(rs.recordCount() - 1);
        rs.setField(u"Tel"_s, u"0123456789"_s);
        rs.moveFirst(); // stores the edit
        rs.addNew();
        QCOMPARE(rs.field(u"TitelIn"_s).toInt(), 0); // the table's default
        rs.setField(u"Name"_s, u"زينب حسن"_s);
        rs.setField(u"Kind"_s, u""_s); // an empty box is no value in a number field
        dc->updateRecord();
        const qint64 added = rs.keyAt(rs.absolutePosition());
        QVERIFY(added > last);
        rs.moveFirst();
        const qint64 first = rs.keyAt(0);
        rs.deleteCurrent();
        dc->refresh();

        auto db = Database::open(owner, QString());
        QCOMPARE(scalar(*db, u"SELECT Tel FROM Data2009 WHERE ID=?"_s, {last}).toString(), u"0123456789"_s);
        QCOMPARE(scalar(*db, u"SELECT ChangedBy FROM Data2009 WHERE ID=?"_s, {last}).toString(), u"clerk1"_s);
        QCOMPARE(scalar(*db, u"SELECT Name FROM Data2009 WHERE ID=?"_s, {added}).toString(), u"زينب حسن"_s);
        QVERIFY(scalar(*db, u"SELECT Kind FROM Data2009 WHERE ID=?"_s, {added}).isNull());
        QVERIFY(!scalar(*db, u"SELECT 1 FROM Data2009 WHERE ID=?"_s, {first}).isValid());
        QCOMPARE(dc->recordset().recordCount(), inDictionaryOrder.size());
    }

    // The server orders names as the file does, and a new name takes its place.
    void alphabeticalOrderAsInTheFile()
    {
        DataFixture f;
        const QString uri = serverWithStaff(f);
        auto fileOrder = f.control(RecordSource::of(u"Data2009"_s).orderedBy({u"NameKey"_s, u"ID"_s}));
        QCOMPARE(namesInOrder(*fileOrder), inDictionaryOrder);
        auto dc = control(uri, RecordSource::of(u"Data2009"_s).orderedBy({u"NameKey"_s, u"ID"_s}));
        QCOMPARE(namesInOrder(*dc), inDictionaryOrder);
    }

    // Both ways: a file onto the server and back, every field as it was.
    void copyBothWays()
    {
        DataFixture f;
        const QString uri = serverWithStaff(f);
        QTemporaryDir back;
        const QString file = back.filePath(u"DataSchoolIn.mdb"_s);
        CopyOptions options;
        options.filePassword = databasePassword(f.folder());
        QCOMPARE(copyDatabase(uri, file, options), qint64(inDictionaryOrder.size()));
        QCOMPARE(fileMode(file), 0600);

        auto a = Database::open(f.dbPath(), options.filePassword);
        auto b = Database::open(file, options.filePassword);
        for (const QString &table : a->tables()) {
            auto ra = a->prepare(u"SELECT * FROM \"%1\" ORDER BY ID"_s.arg(table));
            auto rb = b->prepare(u"SELECT * FROM \"%1\" ORDER BY ID"_s.arg(table));
            int rows = 0;
            while (ra.step()) {
                QVERIFY2(rb.step(), qPrintable(table));
                for (int i = 0; i < ra.columnCount(); ++i)
                    if (ra.columnName(i) != u"NameKey"_s)
                        QCOMPARE(rb.value(i), ra.value(i));
                ++rows;
            }
            QVERIFY2(!rb.step(), qPrintable(table));
        }
        // The keys of names were made again in the new file, as the program makes them.
        QVERIFY(scalar(*b, u"SELECT count(*) FROM Data2009 WHERE NameKey IS NULL"_s).toInt() == 0);
    }

    void staffAreReplacedOnlyWhenAsked()
    {
        DataFixture f;
        const QString uri = serverWithStaff(f);
        CopyOptions options;
        options.filePassword = databasePassword(f.folder());
        {
            auto db = Database::open(f.dbPath(), options.filePassword);
            db->exec(u"DELETE FROM Data2009 WHERE ID > 3"_s);
        }
        try {
            copyDatabase(f.dbPath(), uri, options);
            QFAIL("staff on the server were replaced without --replace");
        } catch (const EngineError &e) {
            QVERIFY(e.message().contains(u"--replace"_s));
        }
        auto db = Database::open(uri, QString());
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009"_s).toInt(), inDictionaryOrder.size());
        options.replace = true;
        QCOMPARE(copyDatabase(f.dbPath(), uri, options), qint64(3));
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009"_s).toInt(), 3);
        // New rows go on after the copied keys.
        db->exec(u"INSERT INTO Data2009 (Name) VALUES ('x')"_s);
        QCOMPARE(db->lastInsertId(), qint64(4));
    }

    // A clerk reads and writes rows, and makes no table.
    void clerksHaveRowsOnly()
    {
        const QString name = server->newDatabase();
        CopyOptions options;
        DataFixture f;
        options.filePassword = databasePassword(f.folder());
        try {
            copyDatabase(f.dbPath(), server->uri(name, u"clerk1"_s), options);
            QFAIL("a clerk made the program's tables");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(u"مالك"_s), qPrintable(e.message()));
        }
        copyDatabase(f.dbPath(), server->uri(name), options);
        auto clerk = Database::open(server->uri(name, u"clerk1"_s), QString());
        clerk->exec(u"UPDATE SchoolDa SET Edara = 'x'"_s);
        for (const QString &ddl : {u"CREATE TABLE x (a integer)"_s, u"DROP TABLE Data2009"_s, u"ALTER TABLE Data2009 ADD COLUMN y text"_s}) {
            try {
                clerk->exec(ddl);
                QFAIL(qPrintable(u"a clerk ran "_s + ddl));
            } catch (const EngineError &) {
            }
        }
        QCOMPARE(server->superuser(u"SELECT rolsuper OR rolcreatedb OR rolcreaterole FROM pg_roles WHERE rolname = 'clerk1'"_s), u"f"_s);
    }

    // No password from libpq's sources: the question is asked, again after a wrong answer.
    void passwordQuestion()
    {
        QTemporaryDir dir;
        const QByteArray kept = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", dir.filePath(u"none"_s).toLocal8Bit());
        QList<bool> asked;
        FakeDataAsks asks;
        asks.passwordQuestion = [&](const QString &place, bool again) -> std::optional<QString> {
            asked << again;
            if (!place.contains(u"127.0.0.1"_s))
                return std::nullopt;
            return asked.size() == 1 ? u"wrong"_s : u"velmora-test"_s;
        };
        const QString uri = server->uri(u"postgres"_s, u"clerk1"_s);
        bool opened = false;
        try {
            auto db = Database::open(uri, QString());
            opened = scalar(*db, u"SELECT 1"_s).toInt() == 1;
        } catch (const EngineError &e) {
            qWarning("%s", qPrintable(e.message()));
        }
        asks.passwordQuestion = {};
        try {
            // (A password typed once is kept for the run, per database: another clerk.)
            Database::open(server->uri(u"postgres"_s, u"clerk2"_s), QString());
            QFAIL("connected without a password");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(u"PGPASSWORD"_s), qPrintable(e.message()));
        }
        qputenv("PGPASSFILE", kept);
        QVERIFY(opened);
        QCOMPARE(asked, (QList<bool>{false, true}));
    }

    // A function one engine lacks is named in the message.
    void missingFunctionIsNamed()
    {
        DataFixture f;
        const QString uri = serverWithStaff(f);
        auto db = Database::open(uri, QString());
        try {
            scalar(*db, u"SELECT ifnull(Kind, 0) FROM Data2009"_s);
            QFAIL("ifnull ran on the server");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(u"ifnull"_s), qPrintable(e.message()));
        }
    }

    // The server goes away during an edit: said in Arabic, what was typed
    // stays pending, and the save after its return stores it once.
    void serverRestartDuringAnEdit()
    {
        DataFixture f;
        const QString uri = serverWithStaff(f);
        auto dc = control(uri, RecordSource::of(u"Data2009"_s));
        Recordset &rs = dc->recordset();
        const qint64 id = rs.keyAt(0);
        rs.setField(u"Tel"_s, u"0100"_s);
        QVERIFY(server->stop());
        bool told = false;
        try {
            dc->updateRecord();
        } catch (const EngineError &e) {
            told = e.leavesWindowOpen() && e.message().contains(u"127.0.0.1"_s);
            QVERIFY2(told, qPrintable(e.message()));
        }
        QVERIFY(server->start());
        QVERIFY(told);
        QVERIFY(rs.isDirty());
        QCOMPARE(rs.field(u"Tel"_s).toString(), u"0100"_s);
        dc->updateRecord();
        QVERIFY(!rs.isDirty());
        auto db = Database::open(uri, QString());
        QCOMPARE(scalar(*db, u"SELECT Tel FROM Data2009 WHERE ID=?"_s, {id}).toString(), u"0100"_s);
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009"_s).toInt(), inDictionaryOrder.size());
    }
};

QTEST_GUILESS_MAIN(TestServerEngine)
#include "tst_server.moc"
