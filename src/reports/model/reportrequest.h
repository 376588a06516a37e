#pragma once

#include <QString>
#include <optional>

// What is asked of the report engine: which definition, for which list
// title, from which database, and whether as the empty form. Callers fill it
// in; nothing is parsed back out of a text.
struct ReportRequest
{
    QString definition;             // the definition file (*.rpt)
    std::optional<QString> title;   // the list's title; none for a whole report
    QString database;               // empty: DataSchoolIn.mdb beside the definition
    QString password;               // the database's password
    bool blank = false;             // the empty form: no database is read

    // The report `file` for the program's data in `folder`: its database and
    // password, and its definition (the office's own, else the shipped one).
    static ReportRequest forProgram(const QString &folder, const QString &file,
                                    const std::optional<QString> &title = std::nullopt);

    // The database file the report reads (and that no output may replace).
    QString databaseFile() const;
};

// The old report control's selection formula: "" for no filter,
// "{Sery1.Titel}='TITLE'" for the list of TITLE, taken as it stands (quotes
// included). Throws EngineError on anything else.
std::optional<QString> titleOfSelectionFormula(const QString &formula);
QString selectionFormulaOf(const std::optional<QString> &title);
