#include "data/engineerror.h"
#include "data/outputtarget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Output files never destroy what is there.
class TestOutputTarget : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries() const
    {
        QStringList e = QDir(dir.path()).entryList(QDir::Files | QDir::System);
        e.sort();
        return e;
    }

private slots:
    void init()
    {
        for (const QString &f : entries())
            QFile::remove(path(f));
        write(path(u"DataSchoolIn.mdb"_s), "SQLite format 3");
        write(path(u"Sdata.rpt"_s), "[report]");
        write(path(u"old.pdf"_s), "%PDF-1.4 old");
        QVERIFY(QFile::link(path(u"DataSchoolIn.mdb"_s), path(u"link.pdf"_s)));
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("the database") << u"DataSchoolIn.mdb"_s << u"لا يكتب الملف الناتج فوق ملف البيانات"_s;
        QTest::newRow("the database through a link") << u"link.pdf"_s << u"لا يكتب الملف الناتج فوق ملف البيانات"_s;
        QTest::newRow("a definition") << u"Sdata.rpt"_s << u"موجود وليس ملف PDF، فلا يكتب فوقه."_s;
        QTest::newRow("a missing folder") << u"no/such/out.pdf"_s << u"غير موجود."_s;
        QTest::newRow("a folder") << u"."_s << u"ليس ملفاً عادياً"_s;
        QTest::newRow("a device") << u"/dev/full"_s << u"ليس ملفاً عادياً"_s;
    }

    void refuses()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        QMap<QString, QByteArray> before;
        for (const QString &f : entries())
            before.insert(f, read(path(f)));
        OutputTarget out(QDir(dir.path()).absoluteFilePath(target), "%PDF-", u"PDF"_s,
                         {path(u"DataSchoolIn.mdb"_s)});
        try {
            out.open();
            QFAIL("the target was accepted");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(entries(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(read(path(it.key())), it.value());
    }

    void replacesOnlyWhenComplete()
    {
        {
            OutputTarget out(path(u"old.pdf"_s), "%PDF-", u"PDF"_s);
            out.open();
            write(out.temporaryPath(), "%PDF-1.7 half"); // dropped before commit
            QCOMPARE(read(path(u"old.pdf"_s)), QByteArray("%PDF-1.4 old"));
        }
        QCOMPARE(entries().size(), 4); // no temporary file left

        {
            OutputTarget broken(path(u"old.pdf"_s), "%PDF-", u"PDF"_s);
            broken.open();
            QVERIFY_THROWS_EXCEPTION(EngineError, broken.commit()); // nothing was written
            write(broken.temporaryPath(), "%PDF-1.7 cut short by a full disk");
            QVERIFY_THROWS_EXCEPTION(EngineError, broken.commit());
            QCOMPARE(read(path(u"old.pdf"_s)), QByteArray("%PDF-1.4 old"));
        }

        OutputTarget out(path(u"old.pdf"_s), "%PDF-", u"PDF"_s);
        out.open();
        write(out.temporaryPath(), "%PDF-1.7 new\n%%EOF\n");
        out.commit();
        QCOMPARE(read(path(u"old.pdf"_s)), QByteArray("%PDF-1.7 new\n%%EOF\n"));

        OutputTarget fresh(path(u"new.pdf"_s), "%PDF-", u"PDF"_s);
        fresh.open();
        write(fresh.temporaryPath(), "%PDF-1.7 fresh\n%%EOF\n");
        fresh.commit();
        QCOMPARE(read(path(u"new.pdf"_s)), QByteArray("%PDF-1.7 fresh\n%%EOF\n"));
        QVERIFY(QFileInfo(path(u"new.pdf"_s)).permissions() & QFile::ReadOther);
        QCOMPARE(entries().size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestOutputTarget)
#include "tst_outputtarget.moc"
