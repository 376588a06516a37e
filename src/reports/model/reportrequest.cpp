#include "reports/model/reportrequest.h"

#include "data/database.h"
#include "data/engineerror.h"
#include "data/places.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
const QString formulaStart = u"{Sery1.Titel}='"_s;
}

ReportRequest ReportRequest::forProgram(const QString &folder, const QString &file,
                                        const std::optional<QString> &title)
{
    ReportRequest r;
    // A definition the office changed, in its own folder, wins over the shipped one.
    r.definition = shippedFile(folder, file);
    r.title = title;
    r.database = databasePath(folder);
    r.password = databasePassword(folder);
    return r;
}

QString ReportRequest::databaseFile() const
{
    return database.isEmpty() ? databasePath(QFileInfo(definition).absolutePath()) : database;
}

std::optional<QString> titleOfSelectionFormula(const QString &formula)
{
    if (formula.isEmpty())
        return std::nullopt;
    // The title is everything between the opening "='" and the closing
    // quote, quotes inside it included: it is only ever a bound value.
    if (!formula.startsWith(formulaStart) || !formula.endsWith(u'\'')
        || formula.size() < formulaStart.size() + 1)
        throw EngineError(u"صيغة الاختيار غير مفهومة: %1"_s.arg(formula));
    return formula.mid(formulaStart.size(), formula.size() - formulaStart.size() - 1);
}

QString selectionFormulaOf(const std::optional<QString> &title)
{
    return title ? formulaStart + *title + u'\'' : QString();
}
