/*
 * Writes a PDF file directly, acting as a Qt paint engine. PdfPaintDevice owns a PdfEngine. The
 * engine turns the painter's rectangles, lines, paths, images and text into content-stream
 * operators, collected for one page at a time in m_page. Each finished page is compressed into a
 * stream object of its own. Object numbers are reserved first and their file offsets filled in as
 * they are written, so finish can write the fonts, shared resources, page tree, catalog, info and
 * cross-reference table at the end. Text goes down as glyph codes of subset TrueType faces, with
 * widths and a ToUnicode map; right-to-left runs are put in left-to-right order and turned
 * brackets get codes of their own.
 */
#include "reports/pdfwriter.h"

#include <QDateTime>
#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// Numbers of the content streams: two decimals are a hundredth of a pixel.
void number(QByteArray &out, double v)
{
    // NaN and infinity are written as 0, so the stream never holds an unparsable operand.
    if (!std::isfinite(v))
        v = 0;
    // The value is rounded to hundredths. For example, -3.456 becomes -346, written "-3.46 ",
    // while -0.004 rounds to 0 and is written "0 " with no sign.
    long long hundredths = std::llround(v * 100);
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    char buf[32];
    int n = 0;
    long long whole = hundredths / 100;
    const int frac = int(hundredths % 100);
    // The digits of the whole part are gathered last-first in buf, then copied out in reverse.
    do {
        buf[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n)
        out += buf[--n];
    // At most two decimals are written and a trailing zero is dropped: 2.50 gives "2.5" and 2.00
    // gives "2".
    if (frac) {
        out += '.';
        out += char('0' + frac / 10);
        if (frac % 10)
            out += char('0' + frac % 10);
    }
    // Each number ends with a space, so operands and operators can simply follow one another.
    out += ' ';
}

// Writes the low 16 bits as four capital hex digits, for example 0x800B as "800B"; any higher bits
// are dropped.
void hex4(QByteArray &out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[(v >> 12) & 15];
    out += digits[(v >> 8) & 15];
    out += digits[(v >> 4) & 15];
    out += digits[v & 15];
}

// zlib's compress2 writes into a buffer of compressBound size, which is then cut to the real
// length. On failure the result is empty, and writeStream takes that as an error when the input
// was not empty.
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

// A text string of the file: UTF-16 with its byte order mark, in hex.
QByteArray textString(const QString &s)
{
    // Each UTF-16 unit becomes four hex digits, so "A" gives "<FEFF0041>", and a character outside
    // the BMP goes down as its two surrogates.
    QByteArray out = "<FEFF";
    for (QChar c : s)
        hex4(out, c.unicode());
    out += '>';
    return out;
}

// Letters each glyph stands for: the font's own table read backwards, an
// Arabic letter's joining forms taken for the letter.
QHash<quint32, QString> lettersOf(const QRawFont &raw)
{
    // Asks the font for each code point of the listed Unicode ranges and keeps, for each glyph,
    // the first code point that maps to exactly that one glyph. Glyph 0 is skipped. Because the
    // Arabic block is scanned before the presentation forms, a glyph shared by a base letter and
    // one of its forms keeps the base letter.
    QHash<quint32, QString> letters;
    auto scan = [&](char32_t from, char32_t to, bool forms) {
        for (char32_t u = from; u <= to; ++u) {
            const QString s = QString::fromUcs4(&u, 1);
            const QList<quint32> g = raw.glyphIndexesForString(s);
            if (g.size() != 1 || g.first() == 0 || letters.contains(g.first()))
                continue;
            // A form of one letter stands for the letter; a ligature keeps
            // its own code, or a reader would turn its letters round.
            const QString letter = forms ? s.normalized(QString::NormalizationForm_KC) : s;
            letters.insert(g.first(), letter.size() == 1 ? letter : s);
        }
    };
    // The ranges are ASCII, Latin-1 through Latin Extended-B, Arabic, General Punctuation, and the
    // two Arabic presentation-form blocks; only the last two pass forms as true.
    scan(0x20, 0x7E, false);
    scan(0xA0, 0x24F, false);
    scan(0x600, 0x6FF, false);
    scan(0x2000, 0x206F, false);
    scan(0xFB50, 0xFDFF, true);
    scan(0xFE70, 0xFEFF, true);
    return letters;
}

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
    // This caches roomForTurned's answer, so the maxp table is read once per face.
    std::optional<bool> room;
    bool embedded = true; // TrueType outlines, put into the file

    // The glyph-to-letter table is built on first use only, because a scan of every range costs a
    // glyph lookup per code point.
    const QHash<quint32, QString> &lettersOfGlyphs()
    {
        if (!letters)
            letters = lettersOf(raw);
        return *letters;
    }

    // A face of more glyphs than that has no room for turned codes.
    bool roomForTurned()
    {
        // numGlyphs is read as a big-endian 16-bit value at bytes 4 and 5 of maxp. A face of 1200
        // glyphs has room; a face of 40000, or one whose table is missing or short, does not. That
        // limit keeps glyph | kTurned from ever being a real glyph number.
        if (!room) {
            const QByteArray maxp = raw.fontTable("maxp");
            const uint glyphs = maxp.size() >= 6 ? uint(uchar(maxp[4])) << 8 | uchar(maxp[5]) : 0;
            room = glyphs > 0 && glyphs < kTurned;
        }
        return *room;
    }

    // A glyph gets the kTurned bit only in a right-to-left run, in a face with room, and when its
    // letter is one character that has a mirror. For example, glyph 11 standing for ')' becomes
    // 0x800B; any other glyph keeps its number.
    quint32 code(quint32 glyph, bool rightToLeft)
    {
        if (!rightToLeft || glyph >= kTurned || !roomForTurned())
            return glyph;
        const QString letter = lettersOfGlyphs().value(glyph);
        return letter.size() == 1 && letter.at(0).hasMirrored() ? glyph | kTurned : glyph;
    }

    // Removes the bit again, so the subset and the CIDToGIDMap find the real glyph.
    quint32 glyphOf(quint32 code) { return (code & kTurned) && roomForTurned() ? code & ~kTurned : code; }

    // A turned code gives the mirror of its glyph's letter: 0x800B looks up glyph 11, ')', and
    // returns '('. Any other code gives its glyph's letter as it is.
    QString letterOf(quint32 code)
    {
        const bool turned = (code & kTurned) && roomForTurned();
        const QString letter = lettersOfGlyphs().value(turned ? code & ~kTurned : code);
        if (turned && !letter.isEmpty())
            return QString(letter.at(0).mirroredChar());
        return letter;
    }
};

