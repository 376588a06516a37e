#pragma once

#include "data/database.h"
#include "data/datacontrol.h"

#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A temporary program folder holding a fresh database made from the seed.
// Qt Core only, so the data layer's tests need no widget library.
class DataFixture
{
public:
    DataFixture();
    ~DataFixture();

    QString folder() const { return m_dir.path(); }
    QString dbPath() const;
    std::shared_ptr<Database> db(); // its own connection
    void closeDb() { m_db.reset(); }
    // Runs SQL with bound values, e.g. exec("UPDATE REP SET Repeat=?", {1}).
    void exec(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // A data control over the fixture's file, refreshed on `source`.
    std::unique_ptr<DataControl> control(const QString &source) const;
    QString nameAt(qint64 id) { return scalar(QStringLiteral("SELECT Name FROM Data2009 WHERE ID=?"), {id}).toString(); }
    // Adds an employee; returns its ID. Fields not given stay empty.
    qint64 addEmployee(const QVariantMap &fields);

private:
    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_db;
};
