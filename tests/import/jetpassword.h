#pragma once

// Writes a database password into a Jet header the way Jet keeps it, from
// the layout's description and independently of the reader under test.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <array>
#include <utility>

namespace jettesting {

// The header mask written out here from its description, independently of
// the reader: RC4 with the key C7 DA 39 6B over bytes 0x18..0x97.
inline void rc4Mask(QByteArray &page)
{
    const std::array<unsigned char, 4> key{0xC7, 0xDA, 0x39, 0x6B};
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[size_t(i % 4)]) % 256;
        std::swap(s[i], s[j]);
    }
    for (int n = 0x18, i = 0, j = 0; n < 0x98; ++n) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        page[n] = char(page[n] ^ s[(s[i] + s[j]) % 256]);
    }
}

// A header with `password` written where Jet 3 (20 bytes of the code page,
// Latin letters here) or Jet 4 (20 UTF-16LE units, XORed with the creation
// date's integer part) keeps it.
inline QByteArray withJetPassword(QByteArray page, const QString &password)
{
    rc4Mask(page);
    const bool jet4 = page.at(0x14) == 1;
    QByteArray field(jet4 ? 40 : 20, '\0');
    if (jet4) {
        for (int i = 0; i < password.size(); ++i)
            qToLittleEndian<quint16>(password.at(i).unicode(), field.data() + 2 * i);
        const double created = qFromLittleEndian<double>(page.constData() + 0x72);
        unsigned char mask[4];
        qToLittleEndian<qint32>(qint32(created), mask);
        for (int i = 0; i < field.size(); ++i)
            field[i] = char(field[i] ^ mask[i % 4]);
    } else {
        const QByteArray latin = password.toLatin1();
        field.replace(0, latin.size(), latin);
    }
    page.replace(0x42, field.size(), field);
    rc4Mask(page);
    return page;
}

} // namespace jettesting
