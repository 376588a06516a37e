// Longer than most files on purpose: the writer of the reading process and
// the reader of its stream stay side by side, so a change to the stream is
// made to both at once.
#include "import/accessreader.h"

#include "data/database.h"
#include "data/engineerror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#else
#include <fcntl.h>
#include <io.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The stream: a mark, the objects, the headings of the tables to come, then
// per table its name, its rows and an end; last "done" or an error message.
// Numbers are little-endian; a text is its count of UTF-16 units, then them.
constexpr char streamMark[] = "VLMRDR1\n";
// The mark's eight characters without the terminating zero that sizeof counts.
constexpr qsizetype markSize = sizeof streamMark - 1;
// One byte before each part of the stream. The reading side expects them in this order: O, H, then
// per table T, its R rows and E, and last D. X may stand in place of any tag after the mark and
// carries the message.
enum Tag : quint8 {
    tagObjects = 'O',
    tagHeadings = 'H',
    tagTable = 'T',
    tagRow = 'R',
    tagTableEnd = 'E',
    tagFailure = 'X',
    tagDone = 'D',
};
// Longer than any text a Jet file holds (a Memo is at most 1 GB of bytes).
constexpr qint64 longestText = qint64(1) << 29;

// Collects the stream in memory and writes it to the descriptor in blocks. Only i64 and text check
// the buffer's size, so a run of u8 and f64 calls can carry it past flushAt until the next of
// those.
class Writer
{
public:
    // The extra 4096 bytes of capacity leave room for the small appends made before the next size
    // check, so they rarely reallocate.
    explicit Writer(QFile &out) : m_out(out) { m_buffer.reserve(flushAt + 4096); }
    void u8(quint8 v) { m_buffer.append(char(v)); }
    void i64(qint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        m_buffer.append(b, 8);
        flushIfFull();
    }
    void f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        m_buffer.append(b, 8);
    }
    // The count of UTF-16 units goes first as an i64, then the units little-endian. For example,
    // "AB" becomes eight bytes holding 2, then four bytes.
    void text(const QString &s)
    {
        i64(s.size());
        const qsizetype at = m_buffer.size();
        // Grows the buffer first so the units are converted straight into it.
        m_buffer.resize(at + 2 * s.size());
        qToLittleEndian<char16_t>(s.utf16(), s.size(), m_buffer.data() + at);
        flushIfFull();
    }
    // A kind byte, then the kind's payload. This must match AccessStream::nextRow field for field,
    // since the stream has no lengths to resync on. Null and Binary carry nothing, so a binary
    // value never crosses.
    void value(const AccessValue &v)
    {
        using Kind = AccessValue::Kind;
        u8(quint8(v.kind));
        switch (v.kind) {
        case Kind::Null:
        case Kind::Binary:
            break;
        case Kind::Integer:
            i64(v.integer);
            break;
        case Kind::Real:
            f64(v.real);
            u8(v.single);
            break;
        case Kind::DateTime:
            f64(v.real);
            break;
        case Kind::Decimal:
        case Kind::Text:
            text(v.text);
            u8(v.lossy);
            break;
        }
    }
    // The buffer is emptied even when the write fails. A failure only shows in the result, which
    // flushIfFull ignores and runReader's last flush turns into exit code 2.
    bool flush()
    {
        const bool ok = m_out.write(m_buffer) == m_buffer.size() && m_out.flush();
        m_buffer.clear();
        return ok;
    }

private:
    static constexpr qsizetype flushAt = 1 << 16;
    void flushIfFull()
    {
        if (m_buffer.size() >= flushAt)
            flush();
    }
    QFile &m_out;
    QByteArray m_buffer;
};

// The last object of the catalogue a wanted name stands for, as the import
// matches its tables.
QString objectFor(const QString &wanted, const QList<AccessFile::Object> &objects)
{
    // Each match overwrites the last, so the latest catalogue entry wins. Queries never match, and
    // the result is empty when nothing matches.
    QString found;
    for (const AccessFile::Object &o : objects)
        if (!o.isQuery && o.name.compare(wanted, Qt::CaseInsensitive) == 0)
            found = o.name;
    return found;
}

