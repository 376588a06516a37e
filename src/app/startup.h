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
