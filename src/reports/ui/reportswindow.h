#pragma once

#include <QWidget>

class DataControl;
class LookupList;
class ReportEngine;
namespace Ui { class Reportes; }

// The reports window Reportes: the 1-secret lists of a chosen title, the
// statistics report, the desires form and the printer set-up.
class ReportsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsWindow(QWidget *parent = nullptr);
    ~ReportsWindow() override;

    // The buttons, each named for what it does (the form's handler beside it).
    void backToMenu();        // Command1_Click
    void printChosenLists();  // Command2_Click, with SelectReport and ReportPrint1-3
    void printStatistics();   // Command3_Click
    void printDesiresForm();  // Command4_Click
    void setUpPrinter();      // Command5_Click

    // Said when the 1-secret lists are asked for with no title chosen.
    static QString noTitleChosenMessage();

    // The title chooser's text: the chosen title, or the prompt.
    QString chosenTitle() const;

    DataControl *data1() const { return m_data1; }
    bool loadFailed() const { return m_loadFailed; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    // One list on rt, filtered to the chosen title; errors end it silently.
    void printList(const QString &file);
    // A whole report on rt1; errors end it silently.
    void printWhole(const QString &file);

    Ui::Reportes *ui;
    DataControl *m_data1 = nullptr;
    LookupList *m_titles = nullptr;
    ReportEngine *m_rt = nullptr;
    ReportEngine *m_rt1 = nullptr;
    bool m_loadFailed = false;
};

QWidget *createReportsWindow();