// The reading process's body. It writes the whole stream to standard output and returns 0 when its
// last flush succeeds, 2 otherwise.
int runReader(const QString &path, const QStringList &wanted)
{
#ifdef Q_OS_UNIX
    // A crash here is a damaged file, already said in words: no core file.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // The stream keeps standard output to itself: whatever the library
    // prints goes to standard error, which the importing side reads apart.
    std::fflush(stdout);
    // Keeps the stream on a copy of descriptor 1, then points descriptor 1 at standard error, so
    // anything printed later cannot corrupt the stream.
    const int streamFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
#else
    // No redirection is done here. Standard output is switched to binary so newline bytes in
    // numbers and texts are not translated.
    const int streamFd = _fileno(stdout);
    _setmode(streamFd, _O_BINARY);
#endif
    QFile stream;
    // AutoCloseHandle leaves closing the descriptor to the QFile.
    if (streamFd < 0 || !stream.open(streamFd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return 2;
    Writer out(stream);
    // The mark stays in the buffer until the first flush, so it reaches the importing side
    // together with the objects.
    for (qsizetype i = 0; i < markSize; ++i)
        out.u8(quint8(streamMark[i]));
    try {
        const std::optional<JetHeader> header = readJetHeader(AccessFile::firstPage(path));
        if (!header || header->format == JetHeader::Format::Newer)
            throw EngineError(u"الملف ليس ملف Access يقرؤه البرنامج: %1"_s.arg(shownPath(path)));
        AccessFile file(path, *header);
        const QList<AccessFile::Object> objects = file.objects();
        out.u8(tagObjects);
        out.i64(objects.size());
        for (const AccessFile::Object &o : objects) {
            out.text(o.name);
            out.u8(o.isQuery);
        }
        out.flush(); // heard at once: a slow disk is not a silent reader
        // Every table's definition and page map is read, and checked, before any row.
        std::vector<std::unique_ptr<AccessTable>> tables;
        // Tables follow the order asked, not catalogue order. A name the file lacks is skipped, so
        // the headings may list fewer tables than asked. The reading side allows that but not
        // more.
        for (const QString &name : wanted) {
            const QString object = objectFor(name, objects);
            if (!object.isEmpty())
                tables.push_back(file.table(object));
        }
        out.u8(tagHeadings);
        out.i64(qint64(tables.size()));
        // Per table: its catalogue name, declared row count, column count, then each column's name
        // and whether it is binary.
        for (const auto &t : tables) {
            out.text(t->name());
            out.i64(t->declaredRows());
            out.i64(t->columns().size());
            for (int c = 0; c < t->columns().size(); ++c) {
                out.text(t->columns().at(c));
                out.u8(t->columnIsBinary(c));
            }
        }
        out.flush();
        for (const auto &t : tables) {
            // The name goes out first, so that a crash is known to be in this table.
            out.u8(tagTable);
            out.text(t->name());
            out.flush();
            // Each value is written with no count per row. The reading side reads exactly as many
            // values as the heading gave columns.
            while (t->next()) {
                out.u8(tagRow);
                for (const AccessValue &v : t->row())
                    out.value(v);
            }
            out.u8(tagTableEnd);
        }
        out.u8(tagDone);
    } catch (const EngineError &e) {
        out.u8(tagFailure);
        out.text(e.message());
    }
    return out.flush() ? 0 : 2;
}

} // namespace

// Returns nullopt unless the process was started as a reader: argument 1 equal to
// accessReaderOption and a path in argument 2. The caller then carries on as the normal program.
// Arguments from 3 on are the wanted table names.
std::optional<int> playAccessReader(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], accessReaderOption) != 0)
        return std::nullopt;
    QStringList tables;
    for (int i = 3; i < argc; ++i)
        tables << QString::fromLocal8Bit(argv[i]);
    return runReader(QString::fromLocal8Bit(argv[2]), tables);
}

// Arguments are laid out as playAccessReader reads them. Separate channels keep the library's
// printing on standard error, out of the stream.
AccessStream::AccessStream(const QString &source, const QStringList &tables, const QString &program, int silenceMs)
    : m_source(source), m_asked(tables), m_silenceMs(silenceMs), m_reader(std::make_unique<QProcess>())
{
    m_reader->setProgram(program.isEmpty() ? QCoreApplication::applicationFilePath() : program);
    m_reader->setArguments(QStringList{QString::fromLatin1(accessReaderOption), source} + tables);
    m_reader->setProcessChannelMode(QProcess::SeparateChannels);
}

