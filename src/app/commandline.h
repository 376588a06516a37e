#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The program's command line. Without options the program opens its
// windows; with one of the commands it does that work and ends, without a
// window:
//   velmora --report Seryy1.rpt [--title "..."] --pdf out.pdf | --xlsx out.xlsx (or both)
//   velmora --select "title" --pdf-dir DIR | --xlsx-dir DIR  (the lists the title calls for)
//   velmora --import OLD.mdb [--password P] [--replace]   (an office's Access file)
//   velmora --database TARGET --copy-from SOURCE [--replace] (a directorate onto a server or back)
//   velmora --backup FILE [--replace]                      (the encrypted backup copy)
//   any of them, or the windows alone, with --database LOCATION
//   velmora --help | --version
// The definitions are those beside the program; the records are in
// DataSchoolIn.mdb beside it unless --database or velmora.ini says otherwise.
struct CommandLine
{
    enum class Mode { Windows, Report, Select, Import, Copy, Backup, Help, Version, Usage };

    Mode mode = Mode::Windows;
    QString report;                // --report
    std::optional<QString> title;  // --title
    QString pdf;                   // --pdf
    QString select;                // --select
    QString pdfDir;                // --pdf-dir
    QString xlsx;                  // --xlsx
    QString xlsxDir;               // --xlsx-dir
    QString importFile;            // --import
    std::optional<QString> password; // --password: the Access file's, never shown
    bool replace = false;          // --replace
    QString database;              // --database: a file or a server's URI, for any command or the windows
    QString copyFrom;              // --copy-from
    QString backup;                // --backup
    bool afterFontInstall = false; // the windows, started again by the font window
    QString error;                 // Usage: what is wrong, in Arabic

    // Decides, from the arguments alone, what the program is asked to do.
    // Any mistake (unknown option, a missing or empty value, options that do
    // not belong together) is Mode::Usage, never the windows.
    static CommandLine parse(const QStringList &args);

    bool opensWindows() const { return mode == Mode::Windows; }

    // Runs a command (not Mode::Windows) and returns the exit status:
    // 0 done, 1 failed (after an Arabic message on stderr), 2 usage.
    int run(const QString &programFolder) const;
};

// The Arabic help text of the command line.
QString commandLineHelp();
