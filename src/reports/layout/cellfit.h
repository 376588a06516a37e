#pragma once

#include "reports/layout/reportfonts.h"
#include "reports/layout/texthash.h"
#include "reports/layout/widthbound.h"
#include "reports/layout/wordsetter.h"

#include <QCache>
#include <QString>
#include <QTextOption>
#include <memory>
#include <optional>

class QTextLayout;

// Lines of a cell: '\n' breaks a line, empty lines are dropped.
QString cellLines(const QString &text);

// The text a cell shows: its lines, a heading as written, a value as the
// report prints it.
QString cellText(const QString &text, bool heading, bool arabicIndic);

// How a cell's text is laid out: right to left, right-aligned or centred.
QTextOption cellOption(bool centre, bool wrap);

// Lays `layout` out in lines of `width` one under the other; their height,
// and how many in `lines`.
qreal layOutLines(QTextLayout &layout, qreal width, int *lines = nullptr);

// How a cell's text is set: its font (smaller for a long value), the text
// (cut short with "…" when even the smaller font cannot hold it), its height
// and whether it stands on one line.
struct Fit
{
    int size = 0; // 0 the report's size; 1.. steps smaller
    QString text;
    qreal height = 0;
    int lines = 1;
};

// Decides how texts fit their cells. A value that repeats down a column (a
// title, a job, a set of wishes) is measured once, and the drawing reuses
// what the measuring found.
class CellFitter
{
public:
    CellFitter(const ReportFonts &fonts, qreal maxCellHeight);

    // The fit of a text in a column `width` wide (inside its padding).
    Fit fitted(const QString &text, bool bold, qreal width);
    // Its height; an empty cell takes one line.
    qreal measure(const QString &text, bool bold, qreal width);

    // The word setter of a face, shared with the painting.
    WordSetter &setter(bool bold, int step);

private:
    struct Key
    {
        QString text;
        bool bold;
        quint32 width;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &k, size_t seed = 0) noexcept
        {
            return qHashMulti(textHash(k.text, seed), k.bold, k.width);
        }
    };

    std::optional<bool> fitsCheaply(const QString &text, bool bold, int step, qreal width);
    bool fitsOnOneLine(const QString &text, bool bold, int step, qreal width);
    template <typename Fits>
    std::optional<Fit> asItStands(const QString &text, bool bold, Fits fits);
    qreal wrappedHeight(const QString &text, bool bold, int step, qreal width, int *lines);
    Fit fit(const QString &text, bool bold, qreal width);

    const ReportFonts &m_fonts;
    qreal m_maxCellHeight;
    std::unique_ptr<WidthBound> m_bounds[2][ReportFonts::kSizes];
    std::unique_ptr<WordSetter> m_setters[2][ReportFonts::kSizes];
    SetLine m_set;
    // Most cells of a long list are found to fit without being laid out;
    // those that were not are kept here.
    QCache<Key, Fit> m_fits{20000};
};
