#pragma once

#include "data/recordsource.h"

#include <QVariantList>

// The four ways the employee window lists the staff. Each is one record
// source of Data2009; this is the one place that says which.
enum class StaffOrdering {
    ByTitle,      // by list title, then kind, job, grade and qualification date
    Alphabetical, // by the Arabic dictionary key of the name
    OneTitle,     // the records of one title, in the title ordering's order within it
    Review,       // the records the check would hold, in the title ordering's order
};

// The record source of an ordering. `narrowing` is the title number for
// OneTitle and the record IDs for Review; the other orderings ignore it.
RecordSource staffSource(StaffOrdering ordering, const QVariantList &narrowing = {});

// The staff table, unordered: what the window opens on before its first ordering.
RecordSource staffTable();
