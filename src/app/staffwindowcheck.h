#pragma once

#include "import/accessimport.h"

// The employee window's record check as the import lends it: the records of
// a database the window would hold, judged as the window judges a record
// nobody has touched. Names' widths are judged only when the window's face
// is installed on this machine.
StaffWindowCheck staffWindowCheck();
// The same, judging widths or not whatever this machine has.
StaffWindowCheck staffWindowCheck(bool widthsJudged);
