#pragma once

#include <QList>
#include <QString>

class Database;

// The national ID has one stored form: ASCII digits. Arabic-Indic
// (U+0660..0669) and Eastern Arabic (U+06F0..06F9) digits, which an Arabic
// keyboard types as readily, are the same ID and are turned into ASCII
// wherever an ID comes in (the ID box, the search box, an import, a copy),
// so the duplicate test, the search and the unique index see one value.
namespace NationalId {

// The text with every Arabic-Indic and Eastern Arabic digit made ASCII;
// anything else (spaces, letters) as it was.
QString asciiDigits(const QString &text);
// The ID's stored form: ASCII digits, without the spaces (U+0020) around it.
QString folded(const QString &id);

// Records that share one non-empty ID, in the stored form.
struct Twins
{
    QString id;
    QList<qint64> keys;   // the records' ID keys, in order
    QStringList names;    // their names, in the same order
};
// Every set of twins of Data2009, compared after folding. `limit` caps the
// sets returned (0: all).
QList<Twins> twins(Database &db, int limit = 0);
// The sets said in Arabic, one line each, for a report or a message.
QString describe(const QList<Twins> &twins);

// Brings an open file up to the rule: when its unique index on the ID is
// missing, IDs written in Arabic digits are made ASCII and the index is
// made, unless records already share an ID (then it is left for a later
// opening, once the office has put them right). Never throws: the file
// opens either way. Does nothing on a server, whose schema holds the rule.
void ensureUnique(Database &db);

} // namespace NationalId
