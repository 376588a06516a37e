#pragma once

#include "reports/model/reportdefinition.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

class Database;
struct ReportRequest;

// Rows of one query as text, with the column names.
struct Rows
{
    QStringList columns;
    std::vector<QStringList> rows;
};

// Every query's rows of the definition, read from the request's database
// with its title bound. `htmlNames` are the names the HTML pieces use: a
// query they walk through is read whole, any other only in the fields the
// tables and charts print.
std::map<QString, Rows> fetchAll(const ReportDefinition &def, const ReportRequest &request,
                                 const QStringList &htmlNames);

// Rows of one query. Only the columns in `wanted` are read (all when it is
// empty): a list of 100,000 people reads the few fields it prints, not every
// field of the view. Throws EngineError naming the query and the definition.
Rows fetch(Database &db, const ReportQuery &q, const std::optional<QString> &title,
           const QString &file, const QStringList &wanted);

// The list title as table TopTitel holds it for the `given` one, compared
// without the spaces around it and otherwise exactly (kashidas and inner
// spaces count); none when no list has that title. Read from the request's
// database; throws EngineError when it cannot be read.
std::optional<QString> storedListTitle(const ReportRequest &request, const QString &given);
