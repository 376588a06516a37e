#pragma once

#include <QString>

// Where the program finds its files. Two layouts:
//  - beside the program (the build folder, a copy on a USB stick): the
//    database, its lock, velmora.ini and the shipped files in one folder;
//  - installed (the program in /usr/bin, the shipped files in
//    /usr/share/velmora): the clerk's database, lock, settings and any
//    report definition the office changed live in the clerk's data folder.

// The shipped files of an installed program (../share/velmora from its
// folder); empty when the program is not installed that way.
QString installedSharedFolder(const QString &programDir);

// The folder of the clerk's data for a program in `programDir`: the
// program's own folder when it already holds the database, or when it is not
// an installed layout and can be written; otherwise `clerkFolder` (made when
// missing, readable by its owner only).
QString dataFolderFor(const QString &programDir, const QString &clerkFolder);

// The clerk's own data folder (~/.local/share/Velmora), made when missing,
// readable by its owner only; for what the program keeps of the office's
// records outside a database, whatever folder the program runs from.
QString clerkDataFolder();

// A file the program ships, as the office has it: its own copy in the data
// folder first, then the installed one. The path in `folder` when neither
// exists, so that a message names the place it was looked for.
QString shippedFile(const QString &folder, const QString &name);
QString shippedFile(const QString &folder, const QString &name, const QString &sharedFolder);

// Makes the database from the schema and seed in a clerk's data folder that
// holds nothing of the program's yet (the first start of an installed
// program). A folder with other files of the program but no database lost
// it: an Arabic error, nothing made. Beside the program a missing database
// stays the engine's own error.
void ensureClerkDatabase(const QString &folder);
