#pragma once

// Helpers shared by the report and directorate tests: definitions copied into
// a fixture's program folder, PDFs read back as text.

#include "data/database.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "reports/ui/reportengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QWidget>

namespace reporttesting {

inline QStringList allReports()
{
    return {QStringLiteral("Seryy00.rpt"), QStringLiteral("Seryy1.rpt"), QStringLiteral("Seryy2.rpt"),
            QStringLiteral("Seryy3.rpt"), QStringLiteral("EhsaaN.rpt"), QStringLiteral("SortRoasaa.rpt"),
            QStringLiteral("Sdata.rpt")};
}

// The delivered definitions (from the source tree) into a program folder.
inline bool copyReports(const QString &folder, const QStringList &except = {})
{
    for (const QString &name : allReports()) {
        if (except.contains(name))
            continue;
        const QString to = QDir(folder).filePath(name);
        QFile::remove(to);
        if (!QFile::copy(QStringLiteral(VELMORA_REPORT_SOURCES "/") + name, to))
            return false;
    }
    return true;
}

// A copy of a definition in a program folder that names another face
// (`font = `); the copy's file name.
inline QString definitionInFace(const QString &folder, const QString &file, const QString &family)
{
    QFile in(QDir(folder).filePath(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.startsWith(QStringLiteral("font =")))
            line = QStringLiteral("font = ") + family;
    const QString copy = QFileInfo(file).completeBaseName() + QLatin1Char('-')
                         + QString(family).remove(QLatin1Char(' ')) + QStringLiteral(".rpt");
    QFile out(QDir(folder).filePath(copy));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    return copy;
}

// The document of a report from the definition in a program folder, for
// the list of `title` when one is given.
inline ReportDocument buildDocument(const QString &folder, const QString &file,
                                    const std::optional<QString> &title)
{
    ReportEngine rt;
    rt.setPassword(databasePassword(folder));
    rt.setReportFileName(ReportEngine::reportPath(folder, file));
    if (title)
        rt.setSelectionFormula(QStringLiteral("{Sery1.Titel}='") + *title + QStringLiteral("'"));
    return rt.build();
}

// pdftotext returns Arabic presentation forms and wraps runs in direction
// marks; NFKC and dropping the marks give back the text as stored.
inline QString normalise(QString text)
{
    text = text.normalized(QString::NormalizationForm_KC);
    text.removeIf([](QChar c) { return c.unicode() >= 0x202A && c.unicode() <= 0x202E; });
    return text;
}

// The PDF's text in drawing order, one string per page; empty when the
// file cannot be read.
inline QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"),
                                         QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList pages = normalise(QString::fromUtf8(p.readAllStandardOutput())).split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

inline QString pdfText(const QString &pdf)
{
    return pdfPages(pdf).join(QChar(u'\n'));
}

// pdftotext lays a right-to-left run out again by itself: it may split a
// word where letters do not join, move a space, or mirror brackets. Texts
// are compared without white space and brackets; every letter, kashida and
// digit still counts, in its order.
inline QString squeeze(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace() && c != u'(' && c != u')')
            out += c;
    return out;
}

inline bool has(const QString &text, const QString &needle)
{
    return squeeze(text).contains(squeeze(needle));
}

// Each needle found after the previous one; on failure says which was not.
inline bool inOrder(const QString &raw, const QStringList &needles, QString *missing = nullptr)
{
    const QString text = squeeze(raw);
    qsizetype from = 0;
    for (const QString &raw : needles) {
        const QString n = squeeze(raw);
        const qsizetype at = text.indexOf(n, from);
        if (at < 0) {
            if (missing)
                *missing = n;
            return false;
        }
        from = at + n.size();
    }
    return true;
}

// Every run writes its PDF here and is recorded, in order.
struct RunLog
{
    struct Run { QString report, title, pdf; };
    QList<Run> runs;
    QStringList reports() const
    {
        QStringList r;
        for (const Run &run : runs)
            r << QDir(run.report).dirName();
        return r;
    }
    // On the platform in place when made (the fixture's fake).
    explicit RunLog(const QString &folder) : on(platform())
    {
        QDir().mkpath(folder);
        on.pdfFolder = folder;
        on.runObserver = [this](const QString &report, const QString &title, const QString &pdf) {
            runs << Run{report, title, pdf};
        };
    }
    ~RunLog()
    {
        on.runObserver = nullptr;
        on.pdfFolder = QString();
    }
    Platform &on;
};

inline void registerMenuStub()
{
    Navigator::registerWindow(QStringLiteral("Form1"), [] {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("Form1"));
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
}

inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace reporttesting
