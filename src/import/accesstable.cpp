/*
 * Reads one Access table's rows directly from the library's page buffer. The constructor takes the
 * column names and types from the library's table definition and checks the usage map's page list
 * against the file's page count. next() walks those pages and each page's row-offset table,
 * following a pointer row to the page its data moved to. readRowAt() has the library split a row
 * into fields, and readValue() turns each field into an AccessValue in m_row. The library has one
 * page buffer, and loadPage() records which page it holds, so any code that reads pg_buf must load
 * its page first.
 */
#include "import/accesstable.h"
#include "import/mdbpages.h"

#include "import/accessvalues.h"
#include "data/database.h"
#include "data/engineerror.h"

#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;
using namespace mdbpages;

// Takes over the library's table definition, which the destructor frees. m_fields is raw storage
// for one MdbField per column, sized for at least one field even when the table has no columns.
AccessTable::AccessTable(AccessFile &file, void *table, const QString &name, quint32 definitionPage)
    : m_file(file), m_table(table), m_name(name), m_definitionPage(definitionPage)
{
    auto *t = static_cast<MdbTableDef *>(table);
    for (guint i = 0; i < t->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        m_columns << QString::fromUtf8(col->name);
        m_types.push_back(col->col_type);
    }
    m_declaredRows = t->num_rows;
    m_row.resize(t->num_cols);
    m_fields.resize(sizeof(MdbField) * std::max<guint>(t->num_cols, 1));
    // The page count is the file size divided by the page size: a 4 MB file of 4096-byte pages has
    // 1024 pages. Any page number at or beyond that count lies outside the file.
    m_filePages = QFileInfo(file.m_path).size() / file.m_handle->mdb->fmt->pg_size;
    // Checked before any row is read: a map pointing outside the file is a
    // damaged file, which the library would follow to its end.
    m_pages = dataPages();
}

std::vector<quint32> AccessTable::dataPages() const
{
    auto *t = static_cast<MdbTableDef *>(m_table);
    const std::optional<std::vector<quint32>> pages = mapPages(m_file.m_handle->mdb, t->usage_map, t->map_sz, m_filePages);
    // An empty result from mapPages is taken as damage, so next() only walks pages already known
    // to lie inside the file.
    if (!pages)
        damaged();
    return *pages;
}

AccessTable::~AccessTable()
{
    mdb_free_tabledef(static_cast<MdbTableDef *>(m_table));
}

// Every type that readValue decodes counts as not binary. Any other type counts as binary, and
// readValue gives it only Kind::Binary.
bool AccessTable::columnIsBinary(int column) const
{
    switch (m_types.at(size_t(column))) {
    case MDB_BOOL: case MDB_BYTE: case MDB_INT: case MDB_LONGINT: case MDB_COMPLEX:
    case MDB_FLOAT: case MDB_DOUBLE: case MDB_DATETIME: case MDB_MONEY: case MDB_NUMERIC:
    case MDB_TEXT: case MDB_MEMO: case MDB_REPID:
        return false;
    default:
        return true;
    }
}

void AccessTable::damaged() const
{
    throw EngineError(u"ملف Access تالف أو ناقص: تعذرت قراءة صفوف الجدول %1 من %2"_s
                          .arg(m_name, shownPath(m_file.m_path)));
}

void AccessTable::loadPage(quint32 page)
{
    // A page already in the buffer is not read again. m_loaded is cleared before the read, so a
    // failed read (which throws) leaves no stale claim about the buffer.
    if (m_loaded == qint64(page))
        return;
    MdbHandle *mdb = m_file.m_handle->mdb;
    m_loaded = -1;
    if (mdb_read_pg(mdb, page) != mdb->fmt->pg_size)
        damaged();
    m_loaded = page;
}

