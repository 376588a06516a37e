#pragma once

#include <QMainWindow>

class DataControl;
class BoundText;
class QTimer;
namespace Ui { class Form1; }

// The main menu Form1: the hub every window is reached from and returned to.
// Each opening reopens REP, and 700 ms later decides whether the menu stays
// or the font installation window takes over.
class MainMenu : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainMenu(QWidget *parent = nullptr);
    ~MainMenu() override;

    static QString requiredFace(); // "AGA Juhyna Regular"
    static QString hintText();

    // Timer1: the one-shot first-run and font check.
    void timer1Tick();
    // Timer2: the scrolling hint.
    void timer2Tick();
    int hintLeftTwips() const { return m_hintLeft; }

    void command1Click(); // directorate data
    void command2Click(); // employee data
    void command3Click(); // exit
    void command4Click(); // reports
    void command5Click(); // backup copy
    void tareefClick();   // About
    void estiradClick();  // import of an office's Access file

    QTimer *timer1() const { return m_timer1; }
    QTimer *timer2() const { return m_timer2; }
    DataControl *data1() const { return m_data1; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void openWindow(const QString &name);
    void positionHint();

    Ui::Form1 *ui;
    DataControl *m_data1 = nullptr;
    BoundText *m_repeat = nullptr;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer2 = nullptr;
    int m_hintLeft = -13500; // twips, kept exact so the wrap lands where designed
    bool m_loadFailed = false;
};
