#pragma once

#include <QPaintDevice>
#include <QSizeF>
#include <QString>

#include <memory>

class PdfEngine;

// A PDF file painted through QPainter and written by the program itself.
// Text goes down as runs of glyphs in the order they stand, each mapped to
// the letter it stands for, a turned bracket to the bracket it is, so a
// reader of the file (pdftotext, a viewer's search) finds words as written;
// and a page of a long list costs a fraction of what Qt's own writer spends
// on it.
//
// Coordinates are pixels at `dpi` from the page's top left corner.
class PdfPaintDevice : public QPaintDevice
{
public:
    PdfPaintDevice(const QString &path, QSizeF pageMm, int dpi);
    ~PdfPaintDevice() override;
    PdfPaintDevice(const PdfPaintDevice &) = delete;
    PdfPaintDevice &operator=(const PdfPaintDevice &) = delete;

    void setTitle(const QString &title);
    void setCreator(const QString &creator);

    // Ends the page and starts the next; call while no painter is active
    // or from the painting itself.
    void newPage();

    // Writes what is left and closes the file; false when the file could
    // not be written.
    bool finish();

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<PdfEngine> m_engine;
    QSizeF m_pageMm;
    int m_dpi;
};
