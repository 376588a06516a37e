#pragma once

#include <QWidget>

class QTimer;
namespace Ui { class Re; }

// Re: copies the database file to the backup place for burning onto a disc,
// then hands back to a new main menu.
class BackupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BackupWindow(QWidget *parent = nullptr);
    ~BackupWindow() override;

    void copyThenReturn(); // Timer1_Timer: the copy at the first tick, the menu at the second
    QTimer *timer1() const { return m_timer1; }
    qint16 counter() const { return m_counter; }

private:
    void showWhereItWent();

    Ui::Re *ui;
    QTimer *m_timer1 = nullptr;
    qint16 m_counter = 0;
};

// Copies `source` to `target` byte for byte. The copy is written beside the
// target first and only then put in its place, so a failure leaves the old
// copy untouched and no half-written file. Throws EngineError naming both.
void copyFileSafely(const QString &source, const QString &target);

// A caption that names the copy's place with a leading "c:\": as written
// where the copy goes to drive C:, with the real folder in its place elsewhere.
QString backupPlaceCaption(const QString &caption, const QString &target);
// The one line shown once the copy is made.
QString backupDoneCaption(const QString &target);
// Said once the window has shown where the copy went.
QString backupDoneMessage(const QString &target);

// Throws EngineError unless `source` opens with the program's password and
// holds its tables: the copy is of the program's own database only.
void requireProgramDatabase(const QString &source, const QString &programFolder);

// The backup copy of the records the windows work on, for a program folder:
// the file copied byte for byte, or, from a server, the same encrypted file
// made from one consistent reading of it. Throws EngineError; the previous
// copy at `target` is then untouched.
void makeBackupCopy(const QString &programFolder, const QString &target);

// The window Re as Navigator makes it (registered by registerProgramWindows()).
QWidget *createBackupWindow();
