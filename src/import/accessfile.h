#pragma once

#include "import/jetheader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One value of an Access row, as the file holds it.
struct AccessValue
{
    enum class Kind {
        Null,
        Integer,  // Byte, Integer, Long Integer, Yes/No (-1 or 0)
        Real,     // Single, Double
        Decimal,  // Currency, Decimal: exact decimal text in `text`
        Text,     // Text, Memo, Replication ID
        DateTime, // days since 1899-12-30 in `real`
        Binary,   // OLE object, Binary: not carried over
    };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    bool single = false; // a Single: its text is the float's shortest
    // A text with a character that could not be read as it is in the file
    // (a byte the Jet 3 code page does not define, a broken UTF-16 pair):
    // it stands there as "?" or U+FFFD.
    bool lossy = false;
    QString text;
};

class AccessTable;

// An Access (Jet 3 or Jet 4) file opened for reading through mdbtools.
// Text values are read from the row bytes by this layer rather than by the
// library's text conversion, which turns a zero-length text into NULL and a
// character outside the Basic Multilingual Plane into "??", and date values
// likewise, as the library's conversion loses dates before 1899-12-30.
// Every failure throws EngineError with an Arabic message naming the file.
class AccessFile
{
public:
    struct Object
    {
        QString name;
        bool isQuery = false; // a stored query rather than a table
    };

    // Opens the file; the header must have been checked to be Jet 3 or 4.
    AccessFile(const QString &path, const JetHeader &header);
    ~AccessFile();
    AccessFile(const AccessFile &) = delete;
    AccessFile &operator=(const AccessFile &) = delete;

    const JetHeader &header() const { return m_header; }
    QString path() const { return m_path; }
    // The user tables and stored queries, in catalogue order.
    QList<Object> objects() const { return m_objects; }
    std::unique_ptr<AccessTable> table(const QString &name);

    // Reads the first page of a file (for readJetHeader).
    static QByteArray firstPage(const QString &path);

private:
    friend class AccessTable;
    QString m_path;
    JetHeader m_header;
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QList<Object> m_objects;
};

// A table of the file and its rows.
#include "import/accesstable.h"
