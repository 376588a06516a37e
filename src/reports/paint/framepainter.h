#pragma once

#include "reports/layout/reportfonts.h"
#include "reports/layout/wordsetter.h"
#include "reports/model/reportdocument.h"
#include "reports/paint/laidtext.h"

#include <memory>

class QPainter;

// The page's frame: the running head over the pages after the first, and
// the footer "صفحة N من M" with the report's name.
class FramePainter
{
public:
    FramePainter(const ReportDocument &doc, const ReportFonts &fonts, const PageFrame &frame)
        : m_doc(doc), m_fonts(fonts), m_frame(frame)
    {
    }

    void setGlyphsInOrder(bool inOrder) { m_glyphsInOrder = inOrder; }

    void drawHead(QPainter &p);
    void drawFooter(QPainter &p, int page, int total);

private:
    const ReportDocument &m_doc;
    const ReportFonts &m_fonts;
    const PageFrame &m_frame;
    bool m_glyphsInOrder = false;
    std::unique_ptr<WordSetter> m_smallSetter;
    std::unique_ptr<Laid> m_headLine, m_nameLine;
    SetLine m_set;
};
