/*
 * A QPaintDevice backed by a PdfEngine. It gives the engine the page size in points and a
 * pixel-to-point scale, reports the pixel metrics at dpi to QPainter, and forwards title, creator,
 * page and finish calls to the engine.
 */
#include "reports/output/pdf/pdfpaintdevice.h"

#include "reports/output/pdf/pdfengine.h"

#include <climits>

// Millimetres are converted to points (/25.4*72), and 72/dpi maps a device pixel to points. For
// example, a 210 mm width is 595.3 pt, and at 300 dpi one pixel is 0.24 pt.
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

int PdfPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        // For example, 210 mm at 300 dpi gives 2480.3, which rounds to 2480 pixels.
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
