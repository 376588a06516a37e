#pragma once

#include "employees/staffbrowser.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class BoundText;
class DataControl;
class GridBinding;
class LookupList;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QTimer;

namespace Ui { class Form3; }

// The employee window: its form (Form3.ui), and the wiring of its boxes,
// buttons and lists to the staff browser, which keeps the records, their
// orderings and the moves between them. Handlers are named for what they
// do, each with the office's own name for it noted beside it once, so a
// reader who knows the one finds the other.
//
// The class is written in four files, one per job: employeewindow.cpp (the
// form and its wiring, the buttons, closing), employeeboxes.cpp (what each
// box does as the clerk enters, types and leaves; the gauge),
// staffpanel.cpp (the slide-out staff panel: orderings, review list,
// search) and employeestartup.cpp (the look, the load step, the start-up
// step and the blinking headings).
class EmployeeWindow : public QWidget, private StaffSteps
{
    Q_OBJECT
public:
    explicit EmployeeWindow(QWidget *parent = nullptr);
    ~EmployeeWindow() override;

    // Steps of the record form.
    bool checkRecord() override;     // Chekdata; true when the record may be left
    void narrowLists() override;     // selectjop: the job and cadre lists the title allows
    void showSubjectPanel();         // Apear
    void centreOrderingCaptions();   // pos
    void measureName() override;     // length: the gauge measures the name box
    void orderByTitle();             // SortData
    void orderByChosenTitle();       // SortData1: the records of the title in the chooser

    void blinkHeadings(); // Timer1's tick
    void startUp();       // Timer2's tick: the one-time start-up step

    // Window-level values.
    bool recordPassed() const { return m_recordPassed; } // DataOk
    int recordCount() const { return m_recordCount; }    // RecCount
    QString idOnEntry() const { return m_idOnEntry; }    // OldNum14

    QTimer *blinkTimer() const { return m_blinkTimer; }     // Timer1
    QTimer *startUpTimer() const { return m_startUpTimer; } // Timer2
    DataControl *dataControl(const QString &name) const;

    // Handlers of the buttons, the grid, the panel and the ordering controls.
    void backToMenu();         // Command1_Click
    void moveFirst();          // Command2_Click
    void movePrevious();       // Command3_Click
    void moveNext();           // Command4_Click
    void moveLast();           // Command5_Click
    void addRecord();          // Command6_Click
    void deleteRecord();       // Command7_Click
    void collapseStaffPanel(); // Command8_Click
    void printBlankForm();     // Command9_Click
    void showReviewList();     // Command10_Click
    void fitName();            // Command11_Click: the name's width fitted with kashidas
    void fitReviewNames();     // Command12_Click: every name of the review list, once the clerk agrees
    void expandStaffPanel();   // Frame2_MouseMove
    void followGridRow();      // DBGrid1_RowColChange
    void deleteFromGrid();     // DBGrid1_Delete
    void switchOrdering();     // Label31_Click
    void titleChosen();        // DBCombo11_Change

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // employeestartup.cpp
    void load();
    void applyFonts();
    void setUpGrid();
    void fitNameBox();

    // employeewindow.cpp
    void connectControls();
    void moveTo(StaffBrowser::Move move);
    void arrived();
    qint64 currentKey() const;
    bool deleteAgreed();

    // The window's part of the browser's steps.
    void leaveBoxes() override;
    void widenLists() override;
    void followProbe() override;
    QVariantList reviewIds() override;
    void orderingChosen(StaffOrdering ordering) override;
    void reviewListRead(int count) override;

    // employeeboxes.cpp: what each box does, routed by the window's event filter.
    struct BoxHandlers
    {
        std::function<void()> entered, left; // by the clerk, not by a popup or another window
        std::function<void(QKeyEvent *)> keyPressed, keyReleased;
        std::function<void(QEvent *)> mouse; // moves, double-clicks and releases
    };
    void routeBoxEvents();
    void enterName();
    void leaveName();           // the kashida rule
    void leaveQualification();  // the qualification rule and its year
    void enterId();
    void leaveId();
    void idTyped();             // the duplicate test
    void leaveTrimmed(QLineEdit *box);
    void enterTelephone();
    void leaveTelephone();
    void enterSearch();
    void searchKeyPressed(QKeyEvent *key);
    void cadreKeyReleased(QKeyEvent *key);
    void setGaugeCaption(const QString &text);

    // staffpanel.cpp
    void search(int key);
    QString searchMissText(const QString &id) const;
    void setStaffPanel(double leftTwips, double widthTwips);
    void switchPressed(QEvent *event);
    double referenceWidthTwips() const;
    void setPairCaption(QLabel *front, QLabel *shadow, const QString &text);

    std::unique_ptr<Ui::Form3> ui;
    DataControl *m_staff;      // Data1: Data2009, every record box and the grid
    DataControl *m_kinds;      // Data2
    DataControl *m_titles;     // Data3
    DataControl *m_jobs;       // Data4
    DataControl *m_grades;     // Data5
    DataControl *m_subjects;   // Data6
    DataControl *m_cadres;     // Data11
    DataControl *m_duplicates; // Data12: the duplicate-ID source
    LookupList *m_kindList = nullptr, *m_titleList = nullptr, *m_jobList = nullptr, *m_gradeList = nullptr,
               *m_subjectList = nullptr, *m_cadreList = nullptr, *m_titleChooser = nullptr;
    GridBinding *m_grid = nullptr;
    QTimer *m_blinkTimer, *m_startUpTimer;
    StaffBrowser m_browser;
    QHash<QObject *, BoxHandlers> m_boxes;

    bool m_recordPassed = false;
    int m_recordCount = 0;
    QString m_idOnEntry;
    bool m_nameSuitable = false; // the gauge's verdict; red until it first measures, as the form draws it
    qint64 m_probeKey = -1;      // the record whose qualification filled the year probe
    QString m_probe;             // and what it filled it with

    double m_panelWidth = 0; // twips
    bool m_refocusing = false; // the name box takes the focus back
    bool m_closing = false;
    bool m_switchDoubleClicked = false; // the release that ends a double-click is no second click
    QHash<QWidget *, Qt::FocusPolicy> m_panelFocus; // what the panel's controls take when open
};

// Factory registered with the window switching under the name "Form3".
QWidget *createEmployeeWindow();
