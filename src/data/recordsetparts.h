#pragma once

// What the parts of a data control share (the recordset, the record writer,
// the conflicts): only their own sources include this header.

#include "data/datacontrol.h"
#include "data/sqlname.h"

#include <functional>

namespace recordsetparts {

inline EngineError noCurrentRecord()
{
    return EngineError(QStringLiteral("لا يوجد سجل حالي"));
}

// Runs a write; its failure says first what was not done, then why.
template <class F> void writing(const QString &notDone, F &&write)
{
    try {
        write();
    } catch (const EngineError &e) {
        EngineError said(notDone + QLatin1Char(' ') + e.message(), e.kind());
        if (e.answerLost())
            said.markAnswerLost();
        if (e.shown())
            said.markShown();
        throw said;
    }
}

// The questions the program around asks the clerk (data/dataasks.h);
// empty when nobody is asked.
std::function<ConflictChoice(const RecordConflict &)> conflictQuestion();
std::function<bool(const QString &)> storeFailureQuestion();

// The row with this key as stored now; empty when there is none.
QVariantMap rowNow(Database &db, const QString &table, qint64 key);

} // namespace recordsetparts
