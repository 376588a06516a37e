#pragma once

#include <QSet>
#include <QString>

// A column's values held once each when they repeat (titles, jobs, places):
// 100,000 rows keep a few hundred texts instead of 100,000 copies. A column
// of values that do not repeat (names, IDs) soon stops being looked up.
class Interned
{
public:
    QString operator()(const QString &value)
    {
        if (m_off || value.isEmpty())
            return value;
        if (auto it = m_seen.constFind(value); it != m_seen.cend())
            return *it;
        if (m_seen.size() >= 2000) {
            m_off = true;
            m_seen.clear();
            return value;
        }
        m_seen.insert(value);
        return value;
    }

private:
    QSet<QString> m_seen;
    bool m_off = false;
};