// The tables of a face, read once: the subsetter keeps pointers into a
// table after it has let go of it, so every table lives as long as the face.
struct Tables
{
    // The QRawFont belongs to the Face, which outlives the subsetting that uses this object.
    const QRawFont *raw;
    QHash<hb_tag_t, hb_blob_t *> blobs;

    ~Tables()
    {
        for (hb_blob_t *b : std::as_const(blobs))
            hb_blob_destroy(b);
    }

    // This is HarfBuzz's table callback. Each tag is read from the QRawFont once and cached, and a
    // missing or empty table is cached as null so it is not read again. The blob owns a heap
    // QByteArray, freed by its destroy callback when the last reference goes. Each call returns a
    // new reference; the destructor drops the cache's own references.
    static hb_blob_t *table(hb_face_t *, hb_tag_t tag, void *user)
    {
        auto *self = static_cast<Tables *>(user);
        auto it = self->blobs.find(tag);
        if (it == self->blobs.end()) {
            const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
            auto *data = new QByteArray(self->raw->fontTable(name));
            hb_blob_t *blob = nullptr;
            if (data->isEmpty())
                delete data;
            else
                blob = hb_blob_create(data->constData(), unsigned(data->size()),
                                      HB_MEMORY_MODE_READONLY, data,
                                      [](void *p) { delete static_cast<QByteArray *>(p); });
            it = self->blobs.insert(tag, blob);
        }
        return *it ? hb_blob_reference(*it) : nullptr;
    }
};

