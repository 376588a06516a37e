#include "kit/platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

bool g_quitting = false;

// The machine the program runs on. Windows keeps the office's literal places
// and commands; elsewhere their nearest equivalents.
class SystemPlatform final : public Platform
{
public:
    void showMessage(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora"), text, QMessageBox::Ok,
                        QApplication::activeWindow());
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
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora"), text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.setLayoutDirection(Qt::RightToLeft);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("نعم"));
        box.button(QMessageBox::No)->setText(QStringLiteral("لا"));
        // A question that deletes defaults to the harmless answer.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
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
        start(QStringLiteral("systemctl"), {QStringLiteral("reboot")});
#endif
    }

    void openDocument(const QString &path) override
    {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    QString programFolder() const override { return QCoreApplication::applicationDirPath(); }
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
    platform().showMessage(e.message());
}
