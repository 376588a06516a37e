#pragma once

#include <QMarginsF>
#include <QSizeF>

class QPaintDevice;
class QPagedPaintDevice;
struct ReportDocument;

// Every report is laid out at this resolution, whatever the device: the
// PDF file, the printer and the preview then break pages at the same rows.
constexpr qreal kDpi = 1200;
constexpr qreal mm(qreal v)
{
    return v * kDpi / 25.4;
}
// left, top, right, bottom in millimetres
inline const QMarginsF kMargins(12, 12, 12, 10);

// A device of the layout's resolution, for fonts and text layouts.
QPaintDevice *layoutDevice();

// A4 in millimetres, standing or lying.
QSizeF paperMm(bool landscape);

// Sets A4 in the document's orientation with the report margins.
void applyPageLayout(const ReportDocument &doc, QPagedPaintDevice *device);