// The font program holding only the glyphs used, at their own numbers.
QByteArray subsetProgram(Face &face)
{
    // The face reads its tables through Tables::table, and the Tables object is deleted together
    // with the face.
    hb_face_t *whole = hb_face_create_for_tables(Tables::table, new Tables{&face.raw, {}},
                                                 [](void *p) { delete static_cast<Tables *>(p); });
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    QByteArray out;
    if (input) {
        hb_set_t *glyphs = hb_subset_input_glyph_set(input);
        // Glyph 0 is always kept in the subset.
        hb_set_add(glyphs, 0);
        // Turned codes are mapped back to their glyphs before they are added to the set.
        for (quint32 g : face.used)
            hb_set_add(glyphs, face.glyphOf(g));
        // RETAIN_GIDS keeps every glyph at its old number. The content streams and the W array use
        // glyph numbers as codes, so without it they would point at the wrong glyphs.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
        // Shaping is done: the tables it reads have no place in the file.
        hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (const char *t : {"GSUB", "GPOS", "GDEF", "kern", "morx", "DSIG"})
            hb_set_add(drop, hb_tag_from_string(t, 4));
        // If subsetting fails, out stays empty; writeFonts then marks the file as failed.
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

class PdfEngine : public QPaintEngine
{
public:
    // Opens the file and writes the header. It reserves object 1 for the page tree and object 2
    // for the shared resources, so every page can refer to them before they are written. Then it
    // starts the first page.
    PdfEngine(const QString &path, QSizeF pagePt, qreal scale)
        : QPaintEngine(AllFeatures), m_file(path), m_pagePt(pagePt), m_scale(scale)
    {
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
        m_pagesObject = reserve();
        m_resourcesObject = reserve();
        startPage();
    }

    // Set through PdfPaintDevice before finish, which writes both into the info dictionary;
    // creator also serves as the producer.
    QString title, creator;

    // Returns whether the file opened, so a file that could not be opened makes QPainter::begin
    // fail.
    bool begin(QPaintDevice *) override
    {
        setActive(true);
        return m_ok;
    }
    bool end() override
    {
        setActive(false);
        return m_ok;
    }
    Type type() const override { return QPaintEngine::User; }

    // The transform is stored before any clip in the same update is mapped, so the clip is taken
    // in the new matrix. Pen and brush are only remembered here; they are written when something
    // is drawn.
    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            m_matrix = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        // Clips are kept on the page, each in the matrix of its time; an
        // intersecting clip adds to those before it.
        if (flags & (DirtyClipPath | DirtyClipRegion)) {
            QPainterPath clip;
            if (flags & DirtyClipRegion)
                clip.addRegion(state.clipRegion());
            else
                clip = state.clipPath();
            clip = m_matrix.map(clip);
            // The clips are intersected one after another in the stream, so IntersectClip only
            // appends and ReplaceClip starts the list again.
            switch (state.clipOperation()) {
            case Qt::NoClip:
                m_clips.clear();
                break;
            case Qt::ReplaceClip:
                m_clips = {clip};
                break;
            case Qt::IntersectClip:
                m_clips << clip;
                break;
            }
        }
        if (flags & DirtyClipEnabled)
            m_clipEnabled = state.isClipEnabled();
        if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
            applyClip();
    }

    // All the rectangles go into one path with one paint operator. Nothing is written when neither
    // a brush nor a pen would show.
    void drawRects(const QRectF *rects, int count) override
    {
        const bool fill = m_brush.style() != Qt::NoBrush, stroke = m_pen.style() != Qt::NoPen;
        if (!fill && !stroke)
            return;
        for (int i = 0; i < count; ++i) {
            const QPolygonF poly = m_matrix.map(QPolygonF(rects[i]));
            polygon(poly, true);
        }
        paintPath(fill, stroke, Qt::WindingFill);
    }

    // Each line is a subpath of its own, and all of them are stroked by one S.
    void drawLines(const QLineF *lines, int count) override
    {
        if (m_pen.style() == Qt::NoPen)
            return;
        for (int i = 0; i < count; ++i) {
            const QLineF l = m_matrix.map(lines[i]);
            point(l.p1());
            m_page += "m ";
            point(l.p2());
            m_page += "l ";
        }
        paintPath(false, true, Qt::WindingFill);
    }

    // A polyline stays open and is never filled; odd-even mode picks the starred operators.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count < 2)
            return;
        QPolygonF poly(count);
        for (int i = 0; i < count; ++i)
            poly[i] = m_matrix.map(points[i]);
        const bool closed = mode != PolylineMode;
        polygon(poly, closed);
        paintPath(closed && m_brush.style() != Qt::NoBrush, m_pen.style() != Qt::NoPen,
                  mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    }

    // Geometry is written in page pixels through m_matrix; the page's cm then maps pixels to
    // points.
    void drawPath(const QPainterPath &source) override
    {
        const QPainterPath path = m_matrix.map(source);
        pathElements(path);
        paintPath(m_brush.style() != Qt::NoBrush, m_pen.style() != Qt::NoPen, path.fillRule());
    }

    // A curve element is followed by its two data elements. Its three points are written as the
    // first control point, the second control point and the end point, and i skips past them.
    void pathElements(const QPainterPath &path)
    {
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                point(e);
                m_page += "m ";
                break;
            case QPainterPath::LineToElement:
                point(e);
                m_page += "l ";
                break;
            case QPainterPath::CurveToElement:
                point(e);
                point(path.elementAt(i + 1));
                point(path.elementAt(i + 2));
                m_page += "c ";
                i += 2;
                break;
            default:
                break;
            }
        }
    }

    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF &r, const QImage &source, const QRectF &sr,
                   Qt::ImageConversionFlags) override
    {
        // sr is rounded to whole pixels and cut out of the image, then converted to 8-bit RGB with
        // no alpha.
        const QImage image = source.copy(sr.toRect()).convertToFormat(QImage::Format_RGB888);
        if (image.isNull())
            return;
        QByteArray rgb;
        rgb.reserve(image.width() * image.height() * 3);
        // The rows are copied one by one, each width × 3 bytes long, which leaves out the padding
        // that QImage puts at the end of each scan line.
        for (int y = 0; y < image.height(); ++y)
            rgb.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 3);
        // Each call writes a new image object and names it ImN in the shared resources.
        const int object = reserve();
        writeStream(object,
                    "/Type /XObject /Subtype /Image /Width " + QByteArray::number(image.width())
                        + " /Height " + QByteArray::number(image.height())
                        + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    rgb);
        const QByteArray name = "Im" + QByteArray::number(m_images.size() + 1);
        m_images.insert(name, object);
        // The image's unit square onto the target, its first row at the top.
        const QTransform t = QTransform(r.width(), 0, 0, -r.height(), r.left(), r.bottom()) * m_matrix;
        m_page += "q ";
        for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
            number(m_page, v);
        m_page += "cm /" + name + " Do Q\n";
    }

    // The item's text is laid out again in the item's font as one line, in the direction the flags
    // give. p is on the baseline, so the line's ascent and x are taken off to reach the origin
    // that the glyph positions are measured from.
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QString text = item.text();
        if (text.isEmpty())
            return;
        QTextLayout layout(text, item.font());
        const QTextLine line = layOutOneLine(
            layout, item.renderFlags() & QTextItem::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        if (!line.isValid())
            return;
        const QPointF origin = p - QPointF(line.x(), line.ascent());
        glyphs(layout.glyphRuns(), origin);
    }

    // Glyphs of `runs` at `at`; a right-to-left run shows its brackets
    // turned.
    void glyphs(const QList<QGlyphRun> &runs, QPointF at)
    {
        // PDF fills text with the fill colour, so the pen colour is set once for all the runs.
        fillColour(m_pen.color());
        for (const QGlyphRun &run : runs)
            glyphs(run, at);
    }

