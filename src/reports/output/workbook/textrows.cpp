/*
 * Loads a report's HTML piece into a QTextDocument and turns it into rows of text pieces. Each
 * top-level paragraph becomes a one-piece row. Each table row becomes a row whose cells are
 * ordered right to left by their laid-out position. Every piece carries its cleaned text, plus the
 * alignment, weight and point size of its first non-blank fragment.
 */
#include "reports/output/workbook/textrows.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace {

QString cleanLines(const QString &text)
{
    QStringList lines;
    // Line and paragraph separators count as line breaks; each line is trimmed and blank lines are
    // dropped, so text of only spaces becomes an empty string.
    for (QString line : QString(text).replace(QChar::LineSeparator, u'\n')
                            .replace(QChar::ParagraphSeparator, u'\n')
                            .split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(u'\n');
}

// The look of a paragraph: its alignment and its first written characters.
void lookOf(const QTextBlock &block, TextPiece &piece)
{
    // Only horizontal centring sets centre; right or justified alignment leaves it false.
    piece.centre = block.blockFormat().alignment() & Qt::AlignHCenter;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.isValid() && !f.text().trimmed().isEmpty()) {
            const QTextCharFormat cf = f.charFormat();
            piece.bold = cf.fontWeight() >= QFont::Bold;
            // A fragment without its own point size gives 0, the sheet's own size.
            piece.size = cf.hasProperty(QTextFormat::FontPointSize) ? cf.fontPointSize() : 0;
            return;
        }
    }
}

TextPiece cellPiece(const QTextTableCell &cell)
{
    TextPiece piece;
    QTextCursor c = cell.firstCursorPosition();
    // Selecting from the cell's first position to its last takes all of its paragraphs, one per
    // line.
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    piece.text = cleanLines(c.selection().toPlainText());
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        if (b.isValid() && !b.text().trimmed().isEmpty()) {
            lookOf(b, piece);
            break;
        }
    }
    return piece;
}

void tableRows(QTextDocument &doc, QTextTable *table, QList<TextRow> &out)
{
    const bool boxed = table->format().border() > 0;
    for (int r = 0; r < table->rows(); ++r) {
        // Cells in the order they stand on paper from right to left, found
        // by their place on the page, whichever way the table was written.
        QList<std::pair<qreal, TextPiece>> cells;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // For a covered position cellAt returns the spanning cell, whose row or column
            // differs, so each spanning cell is taken once, at its own position.
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue; // covered by a spanning cell
            // The fixed text width set in htmlRows gives every block a laid-out position to
            // compare.
            const qreal x = doc.documentLayout()
                                ->blockBoundingRect(cell.firstCursorPosition().block())
                                .center()
                                .x();
            cells.append({x, cellPiece(cell)});
        }
        // Sorting by x, largest first, puts the rightmost cell first; stable_sort keeps column
        // order for cells at the same x.
        std::stable_sort(cells.begin(), cells.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        TextRow row;
        row.boxed = boxed;
        bool any = false;
        for (const auto &[x, piece] : std::as_const(cells)) {
            row.pieces << piece;
            any = any || !piece.text.isEmpty();
        }
        // A row whose cells are all empty is dropped.
        if (any)
            out << row;
    }
}

// The rows an HTML piece of the report shows, in reading order.
QList<TextRow> htmlRows(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(1000);
    QList<TextRow> out;
    QTextFrame *root = doc.rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame())) {
            tableRows(doc, table, out);
        } else if (const QTextBlock block = it.currentBlock(); block.isValid()) {
            TextPiece piece;
            piece.text = cleanLines(block.text());
            if (piece.text.isEmpty())
                continue;
            lookOf(block, piece);
            out << TextRow{{piece}, false};
        }
    }
    return out;
}

} // namespace

QList<TextRow> textRows(const ReportBlock &block)
{
    return block.kind == ReportBlock::Kind::Html ? htmlRows(block.html) : QList<TextRow>();
}
