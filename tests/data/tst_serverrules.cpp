// Longer than most: every case runs on the one private cluster this program
// starts; a second program would start and set up another.
// What the server holds whatever the client: a clerk's rights, the one
// national ID, the keys and versions the server sets, the owner's copy
// refused to a clerk up front, and TLS judged by what a connection reached.
// On a private cluster set up from the program's own set-up file.
#include "datafixture.h"
#include "testserver.h"

#include "data/copydatabase.h"
#include "data/nationalid.h"
#include "data/serverlocation.h"

#include <QProcess>
#include <QtTest>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {

// The ASCII national ID of the first seeded employee; several cases count the rows that hold
// exactly this text.
const QString kId = u"29105042100007"_s;
// The same ID in Arabic-Indic digits; folded_data expects NationalId::folded to turn it into kId,
// so storing it counts as another holder of kId.
const QString kIdArabic = u"\u0662\u0669\u0661\u0660\u0665\u0660\u0664\u0662\u0661\u0660\u0660\u0660\u0660\u0667"_s;
// The same ID in Eastern Arabic-Indic digits, which folded_data also expects to fold to kId.
const QString kIdEastern = u"\u06F2\u06F9\u06F1\u06F0\u06F5\u06F0\u06F4\u06F2\u06F1\u06F0\u06F0\u06F0\u06F0\u06F7"_s;

// The argument is taken by value, so the caller's string stays unchanged; if the user part is
// absent, QString::replace leaves the location as it was.
QString clerkUri(QString ownerUri)
{
    return ownerUri.replace(u"velmora_owner@"_s, u"clerk1@"_s);
}

// The message of what `work` throws; empty when it throws nothing.
template<typename F>
QString refusal(F &&work)
{
    // Only EngineError is caught here; any other exception goes on to the test framework.
    try {
        work();
    } catch (const EngineError &e) {
        // An error with empty text still yields non-empty text, so callers can read an empty
        // result as "nothing thrown".
        return e.message().isEmpty() ? u"(no text)"_s : e.message();
    }
    return QString();
}

// Environment variables set for one block, as they were after it.
class Environment
{
public:
    // Puts back each variable touched by set: those unset before the first set are unset again,
    // and the rest get their earlier value.
    ~Environment()
    {
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
            it.value().isNull() ? qunsetenv(it.key().constData()) : qputenv(it.key().constData(), it.value());
    }
    void set(const QByteArray &name, const QString &value)
    {
        // Only the first set of a name records the earlier state, so several sets in one block
        // still restore what was there before the block.
        if (!m_kept.contains(name))
            m_kept.insert(name, qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData()) : QByteArray());
        qputenv(name.constData(), value.toUtf8());
    }

private:
    // Name to value before the first set; a null array stands for "was not set".
    QMap<QByteArray, QByteArray> m_kept;
};

// Output and errors are merged so the warning shows both; false comes back when openssl fails to
// finish within 60 seconds or exits non-zero.
bool openssl(const QString &folder, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"openssl"_s, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("openssl %s: %s", qPrintable(args.join(u' ')), p.readAll().constData());
        return false;
    }
    return true;
}

} // namespace

// QtTest runs initTestCase first, then each private slot in order, all on the one database it sets
// up.
class TestServerRules : public QObject
{
    Q_OBJECT

    TestServer *server = nullptr;
    // The database name from newDatabase, filled once in initTestCase and read by every later
    // case.
    QString database; // the office's records, copied by the owner
    // owner is the server's own location for the database; clerk is the same location with clerk1
    // as its user.
    QString owner, clerk;
    // Holds the generated root and server keys and certificates; as a member, the folder lives as
    // long as the test object.
    QTemporaryDir certs;

    // Reads go through the superuser so checks see the table whatever the clerk may do.
    QString asSuperuser(const QString &sql) { return server->superuser(sql, database); }

