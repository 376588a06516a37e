#include "datafixture.h"

#include <QtTest>

// The delivered file: the rows the windows and reports rely on.
class TestSeed : public QObject
{
    Q_OBJECT
private slots:
    void titlesTheRulesRecognise_data()
    {
        const QString k(QChar(0x0640));
        QTest::addColumn<QString>("title");
        QTest::newRow("empty title") << k.repeated(13);
        QTest::newRow("technology development")
            << QStringLiteral("( التط") + k.repeated(6) + QStringLiteral("وير التكنولوج") + k.repeated(7) + QStringLiteral("ي )");
        QTest::newRow("laboratory keeper") << QStringLiteral("( أمين معم") + k.repeated(25) + QStringLiteral("ل  )");
        QTest::newRow("administrators") << QStringLiteral("( الإداري") + k.repeated(53) + QStringLiteral("ون )");
    }
    void titlesTheRulesRecognise()
    {
        QFETCH(QString, title);
        DataFixture f;
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM TopTitel WHERE Titel=?"), {title}).toInt(), 1);
    }

    void firstRunAndLookupRanges()
    {
        DataFixture f;
        QCOMPARE(f.scalar(QStringLiteral("SELECT Repeat FROM REP")).toInt(), 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM SchoolDa")).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(DISTINCT NjopS) FROM JopS WHERE NjopS BETWEEN 0 AND 100")).toInt(), 101);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(DISTINCT KAS) FROM JKader WHERE KAS BETWEEN 0 AND 46")).toInt(), 47);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM TheKind")).toInt(), 2);
        // Every title pattern of the report choice is met by some title.
        for (const char *like : {"%موج%حا%", "%موج%تج%", "%موج%لغ%", "%موج%ترب%", "%رئيس%", "%مدير%", "%تنسيق%", "%وكيل%"})
            QVERIFY2(f.scalar(QStringLiteral("SELECT count(*) FROM TopTitel WHERE Titel LIKE ?"), {QString::fromUtf8(like)}).toInt() > 0, like);
    }

    void sery1GivesTheShownTexts()
    {
        DataFixture f;
        f.addEmployee({{QStringLiteral("Name"), QStringLiteral("سعاد")}, {QStringLiteral("TitelIn"), 7},
                       {QStringLiteral("Kind"), 2}, {QStringLiteral("Num14"), QStringLiteral("29001011234567")}});
        auto st = f.db()->prepare(QStringLiteral("SELECT Num14, Titel, KindText FROM Sery1"));
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toString(), QStringLiteral("29001011234567"));
        QCOMPARE(st.value(1).toString(), f.scalar(QStringLiteral("SELECT Titel FROM TopTitel WHERE Num=7")).toString());
        QCOMPARE(st.value(2).toString(), f.scalar(QStringLiteral("SELECT TheKind FROM TheKind WHERE No=2")).toString());
    }
};

QTEST_GUILESS_MAIN(TestSeed)
#include "tst_seed.moc"