private:
    // Advances come from the file's own widths: 500 thousandths at size 24 is 12 px. Using these
    // widths means the positions the reader computes match the glyphs written.
    void glyphs(const QGlyphRun &run, QPointF at)
    {
        QList<quint32> glyphs = run.glyphIndexes();
        QList<QPointF> positions = run.positions();
        const qreal size = run.rawFont().pixelSize();
        if (glyphs.isEmpty() || size <= 0)
            return;
        Face &face = faceOf(run.rawFont());
        // Outlines are taken at each glyph's position, mapped to the page and filled with the
        // nonzero rule.
        if (!face.embedded) {
            // A face without TrueType outlines cannot go into the file as it
            // is: its glyphs are drawn as shapes.
            QPainterPath shapes;
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                shapes.addPath(run.rawFont().pathForGlyph(glyphs.at(i)).translated(at + positions.at(i)));
            pathElements(m_matrix.map(shapes));
            fillColour(m_pen.color());
            m_page += "f\n";
            return;
        }
        // A reader of the file gathers words from glyphs that follow each
        // other; a right-to-left run from Qt's layout comes the other way.
        QList<qreal> advances(glyphs.size());
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            advances[i] = width(face, glyphs.at(i)) * size / 1000;
        // Marks stay next to their letters; see putInReadingOrder.
        putInReadingOrder(glyphs, positions, advances);
        // The size is given in pixels; the text matrix carries the painter's scale.
        m_page += "BT /" + face.name + ' ';
        number(m_page, size);
        m_page += "Tf ";
        // Runs of glyphs on one baseline, each glyph after the one before
        // at its width; where a glyph stands elsewhere, a shift or a new
        // start says so.
        qsizetype i = 0;
        // Each pass writes one baseline. The text matrix is m_matrix with its y column negated, to
        // undo the page's flip so glyphs stand upright, and its origin is the first glyph of the
        // segment.
        while (i < glyphs.size()) {
            const QPointF start = positions.at(i);
            const QPointF where = m_matrix.map(at + start);
            for (double v : {m_matrix.m11(), m_matrix.m12(), -m_matrix.m21(), -m_matrix.m22(),
                             where.x(), where.y()})
                number(m_page, v);
            m_page += "Tm [<";
            qreal x = start.x();
            for (; i < glyphs.size(); ++i) {
                const QPointF pos = positions.at(i);
                // A glyph more than 0.01 px off the segment's baseline starts a new segment with
                // its own text matrix.
                if (std::abs(pos.y() - start.y()) > 0.01)
                    break;
                // The gap from where the previous glyph's width ended, in thousandths. For
                // example, at size 20, a glyph expected at x 100 but standing at 102 gives shift
                // 100, written as -100 because TJ subtracts its numbers.
                const qreal shift = (pos.x() - x) * 1000 / size;
                if (std::abs(shift) >= 0.5) {
                    m_page += "> ";
                    number(m_page, -shift);
                    m_page += '<';
                }
                const quint32 g = glyphs.at(i);
                const quint32 code = face.code(g, run.isRightToLeft());
                // The code is recorded, so the subset, the W array and the ToUnicode map all cover
                // it.
                face.used.insert(code);
                hex4(m_page, code);
                x = pos.x() + width(face, g) * size / 1000;
            }
            m_page += ">] TJ ";
        }
        m_page += "ET\n";
    }

