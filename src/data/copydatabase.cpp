#include "data/copydatabase.h"

#include "data/database.h"
#include "data/filereplace.h"
#include "data/namekey.h"
#include "data/nationalid.h"
#include "data/newdatabase.h"
#include "data/serverlocation.h"
#include "data/sqlname.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The fields both sides keep themselves (a server's own bookkeeping and the
// order it keeps of names are left to each side).
QStringList commonColumns(Database &source, Database &target, const QString &table)
{
    QStringList targetNames;
    for (const ColumnInfo &c : target.columnInfo(table))
        if (!c.derived)
            targetNames << c.name;
    QStringList out;
    for (const ColumnInfo &c : source.columnInfo(table))
        if (!c.derived && targetNames.contains(c.name, Qt::CaseInsensitive))
            out << c.name;
    return out;
}

// One value as the digest reads it: the same on both engines for the same
// stored value, different for anything that changed.
void addToDigest(QCryptographicHash &hash, const QVariant &v)
{
    QByteArray bytes;
    if (!v.isValid() || v.isNull()) {
        bytes = "\x01N";
    } else {
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            bytes = "\x01I" + QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Double:
            bytes = "\x01R" + QByteArray::number(v.toDouble(), 'g', 17);
            break;
        case QMetaType::QByteArray:
            bytes = "\x01B" + v.toByteArray().toHex();
            break;
        default:
            bytes = "\x01T" + v.toString().toUtf8();
        }
    }
    hash.addData(QByteArray::number(bytes.size()) + bytes);
}

struct TableFigure
{
    qint64 rows = 0;
    QByteArray digest;
    bool operator==(const TableFigure &o) const { return rows == o.rows && digest == o.digest; }
};

TableFigure figure(Database &db, const QString &table, const QStringList &columns)
{
    QStringList names;
    for (const QString &c : columns)
        names << sqlName(c);
    auto st = db.prepare(u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(names.join(u','), sqlName(table), sqlName(u"ID"_s)));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    TableFigure f;
    while (st.step()) {
        ++f.rows;
        for (int i = 0; i < columns.size(); ++i)
            addToDigest(hash, st.value(i));
    }
    f.digest = hash.result();
    return f;
}

qint64 staffCount(Database &db)
{
    if (!db.hasTable(u"Data2009"_s))
        return 0;
    auto st = db.prepare(u"SELECT count(*) FROM Data2009"_s);
    return st.step() ? st.value(0).toLongLong() : 0;
}

} // namespace

namespace {

// A database made by an earlier version gets the bookkeeping first; one
// that has it is left alone (altering a table would lock the clerks out of
// their reads for the whole copy).
void ensureBookkeeping(Database &db)
{
    bool complete = db.hasTable(u"RecordsGeneration"_s) && db.hasTable(u"DeletedRecords"_s);
    if (complete) {
        const QStringList columns = db.columns(u"Data2009"_s);
        complete = columns.contains(u"StoreToken"_s, Qt::CaseInsensitive);
    }
    if (!complete)
        db.exec(resourceText(u"server-bookkeeping.sql"_s));
}

} // namespace

QStringList connectedClerks(Database &db)
{
    QStringList logins;
    if (!db.isServer())
        return logins;
    auto st = db.prepare(u"SELECT DISTINCT usename::text FROM pg_stat_activity WHERE datname = current_database()"
                         u" AND pid <> pg_backend_pid() AND usename IS NOT NULL AND usename <> session_user ORDER BY 1"_s);
    while (st.step())
        logins << st.value(0).toString();
    return logins;
}

QString connectedClerksNotice(const QString &place, const QStringList &logins)
{
    if (logins.isEmpty())
        return u"لا موظف متصل الآن ب%1."_s.arg(place);
    QStringList shown;
    for (const QString &login : logins)
        shown << leftToRight(login);
    return u"متصل الآن ب%1: %2. ما يحفظه أحدهم من سجل قرأه قبل الاستبدال يرفض، ويبلغ بمن استبدل السجلات ومتى."_s
        .arg(place, shown.join(u"، "_s));
}

void writeServerSchema(Database &db)
{
    try {
        db.exec(resourceText(u"server-schema.sql"_s));
        db.exec(resourceText(u"server-bookkeeping.sql"_s));
    } catch (const EngineError &e) {
        throw EngineError(u"تعذر إنشاء جداول البرنامج في %1: ينشئها مالك قاعدة البيانات، وتلزم مجموعة الموظفين velmora_clerks. %2"_s
                              .arg(db.shown(), e.message()));
    }
}

