/*
 * Turns values read from the old file into values for the program's SQLite columns. schemaColumns
 * reads a target table's columns and marks those declared INTEGER. convert maps each source value
 * onto one such column and returns a note whenever the value may be wrong or has been changed.
 * readTypedDate brings typed dates in staff date fields to one style, and rowTexts names a
 * non-staff row for the report.
 */
#include "import/importrows.h"

#include "import/accessvalues.h"
#include "import/importreport.h"

#include "import/datetext.h"
#include "data/database.h"
#include "data/sqlname.h"

using namespace Qt::StringLiterals;

namespace accessimport {

QList<Column> schemaColumns(Database &db, const QString &table)
{
    QList<Column> columns;
    auto st = db.prepare(u"PRAGMA table_info(%1)"_s.arg(sqlName(table)));
    while (st.step()) {
        const QString name = st.value(1).toString();
        if (name.compare(u"ID"_s, Qt::CaseInsensitive) == 0)
            continue; // the program's own row key
        // Only a declared type equal to INTEGER, in any case, counts as integer; "INT" or "BIGINT"
        // would be treated as text.
        columns.append({name, st.value(2).toString().compare(u"INTEGER"_s, Qt::CaseInsensitive) == 0});
    }
    return columns;
}

Converted convert(const AccessValue &v, const Column &target)
{
    using Kind = AccessValue::Kind;
    const QString &field = target.name;
    switch (v.kind) {
    case Kind::Null:
    case Kind::Binary:
        // Binary and null values both become an empty value with no note.
        return {};
    case Kind::Integer:
        if (target.integer)
            return {v.integer, {}};
        // A number going into a text column is kept as digits and noted, because 0123 typed as a
        // number arrives as 123.
        return {QString::number(v.integer),
                u"الحقل %1 رقم في ملف Access %2: قد يكون فقد صفراً في أوله"_s
                    .arg(field, quotedValue(QString::number(v.integer)))};
    case Kind::Real:
    case Kind::Decimal: {
        // A single-precision value is narrowed back to float before formatting, so its text
        // follows the float value rather than the double it is held in.
        const QString text = v.kind == Kind::Decimal ? v.text
                             : v.single          ? plainNumberText(float(v.real))
                                                 : plainNumberText(v.real);
        const std::optional<qint64> whole = wholeNumber(text);
        if (target.integer) {
            if (whole)
                return {*whole, {}};
            // A fraction for an integer column is kept as the real or the decimal's text and is
            // noted, not rounded.
            return {v.kind == Kind::Real ? QVariant(v.real) : QVariant(text),
                    u"الحقل %1 ليس عدداً صحيحاً %2"_s.arg(field, quotedValue(text))};
        }
        // Text columns get whole numbers without a fraction part, but are always noted for a
        // possible lost leading zero.
        return {whole ? QString::number(*whole) : text,
                u"الحقل %1 رقم في ملف Access %2: قد يكون فقد صفراً في أوله"_s.arg(field, quotedValue(text))};
    }
    case Kind::DateTime: {
        const std::optional<QString> date = jetDateText(v.real);
        if (!date)
            return {QVariant(), u"الحقل %1 تاريخ لا يقرأ في ملف Access، ترك فارغاً"_s.arg(field)};
        // A readable date still goes into an integer column as date text, with a note.
        if (target.integer)
            return {*date, u"الحقل %1 تاريخ في ملف Access %2 وهو عند البرنامج رقم"_s.arg(field, quotedValue(*date))};
        return {*date, {}};
    }
    case Kind::Text:
        // Lossy text is noted and kept as it is, even for an integer column.
        if (v.lossy)
            return {v.text, u"الحقل %1 فيه حرف لا يقرأ من ملف Access فكتب مكانه علامة: %2"_s.arg(field, quotedValue(v.text))};
        if (!target.integer)
            return {v.text, {}};
        // Blank text in an integer column becomes NULL with no note.
        if (v.text.trimmed().isEmpty())
            return {QVariant(), {}};
        if (const std::optional<qint64> whole = wholeNumber(v.text))
            return {*whole, {}};
        return {v.text, u"الحقل %1 ليس رقماً %2"_s.arg(field, quotedValue(v.text))};
    }
    return {};
}

// The employee record's six dates, which the window shows as "1995/5/16".
const QStringList &staffDateFields()
{
    // Built once; the returned reference stays valid for the program's life.
    static const QStringList fields{u"DateJopNow"_s, u"DateDaragaNow"_s, u"DateDaragaPrev"_s,
                                    u"DateTaeen"_s,  u"DateMoahal"_s,    u"DateBearth"_s};
    return fields;
}

// A date typed as text in the old file, in whatever style its clerk used,
// brought to the window's style where it reads one way only. Any other
// stays as typed and is listed: a date guessed would be printed on an
// official list as if it were known.
void readTypedDate(QVariant &value, const QString &field, QStringList &notes)
{
    const QString typed = value.toString();
    const DateReading date = readDateText(typed);
    // Empty leaves the value as it is with no note. Read replaces it with the normalized text.
    // Ambiguous and Unreadable keep the typed text and add a note.
    switch (date.result) {
    case DateReading::Result::Empty:
        break;
    case DateReading::Result::Read:
        value = date.text;
        break;
    case DateReading::Result::Ambiguous:
        notes << u"الحقل %1 تاريخ يقرأ على وجهين (اليوم أولاً أو الشهر أولاً) %2: ترك كما كتب ليصحح"_s.arg(
            field, quotedValue(typed));
        break;
    case DateReading::Result::Unreadable:
        notes << u"الحقل %1 لا يقرأ تاريخاً كالمثال 1995/5/16 %2: ترك كما كتب ليصحح"_s.arg(field, quotedValue(typed));
        break;
    }
}

// The texts of a row that is not an employee record, to name it in the report.
QString rowTexts(const std::vector<AccessValue> &row)
{
    QStringList parts;
    for (const AccessValue &v : row) {
        // Null and binary values add no part. A date that does not read adds an empty part, so
        // parts joined with " | " can show an empty slot.
        switch (v.kind) {
        case AccessValue::Kind::Text:
        case AccessValue::Kind::Decimal:
            parts << v.text;
            break;
        case AccessValue::Kind::Integer:
            parts << QString::number(v.integer);
            break;
        case AccessValue::Kind::Real:
            parts << plainNumberText(v.real);
            break;
        case AccessValue::Kind::DateTime:
            parts << jetDateText(v.real).value_or(QString());
            break;
        default:
            break;
        }
    }
    return parts.join(u" | "_s);
}

} // namespace accessimport
