#pragma once

#include <QFont>
#include <QPushButton>
#include <QString>

// Faces named only for the look ("MS Sans Serif", "PT Bold Heading", "Arial")
// are not free; when one is not installed an Arabic-capable face stands in,
// so that the Arabic captions still shape correctly.
QFont lookFont(const QString &family, double pointSize, bool bold,
               const QString &fallback = QStringLiteral("DejaVu Sans"));

// A stand-in face is often wider than the face a caption was drawn for:
// shrinks the label's font until its one line fits the label's width.
void fitToWidth(class QLabel *label, double smallestPt = 6);
void fitToWidth(class QAbstractButton *button, double smallestPt = 6);
// Keeps a text box's value whole in the box: while the text is wider than
// the box, its font is made smaller (down to smallestPt), and back to the
// box's own size when it fits again. The box keeps its place and size.
void keepTextWhole(class QLineEdit *box, double smallestPt = 6);

// Whether the font database knows a family by that exact name.
bool familyInstalled(const QString &family);

// A button drawn in its own background colour whose caption wraps over
// several lines, as the menu's narrow buttons need.
class WrapButton : public QPushButton
{
    Q_OBJECT
public:
    explicit WrapButton(QWidget *parent = nullptr) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};
