#include "data/serversql.h"
#include "data/sqlname.h"

#include <QStringList>

namespace {

bool wordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool wordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Skips a literal, a quoted name or a comment starting at i; returns the
// index past it, or i when none starts there.
qsizetype skipOpaque(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    if (c == u'\'') {
        for (qsizetype j = i + 1; j < n; ++j)
            if (s.at(j) == u'\'') {
                if (j + 1 < n && s.at(j + 1) == u'\'') { ++j; continue; }
                return j + 1;
            }
        return n;
    }
    if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
        const qsizetype end = s.indexOf(u'\n', i);
        return end < 0 ? n : end;
    }
    if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
        const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

// Aliases made in the statement ("... AS Men"), so that a later use of the
// alias names the same thing as its making.
QHash<QString, QString> aliases(const QString &s)
{
    QHash<QString, QString> found;
    bool afterAs = false;
    for (qsizetype i = 0; i < s.size();) {
        if (const qsizetype past = skipOpaque(s, i); past != i) { i = past; continue; }
        const QChar c = s.at(i);
        if (wordStart(c)) {
            qsizetype j = i;
            while (j < s.size() && wordPart(s.at(j)))
                ++j;
            const QString word = s.mid(i, j - i);
            // CAST(x AS INTEGER) names a type, CREATE VIEW v AS SELECT a
            // statement, AS IDENTITY a column's kind: none is an alias.
            static const QStringList notAliases{
                QStringLiteral("integer"), QStringLiteral("int"), QStringLiteral("bigint"), QStringLiteral("smallint"),
                QStringLiteral("text"), QStringLiteral("real"), QStringLiteral("numeric"), QStringLiteral("varchar"),
                QStringLiteral("blob"), QStringLiteral("bytea"), QStringLiteral("double"), QStringLiteral("identity"),
                QStringLiteral("select"), QStringLiteral("with"), QStringLiteral("values"), QStringLiteral("not"),
                QStringLiteral("materialized")};
            if (afterAs && !notAliases.contains(word.toLower()))
                found.insert(word.toLower(), word);
            afterAs = word.compare(QLatin1String("as"), Qt::CaseInsensitive) == 0;
            i = j;
            continue;
        }
        if (!c.isSpace())
            afterAs = false;
        ++i;
    }
    return found;
}

} // namespace

namespace {

// The file's engine puts empty values (NULL) first when it sorts upwards and
// last downwards; the server the other way round. Each term of an ORDER BY
// that does not say is told the file's way, so every list comes out in one
// order on both.
class NullOrder
{
public:
    void word(QString &o, const QString &lower, int depth)
    {
        if (m_active && depth == m_depth
            && (lower == u"limit" || lower == u"offset" || lower == u"union" || lower == u"except"
                || lower == u"intersect" || lower == u"for" || lower == u"fetch")) {
            finish(o);
            m_active = false;
        }
        if (m_active) {
            if (lower == u"desc")
                m_desc = true;
            else if (lower == u"nulls")
                m_said = true;
        }
        m_afterOrder = lower == u"order";
    }
    // After a word has been written.
    void wrote(QString &o, const QString &lower, int depth)
    {
        if (lower == u"by" && m_wasOrder) {
            m_active = true;
            m_depth = depth;
            reset();
            m_wasOrder = false;
            return;
        }
        m_wasOrder = m_afterOrder;
        token(o);
    }
    void token(QString &o)
    {
        if (m_active) {
            m_end = o.size();
            m_empty = false;
        }
    }
    // A comma, a closing bracket or the end at the given depth.
    void boundary(QString &o, QChar c, int depth)
    {
        if (!m_active || depth != m_depth)
            return;
        finish(o);
        if (c != u',')
            m_active = false;
    }
    void end(QString &o)
    {
        if (m_active)
            finish(o);
        m_active = false;
    }

private:
    void reset()
    {
        m_desc = m_said = false;
        m_empty = true;
    }
    void finish(QString &o)
    {
        if (!m_empty && !m_said)
            o.insert(m_end, m_desc ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
        reset();
    }

    bool m_active = false, m_afterOrder = false, m_wasOrder = false;
    bool m_desc = false, m_said = false, m_empty = true;
    int m_depth = 0;
    qsizetype m_end = 0;
};

} // namespace

ServerStatement serverStatement(const QString &sql, const QHash<QString, QString> &knownByLower)
{
    ServerStatement out;
    const QHash<QString, QString> made = aliases(sql);
    const qsizetype n = sql.size();
    QString &o = out.sql;
    o.reserve(n + n / 4);
    NullOrder nulls;
    int depth = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (const qsizetype past = skipOpaque(sql, i); past != i) {
            o += QStringView(sql).mid(i, past - i);
            if (c == u'\'')
                nulls.token(o);
            i = past;
            continue;
        }
        if (c == u'"') {
            // A quoted name: the file's engine matches it without regard to case.
            QString name;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (sql.at(j) == u'"') {
                    if (j + 1 < n && sql.at(j + 1) == u'"') { name += u'"'; ++j; continue; }
                    break;
                }
                name += sql.at(j);
            }
            const QString lower = name.toLower();
            o += sqlName(knownByLower.value(lower, made.value(lower, name)));
            nulls.token(o);
            i = j + 1;
            continue;
        }
        if (c == u'?' || (c == u':' && i + 1 < n && wordStart(sql.at(i + 1))
                          && (i == 0 || sql.at(i - 1) != u':'))) {
            qsizetype j = i + 1;
            while (j < n && (c == u'?' ? sql.at(j).isDigit() : wordPart(sql.at(j))))
                ++j;
            const QString name = sql.mid(i, j - i);
            qsizetype index = -1;
            if (c == u'?' && name.size() > 1) {
                index = name.mid(1).toLongLong() - 1;
                while (out.parameterNames.size() <= index)
                    out.parameterNames << QString();
            } else if (c == u':') {
                index = out.parameterNames.indexOf(name);
            }
            if (index < 0) {
                out.parameterNames << (c == u':' ? name : QString());
                index = out.parameterNames.size() - 1;
            }
            o += u'$' + QString::number(index + 1);
            nulls.token(o);
            i = j;
            continue;
        }
        if (wordStart(c) && (i == 0 || !wordPart(sql.at(i - 1)))) {
            qsizetype j = i;
            while (j < n && wordPart(sql.at(j)))
                ++j;
            const QString word = sql.mid(i, j - i);
            // A call is written against its bracket; "INTO Data2009 (Name)" is a table.
            const bool call = j < n && sql.at(j) == u'(';
            const QString lower = word.toLower();
            nulls.word(o, lower, depth);
            if (!call && knownByLower.contains(lower))
                o += sqlName(knownByLower.value(lower));
            else if (!call && made.contains(lower))
                o += sqlName(made.value(lower));
            else
                o += word;
            nulls.wrote(o, lower, depth);
            i = j;
            continue;
        }
        if (c == u',' || c == u';')
            nulls.boundary(o, c, depth);
        else if (c == u')')
            nulls.boundary(o, c, depth--);
        else if (c == u'(')
            ++depth;
        o += c;
        if (!c.isSpace() && c != u',' && c != u';' && c != u'(')
            nulls.token(o);
        ++i;
    }
    nulls.end(o);
    return out;
}
