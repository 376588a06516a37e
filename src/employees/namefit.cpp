#include "employees/namefit.h"

#include "employees/namegauge.h"
#include "employees/rules.h"

namespace {

const QChar kKashida(0x0640);
const QChar kLam(0x0644);

bool isAlef(QChar c)
{
    switch (c.unicode()) {
    case 0x0622: case 0x0623: case 0x0625: case 0x0627: case 0x0671: case 0x0672: case 0x0673:
        return true;
    default:
        return false;
    }
}

// Letters that are neither kashidas nor marks riding on a letter.
bool isBase(QChar c)
{
    return c != kKashida && c.joiningType() != QChar::Joining_Transparent;
}

// Index among the base characters of the character at `at`.
int baseIndex(const QString &text, int at)
{
    int n = 0;
    for (int i = 0; i < at; ++i)
        n += isBase(text.at(i));
    return n;
}

// Where the base character of index `n` stands (after any kashidas before it).
int basePosition(const QString &text, int n)
{
    for (int i = 0; i < text.size(); ++i)
        if (isBase(text.at(i)) && n-- == 0)
            return i;
    return int(text.size());
}

QString trimKashidaEnds(QString text)
{
    for (;;) {
        const QString before = text;
        text = trimSpaces(text);
        while (text.startsWith(kKashida))
            text.remove(0, 1);
        while (text.endsWith(kKashida))
            text.chop(1);
        if (text == before)
            return text;
    }
}

// Takes one kashida out of the longest run inside the name; false when it has none.
bool dropOneKashida(QString &text)
{
    int bestAt = -1, bestLength = 0;
    for (int i = 0; i < text.size();) {
        if (text.at(i) != kKashida) {
            ++i;
            continue;
        }
        int end = i;
        while (end < text.size() && text.at(end) == kKashida)
            ++end;
        if (end - i >= bestLength) {
            bestLength = end - i;
            bestAt = i;
        }
        i = end;
    }
    if (bestAt < 0)
        return false;
    text.remove(bestAt, 1);
    return true;
}

} // namespace

QList<int> kashidaJoints(const QString &text)
{
    QList<int> joints;
    for (int at = 1; at < text.size(); ++at) {
        const QChar after = text.at(at);
        if (!isBase(after))
            continue;
        const auto afterJoins = after.joiningType();
        if (afterJoins != QChar::Joining_Dual && afterJoins != QChar::Joining_Right)
            continue;
        int b = at - 1;
        while (b >= 0 && !isBase(text.at(b)))
            --b;
        if (b < 0 || text.at(b).joiningType() != QChar::Joining_Dual)
            continue;
        if (text.at(b) == kLam && isAlef(after))
            continue;
        joints << at;
    }
    return joints;
}

NameFit fitNameWidth(const QString &name, const WidthTwips &width)
{
    QString text = trimKashidaEnds(name);
    if (text.isEmpty())
        return {NameFit::Outcome::Empty, name};
    double w = width(text);
    while (w >= kGaugeHighTwips) {
        if (!dropOneKashida(text))
            return {NameFit::Outcome::TooWide, name};
        w = width(text);
    }
    if (nameWidthSuitable(w))
        return {text == name ? NameFit::Outcome::Suitable : NameFit::Outcome::Fitted, text};

    // The joints by word, each word's last joint first, then round the words.
    // A joint is named by the base letter it comes before, which inserted
    // kashidas never move.
    QList<QList<int>> words;
    int word = 0;
    const QList<int> joints = kashidaJoints(text);
    if (joints.isEmpty())
        return {NameFit::Outcome::NoJoint, name};
    for (int at : joints) {
        const int inWord = int(text.left(at).count(u' '));
        if (words.isEmpty() || inWord != word) {
            words.append(QList<int>());
            word = inWord;
        }
        words.last().prepend(baseIndex(text, at));
    }
    QList<int> order;
    int longest = 0;
    for (const auto &js : words)
        longest = qMax(longest, int(js.size()));
    for (int r = 0; r < longest; ++r)
        for (const auto &js : words)
            if (r < js.size())
                order << js.at(r);

    int next = 0; // the turn of the joint that takes the next kashida
    auto insert = [&](QString &t, int count) {
        for (int i = 0; i < count; ++i) {
            t.insert(basePosition(t, order.at(next)), kKashida);
            next = (next + 1) % int(order.size());
        }
    };

    // Each kashida widens the name by about the same measure: after the
    // first, aim at the middle of the band, then close in one at a time.
    const double middle = (kGaugeLowTwips + kGaugeHighTwips) / 2;
    double each = 0;
    bool oneAtATime = false;
    for (int rounds = 0; rounds < 1000; ++rounds) {
        const int count = each > 0 && !oneAtATime ? qMax(1, int((middle - w) / each)) : 1;
        const QString before = text;
        const int nextBefore = next;
        insert(text, count);
        const double now = width(text);
        if (nameWidthSuitable(now))
            return {NameFit::Outcome::Fitted, text};
        if (now <= w)
            return {NameFit::Outcome::CannotReach, name}; // the face draws kashidas with no width
        if (now < kGaugeHighTwips) {
            each = (now - w) / count;
            w = now;
            continue;
        }
        // Past the band: one kashida fewer, or, when one alone passes it,
        // any other joint that lands inside.
        text = before;
        next = nextBefore;
        if (count > 1) {
            oneAtATime = true;
            continue;
        }
        for (int j : order) {
            QString one = before;
            one.insert(basePosition(one, j), kKashida);
            if (nameWidthSuitable(width(one)))
                return {NameFit::Outcome::Fitted, one};
        }
        return {NameFit::Outcome::CannotReach, name};
    }
    return {NameFit::Outcome::CannotReach, name};
}

QString nameFitFailure(NameFit::Outcome outcome)
{
    switch (outcome) {
    case NameFit::Outcome::Empty:
        return QStringLiteral("لا يوجد اسم لضبط طوله.");
    case NameFit::Outcome::TooWide:
        return QStringLiteral("الاسم أطول من المناسب حتى دون كشيدة، فلا تضبطه الكشيدة. يرجى اختصاره.");
    case NameFit::Outcome::NoJoint:
        return QStringLiteral("لا يوجد في الاسم موضع تصح فيه الكشيدة، فلا يضبط طوله بها.");
    case NameFit::Outcome::CannotReach:
        return QStringLiteral("لا تبلغ الكشيدة بهذا الاسم الطول المناسب دون أن تتجاوزه.");
    case NameFit::Outcome::Suitable:
    case NameFit::Outcome::Fitted:
        break;
    }
    return QString();
}