public:
    // Closes this page's stream and opens the next; a clip that is in force goes over to it.
    void newPage()
    {
        endPage();
        startPage();
    }

    // This must be called once, after the last page, and the order matters. The last page is
    // closed first. Fonts come before the resources so that they exist when named. Then come the
    // page objects, the page tree, the catalog and the info. The cross-reference table goes last,
    // at the final file position.
    bool finish()
    {
        endPage();
        writeFonts();
        // The resources every page shares: the fonts and the images.
        QByteArray resources = "<< /Font <<";
        // Only embedded faces are named; the others were drawn as shapes.
        for (const Face &f : std::as_const(m_faces))
            if (f.embedded)
                resources += " /" + f.name + ' ' + QByteArray::number(f.object) + " 0 R";
        resources += " >> /XObject <<";
        for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
            resources += " /" + it.key() + ' ' + QByteArray::number(it.value()) + " 0 R";
        resources += " >> >>";
        object(m_resourcesObject, resources);

        QByteArray kids;
        const QByteArray box = "[0 0 " + QByteArray::number(m_pagePt.width(), 'f', 2) + ' '
                               + QByteArray::number(m_pagePt.height(), 'f', 2) + ']';
        // Page objects are reserved after all the content streams. Each one points to the shared
        // parent, the shared resources and its own contents.
        for (int content : std::as_const(m_contents)) {
            const int page = reserve();
            object(page, "<< /Type /Page /Parent " + QByteArray::number(m_pagesObject)
                             + " 0 R /MediaBox " + box + " /Resources "
                             + QByteArray::number(m_resourcesObject) + " 0 R /Contents "
                             + QByteArray::number(content) + " 0 R >>");
            kids += QByteArray::number(page) + " 0 R ";
        }
        object(m_pagesObject, "<< /Type /Pages /Count " + QByteArray::number(m_contents.size())
                                  + " /Kids [" + kids + "] >>");
        const int catalog = reserve();
        object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(m_pagesObject) + " 0 R >>");
        const int info = reserve();
        const QByteArray date =
            "(D:" + QDateTime::currentDateTimeUtc().toString(u"yyyyMMddhhmmss"_s).toLatin1() + "Z)";
        object(info, "<< /Title " + textString(title) + " /Creator " + textString(creator)
                         + " /Producer " + textString(creator) + " /CreationDate " + date + " >>");

        const qint64 xref = m_file.pos();
        // The count includes object 0, the head of the free list. Every entry is exactly 20 bytes.
        // An object that was reserved but never written, with offset -1, is listed as free with
        // generation 65535.
        QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size() + 1)
                           + "\n0000000000 65535 f \n";
        for (qint64 offset : std::as_const(m_offsets)) {
            char line[24];
            std::snprintf(line, sizeof line, "%010lld %05d %c \n", static_cast<long long>(std::max<qint64>(offset, 0)),
                          offset < 0 ? 65535 : 0, offset < 0 ? 'f' : 'n');
            table += line;
        }
        table += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root "
                 + QByteArray::number(catalog) + " 0 R /Info " + QByteArray::number(info)
                 + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        write(table);
        // The result is true only if every write and compression succeeded, each embedded face was
        // subset, and the flush and close left no error.
        m_ok = m_ok && m_file.flush();
        m_file.close();
        return m_ok && m_file.error() == QFile::NoError;
    }

