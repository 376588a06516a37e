#include "kit/bindings.h"
#include "datafixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QtTest>

// The bound controls: text boxes, lookup lists and the grid over a data control.
class TestBindings : public QObject
{
    Q_OBJECT

private slots:
    // A bound box shows its value whole: a value wider than the box is
    // drawn smaller (the box keeps its place and size), and the box's own
    // size comes back for a value that fits, or a new size the window gives.
    void valueShownWhole_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("smaller");
        QTest::newRow("fits") << QStringLiteral("2015/6/17") << false;
        QTest::newRow("order number") << QStringLiteral("125 لسنة 2015") << true;
        QTest::newRow("date with zeros") << QStringLiteral("28/11/2015") << true;
        QTest::newRow("empty") << QString() << false;
    }
    void valueShownWhole()
    {
        QFETCH(QString, value);
        QFETCH(bool, smaller);
        DataFixture f;
        f.addEmployee({{QStringLiteral("DateBearth"), value}, {QStringLiteral("Name"), QStringLiteral("أحمد")}});
        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        QLineEdit box(&window);
        QFont own = box.font();
        own.setPointSizeF(14);
        box.setFont(own);
        // Wide enough for "2015/6/17", not for the longer ones.
        box.setGeometry(10, 10, QFontMetrics(own).horizontalAdvance(QStringLiteral("2015/6/17")) + 16, 28);
        new BoundText(&box, dc.get(), QStringLiteral("DateBearth"));
        window.show();
        QCOMPARE(box.text(), value);
        QCOMPARE(box.geometry(), QRect(10, 10, box.width(), 28));
        QCOMPARE(box.font().pointSizeF() < 14, smaller);
        // Whole: the text's width within the box's text area.
        QStyleOptionFrame option;
        option.initFrom(&box);
        const QRect area = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
        QVERIFY2(QFontMetricsF(box.font()).horizontalAdvance(value) <= area.width() - 4, qPrintable(value));
        // The clerk types a short value: the box's own size again.
        box.setText(QStringLiteral("1"));
        QCOMPARE(box.font().pointSizeF(), 14.0);
        // A size the window gives later is the one to come back to.
        own.setPointSizeF(9);
        box.setFont(own);
        box.setText(value);
        QVERIFY(box.font().pointSizeF() <= 9);
        box.setText(QString());
        QCOMPARE(box.font().pointSizeF(), 9.0);
    }

    // Bound boxes show the current row, and program text counts as an edit.
    void boundTextAndLookup()
    {
        DataFixture f;
        const qint64 id = f.addEmployee({{QStringLiteral("Name"), QStringLiteral("أحمد")}, {QStringLiteral("JopJop"), 70}});
        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
        QLineEdit name;
        new BoundText(&name, dc.get(), QStringLiteral("Name"));
        QCOMPARE(name.text(), QStringLiteral("أحمد"));

        DataControl jobs(nullptr, QStringLiteral("Data4"));
        jobs.setDatabaseName(f.dbPath());
        jobs.setRecordSource(RecordSource::of(QStringLiteral("JopS")).orderedBy({QStringLiteral("NjopS")}).whereBetween(QStringLiteral("NjopS"), 65, 71));
        jobs.refresh();
        QComboBox jobBox;
        auto *lookup = new LookupList(&jobBox, &jobs, QStringLiteral("NamejopS"), QStringLiteral("NjopS"));
        lookup->bindTo(dc.get(), QStringLiteral("JopJop"));
        QCOMPARE(jobBox.count(), 7);
        const QString shown70 = f.scalar(QStringLiteral("SELECT NamejopS FROM JopS WHERE NjopS=70")).toString();
        QCOMPARE(lookup->text(), shown70);

        // Narrowing the list so that 70 is not offered changes nothing stored.
        jobs.setRecordSource(RecordSource::of(QStringLiteral("JopS")).orderedBy({QStringLiteral("NjopS")}).where(QStringLiteral("NjopS"), {0}));
        jobs.refresh();
        QCOMPARE(lookup->text(), QString());
        name.setText(QStringLiteral("أحمد علي"));
        dc->updateRecord();
        QCOMPARE(f.scalar(QStringLiteral("SELECT JopJop FROM Data2009 WHERE ID=?"), {id}).toInt(), 70);
        QCOMPARE(f.nameAt(id), QStringLiteral("أحمد علي"));

        // Choosing a row stores its stored column.
        jobs.setRecordSource(RecordSource::of(QStringLiteral("JopS")).orderedBy({QStringLiteral("NjopS")}).whereBetween(QStringLiteral("NjopS"), 65, 71));
        jobs.refresh();
        jobBox.setCurrentIndex(0);
        emit jobBox.activated(0);
        dc->updateRecord();
        QCOMPARE(f.scalar(QStringLiteral("SELECT JopJop FROM Data2009 WHERE ID=?"), {id}).toInt(), 65);
    }

    void gridFollowsBothWays()
    {
        DataFixture f;
        for (const char *n : {"أ", "ب", "ج"})
            f.addEmployee({{QStringLiteral("Name"), QString::fromUtf8(n)}});
        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
        QTableView view;
        GridBinding grid(&view, dc.get(), {{QStringLiteral("الاسم"), QStringLiteral("Name")}, {QString(), QString()}});
        QSignalSpy changed(&grid, &GridBinding::rowChanged);
        QCOMPARE(view.model()->rowCount(), 3);
        QCOMPARE(view.model()->index(2, 0).data().toString(), QStringLiteral("ج"));
        dc->recordset().moveLast();
        QCOMPARE(view.currentIndex().row(), 2);
        view.setCurrentIndex(view.model()->index(1, 0));
        QCOMPARE(dc->recordset().field(QStringLiteral("Name")).toString(), QStringLiteral("ب"));
        QVERIFY(changed.count() >= 1);
        QVERIFY(!(view.model()->flags(view.model()->index(0, 0)) & Qt::ItemIsEditable));
    }
};

QTEST_MAIN(TestBindings)
#include "tst_bindings.moc"
