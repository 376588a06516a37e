#include "import/accessfile.h"
#include "import/mdbpages.h"

#include "import/accessvalues.h"
#include "data/database.h"
#include "data/engineerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;
using namespace mdbpages;

namespace mdbpages {

// The pages a table's usage map lists, in its order; nullopt when the map
// is missing, of no known kind, or lists a page the file does not have.
std::optional<std::vector<quint32>> mapPages(MdbHandle *mdb, const unsigned char *map, size_t size, qint64 filePages)
{
    if (!map || size < 5)
        return std::nullopt;
    std::vector<quint32> pages;
    bool inside = true;
    auto take = [&](quint64 page) {
        inside = inside && page != 0 && qint64(page) < filePages;
        pages.push_back(quint32(page));
    };
    if (map[0] == 0) {
        // A start page, then one bit a page.
        const quint32 start = qFromLittleEndian<quint32>(map + 1);
        for (size_t byte = 5; byte < size && inside; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                if (map[byte] & (1 << bit))
                    take(quint64(start) + (byte - 5) * 8 + quint64(bit));
    } else if (map[0] == 1) {
        // Pages of bits, each covering the pages that fit its bits.
        const size_t pageSize = size_t(mdb->fmt->pg_size);
        const quint64 perMapPage = (pageSize - 4) * 8;
        for (size_t entry = 0; 1 + entry * 4 + 4 <= size && inside; ++entry) {
            const quint32 mapPage = qFromLittleEndian<quint32>(map + 1 + entry * 4);
            if (mapPage == 0)
                continue;
            if (qint64(mapPage) >= filePages || mdb_read_alt_pg(mdb, mapPage) != mdb->fmt->pg_size)
                return std::nullopt;
            for (size_t byte = 4; byte < pageSize; ++byte)
                for (int bit = 0; bit < 8; ++bit)
                    if (mdb->alt_pg_buf[byte] & (1 << bit))
                        take(entry * perMapPage + (byte - 4) * 8 + quint64(bit));
        }
    } else {
        return std::nullopt;
    }
    if (!inside)
        return std::nullopt;
    return pages;
}

} // namespace mdbpages



QByteArray AccessFile::firstPage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(u"تعذر فتح ملف Access: %1"_s.arg(shownPath(path)));
    return file.read(4096);
}

AccessFile::AccessFile(const QString &path, const JetHeader &header)
    : m_path(path), m_header(header), m_handle(std::make_unique<Handle>())
{
    const QByteArray name = QFile::encodeName(path);
    m_handle->mdb = mdb_open(name.constData(), MDB_NOFLAGS);
    if (!m_handle->mdb)
        throw EngineError(u"ملف Access تالف أو ناقص: تعذر فتحه: %1"_s.arg(shownPath(path)));
    // The catalogue is a table too, whose definition is the third page.
    const qint64 filePages = QFileInfo(path).size() / m_handle->mdb->fmt->pg_size;
    guint catalogueRows = 0;
    {
        MdbCatalogEntry catalogue{};
        catalogue.mdb = m_handle->mdb;
        catalogue.object_type = MDB_TABLE;
        catalogue.table_pg = 2;
        std::strcpy(catalogue.object_name, "MSysObjects");
        MdbTableDef *table = filePages > 2 ? mdb_read_table(&catalogue) : nullptr;
        const bool inside = table && mapPages(m_handle->mdb, table->usage_map, table->map_sz, filePages);
        if (table) {
            catalogueRows = table->num_rows;
            mdb_free_tabledef(table);
        }
        if (!inside)
            throw EngineError(u"ملف Access تالف أو ناقص: تعذرت قراءة قائمة جداوله من %1"_s.arg(shownPath(path)));
    }
    // Every row of the catalogue is read, or a lost page would pass for a file without those tables.
    if (!mdb_read_catalog(m_handle->mdb, MDB_ANY) || m_handle->mdb->catalog->len != catalogueRows)
        throw EngineError(u"ملف Access تالف أو ناقص: تعذرت قراءة قائمة جداوله من %1"_s.arg(shownPath(path)));
    GPtrArray *catalog = m_handle->mdb->catalog;
    // Every table's page map, the system's too, lists pages of the file: a
    // map pointing outside it is a damaged or cut file, which the library
    // would otherwise follow wherever it leads.
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (entry->object_type != MDB_TABLE)
            continue;
        MdbTableDef *table = qint64(entry->table_pg) < filePages ? mdb_read_table(entry) : nullptr;
        const bool inside = table && mapPages(m_handle->mdb, table->usage_map, table->map_sz, filePages);
        if (table)
            mdb_free_tabledef(table);
        if (!inside)
            throw EngineError(u"ملف Access تالف أو ناقص: تعذرت قراءة تعريف الجدول %1 من %2"_s
                                  .arg(QString::fromUtf8(entry->object_name), shownPath(path)));
    }
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        const QString objectName = QString::fromUtf8(entry->object_name);
        // "~" objects are the hidden queries Access keeps for forms and reports.
        if (objectName.startsWith(u'~'))
            continue;
        if (mdb_is_user_table(entry))
            m_objects.append({objectName, false});
        else if (entry->object_type == MDB_QUERY)
            m_objects.append({objectName, true});
    }
}

AccessFile::~AccessFile() = default;

std::unique_ptr<AccessTable> AccessFile::table(const QString &name)
{
    GPtrArray *catalog = m_handle->mdb->catalog;
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (!mdb_is_user_table(entry) || QString::fromUtf8(entry->object_name) != name)
            continue;
        MdbTableDef *table = mdb_read_table(entry);
        if (!table || !mdb_read_columns(table)) {
            if (table)
                mdb_free_tabledef(table);
            throw EngineError(u"ملف Access تالف أو ناقص: تعذرت قراءة تعريف الجدول %1 من %2"_s
                                  .arg(name, shownPath(m_path)));
        }
        try {
            return std::unique_ptr<AccessTable>(new AccessTable(*this, table, name, quint32(entry->table_pg)));
        } catch (...) {
            mdb_free_tabledef(table);
            throw;
        }
    }
    throw EngineError(u"الجدول %1 غير موجود في ملف Access: %2"_s.arg(name, shownPath(m_path)));
}