private:
    // Adds a placeholder offset of -1 and returns the object's number, which starts at 1: the
    // first call returns 1.
    int reserve()
    {
        m_offsets.push_back(-1);
        return int(m_offsets.size());
    }

    // A short write marks the file as failed, but later writes still go ahead; finish reports the
    // failure.
    void write(const QByteArray &data)
    {
        if (m_file.write(data) != data.size())
            m_ok = false;
    }

    // The offset is taken before the write, at the place where "n 0 obj" begins; object n lives at
    // index n-1.
    void object(int n, const QByteArray &body)
    {
        m_offsets[n - 1] = m_file.pos();
        write(QByteArray::number(n) + " 0 obj\n" + body + "\nendobj\n");
    }

    // Compressed at zlib's fastest level; /Length states the compressed size.
    void writeStream(int n, const QByteArray &dict, const QByteArray &data)
    {
        const QByteArray packed = compressed(data, Z_BEST_SPEED);
        if (packed.isEmpty() && !data.isEmpty())
            m_ok = false;
        m_offsets[n - 1] = m_file.pos();
        write(QByteArray::number(n) + " 0 obj\n<< " + dict + " /Length "
              + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n");
        write(packed);
        write("\nendstream\nendobj\n");
    }

    // The colour, width and stroke-style caches are reset, so the first use on the new page writes
    // them out. The outer q's cm maps a pixel y to pageHeight − scale·y. For example, at 300 dpi
    // the scale is 0.24: pixel (0,0) is the top-left corner in points, and pixel y 300 lies 72
    // points below the top.
    void startPage()
    {
        m_page.clear();
        m_page.reserve(1 << 16);
        m_fill = m_stroke = QColor();
        m_lineWidth = -1;
        m_strokeStyle = -1;
        m_clipOpen = false;
        // Pixels from the top left corner onto the page's points.
        m_page += "q ";
        for (double v : {m_scale, 0.0, 0.0, -m_scale, 0.0, m_pagePt.height()})
            number(m_page, v);
        m_page += "cm\n";
        // A clip in force goes over to the new page.
        applyClip();
    }

    // Closes the clip's q and then the outer q, writes the page as a stream, and records its
    // number in page order.
    void endPage()
    {
        if (m_clipOpen)
            m_page += "Q\n";
        m_page += "Q\n";
        const int n = reserve();
        writeStream(n, {}, m_page);
        m_contents.push_back(n);
        m_page.clear();
    }

    // A clip can be undone only by Q. So the previous clip's q is closed, which also drops any
    // colour or width set inside it, and a new q is opened with each clip's fill polygons
    // intersected in turn. A clip with no polygons becomes an empty path, so nothing shows.
    void applyClip()
    {
        if (m_clipOpen) {
            m_page += "Q\n";
            m_clipOpen = false;
            // What the closed state set is gone with it.
            m_fill = m_stroke = QColor();
            m_lineWidth = -1;
            m_strokeStyle = -1;
        }
        if (!m_clipEnabled || m_clips.isEmpty())
            return;
        m_page += "q ";
        for (const QPainterPath &clip : std::as_const(m_clips)) {
            const QList<QPolygonF> parts = clip.toFillPolygons();
            for (const QPolygonF &poly : parts)
                polygon(poly, true);
            m_page += parts.isEmpty() ? "0 0 m W n\n" : "W n\n";
        }
        m_clipOpen = true;
    }

    void point(QPointF p)
    {
        number(m_page, p.x());
        number(m_page, p.y());
    }

    // Each point after the first is a line to it; h closes the path back to the first point.
    void polygon(const QPolygonF &poly, bool closed)
    {
        for (qsizetype i = 0; i < poly.size(); ++i) {
            point(poly.at(i));
            m_page += i == 0 ? "m " : "l ";
        }
        if (closed)
            m_page += "h ";
    }

    // Written as 0 to 1 fractions with two decimals, and only when the RGB differs from what the
    // page last set; an invalid current colour always forces a write.
    void colour(const QColor &c, QColor &current, const char *op)
    {
        const QColor rgb = c.toRgb();
        if (current.isValid() && current.rgb() == rgb.rgb())
            return;
        current = rgb;
        number(m_page, rgb.redF());
        number(m_page, rgb.greenF());
        number(m_page, rgb.blueF());
        m_page += op;
        m_page += ' ';
    }

    void fillColour(const QColor &c) { colour(c, m_fill, "rg"); }

    void paintPath(bool fill, bool stroke, Qt::FillRule rule)
    {
        if (fill) {
            const QGradient *g = m_brush.gradient();
            // A gradient brush is filled flat in the colour of its first stop.
            fillColour(g && !g->stops().isEmpty() ? g->stops().constFirst().second : m_brush.color());
        }
        if (stroke) {
            colour(m_pen.color(), m_stroke, "RG");
            // A cosmetic pen keeps its width in pixels whatever the scale.
            const qreal w = m_pen.isCosmetic()
                                ? m_pen.widthF()
                                : m_pen.widthF() * std::sqrt(std::abs(m_matrix.determinant()));
            if (std::abs(w - m_lineWidth) > 1e-3) {
                m_lineWidth = w;
                number(m_page, w);
                m_page += "w ";
            }
            // Ends, corners and dashes as the pen has them, said once.
            const int cap = m_pen.capStyle() == Qt::RoundCap ? 1 : m_pen.capStyle() == Qt::SquareCap ? 2 : 0;
            const int join = m_pen.joinStyle() == Qt::RoundJoin ? 1 : m_pen.joinStyle() == Qt::BevelJoin ? 2 : 0;
            const bool dashed = m_pen.style() != Qt::SolidLine;
            // Cap, join and dashing are packed into one key: cap in bits 0–1, join in bits 2–3,
            // dashed in bit 4. Round cap, bevel join and dashed give 1 + 8 + 16 = 25.
            const int stroke = cap | join << 2 | int(dashed) << 4;
            if (stroke != m_strokeStyle) {
                m_strokeStyle = stroke;
                m_page += QByteArray::number(cap) + " J " + QByteArray::number(join) + " j ";
                m_page += '[';
                // Any non-solid pen gets dashes and gaps of three times the width, with the width
                // taken as at least 1.
                if (dashed)
                    number(m_page, 3 * std::max<qreal>(w, 1));
                m_page += "] 0 d ";
            }
        }
        const bool evenOdd = rule == Qt::OddEvenFill;
        if (fill && stroke)
            m_page += evenOdd ? "B*\n" : "B\n";
        else if (fill)
            m_page += evenOdd ? "f*\n" : "f\n";
        else if (stroke)
            m_page += "S\n";
        else
            m_page += "n\n";
    }

    // Runs of the same QRawFont reuse the last Face without a map lookup; the pointer stays valid
    // while more faces are added.
    Face &faceOf(const QRawFont &raw)
    {
        // Runs come in long stretches of one face.
        if (m_lastFace && raw == m_lastRaw)
            return *m_lastFace;
        m_lastRaw = raw;
        m_lastFace = &lookUpFace(raw);
        return *m_lastFace;
    }

    Face &lookUpFace(const QRawFont &raw)
    {
        // Faces are keyed by family and style, so several pixel sizes of one face share a Face and
        // one font object; the size goes only into Tf.
        const QString key = raw.familyName() + u'|' + raw.styleName();
        auto it = m_faces.find(key);
        if (it == m_faces.end()) {
            Face f;
            f.raw = raw;
            f.name = "F" + QByteArray::number(m_faces.size() + 1);
            // Only a face with glyf and loca tables is embedded and gets its Type0 object number
            // now; the pages' resources refer to that number.
            f.embedded = !raw.fontTable("glyf").isEmpty() && !raw.fontTable("loca").isEmpty();
            if (f.embedded)
                f.object = reserve();
            it = m_faces.insert(key, f);
        }
        return *it;
    }

    // A glyph's width in thousandths of the size, as the file states it.
    static int width(Face &face, quint32 glyph)
    {
        auto &widths = face.widths;
        if (auto it = widths.constFind(glyph); it != widths.cend())
            return *it;
        const QList<QPointF> a =
            face.raw.advancesForGlyphIndexes({glyph}, QRawFont::UseDesignMetrics);
        const int w = a.isEmpty() ? 0 : int(std::lround(a.first().x() * 1000 / face.raw.pixelSize()));
        widths.insert(glyph, w);
        return w;
    }

    // For each embedded face, writes the font file (FontFile2), the descriptor, the CIDFontType2
    // with its widths and glyph map, the ToUnicode stream, and finally the Type0 font at its
    // reserved number.
    void writeFonts()
    {
        int tag = 0;
        for (Face &face : m_faces) {
            if (!face.embedded)
                continue;
            const QByteArray program = subsetProgram(face);
            // Glyphs without their font would print as nothing, or as
            // other letters: the file is not made.
            if (program.isEmpty())
                m_ok = false;
            const qreal em = face.raw.pixelSize();
            // Font metrics are written in thousandths of the em, with pixelSize as the em;
            // QRawFont's descent is positive, so it is written with a minus sign.
            auto unit = [em](qreal v) { return QByteArray::number(std::lround(v * 1000 / em)); };
            // A subset's name starts with a tag of six capitals of its own.
            const QByteArray base = "VLMRA" + QByteArray(1, char('A' + ++tag % 26)) + '+'
                                    + face.raw.familyName().remove(u' ').toLatin1()
                                    + (face.raw.styleName().isEmpty()
                                           ? QByteArray()
                                           : '-' + face.raw.styleName().remove(u' ').toLatin1());
            // With no program, the descriptor simply has no FontFile2.
            int file = 0;
            if (!program.isEmpty()) {
                file = reserve();
                writeStream(file, "/Length1 " + QByteArray::number(program.size()), program);
            }
            const int descriptor = reserve();
            object(descriptor, "<< /Type /FontDescriptor /FontName /" + base
                                   + " /Flags 4 /FontBBox [-1000 -" + unit(face.raw.descent())
                                   + " 2000 " + unit(face.raw.ascent()) + "] /ItalicAngle 0 /Ascent "
                                   + unit(face.raw.ascent()) + " /Descent -" + unit(face.raw.descent())
                                   + " /CapHeight " + unit(face.raw.capHeight()) + " /StemV 80"
                                   + (file ? " /FontFile2 " + QByteArray::number(file) + " 0 R" : "")
                                   + " >>");
            // Each code gets its own entry, "code [w]"; a turned code takes the width of its
            // glyph.
            QByteArray widths;
            for (quint32 code : face.used)
                widths += QByteArray::number(code) + " [" + QByteArray::number(width(face, face.glyphOf(code)))
                          + "] ";
            // Codes are glyphs but for the turned brackets, mapped back.
            QByteArray glyphMap = "/Identity";
            // Once a turned code is used, the map holds two big-endian bytes of glyph number for
            // every code from 0 up to the highest used. A highest code of 0x800B gives 0x800C
            // entries. Otherwise Identity applies, because every code is its glyph.
            if (!face.used.empty() && *face.used.rbegin() >= kTurned && face.roomForTurned()) {
                QByteArray map;
                for (quint32 code = 0; code <= *face.used.rbegin(); ++code) {
                    const quint32 g = face.glyphOf(code);
                    map += char(g >> 8);
                    map += char(g & 0xFF);
                }
                const int stream = reserve();
                writeStream(stream, {}, map);
                glyphMap = QByteArray::number(stream) + " 0 R";
            }
            const int cid = reserve();
            object(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base
                            + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                            + " /FontDescriptor " + QByteArray::number(descriptor) + " 0 R /W ["
                            + widths + "] /CIDToGIDMap " + glyphMap + " >>");
            const int toUnicode = reserve();
            writeStream(toUnicode, {}, unicodeMap(face));
            object(face.object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + base
                                    + " /Encoding /Identity-H /DescendantFonts ["
                                    + QByteArray::number(cid) + " 0 R] /ToUnicode "
                                    + QByteArray::number(toUnicode) + " 0 R >>");
        }
    }

    // The entries are sorted by code and written in bfchar blocks of at most 100; codes with no
    // letter are left out. The code space is two bytes, which matches hex4.
    static QByteArray unicodeMap(Face &face)
    {
        QHash<quint32, QString> letters;
        for (quint32 code : face.used) {
            const QString letter = face.letterOf(code);
            if (!letter.isEmpty())
                letters.insert(code, letter);
        }
        QByteArray map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                         "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                         "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
        QList<quint32> glyphs = letters.keys();
        std::sort(glyphs.begin(), glyphs.end());
        for (qsizetype from = 0; from < glyphs.size(); from += 100) {
            const qsizetype to = std::min(glyphs.size(), from + 100);
            map += QByteArray::number(to - from) + " beginbfchar\n";
            for (qsizetype i = from; i < to; ++i) {
                map += '<';
                hex4(map, glyphs.at(i));
                map += "> <";
                for (QChar c : letters.value(glyphs.at(i)))
                    hex4(map, c.unicode());
                map += ">\n";
            }
            map += "endbfchar\n";
        }
        map += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
        return map;
    }

    QFile m_file;
    QSizeF m_pagePt;
    qreal m_scale;
    bool m_ok = false;
    // The file offset of object n is at index n-1; it stays -1 until the object is written.
    QList<qint64> m_offsets;
    // The content stream objects, in page order; finish builds one page object for each.
    QList<int> m_contents;
    int m_pagesObject = 0, m_resourcesObject = 0;
    // The operators of the page being painted, written out by endPage.
    QByteArray m_page;
    QTransform m_matrix;
    QPen m_pen;
    QBrush m_brush;
    QColor m_fill, m_stroke;
    qreal m_lineWidth = -1;
    int m_strokeStyle = -1;
    bool m_clipOpen = false;
    bool m_clipEnabled = false;
    QList<QPainterPath> m_clips; // page coordinates
    QMap<QString, Face> m_faces; // nodes stay where they are as faces are added
    QRawFont m_lastRaw;
    Face *m_lastFace = nullptr;
    QMap<QByteArray, int> m_images;
};

