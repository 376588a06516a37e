#include "reports/paint/previewdevice.h"

#include "reports/model/digits.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

namespace {

class ForwardingEngine : public QPaintEngine
{
public:
    explicit ForwardingEngine(QPaintDevice *target)
        : QPaintEngine(PaintEngineFeatures(AllFeatures & ~ObjectBoundingModeGradients)),
          m_target(target)
    {
    }

    bool begin(QPaintDevice *) override { return m_painter.begin(m_target); }
    bool end() override { return m_painter.end(); }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &s) override
    {
        const DirtyFlags f = s.state();
        // The transform first: a clip is given in the coordinates of the
        // transform in force when it was set.
        if (f & DirtyTransform)
            m_painter.setTransform(s.transform());
        if (f & DirtyPen)
            m_painter.setPen(s.pen());
        if (f & DirtyBrush)
            m_painter.setBrush(s.brush());
        if (f & DirtyBrushOrigin)
            m_painter.setBrushOrigin(s.brushOrigin());
        if (f & DirtyBackground)
            m_painter.setBackground(s.backgroundBrush());
        if (f & DirtyBackgroundMode)
            m_painter.setBackgroundMode(s.backgroundMode());
        // Fonts go with each run of text (drawTextItem).
        // The clip as the painter now has it, whatever way it came (set,
        // intersected, or given back by restore()).
        if (f & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            const QPainter *source = s.painter();
            if (source && source->hasClipping())
                m_painter.setClipPath(source->clipPath());
            else
                m_painter.setClipping(false);
        }
        if (f & DirtyHints)
            m_painter.setRenderHints(s.renderHints());
        if (f & DirtyOpacity)
            m_painter.setOpacity(s.opacity());
    }

    void drawRects(const QRectF *rects, int count) override { m_painter.drawRects(rects, count); }
    void drawLines(const QLineF *lines, int count) override { m_painter.drawLines(lines, count); }
    void drawEllipse(const QRectF &r) override { m_painter.drawEllipse(r); }
    void drawPath(const QPainterPath &path) override { m_painter.drawPath(path); }
    void drawPoints(const QPointF *points, int count) override { m_painter.drawPoints(points, count); }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        switch (mode) {
        case PolylineMode:
            m_painter.drawPolyline(points, count);
            break;
        case ConvexMode:
            m_painter.drawConvexPolygon(points, count);
            break;
        case OddEvenMode:
            m_painter.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        case WindingMode:
            m_painter.drawPolygon(points, count, Qt::WindingFill);
            break;
        }
    }
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        m_painter.drawPixmap(r, pm, sr);
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr,
                   Qt::ImageConversionFlags flags) override
    {
        m_painter.drawImage(r, image, sr, flags);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pm, const QPointF &p) override
    {
        m_painter.drawTiledPixmap(r, pm, p);
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        QString text = item.text();
        // The run's level is settled: embeddings, overrides and isolates
        // inside it would only open levels again when it is laid out anew.
        text.removeIf(opensDirectionLevel);
        if (item.text().isEmpty()) {
            // Glyphs without their characters (a glyph run): drawn as
            // outlines, which any recorder keeps as they are.
            QPaintEngine::drawTextItem(p, item);
            return;
        }
        // One run has one direction; the marks make it its own.
        const QChar mark(item.renderFlags() & QTextItem::RightToLeft ? 0x200F : 0x200E);
        // The run's font as it was laid out: every property counts as set,
        // so nothing is taken over from the painter's font.
        QFont font = item.font();
        // A run laid out for another resolution (a chart, laid out for the
        // screen and scaled onto the page) keeps its size in pixels.
        const qreal own = QFontMetricsF(font).height();
        const qreal there = QFontMetricsF(font, m_target).height();
        if (there > 0 && std::abs(own / there - 1) > 0.001) {
            if (font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() * own / there);
            else
                font.setPixelSize(qRound(font.pixelSize() * own / there));
        }
        font.setResolveMask(QFont::AllPropertiesResolved);
        if (!m_fontSet || font != m_font) {
            m_font = font;
            m_fontSet = true;
            m_painter.setFont(font);
        }
        m_painter.drawText(p, mark + text + mark);
    }

private:
    QPaintDevice *m_target;
    QPainter m_painter;
    QFont m_font;
    bool m_fontSet = false;
};

} // namespace

PreviewDevice::PreviewDevice(QPaintDevice *target)
    : m_target(target), m_engine(std::make_unique<ForwardingEngine>(target))
{
}

PreviewDevice::~PreviewDevice() = default;

QPaintEngine *PreviewDevice::paintEngine() const
{
    return m_engine.get();
}

bool PreviewDevice::records(QPaintDevice *device)
{
    const QPaintEngine *engine = device ? device->paintEngine() : nullptr;
    return engine && engine->type() == QPaintEngine::Picture;
}

int PreviewDevice::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth:
        return m_target->width();
    case PdmHeight:
        return m_target->height();
    case PdmWidthMM:
        return m_target->widthMM();
    case PdmHeightMM:
        return m_target->heightMM();
    case PdmNumColors:
        return m_target->colorCount();
    case PdmDepth:
        return m_target->depth();
    case PdmDpiX:
        return m_target->logicalDpiX();
    case PdmDpiY:
        return m_target->logicalDpiY();
    case PdmPhysicalDpiX:
        return m_target->physicalDpiX();
    case PdmPhysicalDpiY:
        return m_target->physicalDpiY();
    case PdmDevicePixelRatio:
        return m_target->devicePixelRatio();
    case PdmDevicePixelRatioScaled:
        return int(m_target->devicePixelRatioF() * devicePixelRatioFScale());
    }
    return 0;
}
