#pragma once

#include <QString>

class Database;

// Writes every table of the program and the lookup rows delivered with it
// into an open, empty database, inside the caller's transaction.
void writeSchemaAndSeed(Database &db);

// Makes a new encrypted database file at `path` holding every table of the
// program and the lookup rows delivered with it. The file is written under a
// temporary name beside `path` and renamed only when complete, so a failure
// leaves no half-made file. Throws EngineError when `path` already exists or
// anything fails; an existing file is never touched.
void createDatabase(const QString &path, const QString &password);
