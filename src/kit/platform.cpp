#include "kit/platform.h"
#include "kit/clerkquestions.h"

#include "data/places.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// A message as the box shows it: spaces and line breaks as written, and a
// left-to-right run (a path) never broken over two lines, where its slashes
// would be read out of order. Qt's rich text keeps white-space rules to whole
// paragraphs, so the run's characters are joined by WORD JOINERs instead.
QString boxText(const QString &text)
{
    QString html = QStringLiteral("<p dir=\"rtl\" style=\"white-space:pre-wrap\">");
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(QChar(0x202A), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QChar(0x202C), open);
        if (close < 0) {
            html += text.mid(from).toHtmlEscaped();
            break;
        }
        html += text.mid(from, open - from).toHtmlEscaped();
        QString run;
        for (QChar c : text.mid(open, close - open + 1)) {
            if (!run.isEmpty())
                run += QChar(0x2060);
            run += c;
        }
        html += run.toHtmlEscaped();
        from = close + 1;
    }
    return html + QStringLiteral("</p>");
}

bool g_quitting = false;
bool g_restartAsked = false;
bool g_afterFontInstall = false;

// The machine the program runs on. Windows keeps the office's literal places
// and commands; elsewhere their nearest equivalents.
class SystemPlatform final : public Platform
{
public:
    void showMessage(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora"), boxText(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setTextFormat(Qt::RichText);
        box.setLayoutDirection(Qt::RightToLeft);
        // The office reads Arabic: the one button says so, without a picture.
        if (QAbstractButton *ok = box.button(QMessageBox::Ok)) {
            ok->setText(QStringLiteral("موافق"));
            ok->setIcon(QIcon());
        }
        box.exec();
    }

    bool askYesNo(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora"), boxText(text),
                        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
        box.setTextFormat(Qt::RichText);
        box.setLayoutDirection(Qt::RightToLeft);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("نعم"));
        box.button(QMessageBox::No)->setText(QStringLiteral("لا"));
        // A question that deletes defaults to the harmless answer.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    bool askYesNoOverList(const QString &text, const QStringList &items) override
    {
        QDialog box(QApplication::activeWindow());
        box.setWindowTitle(QStringLiteral("Velmora"));
        box.setLayoutDirection(Qt::RightToLeft);
        auto *layout = new QVBoxLayout(&box);
        auto *question = new QLabel(boxText(text));
        question->setTextFormat(Qt::RichText);
        question->setWordWrap(true);
        layout->addWidget(question);
        auto *list = new QListWidget;
        list->addItems(items);
        list->setAccessibleName(text);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        layout->addWidget(list, 1);
        auto *buttons = new QDialogButtonBox;
        QPushButton *yes = buttons->addButton(QStringLiteral("نعم"), QDialogButtonBox::YesRole);
        QPushButton *no = buttons->addButton(QStringLiteral("لا"), QDialogButtonBox::NoRole);
        // Enter answers "لا" wherever the focus is; "نعم" takes a click or Space.
        yes->setAutoDefault(false);
        no->setDefault(true);
        QObject::connect(yes, &QPushButton::clicked, &box, &QDialog::accept);
        QObject::connect(no, &QPushButton::clicked, &box, &QDialog::reject);
        layout->addWidget(buttons);
        // As wide as the longest line needs, within the screen's free area.
        const QRect free = box.screen() ? box.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        const int wide = list->sizeHintForColumn(0) + 4 * list->frameWidth() + 60;
        box.resize(qBound(420, wide, free.width() * 9 / 10),
                   qMin(free.height() * 8 / 10, 160 + list->sizeHintForRow(0) * int(qMin<qsizetype>(items.size(), 20))));
        list->setFocus();
        return box.exec() == QDialog::Accepted;
    }

    void quit(int status) override
    {
        if (g_quitting)
            return;
        g_quitting = true;
        // Closing the windows first stores what is typed into bound boxes.
        QApplication::closeAllWindows();
        QCoreApplication::exit(status);
        // Asked before the event loop runs (a window's load step), the exit
        // waits for it.
        QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
    }

    QString fontFolder(QChar drive) const override
    {
#ifdef Q_OS_WIN
        return QString(drive) + QStringLiteral(":\\windows\\Fonts");
#else
        return drive == QLatin1Char('c') ? QDir::homePath() + QStringLiteral("/.local/share/fonts")
                                         : QStringLiteral("/usr/share/fonts");
#endif
    }

    bool fontFolderPresent(QChar drive) const override
    {
        // Present when a listing finds at least one file (Linux keeps fonts in subfolders).
        QDirIterator it(fontFolder(drive), QDir::Files,
#ifdef Q_OS_WIN
                        QDirIterator::NoIteratorFlags
#else
                        QDirIterator::Subdirectories
#endif
        );
        return it.hasNext();
    }

