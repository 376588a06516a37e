#pragma once

#include <QStringList>

// Writes reports to PDF without opening a window:
//   velmora --report Seryy1.rpt [--title "..."] --pdf out.pdf
//   velmora --select "title" --pdf-dir DIR   (the lists the title calls for)
// The definitions and DataSchoolIn.mdb are those beside the program.
// Returns -1 when the arguments ask for no report (the program then opens
// its windows), otherwise the exit code: 0 done, non-zero after an Arabic
// message on stderr.
int runReportCommand(const QStringList &args);

// The same with the program folder given (tests).
int runReportCommand(const QStringList &args, const QString &programFolder);
