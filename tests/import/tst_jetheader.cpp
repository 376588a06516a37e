#include "import/jetheader.h"

#include <QtEndian>
#include <QtTest>
#include <array>

namespace {

QByteArray page0(const QString &fixture)
{
    QFile file(QStringLiteral(VELMORA_IMPORT_FIXTURES "/") + fixture);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

// The header mask written out here from its description, independently of
// the reader: RC4 with the key C7 DA 39 6B over bytes 0x18..0x97.
void rc4Mask(QByteArray &page)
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
QByteArray withPassword(QByteArray page, const QString &password)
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

} // namespace

class TestJetHeader : public QObject
{
    Q_OBJECT
private slots:
    void password_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("codePage");
        const int jet3 = int(JetHeader::Format::Jet3), jet4 = int(JetHeader::Format::Jet4);
        const QByteArray small = page0(QStringLiteral("access-small.mdb"));
        const QByteArray old = page0(QStringLiteral("access97-cp1256.mdb"));
        QTest::newRow("Jet 4, no password") << small << jet4 << QString() << 1252;
        QTest::newRow("Jet 4, the office password")
            << page0(QStringLiteral("access-password.mdb")) << jet4 << QStringLiteral("Quastroliv") << 1252;
        QTest::newRow("Jet 4, another password") << withPassword(small, QStringLiteral("Kalam 2024"))
                                                 << jet4 << QStringLiteral("Kalam 2024") << 1252;
        QTest::newRow("Jet 4, Arabic password") << withPassword(small, QStringLiteral("كلمة"))
                                                << jet4 << QStringLiteral("كلمة") << 1252;
        QTest::newRow("Jet 4, twenty characters")
            << withPassword(small, QStringLiteral("abcdefghijklmnopqrst")) << jet4
            << QStringLiteral("abcdefghijklmnopqrst") << 1252;
        QTest::newRow("Jet 3, no password") << old << jet3 << QString() << 1256;
        QTest::newRow("Jet 3, a password") << withPassword(old, QStringLiteral("Quastroliv"))
                                           << jet3 << QStringLiteral("Quastroliv") << 1256;
    }
    void password()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, format);
        QFETCH(QString, password);
        QFETCH(int, codePage);
        const std::optional<JetHeader> header = readJetHeader(page);
        QVERIFY(header);
        QCOMPARE(int(header->format), format);
        QCOMPARE(header->password, password);
        QCOMPARE(int(header->codePage), codePage);
    }

    void notJet_data()
    {
        QTest::addColumn<QByteArray>("page");
        const QByteArray small = page0(QStringLiteral("access-small.mdb"));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut inside the header") << small.left(0x60);
        QTest::newRow("SQLite file") << QByteArray("SQLite format 3\0", 16).leftJustified(4096, '\0');
        QTest::newRow("text") << QByteArray("Standard Jet DB but not at the start").leftJustified(4096, ' ');
    }
    void notJet()
    {
        QFETCH(QByteArray, page);
        QVERIFY(!readJetHeader(page));
    }

    void newerFormatIsNamed()
    {
        QByteArray page = page0(QStringLiteral("access-small.mdb"));
        page[0x14] = 3; // Access 2010
        const std::optional<JetHeader> header = readJetHeader(page);
        QVERIFY(header);
        QCOMPARE(header->format, JetHeader::Format::Newer);
        QVERIFY(header->password.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestJetHeader)
#include "tst_jetheader.moc"
