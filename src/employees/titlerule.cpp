/*
 * Decides from a title's exact text which job and cadre lists apply and whether Frame1 shows. It
 * also builds those lists' record sources, narrowed by the rule or widened while a record is being
 * left.
 */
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
    // Frame1 hides for the administrators title or any title containing one of the five marks,
    // e.g. one containing kMarkHead.
    rule.frame1Shown = !(administrators || marked);
    return rule;
}

namespace {
RecordSource jobs() { return RecordSource::of(QStringLiteral("JopS")).orderedBy({QStringLiteral("NjopS")}); }
RecordSource cadre() { return RecordSource::of(QStringLiteral("JKader")).orderedBy({QStringLiteral("KAS")}); }
} // namespace

ListSources narrowedSources(TitleRule::Lists lists)
{
    if (lists == TitleRule::Lists::Administrators)
        return {jobs().whereBetween(QStringLiteral("NjopS"), 65, 71), cadre().where(QStringLiteral("KAS"), {0})};
    return {jobs().whereBetween(QStringLiteral("NjopS"), 1, 71), cadre().whereBetween(QStringLiteral("KAS"), 1, 46)};
}

ListSources widenedSources()
{
    return {jobs().whereBetween(QStringLiteral("NjopS"), 0, 100), cadre().whereBetween(QStringLiteral("KAS"), 1, 46)};
}
