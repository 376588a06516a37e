/*
 * Maps each staff ordering to one record source of Data2009. The orderings that sort by title
 * share a tail of kind, job, grade and qualification date after it.
 */
#include "employees/staffordering.h"

namespace {

const QString kTitle = QStringLiteral("TitelIn");

const QStringList &withinTitle()
{
    static const QStringList columns = {QStringLiteral("Kind"), QStringLiteral("JopJop"), QStringLiteral("Daraga"),
                                        QStringLiteral("DateMoahal")};
    return columns;
}

} // namespace

RecordSource staffTable()
{
    return RecordSource::of(QStringLiteral("Data2009"));
}

RecordSource staffSource(StaffOrdering ordering, const QVariantList &narrowing)
{
    const RecordSource staff = staffTable();
    switch (ordering) {
    case StaffOrdering::ByTitle:
        break;
    case StaffOrdering::Alphabetical:
        // By the stored Arabic dictionary key of the name, not by its bytes.
        return staff.orderedBy({QStringLiteral("NameKey"), QStringLiteral("ID")});
    case StaffOrdering::OneTitle:
        return staff.where(kTitle, narrowing).orderedBy(withinTitle());
    case StaffOrdering::Review:
        // Review narrows by record ID but still sorts by title first, unlike OneTitle, whose
        // single title makes that column redundant.
        return staff.where(QStringLiteral("ID"), narrowing).orderedBy(QStringList{kTitle} + withinTitle());
    }
    // ByTitle breaks out of the switch to reach this full title ordering.
    return staff.orderedBy(QStringList{kTitle} + withinTitle());
}
