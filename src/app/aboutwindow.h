#pragma once

#include <QLabel>
#include <QWidget>

class QTimer;
namespace Ui { class form4; }

// Shows a picture by file name. A bare name is looked up in the program's
// folder; fileName() returns the name last set, as given.
class ImageBox : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName)
public:
    explicit ImageBox(QWidget *parent = nullptr);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);

private:
    QString m_fileName;
};

// form4, the About window: contact lines, scrolling credits and a cycling
// picture; the red close mark is its only way out.
class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);
    ~AboutWindow() override;

    // The handlers, each named for what it does (the form's handler beside it).
    void scrollCredits();   // Timer1_Timer, every 40 ms
    void showNextPicture(); // Timer2_Timer, every 8 s
    void backToMenu();      // Label1_Click: the close mark

    static QString versionLine(); // "Velmora – الإصدار 1.0.0"

    int creditsLeftTwips() const { return m_creditsLeft; }
    ImageBox *picture() const;
    QTimer *timer1() const { return m_timer1; }
    QTimer *timer2() const { return m_timer2; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::form4 *ui;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer2 = nullptr;
    int m_creditsLeft = -7815; // twips, kept exact so the wrap lands where designed
};

// The window form4 as Navigator makes it (registered by registerProgramWindows()).
QWidget *createAboutWindow();
