#pragma once

// The texts the employee window must show, written here character for
// character as the office's documentation gives them (kashidas, doubled,
// leading and trailing spaces included), so that a test catches a text of
// the program that lost or gained a single character. The program's own
// text constants are never the expectation.
#include <QHash>
#include <QString>
#include <QtTest>

namespace form3kit {

inline const QHash<QString, QString> &expectedTexts()
{
    using namespace Qt::StringLiterals;
    static const QHash<QString, QString> texts = {
        {u"window caption"_s, u"أسماء العاملين وبيانتهم"_s}, // 23 characters
        {u"greeting"_s, u"بسم الله الرحمن الرحيم"_s}, // 22 characters
        {u"chooser prompt"_s, u"تحديد استمارة  1  سري"_s}, // 21 characters
        {u"design caption"_s, u"ترتيب أبجدي للأسماء"_s}, // 19 characters
        {u"alphabetical offer"_s, u" ترتيب أبجدي للأسماء"_s}, // 20 characters
        {u"title offer"_s, u" ترتيب تبعاً لاستمارات 1 سري"_s}, // 28 characters
        {u"search hint"_s, u"بحث بالرقم القومي"_s}, // 17 characters
        {u"empty title"_s, u"ـــــــــــــ"_s}, // 13 characters
        {u"administrators title"_s, u"( الإداريـــــــــــــــــــــــــــــــــــــــــــــــــــــون )"_s}, // 66 characters
        {u"grid heading"_s, u"الاســــــــــــــــــــــــم"_s}, // 29 characters
        {u"legend suitable"_s, u"طول الاسم مناسب"_s}, // 15 characters
        {u"legend unsuitable"_s, u"طول الاسم غير مناسب"_s}, // 19 characters
        {u"no title"_s, u"حدد عنوان الكشف المدرج به الاسم"_s}, // 31 characters
        {u"name width"_s, u"نرجو ضبط كشيدة الاسم حتى يصبح طوله مناسب"_s}, // 40 characters
        {u"year"_s, u"تاريخ سنة التخرج ( بخانة المؤهل وتاريخة خطأ ) أو النص غير مكتوب كالمثال الموضح أعلاه "_s}, // 85 characters
        {u"national id"_s, u"الرقم القومي غير صحيح "_s}, // 22 characters
        {u"duplicate id"_s, u"هذا الرقم موجود من قبل"_s}, // 22 characters
        {u"bad search"_s, u" المدخل للبحث خطأ "_s}, // 18 characters
        {u"kashida at ends"_s, u"نرجوا عدم استخدام الكشيدة عند الأطراف"_s}, // 37 characters
        {u"Command1"_s, u"عــــودة"_s}, // 8 characters
        {u"Command2"_s, u"بداية >>"_s}, // 8 characters
        {u"Command3"_s, u"خلف >"_s}, // 5 characters
        {u"Command4"_s, u"<  أمام"_s}, // 7 characters
        {u"Command5"_s, u" <<نهاية"_s}, // 8 characters
        {u"Command6"_s, u"إضافة"_s}, // 5 characters
        {u"Command7"_s, u"حذف"_s}, // 3 characters
        {u"Command8"_s, u"إخفاء"_s}, // 5 characters
        {u"Command9"_s, u"طباعة استمارة 1  سري فارغة"_s}, // 26 characters
        // The program's own wording: the question before a delete (then the
        // name, and the ID after its label), a search that finds nothing.
        {u"delete question"_s, u"هل تريد حذف بيانات هذا الاسم ؟"_s},
        {u"delete id label"_s, u"الرقم القومي: "_s},
        {u"search miss"_s, u"لا يوجد سجل بالرقم القومي %1 في الترتيب المعروض."_s},
        {u"search outside review"_s, u"هذا الرقم لسجل ليس من سجلات المراجعة المعروضة؛ يعرض مفتاح الترتيب كل السجلات."_s},
        {u"search outside title"_s, u"هذا الرقم لسجل من كشف غير المعروض؛ يعرض مفتاح الترتيب كل السجلات."_s},
    };
    return texts;
}

// The expected text of that name; an unknown name fails loudly.
inline QString expected(const QString &name)
{
    const auto it = expectedTexts().constFind(name);
    if (it == expectedTexts().constEnd())
        qFatal("no expected text %s", qPrintable(name));
    return *it;
}

} // namespace form3kit
