#include "app/importwindow.h"
#include "import/accessreader.h"
#include "app/mainmenu.h"
#include "app/windows.h"
#include "accessdamage.h"
#include "jetpassword.h"
#include "reporttesting.h"
#include "shellstubs.h"
#include "testsupport.h"

#include "data/datacontrol.h"
#include "kit/windowkit.h"

#include <QAction>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QTextDocument>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QScopeGuard>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

const QString fixtures = QStringLiteral(VELMORA_IMPORT_FIXTURES);


// The answers the user gives, and what was asked.
struct User
{
    QString file;
    QStringList passwords;       // given in turn; nullopt once they run out
    bool replace = true;
    QStringList questions;
    QList<bool> passwordAsked;   // wrongBefore of each password question
    QString pdf;
    bool platformQuestion = false; // the replace question goes to the platform's own

    void install()
    {
        ImportQuestions q;
        q.accessFile = [this](QWidget *) { return file; };
        q.password = [this](QWidget *, bool wrongBefore) -> std::optional<QString> {
            passwordAsked << wrongBefore;
            if (passwords.isEmpty())
                return std::nullopt;
            return passwords.takeFirst();
        };
        if (!platformQuestion)
            q.yesNo = [this](QWidget *, const QString &question) {
                questions << question;
                return replace;
            };
        q.pdfFile = [this](QWidget *) { return pdf; };
        platform().importQuestions = q;
    }
};

ImportReportWindow *reportWindow(QWidget *menu)
{
    return menu ? menu->findChild<ImportReportWindow *>() : nullptr;
}

} // namespace

class TestImportMenu : public QObject
{
    Q_OBJECT

    MainMenu *openMenu(Fixture &f)
    {
        // The delivered flag, so the import's shows; the check is stopped
        // so that the menu stays. The fixture lets go of the file, which the
        // import replaces.
        f.exec(u"UPDATE REP SET Repeat = 0"_s);
        f.closeDb();
        auto *menu = qobject_cast<MainMenu *>(Navigator::show(u"Form1"_s));
        if (menu)
            menu->timer1()->stop();
        return menu;
    }

private slots:
    void init() { registerMenuAlone(); }
    void cleanup()
    {
        closeAllWindows();
        platform().importQuestions = {};
        Navigator::clearRegistry();
    }