    // A location of the test database for clerk1 by any libpq keywords.
    QString location(const QString &query) const
    {
        return u"postgresql://clerk1@%1:%2/%3?%4"_s.arg(u"localhost"_s).arg(server->port()).arg(database, query);
    }

private slots:
    // Seeds two employees in a local file, then copies that file as the owner into a fresh server
    // database that all later cases share.
    void initTestCase()
    {
        server = TestServer::instance();
        // A failure in initTestCase skips every other case, since none can run without the
        // cluster.
        QVERIFY2(server, "the private PostgreSQL cluster did not start");
        DataFixture f;
        // The holder of kId; the ID rows below expect exactly one such holder to remain.
        f.addEmployee({{u"Name"_s, u"أحمد سعيد"_s}, {u"Num14"_s, kId}});
        // The second employee; "delete then write again" removes it and writes it back.
        f.addEmployee({{u"Name"_s, u"منى علي"_s}, {u"Num14"_s, u"29105042100008"_s}});
        f.closeDb();
        database = server->newDatabase();
        owner = server->uri(database);
        clerk = clerkUri(owner);
        CopyOptions options;
        // copyDatabase needs the source file's password, which comes from the fixture's folder.
        options.filePassword = databasePassword(f.folder());
        copyDatabase(f.dbPath(), owner, options);
    }

