#pragma once

#include "import/accessfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// An Access file is read by a process of its own: the library it is read
// through may crash, hang or end the process on a damaged file, and the
// program (its windows, the database it holds) must outlive that. The
// reader is the importing program itself, started with an internal option;
// it streams the rows to its standard output while the importing side
// writes them, and the importing side takes a crash, a hang or a stream it
// cannot make sense of for a damaged file.

// The internal option, followed by the Access file and the names of the
// tables to read, in the order wanted (matched without regard to letter case).
inline constexpr char accessReaderOption[] = "--read-access-file";

// In main(), before anything else: when the program was started as the
// reader, reads the file, writes the stream and returns the exit status;
// otherwise nullopt.
std::optional<int> playAccessReader(int argc, char **argv);

// Why reading failed, in Arabic, naming the file (and the table being read).
struct AccessReadError
{
    enum class Kind { Damaged, NoReader, Cancelled };
    Kind kind;
    QString message;
};

class QProcess;

// The importing side of the reader. Every call throws AccessReadError when
// the reader crashed, hung, or sent what does not make sense.
class AccessStream
{
public:
    struct Table
    {
        QString name; // as the file spells it
        QStringList columns;
        QList<bool> binary; // an OLE object or binary column, not carried over
        qint64 declaredRows = 0;
    };

    // Starts `program` (empty: this program) as the reader of `source` for
    // `tables`; a reader silent for `silenceMs` hangs.
    AccessStream(const QString &source, const QStringList &tables, const QString &program, int silenceMs);
    ~AccessStream(); // stops a reader still running
    AccessStream(const AccessStream &) = delete;
    AccessStream &operator=(const AccessStream &) = delete;

    // Called now and then while the reader is awaited; returning false
    // stops it (AccessReadError::Kind::Cancelled).
    void setWaiting(std::function<bool()> waiting) { m_waiting = std::move(waiting); }

    // Reads what the file holds: its user tables and stored queries in
    // catalogue order, and of the tables asked for those it has, with the
    // row count each one's definition holds.
    void open();
    QList<AccessFile::Object> objects() const { return m_objects; }
    QList<Table> tables() const { return m_tables; }

    // The next table's heading, in the order asked; nullopt after the last.
    std::optional<Table> nextTable();
    // The table's next row, in the order Access keeps; false at its end.
    bool nextRow(std::vector<AccessValue> &row);
    // After the last table: the reader ended well.
    void finish();

    // The library warned of damage it read past (in its own English
    // words, never shown); the import then says the data wants checking.
    bool damageReadPast() const { return !m_warnings.trimmed().isEmpty(); }

private:
    [[noreturn]] void damaged() const;
    void need(qsizetype bytes);
    quint8 u8();
    qint64 i64();
    double f64();
    QString text();

    QString m_source;
    QStringList m_asked;
    int m_silenceMs;
    std::unique_ptr<QProcess> m_reader;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    QByteArray m_warnings;
    QString m_current; // the table being read
    int m_columns = 0;
    QList<AccessFile::Object> m_objects;
    QList<Table> m_tables;
    std::function<bool()> m_waiting;
};
