#include "employees/titlerule.h"

#include "employees/texts.h"

using namespace EmployeeTexts;

TitleRule titleRule(const QString &titleText)
{
    TitleRule rule;
    const bool administrators = titleText == kAdministratorsTitle;
    rule.lists = administrators ? TitleRule::Lists::Administrators : TitleRule::Lists::Normal;
    const bool marked = titleText.contains(kMarkDevelopment) || titleText.contains(kMarkCoordination)
        || titleText.contains(kMarkDeputy) || titleText.contains(kMarkHead)
        || titleText.contains(kMarkDirector);
    rule.frame1Shown = !(administrators || marked);
    return rule;
}

ListSources narrowedSources(TitleRule::Lists lists)
{
    if (lists == TitleRule::Lists::Administrators)
        return {QStringLiteral("select * from JopS where NjopS Between 65 and 71 order by NjopS"),
                QStringLiteral("select * from JKader where KAS =0 order by KAS")};
    return {QStringLiteral("select * from JopS where NjopS Between 1 and 71 order by NjopS"),
            QStringLiteral("select * from JKader where KAS Between 1 and 46 order by KAS")};
}

ListSources widenedSources()
{
    return {QStringLiteral("select * from JopS where NjopS Between 0 and 100 order by NjopS"),
            QStringLiteral("select * from JKader where KAS Between 1 and 46 order by KAS")};
}
