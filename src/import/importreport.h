#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What an import read, wrote, left out and found worth a second look.
struct ImportReport
{
    struct Table
    {
        QString table;      // the program's table
        QString sourceName; // its name in the Access file; empty when absent
        qint64 read = 0;
        qint64 written = 0;
        QString note;       // e.g. the first row only, the delivered rows kept
    };
    struct Skipped
    {
        QString table;  // as named in the Access file
        QString column; // empty: the whole table
        QString reason;
    };
    struct Record
    {
        QString table;
        qint64 row = 0;     // 1 for the table's first row in file order
        QString name;       // Data2009: the name; other tables: the row's texts
        QString nationalId; // Data2009 only
        QStringList reasons;
    };

    // Whether the employee window's check was run over the imported staff.
    enum class WindowCheck { NotRun, WidthsJudged, WidthsNotJudged };

    QString source;        // the Access file
    QString format;        // "Jet 3 (Access 97)" or "Jet 4 (Access 2000-2003)"
    QString database;      // the database that now holds the records
    QString previousCopy;  // where the replaced database was kept; empty when none
    QDateTime finished;
    QString damage;        // the file was damaged yet read whole: the data wants checking
    QList<Table> tables;
    QList<Skipped> skipped;
    QList<Record> records;
    WindowCheck windowCheck = WindowCheck::NotRun;
    QList<Record> held; // staff records the employee window holds, with its messages

    const Table *table(const QString &name) const;
    QList<Record> recordsOf(const QString &table) const;

    // For the terminal: plain lines, right-to-left readers' order of items.
    QString toText() const;
    // For the window, its printout and PDF: one HTML document, right to left.
    QString toHtml() const;
};

// A value as a reason quotes it: on one line, cut after 40 characters, in «».
QString quotedValue(const QString &value);
