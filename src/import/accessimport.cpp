#include "import/accessimport.h"
#include "import/importer.h"

#include "data/copydatabase.h"
#include "data/database.h"
#include "data/filereplace.h"
#include "data/places.h"
#include "data/serverlocation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace accessimport {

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
                          u"الملف ليس ملف Access: %1\n"_s.arg(shownPath(source)) + unchanged());
    if (header->format == JetHeader::Format::Newer) {
        // A newer file says so in its first words; a Jet file claiming a newer version is damaged.
        if (!first.mid(4, 15).startsWith("Standard Jet DB"))
            throw ImportError(ImportError::Reason::NotAccess,
                              u"صيغة الملف أحدث من Access 2000-2003 ولا يقرؤها البرنامج: %1\n"_s.arg(shownPath(source))
                                  + unchanged());
    } else if (catalogue.size() == 4 && catalogue.at(0) == 0x02 && catalogue.at(1) == 0x01) {
        // Jet 3 marks a definition page "VC"; Jet 4 keeps its free space there, always less.
        const bool marked = catalogue.mid(2) == "VC";
        if (marked == (header->format == JetHeader::Format::Jet3))
            return *header;
    }
    throw ImportError(ImportError::Reason::Damaged,
                      u"ملف Access تالف أو ناقص: رأس الملف لا يوافق صفحاته: %1\n"_s.arg(shownPath(source)) + unchanged());
}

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
                          u"كلمة مرور ملف Access غير صحيحة: %1\n"_s.arg(shownPath(m_options.source)) + unchanged());
    throw ImportError(ImportError::Reason::PasswordNeeded,
                      u"ملف Access محمي بكلمة مرور غير كلمة مرور البرنامج؛ أدخل كلمة مروره: %1\n"_s
                              .arg(shownPath(m_options.source))
                          + unchanged());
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
                          u"ملف Access غير موجود: %1\n"_s.arg(shownPath(m_options.source)) + unchanged());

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
    // Built beside the database file it replaces; a server's never takes a
    // file's place, it is copied onto the server from there.
    const QString current = databasePath(m_options.programFolder);
    FileReplace file(isServerLocation(current) ? QDir(folder).filePath(u"DataSchoolIn.mdb"_s) : current,
                     u".DataSchoolIn.mdb.import-XXXXXX"_s);
    if (!file.create())
        throw ImportError(ImportError::Reason::Failed,
                          u"تعذر إنشاء ملف مؤقت في المجلد %1. "_s.arg(shownPath(folder)) + unchanged());
    const QString built = file.temporaryPath(); // an empty file is an empty database to SQLite

    try {
        {
            auto db = Database::open(built, m_password);
            // The whole new file fits in the cache, so no page is encrypted
            // twice. A failed build throws the file away, so it needs no
            // journal on disk; it reaches the disk whole before it is checked.
            db->exec(u"PRAGMA cache_size = -65536; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF"_s);
            build(*db, folder);
        }
        syncToDisc(built);
        verify(built);
        if (m_options.progress && !m_options.progress(950))
            throw ImportError(ImportError::Reason::Cancelled, u"ألغي الاستيراد. "_s + unchanged());
        m_report.finished = QDateTime::currentDateTime();
        for (auto &[key, r] : m_records)
            m_report.records.append(std::move(r));
        putInPlace(file);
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

} // namespace accessimport

using namespace accessimport;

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
