/*
 * Makes and fills the SQLCipher data files for the tools. seedPasswordFor finds the password in
 * velmora.ini beside the file. Connection holds one handle, keys it, and checks the key by reading
 * the catalogue. addSampleEmployees opens an existing file, prepares one INSERT, and writes every
 * row inside a single transaction. The row values come from Dice, so the same seed and count
 * always produce the same rows. Every failure throws EngineError naming the file, and the handle
 * is closed as the exception unwinds.
 */
#include "seed.h"

#include "data/engineerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <sqlite3.h>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One open SQLCipher connection, closed on every way out.
struct Connection
{
    // The value is null whenever no connection is open, so close can run twice without harm.
    sqlite3 *db = nullptr;
    QString path;

    ~Connection() { close(); }

    void close()
    {
        if (db)
            sqlite3_close(db);
        db = nullptr;
    }

    // Reads sqlite3_errmsg before throwing, while the handle still holds the error. The handle is
    // left open here, and the destructor closes it during unwinding.
    [[noreturn]] void fail(const QString &what) const
    {
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        throw EngineError(u"تعذر إنشاء ملف البيانات %1: %2 (%3)"_s
                              .arg(QDir::toNativeSeparators(path), what, detail));
    }

    // The error text is freed before the throw. A null message becomes an empty detail.
    void exec(const QString &sql, const QString &what)
    {
        char *error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString detail = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            throw EngineError(u"تعذر إنشاء ملف البيانات %1: %2 (%3)"_s
                                  .arg(QDir::toNativeSeparators(path), what, detail));
        }
    }

    // Opens (or creates) the file and keys it; a wrong key shows only at the
    // first read, so read the catalogue at once.
    void open(const QString &file, const QString &password, bool create)
    {
        // The path is set first, so even a failed open names the file in its message.
        path = file;
        // Without the create flag, a missing file fails to open instead of becoming an empty
        // database.
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        // sqlite3_open_v2 usually sets db even when it fails, so fail can still report the
        // engine's message, and the destructor closes that handle.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr) != SQLITE_OK)
            fail(u"لا يمكن فتح الملف"_s);
        const QByteArray key = password.toUtf8();
        if (sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
            fail(u"لا يمكن ضبط كلمة السر"_s);
        exec(u"SELECT count(*) FROM sqlite_master"_s, u"كلمة السر غير صحيحة أو الملف ليس ملف بيانات"_s);
    }
};

} // namespace

// Looks for the ini file in the database's absolute folder: "data/x.db" run from /w reads
// /w/data/velmora.ini. If the file or key is missing, a fixed default is returned.
QString seedPasswordFor(const QString &databasePath)
{
    const QString ini = QFileInfo(databasePath).absolutePath() + u"/velmora.ini"_s;
    QSettings settings(ini, QSettings::IniFormat);
    return settings.value(u"database/password"_s, u"Quastroliv"_s).toString();
}

