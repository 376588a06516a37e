/*
 * Tests staffReasons, which checks one staff record against lookup tables and returns the reasons
 * the employee window would refuse it, and nationalIdKey, which gives the key used to compare
 * national IDs for duplicates. Each reasons row starts from a record that passes, replaces one
 * field, and compares the exact list of reasons, message text and order included. The lookups list
 * the keys each coded field may hold. Title 0 is a row of kashidas that the checks report
 * separately from a missing title.
 */
#include "import/staffchecks.h"

#include <QtTest>

namespace {

// Allowed keys for each lookup. Title 0 is thirteen U+0640 characters, and the "the empty title"
// row expects it to be reported as the empty title.
StaffLookups lookups()
{
    StaffLookups l;
    l.titles = {{0, QString(13, QChar(0x0640))}, {1, QStringLiteral("( مديرو العموم ومديرو الإدارات )")},
                {6, QStringLiteral("( موجهو المواد التجارية )")}};
    l.kinds = {1, 2};
    l.jobs = {0, 3, 12};
    l.cadres = {0, 37, 44};
    l.grades = {1, 4};
    l.subjects = {1, 9};
    return l;
}

// A record the employee window takes as it is.
StaffFields good()
{
    // Every coded value here is in its lookup: title 6, kind 1, job 12, cadre 37, grade 4 and
    // subject 1. The ID has exactly 14 ASCII digits, so the record gives no reasons.
    return {QStringLiteral("محمـــد أحمد السيد"), QStringLiteral("28501011234567"), qint64(6), qint64(1),
            qint64(12), qint64(37), qint64(4), qint64(1)};
}

} // namespace