    // Statements a clerk might type in psql: each refused, or its harm
    // undone by the server. `check` is read as the superuser afterwards;
    // an empty `expected` means "as it was before".
    void clerkStatements_data()
    {
        // refused is compared with whether exec threw: a row marked false fails if the statement
        // throws, and a row marked true fails if it goes through.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        // With an empty expected, the title count afterwards must equal the count read just before
        // the statement.
        const QString titles = u"SELECT count(*) FROM \"TopTitel\""_s;
        QTest::newRow("delete the list titles") << u"DELETE FROM TopTitel"_s << true << titles << QString();
        QTest::newRow("rename a title") << u"UPDATE TopTitel SET Titel = 'x'"_s << true
                                        << u"SELECT count(*) FROM \"TopTitel\" WHERE \"Titel\" = 'x'"_s << u"0"_s;
        QTest::newRow("add a lookup row") << u"INSERT INTO TheKind (No, TheKind) VALUES (99, 'x')"_s << true
                                          << u"SELECT count(*) FROM \"TheKind\" WHERE \"No\" = 99"_s << u"0"_s;
        QTest::newRow("delete a lookup list") << u"DELETE FROM JopS"_s << true << u"SELECT count(*) > 0 FROM \"JopS\""_s << u"t"_s;
        QTest::newRow("delete the first-run flag") << u"DELETE FROM REP"_s << true << u"SELECT count(*) FROM \"REP\""_s << QString();
        QTest::newRow("delete the directorate") << u"DELETE FROM SchoolDa"_s << true << u"SELECT count(*) FROM \"SchoolDa\""_s << QString();
        // The check is a constant here; the row only asks that the clerk be refused.
        QTest::newRow("a temporary table") << u"CREATE TEMPORARY TABLE t (a integer)"_s << true << u"SELECT 1"_s << u"1"_s;
        // Drawing from the ID sequence is refused, so a clerk cannot use up keys; the check is
        // again a constant.
        QTest::newRow("draw keys") << u"SELECT nextval(pg_get_serial_sequence('\"Data2009\"', 'ID'))"_s << true
                                   << u"SELECT 1"_s << u"1"_s;
        // Accepted, but the stored version must be 1, not the value the clerk sent.
        QTest::newRow("a huge row version") << u"INSERT INTO Data2009 (Name, RowVersion) VALUES ('huge', 2147483647)"_s << false
                                            << u"SELECT \"RowVersion\" FROM \"Data2009\" WHERE \"Name\" = 'huge'"_s << u"1"_s;
        // Accepted, but the stored key must be below the one the clerk gave, so the server chooses
        // keys.
        QTest::newRow("an explicit key") << u"INSERT INTO Data2009 (ID, Name) VALUES (1000000, 'keyed')"_s << false
                                         << u"SELECT \"ID\" < 1000000 FROM \"Data2009\" WHERE \"Name\" = 'keyed'"_s << u"t"_s;
        // Deleted and written again with its old key and version: a new
        // record, so a clerk who read the old one is told it is gone.
        QTest::newRow("delete then write again") << u"DELETE FROM Data2009 WHERE Num14 = '29105042100008';"
                                                    u" INSERT INTO Data2009 (ID, Name, Num14, RowVersion)"
                                                    u" VALUES (2, 'again', '29105042100008', 1)"_s
                                                 << false << u"SELECT \"ID\" <> 2 FROM \"Data2009\" WHERE \"Name\" = 'again'"_s << u"t"_s;
        // Accepted, yet with an empty expected the record's ID must read the same afterwards.
        QTest::newRow("move a record's key") << u"UPDATE Data2009 SET ID = 999999 WHERE Num14 = '29105042100007'"_s << false
                                             << u"SELECT \"ID\" FROM \"Data2009\" WHERE \"Num14\" = '29105042100007'"_s << QString();
        // Accepted, but the version must stay below 100, which also keeps the per-row check in
        // clerkStatements from failing.
        QTest::newRow("set a row version") << u"UPDATE Data2009 SET RowVersion = 2147483647 WHERE Num14 = '29105042100007'"_s << false
                                           << u"SELECT \"RowVersion\" < 100 FROM \"Data2009\" WHERE \"Num14\" = '29105042100007'"_s << u"t"_s;
        // Counts exact ASCII holders of kId; each of the next four rows must leave this at 1.
        const QString holders = u"SELECT count(*) FROM \"Data2009\" WHERE \"Num14\" = '29105042100007'"_s;
        QTest::newRow("a second record, same ID") << u"INSERT INTO Data2009 (Name, Num14) VALUES ('twin', '%1')"_s.arg(kId) << true
                                                  << holders << u"1"_s;
        QTest::newRow("same ID, Arabic-Indic digits") << u"INSERT INTO Data2009 (Name, Num14) VALUES ('twin', '%1')"_s.arg(kIdArabic)
                                                      << true << holders << u"1"_s;
        QTest::newRow("same ID, Eastern digits") << u"INSERT INTO Data2009 (Name, Num14) VALUES ('twin', '%1')"_s.arg(kIdEastern)
                                                 << true << holders << u"1"_s;
        // This updates the row 'huge' inserted by an earlier row, so it relies on rows running in
        // order; a space plus Arabic-Indic digits folds to kId, so the update is refused.
        QTest::newRow("same ID by an update") << u"UPDATE Data2009 SET Num14 = ' %1' WHERE Name = 'huge'"_s.arg(kIdArabic) << true
                                              << holders << u"1"_s;
        // Arabic-Indic digits typed by a clerk must be stored as ASCII, giving 30001010101010.
        QTest::newRow("an ID in Arabic digits is stored in ASCII")
            << u"INSERT INTO Data2009 (Name, Num14) VALUES ('arabic', '\u0663\u0660\u0660\u0660\u0661\u0660\u0661\u0660\u0661\u0660\u0661\u0660\u0661\u0660')"_s
            << false << u"SELECT \"Num14\" FROM \"Data2009\" WHERE \"Name\" = 'arabic'"_s << u"30001010101010"_s;
        // Two empty IDs and a NULL are not duplicates of each other, so all three rows are stored.
        QTest::newRow("empty IDs, many times") << u"INSERT INTO Data2009 (Name, Num14) VALUES ('e1', ''), ('e2', ''), ('e3', NULL)"_s << false
                                               << u"SELECT count(*) FROM \"Data2009\" WHERE \"Name\" IN ('e1', 'e2', 'e3')"_s << u"3"_s;
        // What the windows do stays allowed.
        QTest::newRow("the directorate record") << u"UPDATE SchoolDa SET Edara = 'إدارة'"_s << false
                                                << u"SELECT \"Edara\" FROM \"SchoolDa\" LIMIT 1"_s << u"إدارة"_s;
        // The first-run flag may be set even though deleting its row is refused.
        QTest::newRow("the first-run flag") << u"UPDATE REP SET Repeat = 1"_s << false
                                            << u"SELECT \"Repeat\" FROM \"REP\" LIMIT 1"_s << u"1"_s;
    }
    // Each row reads its check, runs the statement as the clerk, compares the outcome with
    // refused, then reads the check again.
    void clerkStatements()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // Read before the statement, so an empty expected can be compared with the state it
        // started from.
        const QString before = asSuperuser(check);
        // The clerk location carries no password, so an empty one is passed.
        auto db = Database::open(clerk, QString());
        const QString said = refusal([&] { db->exec(sql); });
        // Passes when "something was thrown" matches refused; on failure the message is either
        // "not refused" or the server's own text.
        QVERIFY2(said.isEmpty() != refused, qPrintable(said.isEmpty() ? u"not refused"_s : said));
        QCOMPARE(asSuperuser(check), expected.isEmpty() ? before : expected);
        // Whoever stored a row, the server signed it.
        QCOMPARE(asSuperuser(u"SELECT count(*) FROM \"Data2009\" WHERE \"ChangedBy\" IS NULL OR \"RowVersion\" > 100"_s), u"0"_s);
    }

    // A clerk is told at once that bringing records in is the owner's work:
    // before the count of staff, the Access file or anything written.
    void copyRefusedToAClerkUpFront()
    {
        DataFixture f;
        f.closeDb();
        CopyOptions options;
        options.filePassword = databasePassword(f.folder());
        options.replace = true;
        // Counted as the superuser before the attempt; an unchanged count afterwards shows the
        // refused copy wrote nothing.
        const QString before = asSuperuser(u"SELECT count(*) FROM \"Data2009\""_s);
        const QString said = refusal([&] { copyDatabase(f.dbPath(), clerk, options); });
        // The message must hold the Arabic word for owner and the user name clerk1.
        QVERIFY2(said.contains(u"مالك"_s) && said.contains(u"clerk1"_s), qPrintable(said));
        QCOMPARE(asSuperuser(u"SELECT count(*) FROM \"Data2009\""_s), before);
    }

    // Records that share an ID in a file are named by the copy onto a
    // server, which keeps nothing of it; the file keeps them all.
    void twinsNamedByTheCopy()
    {
        DataFixture f;
        {
            auto db = f.db();
            // An older file: no one-record-per-ID index.
            db->exec(u"DROP INDEX Data2009_Num14Once"_s);
        }
        // a and b hold the same ID, b in Arabic-Indic digits, so they clash only once the digits
        // are folded.
        const qint64 a = f.addEmployee({{u"Name"_s, u"سعيد حسن"_s}, {u"Num14"_s, kId}});
        const qint64 b = f.addEmployee({{u"Name"_s, u"سعيد حسين"_s}, {u"Num14"_s, kIdArabic}});
        // Two records with empty IDs, which must not be named as sharing an ID.
        f.addEmployee({{u"Name"_s, u"بلا رقم"_s}, {u"Num14"_s, u""_s}});
        f.addEmployee({{u"Name"_s, u"بلا رقم أيضاً"_s}, {u"Num14"_s, u""_s}});
        f.closeDb();
        const QString target = server->newDatabase();
        CopyOptions options;
        options.filePassword = databasePassword(f.folder());
        // The copy to the server must throw and name the shared ID, both names and both record
        // keys.
        const QString said = refusal([&] { copyDatabase(f.dbPath(), server->uri(target), options); });
        QVERIFY2(said.contains(kId) && said.contains(u"سعيد حسن"_s) && said.contains(u"سعيد حسين"_s)
                     && said.contains(QString::number(a)) && said.contains(QString::number(b)),
                 qPrintable(said));
        // The records with empty IDs must not appear in the message.
        QVERIFY2(!said.contains(u"بلا رقم"_s), qPrintable(said));
        // The target has no public tables afterwards, so the failed copy left nothing behind.
        QCOMPARE(server->superuser(u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"_s, target), u"0"_s);
        // Into a file they come over as they are, and are said.
        {
            QTemporaryDir other;
            QString told;
            // A copy of the options keeps the password; with sharedIds set, the clash is handed to
            // the callback and the copy goes on.
            CopyOptions toFile = options;
            toFile.sharedIds = [&](const QString &records) { told = records; };
            // All four records reach the new file.
            QCOMPARE(copyDatabase(f.dbPath(), other.filePath(u"DataSchoolIn.mdb"_s), toFile), qint64(4));
            QVERIFY2(told.contains(u"سعيد حسن"_s) && told.contains(u"سعيد حسين"_s) && !told.contains(u"بلا رقم"_s), qPrintable(told));
        }

        // The file opens as ever, both records in it; its index waits.
        {
            auto db = Database::shared(f.dbPath(), options.filePassword);
            // Counting by kId finds both a and b, so b's ID matches kId in the file.
            QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009 WHERE Num14 = ?"_s, {kId}).toInt(), 2);
            // The one-record-per-ID index is still absent while the two records share an ID.
            QVERIFY(!scalar(*db, u"SELECT 1 FROM sqlite_master WHERE name = 'Data2009_Num14Once'"_s).isValid());
            // Put right, the next opening makes the index.
            db->exec(u"UPDATE Data2009 SET Num14 = '29105042100099' WHERE ID = %1"_s.arg(b));
        }
        // Reopened after b's ID was changed, the file now has the index.
        auto db = Database::shared(f.dbPath(), options.filePassword);
        QCOMPARE(scalar(*db, u"SELECT 1 FROM sqlite_master WHERE name = 'Data2009_Num14Once'"_s).toInt(), 1);
        // With the index in place, giving b kId again is refused.
        QVERIFY(!refusal([&] { db->exec(u"UPDATE Data2009 SET Num14 = '%1' WHERE ID = %2"_s.arg(kId).arg(b)); }).isEmpty());
        // Blank IDs on several rows at once do not clash, so this update must succeed.
        QVERIFY(refusal([&] { db->exec(u"UPDATE Data2009 SET Num14 = '' WHERE Num14 IN ('', '29105042100099')"_s); }).isEmpty());
        // And the copy goes through.
        options.replace = true;
        // With the IDs unique and replace set, the copy into the same target now brings all four
        // records.
        QCOMPARE(copyDatabase(f.dbPath(), server->uri(target), options), qint64(4));
    }

    // Where a copy or a window stores an ID, it is in ASCII digits.
    void storedInOneForm()
    {
        DataFixture f;
        f.addEmployee({{u"Name"_s, u"x"_s}, {u"Num14"_s, QString()}});
        f.closeDb();
        const QString target = server->uri(server->newDatabase());
        CopyOptions options;
        options.filePassword = databasePassword(f.folder());
        copyDatabase(f.dbPath(), target, options);
        // The same window steps run against the local file and against the clerk's location on the
        // fresh server database.
        for (const QString &where : {f.dbPath(), clerkUri(target)}) {
            DataControl dc;
            dc.setPassword(databasePassword(f.folder()));
            dc.setDatabaseName(where);
            dc.setRecordSource(RecordSource::of(u"Data2009"_s));
            dc.refresh();
            Recordset &rs = dc.recordset();
            // The message set here must be the one given when the second record is refused.
            rs.setUniqueField(u"Num14"_s, u"هذا الرقم موجود من قبل"_s);
            rs.addNew();
            rs.setField(u"Name"_s, u"أ"_s);
            // A space plus Eastern digits, which must be stored as kId.
            rs.setField(u"Num14"_s, u" "_s + kIdEastern);
            dc.updateRecord();
            rs.addNew();
            rs.setField(u"Name"_s, u"ب"_s);
            // The Arabic-Indic form folds to the same ID, so saving this record must throw.
            rs.setField(u"Num14"_s, kIdArabic);
            const QString said = refusal([&] { dc.updateRecord(); });
            QVERIFY2(said.contains(u"هذا الرقم موجود من قبل"_s), qPrintable(where + u": "_s + said));
            // The server side is read through the owner location, and the file is opened directly.
            auto db = Database::open(where == f.dbPath() ? where : target, options.filePassword);
            // Exactly one holder of kId on each side: the first record was stored in ASCII and the
            // second was refused.
            QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009 WHERE Num14 = ?"_s, {kId}).toInt(), 1);
        }
    }

    // The stored form by itself.
    void folded_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ASCII") << kId << kId;
        QTest::newRow("Arabic-Indic") << kIdArabic << kId;
        QTest::newRow("Eastern") << kIdEastern << kId;
        // Spaces around the ID are dropped and the digits folded; the next two rows show that a
        // space inside and a leading tab are both kept.
        QTest::newRow("spaces around") << u"  "_s + kIdArabic + u" "_s << kId;
        QTest::newRow("a space inside stays") << u"2910504 2100007"_s << u"2910504 2100007"_s;
        QTest::newRow("other white space stays") << u"\t"_s + kId << u"\t"_s + kId;
        QTest::newRow("letters stay") << u"\u0623\u062d\u0645\u062f"_s << u"\u0623\u062d\u0645\u062f"_s;
        // Empty in, empty out.
        QTest::newRow("empty") << QString() << QString();
    }
    void folded()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(NationalId::folded(typed), stored);
    }

    // Locations that lead elsewhere without TLS, though their text looks
    // like this machine: refused once connected, whatever libpq was told.
    void clearTextRefusedByWhatWasReached_data()
    {
        // Placeholders are filled in the test: %1 the port, %2 the database, %3 the other address,
        // %4 the service file's path.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        // The host text begins with 127, but hostaddr sends the connection to the other address.
        QTest::newRow("a host that starts like the loopback")
            << u"postgresql://clerk1@127.office.example:%1/%2?hostaddr=%3"_s << QString() << QString();
        // The service named office points its host at the other address.
        QTest::newRow("a service file") << u"postgresql://?service=office"_s << u"PGSERVICEFILE"_s << u"%4"_s;
        // The location names no host, so PGHOST picks the place reached.
        QTest::newRow("PGHOST") << u"postgresql://clerk1@/%2?port=%1"_s << u"PGHOST"_s << u"%3"_s;
        QTest::newRow("PGHOSTADDR") << u"postgresql://clerk1@localhost:%1/%2"_s << u"PGHOSTADDR"_s << u"%3"_s;
    }
    void clearTextRefusedByWhatWasReached()
    {
        QFETCH(QString, location);
        QFETCH(QString, variable);
        QFETCH(QString, value);
        // An address besides the loopback on which the server also listens; empty on failure, with
        // error() saying why.
        const QString elsewhere = server->listenElsewhere();
        QVERIFY2(!elsewhere.isEmpty(), qPrintable(server->error()));
        QTemporaryDir dir;
        const QString services = dir.filePath(u"pg_service.conf"_s);
        QFile file(services);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A service called office: the other address, the cluster's port, the test database and
        // the user clerk1.
        file.write(u"[office]\nhost=%1\nport=%2\ndbname=%3\nuser=clerk1\n"_s.arg(elsewhere).arg(server->port()).arg(database).toUtf8());
        file.close();
        // Example: with port 5433, "port=%1" becomes "port=5433"; each placeholder is replaced
        // wherever it stands.
        auto fill = [&](QString s) { return s.replace(u"%1"_s, QString::number(server->port())).replace(u"%2"_s, database)
                                             .replace(u"%3"_s, elsewhere).replace(u"%4"_s, services); };
        // The same place reached plainly from the loopback is let in.
        QVERIFY(refusal([&] { Database::open(clerk, QString()); }).isEmpty());
        // Restores the variable when the case ends, so later rows and cases start with the
        // environment as it was.
        Environment env;
        // The first row needs no variable; its location alone leads elsewhere.
        if (!variable.isEmpty())
            env.set(variable.toLatin1(), fill(value));
        const QString said = refusal([&] { Database::open(fill(location), QString()); });
        // The open must fail and its message must mention TLS.
        QVERIFY2(said.contains(u"TLS"_s), qPrintable(said.isEmpty() ? u"connected in the clear"_s : said));
    }

    // With TLS on: verify-full connects, here and from another address; a
    // missing root certificate and a certificate for another name are said
    // as what they are.
    void tlsJudgedAndExplained()
    {
        const QString elsewhere = server->listenElsewhere();
        QVERIFY2(!elsewhere.isEmpty(), qPrintable(server->error()));
        const QString dir = certs.path();
        QFile ext(dir + u"/server.ext"_s);
        QVERIFY(ext.open(QIODevice::WriteOnly));
        // The server certificate is valid only for the name localhost and cannot sign other
        // certificates.
        ext.write("subjectAltName = DNS:localhost\nbasicConstraints = CA:FALSE\n");
        ext.close();
        // A self-signed root on a P-256 key, valid for two days.
        QVERIFY(openssl(dir, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                              u"-nodes"_s, u"-keyout"_s, u"root.key"_s, u"-out"_s, u"root.crt"_s, u"-days"_s, u"2"_s,
                              u"-subj"_s, u"/CN=Office root"_s}));
        QVERIFY(openssl(dir, {u"req"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s,
                              u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s, u"-subj"_s, u"/CN=localhost"_s}));
        // The server certificate is signed by that root and takes its name and limits from
        // server.ext.
        QVERIFY(openssl(dir, {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"root.crt"_s, u"-CAkey"_s,
                              u"root.key"_s, u"-CAcreateserial"_s, u"-out"_s, u"server.crt"_s, u"-days"_s, u"2"_s,
                              u"-extfile"_s, u"server.ext"_s}));
        // The server uses this certificate and key until the last line of this case switches TLS
        // off again.
        QVERIFY(server->useTls(dir + u"/server.crt"_s, dir + u"/server.key"_s));
        const QString root = dir + u"/root.crt"_s;

        // Reads the ssl flag that pg_stat_ssl keeps for this connection's own backend.
        auto encrypted = [](const QString &where) {
            auto db = Database::open(where, QString());
            return scalar(*db, u"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"_s).toInt() == 1;
        };
        // A failing QCOMPARE inside the lambda records the failure and returns from the lambda
        // only; the three connections are meant to succeed, so said must stay empty.
        QString said = refusal([&] {
            // hostaddr chooses the address, while the name checked against the certificate stays
            // localhost from the location.
            QCOMPARE(encrypted(location(u"hostaddr=127.0.0.1&sslmode=verify-full&sslrootcert="_s + root)), true);
            // Reached through the other address, the name is still localhost, so verify-full
            // passes.
            QCOMPARE(encrypted(location(u"hostaddr=%1&sslmode=verify-full&sslrootcert=%2"_s.arg(elsewhere, root))), true);
            // What was refused in the clear goes through once encrypted.
            Environment env;
            // The PGHOST case refused in the clear above is let through once it is encrypted.
            env.set("PGHOST", elsewhere);
            QCOMPARE(encrypted(u"postgresql://clerk1@/%1?port=%2"_s.arg(database).arg(server->port())), true);
        });
        QVERIFY2(said.isEmpty(), qPrintable(said));

        // The root file does not exist; the message must say so in Arabic and also name root.crt.
        said = refusal([&] { Database::open(location(u"hostaddr=127.0.0.1&sslmode=verify-full&sslrootcert="_s + dir + u"/none.crt"_s), QString()); });
        QVERIFY2(said.contains(u"شهادة الجذر"_s) && said.contains(u"root.crt"_s), qPrintable(said));
        said = refusal([&] {
            Database::open(u"postgresql://clerk1@127.0.0.1:%1/%2?sslmode=verify-full&sslrootcert=%3"_s.arg(server->port()).arg(database, root),
                           QString());
        });
        QVERIFY2(said.contains(u"لاسم آخر"_s), qPrintable(said));
        // Switches TLS off again for the cases that follow.
        QVERIFY(server->useTls(QString(), QString()));
    }

    // A password typed at the question leaves no core dump behind.
    void noCoreDumpOnceAPasswordIsTyped()
    {
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        // The fake answers the password question with "typed".
        FakeDataAsks asks;
        asks.passwordQuestion = [](const QString &, bool) { return std::optional<QString>(u"typed"_s); };
        const auto typed = askPassword(u"x"_s, false);
        // Cleared while asks is still alive, so no later call can reach this callback.
        asks.passwordQuestion = {};
        QCOMPARE(typed, std::optional<QString>(u"typed"_s));
        // Dumping was switched on just before, so 0 here shows askPassword switched it off.
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }

    void loopbackAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << u"127.0.0.1"_s << true;
        QTest::newRow("127.255.0.9") << u"127.255.0.9"_s << true;
        QTest::newRow("::1") << u"::1"_s << true;
        QTest::newRow("mapped") << u"::ffff:127.0.0.1"_s << true;
        // Only a literal address counts: this name, a five-part form, an out-of-range part and
        // localhost itself are all refused.
        QTest::newRow("a name like it") << u"127.office.example"_s << false;
        QTest::newRow("five parts") << u"127.0.0.1.5"_s << false;
        QTest::newRow("out of range") << u"127.0.0.256"_s << false;
        QTest::newRow("another machine") << u"192.0.2.7"_s << false;
        QTest::newRow("localhost is a name") << u"localhost"_s << false;
    }
    void loopbackAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, loopback);
        QCOMPARE(isLoopbackAddress(address), loopback);
    }
};

// Run without a GUI application, since no case here needs widgets.
QTEST_GUILESS_MAIN(TestServerRules)
#include "tst_serverrules.moc"
