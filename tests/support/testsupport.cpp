/*
 * Implements the test helpers: a fake platform that records what the program asks of it and a
 * fixture that installs that fake over a temporary program folder. It also loads the test font,
 * checks that a stretch of text is drawn left to right, and closes every window between tests. The
 * fixture sets the fake's paths before setPlatform() and tears down in reverse: windows, then the
 * database, then the platform.
 */
#include "testsupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

void FakePlatform::showMessage(const QString &text)
{
    // Recorded before onMessage runs, so a handler already finds its own message in messages.
    messages << text;
    if (onMessage)
        onMessage(text);
}

bool FakePlatform::askYesNo(const QString &text)
{
    // Every question gets the single `answer` value; nothing is shown.
    questions << text;
    return answer;
}

bool FakePlatform::askYesNoOverList(const QString &text, const QStringList &items)
{
    questions << text;
    questionLists << items;
    return answer;
}

void FakePlatform::quit(int status)
{
    // Only records the quit, and the test keeps running. A later quit overwrites exitStatus while
    // quitCount keeps counting.
    ++quitCount;
    exitStatus = status;
    calls << QStringLiteral("quit");
}

QString FakePlatform::fontFolder(QChar drive) const
{
    // E.g. drive 'c' with folder /tmp/x gives /tmp/x/fonts-c; the folder is not created.
    return folder + QStringLiteral("/fonts-") + drive;
}

bool FakePlatform::fontFolderPresent(QChar drive) const
{
    // Any drive other than 'c' reports fontD.
    return drive == QLatin1Char('c') ? fontC : fontD;
}

QString FakePlatform::styleName(WindowStyle style)
{
    switch (style) {
    case WindowStyle::NormalFocus: return QStringLiteral("Normal");
    case WindowStyle::MaximizedFocus: return QStringLiteral("Maximized");
    case WindowStyle::Hidden: return QStringLiteral("Hidden");
    case WindowStyle::MinimizedFocus: return QStringLiteral("Minimized");
    }
    // Reached only for a value outside the enum's named ones.
    return QString();
}

void FakePlatform::openFolder(QChar drive, WindowStyle style)
{
    calls << QStringLiteral("open %1 %2").arg(drive).arg(styleName(style));
}

void FakePlatform::restartSystem(WindowStyle style)
{
    calls << QStringLiteral("restart %1").arg(styleName(style));
}

void FakePlatform::openDocument(const QString &path)
{
    calls << QStringLiteral("document ") + path;
}

Fixture::Fixture()
{
    fake.folder = folder();
    fake.workDir = folder();
    // The c folder must exist for the backup path inside it, and the platform is installed only
    // once the fake's paths are set.
    QDir(folder()).mkpath(QStringLiteral("c"));
    fake.backup = folder() + QStringLiteral("/c/Kestrin2015.mdb");
    setPlatform(&fake);
}

Fixture::~Fixture()
{
    closeAllWindows();
    closeDb();
    setPlatform(nullptr);
}

namespace {
// The id of the loaded font, or -1 while none is loaded; it keeps loadTestFont() from adding the
// font twice.
int g_fontId = -1;
}

bool loadTestFont()
{
    // A failed add leaves -1, so the next call tries again.
    if (g_fontId < 0)
        g_fontId = QFontDatabase::addApplicationFont(QStringLiteral(VELMORA_TEST_FONT));
    return g_fontId >= 0;
}

void unloadTestFont()
{
    if (g_fontId >= 0)
        QFontDatabase::removeApplicationFont(g_fontId);
    g_fontId = -1;
}

namespace {
// Where the glyphs of one character were placed (their middle), or NaN
// when it drew none.
qreal glyphsAt(const QTextLayout &layout, int position)
{
    // The union of the boxes of every glyph run for this one character; a null rectangle means no
    // run covered it.
    QRectF placed;
    for (const QGlyphRun &run : layout.glyphRuns(position, 1))
        placed |= run.boundingRect();
    return placed.isNull() ? qQNaN() : placed.center().x();
}

bool leftToRightIn(const QTextLayout &layout, int from, int length)
{
    // Compares each pair of neighbours, so a part of n characters gives n-1 comparisons. The index
    // in the warning counts from the part's start.
    for (int i = from; i + 1 < from + length; ++i) {
        const qreal x = glyphsAt(layout, i), next = glyphsAt(layout, i + 1);
        if (!(x < next)) { // NaN too: a character not drawn is not read
            qWarning("laid out out of order at %d: %g then %g", i - from, x, next);
            return false;
        }
    }
    return true;
}
} // namespace

bool laidOutLeftToRight(const QString &text, const QString &part, const QFont &font, Qt::LayoutDirection direction)
{
    const int at = int(text.indexOf(part));
    // Only the first occurrence is checked, and a single character has no order to check.
    if (at < 0 || part.size() < 2)
        return false;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    // A line a million units wide keeps the whole text on one line, so every pair of the part can
    // be compared.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(1e6);
    layout.endLayout();
    return leftToRightIn(layout, at, int(part.size()));
}

bool laidOutLeftToRight(QTextDocument *document, const QString &part)
{
    // WORD JOINERs that keep a run on one line are not part of what is read.
    const QString text = document->toPlainText();
    // Builds the text without word joiners, with `at` mapping each kept character back to its
    // document position. E.g. 'a', U+2060, 'b' reads as "ab", mapped to 0 and 2.
    QString read;
    QList<int> at;
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) != QChar(0x2060)) {
            read += text.at(i);
            at << i;
        }
    const qsizetype found = read.indexOf(part);
    if (found < 0 || part.size() < 2)
        return false;
    for (qsizetype k = found; k + 1 < found + part.size(); ++k) {
        const QTextBlock block = document->findBlock(at[k]);
        // Neighbours in different blocks are in different paragraphs, so there is no order between
        // them.
        if (block != document->findBlock(at[k + 1]))
            return false;
        document->documentLayout()->blockBoundingRect(block); // laid out now if it was not
        const QTextLayout *layout = block.layout();
        const int here = at[k] - block.position(), next = at[k + 1] - block.position();
        if (!layout || layout->lineForTextPosition(here).lineNumber() != layout->lineForTextPosition(next).lineNumber())
            return false; // broken over two lines
        const qreal x = glyphsAt(*layout, here), nextX = glyphsAt(*layout, next);
        if (!(x < nextX)) {
            qWarning("laid out out of order at %d: %g then %g", int(k - found), x, nextX);
            return false;
        }
    }
    return true;
}

void closeAllWindows()
{
    // The list is copied before closing, since close() deletes windows marked WA_DeleteOnClose. A
    // fresh list then finds the parentless windows that closing left alive and schedules them for
    // deletion.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        w->close();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->testAttribute(Qt::WA_DeleteOnClose) && w->isWindow() && !w->parent())
            w->deleteLater();
    // Deferred deletions are delivered explicitly, since processEvents() outside an event loop
    // does not run them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
