#pragma once

#include <QByteArray>
#include <QString>

class Database;

// Names in the order an Arabic reader expects (kashidas ignored, the alef
// forms together): ICU's collation for Arabic, the one Qt's QCollator uses.
// The file keeps each name's key in Data2009.NameKey, a plain BLOB the
// engine orders by memcmp, so the file needs no collation of ours and stays
// readable and writable by the standard sqlcipher command line. A change of
// a name made without the program (a trigger of the schema empties its
// key) or a row added without a key is keyed again the next time the
// program opens the file.
namespace NameKey {

// Stored key of a name: a short prefix naming the key scheme and the
// collator's version, then ICU's sort key. Keys of one prefix compare as
// the collator compares the names.
QByteArray sortKey(const QString &name);
// The prefix every current key starts with, and the first value past it.
QByteArray prefix();
QByteArray prefixEnd();

// The file version that holds the key column, its index and trigger.
constexpr int kSchemaVersion = 2;

// Brings an open file up to date: a file of an older version gets the key
// column, its index and trigger (and its version raised), and every row
// whose key is missing or made by another collator is keyed. Returns how
// many rows were keyed. A file without Data2009 is left alone.
int ensureKeys(Database &db);

} // namespace NameKey
