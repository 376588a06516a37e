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

    // The handlers, each named for what it does (the form's handler beside it).
    void checkFirstRunAndFont(); // Timer1_Timer: once per opening, 700 ms after the load step
    void scrollHint();           // Timer2_Timer
    int hintLeftTwips() const { return m_hintLeft; }

    void openDirectorate();  // Command1_Click
    void openEmployees();    // Command2_Click
    void exitProgram();      // Command3_Click
    void openReports();      // Command4_Click
    void openBackup();       // Command5_Click
    void openAbout();        // Tareef_Click
    void importAccessFile(); // Estirad_Click: an office's Access file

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

// The window Form1 as Navigator makes it (registered by registerProgramWindows()).
QWidget *createMainMenu();
