#include "import/accessimport.h"

#include "import/accessfile.h"
#include "import/accessreader.h"
#include "import/accessvalues.h"
#include "import/datetext.h"
#include "data/database.h"
#include "data/namekey.h"
#include "data/newdatabase.h"
#include "data/copydatabase.h"
#include "data/nationalid.h"
#include "data/places.h"
#include "data/serverlocation.h"
#include "import/staffchecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlcipher/sqlite3.h>

#include <filesystem>
#include <map>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// How a table of the program takes the rows of its namesake in the file.
enum class Mode {
    FirstRow, // one row: the program uses the first
    Staff,    // every row, each checked as the employee window would
    Lookup,   // every row, in place of the delivered ones
};

struct KnownTable
{
    QString name;
    Mode mode;
};

const QList<KnownTable> &knownTables()
{
    static const QList<KnownTable> tables = {
        // The lookups come before the staff, whose numbers are checked against them.
        {u"REP"_s, Mode::FirstRow},     {u"SchoolDa"_s, Mode::FirstRow},
        {u"TheKind"_s, Mode::Lookup},   {u"TopTitel"_s, Mode::Lookup},
        {u"JopS"_s, Mode::Lookup},      {u"JKader"_s, Mode::Lookup},
        {u"Daraga"_s, Mode::Lookup},    {u"Mada1"_s, Mode::Lookup},
        {u"Data2009"_s, Mode::Staff},
    };
    return tables;
}

QString shown(const QString &path) { return shownPath(path); }

// The file opens when it has no password, the configured one or the one given.
bool passwordFits(const JetHeader &header, const QString &configured, const std::optional<QString> &given)
{
    return header.password.isEmpty() || header.password == configured || (given && *given == header.password);
}

QString unchanged() { return u"لم تتغير قاعدة البيانات الحالية."_s; }

ImportError readFailure(const AccessReadError &e)
{
    if (e.kind == AccessReadError::Kind::Cancelled)
        return ImportError(ImportError::Reason::Cancelled, u"ألغي الاستيراد. "_s + unchanged());
    return ImportError(e.kind == AccessReadError::Kind::Damaged ? ImportError::Reason::Damaged
                                                                : ImportError::Reason::Failed,
                       e.message + u'\n' + unchanged());
}

// Runs a step of the reader, its failure an import's.
template <typename Step>
auto fromReader(Step &&step) -> decltype(step())
{
    try {
        return step();
    } catch (const AccessReadError &e) {
        throw readFailure(e);
    }
}

// The header of a Jet 3 or Jet 4 file, checked against the file's own
// layout: the catalogue's definition is the third page, of the size the
// version byte gives. A damaged version byte would otherwise read the
// password from the wrong place and ask for one the file does not have.
JetHeader checkedHeader(const QString &source)
{
    std::optional<JetHeader> header;
    QByteArray first, catalogue;
    try {
        first = AccessFile::firstPage(source);
        header = readJetHeader(first);
        QFile file(source);
        if (header && header->format != JetHeader::Format::Newer && file.open(QIODevice::ReadOnly)) {
            const qint64 pageSize = header->format == JetHeader::Format::Jet3 ? 2048 : 4096;
            // A file is whole pages; one cut inside a page is not whole.
            if (file.size() % pageSize == 0 && file.seek(2 * pageSize))
                catalogue = file.read(4);
        }
    } catch (const EngineError &e) {
        throw ImportError(ImportError::Reason::NotAccess, e.message() + u'\n' + unchanged());
    }
    if (!header)
        throw ImportError(ImportError::Reason::NotAccess,
                          u"الملف ليس ملف Access: %1\n"_s.arg(shown(source)) + unchanged());
    if (header->format == JetHeader::Format::Newer) {
        // A newer file says so in its first words; a Jet file claiming a newer version is damaged.
        if (!first.mid(4, 15).startsWith("Standard Jet DB"))
            throw ImportError(ImportError::Reason::NotAccess,
                              u"صيغة الملف أحدث من Access 2000-2003 ولا يقرؤها البرنامج: %1\n"_s.arg(shown(source))
                                  + unchanged());
    } else if (catalogue.size() == 4 && catalogue.at(0) == 0x02 && catalogue.at(1) == 0x01) {
        // Jet 3 marks a definition page "VC"; Jet 4 keeps its free space there, always less.
        const bool marked = catalogue.mid(2) == "VC";
        if (marked == (header->format == JetHeader::Format::Jet3))
            return *header;
    }
    throw ImportError(ImportError::Reason::Damaged,
                      u"ملف Access تالف أو ناقص: رأس الملف لا يوافق صفحاته: %1\n"_s.arg(shown(source)) + unchanged());
}

