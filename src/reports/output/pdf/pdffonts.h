#pragma once

#include "reports/output/pdf/pdfobjects.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QMap>
#include <QRawFont>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <vector>

struct hb_font_t;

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
    std::vector<bool> seen; // the same, to look up
    std::vector<qint8> turns; // by glyph: whether it goes down turned (-1 not yet known)
    std::optional<QHash<quint32, QString>> letters;
    std::vector<int> widths; // by glyph, thousandths of the size as the file states them (-1 not yet known)
    std::optional<quint32> glyphs;
    bool embedded = true; // TrueType outlines, put into the file
    std::optional<std::pair<bool, bool>> ownStyle; // the face's file: bold, slanted
    // Letters of the glyphs the font's table does not name (a ligature, a
    // contextual form of its own), learnt from the texts they were shaped
    // from (pdfclusters.cpp); glyphs used and not yet learnt, with how
    // many texts were shaped without finding them.
    QHash<quint32, QString> shapedLetters;
    QHash<quint32, int> unexplained;
    std::shared_ptr<hb_font_t> shaper;
    // A glyph of several letters that no single code stands for (the name
    // of God without its alef) goes down as one code a letter, each a part
    // of its width: the glyph under the first, blank glyphs under the
    // rest. Readers that take one letter a code then read them all. Its
    // letters as they stand, left to right.
    QHash<quint32, QString> split;
    struct Part
    {
        quint32 glyph;
        QChar letter;
        int width;
        bool operator==(const Part &) const = default;
        friend size_t qHash(const Part &p, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, p.glyph, p.letter, p.width);
        }
    };
    QHash<Part, quint32> partCodes;
    QHash<quint32, Part> parts; // by code
    std::optional<quint32> blank;

    // A glyph that draws nothing (the space); 0 when the face has none.
    quint32 blankGlyph()
    {
        if (!blank) {
            const QList<quint32> g = raw.glyphIndexesForString(QStringLiteral(" "));
            blank = g.size() == 1 ? g.first() : 0;
        }
        return *blank;
    }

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

    quint32 glyphCount()
    {
        if (!glyphs) {
            const QByteArray maxp = raw.fontTable("maxp");
            glyphs = maxp.size() >= 6 ? uint(uchar(maxp[4])) << 8 | uchar(maxp[5]) : 0;
        }
        return *glyphs;
    }

    // A face of more glyphs than that has no room for turned codes.
    bool roomForTurned() { return glyphCount() > 0 && glyphCount() < kTurned; }

    quint32 code(quint32 glyph, bool rightToLeft)
    {
        if (!rightToLeft || glyph >= kTurned || !roomForTurned())
            return glyph;
        // Asked for every glyph of every right-to-left run: answered once a glyph.
        if (turns.empty())
            turns.assign(glyphCount(), -1);
        if (glyph >= turns.size())
            return glyph;
        qint8 &turned = turns[glyph];
        if (turned < 0) {
            const QString letter = lettersOfGlyphs().value(glyph);
            turned = letter.size() == 1 && letter.at(0).hasMirrored();
        }
        return turned ? glyph | kTurned : glyph;
    }

    quint32 glyphOf(quint32 code)
    {
        if (!parts.isEmpty())
            if (const auto p = parts.constFind(code); p != parts.cend())
                return p->glyph;
        return (code & kTurned) && roomForTurned() ? code & ~kTurned : code;
    }

    // The code of a part of a split glyph: codes are taken from the top
    // down, above the turned ones. 0 when there is no room.
    quint32 partCode(const Part &part)
    {
        if (const auto c = partCodes.constFind(part); c != partCodes.cend())
            return *c;
        const quint32 code = 0xFFFF - quint32(partCodes.size());
        if (!roomForTurned() || code <= kTurned + glyphCount())
            return 0;
        partCodes.insert(part, code);
        parts.insert(code, part);
        return code;
    }

    QString letterOf(quint32 code)
    {
        if (!parts.isEmpty())
            if (const auto p = parts.constFind(code); p != parts.cend())
                return QString(p->letter);
        const bool turned = (code & kTurned) && roomForTurned();
        const quint32 glyph = turned ? code & ~kTurned : code;
        QString letter = lettersOfGlyphs().value(glyph);
        if (letter.isEmpty())
            letter = shapedLetters.value(glyph);
        if (turned && letter.size() == 1)
            return QString(letter.at(0).mirroredChar());
        return letter;
    }

    // Notes a glyph put on the page: one without letters waits for its text.
    void use(quint32 code)
    {
        // Codes are two bytes.
        if (seen.empty())
            seen.assign(0x10000, false);
        if (seen[code & 0xFFFF])
            return;
        seen[code & 0xFFFF] = true;
        used.insert(code);
        const quint32 glyph = glyphOf(code);
        if (glyph != 0 && !lettersOfGlyphs().contains(glyph) && !shapedLetters.contains(glyph))
            unexplained.insert(glyph, 0);
    }

    // Whether some of `glyphs` wait for the letters they stand for.
    bool waitsForLetters(const QList<quint32> &glyphs) const
    {
        if (unexplained.isEmpty())
            return false;
        for (quint32 g : glyphs)
            if (unexplained.contains(g))
                return true;
        return false;
    }

    // Shapes `text` as the layout did and learns, from each cluster of
    // letters and the glyphs drawn for it, what the glyphs that wait stand
    // for; `glyphs` were drawn from it.
    void learnFrom(const QString &text, const QList<quint32> &glyphs);
};

// A shaper of the face: the tables the text layout shapes with, read
// through the raw font.
std::shared_ptr<hb_font_t> shaperOf(const QRawFont &raw);

// The faces of one file, as the pages use them.
class PdfFonts
{
public:
    // The face of a run's font; a new face takes its object number from `file`.
    Face &faceOf(const QRawFont &raw, PdfObjects &file);

    // A glyph's width in thousandths of the size, as the file states it.
    static int width(Face &face, quint32 glyph);
    // The width a code stands for: its glyph's, or its part's.
    static int codeWidth(Face &face, quint32 code);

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
