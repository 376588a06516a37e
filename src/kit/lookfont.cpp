/*
 * Chooses fonts that fall back when a family is missing, and shrinks widget fonts in quarter-point
 * steps until their text fits. lookFont tries the requested family, then the fallback, then
 * "DejaVu Sans". fitToWidth shrinks a label or button once, at the moment it is called.
 * keepTextWhole attaches a WholeText watcher to a line edit; the watcher refits on every text
 * change, resize or outside font change, always starting again from the remembered base font so
 * the text can grow back. WrapButton draws the button frame without its caption, then draws the
 * caption wrapped and shrunk to fit.
 */
#include "kit/lookfont.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPainter>
#include <QStyleOptionButton>

bool familyInstalled(const QString &family)
{
    // The match ignores case, so "arial" finds "Arial".
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QFont lookFont(const QString &family, double pointSize, bool bold, const QString &fallback)
{
    QString face = family;
    if (!familyInstalled(face))
        face = familyInstalled(fallback) ? fallback : QStringLiteral("DejaVu Sans");
    QFont font(face);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

namespace {
void shrinkToFit(QWidget *w, const QString &text, int room, double smallestPt)
{
    QFont font = w->font();
    // At 0.25 a step, a 10-point font needs at most 16 steps to reach 6 points.
    while (font.pointSizeF() > smallestPt && QFontMetricsF(font).horizontalAdvance(text) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    w->setFont(font);
}
} // namespace

namespace {

// Watches one box: its text, its size and a font the window gives it.
class WholeText : public QObject
{
public:
    // The box is the parent, so the watcher is deleted together with its box.
    WholeText(QLineEdit *box, double smallestPt) : QObject(box), m_box(box), m_base(box->font()), m_smallest(smallestPt)
    {
        // keepTextWhole finds an existing watcher by this name.
        setObjectName(QStringLiteral("WholeText"));
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &WholeText::fit);
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box) {
            // fit's own setFont also raises FontChange. Without m_fitting, the shrunken font would
            // become the base and the text could never grow back.
            if (event->type() == QEvent::FontChange && !m_fitting) {
                m_base = m_box->font(); // the window's own choice, the size to come back to
                fit();
            } else if (event->type() == QEvent::Resize) {
                fit();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The width the box shows text in: within its frame and Qt's margins.
    int room() const
    {
        QStyleOptionFrame option;
        option.initFrom(m_box);
        option.rect = m_box->rect();
        option.lineWidth = m_box->hasFrame() ? m_box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_box) : 0;
        const QRect contents = m_box->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_box);
        const QMargins margins = m_box->textMargins();
        // For example, 120 pixels of contents with no text margins leaves 120 - 4 - 1 = 115.
        return contents.width() - margins.left() - margins.right() - 2 * 2 - 1; // QLineEdit's own margin a side, and the cursor
    }

    void fit()
    {
        QFont font = m_base;
        const QString text = m_box->displayText();
        const int width = room();
        // Before layout the room can be zero or less; then the base font is used unshrunk.
        if (width > 0)
            while (font.pointSizeF() > m_smallest && QFontMetricsF(font).horizontalAdvance(text) > width)
                font.setPointSizeF(font.pointSizeF() - 0.25);
        // Skipping an unchanged font avoids sending a needless FontChange.
        if (font == m_box->font())
            return;
        m_fitting = true;
        m_box->setFont(font);
        m_fitting = false;
    }

    QLineEdit *m_box;
    QFont m_base;
    double m_smallest;
    bool m_fitting = false;
};

} // namespace

void keepTextWhole(QLineEdit *box, double smallestPt)
{
    // A second call adds no watcher, so the first call's smallestPt stays in force.
    if (!box->findChild<WholeText *>(QStringLiteral("WholeText"), Qt::FindDirectChildrenOnly))
        new WholeText(box, smallestPt);
}

void fitToWidth(QLabel *label, double smallestPt)
{
    shrinkToFit(label, label->text(), label->contentsRect().width(), smallestPt);
}

void fitToWidth(QAbstractButton *button, double smallestPt)
{
    // The button's frame and padding take about four pixels a side.
    shrinkToFit(button, button->text(), button->width() - 8, smallestPt);
}

void WrapButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);

    // The area is inset 3 pixels at the sides and 2 at the top and bottom; it moves by 1,1 while
    // the button is pressed.
    QRect area = rect().adjusted(3, 2, -3, -2);
    if (isDown())
        area.translate(1, 1);
    // Shrink the caption until its wrapped lines fit, as a narrow button needs
    // with a stand-in face.
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QFont face = font();
    while (face.pointSizeF() > 6) {
        // With TextWordWrap, the bounding rect measures the whole wrapped block within the area's
        // width.
        const QRect need = QFontMetrics(face).boundingRect(area, flags, caption);
        if (need.height() <= area.height() && need.width() <= area.width())
            break;
        face.setPointSizeF(face.pointSizeF() - 0.25);
    }
    painter.setFont(face);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(area, flags, caption);
}
