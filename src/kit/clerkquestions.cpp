#include "kit/clerkquestions.h"

#include "data/database.h"

#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

std::optional<QString> askServerPassword(const QString &place, bool again)
{
    QInputDialog dialog;
    dialog.setLayoutDirection(Qt::RightToLeft);
    dialog.setWindowTitle(u"كلمة المرور"_s);
    dialog.setLabelText(again ? u"كلمة المرور غير صحيحة. اكتب كلمة مرورك للاتصال ب%1:"_s.arg(place)
                              : u"اكتب كلمة مرورك للاتصال ب%1:"_s.arg(place));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(u"اتصال"_s);
    dialog.setCancelButtonText(u"إلغاء"_s);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

namespace {

// The fields as the employee and directorate windows label them.
QString fieldLabel(const QString &field)
{
    static const QHash<QString, QString> labels{
        {u"Name"_s, u"الاسم"_s}, {u"Num14"_s, u"الرقم القومي"_s}, {u"Tel"_s, u"التليفون"_s},
        {u"TitelIn"_s, u"عنوان الكشف"_s}, {u"Kind"_s, u"النوع"_s}, {u"JopJop"_s, u"العمل المكلف به"_s},
        {u"KaKa"_s, u"الوظيفة"_s}, {u"Daraga"_s, u"الدرجة المالية"_s}, {u"Mada1"_s, u"المادة"_s},
        {u"Moahal"_s, u"المؤهل"_s}, {u"Moahalyear"_s, u"سنة المؤهل"_s}, {u"LastKestrin"_s, u"آخر كنترول"_s},
        {u"DateBearth"_s, u"تاريخ الميلاد"_s}, {u"DateTaeen"_s, u"تاريخ التعيين"_s},
        {u"Choose1"_s, u"الرغبة الأولى"_s}, {u"Choose2"_s, u"الرغبة الثانية"_s}, {u"choose3"_s, u"الرغبة الثالثة"_s},
        {u"Edara"_s, u"المديرية / الإدارة"_s}, {u"SchoolMoaftha"_s, u"المحافظة"_s}, {u"SchoolMadena"_s, u"المدينة"_s},
        {u"SchoolAdress"_s, u"الشارع"_s}, {u"SchoolTel"_s, u"رقم الهاتف"_s}, {u"Year"_s, u"العام الدراسي"_s}};
    return labels.value(field, field);
}

} // namespace

QString conflictText(const RecordConflict &conflict)
{
    // The time is the clerk's own (the data layer turned the server's into it).
    const QString who = leftToRight(conflict.changedBy), when = leftToRight(conflict.changedAt.left(19));
    if (conflict.deleted)
        return conflict.changedBy.isEmpty()
                   ? u"حذف موظف آخر هذا السجل بعد أن فتحته. ما كتبته باقٍ في الخانات."_s
                   : u"حذف الموظف %1 هذا السجل في %2 بعد أن فتحته. ما كتبته باقٍ في الخانات."_s.arg(who, when);
    if (conflict.deleting)
        return u"غيّر الموظف %1 هذا السجل في %2 بعد أن فتحته. أتحذفه كما هو الآن؟"_s.arg(who, when);
    QString details;
    for (auto it = conflict.mine.cbegin(); it != conflict.mine.cend(); ++it)
        details += u"%1: عنده «%2»، وكتبت أنت «%3»\n"_s.arg(fieldLabel(it.key()),
                                                         conflict.theirs.value(it.key()).toString(), it.value().toString());
    return u"غيّر الموظف %1 هذا السجل في %2 بعد أن فتحته:\n\n%3\nاختر ما يحفظ."_s.arg(who, when, details);
}

ConflictChoice askAboutConflict(const RecordConflict &conflict)
{
    QMessageBox box;
    box.setLayoutDirection(Qt::RightToLeft);
    box.setWindowTitle(u"سجل تغير"_s);
    box.setIcon(QMessageBox::Warning);
    box.setText(conflictText(conflict));
    QPushButton *first = nullptr, *second = nullptr;
    if (conflict.deleted) {
        first = box.addButton(u"احفظه سجلاً جديداً"_s, QMessageBox::AcceptRole);
        second = box.addButton(u"تخلَّ عما كتبته"_s, QMessageBox::DestructiveRole);
    } else if (conflict.deleting) {
        first = box.addButton(u"لا تحذفه"_s, QMessageBox::AcceptRole);
        second = box.addButton(u"احذفه"_s, QMessageBox::DestructiveRole);
    } else {
        first = box.addButton(u"احتفظ بسجله"_s, QMessageBox::AcceptRole);
        second = box.addButton(u"احفظ ما كتبته فوقه"_s, QMessageBox::DestructiveRole);
    }
    box.addButton(u"لا شيء الآن"_s, QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == first)
        return conflict.deleted ? ConflictChoice::StoreAsNew : ConflictChoice::KeepTheirs;
    if (box.clickedButton() == second)
        return conflict.deleted ? ConflictChoice::Drop : ConflictChoice::StoreMine;
    return ConflictChoice::Undecided;
}
