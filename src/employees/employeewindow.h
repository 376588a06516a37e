#pragma once

#include "employees/staffbrowser.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <memory>

class BoundText;
class DataControl;
class GridBinding;
class LookupList;
class QLabel;
class QTimer;

namespace Ui { class Form3; }

// The employee window Form3: one record of Data2009 at a time, its lookup
// lists, the name grid in the slide-out staff panel, and the rules that keep
// a record complete before the user leaves it. Procedures keep the names the
// office's documentation uses (Chekdata, selectjop, ...), so a reader finds
// each one under its own name.
class EmployeeWindow : public QWidget, private StaffSteps
{
    Q_OBJECT
public:
    explicit EmployeeWindow(QWidget *parent = nullptr);
    ~EmployeeWindow() override;

    // Procedures.
    void Chekdata();
    void selectjop();
    void Unselectjop();
    void Apear();
    void pos();
    void length();
    void SortData();
    void SortData1();

    // Timer ticks: the blink step and the one-time start-up step.
    void timer1Tick();
    void timer2Tick();

    // Window-level values.
    int DataOk() const { return m_dataOk; }
    int RecCount() const { return m_recCount; }
    QString OldNum14() const { return m_oldNum14; }

    QTimer *timer1() const { return m_timer1; }
    QTimer *timer2() const { return m_timer2; }
    DataControl *dataControl(const QString &name) const;

    // Handlers of the buttons, the grid, the panel and the ordering controls.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click(); // the review list
    void Command11_Click(); // the name's width fitted with kashidas
    void Command12_Click(); // every name of the review list fitted, once the clerk agrees
    void Frame2_MouseMove();
    void DBGrid1_RowColChange();
    void DBGrid1_Delete();
    void Label31_Click();
    void DBCombo11_Change();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void moveSequence(StaffBrowser::Move move);
    void arrived();
    qint64 currentKey() const;

    // The window's part of the browser's steps.
    void leaveBoxes() override;
    bool checkRecord() override;
    void widenLists() override;
    void narrowLists() override;
    void measure() override;
    void followProbe() override;
    QVariantList reviewIds() override;
    void orderingChosen(StaffOrdering ordering) override;
    void reviewListRead(int count) override;

    void setGaugeCaption(const QString &text);
    bool gaugeIsRed() const;
    void setFrame2(double leftTwips, double widthTwips);
    double referenceWidthTwips() const;
    void setPairCaption(QLabel *front, QLabel *shadow, const QString &text);
    void applyFonts();
    void setUpGrid();
    void fitNameBox();

    void kashidaRule();
    void qualificationRule();
    void duplicateTest();
    void search(int key);
    QString searchMissText(const QString &id) const;
    bool deleteAgreed();

    std::unique_ptr<Ui::Form3> ui;
    DataControl *Data1, *Data2, *Data3, *Data4, *Data5, *Data6, *Data11, *Data12;
    LookupList *m_kind = nullptr, *m_title = nullptr, *m_jobs = nullptr, *m_grade = nullptr,
               *m_subject = nullptr, *m_cadre = nullptr, *m_chooser = nullptr;
    GridBinding *m_grid = nullptr;
    QTimer *m_timer1, *m_timer2;
    StaffBrowser m_browser;

    int m_dataOk = 0;
    int m_recCount = 0;
    QString m_oldNum14;
    qint64 m_probeKey = -1;   // the record whose qualification filled the year probe
    QString m_probe;          // and what it filled it with

    double m_frame2Left = 0;  // twips
    double m_frame2Width = 0; // twips
    bool m_refocusing = false; // the name box takes the focus back
    bool m_closing = false;
    bool m_label31Double = false; // the release that ends a double-click is no second click
    QHash<QWidget *, Qt::FocusPolicy> m_panelFocus; // what the panel's controls take when open
};

// Factory registered with the window switching under the name "Form3".
QWidget *createEmployeeWindow();
