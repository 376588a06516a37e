#include "kit/lookfont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>

bool familyInstalled(const QString &family)
{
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
    while (font.pointSizeF() > smallestPt && QFontMetricsF(font).horizontalAdvance(text) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    w->setFont(font);
}
} // namespace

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

    QRect area = rect().adjusted(3, 2, -3, -2);
    if (isDown())
        area.translate(1, 1);
    // Shrink the caption until its wrapped lines fit, as a narrow button needs
    // with a stand-in face.
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QFont face = font();
    while (face.pointSizeF() > 6) {
        const QRect need = QFontMetrics(face).boundingRect(area, flags, caption);
        if (need.height() <= area.height() && need.width() <= area.width())
            break;
        face.setPointSizeF(face.pointSizeF() - 0.25);
    }
    painter.setFont(face);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(area, flags, caption);
}