    void entryBesideAbout()
    {
        Fixture f;
        MainMenu *menu = openMenu(f);
        QVERIFY(menu);
        const QList<QAction *> items = menu->menuBar()->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->objectName(), u"Tareef"_s);
        QCOMPARE(items.at(0)->text(), u"حول البرنامج"_s);
        QCOMPARE(items.at(1)->objectName(), u"Estirad"_s);
        QCOMPARE(items.at(1)->text(), u"استيراد بيانات من ملف Access..."_s);
    }

    // The first day: an empty database takes the office's file without a question,
    // and the windows read the imported records from then on.
    void importsAndWindowsShowTheRecords()
    {
        Fixture f;
        User user;
        // A short path, which fits a line of the report wherever the tests lie.
        QTemporaryDir old;
        user.file = old.filePath(u"old.mdb"_s);
        QVERIFY(QFile::copy(fixtures + u"/access-small.mdb"_s, user.file));
        user.install();
        MainMenu *menu = openMenu(f);
        QVERIFY(menu);
        QCOMPARE(menu->findChild<QLineEdit *>(u"Text3"_s)->text(), u"0"_s);

        menu->findChild<QAction *>(u"Estirad"_s)->trigger();

        QVERIFY(user.questions.isEmpty());
        QVERIFY(user.passwordAsked.isEmpty());
        QVERIFY2(f.fake.messages.isEmpty(), qPrintable(f.fake.messages.join(u'\n')));
        ImportReportWindow *report = reportWindow(menu);
        QVERIFY(report);
        QVERIFY(report->isVisible());
        QCOMPARE(report->windowTitle(), u"تقرير استيراد ملف Access"_s);
        // Screen readers find the report and its buttons by name.
        QCOMPARE(report->view()->accessibleName(), u"تقرير استيراد ملف Access"_s);
        QStringList buttons;
        for (QPushButton *b : report->findChildren<QPushButton *>())
            buttons << b->accessibleName();
        QCOMPARE(buttons, (QStringList{u"طباعة"_s, u"حفظ PDF..."_s, u"إغلاق"_s}));
        QVERIFY(report->view()->toPlainText().contains(u"Data2009"_s));
        QVERIFY(report->view()->toPlainText().contains(u"Sery1"_s));
        // Paths and the format's name read as written inside the Arabic lines.
        QTextDocument *shown = report->view()->document();
        QVERIFY(laidOutLeftToRight(shown, user.file));
        QVERIFY(laidOutLeftToRight(shown, f.dbPath()));
        QVERIFY(laidOutLeftToRight(shown, u"(Jet 4 (Access 2000-2003))"_s));
        // The menu reads REP again from the new file (the office's flag is 1).
        QCOMPARE(menu->findChild<QLineEdit *>(u"Text3"_s)->text(), u"1"_s);
        QVERIFY(menu->isVisible());
        // A window opening now reads the imported records.
        auto staff = std::make_unique<DataControl>(nullptr, u"Data1"_s);
        openProgramData(staff.get(), RecordSource::of(u"Data2009"_s).orderedBy({u"name"_s}));
        QCOMPARE(staff->recordset().recordCount(), 40);
    }

    void databaseWithStaffAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("platformQuestion");
        QTest::newRow("no keeps it") << false << false;
        QTest::newRow("yes replaces it, keeping a copy") << true << false;
        // The platform's own question, whose Enter alone answers "لا".
        QTest::newRow("the platform's question, Enter") << false << true;
    }
    void databaseWithStaffAsksFirst()
    {
        QFETCH(bool, answer);
        QFETCH(bool, platformQuestion);
        Fixture f;
        f.addEmployee({{u"Name"_s, u"سعاد"_s}, {u"Num14"_s, u"29001011234567"_s}, {u"TitelIn"_s, 1}});
        User user;
        user.file = fixtures + u"/access-small.mdb"_s;
        user.replace = answer;
        user.platformQuestion = platformQuestion;
        user.install();
        MainMenu *menu = openMenu(f);
        QVERIFY(menu);
        const QByteArray before = fileBytes(f.dbPath());
        menu->importAccessFile();
        f.closeDb();

        const QStringList asked = platformQuestion ? f.fake.questions : user.questions;
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains(u"1 سجلاً"_s));
        QVERIFY(asked.first().contains(u"هل تستبدل"_s));
        QCOMPARE(bool(reportWindow(menu)), answer);
        QVERIFY(f.fake.messages.isEmpty());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), answer ? 40 : 1);
        const QStringList copies = QDir(f.folder()).entryList({u"DataSchoolIn-*.mdb"_s}, QDir::Files);
        if (answer) {
            QCOMPARE(copies.size(), 1);
            QCOMPARE(fileBytes(QDir(f.folder()).filePath(copies.first())), before);
        } else {
            QVERIFY(copies.isEmpty());
            QCOMPARE(fileBytes(f.dbPath()), before);
        }
        // The menu is working on the file in place.
        QVERIFY(menu->data1()->recordset().hasCurrent());
    }

    // The chooser offers the Access files beside the program, never the
    // program's own database.
    void chooserHidesTheDatabase()
    {
        Fixture f;
        const QString old = QDir(f.folder()).filePath(u"old.mdb"_s);
        QVERIFY(QFile::copy(fixtures + u"/access-small.mdb"_s, old));
        std::unique_ptr<QFileDialog> dialog(accessFileDialog(nullptr));
        dialog->setDirectory(f.folder()); // installed, it opens in the documents
        auto *proxy = dialog->proxyModel();
        QVERIFY(proxy);
        auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
        QVERIFY(files);
        auto offered = [&] {
            QStringList names;
            const QModelIndex folder = proxy->mapFromSource(files->index(f.folder()));
            for (int row = 0; row < proxy->rowCount(folder); ++row)
                names << proxy->index(row, 0, folder).data().toString();
            return names;
        };
        QTRY_VERIFY2(offered().contains(u"old.mdb"_s), qPrintable(offered().join(u' ')));
        QVERIFY(QFile::exists(f.dbPath()));
        QVERIFY2(!offered().contains(u"DataSchoolIn.mdb"_s), qPrintable(offered().join(u' ')));
    }

    void passwordIsAskedUntilItFits()
    {
        Fixture f;
        QTemporaryDir work;
        const QString locked = work.filePath(u"old.mdb"_s);
        {
            QByteArray bytes = fileBytes(fixtures + u"/access-small.mdb"_s);
            bytes.replace(0, 4096, jettesting::withJetPassword(bytes.left(4096), u"Kalam"_s));
            QFile out(locked);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        User user;
        user.file = locked;
        user.passwords = {u"kalam"_s, u"Kalam"_s};
        user.install();
        MainMenu *menu = openMenu(f);
        menu->importAccessFile();
        QCOMPARE(user.passwordAsked, (QList<bool>{false, true}));
        QVERIFY(reportWindow(menu));
        f.closeDb();
        QCOMPARE(f.scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 40);

        // Cancelled at the password: nothing happens.
        closeAllWindows();
        f.exec(u"DELETE FROM Data2009"_s);
        user.passwords.clear();
        user.passwordAsked.clear();
        menu = openMenu(f);
        const QByteArray before = fileBytes(f.dbPath());
        menu->importAccessFile();
        QCOMPARE(user.passwordAsked, QList<bool>{false});
        QVERIFY(!reportWindow(menu));
        QVERIFY(f.fake.messages.isEmpty());
        QCOMPARE(fileBytes(f.dbPath()), before);
    }

    void failureIsShownAndChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("file cut short") << u"cut"_s;
        QTest::newRow("not an Access file") << u"text"_s;
        QTest::newRow("the last page cut off") << u"last page"_s;
        QTest::newRow("the catalogue zeroed") << u"catalogue"_s;
        QTest::newRow("the reader crashes") << u"crash"_s;
    }
    void failureIsShownAndChangesNothing()
    {
        QFETCH(QString, kind);
        Fixture f;
        f.addEmployee({{u"Name"_s, u"سعاد"_s}, {u"Num14"_s, u"29001011234567"_s}, {u"TitelIn"_s, 1}});
        QTemporaryDir work;
        const QString bad = work.filePath(u"bad.mdb"_s);
        {
            QFile out(bad);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QByteArray bytes = fileBytes(fixtures + u"/access-small.mdb"_s);
            if (kind == u"cut"_s)
                bytes = bytes.left(150000);
            else if (kind == u"last page"_s)
                bytes = jettesting::damagedAccessFile(bytes, u"the last page cut off"_s);
            else if (kind == u"catalogue"_s)
                bytes = jettesting::damagedAccessFile(bytes, u"the catalogue zeroed"_s);
            else if (kind == u"text"_s)
                bytes = "not a database\n";
            out.write(bytes);
        }
        // The reader (a copy of this program) dies as the library does on some damaged files.
        if (kind == u"crash"_s)
            qputenv("VELMORA_TEST_READER_CRASHES", "1");
        auto calm = qScopeGuard([] { qunsetenv("VELMORA_TEST_READER_CRASHES"); });
        User user;
        user.file = bad;
        user.install();
        MainMenu *menu = openMenu(f);
        const QByteArray before = fileBytes(f.dbPath());
        const QStringList filesBefore = QDir(f.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        menu->importAccessFile();
        QCOMPARE(f.fake.messages.size(), 1);
        QVERIFY(f.fake.messages.first().contains(u"لم تتغير قاعدة البيانات الحالية"_s));
        if (kind != u"text"_s)
            QVERIFY2(f.fake.messages.first().startsWith(u"ملف Access تالف أو ناقص"_s), qPrintable(f.fake.messages.first()));
        QCOMPARE(QDir(f.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System), filesBefore);
        QCOMPARE(f.fake.quitCount, 0);
        QVERIFY(!reportWindow(menu));
        QCOMPARE(fileBytes(f.dbPath()), before);
        QVERIFY(menu->isVisible());
        QVERIFY(menu->data1()->recordset().hasCurrent());
    }

    void cancelledFileChoiceDoesNothing()
    {
        Fixture f;
        User user; // no file chosen
        user.install();
        MainMenu *menu = openMenu(f);
        menu->importAccessFile();
        QVERIFY(!reportWindow(menu));
        QVERIFY(f.fake.messages.isEmpty());
        QVERIFY(user.questions.isEmpty());
    }

    void reportPrintsAndSavesAsPdf()
    {
        Fixture f;
        QTemporaryDir out;
        User user;
        // A short path, which fits a line of the page wherever the tests lie.
        user.file = out.filePath(u"edge.mdb"_s);
        QVERIFY(QFile::copy(fixtures + u"/access-edge.mdb"_s, user.file));
        user.pdf = out.filePath(u"report.pdf"_s);
        user.install();
        MainMenu *menu = openMenu(f);
        menu->importAccessFile();
        ImportReportWindow *report = reportWindow(menu);
        QVERIFY(report);

        report->findChild<QPushButton *>(u"PdfButton"_s)->click();
        QVERIFY(fileBytes(user.pdf).startsWith("%PDF-"));
        // Said in one line: where it went.
        QCOMPARE(f.fake.messages, QStringList{ImportReportWindow::savedReportMessage(user.pdf)});
        QVERIFY(f.fake.messages.first().contains(shownPath(user.pdf)));
        const QString text = reporttesting::pdfText(user.pdf);
        QVERIFY(text.contains(u"Data2009"_s));
        // The paths read back in their own order, the leading slash first.
        QVERIFY2(text.contains(QFileInfo(user.file).absoluteFilePath()), qPrintable(text.left(400)));
        QVERIFY2(text.contains(u"(Jet 4 (Access 2000-2003))"_s), qPrintable(text.left(400)));
        QVERIFY(reporttesting::has(text, u"عبير كمال منصور"_s));

        // Printing goes to the printer the dialog set up (here a PDF file).
        const QString printed = out.filePath(u"printed.pdf"_s);
        ImportQuestions q;
        q.printer = [&](QPrinter &printer, QWidget *) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        };
        platform().importQuestions = q;
        report->findChild<QPushButton *>(u"PrintButton"_s)->click();
        QVERIFY(fileBytes(printed).startsWith("%PDF-"));

        // A PDF is never written over the database.
        user.pdf = f.dbPath();
        user.install();
        const QByteArray db = fileBytes(f.dbPath());
        report->findChild<QPushButton *>(u"PdfButton"_s)->click();
        QCOMPARE(fileBytes(f.dbPath()), db);
        QCOMPARE(f.fake.messages.size(), 2);
        QVERIFY(f.fake.messages.last().contains(shownPath(f.dbPath())));
    }
};

int main(int argc, char *argv[])
{
    // The import reads the Access file through a copy of this program.
    if (argc > 1 && qstrcmp(argv[1], accessReaderOption) == 0 && qEnvironmentVariableIsSet("VELMORA_TEST_READER_CRASHES")) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::raise(SIGSEGV);
    }
    if (const std::optional<int> status = playAccessReader(argc, argv))
        return *status;
    QApplication app(argc, argv);
    TestImportMenu test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_importmenu.moc"
