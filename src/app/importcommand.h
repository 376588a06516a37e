#pragma once

#include <QString>
#include <optional>

// velmora --import OLD.mdb [--password P] [--replace]: imports the office's
// Access file into the database beside the program and prints the import
// report. Refused while the program's windows hold the database. Returns 0
// when done, 1 after an Arabic message on stderr.
int runImportCommand(const QString &accessFile, const std::optional<QString> &password, bool replace,
                     const QString &programFolder);
