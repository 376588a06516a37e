#pragma once

#include <QWidget>

class QTimer;
namespace Ui { class Form5; }

// Form5: brings the required face into use by opening the system font
// folder, then restarts the machine (Windows) or the program itself. It
// never returns to another window.
class FontWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FontWindow(QWidget *parent = nullptr);
    ~FontWindow() override;

    void timer1Tick(); // every 4 s until Timer2 takes over
    void timer2Tick(); // every 5 s once armed

    QTimer *timer1() const { return m_timer1; }
    QTimer *timer2() const { return m_timer2; }
    int counter() const { return m_counter; }

    static QString programRestartCaption();
    static QString faceMissingMessage(); // the face still missing after the program started again

private:
    void armTimer2();

    Ui::Form5 *ui;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer2 = nullptr;
    int m_counter = 0;
};
