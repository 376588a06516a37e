#pragma once

#include "data/databaselock.h"
#include "data/datacontrol.h"

#include <QString>
#include <memory>
#include <optional>

// The windows' claim on the program's database, taken before the main menu
// opens and held until the program ends. Two copies of the program writing
// one file would lose each other's edits without a word; so a second start
// finds the first, says so and ends without opening the file. The commands
// of the command line only read and take no claim: they may run beside the
// windows.
// Returns the held lock, or nullptr after the message (another copy holds
// the file, or no lock can be made beside it).
std::unique_ptr<DatabaseLock> claimDatabase();

// The windows' question for a server's password (the program keeps none):
// Arabic, the password hidden as typed; empty optional when the clerk gives up.
std::optional<QString> askServerPassword(const QString &place, bool again);

// The windows' question when another clerk changed or deleted the record
// being edited: who and when, their values beside the clerk's, and the
// clerk's choice; closing the box decides nothing (the typing stays).
ConflictChoice askAboutConflict(const RecordConflict &conflict);
// The question's text: who, when (the clerk's own time), and what.
QString conflictText(const RecordConflict &conflict);
