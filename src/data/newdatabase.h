#pragma once

#include <QString>

class Database;

// The text of one of the program's own SQL files (schema.sql, seed.sql,
// server-schema.sql, ...). Throws EngineError when it is not built in.
QString resourceText(const QString &name);

// Writes every table of the program and the lookup rows delivered with it
// into an open, empty database, inside the caller's transaction.
void writeSchemaAndSeed(Database &db);

// Makes a new encrypted database file at `path` holding every table of the
// program and the lookup rows delivered with it. The file is written under a
// temporary name beside `path` and renamed only when complete, so a failure
// leaves no half-made file. Throws EngineError when `path` already exists or
// anything fails; an existing file is never touched.
void createDatabase(const QString &path, const QString &password);
