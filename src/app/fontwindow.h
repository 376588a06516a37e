#pragma once

#include <QHash>
#include <QWidget>

class QTimer;
namespace Ui { class Form5; }

// Form5: brings the required face into use. On Windows it opens the system
// font folder, then restarts the machine. Elsewhere the face cannot come
// with the program: the window makes and opens the clerk's own font folder
// once, says that the face is to be copied there from the office's disc,
// and starts the program again once a file is copied in. It returns to no
// window but the menu, and only when the face turns out to be there.
class FontWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FontWindow(QWidget *parent = nullptr);
    ~FontWindow() override;

    // Timer1_Timer: every 4 s until Timer2 takes over; elsewhere every second, watching the folder.
    void openFontFolder();
    void openFoldersThenRestart(); // Timer2_Timer: every 5 s once armed

    QTimer *timer1() const { return m_timer1; }
    QTimer *timer2() const { return m_timer2; }
    int counter() const { return m_counter; }

    static QString faceMissingMessage(); // the face still missing after the program started again
    static QString copyFaceCaption();    // what the clerk does where the face cannot be shipped

private:
    void armTimer2();
    void waitForFaceCopied();
    void watchFolder();
    void fitCaption();
    static bool faceInstalled();
    // The files of the clerk's font folder, with their sizes.
    static QHash<QString, qint64> fontFiles();

    Ui::Form5 *ui;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer2 = nullptr;
    int m_counter = 0;
    bool m_watching = false;
    QHash<QString, qint64> m_before; // what the folder held when the window opened
    QHash<QString, qint64> m_seen;   // what it held at the last look
};

// The window Form5 as Navigator makes it (registered by registerProgramWindows()).
QWidget *createFontWindow();
