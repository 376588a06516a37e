/*
 * Tests readJetHeader, which reads the first 4096-byte page of a Jet database file and reports its
 * format, its password and its code page, or nothing when the page is not a Jet header. Pages come
 * either from fixture files or from a fixture page passed through withJetPassword with a chosen
 * password. The password rows cover Jet 4 pages with plain, Arabic and twenty-character passwords,
 * plus Jet 3 pages. The notJet rows must give no header at all. One last check patches a format
 * byte to get the Newer format.
 */
#include "import/jetheader.h"
#include "jetpassword.h"

#include <QtEndian>
#include <QtTest>
#include <array>

using namespace jettesting;

namespace {

// Reads at most the first 4096 bytes of a fixture under the VELMORA_IMPORT_FIXTURES directory. It
// returns an empty array if the file cannot be opened, which makes the later QVERIFY(header) fail
// rather than crash.
QByteArray page0(const QString &fixture)
{
    QFile file(QStringLiteral(VELMORA_IMPORT_FIXTURES "/") + fixture);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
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
        // The format enum is stored as an int so it can use a plain int column; it is cast back
        // for the comparison.
        const int jet3 = int(JetHeader::Format::Jet3), jet4 = int(JetHeader::Format::Jet4);
        const QByteArray small = page0(QStringLiteral("access-small.mdb"));
        const QByteArray old = page0(QStringLiteral("access97-cp1256.mdb"));
        QTest::newRow("Jet 4, no password") << small << jet4 << QString() << 1252;
        QTest::newRow("Jet 4, the office password")
            << page0(QStringLiteral("access-password.mdb")) << jet4 << QStringLiteral("Quastroliv") << 1252;
        // The same Jet 4 fixture page is reused with different passwords given to withJetPassword,
        // so each row differs only in the password.
        QTest::newRow("Jet 4, another password") << withJetPassword(small, QStringLiteral("Kalam 2024"))
                                                 << jet4 << QStringLiteral("Kalam 2024") << 1252;
        QTest::newRow("Jet 4, Arabic password") << withJetPassword(small, QStringLiteral("كلمة"))
                                                << jet4 << QStringLiteral("كلمة") << 1252;
        // Twenty characters is the longest password tried here.
        QTest::newRow("Jet 4, twenty characters")
            << withJetPassword(small, QStringLiteral("abcdefghijklmnopqrst")) << jet4
            << QStringLiteral("abcdefghijklmnopqrst") << 1252;
        // The Jet 3 fixture expects code page 1256, while the Jet 4 pages expect 1252.
        QTest::newRow("Jet 3, no password") << old << jet3 << QString() << 1256;
        QTest::newRow("Jet 3, a password") << withJetPassword(old, QStringLiteral("Quastroliv"))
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
        // The first 0x60 bytes of a real header are too short, so the header must be refused
        // rather than read past its end.
        QTest::newRow("cut inside the header") << small.left(0x60);
        // Padded to a full 4096-byte page, so the refusal comes from the content and not from the
        // length.
        QTest::newRow("SQLite file") << QByteArray("SQLite format 3\0", 16).leftJustified(4096, '\0');
        // The phrase appears away from the start of the page, so it must not be taken as the
        // signature.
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
        // A Newer page is still reported as a header, but its password is expected to be empty.
        QVERIFY(header->password.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestJetHeader)
#include "tst_jetheader.moc"
