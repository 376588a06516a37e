/*
 * Builds the new database from the old file inside one transaction. build wraps fill, which first
 * writes the schema and seed rows and then matches the file's objects to the known tables. It then
 * imports each present table through importTable, in knownTables order, while the reader advances
 * table by table, and afterwards checks that the reader is exhausted, runs the optional window
 * check and sorts the report. importTable maps source columns to schema columns, replaces the
 * delivered rows, converts and inserts each row, and records skipped columns, notes and repeated
 * national IDs in m_report. Engine errors become an ImportError with a cause taken from SQLite's
 * code.
 */
#include "import/importer.h"

#include "data/database.h"
#include "data/namekey.h"
#include "data/nationalid.h"
#include "data/newdatabase.h"
#include "data/sqlname.h"

#include <QHash>
#include <QSet>

#include <sqlcipher/sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace accessimport {

namespace {

// Why the new file could not be written, in the user's words.
ImportError writeFailure(Database &db, const QString &folder, const EngineError &e)
{
    QString cause;
    // The mask keeps the primary code: SQLITE_IOERR_WRITE, 778, gives 778 & 0xff = 10, which is
    // SQLITE_IOERR.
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
    // The message holds the folder, the chosen cause, the engine's own message and the unchanged()
    // text.
    return ImportError(ImportError::Reason::Failed,
                       u"تعذر بناء قاعدة البيانات الجديدة في المجلد %1: %2.\n%3\n"_s.arg(shownPath(folder), cause, e.message())
                           + unchanged());
}

} // namespace

