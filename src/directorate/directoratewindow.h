#pragma once

#include <QWidget>

class DataControl;
class ReportEngine;
namespace Ui { class Form2; }

// The directorate window Form2: the one SchoolDa record in six bound boxes,
// and its printed statement.
class DirectorateWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DirectorateWindow(QWidget *parent = nullptr);
    ~DirectorateWindow() override;

    // The buttons, each named for what it does (the form's handler beside it).
    void backToMenu();     // Command1_Click
    void printStatement(); // Command3_Click: the directorate statement

    DataControl *data1() const { return m_data1; }
    ReportEngine *rt3() const { return m_rt3; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void keepARow(); // an empty SchoolDa always has a new row for what is typed

    Ui::Form2 *ui;
    DataControl *m_data1 = nullptr;
    ReportEngine *m_rt3 = nullptr;
    bool m_loadFailed = false;
};

QWidget *createDirectorateWindow();