void requireServerOwner(Database &db)
{
    if (!db.isServer())
        return;
    auto st = db.prepare(u"SELECT pg_has_role(session_user, d.datdba, 'MEMBER'), pg_get_userbyid(d.datdba), session_user"
                         u" FROM pg_database d WHERE d.datname = current_database()"_s);
    if (!st.step())
        return;
    if (st.value(0).toLongLong() != 1)
        throw EngineError(u"إحضار السجلات إلى %1 عمل مالك قاعدة البيانات (%2)، والمستخدم %3 ليس مالكها؛ لم يتغير شيء."_s
                              .arg(db.shown(), leftToRight(st.value(1).toString()), leftToRight(st.value(2).toString())));
}

void applyServerRules(Database &db)
{
    try {
        db.exec(resourceText(u"server-rules.sql"_s));
    } catch (const EngineError &e) {
        throw EngineError(u"تعذر وضع قواعد البرنامج على %1، ولم يتغير شيء. %2"_s.arg(db.shown(), e.message()));
    }
}

qint64 copyRows(Database &source, Database &target, const std::function<void(qint64)> &progress)
{
    QStringList tables;
    const QStringList targetTables = target.tables();
    for (const QString &t : source.tables())
        if (targetTables.contains(t, Qt::CaseInsensitive))
            tables << t;
    if (!tables.contains(u"Data2009"_s, Qt::CaseInsensitive))
        throw EngineError(u"%1 ليست قاعدة بيانات البرنامج: لا يوجد فيها جدول الموظفين."_s.arg(source.shown()));

    qint64 copied = 0, staff = 0;
    for (const QString &table : std::as_const(tables)) {
        const QStringList columns = commonColumns(source, target, table);
        QStringList names;
        for (const QString &c : columns)
            names << sqlName(c);
        target.exec(u"DELETE FROM %1"_s.arg(sqlName(table)));
        const bool staffTable = table.compare(u"Data2009"_s, Qt::CaseInsensitive) == 0;
        // A file keeps records that share an ID as they come (a server
        // refuses them before the copy): its one-record-per-ID index is made
        // again once the office has put them right.
        if (staffTable && !target.isServer())
            target.exec(u"DROP INDEX IF EXISTS Data2009_Num14Once"_s);
        // The ID in its one stored form, as the server's own rule keeps it.
        const qsizetype idAt = staffTable ? columns.indexOf(u"Num14"_s, 0) : -1;
        // Many rows a statement: a server answers each statement over the
        // network, and a file needs no more than one.
        const int perStatement = target.isServer() ? int(qBound(1, 20000 / int(qMax<qsizetype>(1, columns.size())), 500)) : 1;
        QString oneRow = u"("_s + QStringList(columns.size(), u"?"_s).join(u',') + u')';
        auto insertSql = [&](int rows) {
            return u"INSERT INTO %1 (%2) VALUES %3"_s.arg(sqlName(table), names.join(u','),
                                                           QStringList(rows, oneRow).join(u','));
        };
        auto full = target.prepare(insertSql(perStatement));
        auto read = source.prepare(u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(names.join(u','), sqlName(table), sqlName(u"ID"_s)));
        QVariantList pending;
        auto flush = [&](Statement &st, int rows) {
            for (int i = 0; i < pending.size(); ++i)
                st.bind(i + 1, pending.at(i));
            st.run();
            st.reset();
            copied += rows;
            pending.clear();
            if (progress)
                progress(copied);
        };
        // The source's digest is taken as it is read, the target's after.
        QCryptographicHash sourceHash(QCryptographicHash::Sha256);
        qint64 rowsHere = 0;
        while (read.step()) {
            for (int i = 0; i < columns.size(); ++i) {
                QVariant v = read.value(i);
                if (i == idAt && v.typeId() == QMetaType::QString)
                    v = NationalId::folded(v.toString());
                pending << v;
                addToDigest(sourceHash, pending.constLast());
            }
            ++rowsHere;
            if (pending.size() == perStatement * columns.size())
                flush(full, perStatement);
        }
        if (!pending.isEmpty()) {
            const int rows = int(pending.size() / columns.size());
            auto rest = target.prepare(insertSql(rows));
            flush(rest, rows);
        }
        if (table.compare(u"Data2009"_s, Qt::CaseInsensitive) == 0)
            staff = rowsHere;
        if (target.isServer()) {
            // New rows typed on the server go on from the highest copied key.
            target.exec(u"SELECT setval(pg_get_serial_sequence('%1', 'ID'), GREATEST((SELECT max(\"ID\") FROM %1), 1), "
                        u"(SELECT max(\"ID\") FROM %1) IS NOT NULL)"_s.arg(sqlName(table)));
        }
        // The planner learns the new rows at once, not at the next autovacuum.
        if (target.isServer())
            target.exec(u"ANALYZE %1"_s.arg(sqlName(table)));
        if (!(TableFigure{rowsHere, sourceHash.result()} == figure(target, table, columns)))
            throw EngineError(u"لم تطابق نسخة الجدول %1 أصلها (عدد السجلات أو محتواها)، فلم يحفظ شيء."_s.arg(table));
    }
    return staff;
}

