#include "import/staffchecks.h"

#include "import/importreport.h"

using namespace Qt::StringLiterals;

namespace {

const QString emptyTitle = QString(13, QChar(0x0640));

// Removes U+0020 at both ends; other white space stays.
QString trimSpaces(const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// The value as a whole number when the record holds one.
std::optional<qint64> key(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

bool fourteenDigits(const QString &id)
{
    if (id.size() != 14)
        return false;
    for (QChar c : id)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QString nationalIdKey(const QVariant &nationalId)
{
    return nationalId.isNull() ? QString() : trimSpaces(nationalId.toString());
}

QString repeatedIdReason(qsizetype count)
{
    return u"الرقم القومي مكرر: تحمله %1 سجلات"_s.arg(count);
}

QStringList staffReasons(const StaffFields &r, const StaffLookups &lookups)
{
    QStringList reasons;
    if (r.name.isNull() || trimSpaces(r.name.toString()).isEmpty())
        reasons << u"الاسم فارغ"_s;

    const QString id = r.nationalId.isNull() ? QString() : r.nationalId.toString();
    if (id.isEmpty())
        reasons << u"لا رقم قومي"_s;
    else if (!fourteenDigits(id))
        reasons << u"الرقم القومي %1 ليس 14 رقماً"_s.arg(quotedValue(id));

    if (r.title.isNull()) {
        reasons << u"لم يحدد عنوان الكشف"_s;
    } else {
        const std::optional<qint64> title = key(r.title);
        if (!title || !lookups.titles.contains(*title))
            reasons << u"رقم عنوان الكشف %1 لا عنوان له في جدول TopTitel"_s.arg(quotedValue(r.title.toString()));
        else if (lookups.titles.value(*title) == emptyTitle)
            reasons << u"عنوان الكشف هو العنوان الفارغ: لم يختر كشف"_s;
    }

    const struct
    {
        const QVariant &value;
        const QSet<qint64> &keys;
        const char16_t *field;
        const char16_t *table;
    } references[] = {
        {r.kind, lookups.kinds, u"Kind", u"TheKind"},    {r.job, lookups.jobs, u"JopJop", u"JopS"},
        {r.cadre, lookups.cadres, u"KaKa", u"JKader"},   {r.grade, lookups.grades, u"Daraga", u"Daraga"},
        {r.subject, lookups.subjects, u"Mada1", u"Mada1"},
    };
    for (const auto &ref : references) {
        if (ref.value.isNull())
            continue;
        const std::optional<qint64> k = key(ref.value);
        if (!k || !ref.keys.contains(*k))
            reasons << u"الحقل %1 %2 لا يقابله صف في جدول %3"_s.arg(QString::fromUtf16(ref.field), quotedValue(ref.value.toString()),
                                                                   QString::fromUtf16(ref.table));
    }
    return reasons;
}
