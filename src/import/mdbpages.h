#pragma once

// What the file and its tables share of mdbtools: the library's handle and
// the layout of Jet pages. Not for use outside src/import/access*.cpp.

#include "import/accessfile.h"

#include <QtGlobal>
#include <optional>
#include <vector>

// glib first: mdbtools.h includes it inside extern "C", where its C++
// parts do not compile.
#include <glib.h>
#include <mdbtools.h>

namespace mdbpages {

constexpr int offsetMask = 0x1fff;
// Flags of a row's place on a data page: deleted is both; the pointer left
// where an edited row lay has the first alone, its data moved elsewhere the
// second alone.
constexpr quint16 pointerRow = 0x4000;
constexpr quint16 movedRow = 0x8000;
constexpr unsigned char dataPageType = 0x01;

// The pages a table's usage map lists, in its order; nullopt when the map
// is missing, of no known kind, or lists a page the file does not have.
std::optional<std::vector<quint32>> mapPages(MdbHandle *mdb, const unsigned char *map, size_t size, qint64 filePages);

} // namespace mdbpages

struct AccessFile::Handle
{
    MdbHandle *mdb = nullptr;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};
