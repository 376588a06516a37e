#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Writing a PDF file's syntax: numbers of the content streams, hex codes,
// text strings.

// `v` and a space; two decimals are a hundredth of a pixel.
void number(QByteArray &out, double v);
// Four hex digits.
void hex4(QByteArray &out, quint32 v);
// A two-byte code inside a literal string "( )": its bytes as they are,
// half the room of hex digits in a page's text, those a string cannot
// hold bare escaped.
void codeBytes(QByteArray &out, quint32 v);
// A text string of the file: UTF-16 with its byte order mark, in hex.
QByteArray textString(const QString &s);

// The numbered objects of a PDF file, written one after the other as they
// are ready, and the table that finds them. A number is reserved first, so
// that objects can name each other before they are written.
class PdfObjects
{
public:
    explicit PdfObjects(const QString &path);

    int reserve();
    void object(int n, const QByteArray &body);
    // A stream, compressed.
    void stream(int n, const QByteArray &dict, const QByteArray &data);

    // Something the file needs could not be made: the file is not good.
    void fail() { m_ok = false; }
    bool ok() const { return m_ok; }

    // Writes the table of objects and the trailer, and closes the file;
    // false when any of it could not be written.
    bool finish(int catalog, int info);

private:
    void write(const QByteArray &data);

    QFile m_file;
    bool m_ok = false;
    QList<qint64> m_offsets;
};
