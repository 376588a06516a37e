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

// The rows of one table in the order Access keeps them: page by page as the
// table's usage map lists its pages, a row whose data moved to another page
// after an edit read at its old place, the moved data not again.
class AccessTable
{
public:
    ~AccessTable();
    QString name() const { return m_name; }
    QStringList columns() const { return m_columns; }
    // The row count the table's definition holds: what a reading that
    // reaches the end of an undamaged file returns.
    qint64 declaredRows() const { return m_declaredRows; }
    // An OLE object or binary column, whose values are not carried over.
    bool columnIsBinary(int column) const;

    // Reads the next row; false at the end. Throws when the file is damaged.
    bool next();
    const std::vector<AccessValue> &row() const { return m_row; }

private:
    friend class AccessFile;
    AccessTable(AccessFile &file, void *table, const QString &name, quint32 definitionPage);
    std::vector<quint32> dataPages() const;
    void loadPage(quint32 page);
    void readRowAt(int row);
    void readValue(int column, const void *field);
    QByteArray memoBytes(int start, int size);
    [[noreturn]] void damaged() const;

    AccessFile &m_file;
    void *m_table; // MdbTableDef
    QString m_name;
    QStringList m_columns;
    std::vector<int> m_types;
    qint64 m_declaredRows = 0;
    quint32 m_definitionPage = 0;
    qint64 m_filePages = 0;
    std::vector<quint32> m_pages; // the table's data pages, in usage-map order
    size_t m_nextPage = 0;
    qint64 m_loaded = -1; // the page in the library's page buffer
    quint32 m_page = 0;   // the page whose rows are being read
    int m_rowsOnPage = 0;
    int m_nextRow = 0;
    std::vector<AccessValue> m_row;
    std::vector<unsigned char> m_fields; // MdbField[num_cols]
};
