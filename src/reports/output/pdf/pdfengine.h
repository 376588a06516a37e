#pragma once

#include "reports/output/pdf/pdffonts.h"
#include "reports/output/pdf/pdfobjects.h"
#include "reports/paint/glyphsink.h"

#include <QBrush>
#include <QColor>
#include <QList>
#include <QMap>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QSizeF>
#include <QTransform>

// The paint engine of the program's own PDF file: what the painter draws
// goes into the page's content stream as PDF operators, text as runs of
// glyphs of embedded fonts. Coordinates are pixels from the page's top left
// corner, `scale` points each.
class PdfEngine : public QPaintEngine, public GlyphSink
{
public:
    // What the engine draws itself: transformed shapes, paths, images and
    // text. Gradients, transparency, pattern brushes and blend modes are
    // not drawn here: the painter emulates them (as an image with its
    // alpha) or leaves them out.
    static constexpr PaintEngineFeatures kDrawn{PrimitiveTransform | PixmapTransform
                                                | PainterPaths | Antialiasing
                                                | PaintOutsidePaintEvent};

    PdfEngine(const QString &path, QSizeF pagePt, qreal scale);

    QString title, creator;

    bool begin(QPaintDevice *) override;
    bool end() override;
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override;

    void drawRects(const QRectF *rects, int count) override;
    void drawLines(const QLineF *lines, int count) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawPath(const QPainterPath &source) override;
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override;
    void drawImage(const QRectF &r, const QImage &source, const QRectF &sr,
                   Qt::ImageConversionFlags) override;
    void drawTextItem(const QPointF &p, const QTextItem &item) override;

    // Glyphs of `runs` at `at`, shaped from `text`; a right-to-left run
    // shows its brackets turned.
    void drawGlyphRuns(const QList<QGlyphRun> &runs, QPointF at, const QString &text) override;

    // Ends the page and starts the next.
    void newPage();
    // Ends the last page, writes the fonts, the page tree and the file's
    // table; false when the file could not be written whole.
    bool finish();

private:
    // pdfdocument.cpp: the pages
    void startPage();
    void endPage();

    // pdfengine.cpp: the page's operators
    void pathElements(const QPainterPath &path);
    void applyClip();
    void point(QPointF p);
    void polygon(const QPolygonF &poly, bool closed);
    void colour(const QColor &c, QColor &current, const char *op);
    void fillColour(const QColor &c) { colour(c, m_fill, "rg"); }
    void paintPath(bool fill, bool stroke, Qt::FillRule rule);

    // pdftext.cpp: text
    void glyphs(const QGlyphRun &run, QPointF at, const QString &text);
    void flushLine();

    PdfObjects m_objects;
    PdfFonts m_fonts;
    QSizeF m_pagePt;
    qreal m_scale;
    QList<int> m_contents;
    int m_pagesObject = 0, m_resourcesObject = 0;
    QByteArray m_page;
    QTransform m_matrix;
    QPen m_pen;
    QBrush m_brush;
    QColor m_fill, m_stroke;
    qreal m_lineWidth = -1;
    QByteArray m_strokeStyle; // caps, joins and dashes in force
    QByteArray m_textFont;    // "/F1 150 ": the text font and size in force
    bool m_clipOpen = false;
    bool m_clipEnabled = false;
    QList<QPainterPath> m_clips; // page coordinates
    QMap<QByteArray, int> m_images;
    // The pieces of one line of Qt's own text, a piece a face, kept until
    // the line is whole (see drawTextItem).
    struct Piece
    {
        QList<QGlyphRun> runs;
        QPointF at;
        QString text;
        qreal x;
        QTransform matrix;
        QPen pen;
    };
    QList<Piece> m_line;
    qreal m_lineBaseline = 0;
    bool m_lineRightToLeft = false;
};
