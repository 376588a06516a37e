#pragma once

// Damage done to a Jet 4 file the way a disk or a copy does it, for the
// tests of the import, the command line and the menu: one place that knows
// where a Jet 4 file keeps its catalogue, definitions and page maps.

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace jettesting {

constexpr qsizetype jet4Page = 4096;

// `bytes` (a Jet 4 file holding the staff table) with one kind of damage:
// "map pointer outside the file", "map pointer to another row", "map bits
// flipped", "a staff page zeroed", "a page of the catalogue zeroed", "the
// staff definition zeroed", "the catalogue zeroed", "the last page cut off",
// "version byte read as Jet 3", "version byte read as newer". Empty for a
// kind it does not know.
inline QByteArray damagedAccessFile(QByteArray bytes, const QString &damage)
{
    // The staff table's definition: the only one naming the field Num14.
    const QByteArray num14 = QByteArray("N\0u\0m\0001\0004\0", 10);
    qsizetype definition = -1;
    for (qsizetype page = 0; page * jet4Page < bytes.size() && definition < 0; ++page)
        if (bytes.at(page * jet4Page) == 0x02 && bytes.mid(page * jet4Page, jet4Page).contains(num14))
            definition = page;
    if (definition <= 0)
        return {}; // not a file these kinds of damage know
    const qsizetype at = definition * jet4Page;
    constexpr qsizetype usageMap = 55; // the row holding the table's page map: row byte, 3 page bytes
    if (damage == QStringLiteral("map pointer outside the file")) {
        bytes[at + usageMap + 3] = char(bytes.at(at + usageMap + 3) ^ 0x01);
    } else if (damage == QStringLiteral("map pointer to another row")) {
        bytes[at + usageMap] = char(bytes.at(at + usageMap) ^ 0x01);
    } else if (damage == QStringLiteral("map bits flipped")) {
        // The map row holds the bits of the pages the staff lie on: every bit set.
        const quint32 pageRow = qFromLittleEndian<quint32>(bytes.constData() + at + usageMap);
        const qsizetype mapPage = qsizetype(pageRow >> 8) * jet4Page;
        const int row = int(pageRow & 0xff);
        const qsizetype start = mapPage + (qFromLittleEndian<quint16>(bytes.constData() + mapPage + 14 + 2 * row) & 0x1fff);
        for (qsizetype i = start + 5; i < start + 40; ++i)
            bytes[i] = char(0xff);
    } else if (damage == QStringLiteral("a staff page zeroed") || damage == QStringLiteral("a page of the catalogue zeroed")) {
        // The catalogue's rows belong to the definition on the third page.
        const quint32 owner = damage.contains(QStringLiteral("staff")) ? quint32(definition) : 2;
        for (qsizetype page = 1; page * jet4Page < bytes.size(); ++page)
            if (bytes.at(page * jet4Page) == 0x01
                && qFromLittleEndian<quint32>(bytes.constData() + page * jet4Page + 4) == owner) {
                bytes.replace(page * jet4Page, jet4Page, QByteArray(jet4Page, '\0'));
                break;
            }
    } else if (damage == QStringLiteral("the staff definition zeroed")) {
        bytes.replace(at, jet4Page, QByteArray(jet4Page, '\0'));
    } else if (damage == QStringLiteral("the catalogue zeroed")) {
        bytes.replace(2 * jet4Page, jet4Page, QByteArray(jet4Page, '\0'));
    } else if (damage == QStringLiteral("the last page cut off")) {
        bytes.chop(jet4Page);
    } else if (damage == QStringLiteral("version byte read as Jet 3")) {
        bytes[0x14] = 0;
    } else if (damage == QStringLiteral("version byte read as newer")) {
        bytes[0x14] = 2;
    } else {
        return {}; // a kind of damage these tests do not know
    }
    return bytes;
}

} // namespace jettesting
