#include "datafixture.h"

#include "seed.h"

#include <QStringList>

DataFixture::DataFixture()
{
    createDatabase(dbPath(), databasePassword(m_dir.path()));
}

DataFixture::~DataFixture() = default;

QString DataFixture::dbPath() const
{
    return databasePath(m_dir.path());
}

std::shared_ptr<Database> DataFixture::db()
{
    if (!m_db)
        m_db = Database::open(dbPath(), databasePassword(m_dir.path()));
    return m_db;
}

void DataFixture::exec(const QString &sql, const QVariantList &values)
{
    auto st = db()->prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.run();
}

QVariant DataFixture::scalar(const QString &sql, const QVariantList &values)
{
    auto st = db()->prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    return st.step() ? st.value(0) : QVariant();
}

qint64 DataFixture::addEmployee(const QVariantMap &fields)
{
    QStringList names, marks;
    QVariantList values;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    exec(QStringLiteral("INSERT INTO Data2009 (%1) VALUES (%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
         values);
    return db()->lastInsertId();
}

std::unique_ptr<DataControl> DataFixture::control(const QString &source) const
{
    auto dc = std::make_unique<DataControl>(nullptr, QStringLiteral("Data1"));
    dc->setConnect(connectString(folder()));
    dc->setDatabaseName(dbPath());
    dc->setRecordSource(source);
    dc->refresh();
    return dc;
}
