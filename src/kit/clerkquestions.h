#pragma once

#include "data/datacontrol.h"

#include <QString>
#include <optional>

// The questions the windows put to the clerk for the data layer (the real
// platform's answers to it, see data/dataasks.h).

// The windows' question for a server's password (the program keeps none):
// Arabic, the password hidden as typed; empty optional when the clerk gives up.
std::optional<QString> askServerPassword(const QString &place, bool again);

// The windows' question when another clerk changed or deleted the record
// being edited: who and when, their values beside the clerk's, and the
// clerk's choice; closing the box decides nothing (the typing stays).
ConflictChoice askAboutConflict(const RecordConflict &conflict);
// The question's text: who, when (the clerk's own time), and what.
QString conflictText(const RecordConflict &conflict);