// Reorders glyphs by their x position, left to right. A zero-advance mark is placed just after the
// letter whose advance span contains it, or else after the last letter at or before its x, or the
// first letter if none. If no order changes, the lists are left as they are. A stable sort keeps
// the original order where keys are equal.
void putInReadingOrder(QList<quint32> &glyphs, QList<QPointF> &positions, const QList<qreal> &advances)
{
    const qsizetype n = glyphs.size();
    QList<int> letters; // glyphs with an advance, left to right
    for (qsizetype i = 0; i < n; ++i)
        if (advances.at(i) != 0)
            letters << int(i);
    std::stable_sort(letters.begin(), letters.end(),
                     [&](int a, int b) { return positions.at(a).x() < positions.at(b).x(); });
    // A letter stands at its place; a mark just after the letter whose
    // advance holds it (or else the last letter before it).
    QList<qreal> key(n);
    for (qsizetype i = 0; i < n; ++i) {
        key[i] = positions.at(i).x();
        // With no letters at all, a mark keeps its own x as its key.
        if (advances.at(i) != 0 || letters.isEmpty())
            continue;
        int on = letters.first();
        for (int l : std::as_const(letters))
            if (positions.at(l).x() <= positions.at(i).x() + 1e-3)
                on = l;
        for (int l : std::as_const(letters)) {
            const qreal x = positions.at(l).x();
            if (positions.at(i).x() >= x - 1e-3 && positions.at(i).x() < x + advances.at(l)) {
                on = l;
                break;
            }
        }
        // The key is just above the letter's x. For example, a right-to-left run with letters at x
        // 20 (width 10) and x 0 (width 20) and a mark at x 5 sorts as letter 0, then the mark,
        // then letter 20.
        key[i] = positions.at(on).x() + 1e-4;
    }
    if (std::is_sorted(key.cbegin(), key.cend()))
        return;
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key.at(a) < key.at(b); });
    QList<quint32> g;
    QList<QPointF> pos;
    g.reserve(n);
    pos.reserve(n);
    for (int i : std::as_const(order)) {
        g << glyphs.at(i);
        pos << positions.at(i);
    }
    glyphs = g;
    positions = pos;
}

