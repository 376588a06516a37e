#pragma once

#include <QString>

// velmora --database TARGET --copy-from SOURCE [--replace]: every record of
// the directorate from `source` (a file's absolute path or a server's URI)
// into the program's database. Refused while the windows hold it.
// velmora --backup FILE [--replace]: the encrypted backup copy into `file`.
// Both return 0 when done, 1 after an Arabic message on stderr.
int runCopyCommand(const QString &source, bool replace, const QString &programFolder);
int runBackupCommand(const QString &file, bool replace, const QString &programFolder);
