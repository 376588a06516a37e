#include "data/datacontrol.h"

#include <QFileInfo>

// The data control itself: the file it opens and the record source it runs;
// the recordset (recordset.cpp), its writer (recordwriter.cpp) and the
// conflicts with other clerks (conflicts.cpp) do the rest.

DataControl::DataControl(QObject *parent, const QString &objectName)
    : QObject(parent), m_rs(*this)
{
    setObjectName(objectName);
}

DataControl::~DataControl()
{
    try { close(); } catch (...) {}
}

Recordset &DataControl::recordset()
{
    if (!m_db)
        throw EngineError(QStringLiteral("مصدر البيانات %1 غير مفتوح").arg(objectName()));
    return m_rs;
}

void DataControl::refresh()
{
    if (m_db)
        m_rs.commitPending();
    if (m_databaseName.isEmpty() && m_recordSource.isEmpty()) {
        m_rs.clear();
        m_db.reset();
        emit reloaded();
        emit currentChanged();
        return;
    }
    if (m_databaseName.isEmpty())
        throw EngineError(QStringLiteral("لم يحدد ملف قاعدة البيانات لمصدر البيانات %1").arg(objectName()));
    if (!m_db || QFileInfo(m_db->path()).absoluteFilePath() != QFileInfo(m_databaseName).absoluteFilePath()) {
        const QString password = m_password ? *m_password
                                            : databasePassword(QFileInfo(m_databaseName).absolutePath());
        auto db = Database::shared(m_databaseName, password);
        m_rs.clear();
        m_db = db;
    }
    m_rs.load(m_db, m_recordSource);
    emit reloaded();
    emit currentChanged();
}

void DataControl::updateRecord()
{
    // A new row nobody has touched has nothing to write and stays current;
    // dropping it here would make another row current behind the bound boxes.
    if (!m_db || !m_rs.hasCurrent() || m_rs.newRowHoldsNothing())
        return;
    m_rs.commitPending();
}

void DataControl::close()
{
    if (!m_db)
        return;
    auto db = m_db;
    m_rs.commitPending();
    m_rs.clear();
    m_db.reset();
}
