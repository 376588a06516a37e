#pragma once

// The pieces of one import from an Access file, shared by the files that
// carry it out: accessimport.cpp (the run and its checks), importtables.cpp
// (the file's tables into the new database) and importplace.cpp (the new
// database checked and put in place). Not for use outside the import.

#include "import/accessimport.h"
#include "import/accessfile.h"
#include "import/accessreader.h"
#include "import/accessvalues.h"
#include "import/jetheader.h"
#include "import/importrows.h"
#include "import/staffchecks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

class Database;
class FileReplace;

namespace accessimport {

// How a table of the program takes the rows of its namesake in the file.
enum class Mode {
    FirstRow, // one row: the program uses the first
    Staff,    // every row, each checked as the employee window would
    Lookup,   // every row, in place of the delivered ones
};

struct KnownTable
{
    QString name;
    Mode mode;
};

// The program's tables an import fills, in the order it fills them.
const QList<KnownTable> &knownTables();

// Said after every failure.
QString unchanged(); // "the current database is unchanged"
ImportError readFailure(const AccessReadError &e);

// Runs a step of the reader, its failure an import's.
template <typename Step>
auto fromReader(Step &&step) -> decltype(step())
{
    try {
        return step();
    } catch (const AccessReadError &e) {
        throw readFailure(e);
    }
}

// The header of a Jet 3 or Jet 4 file, checked against the file's own
// layout; throws ImportError.
JetHeader checkedHeader(const QString &source);
// The file opens when it has no password, the configured one or the one given.
bool passwordFits(const JetHeader &header, const QString &configured, const std::optional<QString> &given);

// One import: checks the file, reads it into a new database built beside
// the current one, checks that and puts it in place.
class Importer
{
public:
    explicit Importer(const ImportOptions &options) : m_options(options) {}
    ImportReport run();

private:
    void checkPassword(const JetHeader &header);
    void build(Database &db, const QString &folder);
    void fill(Database &db);
    void importTable(Database &db, const KnownTable &known, const QString &sourceName);
    static StaffLookups lookups(Database &db);
    void verify(const QString &path);
    void putInPlace(FileReplace &built);
    void putOnServer(const QString &built, const QString &server);
    void progress(qint64 rowsDone);
    void read();
    ImportReport::Record &record(const QString &table, qint64 row);

    const ImportOptions &m_options;
    ImportReport m_report;
    std::unique_ptr<AccessStream> m_file;
    QString m_password; // the configured database password
    qint64 m_rowsTotal = 0;
    qint64 m_rowsDone = 0;
    std::map<std::pair<QString, qint64>, ImportReport::Record> m_records;
};

} // namespace accessimport
