#pragma once

#include "data/engineerror.h"
#include "import/importreport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;

// Why an import did not happen. The message is Arabic and never holds a
// password; the current database is unchanged in every case.
class ImportError : public EngineError
{
public:
    enum class Reason {
        NotAccess,       // missing, unreadable or not a Jet 3/Jet 4 file
        PasswordNeeded,  // the file has a password and none that fits was given
        WrongPassword,   // the password given does not fit
        Damaged,         // the Access file is damaged or incomplete
        HoldsStaff,      // the current database holds staff and replacing was not asked for
        Cancelled,
        Failed,          // reading, writing, checking or putting in place failed
    };
    ImportError(Reason reason, const QString &message) : EngineError(message), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// A staff record the employee window will not let the user leave as it is.
struct HeldStaff
{
    qint64 id = 0; // its ID in the new database, which is its row in the file
    QString name;
    QString nationalId;
    QStringList reasons; // the window's messages, the one it shows first
};

// The employee window's own record check, lent by the program: the window
// judges names by their width in its face, which the import cannot measure.
struct StaffWindowCheck
{
    // The staff records of a database the window would hold; empty: no check.
    std::function<QList<HeldStaff>(Database &db)> held;
    bool widthsJudged = true; // false: the face is missing, widths were not judged
};

struct ImportOptions
{
    QString source;        // the Access file
    QString programFolder; // where DataSchoolIn.mdb and velmora.ini lie
    std::optional<QString> password; // given by the user for the Access file
    bool replace = false;  // a current database with staff records may be replaced
    // Where an import onto a server keeps what the server held; empty: the
    // clerk's data folder.
    QString keptCopyFolder;
    // Told the share done (0..1000) now and then; returning false cancels.
    std::function<bool(int permille)> progress;
    // For the report: which imported records the employee window will hold.
    StaffWindowCheck windowCheck;
    // The program that reads the Access file in a process of its own (see
    // accessreader.h); empty: this program. Its silence past the limit is a hang.
    QString reader;
    int readerSilenceMs = 30000;
    // Onto a server: told the logins of the clerks connected to it just
    // before its records are replaced.
    std::function<void(const QStringList &)> beforeReplace;
};

// Builds a new encrypted DataSchoolIn.mdb from an office's Access file in
// one transaction beside the current one, checks it (integrity check, row
// counts equal to what was read) and only then puts it in the current one's
// place, keeping the current one beside it as a dated copy. Throws
// ImportError; on every failure the current database stays byte for byte
// as it was. The caller holds the database lock (DatabaseLock), so that no
// window or other import writes the file meanwhile; what an import killed
// half way left beside the database is removed.
ImportReport importAccessFile(const ImportOptions &options);

// Whether the import takes the Access file with the password given (or
// none): the file has no password, or it is the configured database
// password, or the one given. Throws ImportError(NotAccess) for a file that
// is not a Jet 3 or Jet 4 file.
bool accessPasswordAccepted(const QString &source, const QString &programFolder,
                            const std::optional<QString> &given = std::nullopt);

// Staff records in the program's current database: 0 when there is no
// database file, nullopt when the file cannot be read with the configured
// password (it is then treated as holding records).
std::optional<qint64> currentStaffCount(const QString &programFolder);