bool AccessTable::next()
{
    MdbHandle *mdb = m_file.m_handle->mdb;
    // countAt is where the page's row count sits. Two-byte row offsets follow it, so row r's entry
    // is at countAt + 2 + 2r.
    const int countAt = mdb->fmt->row_count_offset;
    for (;;) {
        if (m_nextRow >= m_rowsOnPage) {
            if (m_nextPage >= m_pages.size())
                return false;
            // Moving to the next listed page resets both row cursors. A page that fails the owner
            // check below keeps m_rowsOnPage at 0, so the loop goes on to the page after it.
            m_page = m_pages[m_nextPage++];
            loadPage(m_page);
            m_nextRow = m_rowsOnPage = 0;
            // The map may list a page that is not (or no longer) this table's.
            if (mdb->pg_buf[0] != dataPageType || qFromLittleEndian<quint32>(mdb->pg_buf + 4) != m_definitionPage)
                continue;
            m_rowsOnPage = qFromLittleEndian<quint16>(mdb->pg_buf + countAt);
            // The offset table must fit inside the page. For example, with countAt 12 and
            // 4096-byte pages, 12 + 2 + 2n ≤ 4096 allows at most 2041 rows.
            if (countAt + 2 + 2 * m_rowsOnPage > mdb->fmt->pg_size)
                damaged();
            continue;
        }
        // The page is loaded again because following a pointer on an earlier call may have left
        // another page in the buffer.
        loadPage(m_page);
        const int row = m_nextRow++;
        const quint16 place = qFromLittleEndian<quint16>(mdb->pg_buf + countAt + 2 + 2 * row);
        if (place & movedRow)
            continue; // deleted, or read where its pointer stands
        if (!(place & pointerRow)) {
            readRowAt(row);
            return true;
        }
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb, row, &start, &size) != 0 || size < 4)
            damaged();
        // A pointer row's first four bytes name where the data went: the upper 24 bits give the
        // page and the low 8 bits the row. For example, 0x00012A03 is row 3 on page 0x12A (298).
        const quint32 target = qFromLittleEndian<quint32>(mdb->pg_buf + (start & offsetMask));
        const quint32 targetPage = target >> 8;
        const int targetRow = int(target & 0xff);
        // Page 0 and pages past the end of the file are refused before the library is asked to
        // read them.
        if (targetPage == 0 || qint64(targetPage) >= m_filePages)
            damaged();
        loadPage(targetPage);
        // The target must be a data page of this same table, with the named row present on it.
        if (mdb->pg_buf[0] != dataPageType || qFromLittleEndian<quint32>(mdb->pg_buf + 4) != m_definitionPage
            || targetRow >= qFromLittleEndian<quint16>(mdb->pg_buf + countAt))
            damaged();
        const quint16 moved = qFromLittleEndian<quint16>(mdb->pg_buf + countAt + 2 + 2 * targetRow);
        // The target entry must carry the moved flag and not the pointer flag. A pointer to a
        // pointer, or to a row that is not marked moved, is damage.
        if ((moved & (movedRow | pointerRow)) != movedRow)
            damaged();
        // The buffer now holds the target page; the next call loads m_page again.
        readRowAt(targetRow);
        return true;
    }
}

void AccessTable::readRowAt(int row)
{
    auto *t = static_cast<MdbTableDef *>(m_table);
    MdbHandle *mdb = m_file.m_handle->mdb;
    // The row's fields are read from its bytes on the page in pg_buf, as the
    // library's bound values lose what the comment above AccessFile says.
    int start = 0;
    size_t size = 0;
    // Works on whatever page pg_buf holds, so the caller must load the row's page first. The start
    // offset keeps only the bits under offsetMask.
    if (mdb_find_row(mdb, row, &start, &size) != 0)
        damaged();
    start &= offsetMask;
    auto *fields = reinterpret_cast<MdbField *>(m_fields.data());
    const int count = mdb_crack_row(t, start, size, fields);
    if (count < 0)
        damaged();
    // Every column is reset to Null first. Otherwise a column missing from the split fields would
    // keep the previous row's value, since m_row is reused.
    for (auto &v : m_row)
        v.kind = AccessValue::Kind::Null;
    // Fields are placed by their colnum, which is checked against the column count, not by their
    // position in the list.
    for (guint i = 0; i < t->num_cols && int(i) < count; ++i) {
        const int column = fields[i].colnum;
        if (column < 0 || column >= int(m_row.size()))
            damaged();
        readValue(column, &fields[i]);
    }
}