namespace {

// A small fixed generator, so a benchmark can be repeated run for run.
class Dice
{
public:
    // The seed is scrambled by a multiply and add, then each call steps a 32-bit linear
    // congruential state with unsigned wraparound. next drops the low 8 bits, the weakest ones in
    // such a generator, and returns 24 bits. below needs n > 0. between is inclusive: between(1,
    // 12) is 1 + below(12), so 1 to 12.
    explicit Dice(quint32 seed) : m_state(seed * 2654435761u + 12345u) {}
    quint32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int below(int n) { return int(next() % quint32(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    template <size_t N> QString pick(const std::array<const char16_t *, N> &list)
    {
        return QString::fromUtf16(list[size_t(below(int(N)))]);
    }

private:
    quint32 m_state;
};

const std::array<const char16_t *, 40> maleNames = {
    u"محمد", u"أحمد", u"محمود", u"مصطفى", u"علي", u"حسن", u"حسين", u"إبراهيم",
    u"عبد الله", u"عبد الرحمن", u"عبد العزيز", u"عبد الحميد", u"السيد", u"سعيد", u"خالد",
    u"عمرو", u"طارق", u"هشام", u"أشرف", u"عادل", u"سامي", u"ياسر", u"وليد", u"شريف",
    u"جمال", u"كمال", u"فتحي", u"رمضان", u"صلاح", u"منصور", u"يوسف", u"إسماعيل",
    u"عثمان", u"فاروق", u"نبيل", u"ماهر", u"رضا", u"حمدي", u"عصام", u"مجدي"};
const std::array<const char16_t *, 24> femaleNames = {
    u"فاطمة", u"مريم", u"نادية", u"سعاد", u"هدى", u"منى", u"نجلاء", u"سحر",
    u"إيمان", u"أمل", u"رشا", u"داليا", u"هبة", u"سلوى", u"عزة", u"ليلى",
    u"نيفين", u"ولاء", u"سماح", u"عبير", u"زينب", u"خديجة", u"آمال", u"ثناء"};
const std::array<const char16_t *, 8> qualifications = {
    u"ب.تجارة", u"بكالوريوس تجارة", u"ليسانس آداب", u"ليسانس حقوق",
    u"بكالوريوس حاسبات ومعلومات", u"دبلوم تجارة", u"ماجستير محاسبة", u"ليسانس تربية"};
const std::array<const char16_t *, 10> places = {
    u"الجيزة الثانوية التجارية بنين", u"الدقي الثانوية التجارية بنات",
    u"العمرانية الثانوية التجارية", u"إمبابة الثانوية التجارية المشتركة",
    u"الهرم الثانوية التجارية", u"بولاق الدكرور التجارية", u"أوسيم التجارية",
    u"العياط الثانوية التجارية", u"البدرشين التجارية", u"الحوامدية التجارية"};

// The day is capped at 28, so every month gives a valid date. There is no zero padding, e.g.
// 2010/3/7.
QString date(Dice &d, int fromYear, int toYear)
{
    return u"%1/%2/%3"_s.arg(d.between(fromYear, toYear)).arg(d.between(1, 12)).arg(d.between(1, 28));
}

} // namespace

// The governorate code starts at 21 and rises by one every 100000 records. At the 7800000 limit,
// the last record gets code 98.
void addSampleEmployees(const QString &path, const QString &password, int count, quint32 seed,
                        const std::function<QString(const QString &)> &fitName)
{
    // The governorate code of the generated national IDs runs out at 99.
    if (count < 0 || count > 7800000)
        throw EngineError(u"عدد السجلات المطلوب غير صحيح"_s);

    Connection c;
    c.open(path, password, false);

    // Titles 1..11 (0 is the empty title, which a stored record never has).
    constexpr int titleCount = 11;
    // Records with the admin title get JopJop 65 to 71 and KaKa 0. Every other title gets 1 to 64
    // and 1 to 46.
    constexpr int adminTitle = 11;

    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql =
        "INSERT INTO Data2009 (Name, Kind, TitelIn, JopJop, KaKa, Daraga, Mada1, Moahal, "
        "Moahalyear, LastKestrin, Num14, DateJopNow, DateDaragaNow, DateDaragaPrev, DateTaeen, "
        "DateMoahal, DateBearth, Tel, Choose1, Choose2, choose3, EdaryYear, NumJop) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // One prepared statement serves every row. guard is declared after c, so it is destroyed
    // first, and the statement is finalized before the connection closes, on a throw as well.
    if (sqlite3_prepare_v2(c.db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        c.fail(u"تجهيز إضافة السجلات"_s);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, sqlite3_finalize);

    // A large cache keeps the index pages in memory for the whole batch
    // instead of encrypting and re-reading them.
    c.exec(u"PRAGMA cache_size = -65536"_s, u"ضبط الذاكرة"_s);
    // All rows go into one transaction. If a throw skips COMMIT, closing the connection rolls back
    // the uncommitted rows.
    c.exec(u"BEGIN"_s, u"بدء الإضافة"_s);
    Dice d(seed);
    // With 20000 records or more, the first benchBigTitleCount records (all of them, if count is
    // smaller) take benchBigTitle. The do-while rerolls any later draw of that title, so its group
    // size is fixed.
    const bool bigTitle = count >= 20000;
    for (int i = 0; i < count; ++i) {
        int title;
        if (bigTitle && i < benchBigTitleCount) {
            title = benchBigTitle;
        } else {
            do
                title = d.between(1, titleCount);
            while (bigTitle && title == benchBigTitle);
        }
        const bool admin = title == adminTitle;
        const int kind = d.between(1, 2);
        QString name;
        // Draws again until fitName returns a non-empty name. After 50 failed tries the next
        // failure throws. Without fitName, the first draw is kept.
        for (int tries = 0; name.isEmpty(); ++tries) {
            const QString first = kind == 1 ? d.pick(maleNames) : d.pick(femaleNames);
            name = u"%1 %2 %3"_s.arg(first, d.pick(maleNames), d.pick(maleNames));
            if (fitName) {
                name = fitName(name);
                if (name.isEmpty() && tries >= 50)
                    throw EngineError(u"تعذر ضبط طول الأسماء المولدة على مقياس الاسم"_s);
            }
        }
        // The qualification comes 21 to 26 years after birth: born 1980 gives 2001 to 2006.
        // Appointment falls 1 to 4 years after that.
        const int birthYear = d.between(1962, 1995);
        const int qualYear = birthYear + d.between(21, 26);
        // The ID below, for birth 1980/5/9 and i = 123456, is 2, 80, 05, 09, 22, 23456, which
        // makes 14 digits.
        const QString qualYearText = QString::number(qualYear);
        // Century digit, birth date, a governorate code and a serial; the
        // code and serial together are the record's index, so every
        // generated number is distinct.
        const QString num14 = u"%1%2%3%4%5%6"_s
                                  .arg(birthYear < 2000 ? 2 : 3)
                                  .arg(birthYear % 100, 2, 10, QLatin1Char('0'))
                                  .arg(d.between(1, 12), 2, 10, QLatin1Char('0'))
                                  .arg(d.between(1, 28), 2, 10, QLatin1Char('0'))
                                  .arg(21 + i / 100000, 2, 10, QLatin1Char('0'))
                                  .arg(i % 100000, 5, 10, QLatin1Char('0'));
        // "01", one of these four digits, then eight digits makes an 11-digit number, e.g.
        // 01212345678.
        static constexpr std::array<int, 4> mobile = {0, 1, 2, 5};

        // The order must match the 23 columns and placeholders of the INSERT. Moving one entry
        // shifts every value after it into the wrong column.
        const QList<QVariant> values = {
            name,
            kind,
            title,
            admin ? d.between(65, 71) : d.between(1, 64),
            admin ? 0 : d.between(1, 46),
            d.between(1, 9),
            d.between(1, 16),
            u"%1 %2"_s.arg(d.pick(qualifications), qualYearText),
            qualYearText,
            u"لجنة %1"_s.arg(d.pick(places)),
            num14,
            date(d, 2000, 2025),
            date(d, 2005, 2025),
            date(d, 2000, 2025),
            date(d, qualYear + 1, qualYear + 4),
            date(d, qualYear, qualYear),
            u"%1/%2/%3"_s.arg(birthYear).arg(d.between(1, 12)).arg(d.between(1, 28)),
            u"01%1%2"_s.arg(mobile[size_t(d.below(4))]).arg(d.between(10000000, 99999999)),
            d.pick(places),
            d.pick(places),
            d.pick(places),
            QString::number(d.between(2010, 2025)),
            u"%1 لسنة %2"_s.arg(d.between(1, 999)).arg(d.between(2010, 2025)),
        };
        // Parameters are numbered from 1, hence col + 1. SQLITE_TRANSIENT makes SQLite copy the
        // text, because the UTF-8 buffer dies at the end of the iteration.
        for (int col = 0; col < values.size(); ++col) {
            const QVariant &v = values.at(col);
            int rc;
            if (v.typeId() == QMetaType::Int) {
                rc = sqlite3_bind_int(stmt, col + 1, v.toInt());
            } else {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, col + 1, text.constData(), int(text.size()),
                                       SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                c.fail(u"ربط القيم"_s);
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            c.fail(u"إضافة سجل"_s);
        // reset lets the statement run again. Every row rebinds all 23 values, so nothing carries
        // over from the previous row.
        sqlite3_reset(stmt);
    }
    c.exec(u"COMMIT"_s, u"حفظ السجلات"_s);
}
