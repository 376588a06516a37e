// The commands of the command line on a PostgreSQL server: every report as
// from the file, the import of an Access file, the backup copy, the copy of
// a directorate and its refusals.
#include "app/commandline.h"
#include "data/database.h"
#include "reporttesting.h"
#include "testserver.h"
#include "testsupport.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace reporttesting;

namespace {

int run(const QString &folder, const QStringList &args)
{
    const int status = CommandLine::parse(QStringList{u"velmora"_s} + args).run(folder);
    setDatabaseLocationOverride(QString()); // each command names its own
    return status;
}

// The program itself in a folder of its own, for the import (its reader of
// Access files is the program started again).
int runProgram(const QString &folder, const QStringList &args, QString *err = nullptr, QString *out = nullptr,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    // Copied into the folder, it takes the folder's database and settings as its own.
    const QString program = QDir(folder).filePath(u"velmora"_s);
    if (!QFile::exists(program)
        && !(QFile::copy(QStringLiteral(VELMORA_PROGRAM), program)
             && QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)))
        return -3;
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

// Every table of two databases, field by field (the key of names aside,
// which each side makes itself); the first difference, or empty.
QString difference(Database &a, Database &b)
{
    for (const QString &table : a.tables()) {
        QStringList fields;
        const QStringList theirs = b.columns(table);
        for (const ColumnInfo &c : a.columnInfo(table))
            if (!c.derived && c.name != u"NameKey"_s && theirs.contains(c.name))
                fields << u"\"%1\""_s.arg(c.name);
        const QString sql = u"SELECT %1 FROM \"%2\" ORDER BY \"ID\""_s.arg(fields.join(u','), table);
        auto ra = a.prepare(sql);
        auto rb = b.prepare(sql);
        int row = 0;
        while (ra.step()) {
            if (!rb.step())
                return u"%1: fewer rows"_s.arg(table);
            for (int i = 0; i < fields.size(); ++i)
                if (ra.value(i) != rb.value(i))
                    return u"%1 row %2 %3: %4 / %5"_s.arg(table).arg(row).arg(fields.at(i), ra.value(i).toString(),
                                                                          rb.value(i).toString());
            ++row;
        }
        if (rb.step())
            return u"%1: more rows"_s.arg(table);
    }
    return QString();
}

} // namespace

class TestServerCommands : public QObject
{
    Q_OBJECT
    TestServer *server = nullptr;

private slots:
    void initTestCase()
    {
        server = TestServer::instance();
        QVERIFY2(server, "the private PostgreSQL cluster did not start");
    }

