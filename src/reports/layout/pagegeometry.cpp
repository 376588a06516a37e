/*
 * Fixes the geometry every report is laid out in: one measuring device at kDpi, A4 sizes, and the
 * page layout set on an output device.
 */
#include "reports/layout/pagegeometry.h"

#include "reports/model/reportdocument.h"

#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>

QPaintDevice *layoutDevice()
{
    // Made once, on the first call; 1200 dpi over 0.0254 m per inch gives 47244 dots per metre.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(qRound(kDpi / 0.0254));
        i.setDotsPerMeterY(qRound(kDpi / 0.0254));
        return i;
    }();
    return &image;
}

QSizeF paperMm(bool landscape)
{
    return landscape ? QSizeF(297, 210) : QSizeF(210, 297);
}

void applyPageLayout(const ReportDocument &doc, QPagedPaintDevice *device)
{
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      kMargins, QPageLayout::Millimeter));
}
