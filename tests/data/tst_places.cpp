#include "datafixture.h"

#include "data/database.h"
#include "data/places.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>


using namespace Qt::StringLiterals;

namespace {
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

} // namespace

class TestPlaces : public QObject
{
    Q_OBJECT

private slots:
    // Where the clerk's data lives: beside the program unless the program
    // is installed (its shipped files in ../share/velmora) or its folder
    // cannot be written; a database already beside it always stays.
    void dataFolder_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("besideProgram");
        QTest::newRow("build folder") << u"plain"_s << true;
        QTest::newRow("installed") << u"installed"_s << false;
        QTest::newRow("installed, database beside it") << u"installed+db"_s << true;
        QTest::newRow("folder cannot be written") << u"read-only"_s << false;
    }

    void dataFolder()
    {
        QFETCH(QString, layout);
        QFETCH(bool, besideProgram);
        QTemporaryDir root;
        const QString program = root.filePath(u"usr/bin"_s);
        QVERIFY(QDir().mkpath(program));
        if (layout.startsWith(u"installed"))
            touch(root.filePath(u"usr/share/velmora/Sdata.rpt"_s));
        if (layout.endsWith(u"+db"))
            touch(QDir(program).filePath(u"DataSchoolIn.mdb"_s));
        std::unique_ptr<ReadOnly> locked;
        if (layout == u"read-only") {
            locked = std::make_unique<ReadOnly>(program);
            QVERIFY(locked->ok());
        }
        const QString clerk = root.filePath(u"home/.local/share/Velmora"_s);

        const QString folder = dataFolderFor(program, clerk);
        QCOMPARE(folder, besideProgram ? program : clerk);
        if (!besideProgram) {
            QVERIFY(QFileInfo(clerk).isDir());
            QCOMPARE(fileMode(clerk), 0700);
        }
        if (layout.startsWith(u"installed"))
            QCOMPARE(installedSharedFolder(program), QDir(root.filePath(u"usr/share/velmora"_s)).canonicalPath());
        else
            QVERIFY(installedSharedFolder(program).isEmpty());
    }

    // A definition the office changed, in its own folder, wins over the
    // shipped one; a name found nowhere is the path in the folder.
    void shippedFiles_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QString>("found"); // "own", "shipped"
        QTest::newRow("both") << true << true << u"own"_s;
        QTest::newRow("shipped only") << false << true << u"shipped"_s;
        QTest::newRow("own only") << true << false << u"own"_s;
        QTest::newRow("neither") << false << false << u"own"_s;
    }

    void shippedFiles()
    {
        QFETCH(bool, own);
        QFETCH(bool, shipped);
        QFETCH(QString, found);
        QTemporaryDir data, shared;
        if (own)
            touch(data.filePath(u"Seryy1.rpt"_s));
        if (shipped)
            touch(shared.filePath(u"Seryy1.rpt"_s));
        const QString path = shippedFile(data.path(), u"Seryy1.rpt"_s, shared.path());
        QCOMPARE(path, (found == u"own" ? data : shared).filePath(u"Seryy1.rpt"_s));
    }

    // The first start of an installed program makes the clerk's database,
    // readable by the clerk only; an existing one is never touched.
    void clerkDatabaseMadeOnce()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(u"Velmora"_s);
        QVERIFY(QDir().mkpath(folder));
        ensureClerkDatabase(folder);
        const QString path = databasePath(folder);
        QCOMPARE(fileMode(path), 0600);
        QVERIFY(Database::open(path, databasePassword(folder))->hasTable(u"Data2009"_s));
        Database::open(path, databasePassword(folder))->exec(u"UPDATE REP SET Repeat = 1"_s);
        const QByteArray before = fileBytes(path);
        ensureClerkDatabase(folder);
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"DataSchoolIn.mdb"_s});
    }

    // A folder that lost its database keeps its other files and gets no
    // empty database in its place: the next backup would copy that over
    // the office's good copy.
    void lostDatabaseIsNotReplacedByAnEmptyOne()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(u"Velmora"_s);
        QVERIFY(QDir().mkpath(folder));
        touch(QDir(folder).filePath(u"DataSchoolIn-2026-12-01-101500.mdb"_s));
        try {
            ensureClerkDatabase(folder);
            QFAIL("a lost database was made again");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(shownPath(databasePath(folder))), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(databasePath(folder)));
        // A folder holding only the settings is a first start.
        QTemporaryDir fresh;
        touch(fresh.filePath(u"velmora.ini"_s));
        ensureClerkDatabase(fresh.path());
        QVERIFY(QFile::exists(databasePath(fresh.path())));
    }

    // velmora.ini's settings are read as the office wrote them: a comma
    // (a server with two hosts, a password) does not make a list that
    // comes back empty, and a value that cannot be read back is refused
    // rather than taken for the file beside the program.
    void settingsAsWritten_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("location"); // empty: refused
        QTest::addColumn<QString>("password");
        QTest::newRow("two hosts") << u"[database]\nlocation=postgresql://clerk1@db1:5432,db2:5433/velmora?target_session_attrs=read-write\n"_s
                                   << u"postgresql://clerk1@db1:5432,db2:5433/velmora?target_session_attrs=read-write"_s
                                   << u"Quastroliv"_s;
        QTest::newRow("quoted, with a comma") << u"[database]\nlocation=\"postgresql://clerk1@db1,db2/velmora\"\n"_s
                                              << u"postgresql://clerk1@db1,db2/velmora"_s << u"Quastroliv"_s;
        QTest::newRow("a password with commas") << u"[database]\npassword=a,b, c\n"_s << QString() << u"a,b, c"_s;
        QTest::newRow("another section's key alike") << u"[other]\nlocation=x,y\n[database]\nlocation=/data/a, b.mdb\n"_s
                                                     << u"/data/a, b.mdb"_s << u"Quastroliv"_s;
        QTest::newRow("a list with quotes cannot be read back") << u"[database]\nlocation=\"a\",b\n"_s << u"!"_s
                                                                << u"Quastroliv"_s;
    }
    void settingsAsWritten()
    {
        QFETCH(QString, ini);
        QFETCH(QString, location);
        QFETCH(QString, password);
        QTemporaryDir folder;
        QFile file(folder.filePath(u"velmora.ini"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini.toUtf8());
        file.close();
        if (location == u"!"_s) {
            try {
                databasePath(folder.path());
                QFAIL("an unreadable location was taken");
            } catch (const EngineError &e) {
                QVERIFY2(e.message().contains(u"location"_s) && e.message().contains(u"velmora.ini"_s), qPrintable(e.message()));
            }
            return;
        }
        QCOMPARE(databasePath(folder.path()), location.isEmpty() ? databaseFilePath(folder.path()) : location);
        QCOMPARE(databasePassword(folder.path()), password);
    }
};

QTEST_GUILESS_MAIN(TestPlaces)
#include "tst_places.moc"