QString quote(const QString &identifier)
{
    return u'"' + QString(identifier).replace(u'"', u"\"\""_s) + u'"';
}

struct Column
{
    QString name;
    bool integer = false; // INTEGER in the schema, TEXT otherwise
};

QList<Column> schemaColumns(Database &db, const QString &table)
{
    QList<Column> columns;
    auto st = db.prepare(u"PRAGMA table_info(%1)"_s.arg(quote(table)));
    while (st.step()) {
        const QString name = st.value(1).toString();
        if (name.compare(u"ID"_s, Qt::CaseInsensitive) == 0)
            continue; // the program's own row key
        columns.append({name, st.value(2).toString().compare(u"INTEGER"_s, Qt::CaseInsensitive) == 0});
    }
    return columns;
}

struct Converted
{
    QVariant value;
    QString note; // why the record is listed; empty when nothing is odd
};

Converted convert(const AccessValue &v, const Column &target)
{
    using Kind = AccessValue::Kind;
    const QString &field = target.name;
    switch (v.kind) {
    case Kind::Null:
    case Kind::Binary:
        return {};
    case Kind::Integer:
        if (target.integer)
            return {v.integer, {}};
        return {QString::number(v.integer),
                u"الحقل %1 رقم في ملف Access %2: قد يكون فقد صفراً في أوله"_s
                    .arg(field, quotedValue(QString::number(v.integer)))};
    case Kind::Real:
    case Kind::Decimal: {
        const QString text = v.kind == Kind::Decimal ? v.text
                             : v.single          ? plainNumberText(float(v.real))
                                                 : plainNumberText(v.real);
        const std::optional<qint64> whole = wholeNumber(text);
        if (target.integer) {
            if (whole)
                return {*whole, {}};
            return {v.kind == Kind::Real ? QVariant(v.real) : QVariant(text),
                    u"الحقل %1 ليس عدداً صحيحاً %2"_s.arg(field, quotedValue(text))};
        }
        return {whole ? QString::number(*whole) : text,
                u"الحقل %1 رقم في ملف Access %2: قد يكون فقد صفراً في أوله"_s.arg(field, quotedValue(text))};
    }
    case Kind::DateTime: {
        const std::optional<QString> date = jetDateText(v.real);
        if (!date)
            return {QVariant(), u"الحقل %1 تاريخ لا يقرأ في ملف Access، ترك فارغاً"_s.arg(field)};
        if (target.integer)
            return {*date, u"الحقل %1 تاريخ في ملف Access %2 وهو عند البرنامج رقم"_s.arg(field, quotedValue(*date))};
        return {*date, {}};
    }
    case Kind::Text:
        if (v.lossy)
            return {v.text, u"الحقل %1 فيه حرف لا يقرأ من ملف Access فكتب مكانه علامة: %2"_s.arg(field, quotedValue(v.text))};
        if (!target.integer)
            return {v.text, {}};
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

// Flushes what was written to the file itself and to its folder's list.
void syncFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

// Why the new file could not be written, in the user's words.
ImportError writeFailure(Database &db, const QString &folder, const EngineError &e)
{
    QString cause;
    switch (sqlite3_extended_errcode(db.handle()) & 0xff) {
    case SQLITE_FULL:
        cause = u"القرص ممتلئ"_s;
        break;
    case SQLITE_IOERR:
        cause = u"تعذرت الكتابة على القرص (قد يكون ممتلئاً أو تالفاً)"_s;
        break;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        cause = u"المجلد لا يقبل الكتابة"_s;
        break;
    default:
        cause = u"خطأ في محرك قاعدة البيانات"_s;
        break;
    }
    return ImportError(ImportError::Reason::Failed,
                       u"تعذر بناء قاعدة البيانات الجديدة في المجلد %1: %2.\n%3\n"_s.arg(shown(folder), cause, e.message())
                           + unchanged());
}

class Importer
{
public:
    explicit Importer(const ImportOptions &options) : m_options(options) {}
    ImportReport run();

private:
    void checkPassword(const JetHeader &header);
    void build(Database &db, const QString &folder);
    void fill(Database &db);
    void importTable(Database &db, const KnownTable &known, const QString &sourceName);
    static StaffLookups lookups(Database &db);
    void verify(const QString &path);
    void putInPlace(const QString &built);
    void putOnServer(const QString &built, const QString &server);
    void progress(qint64 rowsDone);
    void read();
    ImportReport::Record &record(const QString &table, qint64 row);

    const ImportOptions &m_options;
    ImportReport m_report;
    std::unique_ptr<AccessStream> m_file;
    QString m_password; // the configured database password
    qint64 m_rowsTotal = 0;
    qint64 m_rowsDone = 0;
    std::map<std::pair<QString, qint64>, ImportReport::Record> m_records;
};

void Importer::progress(qint64 rowsDone)
{
    m_rowsDone = rowsDone;
    if (!m_options.progress)
        return;
    const int permille = m_rowsTotal > 0 ? int(900 * std::min(m_rowsDone, m_rowsTotal) / m_rowsTotal) : 900;
    if (!m_options.progress(permille))
        throw ImportError(ImportError::Reason::Cancelled, u"ألغي الاستيراد. "_s + unchanged());
}

ImportReport::Record &Importer::record(const QString &table, qint64 row)
{
    ImportReport::Record &r = m_records[{table, row}];
    r.table = table;
    r.row = row;
    return r;
}

void Importer::read()
{
    QStringList tables;
    for (const KnownTable &k : knownTables())
        tables << k.name;
    m_file = std::make_unique<AccessStream>(m_options.source, tables, m_options.reader, m_options.readerSilenceMs);
    // The progress window stays alive (and its cancel button heard) while the reader is awaited.
    if (m_options.progress)
        m_file->setWaiting([this] {
            const int permille = m_rowsTotal > 0 ? int(900 * std::min(m_rowsDone, m_rowsTotal) / m_rowsTotal) : 0;
            return m_options.progress(permille);
        });
    fromReader([&] { m_file->open(); });
}

void Importer::checkPassword(const JetHeader &header)
{
    if (passwordFits(header, m_password, m_options.password))
        return;
    if (m_options.password)
        throw ImportError(ImportError::Reason::WrongPassword,
                          u"كلمة مرور ملف Access غير صحيحة: %1\n"_s.arg(shown(m_options.source)) + unchanged());
    throw ImportError(ImportError::Reason::PasswordNeeded,
                      u"ملف Access محمي بكلمة مرور غير كلمة مرور البرنامج؛ أدخل كلمة مروره: %1\n"_s
                              .arg(shown(m_options.source))
                          + unchanged());
}

void Importer::importTable(Database &db, const KnownTable &known, const QString &sourceName)
{
    const std::optional<AccessStream::Table> source = fromReader([&] { return m_file->nextTable(); });
    if (!source || source->name != sourceName)
        throw ImportError(ImportError::Reason::Damaged,
                          u"ملف Access تالف أو ناقص: تعذرت قراءة صفوف الجدول %1 من %2\n"_s.arg(sourceName, shown(m_options.source))
                              + unchanged());
    const QList<Column> targets = schemaColumns(db, known.name);
    const QStringList sourceColumns = source->columns;
    auto target = [&](const QString &name) {
        for (int t = 0; t < targets.size(); ++t)
            if (targets.at(t).name == name)
                return t;
        return -1;
    };
    const bool staff = known.mode == Mode::Staff;
    // The name's sort key is the program's own, made from the name as the
    // windows make it, never taken from the file.
    const int keyAt = staff ? target(u"NameKey"_s) : -1;

    // Which target each source column feeds; -1 for those left out.
    std::vector<int> feeds(size_t(sourceColumns.size()), -1);
    QList<bool> fed(targets.size(), false);
    for (int i = 0; i < sourceColumns.size(); ++i) {
        int match = -1;
        for (int t = 0; t < targets.size() && match < 0; ++t)
            if (targets.at(t).name.compare(sourceColumns.at(i), Qt::CaseInsensitive) == 0)
                match = t;
        if (match >= 0 && match == keyAt) {
            m_report.skipped.append({sourceName, sourceColumns.at(i), u"يحسبه البرنامج بنفسه من الاسم"_s});
        } else if (match < 0 && sourceColumns.at(i).compare(u"ID"_s, Qt::CaseInsensitive) == 0) {
            m_report.skipped.append({sourceName, sourceColumns.at(i), u"رقم الصف يضعه البرنامج بنفسه بترتيب الملف"_s});
        } else if (match < 0) {
            m_report.skipped.append({sourceName, sourceColumns.at(i), u"ليس من حقول البرنامج"_s});
        } else if (source->binary.at(i)) {
            m_report.skipped.append({sourceName, sourceColumns.at(i), u"نوعه في ملف Access (كائن أو بيانات ثنائية) لا ينقل"_s});
        } else if (fed.at(match)) {
            m_report.skipped.append({sourceName, sourceColumns.at(i), u"حقل آخر بالاسم نفسه نقل قبله"_s});
        } else {
            feeds[size_t(i)] = match;
            fed[match] = true;
        }
    }
    QStringList missing;
    for (int t = 0; t < targets.size(); ++t)
        if (!fed.at(t) && t != keyAt)
            missing << targets.at(t).name;

    ImportReport::Table entry{known.name, sourceName, 0, 0, {}};

    // Lookup keys are unique; a repeated key keeps its first row.
    QStringList names;
    QStringList marks;
    if (staff) {
        names << u"ID"_s;
        marks << u"?"_s;
    }
    for (const Column &c : targets) {
        names << quote(c.name);
        marks << u"?"_s;
    }
    const QString insert = u"INSERT %1INTO %2 (%3) VALUES (%4)"_s.arg(
        known.mode == Mode::Lookup ? u"OR IGNORE "_s : QString(), quote(known.name), names.join(u','),
        marks.join(u','));

    // The table exists in the file: its rows take the delivered rows' place,
    // except an empty REP, whose delivered first-run flag the menu needs.
    const bool keepDelivered = known.name == u"REP"_s && source->declaredRows == 0;
    if (!keepDelivered)
        db.exec(u"DELETE FROM %1"_s.arg(quote(known.name)));

    // The staff table's indexes are built once, after its rows are in.
    QStringList indexes;
    if (staff) {
        auto list = db.prepare(u"SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"_s);
        list.bind(1, known.name);
        QStringList names;
        while (list.step()) {
            names << list.value(0).toString();
            indexes << list.value(1).toString();
        }
        for (const QString &name : names)
            db.exec(u"DROP INDEX %1"_s.arg(quote(name)));
    }

    auto st = db.prepare(insert);
    // Where the checked fields sit among the values written.
    const int nameAt = target(u"Name"_s), idAt = target(u"Num14"_s), titleAt = target(u"TitelIn"_s),
              kindAt = target(u"Kind"_s), jobAt = target(u"JopJop"_s), cadreAt = target(u"KaKa"_s),
              gradeAt = target(u"Daraga"_s), subjectAt = target(u"Mada1"_s);
    const StaffLookups lookupRows = staff ? lookups(db) : StaffLookups();
    QList<bool> isDate(targets.size(), false);
    for (const QString &field : staffDateFields())
        if (const int at = target(field); at >= 0 && staff)
            isDate[at] = true;
    struct Seen
    {
        qint64 row;
        QString name, id;
    };
    QHash<QString, Seen> firstWithId;
    QHash<QString, QList<qint64>> repeated;
    const qint64 base = m_rowsDone;
    QList<QVariant> values(targets.size());
    QStringList notes;
    std::vector<AccessValue> r;
    while (fromReader([&] { return m_file->nextRow(r); })) {
        const qint64 row = ++entry.read;
        if ((row & 511) == 0)
            progress(base + row);
        if (known.mode == Mode::FirstRow && row > 1) {
            auto &listed = record(known.name, row);
            listed.name = rowTexts(r);
            listed.reasons << u"لم ينقل: يحفظ البرنامج صفاً واحداً من هذا الجدول هو الأول"_s;
            continue;
        }
        values.fill(QVariant());
        notes.clear();
        for (size_t i = 0; i < r.size(); ++i) {
            if (feeds[i] < 0)
                continue;
            Converted c = convert(r[i], targets.at(feeds[i]));
            if (isDate.at(feeds[i]) && r[i].kind == AccessValue::Kind::Text && !r[i].lossy)
                readTypedDate(c.value, targets.at(feeds[i]).name, notes);
            values[feeds[i]] = std::move(c.value);
            if (!c.note.isEmpty())
                notes << c.note;
        }
        // The ID in its one stored form, whatever digits the old file kept.
        if (staff && idAt >= 0 && values.at(idAt).typeId() == QMetaType::QString)
            values[idAt] = NationalId::folded(values.at(idAt).toString());
        if (keyAt >= 0)
            values[keyAt] = NameKey::sortKey(nameAt < 0 ? QString() : values.at(nameAt).toString());
        int at = 1;
        if (staff)
            st.bind(at++, row);
        for (const QVariant &v : values)
            st.bind(at++, v);
        st.run();
        st.reset();
        const bool stored = sqlite3_changes(db.handle()) > 0;
        if (stored)
            ++entry.written;
        QString name, id;
        if (staff) {
            auto field = [&](int i) { return i < 0 ? QVariant() : values.at(i); };
            name = field(nameAt).toString();
            id = field(idAt).toString();
            notes << staffReasons({field(nameAt), field(idAt), field(titleAt), field(kindAt), field(jobAt),
                                   field(cadreAt), field(gradeAt), field(subjectAt)},
                                  lookupRows);
            if (const QString key = nationalIdKey(field(idAt)); !key.isEmpty()) {
                auto first = firstWithId.constFind(key);
                if (first == firstWithId.cend()) {
                    firstWithId.insert(key, {row, name, id});
                } else {
                    QList<qint64> &rows = repeated[key];
                    if (rows.isEmpty()) {
                        rows << first->row;
                        auto &earlier = record(known.name, first->row);
                        earlier.name = first->name;
                        earlier.nationalId = first->id;
                    }
                    rows << row;
                    auto &listed = record(known.name, row);
                    listed.name = name;
                    listed.nationalId = id;
                }
            }
        }
        if (!stored || !notes.isEmpty()) {
            auto &listed = record(known.name, row);
            if (staff) {
                listed.name = name;
                listed.nationalId = id;
            } else {
                listed.name = rowTexts(r);
            }
            if (!stored)
                listed.reasons << u"لم ينقل: رقمه مكرر في الجدول، والصف الأول بهذا الرقم هو المنقول"_s;
            listed.reasons << notes;
        }
    }
    // A damaged file ends the reading early: the definition tells how many rows there are.
    if (entry.read != source->declaredRows)
        throw ImportError(ImportError::Reason::Damaged,
                          u"ملف Access تالف أو ناقص: قرئ من الجدول %1 %2 صفاً من %3: %4\n"_s
                                  .arg(sourceName)
                                  .arg(entry.read)
                                  .arg(source->declaredRows)
                                  .arg(shown(m_options.source))
                              + unchanged());
    progress(base + entry.read);
    for (const QString &index : std::as_const(indexes)) {
        // Records that share an ID are all kept and listed for review; the
        // file takes its one-record-per-ID index at an opening once they
        // are put right.
        if (!repeated.isEmpty() && index.startsWith(u"CREATE UNIQUE"_s, Qt::CaseInsensitive))
            continue;
        db.exec(index);
    }
    for (const QList<qint64> &rows : std::as_const(repeated))
        for (qint64 row : rows)
            record(known.name, row).reasons << repeatedIdReason(rows.size());

    QStringList note;
    if (known.mode == Mode::FirstRow && entry.read > 1)
        note << u"الصف الأول فقط"_s;
    if (keepDelivered)
        note << u"الجدول فارغ في الملف، فبقي صفه المسلم مع البرنامج"_s;
    if (!missing.isEmpty())
        note << u"حقول ليست في الملف فتركت فارغة: %1"_s.arg(missing.join(u"، "_s));
    entry.note = note.join(u"؛ "_s);
    if (keepDelivered)
        entry.written = 0;
    m_report.tables.append(entry);
}

StaffLookups Importer::lookups(Database &db)
{
    StaffLookups l;
    auto keys = [&](const QString &sql, QSet<qint64> &into) {
        auto st = db.prepare(sql);
        while (st.step())
            if (st.value(0).typeId() == QMetaType::LongLong)
                into.insert(st.value(0).toLongLong());
    };
    auto titles = db.prepare(u"SELECT Num, Titel FROM TopTitel"_s);
    while (titles.step())
        if (titles.value(0).typeId() == QMetaType::LongLong)
            l.titles.insert(titles.value(0).toLongLong(), titles.value(1).toString());
    keys(u"SELECT No FROM TheKind"_s, l.kinds);
    keys(u"SELECT NjopS FROM JopS"_s, l.jobs);
    keys(u"SELECT KAS FROM JKader"_s, l.cadres);
    keys(u"SELECT ND FROM Daraga"_s, l.grades);
    keys(u"SELECT NameS FROM Mada1"_s, l.subjects);
    return l;
}

void Importer::build(Database &db, const QString &folder)
{
    Transaction transaction(db);
    try {
        fill(db);
        transaction.commit();
    } catch (const ImportError &) {
        throw;
    } catch (const EngineError &e) {
        // Read the engine's code before the rollback replaces it.
        throw writeFailure(db, folder, e);
    }
}

void Importer::fill(Database &db)
{
    // The delivered file first, then the office's rows over it: a table the
    // file lacks keeps what the program delivers.
    writeSchemaAndSeed(db);

    QHash<QString, QString> present; // the program's table -> its name in the file
    for (const AccessFile::Object &object : m_file->objects()) {
        bool known = false;
        for (const KnownTable &k : knownTables()) {
            if (!object.isQuery && k.name.compare(object.name, Qt::CaseInsensitive) == 0) {
                present.insert(k.name, object.name);
                known = true;
            }
        }
        if (known)
            continue;
        if (object.name.compare(u"Sery1"_s, Qt::CaseInsensitive) == 0)
            m_report.skipped.append({object.name, {}, u"يبني البرنامج Sery1 بنفسه من سجلات العاملين، فلا ينقل"_s});
        else if (object.isQuery)
            m_report.skipped.append({object.name, {}, u"استعلام محفوظ، لا ينقل"_s});
        else
            m_report.skipped.append({object.name, {}, u"ليس من جداول البرنامج"_s});
    }
    if (!present.contains(u"Data2009"_s))
        throw ImportError(ImportError::Reason::NotAccess,
                          u"ملف Access لا يحوي جدول العاملين Data2009، فليس ملف بيانات البرنامج القديم: %1\n"_s
                                  .arg(shown(m_options.source))
                              + unchanged());

    for (const AccessStream::Table &t : m_file->tables())
        m_rowsTotal += t.declaredRows;

    for (const KnownTable &k : knownTables()) {
        if (present.contains(k.name)) {
            importTable(db, k, present.value(k.name));
        } else {
            auto st = db.prepare(u"SELECT count(*) FROM %1"_s.arg(quote(k.name)));
            st.step();
            m_report.tables.append({k.name, {}, 0, 0,
                                    u"ليس في الملف، فبقيت صفوفه المسلمة مع البرنامج (%1)"_s.arg(st.value(0).toLongLong())});
        }
    }
    fromReader([&] {
        if (m_file->nextTable())
            throw AccessReadError{AccessReadError::Kind::Damaged,
                                  u"ملف Access تالف أو ناقص: تعذرت قراءة قائمة جداوله من %1"_s.arg(shown(m_options.source))};
        m_file->finish();
    });
    if (m_file->damageReadPast())
        m_report.damage = u"ملف Access تالف في بعض مواضعه، وقرئ مع ذلك كل ما فيه؛ راجع البيانات المستوردة."_s;
    // The records the employee window will hold the clerk on, found by the
    // window's own check over the records as they are now stored.
    if (m_options.windowCheck.held) {
        for (HeldStaff &h : m_options.windowCheck.held(db))
            m_report.held.append({u"Data2009"_s, h.id, std::move(h.name), std::move(h.nationalId), std::move(h.reasons)});
        m_report.windowCheck = m_options.windowCheck.widthsJudged ? ImportReport::WindowCheck::WidthsJudged
                                                                  : ImportReport::WindowCheck::WidthsNotJudged;
    }
    // Shown with the staff first, as the clerk reads it.
    const QStringList shownOrder = {u"Data2009"_s, u"SchoolDa"_s, u"REP"_s};
    std::stable_sort(m_report.tables.begin(), m_report.tables.end(), [&](const auto &a, const auto &b) {
        const auto rank = [&](const QString &t) { return shownOrder.contains(t) ? shownOrder.indexOf(t) : 99; };
        return rank(a.table) < rank(b.table);
    });
}

void Importer::verify(const QString &path)
{
    // A fresh connection reads what reached the disk.
    auto db = Database::open(path, m_password, true);
    auto integrity = db->prepare(u"PRAGMA integrity_check"_s);
    if (!integrity.step() || integrity.value(0).toString() != u"ok"_s)
        throw ImportError(ImportError::Reason::Failed,
                          u"فشل فحص سلامة قاعدة البيانات الجديدة. "_s + unchanged());
    for (const ImportReport::Table &t : std::as_const(m_report.tables)) {
        if (t.sourceName.isEmpty() || (t.table == u"REP"_s && t.written == 0))
            continue;
        auto count = db->prepare(u"SELECT count(*) FROM %1"_s.arg(quote(t.table)));
        count.step();
        if (count.value(0).toLongLong() != t.written)
            throw ImportError(ImportError::Reason::Failed,
                              u"عدد صفوف الجدول %1 في قاعدة البيانات الجديدة لا يساوي ما قرئ من ملف Access. "_s
                                      .arg(t.table)
                                  + unchanged());
    }
    if (const ImportReport::Table *staff = m_report.table(u"Data2009"_s); !staff || staff->written != staff->read)
        throw ImportError(ImportError::Reason::Failed,
                          u"لم تكتب كل سجلات العاملين في قاعدة البيانات الجديدة. "_s + unchanged());
}

void Importer::putInPlace(const QString &built)
{
    const QString current = databasePath(m_options.programFolder);
    if (isServerLocation(current)) {
        putOnServer(built, current);
        return;
    }
    namespace fs = std::filesystem;
    const fs::path target(QFile::encodeName(current).toStdString());
    std::error_code ec;
    QString copy;
    if (QFileInfo::exists(current)) {
        // The current file stays beside the new one under a dated name; the
        // new one then takes its name in one step, so the name never points
        // at nothing or at half a file.
        const QFileInfo info(current);
        const QString stamp = m_report.finished.toString(u"yyyy-MM-dd-HHmmss"_s);
        for (int n = 1; copy.isEmpty() || QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
            copy = info.absoluteDir().filePath(u"%1-%2%3.%4"_s.arg(info.completeBaseName(), stamp,
                                                                  n == 1 ? QString() : u"-%1"_s.arg(n),
                                                                  info.suffix()));
        const fs::path kept(QFile::encodeName(copy).toStdString());
        fs::create_hard_link(target, kept, ec);
        if (ec && !QFile::copy(current, copy))
            throw ImportError(ImportError::Reason::Failed,
                              u"تعذر حفظ نسخة من قاعدة البيانات الحالية باسم %1. "_s.arg(shown(copy)) + unchanged());
        syncFile(copy);
    }
    fs::rename(fs::path(QFile::encodeName(built).toStdString()), target, ec);
    if (ec) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        throw ImportError(ImportError::Reason::Failed,
                          u"تعذر وضع قاعدة البيانات الجديدة مكان %1. "_s.arg(shown(current)) + unchanged());
    }
    syncFile(QFileInfo(current).absolutePath());
    m_report.previousCopy = copy;
    m_report.database = current;
}

void Importer::putOnServer(const QString &built, const QString &server)
{
    // What the server held is kept first as a dated file, as a file's import
    // keeps the one it replaces: in the clerk's own data folder, readable by
    // the clerk only, not in a program folder others may read.
    QString copy;
    const std::optional<qint64> held = currentStaffCount(m_options.programFolder);
    if (held && *held > 0) {
        const QString stamp = m_report.finished.toString(u"yyyy-MM-dd-HHmmss"_s);
        const QString folder = m_options.keptCopyFolder.isEmpty() ? clerkDataFolder() : m_options.keptCopyFolder;
        for (int n = 1; copy.isEmpty() || QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
            copy = QDir(folder).filePath(u"DataSchoolIn-%1%2.mdb"_s.arg(stamp, n == 1 ? QString() : u"-%1"_s.arg(n)));
        CopyOptions keep;
        keep.filePassword = m_password;
        copyDatabase(server, copy, keep);
    }
    // One transaction on the server: every table or none.
    CopyOptions options;
    options.replace = true;
    options.filePassword = m_password;
    options.beforeReplace = m_options.beforeReplace;
    try {
        copyDatabase(built, server, options);
    } catch (const EngineError &) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        throw;
    }
    QFile::remove(built);
    m_report.previousCopy = copy;
    m_report.database = server;
}

ImportReport Importer::run()
{
    m_report.source = QFileInfo(m_options.source).absoluteFilePath();
    m_password = databasePassword(m_options.programFolder);
    // Onto a server only its owner brings records: a clerk is told before
    // anything is read.
    if (isServerLocation(databasePath(m_options.programFolder))) {
        auto server = Database::open(databasePath(m_options.programFolder), QString());
        requireServerOwner(*server);
    }
    if (!QFileInfo(m_options.source).isFile())
        throw ImportError(ImportError::Reason::NotAccess,
                          u"ملف Access غير موجود: %1\n"_s.arg(shown(m_options.source)) + unchanged());

    const JetHeader header = checkedHeader(m_options.source);
    checkPassword(header);
    m_report.format = header.format == JetHeader::Format::Jet3 ? u"Jet 3 (Access 97)"_s
                                                                : u"Jet 4 (Access 2000-2003)"_s;

    // Counted only when it decides something: replacing was not asked for.
    const std::optional<qint64> staff = m_options.replace ? 0 : currentStaffCount(m_options.programFolder);
    if (!m_options.replace && (!staff || *staff > 0)) {
        const QString held = staff ? u"قاعدة البيانات الحالية تحوي %1 سجلاً للعاملين"_s.arg(*staff)
                                   : u"تعذر قراءة قاعدة البيانات الحالية بكلمة مرور البرنامج"_s;
        throw ImportError(ImportError::Reason::HoldsStaff,
                          held + u"؛ لا تستبدل إلا بطلب صريح (--replace)، وتحفظ عندئذ نسخة منها بجوارها. "_s
                              + unchanged());
    }

    read();

    // A server's import is built in the program's folder, then copied onto it.
    const QString folder = isServerLocation(databasePath(m_options.programFolder))
                               ? QFileInfo(m_options.programFolder).absoluteFilePath()
                               : QFileInfo(databasePath(m_options.programFolder)).absolutePath();
    // What an import killed half way left behind; the caller holds the
    // database lock, so no other import is writing one now.
    QDir here(folder);
    for (const QString &stale : here.entryList({u".DataSchoolIn.mdb.import-*"_s}, QDir::Files | QDir::Hidden | QDir::System))
        here.remove(stale);
    QTemporaryFile temp(QDir(folder).filePath(u".DataSchoolIn.mdb.import-XXXXXX"_s));
    if (!temp.open())
        throw ImportError(ImportError::Reason::Failed,
                          u"تعذر إنشاء ملف مؤقت في المجلد %1. "_s.arg(shown(folder)) + unchanged());
    const QString built = temp.fileName();
    temp.close(); // an empty file is an empty database to SQLite

    try {
        {
            auto db = Database::open(built, m_password);
            // The whole new file fits in the cache, so no page is encrypted
            // twice. A failed build throws the file away, so it needs no
            // journal on disk; it reaches the disk whole before it is checked.
            db->exec(u"PRAGMA cache_size = -65536; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF"_s);
            build(*db, folder);
        }
        syncFile(built);
        verify(built);
        if (m_options.progress && !m_options.progress(950))
            throw ImportError(ImportError::Reason::Cancelled, u"ألغي الاستيراد. "_s + unchanged());
        m_report.finished = QDateTime::currentDateTime();
        for (auto &[key, r] : m_records)
            m_report.records.append(std::move(r));
        putInPlace(built);
        temp.setAutoRemove(false);
    } catch (const ImportError &) {
        throw;
    } catch (const EngineError &e) {
        throw ImportError(ImportError::Reason::Failed, e.message() + u'\n' + unchanged());
    } catch (const std::exception &e) {
        throw ImportError(ImportError::Reason::Failed,
                          QString::fromLocal8Bit(e.what()) + u'\n' + unchanged());
    }
    if (m_options.progress)
        m_options.progress(1000);
    return m_report;
}

} // namespace

ImportReport importAccessFile(const ImportOptions &options)
{
    return Importer(options).run();
}

bool accessPasswordAccepted(const QString &source, const QString &programFolder,
                            const std::optional<QString> &given)
{
    return passwordFits(checkedHeader(source), databasePassword(programFolder), given);
}

std::optional<qint64> currentStaffCount(const QString &programFolder)
{
    const QString path = databasePath(programFolder);
    if (!isServerLocation(path) && !QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return 0;
    try {
        auto db = Database::open(path, databasePassword(programFolder), true);
        if (!db->hasTable(u"Data2009"_s))
            return 0;
        auto st = db->prepare(u"SELECT count(*) FROM Data2009"_s);
        st.step();
        return st.value(0).toLongLong();
    } catch (const EngineError &) {
        return std::nullopt;
    }
}
