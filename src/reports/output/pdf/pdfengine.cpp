/*
 * Turns the painter's calls into PDF operators appended to the current page's buffer. Each drawing
 * call first flushes any waiting line of text, maps its geometry through the painter's transform
 * into page pixels, and builds the path with point, polygon or pathElements. paintPath then picks
 * the painting operator, stating colour, line width and stroke style only when they differ from
 * what is in force. updateState keeps pen, brush, transform and clips, and applyClip wraps clipped
 * drawing in a graphics state of its own. Images become XObject streams named in m_images and
 * drawn through a matrix of their own.
 */
#include "reports/output/pdf/pdfengine.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cmath>

PdfEngine::PdfEngine(const QString &path, QSizeF pagePt, qreal scale)
    : QPaintEngine(kDrawn), m_objects(path), m_pagePt(pagePt), m_scale(scale)
{
    // Pages refer to the page tree and the shared resources, which finish writes last, so their
    // numbers are reserved before any page exists; startPage then opens the first page so drawing
    // can begin at once.
    m_pagesObject = m_objects.reserve();
    m_resourcesObject = m_objects.reserve();
    startPage();
}

bool PdfEngine::begin(QPaintDevice *)
{
    setActive(true);
    // The painter begins only while the object file reports it is well.
    return m_objects.ok();
}

bool PdfEngine::end()
{
    // Only the waiting text goes down here; the page and the file are ended by finish.
    flushLine();
    setActive(false);
    return m_objects.ok();
}

void PdfEngine::updateState(const QPaintEngineState &state)
{
    const DirtyFlags flags = state.state();
    // A line of text waiting for its pieces goes down under the clip it
    // was drawn in.
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
        flushLine();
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
        // Mapped by the matrix in force now, so later transforms leave it where it was drawn.
        clip = m_matrix.map(clip);
        // NoClip drops every clip, ReplaceClip keeps only this one, IntersectClip appends it, and
        // applyClip states them one after another so each narrows the last.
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
    // Any clip change, even just enabling or disabling, closes the clip state in force and opens
    // it anew.
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
        applyClip();
}

void PdfEngine::drawRects(const QRectF *rects, int count)
{
    flushLine();
    const bool fill = m_brush.style() != Qt::NoBrush, stroke = m_pen.style() != Qt::NoPen;
    // With neither fill nor stroke no path is begun, so the page gets no stray path operators.
    if (!fill && !stroke)
        return;
    for (int i = 0; i < count; ++i) {
        // Mapped as a polygon, so a rotated or sheared rectangle keeps its shape; all rectangles
        // form one path painted once.
        const QPolygonF poly = m_matrix.map(QPolygonF(rects[i]));
        polygon(poly, true);
    }
    paintPath(fill, stroke, Qt::WindingFill);
}

