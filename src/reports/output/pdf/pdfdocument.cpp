#include "reports/output/pdf/pdfengine.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

// The pages of the file and its structure: each page's content stream, the
// resources they share, the page tree, the catalog and the document's
// information.

void PdfEngine::newPage()
{
    endPage();
    startPage();
}

void PdfEngine::startPage()
{
    m_page.clear();
    m_page.reserve(1 << 16);
    m_fill = m_stroke = QColor();
    m_lineWidth = -1;
    m_strokeStyle.clear();
    m_textFont.clear();
    m_clipOpen = false;
    // Pixels from the top left corner onto the page's points.
    m_page += "q ";
    for (double v : {m_scale, 0.0, 0.0, -m_scale, 0.0, m_pagePt.height()})
        number(m_page, v);
    m_page += "cm\n";
    // A clip in force goes over to the new page.
    applyClip();
}

void PdfEngine::endPage()
{
    flushLine();
    if (m_clipOpen)
        m_page += "Q\n";
    m_page += "Q\n";
    const int n = m_objects.reserve();
    m_objects.stream(n, {}, m_page);
    m_contents.push_back(n);
    m_page.clear();
}

bool PdfEngine::finish()
{
    endPage();
    m_fonts.write(m_objects);
    // The resources every page shares: the fonts and the images.
    QByteArray resources = "<< " + m_fonts.resources() + " /XObject <<";
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        resources += " /" + it.key() + ' ' + QByteArray::number(it.value()) + " 0 R";
    resources += " >> >>";
    m_objects.object(m_resourcesObject, resources);

    QByteArray kids;
    const QByteArray box = "[0 0 " + QByteArray::number(m_pagePt.width(), 'f', 2) + ' '
                           + QByteArray::number(m_pagePt.height(), 'f', 2) + ']';
    for (int content : std::as_const(m_contents)) {
        const int page = m_objects.reserve();
        m_objects.object(page, "<< /Type /Page /Parent " + QByteArray::number(m_pagesObject)
                         + " 0 R /MediaBox " + box + " /Resources "
                         + QByteArray::number(m_resourcesObject) + " 0 R /Contents "
                         + QByteArray::number(content) + " 0 R >>");
        kids += QByteArray::number(page) + " 0 R ";
    }
    m_objects.object(m_pagesObject, "<< /Type /Pages /Count " + QByteArray::number(m_contents.size())
                     + " /Kids [" + kids + "] >>");
    const int catalog = m_objects.reserve();
    // The language lets a screen reader speak the text, and a search match it, as Arabic.
    m_objects.object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(m_pagesObject)
                     + " 0 R /Lang (ar) >>");
    const int info = m_objects.reserve();
    const QByteArray date =
        "(D:" + QDateTime::currentDateTimeUtc().toString(u"yyyyMMddhhmmss"_s).toLatin1() + "Z)";
    m_objects.object(info, "<< /Title " + textString(title) + " /Creator " + textString(creator)
                     + " /Producer " + textString(creator) + " /CreationDate " + date + " >>");

    return m_objects.finish(catalog, info);
}