// A reader still running is killed and awaited without limit, so it never outlives its stream.
AccessStream::~AccessStream()
{
    if (m_reader->state() != QProcess::NotRunning) {
        m_reader->kill();
        m_reader->waitForFinished(-1);
    }
}

// Always throws. The message names the table being read, or the table list while no table has
// started.
void AccessStream::damaged() const
{
    throw AccessReadError{AccessReadError::Kind::Damaged,
                          m_current.isEmpty()
                              ? u"ملف Access تالف أو ناقص: تعذرت قراءة قائمة جداوله من %1"_s.arg(shownPath(m_source))
                              : u"ملف Access تالف أو ناقص: تعذرت قراءة صفوف الجدول %1 من %2"_s.arg(
                                    m_current, shownPath(m_source))};
}

// Ensures at least `bytes` unread bytes from m_at. It drops the consumed prefix first, so the
// buffer never holds the whole stream. It waits in 200 ms steps. Each silent step gathers standard
// error and asks m_waiting whether to go on. A reader that has ended, or stays silent past
// m_silenceMs (about 150 steps at 30000), counts as damaged. Any output restarts the silence
// clock.
void AccessStream::need(qsizetype bytes)
{
    if (m_buffer.size() - m_at >= bytes)
        return;
    m_buffer.remove(0, m_at);
    m_at = 0;
    QElapsedTimer quiet;
    quiet.start();
    while (m_buffer.size() < bytes) {
        if (m_reader->bytesAvailable() == 0 && !m_reader->waitForReadyRead(200)) {
            // Caps the gathered warnings at 64 KiB in all.
            m_warnings += m_reader->readAllStandardError().left(65536 - m_warnings.size());
            if (m_waiting && !m_waiting()) {
                m_reader->kill();
                m_reader->waitForFinished(-1);
                throw AccessReadError{AccessReadError::Kind::Cancelled, {}};
            }
            // Ended (crashed, or finished short of what it owes), or hanging.
            if (m_reader->state() == QProcess::NotRunning || quiet.hasExpired(m_silenceMs)) {
                m_reader->kill();
                m_reader->waitForFinished(-1);
                damaged();
            }
            continue;
        }
        quiet.restart();
        m_buffer += m_reader->readAllStandardOutput();
        m_warnings += m_reader->readAllStandardError().left(65536 - m_warnings.size());
    }
}

quint8 AccessStream::u8()
{
    need(1);
    return quint8(m_buffer.at(m_at++));
}

qint64 AccessStream::i64()
{
    need(8);
    const qint64 v = qFromLittleEndian<qint64>(m_buffer.constData() + m_at);
    m_at += 8;
    return v;
}

double AccessStream::f64()
{
    need(8);
    const double v = qFromLittleEndian<double>(m_buffer.constData() + m_at);
    m_at += 8;
    return v;
}

// The count is checked before need, so a damaged count cannot make it wait for billions of bytes.
// The limit of 2^29 units is 1 GiB.
QString AccessStream::text()
{
    const qint64 size = i64();
    if (size < 0 || size > longestText)
        damaged();
    need(qsizetype(2 * size));
    QString s(qsizetype(size), Qt::Uninitialized);
    qFromLittleEndian<char16_t>(m_buffer.constData() + m_at, size, s.data());
    m_at += qsizetype(2 * size);
    return s;
}

// Starts the reader and reads the mark, the object list and the table headings. Rows are left for
// nextTable and nextRow.
void AccessStream::open()
{
    m_reader->start(QIODevice::ReadOnly);
    if (!m_reader->waitForStarted(30000))
        throw AccessReadError{AccessReadError::Kind::NoReader,
                              u"تعذر تشغيل قارئ ملف Access %1"_s.arg(shownPath(m_reader->program()))};
    need(markSize);
    if (std::memcmp(m_buffer.constData() + m_at, streamMark, size_t(markSize)) != 0)
        damaged();
    m_at += markSize;
    quint8 tag = u8();
    if (tag == tagFailure) {
        const QString message = text();
        finish(); // the message stands only from a reader that ended well
        throw AccessReadError{AccessReadError::Kind::Damaged, message};
    }
    if (tag != tagObjects)
        damaged();
    const qint64 objects = i64();
    // More than 2^20 objects is taken as a damaged stream.
    if (objects < 0 || objects > 1 << 20)
        damaged();
    for (qint64 i = 0; i < objects; ++i) {
        AccessFile::Object o;
        o.name = text();
        o.isQuery = u8() != 0;
        if (o.name.isEmpty())
            damaged();
        m_objects.append(o);
    }
    tag = u8();
    if (tag == tagFailure) {
        const QString message = text();
        finish();
        throw AccessReadError{AccessReadError::Kind::Damaged, message};
    }
    // Any tag other than H becomes -1 and so counts as damaged.
    const qint64 tables = tag == tagHeadings ? i64() : -1;
    if (tables < 0 || tables > m_asked.size())
        damaged();
    for (qint64 i = 0; i < tables; ++i) {
        Table t;
        t.name = text();
        t.declaredRows = i64();
        const qint64 columns = i64();
        // A heading must name a table that was asked for, ignoring case, and have at most 4096
        // columns.
        if (t.declaredRows < 0 || columns < 0 || columns > 4096 || !m_asked.contains(t.name, Qt::CaseInsensitive))
            damaged();
        for (qint64 c = 0; c < columns; ++c) {
            t.columns << text();
            t.binary << (u8() != 0);
        }
        m_tables.append(t);
    }
}

