#pragma once

#include "reports/layout/texthash.h"

#include <QCache>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

// Whether a line reads the same when its words are set one by one and put
// side by side from right to left (see wordsetter.cpp).
bool settableWordByWord(const QString &line);

// A line set as glyphs from its left end, in the order they stand.
struct SetLine
{
    QList<quint32> glyphs;
    QList<QPointF> positions; // baseline at y = 0
    qreal width = 0;
    QString text; // as typed: what the glyphs stand for
};

// Sets lines word by word. Names fill whole columns of long lists and
// never repeat, but their words do: each word is shaped once, and a line is
// its words put side by side, as the text layout would put them.
class WordSetter
{
public:
    explicit WordSetter(const QFont &font);

    const QRawFont &rawFont() const { return m_raw; }

    // How often lines of one kind (a column) came again: a kind that never
    // does (names) is set without keeping, and leaves room for the rest.
    struct Reuse
    {
        int hits = 0;
        int misses = 0;
        bool worthKeeping() const { return misses < 256 || hits * 4 > misses; }
    };

    // False when the line must be laid out whole. `reuse` counts for the
    // kind of line; without it, for all lines together.
    bool set(const QString &line, SetLine *out, Reuse *reuse = nullptr);

private:
    struct Word
    {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        qreal width = 0;
        bool ok = false;
    };

    struct WordKey
    {
        QString text;
        bool operator==(const WordKey &) const = default;
        friend size_t qHash(const WordKey &k, size_t seed = 0) noexcept { return textHash(k.text, seed); }
    };

    bool setWords(const QString &line, SetLine *out);
    const Word *shaped(QStringView text);
    Word shape(const QString &text) const;

    QFont m_font;
    QRawFont m_raw;
    quint32 m_spaceGlyph = 0;
    qreal m_space = 0;
    // The words of a long list: the commonest stay shaped.
    QCache<WordKey, Word> m_words{50000};
    WordKey m_key;
    // Whole lines that come again (a place wished for, a job) are kept as
    // set, while lines come again often enough to be worth it: a column
    // of names never does.
    QCache<WordKey, SetLine> m_lines{2000};
    Reuse m_lineReuse;
};
