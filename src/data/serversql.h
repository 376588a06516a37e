#pragma once

#include <QHash>
#include <QString>

// The program's SQL is written once, in the dialect both engines read. The
// file's engine compares names without regard to case; the server keeps the
// file's mixed-case names only when they are quoted. This turns a statement
// into the server's form: every name the database knows (a table, a view, a
// field, in any case, quoted or not) is quoted as the database spells it, an
// alias made with AS keeps its case, and the parameters ?, ?NNN and :name
// become $1, $2, ... (one number per distinct name, as the file's engine
// numbers them). String literals, comments and function calls are left as
// they are.
struct ServerStatement
{
    QString sql;
    QStringList parameterNames; // index i holds the name of $i+1 (empty for ?)
};

// `knownByLower` maps a lower-case name to its spelling in the database.
ServerStatement serverStatement(const QString &sql, const QHash<QString, QString> &knownByLower);
