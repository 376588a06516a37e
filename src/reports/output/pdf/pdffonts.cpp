/*
 * Writes the fonts the pages used: for each embedded face, a HarfBuzz subset kept at its own glyph
 * numbers, a descriptor, a CID font with widths and, when needed, a map from codes to glyphs, a
 * ToUnicode map, and the Type0 font the pages name. Tables hands HarfBuzz a face's tables read
 * through QRawFont, for both subsetting and shaperOf. PdfFonts keys faces by family and style,
 * keeps the last one at hand and measures widths as they are asked for. write must come after the
 * last page is drawn, since it reads each face's used codes.
 */
#include "reports/output/pdf/pdffonts.h"

#include "reports/layout/presentationforms.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

QHash<quint32, QString> lettersOf(const QRawFont &raw)
{
    QHash<quint32, QString> letters;
    // The first character found for a glyph names it: a glyph shared by the space and the no-break
    // space is named by the space, scanned earlier.
    auto scan = [&](char32_t from, char32_t to) {
        for (char32_t u = from; u <= to; ++u) {
            const QString s = QString::fromUcs4(&u, 1);
            const QList<quint32> g = raw.glyphIndexesForString(s);
            // Skipped: a character the font draws with several glyphs, none (glyph 0), or a glyph
            // already named.
            if (g.size() != 1 || g.first() == 0 || letters.contains(g.first()))
                continue;
            letters.insert(g.first(), s);
        }
    };
    // Basic Latin, Latin-1 and Latin Extended-A and -B, the Arabic block, and General Punctuation.
    scan(0x20, 0x7E);
    scan(0xA0, 0x24F);
    scan(0x600, 0x6FF);
    scan(0x2000, 0x206F);
    // A form of one letter stands for the letter; a ligature keeps its own
    // code, or a reader would turn its letters round.
    for (const PresentationForm &form : arabicPresentationForms()) {
        const QString s(QChar(form.code));
        const QList<quint32> g = raw.glyphIndexesForString(s);
        if (g.size() != 1 || g.first() == 0 || letters.contains(g.first()))
            continue;
        // A form whose normalised text is one letter is named by that letter; a form of several
        // letters keeps its own code.
        letters.insert(g.first(), form.normalised.size() == 1 ? form.normalised : s);
    }
    return letters;
}

namespace {

// The tables of a face, read once: the subsetter keeps pointers into a
// table after it has let go of it, so every table lives as long as the face.
struct Tables
{
    QRawFont raw;
    // One blob a tag, null for a missing table, so each table is read at most once.
    QHash<hb_tag_t, hb_blob_t *> blobs;

    ~Tables()
    {
        for (hb_blob_t *b : std::as_const(blobs))
            hb_blob_destroy(b);
    }

