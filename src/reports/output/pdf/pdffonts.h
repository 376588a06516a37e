#pragma once

#include "reports/output/pdf/pdfobjects.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QMap>
#include <QRawFont>
#include <QString>

#include <optional>
#include <set>

// The fonts of a PDF file: each face embedded as the subset of glyphs the
// pages use, with their widths and the letters they stand for, so that a
// reader of the file finds words as written.

// Letters each glyph stands for: the font's own table read backwards, an
// Arabic letter's joining forms taken for the letter.
QHash<quint32, QString> lettersOf(const QRawFont &raw);

// A bracket turned in right-to-left text is the glyph of the other bracket.
// It goes down under a code of its own, 0x8000 above the glyph's, which
// the file maps back to the glyph and to the bracket it stands for: a
// reader then finds "( موجهو اللغات )" as written.
constexpr quint32 kTurned = 0x8000;

// One face of a font as the file embeds it: the glyphs used, kept under
// their own numbers, with the widths and the letters they stand for.
struct Face
{
    QRawFont raw;
    QByteArray name; // resource name, /F1
    int object = 0;  // the Type0 font
    std::set<quint32> used; // codes: glyphs, and turned glyphs above kTurned
    std::optional<QHash<quint32, QString>> letters;
    QHash<quint32, int> widths; // thousandths of the size, as the file states them
    std::optional<bool> room;
    bool embedded = true; // TrueType outlines, put into the file
    std::optional<std::pair<bool, bool>> ownStyle; // the face's file: bold, slanted

    // What the painter asks of `run` that the face's own file does not
    // draw: a bold of a face without one is stroked, a slant sheared.
    bool syntheticBold(const QRawFont &run) { return run.weight() >= QFont::DemiBold && !fileStyle().first; }
    bool syntheticSlant(const QRawFont &run) { return run.style() != QFont::StyleNormal && !fileStyle().second; }

    std::pair<bool, bool> fileStyle()
    {
        if (!ownStyle) {
            // OS/2: the weight class at 4, the selection flags at 62
            // (italic 0x01, bold 0x20, oblique 0x200).
            const QByteArray os2 = raw.fontTable("OS/2");
            const uint weight = os2.size() >= 6 ? uint(uchar(os2[4])) << 8 | uchar(os2[5]) : 400;
            const uint flags = os2.size() >= 64 ? uint(uchar(os2[62])) << 8 | uchar(os2[63]) : 0;
            ownStyle = std::pair(weight >= QFont::DemiBold || (flags & 0x20), (flags & 0x201) != 0);
        }
        return *ownStyle;
    }

    const QHash<quint32, QString> &lettersOfGlyphs()
    {
        if (!letters)
            letters = lettersOf(raw);
        return *letters;
    }

    // A face of more glyphs than that has no room for turned codes.
    bool roomForTurned()
    {
        if (!room) {
            const QByteArray maxp = raw.fontTable("maxp");
            const uint glyphs = maxp.size() >= 6 ? uint(uchar(maxp[4])) << 8 | uchar(maxp[5]) : 0;
            room = glyphs > 0 && glyphs < kTurned;
        }
        return *room;
    }

    quint32 code(quint32 glyph, bool rightToLeft)
    {
        if (!rightToLeft || glyph >= kTurned || !roomForTurned())
            return glyph;
        const QString letter = lettersOfGlyphs().value(glyph);
        return letter.size() == 1 && letter.at(0).hasMirrored() ? glyph | kTurned : glyph;
    }

    quint32 glyphOf(quint32 code) { return (code & kTurned) && roomForTurned() ? code & ~kTurned : code; }

    QString letterOf(quint32 code)
    {
        const bool turned = (code & kTurned) && roomForTurned();
        const QString letter = lettersOfGlyphs().value(turned ? code & ~kTurned : code);
        if (turned && !letter.isEmpty())
            return QString(letter.at(0).mirroredChar());
        return letter;
    }
};

// The faces of one file, as the pages use them.
class PdfFonts
{
public:
    // The face of a run's font; a new face takes its object number from `file`.
    Face &faceOf(const QRawFont &raw, PdfObjects &file);

    // A glyph's width in thousandths of the size, as the file states it.
    static int width(Face &face, quint32 glyph);

    // Writes every embedded face's objects; a face whose subset cannot be
    // made fails the file.
    void write(PdfObjects &objects);

    // The /Font resources of the pages.
    QByteArray resources() const;

private:
    Face &lookUpFace(const QRawFont &raw, PdfObjects &file);
    static QByteArray unicodeMap(Face &face);

    QMap<QString, Face> m_faces; // nodes stay where they are as faces are added
    QRawFont m_lastRaw;
    Face *m_lastFace = nullptr;
};