QByteArray AccessTable::memoBytes(int start, int size)
{
    MdbHandle *mdb = m_file.m_handle->mdb;
    const size_t pageSize = size_t(mdb->fmt->pg_size);
    if (size < MDB_MEMO_OVERHEAD)
        damaged();
    // The value in the row is a header: a 32-bit word of flags and length, then a page/row
    // reference at offset 4. Bit 31 means the bytes follow in the row itself. Bit 30 means a
    // single long-value row holds them. Neither bit means a chain, which ends at reference 0 or
    // once the length is reached.
    const quint32 head = qFromLittleEndian<quint32>(mdb->pg_buf + start);
    // The low 30 bits are the length: a head of 0x40000010 is a single row of 16 bytes.
    const quint32 length = head & 0x3fffffff;
    if (head & 0x80000000) // kept in the row itself
        return QByteArray(reinterpret_cast<const char *>(mdb->pg_buf + start + MDB_MEMO_OVERHEAD),
                          size - MDB_MEMO_OVERHEAD);
    // A length above 2^28 bytes (268,435,456) is taken as damage, which also bounds the reserve
    // below.
    if (length > (1u << 28))
        damaged();

    // One long-value row, or a chain of them each starting with the next one's place.
    const bool single = head & 0x40000000;
    if ((head & 0xc0000000) == 0xc0000000)
        damaged();
    qint32 pageRow = qFromLittleEndian<qint32>(mdb->pg_buf + start + 4);
    QByteArray bytes;
    bytes.reserve(qsizetype(length));
    for (int hop = 0; pageRow != 0; ++hop) {
        void *buffer = nullptr;
        int offset = 0;
        size_t rowSize = 0;
        // The hop limit ends a chain that never reaches reference 0, as one that loops back on
        // itself would not.
        if (hop > 100000 || mdb_find_pg_row(mdb, pageRow, &buffer, &offset, &rowSize) != 0)
            damaged();
        offset &= offsetMask;
        // mdb_find_pg_row gives the buffer holding the row. The row's span must lie inside one
        // page before it is copied.
        if (size_t(offset) + rowSize > pageSize)
            damaged();
        const auto *row = static_cast<const unsigned char *>(buffer) + offset;
        if (single) {
            // A single row may hold more than the length; only the length's worth of bytes is
            // kept.
            bytes.append(reinterpret_cast<const char *>(row), qsizetype(std::min<size_t>(rowSize, length)));
            break;
        }
        if (rowSize < 4)
            damaged();
        pageRow = qFromLittleEndian<qint32>(row);
        bytes.append(reinterpret_cast<const char *>(row + 4), qsizetype(rowSize - 4));
        if (bytes.size() >= qsizetype(length))
            break;
    }
    // A chain that ends short of the length is damage; one that gives more is cut to the length.
    if (bytes.size() < qsizetype(length))
        damaged();
    bytes.truncate(qsizetype(length));
    return bytes;
}