void Importer::importTable(Database &db, const KnownTable &known, const QString &sourceName)
{
    // The reader hands out tables in sequence. If there is no next table, or it carries a
    // different name than sourceName, the file counts as damaged.
    const std::optional<AccessStream::Table> source = fromReader([&] { return m_file->nextTable(); });
    if (!source || source->name != sourceName)
        throw ImportError(ImportError::Reason::Damaged,
                          u"ملف Access تالف أو ناقص: تعذرت قراءة صفوف الجدول %1 من %2\n"_s.arg(sourceName, shownPath(m_options.source))
                              + unchanged());
    const QList<Column> targets = schemaColumns(db, known.name);
    const QStringList sourceColumns = source->columns;
    // This lookup matches names exactly, while the column matching below ignores case.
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
    // Each source column goes to the first rule that fits: the NameKey column, an unmatched ID,
    // any other unmatched name, a binary column, a target already fed, or else a feed. If "Name"
    // and "NAME" both exist, only the first is fed.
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
    // Targets no source column feeds, except the computed NameKey, are named in the table's note
    // and stay NULL.
    QStringList missing;
    for (int t = 0; t < targets.size(); ++t)
        if (!fed.at(t) && t != keyAt)
            missing << targets.at(t).name;

    ImportReport::Table entry{known.name, sourceName, 0, 0, {}};

    // Lookup keys are unique; a repeated key keeps its first row.
    QStringList names;
    QStringList marks;
    // The staff table's ID takes the file row number, so it is bound first, ahead of the schema
    // columns.
    if (staff) {
        names << u"ID"_s;
        marks << u"?"_s;
    }
    for (const Column &c : targets) {
        names << sqlName(c.name);
        marks << u"?"_s;
    }
    // For a Lookup table the insert is, for example, "INSERT OR IGNORE INTO X (A,B) VALUES (?,?)".
    // A repeated key then changes no row, and the loop counts that row as not stored.
    const QString insert = u"INSERT %1INTO %2 (%3) VALUES (%4)"_s.arg(
        known.mode == Mode::Lookup ? u"OR IGNORE "_s : QString(), sqlName(known.name), names.join(u','),
        marks.join(u','));

    // The table exists in the file: its rows take the delivered rows' place,
    // except an empty REP, whose delivered first-run flag the menu needs.
    const bool keepDelivered = known.name == u"REP"_s && source->declaredRows == 0;
    // With an empty REP in the file, the delivered seed row stays; otherwise every delivered row
    // is deleted before the file's rows go in.
    if (!keepDelivered)
        db.exec(u"DELETE FROM %1"_s.arg(sqlName(known.name)));

    // The staff table's indexes are built once, after its rows are in.
    QStringList indexes;
    if (staff) {
        // sql IS NOT NULL leaves out SQLite's automatic indexes, which cannot be dropped. Names
        // are collected before any DROP runs, so nothing is dropped while sqlite_master is being
        // read.
        auto list = db.prepare(u"SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"_s);
        list.bind(1, known.name);
        QStringList names;
        while (list.step()) {
            names << list.value(0).toString();
            indexes << list.value(1).toString();
        }
        for (const QString &name : names)
            db.exec(u"DROP INDEX %1"_s.arg(sqlName(name)));
    }

    // Prepared once and reset after each row.
    auto st = db.prepare(insert);
    // Where the checked fields sit among the values written.
    const int nameAt = target(u"Name"_s), idAt = target(u"Num14"_s), titleAt = target(u"TitelIn"_s),
              kindAt = target(u"Kind"_s), jobAt = target(u"JopJop"_s), cadreAt = target(u"KaKa"_s),
              gradeAt = target(u"Daraga"_s), subjectAt = target(u"Mada1"_s);
    const StaffLookups lookupRows = staff ? lookups(db) : StaffLookups();
    // Date normalization is marked only for staff tables.
    QList<bool> isDate(targets.size(), false);
    for (const QString &field : staffDateFields())
        if (const int at = target(field); at >= 0 && staff)
            isDate[at] = true;
    struct Seen
    {
        qint64 row;
        QString name, id;
    };
    // firstWithId holds the first row seen for each national ID key. repeated holds every row of a
    // key seen more than once.
    QHash<QString, Seen> firstWithId;
    QHash<QString, QList<qint64>> repeated;
    const qint64 base = m_rowsDone;
    QList<QVariant> values(targets.size());
    QStringList notes;
    std::vector<AccessValue> r;
    while (fromReader([&] { return m_file->nextRow(r); })) {
        const qint64 row = ++entry.read;
        // Progress is reported every 512 rows, at rows 512, 1024 and so on, counted on from the
        // rows already done in earlier tables.
        if ((row & 511) == 0)
            progress(base + row);
        // Rows after the first still count as read; they are only listed, never written.
        if (known.mode == Mode::FirstRow && row > 1) {
            auto &listed = record(known.name, row);
            listed.name = rowTexts(r);
            listed.reasons << u"لم ينقل: يحفظ البرنامج صفاً واحداً من هذا الجدول هو الأول"_s;
            continue;
        }
        // Values are reset for each row, so targets this row does not feed are bound as NULL.
        values.fill(QVariant());
        notes.clear();
        for (size_t i = 0; i < r.size(); ++i) {
            if (feeds[i] < 0)
                continue;
            Converted c = convert(r[i], targets.at(feeds[i]));
            // Only readable text in a staff date field is normalized; lossy text already carries
            // its note from convert.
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
        // Bind positions start at 1 and follow the column order of the insert.
        int at = 1;
        if (staff)
            st.bind(at++, row);
        for (const QVariant &v : values)
            st.bind(at++, v);
        st.run();
        st.reset();
        // Zero changes after an OR IGNORE insert means the key was already present.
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
            // The first row with a key is only remembered. At the second, both rows are listed.
            // For example, rows 3, 8 and 12 sharing a key give repeated[key] = {3, 8, 12}.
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
        // A row is listed when it was not stored or has any note. Staff rows are named by name and
        // ID; other rows by their texts.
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
                                  .arg(shownPath(m_options.source))
                              + unchanged());
    progress(base + entry.read);
    // The indexes are rebuilt only after all rows are in. If any ID repeats, unique indexes are
    // left out so that every record can stay.
    for (const QString &index : std::as_const(indexes)) {
        // Records that share an ID are all kept and listed for review; the
        // file takes its one-record-per-ID index at an opening once they
        // are put right.
        if (!repeated.isEmpty() && index.startsWith(u"CREATE UNIQUE"_s, Qt::CaseInsensitive))
            continue;
        db.exec(index);
    }
    // The reason is added after the loop, because only then is each group's full size known.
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
    // verify skips REP when written is 0: the table then holds the delivered row, not rows from
    // the file.
    if (keepDelivered)
        entry.written = 0;
    m_report.tables.append(entry);
}

StaffLookups Importer::lookups(Database &db)
{
    StaffLookups l;
    // Only keys stored as integers are collected; text keys in these tables are ignored.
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
    // commit runs only after fill has finished, so any exception leaves the work uncommitted.
    Transaction transaction(db);
    try {
        fill(db);
        transaction.commit();
    } catch (const ImportError &) {
        // An ImportError is passed on as it is, so its reason, such as Damaged or NotAccess,
        // survives. Only an EngineError is turned into a write failure.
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

    // Keyed by the program's table name, with the file's own spelling as the value, which
    // importTable needs to match the reader.
    QHash<QString, QString> present; // the program's table -> its name in the file
    for (const AccessFile::Object &object : m_file->objects()) {
        bool known = false;
        for (const KnownTable &k : knownTables()) {
            // Saved queries never count as tables, and names are compared without regard to case.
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
    // Without the staff table the file is rejected as not being the program's old data file.
    if (!present.contains(u"Data2009"_s))
        throw ImportError(ImportError::Reason::NotAccess,
                          u"ملف Access لا يحوي جدول العاملين Data2009، فليس ملف بيانات البرنامج القديم: %1\n"_s
                                  .arg(shownPath(m_options.source))
                              + unchanged());

    // The progress total sums the declared rows of every table in the file, including tables that
    // are not imported.
    for (const AccessStream::Table &t : m_file->tables())
        m_rowsTotal += t.declaredRows;

    for (const KnownTable &k : knownTables()) {
        if (present.contains(k.name)) {
            importTable(db, k, present.value(k.name));
        } else {
            // An absent table's note reports how many delivered rows it kept.
            auto st = db.prepare(u"SELECT count(*) FROM %1"_s.arg(sqlName(k.name)));
            st.step();
            m_report.tables.append({k.name, {}, 0, 0,
                                    u"ليس في الملف، فبقيت صفوفه المسلمة مع البرنامج (%1)"_s.arg(st.value(0).toLongLong())});
        }
    }
    // Once the known tables are read, any table still left in the reader counts as damage; only
    // then is the reader finished.
    fromReader([&] {
        if (m_file->nextTable())
            throw AccessReadError{AccessReadError::Kind::Damaged,
                                  u"ملف Access تالف أو ناقص: تعذرت قراءة قائمة جداوله من %1"_s.arg(shownPath(m_options.source))};
        m_file->finish();
    });
    if (m_file->damageReadPast())
        m_report.damage = u"ملف Access تالف في بعض مواضعه، وقرئ مع ذلك كل ما فيه؛ راجع البيانات المستوردة."_s;
    // The records the employee window will hold the clerk on, found by the
    // window's own check over the records as they are now stored.
    if (m_options.windowCheck.held) {
        // The held list is filled only when a check callback is set; each HeldStaff's id becomes
        // the record's row.
        for (HeldStaff &h : m_options.windowCheck.held(db))
            m_report.held.append({u"Data2009"_s, h.id, std::move(h.name), std::move(h.nationalId), std::move(h.reasons)});
        m_report.windowCheck = m_options.windowCheck.widthsJudged ? ImportReport::WindowCheck::WidthsJudged
                                                                  : ImportReport::WindowCheck::WidthsNotJudged;
    }
    // Shown with the staff first, as the clerk reads it.
    const QStringList shownOrder = {u"Data2009"_s, u"SchoolDa"_s, u"REP"_s};
    // Data2009, SchoolDa and REP come first, in that order; all others rank 99 and keep their
    // order. For example, [A, REP, Data2009] becomes [Data2009, REP, A].
    std::stable_sort(m_report.tables.begin(), m_report.tables.end(), [&](const auto &a, const auto &b) {
        const auto rank = [&](const QString &t) { return shownOrder.contains(t) ? shownOrder.indexOf(t) : 99; };
        return rank(a.table) < rank(b.table);
    });
}

} // namespace accessimport