void PdfEngine::drawLines(const QLineF *lines, int count)
{
    flushLine();
    // Lines are only stroked, so without a pen there is nothing to draw.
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

void PdfEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    flushLine();
    // Fewer than two points make no line.
    if (count < 2)
        return;
    QPolygonF poly(count);
    for (int i = 0; i < count; ++i)
        poly[i] = m_matrix.map(points[i]);
    // A polyline stays open and is never filled; OddEvenMode chooses the even-odd rule, the other
    // modes winding.
    const bool closed = mode != PolylineMode;
    polygon(poly, closed);
    paintPath(closed && m_brush.style() != Qt::NoBrush, m_pen.style() != Qt::NoPen,
              mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
}

void PdfEngine::drawPath(const QPainterPath &source)
{
    flushLine();
    const QPainterPath path = m_matrix.map(source);
    pathElements(path);
    paintPath(m_brush.style() != Qt::NoBrush, m_pen.style() != Qt::NoPen, path.fillRule());
}

void PdfEngine::pathElements(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // A curve is its CurveToElement followed by two data elements: the three points make one c
        // operator and i skips the data, which the default case would otherwise ignore.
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

void PdfEngine::drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr)
{
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
}

void PdfEngine::drawImage(const QRectF &r, const QImage &source, const QRectF &sr,
                          Qt::ImageConversionFlags)
{
    flushLine();
    // The source rectangle is rounded to whole pixels; an empty one gives a null image and nothing
    // is drawn.
    const QImage part = source.copy(sr.toRect());
    const QImage image = part.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        return;
    QByteArray rgb;
    rgb.reserve(image.width() * image.height() * 3);
    // Rows are copied by their width, width * 3 bytes, since a scanline may be padded: 5 pixels
    // give 15 bytes although the line holds 16.
    for (int y = 0; y < image.height(); ++y)
        rgb.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 3);
    const QByteArray size = " /Width " + QByteArray::number(image.width()) + " /Height "
                            + QByteArray::number(image.height()) + " /BitsPerComponent 8";
    // What the painter drew with transparency comes as an image with an
    // alpha channel: it goes with its mask, the page showing through.
    QByteArray mask;
    if (part.hasAlphaChannel()) {
        // One alpha byte a pixel, the same size as the colour image, as a grey soft mask.
        const QImage alpha = part.convertToFormat(QImage::Format_Alpha8);
        QByteArray levels;
        levels.reserve(alpha.width() * alpha.height());
        for (int y = 0; y < alpha.height(); ++y)
            levels.append(reinterpret_cast<const char *>(alpha.constScanLine(y)), alpha.width());
        const int maskObject = m_objects.reserve();
        m_objects.stream(maskObject, "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size, levels);
        mask = " /SMask " + QByteArray::number(maskObject) + " 0 R";
    }
    const int object = m_objects.reserve();
    m_objects.stream(object, "/Type /XObject /Subtype /Image /ColorSpace /DeviceRGB" + size + mask, rgb);
    // Names run Im1, Im2 and so on; every call writes a new stream, even for an image already
    // drawn.
    const QByteArray name = "Im" + QByteArray::number(m_images.size() + 1);
    m_images.insert(name, object);
    // The image's unit square onto the target, its first row at the top.
    const QTransform t = QTransform(r.width(), 0, 0, -r.height(), r.left(), r.bottom()) * m_matrix;
    m_page += "q ";
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        number(m_page, v);
    m_page += "cm /" + name + " Do Q\n";
}

void PdfEngine::applyClip()
{
    // Closing the clip's state drops what was set inside it, so the cached values are forgotten
    // and the next drawing states them again.
    if (m_clipOpen) {
        m_page += "Q\n";
        m_clipOpen = false;
        // What the closed state set is gone with it.
        m_fill = m_stroke = QColor();
        m_lineWidth = -1;
        m_strokeStyle.clear();
        m_textFont.clear();
    }
    if (!m_clipEnabled || m_clips.isEmpty())
        return;
    m_page += "q ";
    for (const QPainterPath &clip : std::as_const(m_clips)) {
        // Curves are flattened to polygons; each clip ends with W n, which intersects it with the
        // clips before it under the winding rule.
        const QList<QPolygonF> parts = clip.toFillPolygons();
        for (const QPolygonF &poly : parts)
            polygon(poly, true);
        // A clip with no area still clips: the bare move makes an empty clip, so nothing shows.
        m_page += parts.isEmpty() ? "0 0 m W n\n" : "W n\n";
    }
    m_clipOpen = true;
}

void PdfEngine::point(QPointF p)
{
    number(m_page, p.x());
    number(m_page, p.y());
}

void PdfEngine::polygon(const QPolygonF &poly, bool closed)
{
    for (qsizetype i = 0; i < poly.size(); ++i) {
        point(poly.at(i));
        m_page += i == 0 ? "m " : "l ";
    }
    if (closed)
        m_page += "h ";
}

void PdfEngine::colour(const QColor &c, QColor &current, const char *op)
{
    const QColor rgb = c.toRgb();
    // Compared as opaque QRgb values, so alpha never reaches the page; an invalid current colour,
    // as after a reset, is always stated.
    if (current.isValid() && current.rgb() == rgb.rgb())
        return;
    current = rgb;
    number(m_page, rgb.redF());
    number(m_page, rgb.greenF());
    number(m_page, rgb.blueF());
    m_page += op;
    m_page += ' ';
}

void PdfEngine::paintPath(bool fill, bool stroke, Qt::FillRule rule)
{
    // A gradient or a pattern reaches here only where the painter does not
    // emulate it (it is not claimed): its first colour stands for it.
    if (fill) {
        const QGradient *g = m_brush.gradient();
        fillColour(g && !g->stops().isEmpty() ? g->stops().constFirst().second : m_brush.color());
    }
    if (stroke) {
        colour(m_pen.color(), m_stroke, "RG");
        // A cosmetic pen keeps its width in pixels whatever the scale.
        const qreal w = m_pen.isCosmetic()
                            ? m_pen.widthF()
                            : m_pen.widthF() * std::sqrt(std::abs(m_matrix.determinant()));
        // The -1 left by a reset never matches, so the first stroke always states its width.
        if (std::abs(w - m_lineWidth) > 1e-3) {
            m_lineWidth = w;
            number(m_page, w);
            m_page += "w ";
        }
        // Ends, corners and dashes as the pen has them, said once. A dash
        // pattern is in widths of the pen (a thin pen counts as one pixel).
        const int cap = m_pen.capStyle() == Qt::RoundCap ? 1 : m_pen.capStyle() == Qt::SquareCap ? 2 : 0;
        const int join = m_pen.joinStyle() == Qt::RoundJoin ? 1 : m_pen.joinStyle() == Qt::BevelJoin ? 2 : 0;
        QByteArray style = QByteArray::number(cap) + " J " + QByteArray::number(join) + " j [";
        // A dash line of pattern 4, 2 with a 3 pixel pen gives [12 6]; a 0.5 pixel pen counts as
        // 1.
        const qreal unit = std::max<qreal>(w, 1);
        if (m_pen.style() != Qt::SolidLine && m_pen.style() != Qt::NoPen) {
            for (qreal dash : m_pen.dashPattern())
                number(style, dash * unit);
        }
        style += "] ";
        // A solid pen gives an empty pattern at offset 0.
        number(style, m_pen.style() == Qt::SolidLine ? 0 : m_pen.dashOffset() * unit);
        style += "d ";
        if (style != m_strokeStyle) {
            m_strokeStyle = style;
            m_page += style;
        }
    }
    const bool evenOdd = rule == Qt::OddEvenFill;
    // B and f fill by the winding rule, the starred forms by even-odd; n ends a path painted
    // neither way.
    if (fill && stroke)
        m_page += evenOdd ? "B*\n" : "B\n";
    else if (fill)
        m_page += evenOdd ? "f*\n" : "f\n";
    else if (stroke)
        m_page += "S\n";
    else
        m_page += "n\n";
}
