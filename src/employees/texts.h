#pragma once

#include <QString>

// Texts the employee window shows or compares, character for character
// (kashidas U+0640 and doubled spaces are part of them).
namespace EmployeeTexts {

inline const QString kForm3Caption = QStringLiteral("أسماء العاملين وبيانتهم");
inline const QString kGreeting = QStringLiteral("بسم الله الرحمن الرحيم");
inline const QString kChooserPrompt = QStringLiteral("تحديد استمارة  1  سري");
inline const QString kSearchHint = QStringLiteral("بحث بالرقم القومي");
inline const QString kDesignCaption = QStringLiteral("ترتيب أبجدي للأسماء");
inline const QString kAlphabeticalOffer = QStringLiteral(" ترتيب أبجدي للأسماء");
inline const QString kTitleOffer = QStringLiteral(" ترتيب تبعاً لاستمارات 1 سري");
inline const QString kEmptyTitle = QStringLiteral("ـــــــــــــ");
inline const QString kAdministratorsTitle = QStringLiteral("( الإداريـــــــــــــــــــــــــــــــــــــــــــــــــــــون )");
inline const QString kMarkDevelopment = QStringLiteral("تطـ");
inline const QString kMarkCoordination = QStringLiteral("تنسيق");
inline const QString kMarkDeputy = QStringLiteral("وكيل");
inline const QString kMarkHead = QStringLiteral("رئيس");
inline const QString kMarkDirector = QStringLiteral("مدير");
// The review list: the records the check would not let the user leave.
inline const QString kReviewCaption = QStringLiteral("سجلات للمراجعة");
inline const QString kMsgNoTitle = QStringLiteral("حدد عنوان الكشف المدرج به الاسم");
inline const QString kMsgNameWidth = QStringLiteral("نرجو ضبط كشيدة الاسم حتى يصبح طوله مناسب");
inline const QString kMsgYear = QStringLiteral("تاريخ سنة التخرج ( بخانة المؤهل وتاريخة خطأ ) أو النص غير مكتوب كالمثال الموضح أعلاه ");
inline const QString kMsgNationalId = QStringLiteral("الرقم القومي غير صحيح ");
inline const QString kMsgDuplicateId = QStringLiteral("هذا الرقم موجود من قبل");
inline const QString kMsgBadSearch = QStringLiteral(" المدخل للبحث خطأ ");
inline const QString kMsgKashidaAtEnds = QStringLiteral("نرجوا عدم استخدام الكشيدة عند الأطراف");
// Asked before a record is deleted, followed by its name and national ID.
inline const QString kAskDeleteRow = QStringLiteral("هل تريد حذف بيانات هذا الاسم ؟");
inline const QString kDeleteIdLabel = QStringLiteral("الرقم القومي: ");
// Said when the search by national ID finds no record.
inline const QString kMsgSearchMiss = QStringLiteral("لا يوجد سجل بالرقم القومي %1 في الترتيب المعروض.");
inline const QString kMsgSearchOutsideReview = QStringLiteral("هذا الرقم لسجل ليس من سجلات المراجعة المعروضة؛ يعرض مفتاح الترتيب كل السجلات.");
inline const QString kMsgSearchOutsideTitle = QStringLiteral("هذا الرقم لسجل من كشف غير المعروض؛ يعرض مفتاح الترتيب كل السجلات.");
// The fit of the review list's names.
inline const QString kAskFitNames = QStringLiteral("تضاف كشيدات إلى %1 من أسماء سجلات المراجعة حتى يصبح طول كل منها مناسباً، كما في القائمة. هل تحفظ هذه الأسماء؟");
inline const QString kFitLine = QStringLiteral("%1  ←  %2");
inline const QString kFitLineUnfit = QStringLiteral("%1  :  %2");
inline const QString kMsgNoNameToFit = QStringLiteral("لا يوجد في سجلات المراجعة اسم تضبط الكشيدة طوله.");
inline const QString kMsgFitNamesChanged = QStringLiteral("حفظ %1 من الأسماء، وترك %2 تغير منذ عرضها.");

inline const QString kRequiredFace = QStringLiteral("AGA Juhyna Regular");

} // namespace EmployeeTexts
