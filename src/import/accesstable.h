#pragma once

#include "import/accessfile.h"

#include <QString>
#include <QStringList>
#include <vector>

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