    void everyReportAsFromTheFile_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("title");
        const QString commercial = u"( موجهو المواد التجارية )"_s;
        QTest::newRow("list") << u"Seryy1.rpt"_s << commercial;
        QTest::newRow("list of heads") << u"Seryy2.rpt"_s << u"( مديرو العموم ومديرو الإدارات )"_s;
        QTest::newRow("statistics") << u"EhsaaN.rpt"_s << QString();
        QTest::newRow("desires") << u"SortRoasaa.rpt"_s << QString();
        QTest::newRow("directorate") << u"Sdata.rpt"_s << QString();
    }
    void everyReportAsFromTheFile()
    {
        QFETCH(QString, report);
        QFETCH(QString, title);
        Fixture fx;
        QVERIFY(copyReports(fx.folder()));
        fx.exec(u"UPDATE SchoolDa SET Edara = 'إدارة الشروق التعليمية', Year = '2026 / 2027'"_s);
        fx.addEmployee({{u"Name"_s, u"أحمـــد محمود حسن"_s}, {u"TitelIn"_s, 6}, {u"Kind"_s, 1}, {u"Daraga"_s, 2},
                        {u"JopJop"_s, 3}, {u"Num14"_s, u"27001010101010"_s}, {u"Choose1"_s, u"القاهرة"_s}});
        fx.addEmployee({{u"Name"_s, u"منى عادل يونس"_s}, {u"TitelIn"_s, 1}, {u"Kind"_s, 2}, {u"Daraga"_s, 1}});
        fx.addEmployee({{u"Name"_s, u"سعيد بلا عنوان"_s}, {u"TitelIn"_s, 99}, {u"Kind"_s, QVariant()}});
        fx.closeDb();
        const QString uri = server->uri(server->newDatabase());
        QCOMPARE(run(fx.folder(), {u"--database"_s, uri, u"--copy-from"_s, fx.dbPath()}), 0);

        QTemporaryDir out;
        QStringList args{u"--report"_s, report};
        if (!title.isEmpty())
            args << u"--title"_s << title;
        const QString fromFile = out.filePath(u"file.pdf"_s), fromServer = out.filePath(u"server.pdf"_s);
        QCOMPARE(run(fx.folder(), args + QStringList{u"--pdf"_s, fromFile}), 0);
        QCOMPARE(run(fx.folder(), args + QStringList{u"--database"_s, uri, u"--pdf"_s, fromServer}), 0);
        QVERIFY(!pdfText(fromFile).isEmpty());
        QCOMPARE(pdfPages(fromServer), pdfPages(fromFile));
        // Byte for byte, but for the moment each was made.
        auto undated = [](const QString &pdf) {
            static const QRegularExpression date(u"/CreationDate \\(D:[^)]*\\)|/ID \\[<[0-9A-F]*> <[0-9A-F]*>\\]"_s);
            return QString::fromLatin1(fileBytes(pdf)).remove(date);
        };
        QVERIFY(fileBytes(fromFile).contains("/CreationDate"));
        QCOMPARE(undated(fromServer), undated(fromFile));
    }

    // An Access file imported into the server holds what the same import
    // writes into a file; the backup from the server reads back the same.
    void importAndBackup()
    {
        Fixture fx;
        fx.closeDb();
        const QString access = QStringLiteral(VELMORA_IMPORT_FIXTURES "/access-small.mdb");
        const QString uri = server->uri(server->newDatabase());
        QCOMPARE(run(fx.folder(), {u"--database"_s, uri, u"--copy-from"_s, fx.dbPath()}), 0);
        QString err;
        // Records that share an ID are named, and the server keeps nothing of the file.
        const QString twins = QStringLiteral(VELMORA_IMPORT_FIXTURES "/access-edge.mdb");
        QCOMPARE(runProgram(fx.folder(), {u"--database"_s, uri, u"--import"_s, twins}, &err), 1);
        QVERIFY2(err.contains(u"28501011234567"_s), qPrintable(err));
        QCOMPARE(server->superuser(u"SELECT count(*) FROM \"Data2009\""_s, uri.section(u'/', -1)), u"0"_s);
        QCOMPARE(runProgram(fx.folder(), {u"--database"_s, uri, u"--import"_s, access}, &err), 0);
        QCOMPARE(runProgram(fx.folder(), {u"--import"_s, access}, &err), 0);
        {
            auto file = Database::open(fx.dbPath(), databasePassword(fx.folder()), true);
            auto onServer = Database::open(uri, QString());
            QVERIFY(file->tables().size() >= 9);
            const QString diff = difference(*file, *onServer);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        // The server holds staff now: a second import asks for --replace.
        QCOMPARE(runProgram(fx.folder(), {u"--database"_s, uri, u"--import"_s, access}, &err), 1);
        QVERIFY2(err.contains(u"--replace"_s), qPrintable(err));
        // Replaced, what the server held is kept in the clerk's own data
        // folder, readable by the clerk only, and named.
        {
            const QStringList besideBefore = QDir(fx.folder()).entryList({u"DataSchoolIn-*.mdb"_s}, QDir::Files);
            QTemporaryDir home;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"XDG_DATA_HOME"_s, home.path());
            QString out;
            QCOMPARE(runProgram(fx.folder(), {u"--database"_s, uri, u"--import"_s, access, u"--replace"_s}, &err, &out, env), 0);
            const QFileInfoList kept = QDir(home.filePath(u"Velmora"_s)).entryInfoList({u"DataSchoolIn-*.mdb"_s}, QDir::Files);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(fileMode(kept.constFirst().filePath()), 0600);
            QVERIFY2(out.contains(kept.constFirst().fileName()), qPrintable(out));
            QCOMPARE(QDir(fx.folder()).entryList({u"DataSchoolIn-*.mdb"_s}, QDir::Files), besideBefore);
            auto copy = Database::open(kept.constFirst().filePath(), databasePassword(fx.folder()), true);
            QCOMPARE(scalar(*copy, u"SELECT count(*) FROM Data2009"_s).toInt(), 40);
        }

        QTemporaryDir out;
        const QString backup = out.filePath(u"Kestrin2015.mdb"_s);
        QCOMPARE(run(fx.folder(), {u"--database"_s, uri, u"--backup"_s, backup}), 0);
        QCOMPARE(fileMode(backup), 0600);
        {
            auto copy = Database::open(backup, databasePassword(fx.folder()), true);
            auto onServer = Database::open(uri, QString());
            const QString diff = difference(*onServer, *copy);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        // A copy already there is replaced only when asked.
        const QByteArray before = fileBytes(backup);
        QCOMPARE(run(fx.folder(), {u"--database"_s, uri, u"--backup"_s, backup}), 1);
        QCOMPARE(fileBytes(backup), before);
        QCOMPARE(run(fx.folder(), {u"--database"_s, uri, u"--backup"_s, backup, u"--replace"_s}), 0);
    }

    void copyRefusals()
    {
        Fixture fx;
        fx.closeDb();
        const QString empty = server->newDatabase();
        // A clerk makes no tables: the owner brings a directorate onto a server.
        QCOMPARE(run(fx.folder(), {u"--database"_s, server->uri(empty, u"clerk1"_s), u"--copy-from"_s, fx.dbPath()}), 1);
        // Nor imports: told before the Access file is read (here, one not there).
        QString err;
        QCOMPARE(runProgram(fx.folder(), {u"--database"_s, server->uri(empty, u"clerk1"_s), u"--import"_s, fx.folder() + u"/none.mdb"_s}, &err), 1);
        QVERIFY2(err.contains(u"مالك"_s) && !err.contains(u"Access"_s), qPrintable(err));
        QCOMPARE(server->superuser(u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"_s, empty), u"0"_s);
        // A source that is not there leaves the target as it was.
        QCOMPARE(run(fx.folder(), {u"--database"_s, server->uri(empty), u"--copy-from"_s, fx.folder() + u"/none.mdb"_s}), 1);
        QCOMPARE(server->superuser(u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"_s, empty), u"0"_s);
    }
};

QTEST_MAIN(TestServerCommands)
#include "tst_servercommands.moc"