// Tables must arrive in heading order. The next index is one past m_current's, or 0 before the
// first. For example, with headings REP and SchoolDa, after REP a T must name SchoolDa, and D is
// accepted only once both are done. The caller must read each table's rows until nextRow returns
// false, or the tag read here is an R and counts as damaged.
std::optional<AccessStream::Table> AccessStream::nextTable()
{
    const qsizetype done = [&] {
        for (qsizetype i = 0; i < m_tables.size(); ++i)
            if (m_tables.at(i).name == m_current)
                return i + 1;
        return qsizetype(0);
    }();
    const quint8 tag = u8();
    if (tag == tagFailure) {
        const QString message = text();
        finish();
        throw AccessReadError{AccessReadError::Kind::Damaged, message};
    }
    if (tag == tagDone) {
        if (done != m_tables.size())
            damaged();
        m_current.clear();
        return std::nullopt;
    }
    if (tag != tagTable || done >= m_tables.size())
        damaged();
    m_current = m_tables.at(done).name;
    if (text() != m_current)
        damaged();
    m_columns = int(m_tables.at(done).columns.size());
    return m_tables.at(done);
}

// Reuses the caller's vector, resized to the current table's column count. Each kind byte must lie
// within the enum.
bool AccessStream::nextRow(std::vector<AccessValue> &row)
{
    using Kind = AccessValue::Kind;
    quint8 tag = u8();
    if (tag == tagFailure) {
        const QString message = text();
        finish();
        throw AccessReadError{AccessReadError::Kind::Damaged, message};
    }
    if (tag == tagTableEnd)
        return false;
    if (tag != tagRow)
        damaged();
    row.resize(size_t(m_columns));
    for (AccessValue &v : row) {
        const quint8 kind = u8();
        if (kind > quint8(Kind::Binary))
            damaged();
        v.kind = Kind(kind);
        // Cleared for every value, so flags from the previous row in this slot do not carry over.
        v.single = v.lossy = false;
        switch (v.kind) {
        case Kind::Null:
        case Kind::Binary:
            break;
        case Kind::Integer:
            v.integer = i64();
            break;
        case Kind::Real:
            v.real = f64();
            v.single = u8() != 0;
            break;
        case Kind::DateTime:
            v.real = f64();
            break;
        case Kind::Decimal:
        case Kind::Text:
            v.text = text();
            v.lossy = u8() != 0;
            break;
        }
    }
    return true;
}

// Waits up to the silence limit for the reader to exit, then collects its last output. It is
// damaged if the reader is still running (it is killed), did not exit normally with code 0, or
// left any byte after what was read.
void AccessStream::finish()
{
    // Nothing may follow the end; the reader must end by itself, and well.
    QElapsedTimer quiet;
    quiet.start();
    while (m_reader->state() != QProcess::NotRunning && !quiet.hasExpired(m_silenceMs))
        m_reader->waitForFinished(200);
    m_buffer += m_reader->readAllStandardOutput();
    m_warnings += m_reader->readAllStandardError().left(65536 - m_warnings.size());
    if (m_reader->state() != QProcess::NotRunning) {
        m_reader->kill();
        m_reader->waitForFinished(-1);
        damaged();
    }
    if (m_reader->exitStatus() != QProcess::NormalExit || m_reader->exitCode() != 0 || m_at != m_buffer.size())
        damaged();
}
