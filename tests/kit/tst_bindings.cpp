#include "kit/bindings.h"
#include "datafixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

// The bound controls: text boxes, lookup lists and the grid over a data control.
class TestBindings : public QObject
{
    Q_OBJECT

private slots:
    // Bound boxes show the current row, and program text counts as an edit.
    void boundTextAndLookup()
    {
        DataFixture f;
        const qint64 id = f.addEmployee({{QStringLiteral("Name"), QStringLiteral("أحمد")}, {QStringLiteral("JopJop"), 70}});
        auto dc = f.control(QStringLiteral("Data2009"));
        QLineEdit name;
        new BoundText(&name, dc.get(), QStringLiteral("Name"));
        QCOMPARE(name.text(), QStringLiteral("أحمد"));

        DataControl jobs(nullptr, QStringLiteral("Data4"));
        jobs.setDatabaseName(f.dbPath());
        jobs.setRecordSource(QStringLiteral("select * from JopS where NjopS Between 65 and 71 order by NjopS"));
        jobs.refresh();
        QComboBox jobBox;
        auto *lookup = new LookupList(&jobBox, &jobs, QStringLiteral("NamejopS"), QStringLiteral("NjopS"));
        lookup->bindTo(dc.get(), QStringLiteral("JopJop"));
        QCOMPARE(jobBox.count(), 7);
        const QString shown70 = f.scalar(QStringLiteral("SELECT NamejopS FROM JopS WHERE NjopS=70")).toString();
        QCOMPARE(lookup->text(), shown70);

        // Narrowing the list so that 70 is not offered changes nothing stored.
        jobs.setRecordSource(QStringLiteral("select * from JopS where NjopS =0 order by NjopS"));
        jobs.refresh();
        QCOMPARE(lookup->text(), QString());
        name.setText(QStringLiteral("أحمد علي"));
        dc->updateRecord();
        QCOMPARE(f.scalar(QStringLiteral("SELECT JopJop FROM Data2009 WHERE ID=?"), {id}).toInt(), 70);
        QCOMPARE(f.nameAt(id), QStringLiteral("أحمد علي"));

        // Choosing a row stores its stored column.
        jobs.setRecordSource(QStringLiteral("select * from JopS where NjopS Between 65 and 71 order by NjopS"));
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
        auto dc = f.control(QStringLiteral("Data2009"));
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