QTextLine layOutOneLine(QTextLayout &layout, Qt::LayoutDirection direction)
{
    // Absolute left alignment keeps line.x at the left end in either direction; a width of 1e9
    // with NoWrap keeps the text on one line.
    QTextOption o;
    o.setTextDirection(direction);
    o.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    o.setWrapMode(QTextOption::NoWrap);
    o.setUseDesignMetrics(true);
    layout.setTextOption(o);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e9);
    layout.endLayout();
    return line;
}

// Page millimetres become points (× 72 / 25.4): 210 mm is about 595.28 pt. The scale is points per
// pixel, so 300 dpi gives 0.24.
PdfPaintDevice::PdfPaintDevice(const QString &path, QSizeF pageMm, int dpi)
    : m_engine(std::make_unique<PdfEngine>(path, pageMm / 25.4 * 72, 72.0 / dpi)),
      m_pageMm(pageMm), m_dpi(dpi)
{
}

PdfPaintDevice::~PdfPaintDevice() = default;

void PdfPaintDevice::setTitle(const QString &title)
{
    m_engine->title = title;
}

void PdfPaintDevice::setCreator(const QString &creator)
{
    m_engine->creator = creator;
}

void PdfPaintDevice::newPage()
{
    m_engine->newPage();
}

bool PdfPaintDevice::finish()
{
    return m_engine->finish();
}

QPaintEngine *PdfPaintDevice::paintEngine() const
{
    return m_engine.get();
}

// Works only for a painter on a PdfEngine, checked by the User type and a dynamic_cast. It returns
// false so the caller can draw the runs some other way.
bool PdfPaintDevice::drawGlyphs(QPainter &p, const QList<QGlyphRun> &runs, QPointF at)
{
    if (!p.isActive() || p.device()->paintEngine() == nullptr
        || p.paintEngine()->type() != QPaintEngine::User)
        return false;
    auto *engine = dynamic_cast<PdfEngine *>(p.paintEngine());
    if (!engine)
        return false;
    // The painter hands its state to the engine when it next draws.
    engine->syncState();
    engine->glyphs(runs, at);
    return true;
}

int PdfPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    // The size in pixels is millimetres / 25.4 × dpi, rounded: 210 mm at 300 dpi gives 2480.
    case PdmWidth:
        return qRound(m_pageMm.width() / 25.4 * m_dpi);
    case PdmHeight:
        return qRound(m_pageMm.height() / 25.4 * m_dpi);
    case PdmWidthMM:
        return qRound(m_pageMm.width());
    case PdmHeightMM:
        return qRound(m_pageMm.height());
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return 0;
    }
}
