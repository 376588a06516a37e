#include "reports/compose/fetchedrows.h"

#include "data/database.h"
#include "data/engineerror.h"
#include "kit/progress.h"
#include "reports/compose/interned.h"
#include "reports/model/reportrequest.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString valueText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString();
}

// The fields of query `name` that the tables and charts print.
QStringList printedFields(const ReportDefinition &def, const QString &name)
{
    QStringList wanted{u"\x01"_s}; // never a column: read none unless named below
    for (const ReportSection &s : std::as_const(def.sections)) {
        if (s.query != name && s.totalQuery != name)
            continue;
        for (const ReportColumnDef &c : s.columns)
            wanted << mustacheNames(c.cell);
        wanted << s.labelColumn;
        for (const ReportBarDef &b : s.bars)
            wanted << b.column;
    }
    return wanted;
}

} // namespace

Rows fetch(Database &db, const ReportQuery &q, const std::optional<QString> &title,
           const QString &file, const QStringList &wanted)
{
    Rows out;
    try {
        Statement st = db.prepare(q.sql);
        if (q.takesTitle)
            st.bind(1, title ? QVariant(*title) : QVariant());
        QList<int> read;
        for (int i = 0; i < st.columnCount(); ++i) {
            out.columns << st.columnName(i);
            read << (wanted.isEmpty() || wanted.contains(out.columns.last()) ? i : -1);
        }
        std::vector<Interned> interned(size_t(read.size()));
        while (st.step()) {
            QStringList row;
            row.reserve(out.columns.size());
            for (qsizetype c = 0; c < read.size(); ++c) {
                const int i = read.at(c);
                row << (i < 0 ? QString() : interned[size_t(c)](valueText(st.value(i))));
            }
            out.rows.push_back(std::move(row));
            LongWork::step(qint64(out.rows.size()));
        }
    } catch (const EngineError &e) {
        // The query's name is the definition's own, not the clerk's: the
        // report is named by its file. A server that stopped or took too
        // long is said as such, and the window stays.
        throw EngineError(u"تعذرت قراءة سجلات التقرير \"%1\": %2"_s.arg(QFileInfo(file).fileName(), e.message()),
                          e.kind());
    }
    return out;
}

std::map<QString, Rows> fetchAll(const ReportDefinition &def, const ReportRequest &request,
                                 const QStringList &htmlNames)
{
    std::map<QString, Rows> rows;
    std::shared_ptr<Database> db =
        Database::open(request.databaseFile(), request.password, /*readOnly=*/true);
    // Every query of one report reads the same moment of the records,
    // whatever other clerks store meanwhile, and writes nothing.
    Transaction snapshot(*db, Transaction::Kind::Snapshot);
    for (const ReportQuery &q : std::as_const(def.queries))
        rows[q.name] = fetch(*db, q, request.title, request.definition,
                             htmlNames.contains(q.name) ? QStringList() : printedFields(def, q.name));
    return rows;
}

std::optional<QString> storedListTitle(const ReportRequest &request, const QString &given)
{
    const QString wanted = given.trimmed();
    std::shared_ptr<Database> db =
        Database::open(request.databaseFile(), request.password, /*readOnly=*/true);
    // Compared here, not in SQL: the file and the server trim differently.
    Statement st = db->prepare(u"SELECT Titel FROM TopTitel ORDER BY Num"_s);
    while (st.step()) {
        const QString stored = st.value(0).toString();
        if (stored.trimmed() == wanted)
            return stored;
    }
    return std::nullopt;
}
