// The import report names every record the employee window will hold the
// clerk on, with the window's own messages, and the window agrees with it.
#include "app/staffwindowcheck.h"
#include "employees/heldrecords.h"
#include "import/accessimport.h"

#include "form3kit.h"
#include "accessreadermain.h"

#include <QTableView>

using namespace form3kit;

namespace {

const QString fixtures = QStringLiteral(VELMORA_IMPORT_FIXTURES);
const QString widthMessage = expected(u"name width"_s);
// The report's heading of the records the window holds, with their count.
QString heldHeading(qsizetype count)
{
    return u"سجلات لا تسمح نافذة العاملين بمغادرتها قبل تصحيحها (%1)"_s.arg(count);
}

// The office's small file imported into the fixture's folder, as the
// command line and the menu import it.
ImportReport importSmall(Fixture &f, const StaffWindowCheck &check = staffWindowCheck())
{
    f.closeDb();
    ImportOptions options;
    options.source = fixtures + u"/access-small.mdb"_s;
    options.programFolder = f.folder();
    options.replace = true;
    options.windowCheck = check;
    return importAccessFile(options);
}

QMap<qint64, QStringList> heldRows(const ImportReport &report)
{
    QMap<qint64, QStringList> rows;
    for (const ImportReport::Record &r : report.held) {
        if (r.table != u"Data2009"_s)
            qWarning("a held record outside the staff table");
        rows.insert(r.row, r.reasons);
    }
    return rows;
}

} // namespace

class TestImportHeld : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(loadTestFont());
        registerWindows();
    }
    void cleanup() { Navigator::clearRegistry(); }

    void reportNamesWhatTheWindowHolds()
    {
        Fixture f;
        const ImportReport report = importSmall(f);
        QCOMPARE(report.windowCheck, ImportReport::WindowCheck::WidthsJudged);
        const QMap<qint64, QStringList> listed = heldRows(report);

        // Every record in turn, chosen in the grid as a clerk does, then the
        // window's own check: the message it shows first is the report's first.
        EmployeeWindow *form = openForm3();
        slideOut(form);
        auto *grid = child<QTableView>(form, u"DBGrid1"_s);
        Recordset &rs = form->dataControl(u"Data1"_s)->recordset();
        QCOMPARE(rs.recordCount(), 40);
        QMap<qint64, QString> held;
        for (int row = 0; row < rs.recordCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, 0);
            grid->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
            QCOMPARE(rs.absolutePosition(), row);
            f.fake.messages.clear();
            form->checkRecord();
            if (!form->recordPassed())
                held.insert(rs.keyAt(row), f.fake.messages.value(0));
        }
        QVERIFY(!held.isEmpty());
        QCOMPARE(QList<qint64>(listed.keyBegin(), listed.keyEnd()), QList<qint64>(held.keyBegin(), held.keyEnd()));
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            QCOMPARE(listed.value(it.key()).value(0), it.value());

        // The clerk reads the count and each record's reasons.
        const QString text = report.toText();
        QVERIFY2(text.contains(heldHeading(held.size()) + u':'), qPrintable(text));
        for (const ImportReport::Record &r : report.held)
            for (const QString &reason : r.reasons)
                QVERIFY(text.contains(u"    - "_s + reason));
        QVERIFY(!text.contains(u"لم يفحص عرض الأسماء"_s));
        QVERIFY(report.toHtml().contains(heldHeading(held.size())));
    }

    void withoutTheFaceTheOtherRulesStill()
    {
        // Without the face the widths are not judged, and the report says so;
        // every other rule gives the same records and reasons.
        QMap<qint64, QStringList> withFace;
        {
            Fixture f;
            withFace = heldRows(importSmall(f));
        }
        // The face is there (the test's own): the check judges widths. Then
        // the check of a machine without it, whatever this machine has.
        QVERIFY(staffWindowCheck().widthsJudged);
        Fixture f;
        const ImportReport report = importSmall(f, staffWindowCheck(false));
        QCOMPARE(report.windowCheck, ImportReport::WindowCheck::WidthsNotJudged);
        QMap<qint64, QStringList> expectedRows;
        bool widthsMattered = false;
        for (auto it = withFace.cbegin(); it != withFace.cend(); ++it) {
            QStringList reasons = it.value();
            widthsMattered |= reasons.removeAll(widthMessage) > 0;
            if (!reasons.isEmpty())
                expectedRows.insert(it.key(), reasons);
        }
        QVERIFY(widthsMattered); // the small file has names the gauge refuses
        QCOMPARE(heldRows(report), expectedRows);
        const QString text = report.toText();
        QVERIFY2(text.contains(u"لم يفحص عرض الأسماء"_s), qPrintable(text));
        QVERIFY2(text.contains(heldHeading(expectedRows.size()) + u':'), qPrintable(text));
        QVERIFY(report.toHtml().contains(u"لم يفحص عرض الأسماء"_s));
    }
};

VELMORA_TEST_MAIN_READING_ACCESS(TestImportHeld)
#include "tst_importheld.moc"
