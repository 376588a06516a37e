#include "testsupport.h"

#include "data/database.h"
#include "kit/platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Acts on the program's message box once it is up, as the user would.
void whenBoxShows(const std::function<void(QMessageBox *)> &act)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            act(box);
        }
    });
    poll->start(10);
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void leftToRightTextInArabic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("inOrder");

        const QString path = u"/home/clerk/DataSchoolIn.mdb"_s;
        const QString format = u"(Jet 4 (Access 2000-2003))"_s;
        QTest::newRow("path as messages show it")
            << u"ملف قاعدة البيانات %1 تالف."_s.arg(shownPath(path)) << path << true;
        QTest::newRow("path at the end") << u"حفظ التقرير في %1"_s.arg(shownPath(path)) << path << true;
        QTest::newRow("format with its brackets")
            << u"الملف: %1 %2"_s.arg(shownPath(path), leftToRight(format)) << format << true;
        // Without the embedding, the leading slash and the brackets move: the
        // check sees it.
        QTest::newRow("bare path") << u"ملف قاعدة البيانات %1 تالف."_s.arg(path) << path << false;
        QTest::newRow("bare format") << u"الملف: %1"_s.arg(format) << format << false;
    }

    void leftToRightTextInArabic()
    {
        QFETCH(QString, text);
        QFETCH(QString, part);
        QFETCH(bool, inOrder);
        QCOMPARE(laidOutLeftToRight(text, part, QApplication::font()), inOrder);
    }

    // The message box a clerk reads: its text laid out as its label lays it
    // out, right to left and as wide as the label. A path too long for the
    // rest of a line goes whole to the next one, never broken at a slash;
    // spaces and line breaks stay as written.
    void messageBoxKeepsPathOrder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("short") << u"/home/clerk/DataSchoolIn.mdb"_s;
        QTest::newRow("long") << u"/home/clerk/.local/share/fonts/and/a/folder/deep/below/DataSchoolIn.mdb"_s;
    }

    void messageBoxKeepsPathOrder()
    {
        QFETCH(QString, path);
        const QString message = u"الخط \"AGA Juhyna Regular\" غير مثبت على هذا الجهاز.  ضع ملف الخط في المجلد %1 ثم افتح البرنامج مرة أخرى.\nسطر ثان"_s
                                    .arg(shownPath(path));
        QTextDocument shown;
        QString plain;
        whenBoxShows([&](QMessageBox *box) {
            if (auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s)) {
                QTextOption option = shown.defaultTextOption();
                option.setTextDirection(label->layoutDirection());
                shown.setDefaultTextOption(option);
                shown.setDefaultFont(label->font());
                shown.setDocumentMargin(0); // as a label lays out its text
                shown.setHtml(label->text());
                shown.setTextWidth(label->contentsRect().width());
            }
            box->accept();
        });
        systemPlatform()->showMessage(message);
        QCOMPARE(shown.toPlainText().remove(QChar(0x2060)), message);
        QVERIFY2(laidOutLeftToRight(&shown, path), qPrintable(shown.toHtml()));
    }

    // A question that can destroy data: Enter alone, Esc and closing answer
    // "لا"; only "نعم" itself answers yes.
    void questionDefaultsToNo_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Enter") << u"enter"_s << false;
        QTest::newRow("Esc") << u"esc"_s << false;
        QTest::newRow("click نعم") << u"yes"_s << true;
        QTest::newRow("click لا") << u"no"_s << false;
    }

    void questionDefaultsToNo()
    {
        QFETCH(QString, act);
        QFETCH(bool, answer);
        QStringList buttons;
        whenBoxShows([&](QMessageBox *box) {
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            if (act == u"enter")
                QTest::keyClick(box, Qt::Key_Return);
            else if (act == u"esc")
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(act == u"yes" ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QCOMPARE(systemPlatform()->askYesNo(u"هل تستبدل قاعدة البيانات الحالية؟"_s), answer);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{u"لا"_s, u"نعم"_s}));
    }

    // The question over a list answers as the plain one does, with the focus
    // in the list (where the clerk reads) or on "نعم" itself; the list is
    // shown whole, inside the screen.
    void listQuestionDefaultsToNo_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Enter in the list") << u"enter"_s << false;
        QTest::newRow("Enter with نعم focused") << u"tab enter"_s << false;
        QTest::newRow("Esc") << u"esc"_s << false;
        QTest::newRow("click نعم") << u"yes"_s << true;
        QTest::newRow("Space on نعم") << u"tab space"_s << true;
    }

    void listQuestionDefaultsToNo()
    {
        QFETCH(QString, act);
        QFETCH(bool, answer);
        QStringList items;
        for (int i = 1; i <= 300; ++i)
            items << u"سجل رقم %1"_s.arg(i);
        QStringList shown;
        QRect where, free;
        bool startsInList = false;
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll->deleteLater();
            where = box->frameGeometry();
            free = box->screen()->availableGeometry();
            auto *list = box->findChild<QListWidget *>();
            for (int i = 0; list && i < list->count(); ++i)
                shown << list->item(i)->text();
            QPushButton *yes = nullptr;
            for (auto *b : box->findChildren<QPushButton *>())
                if (b->text() == u"نعم")
                    yes = b;
            // The dialog's own focus: the window may not be active yet on a busy machine.
            QWidget *focus = box->focusWidget();
            startsInList = focus && focus == list;
            if (!focus)
                focus = box;
            if (act.startsWith(u"tab")) {
                yes->setFocus(Qt::TabFocusReason);
                focus = yes;
            }
            if (act.endsWith(u"enter"))
                QTest::keyClick(focus, Qt::Key_Return);
            else if (act.endsWith(u"space"))
                QTest::keyClick(focus, Qt::Key_Space);
            else if (act == u"esc")
                QTest::keyClick(focus, Qt::Key_Escape);
            else
                yes->click();
        });
        poll->start(10);
        QCOMPARE(systemPlatform()->askYesNoOverList(u"هل تحفظ هذه الأسماء؟"_s, items), answer);
        QCOMPARE(shown, items);
        QVERIFY(startsInList);
        QVERIFY2(free.contains(where), qPrintable(u"%1,%2 %3x%4"_s.arg(where.x()).arg(where.y()).arg(where.width()).arg(where.height())));
    }

    // The copy started again after the font window opens the same database
    // with the same settings as the first, and only once marked.
    void restartKeepsTheArguments_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("again");
        const QString marker = u"--"_s + afterFontInstallOption();
        QTest::newRow("none") << QStringList{} << QStringList{marker};
        QTest::newRow("a server") << QStringList{u"--database"_s, u"postgresql://clerk1@dbhost/velmora"_s}
                                  << QStringList{u"--database"_s, u"postgresql://clerk1@dbhost/velmora"_s, marker};
        QTest::newRow("a file, written joined") << QStringList{u"--database=../records/DataSchoolIn.mdb"_s}
                                                << QStringList{u"--database=../records/DataSchoolIn.mdb"_s, marker};
        QTest::newRow("started again already") << QStringList{u"--database"_s, u"a.mdb"_s, marker}
                                               << QStringList{u"--database"_s, u"a.mdb"_s, marker};
    }
    void restartKeepsTheArguments()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, again);
        QCOMPARE(restartArguments(given), again);
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
