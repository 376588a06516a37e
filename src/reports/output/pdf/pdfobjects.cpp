/*
 * Writes a PDF file's objects straight to disk as they are produced and records each object's byte
 * offset, so that finish can emit the cross-reference table and trailer at the end. A caller first
 * gets numbers from reserve, then writes each one with object or stream. Numbers are 1-based
 * indexes into m_offsets. Any failed write or compression clears m_ok, and finish reports it after
 * closing. The free helpers append number tokens, hex digits and escaped string bytes to page
 * content.
 */
#include "reports/output/pdf/pdfobjects.h"

#include <QUuid>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Sizes the buffer to compressBound, then shrinks it to the size zlib actually wrote; returns
// empty when compress2 fails.
QByteArray compressed(const QByteArray &data, int level)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), level)
        != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

} // namespace

// The writers below fill a few bytes on the stack and append them at once:
// a page holds hundreds of thousands of numbers and codes.
void number(QByteArray &out, double v)
{
    // llround of an infinity or NaN is undefined, so such values are written as 0.
    if (!std::isfinite(v))
        v = 0;
    // Rounds to hundredths and prints the digits by hand. For example, -3.456 becomes -346 and is
    // written "-3.46 "; 2.5 is written "2.5 "; 4.0 is written "4 " with no point. A negative value
    // that rounds to 0 is written "0" without a minus sign.
    long long hundredths = std::llround(v * 100);
    char buf[32];
    int n = 0;
    if (hundredths < 0) {
        buf[n++] = '-';
        hundredths = -hundredths;
    }
    char whole[24];
    int w = 0;
    long long rest = hundredths / 100;
    const int frac = int(hundredths % 100);
    // A do-while, so that zero still yields "0". Digits come out least significant first and are
    // reversed by the loop below.
    do {
        whole[w++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    while (w)
        buf[n++] = whole[--w];
    // Trailing zeros are dropped: frac 5 gives ".05", and frac 50 gives ".5".
    if (frac) {
        buf[n++] = '.';
        buf[n++] = char('0' + frac / 10);
        if (frac % 10)
            buf[n++] = char('0' + frac % 10);
    }
    buf[n++] = ' ';
    out.append(buf, n);
}

// Only the low 16 bits of v are written; any higher bits are ignored.
void hex4(QByteArray &out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char buf[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(buf, 4);
}

// Writes the high byte, then the low byte. Each byte takes at most two characters, so four is
// enough. For example, 0x0A28 is written as \n\( .
void codeBytes(QByteArray &out, quint32 v)
{
    char buf[4];
    int n = 0;
    for (const char b : {char((v >> 8) & 0xFF), char(v & 0xFF)}) {
        switch (b) {
        case '(':
        case ')':
        case '\\':
            buf[n++] = '\\';
            buf[n++] = b;
            break;
        // A reader takes a bare line end in a string for a line feed.
        case '\r':
            buf[n++] = '\\';
            buf[n++] = 'r';
            break;
        case '\n':
            buf[n++] = '\\';
            buf[n++] = 'n';
            break;
        default:
            buf[n++] = b;
        }
    }
    out.append(buf, n);
}

// Each UTF-16 code unit becomes four hex digits after the FEFF mark, so a surrogate pair is
// written as its two units. An empty string gives <FEFF>.
QByteArray textString(const QString &s)
{
    QByteArray out = "<FEFF";
    for (QChar c : s)
        hex4(out, c.unicode());
    out += '>';
    return out;
}

PdfObjects::PdfObjects(const QString &path) : m_file(path)
{
    // If open fails, m_ok starts false, and the header write below fails too.
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

// Returns size after the push, so numbers run 1, 2, ... and n sits at index n-1. The -1 marks a
// number not yet written.
int PdfObjects::reserve()
{
    m_offsets.push_back(-1);
    return int(m_offsets.size());
}

void PdfObjects::write(const QByteArray &data)
{
    if (m_file.write(data) != data.size())
        m_ok = false;
}

void PdfObjects::object(int n, const QByteArray &body)
{
    // Records the byte position of "n 0 obj" before writing it. n must come from reserve; it is
    // not bounds-checked.
    m_offsets[n - 1] = m_file.pos();
    write(QByteArray::number(n) + " 0 obj\n" + body + "\nendobj\n");
}

void PdfObjects::stream(int n, const QByteArray &dict, const QByteArray &data)
{
    const QByteArray packed = compressed(data, Z_BEST_SPEED);
    // An empty result for non-empty data means zlib failed. The object is still written, with
    // /Length 0.
    if (packed.isEmpty() && !data.isEmpty())
        m_ok = false;
    m_offsets[n - 1] = m_file.pos();
    write(QByteArray::number(n) + " 0 obj\n<< " + dict + " /Length "
          + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n");
    write(packed);
    write("\nendstream\nendobj\n");
}

bool PdfObjects::finish(int catalog, int info)
{
    // startxref points at this position, the first byte of the table.
    const qint64 xref = m_file.pos();
    // The count includes object 0, the head of the free list with generation 65535.
    QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size() + 1)
                       + "\n0000000000 65535 f \n";
    for (qint64 offset : std::as_const(m_offsets)) {
        char line[24];
        // Each entry is exactly 20 bytes. A number that was reserved but never written (offset -1)
        // becomes a free entry, 0000000000 65535 f.
        std::snprintf(line, sizeof line, "%010lld %05d %c \n", static_cast<long long>(std::max<qint64>(offset, 0)),
                      offset < 0 ? 65535 : 0, offset < 0 ? 'f' : 'n');
        table += line;
    }
    // The file's identifier, by which readers and archives tell one file
    // from another: new for every file, the same in both halves as nothing
    // was changed since it was made.
    const QByteArray id = '<' + QUuid::createUuid().toRfc4122().toHex().toUpper() + '>';
    table += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root "
             + QByteArray::number(catalog) + " 0 R /Info " + QByteArray::number(info)
             + " 0 R /ID [" + id + ' ' + id + "] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    // A failed flush also makes the result false. The error is checked again after close.
    m_ok = m_ok && m_file.flush();
    m_file.close();
    return m_ok && m_file.error() == QFile::NoError;
}
