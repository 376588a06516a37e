#include "reports/output/pdf/pdffonts.h"

#include "reports/layout/presentationforms.h"

#include <hb.h>

#include <algorithm>
#include <map>

// What a glyph that the font's own table does not name stands for, from
// HarfBuzz's clusters: the letters of a cluster less those its named glyphs
// (marks, a form of a letter) stand for. Several letters in one glyph read
// as their presentation form where Unicode has one, else as the letters
// themselves, a code each (Face::split).

namespace {

// Whether a letter joins the one before it, and the one after it.
bool joinsBack(QChar c)
{
    const auto t = c.joiningType();
    return t == QChar::Joining_Dual || t == QChar::Joining_Right || t == QChar::Joining_Causing;
}

bool joinsOn(QChar c)
{
    const auto t = c.joiningType();
    return t == QChar::Joining_Dual || t == QChar::Joining_Left || t == QChar::Joining_Causing;
}

// Presentation forms of several letters, by the letters (NFKC).
const QHash<QString, QList<const PresentationForm *>> &formsOfLetters()
{
    static const QHash<QString, QList<const PresentationForm *>> table = [] {
        QHash<QString, QList<const PresentationForm *>> t;
        for (const PresentationForm &f : arabicPresentationForms())
            if (f.normalised.size() > 1)
                t[f.normalised] << &f;
        return t;
    }();
    return table;
}

// The form of `letters` (text[from, to)) in its place in the word: final
// after a letter that joins on, initial before one that joins back.
QString presentationForm(const QString &text, qsizetype from, qsizetype to, const QString &letters)
{
    const auto found = formsOfLetters().constFind(letters);
    if (found == formsOfLetters().cend())
        return {};
    auto neighbour = [&](qsizetype i, int step) -> QChar {
        for (; i >= 0 && i < text.size(); i += step)
            if (text.at(i).joiningType() != QChar::Joining_Transparent)
                return text.at(i);
        return QChar();
    };
    const bool before = joinsBack(letters.front()) && joinsOn(neighbour(from - 1, -1));
    const bool after = joinsOn(letters.back()) && joinsBack(neighbour(to, 1));
    const QChar::Decomposition wanted = before && after ? QChar::Medial
                                        : before        ? QChar::Final
                                        : after         ? QChar::Initial
                                                        : QChar::Isolated;
    const PresentationForm *best = found->first();
    for (const PresentationForm *f : *found) {
        if (f->tag == wanted)
            return QString(QChar(f->code));
        if (f->tag == QChar::Isolated)
            best = f;
    }
    return QString(QChar(best->code));
}

// Runs of one script: Arabic shapes apart from the Latin beside it.
QList<std::pair<qsizetype, qsizetype>> scriptRuns(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> runs;
    QChar::Script current = QChar::Script_Common;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar::Script s = text.at(i).script();
        if (s == QChar::Script_Common || s == QChar::Script_Inherited || s == current)
            continue;
        if (current != QChar::Script_Common) {
            runs.append({start, i});
            start = i;
        }
        current = s;
    }
    runs.append({start, text.size()});
    return runs;
}

} // namespace

void Face::learnFrom(const QString &text, const QList<quint32> &glyphs)
{
    if (!shaper)
        shaper = shaperOf(raw);
    const auto &named = lettersOfGlyphs();
    hb_buffer_t *buffer = hb_buffer_create();
    for (const auto &[from, to] : scriptRuns(text)) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                            unsigned(from), int(to - from));
        hb_buffer_guess_segment_properties(buffer);
        const bool rightToLeft = hb_buffer_get_direction(buffer) == HB_DIRECTION_RTL;
        hb_shape(shaper.get(), buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &count);
        // The glyphs of each cluster, by where its letters start.
        std::map<qsizetype, QList<unsigned>> clusters;
        for (unsigned i = 0; i < count; ++i)
            clusters[qsizetype(info[i].cluster)] << i;
        // What each unnamed glyph stands for, cluster by cluster in the
        // order of the letters.
        struct Unnamed
        {
            quint32 glyph;
            qsizetype from, to;
            QString letters;
        };
        QList<Unnamed> unnamed;
        for (auto c = clusters.cbegin(); c != clusters.cend(); ++c) {
            const qsizetype start = c->first;
            const qsizetype end = std::next(c) == clusters.cend() ? to : std::next(c)->first;
            QString letters = text.mid(start, end - start);
            // The named glyphs take their own letters out of the cluster;
            // the rest is the largest unnamed glyph's.
            int taker = -1;
            for (unsigned i : c->second) {
                const quint32 g = info[i].codepoint;
                if (g == 0)
                    continue;
                if (const auto n = named.constFind(g); n != named.cend()) {
                    const QString own = n->normalized(QString::NormalizationForm_KC);
                    if (const qsizetype at = letters.indexOf(own); at >= 0)
                        letters.remove(at, own.size());
                } else if (taker < 0 || pos[i].x_advance > pos[unsigned(taker)].x_advance) {
                    taker = int(i);
                }
            }
            for (unsigned i : c->second)
                if (info[i].codepoint != 0 && !named.contains(info[i].codepoint))
                    unnamed.append({info[i].codepoint, start, end, int(i) == taker ? letters : QString()});
        }
        for (const Unnamed &u : std::as_const(unnamed)) {
            QString stands = u.letters;
            if (stands.size() > 1) {
                stands = presentationForm(text, u.from, u.to, u.letters);
                if (stands.isEmpty()) {
                    // A reader turns a right-to-left line round, the
                    // letters of one glyph with it: they stand reversed.
                    stands = u.letters;
                    if (rightToLeft)
                        std::reverse(stands.begin(), stands.end());
                    if (!split.contains(u.glyph))
                        split.insert(u.glyph, stands);
                }
            }
            auto known = shapedLetters.find(u.glyph);
            if (known == shapedLetters.end())
                shapedLetters.insert(u.glyph, stands);
            else if (known->isEmpty())
                *known = stands;
            unexplained.remove(u.glyph);
        }
    }
    hb_buffer_destroy(buffer);
    // A glyph the shaping never gives (the layout took it from a feature
    // of its own) is looked for in a few texts, then left without letters.
    for (quint32 g : glyphs)
        if (auto w = unexplained.find(g); w != unexplained.end() && ++*w >= 4)
            unexplained.erase(w);
}