class TestStaffChecks : public QObject
{
    Q_OBJECT
private slots:
    void reasons_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("reasons");
        const QStringList none;
        // An empty field name matches no slot, so the record stays as good() built it and the
        // expected list is empty.
        QTest::newRow("in order") << QString() << QVariant() << none;
        QTest::newRow("no name") << "name" << QVariant() << QStringList{QStringLiteral("الاسم فارغ")};
        QTest::newRow("blank name") << "name" << QVariant(QStringLiteral("   ")) << QStringList{QStringLiteral("الاسم فارغ")};
        // Kashidas alone are not blanks, so this counts as a name and gives no reason.
        QTest::newRow("name of kashidas only is a name") << "name" << QVariant(QStringLiteral("ــــ")) << none;
        QTest::newRow("no ID") << "id" << QVariant() << QStringList{QStringLiteral("لا رقم قومي")};
        // An empty string gives the same reason as no value at all.
        QTest::newRow("empty ID") << "id" << QVariant(QString(QLatin1String(""))) << QStringList{QStringLiteral("لا رقم قومي")};
        QTest::newRow("13 digits") << "id" << QVariant(QStringLiteral("2850101123456"))
                                   << QStringList{QStringLiteral("الرقم القومي «2850101123456» ليس 14 رقماً")};
        QTest::newRow("15 digits") << "id" << QVariant(QStringLiteral("285010112345678"))
                                   << QStringList{QStringLiteral("الرقم القومي «285010112345678» ليس 14 رقماً")};
        QTest::newRow("plus sign") << "id" << QVariant(QStringLiteral("+2850101123456"))
                                   << QStringList{QStringLiteral("الرقم القومي «+2850101123456» ليس 14 رقماً")};
        // Outer spaces are not trimmed before the length and digit check; the message quotes the
        // value exactly as stored.
        QTest::newRow("spaces around") << "id" << QVariant(QStringLiteral(" 28501011234567 "))
                                       << QStringList{QStringLiteral("الرقم القومي « 28501011234567 » ليس 14 رقماً")};
        // Fourteen Arabic-Indic digits are still refused, so only ASCII digits pass.
        QTest::newRow("Arabic-Indic digits") << "id" << QVariant(QStringLiteral("٢٨٥٠١٠١١٢٣٤٥٦٨"))
                                             << QStringList{QStringLiteral("الرقم القومي «٢٨٥٠١٠١١٢٣٤٥٦٨» ليس 14 رقماً")};
        // The ID is checked as text, so leading zeros count as digits and are not dropped as in a
        // number.
        QTest::newRow("leading zeros are digits") << "id" << QVariant(QStringLiteral("00123456789012")) << none;
        QTest::newRow("no title") << "title" << QVariant() << QStringList{QStringLiteral("لم يحدد عنوان الكشف")};
        QTest::newRow("title with no row") << "title" << QVariant(qint64(99))
                                           << QStringList{QStringLiteral("رقم عنوان الكشف «99» لا عنوان له في جدول TopTitel")};
        // A title that is text gives the same reason as a number with no row, quoting the text.
        QTest::newRow("title that is text") << "title" << QVariant(QStringLiteral("ستة"))
                                            << QStringList{QStringLiteral("رقم عنوان الكشف «ستة» لا عنوان له في جدول TopTitel")};
        // Key 0 exists in titles, but it is the kashida row, so it has its own reason instead of
        // passing.
        QTest::newRow("the empty title") << "title" << QVariant(qint64(0))
                                         << QStringList{QStringLiteral("عنوان الكشف هو العنوان الفارغ: لم يختر كشف")};
        QTest::newRow("sex 3") << "kind" << QVariant(qint64(3))
                               << QStringList{QStringLiteral("الحقل Kind «3» لا يقابله صف في جدول TheKind")};
        // A null kind is not reported, and neither is a null subject below.
        QTest::newRow("no sex is left to the window") << "kind" << QVariant() << none;
        QTest::newRow("job 150") << "job" << QVariant(qint64(150))
                                 << QStringList{QStringLiteral("الحقل JopJop «150» لا يقابله صف في جدول JopS")};
        QTest::newRow("cadre -1") << "cadre" << QVariant(qint64(-1))
                                  << QStringList{QStringLiteral("الحقل KaKa «-1» لا يقابله صف في جدول JKader")};
        QTest::newRow("grade 0") << "grade" << QVariant(qint64(0))
                                 << QStringList{QStringLiteral("الحقل Daraga «0» لا يقابله صف في جدول Daraga")};
        // A fractional grade is refused and quoted as 1.5, even though 1 is an allowed grade.
        QTest::newRow("grade 1.5") << "grade" << QVariant(1.5)
                                   << QStringList{QStringLiteral("الحقل Daraga «1.5» لا يقابله صف في جدول Daraga")};
        QTest::newRow("subject 40") << "subject" << QVariant(qint64(40))
                                    << QStringList{QStringLiteral("الحقل Mada1 «40» لا يقابله صف في جدول Mada1")};
        QTest::newRow("no subject") << "subject" << QVariant() << none;
    }
    void reasons()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QStringList, reasons);
        StaffFields r = good();
        // Maps the row's field name to the member it replaces; an unknown name gives nullptr.
        QVariant *slot = field == QStringLiteral("name")  ? &r.name
                       : field == QStringLiteral("id")    ? &r.nationalId
                       : field == QStringLiteral("title") ? &r.title
                       : field == QStringLiteral("kind")  ? &r.kind
                       : field == QStringLiteral("job")   ? &r.job
                       : field == QStringLiteral("cadre") ? &r.cadre
                       : field == QStringLiteral("grade") ? &r.grade
                       : field == QStringLiteral("subject") ? &r.subject
                                                            : nullptr;
        // With no slot the record is left as it was, as in the "in order" row.
        if (slot)
            *slot = value;
        QCOMPARE(staffReasons(r, lookups()), reasons);
    }

    // Several fields go wrong together, and the reasons are expected in the fixed order name, ID,
    // title, kind, job. The null cadre, grade and subject add nothing.
    void everythingWrongAtOnce()
    {
        const StaffFields r{QVariant(), QVariant(), QVariant(), qint64(3), qint64(150), QVariant(), QVariant(), QVariant()};
        QCOMPARE(staffReasons(r, lookups()),
                 (QStringList{QStringLiteral("الاسم فارغ"), QStringLiteral("لا رقم قومي"), QStringLiteral("لم يحدد عنوان الكشف"),
                              QStringLiteral("الحقل Kind «3» لا يقابله صف في جدول TheKind"),
                              QStringLiteral("الحقل JopJop «150» لا يقابله صف في جدول JopS")}));
    }

    // Only outer spaces are removed: an inner space stays, a leading tab stays, and a null value
    // gives an empty key.
    void duplicatesCompareWithoutOuterSpaces()
    {
        QCOMPARE(nationalIdKey(QStringLiteral(" 28501011234567 ")), QStringLiteral("28501011234567"));
        QCOMPARE(nationalIdKey(QStringLiteral("2850 1011234567")), QStringLiteral("2850 1011234567"));
        QCOMPARE(nationalIdKey(QStringLiteral("\t28501011234567")), QStringLiteral("\t28501011234567"));
        QVERIFY(nationalIdKey(QVariant()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStaffChecks)
#include "tst_staffchecks.moc"
