#pragma once

#include <QStringView>

// A hash of a report's texts for the caches of the layout and the painting.
// Words and cell values are short and looked up several times a cell: Qt's
// string hash, made to resist chosen keys, costs more than the rest of a
// look-up, and a report's own texts need no such care.
inline size_t textHash(QStringView text, size_t seed) noexcept
{
    quint64 h = 0xcbf29ce484222325ULL ^ seed; // FNV-1a
    for (const QChar c : text)
        h = (h ^ c.unicode()) * 0x100000001b3ULL;
    return size_t(h ^ (h >> 32));
}