qint64 copyDatabase(const QString &sourceLocation, const QString &targetLocation, const CopyOptions &options)
{
    const bool serverTarget = isServerLocation(targetLocation);
    if (!serverTarget && !isServerLocation(sourceLocation)
        && QFileInfo(sourceLocation).absoluteFilePath() == QFileInfo(targetLocation).absoluteFilePath())
        throw EngineError(u"المصدر والهدف قاعدة بيانات واحدة."_s);
    if (sourceLocation == targetLocation)
        throw EngineError(u"المصدر والهدف قاعدة بيانات واحدة."_s);

    auto source = Database::open(sourceLocation, options.filePassword, /*readOnly=*/true);
    Transaction snapshot(*source, Transaction::Kind::Snapshot);

    if (serverTarget) {
        auto target = Database::open(targetLocation, QString());
        // A clerk's login is told at once, before anything is read or written.
        requireServerOwner(*target);
        Transaction transaction(*target);
        target->allowLongWork();
        const bool existed = target->hasTable(u"Data2009"_s);
        if (!existed) {
            writeServerSchema(*target);
        } else {
            const qint64 held = staffCount(*target);
            if (held > 0 && !options.replace)
                throw EngineError(u"%1 فيها سجلات موظفين؛ لا تستبدل إلا بالخيار --replace."_s.arg(target->shown()));
        }
        // The server keeps one record per ID; records that share one are
        // named, for the office to put right where they are, rather than one
        // of them dropped or the copy failing half way on the index.
        if (const QList<NationalId::Twins> twins = NationalId::twins(*source); !twins.isEmpty()) {
            constexpr int shownSets = 20;
            QString text = NationalId::describe(twins.mid(0, shownSets));
            if (twins.size() > shownSets)
                text += u"\nو%1 رقماً آخر مشتركاً."_s.arg(twins.size() - shownSets);
            throw EngineError(u"في %1 سجلات تشترك في رقم قومي واحد، و%2 لا يحفظ الرقم إلا لسجل واحد. "
                              u"صحح هذه السجلات (البحث بالرقم القومي في نافذة العاملين يجدها) ثم أعد النقل؛ لم يتغير شيء.\n%3"_s
                                  .arg(source->shown(), target->shown(), text));
        }
        if (existed) {
            if (options.beforeReplace)
                options.beforeReplace(connectedClerks(*target));
            ensureBookkeeping(*target);
            // A new generation first: from here on every clerk's store of a
            // record read before waits for this transaction and is then
            // refused, instead of landing on whoever has that ID afterwards.
            // The tables are emptied without filling the log of deletions.
            target->exec(u"UPDATE \"RecordsGeneration\" SET \"Generation\" = \"Generation\" + 1,"
                         u" \"ReplacedBy\" = session_user, \"ReplacedAt\" = clock_timestamp();"
                         u" SET LOCAL velmora.replacing = 'on'; DELETE FROM \"DeletedRecords\""_s);
        }
        const qint64 staff = copyRows(*source, *target, options.progress);
        applyServerRules(*target);
        transaction.commit();
        return staff;
    }

    // A file: built beside the target and renamed over it when complete.
    const QFileInfo info(targetLocation);
    if (info.exists()) {
        auto existing = Database::open(targetLocation, options.filePassword, true);
        if (staffCount(*existing) > 0 && !options.replace)
            throw EngineError(u"الملف %1 فيه سجلات موظفين؛ لا يستبدل إلا بالخيار --replace."_s.arg(shownPath(targetLocation)));
    }
    FileReplace file(targetLocation);
    if (!file.create())
        throw EngineError(u"تعذر إنشاء ملف مؤقت بجوار %1"_s.arg(shownPath(targetLocation)));
    qint64 staff = 0;
    {
        auto target = Database::open(file.temporaryPath(), options.filePassword);
        Transaction transaction(*target);
        target->exec(resourceText(u"schema.sql"_s));
        staff = copyRows(*source, *target, options.progress);
        transaction.commit();
        NameKey::ensureKeys(*target);
        NationalId::ensureUnique(*target);
        if (options.sharedIds)
            if (const QList<NationalId::Twins> twins = NationalId::twins(*target); !twins.isEmpty())
                options.sharedIds(NationalId::describe(twins));
    }
    // Nothing half-made is ever seen under the target's name.
    if (!file.commit(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EngineError(u"تعذر وضع الملف %1 في مكانه."_s.arg(shownPath(targetLocation)));
    return staff;
}