void AccessTable::readValue(int column, const void *fieldPointer)
{
    const auto &field = *static_cast<const MdbField *>(fieldPointer);
    MdbHandle *mdb = m_file.m_handle->mdb;
    AccessValue &v = m_row[size_t(column)];
    const int type = m_types[size_t(column)];
    // These flags are reset because the entries of m_row are reused from row to row.
    v.single = false;
    v.lossy = false;
    if (type == MDB_BOOL) { // the null bit is the value
        v.kind = AccessValue::Kind::Integer;
        v.integer = field.is_null ? 0 : -1;
        return;
    }
    if (field.is_null)
        return;
    const int start = field.start;
    const int size = field.siz;
    // The field's bytes must lie inside the page before p is read from.
    if (start < 0 || size < 0 || start + size > mdb->fmt->pg_size)
        damaged();
    const unsigned char *p = mdb->pg_buf + start;
    auto needs = [&](int bytes) {
        if (size < bytes)
            damaged();
    };
    switch (type) {
    case MDB_BYTE:
        needs(1);
        v.kind = AccessValue::Kind::Integer;
        v.integer = p[0];
        break;
    case MDB_INT:
        needs(2);
        v.kind = AccessValue::Kind::Integer;
        v.integer = qFromLittleEndian<qint16>(p);
        break;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        needs(4);
        v.kind = AccessValue::Kind::Integer;
        v.integer = qFromLittleEndian<qint32>(p);
        break;
    case MDB_FLOAT:
        needs(4);
        v.kind = AccessValue::Kind::Real;
        v.real = qFromLittleEndian<float>(p);
        v.single = true;
        break;
    case MDB_DOUBLE:
        needs(8);
        v.kind = AccessValue::Kind::Real;
        v.real = qFromLittleEndian<double>(p);
        break;
    case MDB_DATETIME:
        needs(8);
        v.kind = AccessValue::Kind::DateTime;
        v.real = qFromLittleEndian<double>(p);
        break;
    case MDB_MONEY: {
        needs(8);
        // Currency: a whole number of ten-thousandths.
        const qint64 units = qFromLittleEndian<qint64>(p);
        // The magnitude is taken unsigned so that even the most negative value can be negated. For
        // example, units -123450 gives 12 and a rest of 3450; the padded fraction "3450" loses its
        // trailing zero to give "345", and the text is "-12.345".
        const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
        QString text = QString::number(magnitude / 10000);
        if (const quint64 rest = magnitude % 10000) {
            QString fraction = QStringLiteral("%1").arg(rest, 4, 10, QLatin1Char('0'));
            while (fraction.endsWith(u'0'))
                fraction.chop(1);
            text += u'.' + fraction;
        }
        v.kind = AccessValue::Kind::Decimal;
        v.text = units < 0 ? u'-' + text : text;
        break;
    }
    case MDB_NUMERIC: {
        // Makes sure 17 bytes are present before the library reads the value at start with the
        // column's scale and precision. The returned string is freed with g_free.
        needs(17);
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(static_cast<MdbTableDef *>(m_table)->columns, guint(column)));
        char *text = mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec);
        v.kind = AccessValue::Kind::Decimal;
        v.text = QString::fromUtf8(text);
        g_free(text);
        break;
    }
    case MDB_TEXT:
    case MDB_MEMO: {
        const QByteArray bytes = type == MDB_TEXT
            ? QByteArray(reinterpret_cast<const char *>(p), size)
            : memoBytes(start, size);
        v.kind = AccessValue::Kind::Text;
        // Jet 4 bytes are decoded here. Unpaired surrogate halves are replaced, and the value is
        // marked lossy.
        if (m_file.m_header.format == JetHeader::Format::Jet4) {
            v.text = decodeJet4Text(bytes);
            if (!v.text.isValidUtf16()) {
                // Half a pair stands for nothing: the replacement character takes its place.
                for (qsizetype i = 0; i < v.text.size(); ++i) {
                    const QChar c = v.text.at(i);
                    if (c.isHighSurrogate() && i + 1 < v.text.size() && v.text.at(i + 1).isLowSurrogate())
                        ++i;
                    else if (c.isSurrogate())
                        v.text[i] = QChar(QChar::ReplacementCharacter);
                }
                v.lossy = true;
            }
        } else if (bytes.isEmpty()) {
            v.text.clear();
        } else {
            // Jet 3 text is in the file's code page, which the library
            // converts, putting "?" for a byte the code page lacks.
            QByteArray out(bytes.size() * 4 + 1, '\0');
            const int n = mdb_unicode2ascii(mdb, bytes.constData(), size_t(bytes.size()), out.data(), size_t(out.size()));
            // A negative count from the library gives empty text.
            v.text = QString::fromUtf8(out.constData(), std::max(n, 0));
            // The value is lossy when the conversion added question marks. For example, input with
            // one '?' that comes out with three means two bytes had no character in the code page.
            v.lossy = v.text.count(u'?') != bytes.count('?');
        }
        break;
    }
    case MDB_REPID: {
        needs(16);
        // The 16 bytes of a replication ID are turned into text by the library and freed with
        // g_free.
        char *text = mdb_uuid_to_string(mdb->pg_buf, start);
        v.kind = AccessValue::Kind::Text;
        v.text = QString::fromUtf8(text);
        g_free(text);
        break;
    }
    default:
        // Other types keep no bytes; only their kind is set.
        v.kind = AccessValue::Kind::Binary;
        break;
    }
}