    static hb_blob_t *table(hb_face_t *, hb_tag_t tag, void *user)
    {
        auto *self = static_cast<Tables *>(user);
        auto it = self->blobs.find(tag);
        if (it == self->blobs.end()) {
            const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
            // The data lives on the heap, owned by the blob and deleted by the blob's destroy
            // callback.
            auto *data = new QByteArray(self->raw.fontTable(name));
            hb_blob_t *blob = nullptr;
            if (data->isEmpty())
                delete data;
            else
                blob = hb_blob_create(data->constData(), unsigned(data->size()),
                                      HB_MEMORY_MODE_READONLY, data,
                                      [](void *p) { delete static_cast<QByteArray *>(p); });
            it = self->blobs.insert(tag, blob);
        }
        // Each call hands out a new reference, so the caller's release leaves the cached blob
        // alive until the destructor.
        return *it ? hb_blob_reference(*it) : nullptr;
    }
};

// The font program holding only the glyphs used, at their own numbers.
QByteArray subsetProgram(Face &face)
{
    // The face owns its Tables and deletes it through the destroy callback when the face goes.
    hb_face_t *whole = hb_face_create_for_tables(Tables::table, new Tables{face.raw, {}},
                                                 [](void *p) { delete static_cast<Tables *>(p); });
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    QByteArray out;
    if (input) {
        hb_set_t *glyphs = hb_subset_input_glyph_set(input);
        // Glyph 0 goes in whatever the pages used.
        hb_set_add(glyphs, 0);
        for (quint32 g : face.used)
            hb_set_add(glyphs, face.glyphOf(g));
        // Kept glyph numbers let the codes on the page, and an Identity map, still reach the right
        // outlines; glyphs left out stay empty.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
        // Shaping is done: the tables it reads have no place in the file.
        hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (const char *t : {"GSUB", "GPOS", "GDEF", "kern", "morx", "DSIG"})
            hb_set_add(drop, hb_tag_from_string(t, 4));
        // On failure the program stays empty and write fails the file.
        if (hb_face_t *subset = hb_subset_or_fail(whole, input)) {
            hb_blob_t *blob = hb_face_reference_blob(subset);
            unsigned length = 0;
            const char *data = hb_blob_get_data(blob, &length);
            out = QByteArray(data, qsizetype(length));
            hb_blob_destroy(blob);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(whole);
    return out;
}

} // namespace

std::shared_ptr<hb_font_t> shaperOf(const QRawFont &raw)
{
    hb_face_t *face = hb_face_create_for_tables(Tables::table, new Tables{raw, {}},
                                                [](void *p) { delete static_cast<Tables *>(p); });
    hb_font_t *font = hb_font_create(face);
    // The font holds its own reference to the face, so this one can go at once.
    hb_face_destroy(face);
    return std::shared_ptr<hb_font_t>(font, hb_font_destroy);
}

Face &PdfFonts::faceOf(const QRawFont &raw, PdfObjects &file)
{
    // Runs come in long stretches of one face.
    if (m_lastFace && raw == m_lastRaw)
        return *m_lastFace;
    m_lastRaw = raw;
    m_lastFace = &lookUpFace(raw, file);
    return *m_lastFace;
}

Face &PdfFonts::lookUpFace(const QRawFont &raw, PdfObjects &file)
{
    // Faces of one family and style at other sizes share a Face; names run F1, F2 in order of
    // first use.
    const QString key = raw.familyName() + u'|' + raw.styleName();
    auto it = m_faces.find(key);
    if (it == m_faces.end()) {
        Face f;
        f.raw = raw;
        f.name = "F" + QByteArray::number(m_faces.size() + 1);
        // Only faces with glyf and loca tables are embedded and get an object; the rest are left
        // out of write and the resources.
        f.embedded = !raw.fontTable("glyf").isEmpty() && !raw.fontTable("loca").isEmpty();
        if (f.embedded)
            f.object = file.reserve();
        it = m_faces.insert(key, f);
    }
    return *it;
}

int PdfFonts::width(Face &face, quint32 glyph)
{
    // Asked for every glyph drawn: each is measured once.
    auto &widths = face.widths;
    // Widths of -1 are not measured yet.
    if (glyph < widths.size() && widths[glyph] >= 0)
        return widths[glyph];
    const QList<QPointF> a =
        face.raw.advancesForGlyphIndexes({glyph}, QRawFont::UseDesignMetrics);
    // Design advance times 1000 over the pixel size: an advance of 12 at pixel size 24 gives 500.
    const int w = a.isEmpty() ? 0 : int(std::lround(a.first().x() * 1000 / face.raw.pixelSize()));
    // Only two-byte glyphs are cached; the vector grows at once to the face's glyph count rather
    // than glyph by glyph.
    if (glyph < 0x10000) {
        if (glyph >= widths.size())
            widths.resize(std::max<size_t>(glyph + 1, face.glyphCount()), -1);
        widths[glyph] = w;
    }
    return w;
}

int PdfFonts::codeWidth(Face &face, quint32 code)
{
    if (!face.parts.isEmpty())
        if (const auto p = face.parts.constFind(code); p != face.parts.cend())
            return p->width;
    return width(face, face.glyphOf(code));
}

void PdfFonts::write(PdfObjects &objects)
{
    int tag = 0;
    for (Face &face : m_faces) {
        if (!face.embedded)
            continue;
        const QByteArray program = subsetProgram(face);
        // Glyphs without their font would print as nothing, or as
        // other letters: the file is not made.
        if (program.isEmpty())
            objects.fail();
        const qreal em = face.raw.pixelSize();
        auto unit = [em](qreal v) { return QByteArray::number(std::lround(v * 1000 / em)); };
        // A subset's name starts with a tag of six capitals of its own.
        const QByteArray base = "VLMRA" + QByteArray(1, char('A' + ++tag % 26)) + '+'
                                + face.raw.familyName().remove(u' ').toLatin1()
                                + (face.raw.styleName().isEmpty()
                                       ? QByteArray()
                                       : '-' + face.raw.styleName().remove(u' ').toLatin1());
        int file = 0;
        if (!program.isEmpty()) {
            file = objects.reserve();
            objects.stream(file, "/Length1 " + QByteArray::number(program.size()), program);
        }
        const int descriptor = objects.reserve();
        // Metrics in thousandths of the size; flag 4 marks the font symbolic; FontFile2 is named
        // only when a subset was made.
        objects.object(descriptor, "<< /Type /FontDescriptor /FontName /" + base
                       + " /Flags 4 /FontBBox [-1000 -" + unit(face.raw.descent())
                       + " 2000 " + unit(face.raw.ascent()) + "] /ItalicAngle 0 /Ascent "
                       + unit(face.raw.ascent()) + " /Descent -" + unit(face.raw.descent())
                       + " /CapHeight " + unit(face.raw.capHeight()) + " /StemV 80"
                       + (file ? " /FontFile2 " + QByteArray::number(file) + " 0 R" : "")
                       + " >>");
        QByteArray widths;
        // Each code used gets its own entry, its width alone in brackets.
        for (quint32 code : face.used)
            widths += QByteArray::number(code) + " [" + QByteArray::number(codeWidth(face, code))
                      + "] ";
        // Codes are glyphs but for the turned brackets and the parts of
        // split glyphs, mapped back. Only
        // the codes used are mapped: the rest stay at glyph 0, long runs of
        // zeros that pack to next to nothing.
        QByteArray glyphMap = "/Identity";
        // Needed only when the highest code used is at or above kTurned: two bytes a code, high
        // byte first, so code 0x8005 puts glyph 5 at bytes 0x1000A and 0x1000B.
        if (!face.used.empty() && *face.used.rbegin() >= kTurned && face.roomForTurned()) {
            QByteArray map(qsizetype(*face.used.rbegin() + 1) * 2, '\0');
            for (quint32 code : face.used) {
                const quint32 g = face.glyphOf(code);
                map[code * 2] = char(g >> 8);
                map[code * 2 + 1] = char(g & 0xFF);
            }
            const int stream = objects.reserve();
            objects.stream(stream, {}, map);
            glyphMap = QByteArray::number(stream) + " 0 R";
        }
        const int cid = objects.reserve();
        objects.object(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base
                       + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                       + " /FontDescriptor " + QByteArray::number(descriptor) + " 0 R /W ["
                       + widths + "] /CIDToGIDMap " + glyphMap + " >>");
        const int toUnicode = objects.reserve();
        objects.stream(toUnicode, {}, unicodeMap(face));
        objects.object(face.object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + base
                       + " /Encoding /Identity-H /DescendantFonts ["
                       + QByteArray::number(cid) + " 0 R] /ToUnicode "
                       + QByteArray::number(toUnicode) + " 0 R >>");
    }
}

QByteArray PdfFonts::unicodeMap(Face &face)
{
    // Codes with no letter known are left out of the map.
    QHash<quint32, QString> letters;
    for (quint32 code : face.used) {
        const QString letter = face.letterOf(code);
        if (!letter.isEmpty())
            letters.insert(code, letter);
    }
    // Codes are two bytes, 0000 to FFFF.
    QByteArray map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    QList<quint32> glyphs = letters.keys();
    std::sort(glyphs.begin(), glyphs.end());
    // At most 100 entries a block: 250 codes give blocks of 100, 100 and 50.
    for (qsizetype from = 0; from < glyphs.size(); from += 100) {
        const qsizetype to = std::min(glyphs.size(), from + 100);
        map += QByteArray::number(to - from) + " beginbfchar\n";
        for (qsizetype i = from; i < to; ++i) {
            map += '<';
            hex4(map, glyphs.at(i));
            map += "> <";
            // Each UTF-16 unit as four hex digits, so a letter outside the first plane goes down
            // as its surrogate pair.
            for (QChar c : letters.value(glyphs.at(i)))
                hex4(map, c.unicode());
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    return map;
}


QByteArray PdfFonts::resources() const
{
    QByteArray out = "/Font <<";
    // Faces not embedded have no object and are not named.
    for (const Face &f : std::as_const(m_faces))
        if (f.embedded)
            out += " /" + f.name + ' ' + QByteArray::number(f.object) + " 0 R";
    return out + " >>";
}