    void openFolder(QChar drive, WindowStyle) override
    {
#ifdef Q_OS_WIN
        start(QStringLiteral("explorer"), {QString(drive) + QStringLiteral(":\\WINDOWS\\fonts")});
#else
        start(QStringLiteral("xdg-open"), {fontFolder(drive)});
#endif
    }

    void restartSystem(WindowStyle) override
    {
#ifdef Q_OS_WIN
        start(QStringLiteral("Shutdown"), {QStringLiteral("/r"), QStringLiteral("/t"), QStringLiteral("0")});
#else
        // A new face needs no restart of the machine here: the program
        // starting again sees it.
        restartProgram();
#endif
    }

    bool fontsNeedSystemRestart() const override
    {
#ifdef Q_OS_WIN
        return true;
#else
        return false;
#endif
    }

    void restartProgram() override { g_restartAsked = true; }

    void openDocument(const QString &path) override
    {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    QString programFolder() const override
    {
        // Decided once: beside the program, or the clerk's data folder when
        // the program is installed.
        if (m_dataFolder.isEmpty())
            m_dataFolder = dataFolderFor(QCoreApplication::applicationDirPath(),
                                         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        return m_dataFolder;
    }
    QString workingDirectory() const override { return QDir::currentPath(); }

    QString backupPath() const override
    {
#ifdef Q_OS_WIN
        return QStringLiteral("c:\\Kestrin2015.mdb");
#else
        return QDir::homePath() + QStringLiteral("/Kestrin2015.mdb");
#endif
    }

    QSize screenSizeTwips() const override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QSize px = screen ? screen->size() : QSize(1024, 768);
        return QSize(toTwips(px.width()), toTwips(px.height()));
    }

    QRect workAreaTwips() const override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect px = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        return QRect(toTwips(px.x()), toTwips(px.y()), toTwips(px.width()), toTwips(px.height()));
    }

private:
    mutable QString m_dataFolder;

    static void start(const QString &program, const QStringList &args)
    {
        if (!QProcess::startDetached(program, args))
            throw EngineError(QStringLiteral("تعذر تشغيل الأمر: %1 %2").arg(program, args.join(QLatin1Char(' '))));
    }
};

Platform *g_current = nullptr;

} // namespace

Platform *systemPlatform()
{
    static SystemPlatform real;
    return &real;
}

Platform &platform()
{
    return g_current ? *g_current : *systemPlatform();
}

void setPlatform(Platform *p)
{
    g_current = p;
    installDataAsks(p);
}

std::optional<QString> Platform::askPassword(const QString &place, bool again)
{
    return askServerPassword(place, again);
}

ConflictChoice Platform::askAboutConflict(const RecordConflict &conflict)
{
    return ::askAboutConflict(conflict);
}

void setStartedAfterFontInstall(bool after)
{
    g_afterFontInstall = after;
}

bool startedAfterFontInstall()
{
    return g_afterFontInstall;
}

QString afterFontInstallOption()
{
    return QStringLiteral("after-font-install");
}

bool startProgramAgain(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    // A face just put into a font folder is seen by a new process once
    // fontconfig's cache knows it; a machine without fc-cache still starts.
    QProcess cache;
    cache.start(QStringLiteral("fc-cache"), {});
    if (cache.waitForStarted(5000))
        cache.waitForFinished(30000);
    return QProcess::startDetached(program, arguments, workingDirectory);
}

QStringList restartArguments(const QStringList &given)
{
    // The same database and settings as this copy was given (a server named
    // with --database above all: the local file would take the clerk's
    // typing where nobody else sees it), marked once.
    QStringList arguments = given;
    const QString marker = QStringLiteral("--") + afterFontInstallOption();
    if (!arguments.contains(marker))
        arguments << marker;
    return arguments;
}

bool startAgainIfAsked()
{
    if (!g_restartAsked)
        return true;
    g_restartAsked = false;
    return startProgramAgain(QCoreApplication::applicationFilePath(),
                             restartArguments(QCoreApplication::arguments().mid(1)), QDir::currentPath());
}

void reportAndQuit(const char *what)
{
    platform().showMessage(what ? QString::fromLocal8Bit(what) : QStringLiteral("حدث خطأ غير متوقع"));
    platform().quit(1);
}

void reportAndQuit(const EngineError &e)
{
    platform().showMessage(e.message());
    platform().quit(1);
}

void reportFileState(const EngineError &e)
{
    // Already put before the clerk in the question they answered.
    if (e.shown())
        return;
    platform().showMessage(e.message());
}
