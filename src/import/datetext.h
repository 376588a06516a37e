#pragma once

#include <QString>

// A date typed into the old file as text, read for the employee window's
// own style, year/month/day without leading zeros ("1995/5/16", as the
// window's hint shows it). A date is read only when it cannot mean two
// days: 4/12/1986 may be the 4th of December or the 12th of April, and is
// left as typed for the clerk to settle; 5/16/1995 can only be May 16th.
struct DateReading
{
    enum class Result {
        Empty,      // nothing but spaces: nothing to read
        Read,       // `text` holds the date in the window's style
        Ambiguous,  // day and month could be either way round
        Unreadable, // not a whole date of one of the styles known
    };
    Result result = Result::Empty;
    QString text; // the date in the window's style when Read; else the text as given
};

// Reads year/month/day with the year first (1995/5/16, 2008-11-05), and
// day/month/year or month/day/year with the year last (19-08-2019,
// 5/16/1995), separated by "/", "-", "." or "\" (one kind in a date),
// in Western or Arabic-Indic digits, with spaces and direction marks
// around it. The year has four digits (1800 to 2199: the dates of staff
// still at work); anything more or less is not read.
DateReading readDateText(const QString &text);
