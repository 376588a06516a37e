#include "import/importer.h"

#include "data/copydatabase.h"
#include "data/database.h"
#include "data/filereplace.h"
#include "data/places.h"
#include "data/sqlname.h"
#include "data/serverlocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace accessimport {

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
        auto count = db->prepare(u"SELECT count(*) FROM %1"_s.arg(sqlName(t.table)));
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

void Importer::putInPlace(FileReplace &built)
{
    const QString current = databasePath(m_options.programFolder);
    if (isServerLocation(current)) {
        putOnServer(built.temporaryPath(), current);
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
                              u"تعذر حفظ نسخة من قاعدة البيانات الحالية باسم %1. "_s.arg(shownPath(copy)) + unchanged());
        syncToDisc(copy);
    }
    if (!built.commit(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        throw ImportError(ImportError::Reason::Failed,
                          u"تعذر وضع قاعدة البيانات الجديدة مكان %1. "_s.arg(shownPath(current)) + unchanged());
    }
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

} // namespace accessimport
